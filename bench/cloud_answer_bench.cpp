// A cloud answer at the client's size limit: 8 MiB of JSON holding one
// object of 100,000 members, parsed and then redacted of a secret that
// occurs in a tenth of the keys and values. Redaction rebuilds each object
// in one sort, so the cost stays n log n in the member count.

#include <benchmark/benchmark.h>

#include <string>

#include "base/json/json.hpp"
#include "cli/api/api_config.hpp"

namespace {

constexpr std::string_view kSecret = "tok-live-7f3a9c";

std::string answer_text() {
  std::string out = "{";
  for (int i = 0; i < 100000; ++i) {
    if (i > 0) out += ",";
    bool secret = i % 10 == 0;
    out += "\"member-" + std::to_string(i) + (secret ? std::string(kSecret) : std::string()) + "\":\"";
    std::string value = "value " + std::to_string(i) + (secret ? " quoting " + std::string(kSecret) : std::string());
    value.resize(60, '.');
    out += value + "\"";
  }
  out += "}";
  return out;
}

void BM_ParseAndRedactAnswer(benchmark::State& state) {
  const std::string text = answer_text();
  for (auto _ : state) {
    auto v = quor_json::parse_value(text);
    if (!v) state.SkipWithError("parse failed");
    quor_cli::api::redact_json_value(*v, kSecret);
    benchmark::DoNotOptimize(*v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseAndRedactAnswer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
