// Reading and writing a layout IR document at the wire budget, beside the
// JSON library's own value-tree parse and write of the same bytes.

#include <benchmark/benchmark.h>

#include <string>

#include "base/json/json.hpp"
#include "bench/layout_ir_corpus.hpp"

namespace {

using quor_eda_artifacts::layout_ir::LayoutIrV0;

const std::string& corpus_bytes() {
  static const std::string bytes = [] {
    auto n = layout_ir_corpus::netlist();
    return layout_ir_corpus::built(n, 262144).write_json();
  }();
  return bytes;
}

void BM_LayoutIrRead(benchmark::State& state) {
  const std::string& bytes = corpus_bytes();
  for (auto _ : state) {
    auto d = LayoutIrV0::read_json(bytes);
    if (!d) state.SkipWithError(d.error().describe().c_str());
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LayoutIrRead)->Unit(benchmark::kMillisecond);

void BM_LayoutIrWrite(benchmark::State& state) {
  const std::string& bytes = corpus_bytes();
  const auto d = *LayoutIrV0::read_json(bytes);
  for (auto _ : state) {
    auto out = d.write_json();
    if (out.size() != bytes.size()) state.SkipWithError("write changed the bytes");
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LayoutIrWrite)->Unit(benchmark::kMillisecond);

// The reference: the library's generic value tree over the same bytes.
void BM_ValueTreeParse(benchmark::State& state) {
  const std::string& bytes = corpus_bytes();
  for (auto _ : state) {
    auto v = quor_json::parse_value(bytes);
    if (!v) state.SkipWithError(v.error().describe().c_str());
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ValueTreeParse)->Unit(benchmark::kMillisecond);

void BM_ValueTreeWrite(benchmark::State& state) {
  const std::string& bytes = corpus_bytes();
  const auto v = *quor_json::parse_value(bytes);
  for (auto _ : state) {
    auto out = quor_json::to_compact(v);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ValueTreeWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
