// Whole GDS inspection in-process (digests, parse, documents, validator,
// canonical receipt) on streams at the reader's caps, and at half size to
// show the time is linear in the input.
#include <benchmark/benchmark.h>

#include "bench/layout_fixtures.hpp"
#include "qj/qj_io/eda_artifact_inspect/inspect.hpp"

namespace {

namespace ins = qj_io::eda_artifact_inspect;

void inspect(benchmark::State& state, const std::string& stream) {
  for (auto _ : state) {
    auto r = ins::inspect_eda_artifact_json_v1(
        ins::EdaArtifactInspectRequestV1::create(ins::EdaArtifactInspectFormatV1::Gds, stream));
    if (!r) state.SkipWithError(r.error().message().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
  state.counters["input_bytes"] = static_cast<double>(stream.size());
}

void BM_Boundaries(benchmark::State& s) { inspect(s, layout_fixtures::boundaries(static_cast<int>(s.range(0)))); }
void BM_Points(benchmark::State& s) { inspect(s, layout_fixtures::points(static_cast<int>(s.range(0)))); }
void BM_References(benchmark::State& s) { inspect(s, layout_fixtures::references(static_cast<int>(s.range(0)))); }
void BM_LongNames(benchmark::State& s) { inspect(s, layout_fixtures::long_names(static_cast<int>(s.range(0)))); }

}  // namespace

BENCHMARK(BM_Boundaries)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Points)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_References)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongNames)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
