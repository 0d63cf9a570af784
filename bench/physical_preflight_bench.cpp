// The physical input documents at their limits: an IO pad placement
// document of up to 4,096 rows and 4,096 reserved rectangles (1,024 of them
// IO) read, validated (alone, against its netlist, against its pad library
// and routing-layer target) and written; and a pin access library of 1,024
// pins. Each series doubles its size: the reported complexity shows that the
// work grows linearly (the overlap sweep keeps it so for these layouts).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "eda_artifacts/logic_netlist.hpp"
#include "eda_artifacts/physical_preflight.hpp"

namespace {

using namespace quor_eda_artifacts;
namespace lir = quor_eda_artifacts::layout_ir;

std::string numbered(const char* prefix, std::int64_t i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%05lld", prefix, static_cast<long long>(i));
  return buf;
}

// `io` - 1 input bits and one output bit driven by a buffer.
LogicNetlist netlist(std::int64_t io) {
  LogicNetlist n;
  n.schema = "logic-netlist-2";
  n.top = "top";
  n.input_sha256 = std::string(64, 'a');
  LogicPort d{"d", LogicPortDirection::Input, {}};
  for (std::int64_t i = 0; i + 1 < io; ++i) {
    d.bits_lsb0.push_back(logic_net(static_cast<std::uint32_t>(i)));
    n.nets.push_back({static_cast<std::uint32_t>(i), std::nullopt});
  }
  const auto out = static_cast<std::uint32_t>(io - 1);
  n.nets.push_back({out, "q"});
  n.ports = {d, {"q", LogicPortDirection::Output, {logic_net(out)}}};
  n.cells = {{0, "u_buf", out, logic_cell::Buf{logic_net(0)}}};
  return n;
}

struct Inputs {
  LogicNetlist netlist;
  PhysicalSyntheticIoPadPlacementConstraintsV0 constraints;
  PhysicalSyntheticIoPadCellLibraryV0 library;
  PhysicalSyntheticRoutingLayerProcessTargetV0 target;
};

// `rows` stacked rows of 100 one-DBU sites, 10 DBU high; a quarter as many
// IO reservations on the left edge, half as many macros and a quarter as
// many blockages, one per row.
Inputs io_pad_inputs(std::int64_t rows) {
  Inputs in;
  const std::int64_t io = rows / 4;
  in.netlist = netlist(io);
  auto& c = in.constraints;
  c.schema = "physical-synthetic-io-pad-placement-constraints.v0";
  auto& terminal = c.base;
  terminal.schema = "physical-synthetic-io-terminal-placement-constraints.v0";
  auto& edge = terminal.base;
  edge.schema = "physical-synthetic-io-edge-reservation-placement-constraints.v0";
  auto& macro = edge.base;
  macro.schema = "physical-synthetic-multi-row-macro-placement-constraints.v0";
  macro.max_placement_work_units = 1 << 20;
  auto& f = macro.base;
  f.schema = "physical-fixed-floorplan-constraints.v0";
  f.base = {"physical-constraints.v0", "top", in.netlist.content_sha256(), 16};
  f.dbu_per_micron = 1000;
  f.die = f.core = {0, 0, 100, 10 * rows};
  for (std::int64_t r = 0; r < rows; ++r) f.rows.push_back({numbered("r", r), "unit", {0, 10 * r, 100, 10 * r + 10}, 1, 100});
  for (std::int64_t i = 0; i < rows / 2; ++i) macro.fixed_macro_reservations.push_back({numbered("m", i), {10, 10 * (i + 1), 11, 10 * (i + 1) + 10}});
  for (std::int64_t i = 0; i < rows / 4; ++i) macro.placement_blockages.push_back({numbered("b", i), {20, 10 * (i + 1), 21, 10 * (i + 1) + 10}});
  for (std::int64_t i = 0; i < io; ++i) {
    const std::string id = numbered("io", i);
    edge.io_edge_reservations.push_back({id, {0, 10 * (i + 1), 2, 10 * (i + 1) + 10}});
    if (i + 1 < io) {
      terminal.bindings.push_back({id, "d", static_cast<std::uint32_t>(i)});
    } else {
      terminal.bindings.push_back({id, "q", 0});
    }
    c.pad_bindings.push_back({id, "PAD_L"});
  }
  c.routing_layer_budget = 1;

  PhysicalCellLibraryV0 cells{"physical-cell-library.v0", "lib", {{"BUF", PhysicalLogicClassV0::Buf}}, {{0, "BUF"}}};
  in.library = {"physical-synthetic-io-pad-cell-library.v0",
                {"physical-unit-site-cell-library.v0", cells, "unit", 10, {{"BUF", 1}}},
                {{"PAD_L", lir::LayoutIoTerminalEdgeV0::Left, {0, 0, 2, 10}, "P", "m1", {0, 4, 1, 6}}}};
  in.target = {"physical-synthetic-routing-layer-process-target.v0",
               {"physical-process-target.v0", "t", PhysicalProcessTargetKindV0::Synthetic,
                hash_bytes(*cells.canonical_json_bytes())},
               hash_bytes(*in.library.canonical_json_bytes()),
               {{"m1", 0, lir::RoutingDirectionV0::Horizontal, 1, 1}}};
  return in;
}

void BM_IoPadConstraintsRead(benchmark::State& state) {
  const std::string bytes = *io_pad_inputs(state.range(0)).constraints.canonical_json_bytes();
  for (auto _ : state) {
    auto doc = PhysicalSyntheticIoPadPlacementConstraintsV0::read_json(bytes);
    if (!doc) state.SkipWithError("the canonical bytes must read");
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.SetComplexityN(state.range(0));
}

void BM_IoPadConstraintsValidate(benchmark::State& state) {
  const auto in = io_pad_inputs(state.range(0));
  for (auto _ : state) {
    auto r = in.constraints.validate();
    if (!r) state.SkipWithError(r.error().message().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetComplexityN(state.range(0));
}

void BM_IoPadConstraintsAgainstNetlistLibraryAndTarget(benchmark::State& state) {
  const auto in = io_pad_inputs(state.range(0));
  for (auto _ : state) {
    auto r = in.constraints.validate_against_logic_netlist(in.netlist);
    auto s = in.constraints.validate_against_library_and_process_target(in.library, in.target);
    if (!r || !s) state.SkipWithError("the inputs must agree");
    benchmark::DoNotOptimize(s);
  }
  state.SetComplexityN(state.range(0));
}

void BM_IoPadConstraintsCanonicalBytes(benchmark::State& state) {
  const auto in = io_pad_inputs(state.range(0));
  for (auto _ : state) {
    auto bytes = in.constraints.canonical_json_bytes();
    if (!bytes) state.SkipWithError("the document must write");
    benchmark::DoNotOptimize(bytes);
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_IoPadConstraintsRead)->RangeMultiplier(2)->Range(512, 4096)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IoPadConstraintsValidate)->RangeMultiplier(2)->Range(512, 4096)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IoPadConstraintsAgainstNetlistLibraryAndTarget)->RangeMultiplier(2)->Range(512, 4096)
    ->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IoPadConstraintsCanonicalBytes)->RangeMultiplier(2)->Range(512, 4096)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// `masters` asynchronous-reset flip-flop masters of four pins each.
PhysicalSyntheticStandardCellPinAccessLibraryV0 pin_library(std::int64_t masters) {
  using P = lir::LogicPinV0;
  PhysicalCellLibraryV0 cells{"physical-cell-library.v0", "lib", {}, {{0, numbered("M", 0)}}};
  PhysicalUnitSiteCellLibraryV0 unit{"physical-unit-site-cell-library.v0", {}, "unit", 10, {}};
  PhysicalSyntheticStandardCellPinAccessLibraryV0 lib;
  lib.schema = "physical-synthetic-standard-cell-pin-access-library.v0";
  for (std::int64_t i = 0; i < masters; ++i) {
    const std::string id = numbered("M", i);
    cells.masters.push_back({id, PhysicalLogicClassV0::DffPosedgeAsyncReset});
    unit.master_widths.push_back({id, 4});
    lib.master_pins.push_back({id,
                               {{P::Output, "Q", "m1", {0, 0, 1, 2}, {0, 1}},
                                {P::Clock, "CK", "m1", {1, 0, 2, 2}, {1, 1}},
                                {P::D, "D", "m1", {2, 0, 3, 2}, {2, 1}},
                                {P::Reset, "RN", "m1", {3, 0, 4, 2}, {3, 1}}}});
  }
  unit.base = cells;
  lib.base = {"physical-synthetic-io-pad-cell-library.v0",
              unit,
              {{"PAD_L", lir::LayoutIoTerminalEdgeV0::Left, {0, 0, 2, 10}, "P", "m1", {0, 4, 1, 6}}}};
  return lib;
}

void BM_PinAccessLibraryReadValidateWrite(benchmark::State& state) {
  const std::string bytes = *pin_library(state.range(0)).canonical_json_bytes();
  for (auto _ : state) {
    auto lib = PhysicalSyntheticStandardCellPinAccessLibraryV0::read_json(bytes);
    if (!lib) state.SkipWithError("the canonical bytes must read");
    auto again = lib->canonical_json_bytes();  // validates, then writes
    if (!again || *again != bytes) state.SkipWithError("the library must round-trip");
    benchmark::DoNotOptimize(again);
  }
  state.counters["pins"] = static_cast<double>(4 * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PinAccessLibraryReadValidateWrite)->RangeMultiplier(2)->Range(32, 256)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
