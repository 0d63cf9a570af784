// Validation, canonical bytes and sealing of a layout IR document at the
// wire budget (4,096 instances, 65,536 nets, 262,144 endpoints, 2,048
// segments against 4,096 routing blockages), beside one canonical write.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/layout_ir_corpus.hpp"

namespace {

using quor_eda_artifacts::LogicNetlist;
using quor_eda_artifacts::layout_ir::LayoutIrV0;

struct Corpus {
  LogicNetlist netlist;
  LayoutIrV0 built;
  LayoutIrV0 sealed;
};

const Corpus& corpus() {
  static const Corpus c = [] {
    Corpus c;
    c.netlist = layout_ir_corpus::netlist();
    c.built = layout_ir_corpus::built(c.netlist, 2048);
    auto s = LayoutIrV0::seal(c.built, c.netlist);
    if (s) c.sealed = std::move(*s);
    return c;
  }();
  return c;
}

bool ready(benchmark::State& state) {
  if (!corpus().sealed.geometry_sha256.empty()) return true;
  auto s = LayoutIrV0::seal(corpus().built, corpus().netlist);
  state.SkipWithError(s ? "not sealed" : s.error().message().c_str());
  return false;
}

void BM_CanonicalWrite(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(corpus().sealed.write_json());
}
BENCHMARK(BM_CanonicalWrite)->Unit(benchmark::kMillisecond);

void BM_Validate(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    auto r = corpus().sealed.validate();
    if (!r) state.SkipWithError(r.error().message().c_str());
  }
}
BENCHMARK(BM_Validate)->Unit(benchmark::kMillisecond);

// The caller's lists out of order: validation works on a normalised copy.
void BM_ValidateUnsorted(benchmark::State& state) {
  if (!ready(state)) return;
  LayoutIrV0 d = corpus().sealed;
  std::reverse(d.nets.begin(), d.nets.end());
  std::reverse(d.instances.begin(), d.instances.end());
  for (auto _ : state) {
    auto r = d.validate();
    if (!r) state.SkipWithError(r.error().message().c_str());
  }
}
BENCHMARK(BM_ValidateUnsorted)->Unit(benchmark::kMillisecond);

void BM_CanonicalJsonBytes(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    auto r = corpus().sealed.canonical_json_bytes();
    if (!r) state.SkipWithError(r.error().message().c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_CanonicalJsonBytes)->Unit(benchmark::kMillisecond);

void BM_ValidateAgainstNetlist(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    auto r = corpus().sealed.validate_against_logic_netlist(corpus().netlist);
    if (!r) state.SkipWithError(r.error().message().c_str());
  }
}
BENCHMARK(BM_ValidateAgainstNetlist)->Unit(benchmark::kMillisecond);

void BM_Seal(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    state.PauseTiming();
    LayoutIrV0 copy = corpus().built;
    state.ResumeTiming();
    auto r = LayoutIrV0::seal(std::move(copy), corpus().netlist);
    if (!r) state.SkipWithError(r.error().message().c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Seal)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
