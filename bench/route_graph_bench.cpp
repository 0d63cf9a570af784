// The route graph documents at their limits: a track graph of up to 16384
// pin demands and a route search problem of up to 262144 terminal domains,
// each read strictly, validated and written back to its canonical bytes;
// and the commodity graph derived from a chain netlist of up to 5,000 cells
// (netlist and track graph validated, pins bound by bisection, identities
// hashed, the result checked by deriving again). Each runs at a quarter and
// at the full size: time should grow about linearly (4x input, at most 5x
// time).

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <string>
#include <vector>

#include "eda_artifacts/logic_netlist.hpp"
#include "eda_artifacts/physical_net_demand.hpp"
#include "eda_artifacts/physical_route_demand.hpp"
#include "eda_artifacts/physical_route_search_problem.hpp"

namespace {

using namespace quor_eda_artifacts;
namespace lir = quor_eda_artifacts::layout_ir;
namespace rd = quor_eda_artifacts::physical_route_demand;
namespace nd = quor_eda_artifacts::physical_net_demand;
namespace sp = quor_eda_artifacts::physical_route_search_problem;
using Pin = lir::LogicPinV0;

const std::string kDigest(64, 'a');

// Pin demands for (cell, pin) pairs given in (cell, pin) order, each on
// its own track of a horizontal layer.
rd::PhysicalSyntheticRouteDemandTrackGraphV0 track_graph(const std::vector<std::pair<std::uint32_t, Pin>>& pins) {
  rd::PhysicalSyntheticRouteDemandTrackGraphV0 g;
  g.schema = std::string(rd::kRouteDemandTrackGraphSchemaV0);
  g.producer = {"quor_physical_route_demand_track_graph_projection", "0.1.0",
                "qualified_pin_demand_track_graph_projection", "0"};
  g.deterministic_seed = 7;
  g.pin_track_access_qualification_sha256 = kDigest;
  g.routing_layer_process_target_sha256 = kDigest;
  g.track_via_process_target_sha256 = kDigest;
  g.track_patterns = {{"m1", 0, lir::RoutingDirectionV0::Horizontal, 0, 10, 1u << 20},
                      {"m2", 1, lir::RoutingDirectionV0::Vertical, 0, 10, 1u << 20}};
  g.via_edges = {{"v12", "m1", 0, "m2", 1}};
  for (std::uint32_t k = 0; k < pins.size(); ++k) {
    const std::int64_t y = static_cast<std::int64_t>(k) * 10;
    g.pin_demands.push_back({k, pins[k].first, pins[k].second, "P", "m1", 0, lir::RoutingDirectionV0::Horizontal,
                             {5, y}, k, y});
  }
  return g;
}

void BM_TrackGraphReadValidateWrite(benchmark::State& state) {
  std::vector<std::pair<std::uint32_t, Pin>> pins;
  const Pin four[] = {Pin::Output, Pin::Select, Pin::WhenFalse, Pin::WhenTrue};
  for (std::uint32_t i = 0; pins.size() < static_cast<std::size_t>(state.range(0)); ++i) {
    for (Pin p : four) pins.emplace_back(i, p);
  }
  const std::string bytes = *track_graph(pins).canonical_json_bytes();
  for (auto _ : state) {
    auto g = rd::PhysicalSyntheticRouteDemandTrackGraphV0::read_json(bytes);
    if (!g) state.SkipWithError(g.error().describe().c_str());
    auto again = g->canonical_json_bytes();
    if (!again || *again != bytes) state.SkipWithError("not canonical");
    benchmark::DoNotOptimize(again);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.SetComplexityN(state.range(0));
}

// A chain of buffers: input port -> cell 0 -> ... -> cell n-1 -> output port.
LogicNetlist chain_netlist(std::uint32_t cells) {
  LogicNetlist n;
  n.schema = "logic-netlist-2";
  n.top = "chain";
  n.input_sha256 = kDigest;
  n.ports = {{"in", LogicPortDirection::Input, {logic_net(0)}}, {"out", LogicPortDirection::Output, {logic_net(cells)}}};
  for (std::uint32_t i = 0; i <= cells; ++i) n.nets.push_back({i, std::nullopt});
  for (std::uint32_t i = 0; i < cells; ++i) {
    n.cells.push_back({i, "u" + std::to_string(i), i + 1, logic_cell::Buf{logic_net(i)}});
  }
  return n;
}

void BM_CommodityGraphDerive(benchmark::State& state) {
  const auto cells = static_cast<std::uint32_t>(state.range(0));
  const auto netlist = chain_netlist(cells);
  std::vector<std::pair<std::uint32_t, Pin>> pins;
  for (std::uint32_t i = 0; i < cells; ++i) {
    pins.emplace_back(i, Pin::Output);
    pins.emplace_back(i, Pin::A);
  }
  const auto graph = track_graph(pins);
  for (auto _ : state) {
    auto doc = nd::PhysicalSyntheticNetDemandCommodityGraphV0::derive(
        netlist, graph,
        {"quor_physical_net_demand_commodity_graph_projection", "0.1.0", "logic_netlist_route_demand_binding", "0"});
    if (!doc) state.SkipWithError(doc.error().message().c_str());
    benchmark::DoNotOptimize(doc);
  }
  state.SetComplexityN(state.range(0));
}

// Commodities of one top-port driver and three top-port sinks each.
void BM_ProblemReadValidateWrite(benchmark::State& state) {
  const auto domains = static_cast<std::uint32_t>(state.range(0));
  sp::PhysicalSyntheticRouteSearchProblemV0 p;
  p.schema = std::string(sp::kRouteSearchProblemSchemaV0);
  p.producer = {"quor_physical_route_search_problem_projection", "0.1.0", "compressed_track_terminal_domain_projection",
                "0"};
  p.deterministic_seed = 7;
  p.layout_ir_sha256 = p.route_demand_track_graph_sha256 = kDigest;
  p.net_demand_commodity_graph_sha256 = p.net_terminal_anchor_graph_sha256 = kDigest;
  p.legal_via_transitions = {{"v12", "m1", 0, "m2", 1}};
  for (int i = 0; i < 4096; ++i) {
    p.routing_blockages.push_back({"b" + std::to_string(100000 + i), lir::LayoutBlockageKindV0::Routing,
                                   {i * 10, 0, i * 10 + 5, 5}});
  }
  auto domain = [](std::uint32_t net, std::uint32_t bit) {
    return sp::PhysicalSyntheticRouteSearchTerminalDomainV0{nd::top_port_endpoint("p" + std::to_string(net), bit),
                                                           "m1", 0, net % 1000, 3, -5, 5};
  };
  for (std::uint32_t net = 0; net < domains / 4; ++net) {
    p.commodities.push_back({net, domain(net, 0), {domain(net, 1), domain(net, 2), domain(net, 3)}});
  }
  const std::string bytes = *p.canonical_json_bytes();
  for (auto _ : state) {
    auto read = sp::PhysicalSyntheticRouteSearchProblemV0::read_json(bytes);
    if (!read) state.SkipWithError(read.error().describe().c_str());
    auto again = read->canonical_json_bytes();
    if (!again || *again != bytes) state.SkipWithError("not canonical");
    benchmark::DoNotOptimize(again);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_TrackGraphReadValidateWrite)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_CommodityGraphDerive)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ProblemReadValidateWrite)->Arg(65536)->Arg(262144)->Unit(benchmark::kMillisecond)->Complexity();

// glibc serves blocks above its mmap threshold (at most 32 MiB) with fresh
// pages on every allocation, so only the full-size documents would pay a
// page fault per 4 KiB in every iteration while the quarter-size ones reuse
// the heap. One threshold for both keeps the comparison about the code.
int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
