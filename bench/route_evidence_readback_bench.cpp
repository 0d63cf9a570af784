// Reading a committed route-demand track graph set back: pinning, bounded
// reads, both digests, the manifest's canonical form and the artifact's
// decode and rewrite, over a set of 100,000 pin demands. The stage document
// reader of the build is used when it carries one; otherwise a generic JSON
// reader with the same read-and-rewrite shape stands in.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "base/fs/fs.hpp"
#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "local_runner/runtime/output_set.hpp"
#include "physical_local_runner/route_evidence/readback.hpp"

namespace rte = quor_physical_local_runner::route_evidence;
namespace rt = quor_local_runner::runtime;

namespace {

std::optional<quor_base::Bytes> generic_document(quor_base::ByteView bytes) {
  auto v = quor_json::parse_value(bytes);
  if (!v) return std::nullopt;
  return quor_json::to_compact_value(*v);
}

// Keys in sorted order so the generic reader's rewrite is the file itself.
std::string pin_demands(std::size_t count) {
  std::string s = "{\"pin_demands\":[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) s.push_back(',');
    s += "{\"instance\":\"u" + std::to_string(i) + "\",\"layer_id\":\"M1\",\"pin\":\"A\",\"track_ordinal\":" +
         std::to_string(i % 977) + ",\"x_dbu\":" + std::to_string(i * 40) + "}";
  }
  s += "],\"schema\":\"physical-synthetic-route-demand-track-graph.v0\"}";
  return s;
}

void BM_TrackGraphSetReadback(benchmark::State& state) {
  constexpr auto kind = rte::RouteEvidenceKind::RouteDemandTrackGraphProjection;
  auto ws = quor_base::fs::ScratchDir::create().value();
  const std::string job(64, 'a');
  const std::string artifact = pin_demands(static_cast<std::size_t>(state.range(0)));
  const auto manifest =
      rte::stage_manifest(kind, job, quor_base::hash::sha256_hex(artifact), artifact.size());
  const std::string manifest_bytes = rte::manifest_bytes(manifest);
  const std::string set = quor_base::hash::sha256_hex(manifest_bytes);
  const std::array<rt::ImmutableOutputFile, 2> files{{
      {std::string(rte::stage_of(kind).file_name), artifact},
      {std::string(rte::kManifestFileName), manifest_bytes},
  }};
  if (!rt::commit_immutable_output_set(ws.path(), job, set, files)) {
    state.SkipWithError("commit failed");
    return;
  }
  rte::RouteEvidenceDocuments documents = rte::route_evidence_documents();
  if (documents[rte::index_of(kind)] == nullptr) documents[rte::index_of(kind)] = &generic_document;
  for (auto _ : state) {
    auto raw = rte::read_raw(ws.path(), kind, job, set, documents);
    if (!raw) {
      state.SkipWithError(std::string(rte::error_name(raw.error())).c_str());
      return;
    }
    benchmark::DoNotOptimize(raw->artifact.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(artifact.size()));
}
BENCHMARK(BM_TrackGraphSetReadback)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
