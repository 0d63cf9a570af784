// The physical artifact store: storing and loading back one command result
// of nearly 64 MiB (the payload re-encoded and hashed, the result re-encoded
// and hashed, both files written and synchronised, then everything read and
// re-validated), beside the JSON library's own read and canonical write of
// the same bytes; and listing 100 and 1,000 stored entries.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "base/fs/fs.hpp"
#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "physical_local_runner/artifact_store/artifact_store.hpp"
#include "physical_local_runner/cli_capabilities.hpp"

namespace {

namespace as = quor_physical_local_runner::artifact_store;
namespace op = quor_physical_local_runner::operation;
using quor_base::hash::sha256_hex;

// A result of the given command around the payload text, every identity
// consistent.
op::PhysicalCommandResultV1 result_of(std::string command, std::string_view payload_json, std::string request) {
  op::PhysicalCommandResultV1 r;
  const auto* row = quor_physical_local_runner::find_cli_command(command);
  auto payload = quor_json::parse_value(payload_json);
  const std::string sorted = quor_json::to_compact(*payload);
  r.schema = std::string(op::kCommandResultSchema);
  r.version = 1;
  r.operation_id = op::command_operation_id(command);
  r.input_schema = std::string(row->input_schema);
  r.artifact.content_sha256 = sha256_hex(sorted);
  r.artifact.artifact_id = op::command_artifact_id(command, r.artifact.content_sha256);
  r.artifact.artifact_schema = std::string(row->output_schema);
  r.artifact.media_type = std::string(op::kMediaTypeJson);
  r.artifact.size_bytes = sorted.size();
  r.artifact.execution_semantics = "Deterministic local computation.";
  r.artifact.payload = std::move(*payload);
  r.provenance = {1, "physical", "0.1.0", std::string(op::kDispatcherImplementation), r.operation_id,
                  sha256_hex(request), true, false, false, false, false, false};
  r.command = std::move(command);
  return r;
}

// About 60 MiB of route-like payload: nets with point lists.
const std::string& large_result_text() {
  static const std::string text = [] {
    std::string payload = R"({"schema":"bench","routes":[)";
    for (int i = 0; i < 230000; ++i) {
      if (i) payload += ',';
      payload += R"({"net_id":"net)" + std::to_string(i) + R"(","path_points":[)";
      for (int p = 0; p < 8; ++p) {
        if (p) payload += ',';
        payload += R"({"x":)" + std::to_string(i + p) + R"(,"y":)" + std::to_string(i * 3 + p) + "}";
      }
      payload += R"(],"bend_count":)" + std::to_string(i % 7) + "}";
    }
    payload += "]}";
    return op::result_canonical_bytes(result_of("two-pin-manhattan-route", payload, "large"));
  }();
  return text;
}

void BM_StoreThenLoadLargeResult(benchmark::State& state) {
  const std::string& text = large_result_text();
  if (text.size() > as::kResultLimit) return state.SkipWithError("fixture over the result limit");
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<quor_base::fs::ScratchDir> dir(*quor_base::fs::ScratchDir::create());
    state.ResumeTiming();
    auto store = as::PhysicalArtifactStore::open(dir->path());
    auto manifest = store->store_result_json(text);
    if (!manifest) return state.SkipWithError(manifest.error().describe().c_str());
    auto loaded = store->load_result_json(manifest->entry_id);
    if (!loaded || *loaded != text) return state.SkipWithError("load failed");
    state.PauseTiming();
    dir.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_StoreThenLoadLargeResult)->Unit(benchmark::kMillisecond)->Iterations(3);

// The yardstick: the JSON library reads the result and writes it canonically.
void BM_JsonReadAndCanonicalWrite(benchmark::State& state) {
  const std::string& text = large_result_text();
  for (auto _ : state) {
    auto r = op::read_physical_command_result(text);
    if (!r) return state.SkipWithError("result does not read");
    benchmark::DoNotOptimize(op::result_canonical_bytes(*r));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonReadAndCanonicalWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_List(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto dir = quor_base::fs::ScratchDir::create();
  auto store = as::PhysicalArtifactStore::open(dir->path());
  for (int i = 0; i < n; ++i) {
    auto m = store->store_result(result_of("placement-seed-grid", R"({"schema":"s","i":)" + std::to_string(i) + "}",
                                           std::to_string(i)));
    if (!m) return state.SkipWithError(m.error().describe().c_str());
  }
  for (auto _ : state) {
    auto all = store->list();
    if (!all || all->size() != static_cast<std::size_t>(n)) return state.SkipWithError("list failed");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_List)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
