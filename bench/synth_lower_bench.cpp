// Synthesis of wide arithmetic: a 32x32 multiplier with a 64-bit product and
// a 64-bit run-time divider, from source text to a validated netlist.
#include <benchmark/benchmark.h>

#include "rtl_engine/synth/pipeline.hpp"

namespace {

using quor_rtl_engine::synth::synthesize;

void run(benchmark::State& state, const char* source) {
  std::uint64_t cells = 0;
  std::uint64_t nets = 0;
  for (auto _ : state) {
    auto r = synthesize({"t", {{"d.sv", source}}});
    if (!r) {
      state.SkipWithError(r.error().text().c_str());
      return;
    }
    cells = r->netlist.cells.size();
    nets = r->netlist.nets.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["nets"] = static_cast<double>(nets);
}

void BM_Multiplier32x32(benchmark::State& state) {
  run(state, "module t(input [31:0] a, input [31:0] b, output [63:0] p);\n  assign p = a * b;\nendmodule\n");
}
BENCHMARK(BM_Multiplier32x32)->Unit(benchmark::kMillisecond);

void BM_Divider64(benchmark::State& state) {
  run(state,
      "module t(input [63:0] a, input [63:0] b, output [63:0] q, output [63:0] r);\n"
      "  assign q = a / b; assign r = a % b;\nendmodule\n");
}
BENCHMARK(BM_Divider64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
