// The three text readers at their caps, and at half size to show the time is
// linear: the SDC binding of 4,096 constraints to a 262,144-bit netlist with
// its canonical result (about 50 MB), a 64 MiB SPEF text, and a KiCad board
// of four million nodes.
#include <benchmark/benchmark.h>

#include "qj/qj_io/kicad_pcb/kicad_pcb.hpp"
#include "qj/qj_io/sdc/sdc.hpp"
#include "qj/qj_io/spef/spef.hpp"

namespace {

using namespace quor_eda_artifacts;

// clk, an input bus `a` and an output bus `y` over a's nets: `bits` port
// bits in all.
LogicNetlist netlist(std::uint32_t bits) {
  const std::uint32_t half = bits / 2;
  LogicNetlist n;
  n.schema = "logic-netlist-2";
  n.top = "bench";
  n.input_sha256 = std::string(64, '0');
  for (std::uint32_t i = 0; i < half; ++i) n.nets.push_back(LogicNet{i, std::nullopt});
  n.ports.push_back(LogicPort{"clk", LogicPortDirection::Input, {logic_net(0)}});
  LogicPort a{"a", LogicPortDirection::Input, {}}, y{"y", LogicPortDirection::Output, {}};
  for (std::uint32_t i = 1; i < half; ++i) a.bits_lsb0.push_back(logic_net(i));
  for (std::uint32_t i = 0; i < half; ++i) y.bits_lsb0.push_back(logic_net(i));
  n.ports.push_back(std::move(a));
  n.ports.push_back(std::move(y));
  return n;
}

// Two input and two output delays over the whole interface and 4,092 clock
// values: 4,096 constraints (one more line than a parsed text may hold with
// its clock, so the set is built directly).
qj_io::sdc::SdcConstraintSetV1 constraints() {
  using namespace qj_io::sdc;
  SdcConstraintSetV1 s;
  s.schema = std::string(kConstraintSetSchema);
  s.subset_id = std::string(kSubsetId);
  s.clocks.push_back({"clk", "clk", 0, SdcClockEdgeV1::Positive, 1250000});
  for (int i = 0; i < 2; ++i) {
    s.whole_interface_delays.push_back({SdcIoDelayDirectionV1::Input, "clk", 100000});
    s.whole_interface_delays.push_back({SdcIoDelayDirectionV1::Output, "clk", 200000});
  }
  for (int i = 0; i < 4092; ++i) s.clock_uncertainties.push_back({"clk", static_cast<std::uint64_t>(1000 + i % 9)});
  return s;
}

void BM_SdcBind(benchmark::State& state) {
  const auto n = netlist(static_cast<std::uint32_t>(state.range(0)));
  const auto set = constraints();
  std::size_t out = 0;
  for (auto _ : state) {
    auto doc = qj_io::sdc::resolve_sdc_against_logic_netlist_v1(set, n);
    if (!doc) {
      state.SkipWithError(doc.error().display().c_str());
      return;
    }
    auto json = qj_io::sdc::canonical_sdc_resolved_bindings_json_v1(*doc);
    if (!json) {
      state.SkipWithError(json.error().display().c_str());
      return;
    }
    out = json->size();
    benchmark::DoNotOptimize(json);
  }
  state.counters["output_bytes"] = static_cast<double>(out);
}

// Nets of one grounded and one coupling capacitor and two resistors each,
// repeated up to `bytes`.
std::string spef(std::size_t bytes) {
  std::string s =
      "*SPEF \"IEEE 1481-1998\"\n*DESIGN \"bench\"\n*DIVIDER /\n*DELIMITER :\n*T_UNIT 1 NS\n*C_UNIT 1 FF\n"
      "*R_UNIT 1 OHM\n*NAME_MAP\n*1 clk\n*PORTS\n*1 I\n";
  s.reserve(bytes);
  for (std::size_t i = 2;; ++i) {
    const std::string id = "*" + std::to_string(i);
    std::string net = "*D_NET " + id + " 1.25\n*CONN\n*I " + id + ":A I *C 1.0 2.0\n*I " + id +
                      ":Y O *C 3.0 4.0\n*CAP\n1 " + id + ":1 0.5\n2 " + id + ":1 *1:1 0.25\n*RES\n1 " + id + ":A " +
                      id + ":1 2.5\n2 " + id + ":1 " + id + ":Y 3.5\n*END\n";
    if (s.size() + net.size() > bytes) break;
    s += net;
  }
  return s;
}

void BM_Spef(benchmark::State& state) {
  const std::string text = spef(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto d = qj_io::spef::parse_spef_str(text);
    if (!d) {
      state.SkipWithError(d.error().display().c_str());
      return;
    }
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Segments of six nodes each, up to `nodes` nodes.
std::string board(std::uint64_t nodes) {
  std::string s = "(kicad_pcb (version 20211014) (generator pcbnew)\n";
  std::uint64_t count = 3;
  for (std::uint64_t i = 0; count + 6 <= nodes; ++i, count += 6) {
    const std::string x = std::to_string(i % 1000), y = std::to_string(i / 1000);
    s += "(segment (start " + x + " " + y + ") (end " + x + ".5 " + y + ") (width 0.2) (layer F.Cu) (net " +
         std::to_string(1 + i % 50) + "))\n";
  }
  s += ")\n";
  return s;
}

void BM_KicadBoard(benchmark::State& state) {
  const std::string text = board(static_cast<std::uint64_t>(state.range(0)));
  for (auto _ : state) {
    auto b = qj_io::kicad_pcb::parse_kicad_pcb_with_geometry_str(text);
    if (!b) {
      state.SkipWithError(b.error().display().c_str());
      return;
    }
    benchmark::DoNotOptimize(b);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["input_bytes"] = static_cast<double>(text.size());
}

}  // namespace

BENCHMARK(BM_SdcBind)->Arg(262144)->Arg(131072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spef)->Arg(64 << 20)->Arg(32 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KicadBoard)->Arg(4000000)->Arg(2000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
