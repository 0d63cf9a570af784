// Reading a committed route-demand track graph set back: pinning, bounded
// reads, both digests, the manifest's canonical form and the track graph's
// strict read, validation and rewrite. The document admits at most 16384
// pin demands; the set is read at a quarter and at the full size, and time
// should grow about linearly with the file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/fs/fs.hpp"
#include "base/hash/sha256.hpp"
#include "eda_artifacts/physical_route_demand.hpp"
#include "local_runner/runtime/output_set.hpp"
#include "physical_local_runner/route_evidence/readback.hpp"

namespace rte = quor_physical_local_runner::route_evidence;
namespace rt = quor_local_runner::runtime;
namespace rd = quor_eda_artifacts::physical_route_demand;
namespace lir = quor_eda_artifacts::layout_ir;

namespace {

const std::string kDigest(64, 'a');

// Four pins per cell, each demand on its own track of a horizontal layer.
std::string track_graph_bytes(std::uint32_t demands) {
  rd::PhysicalSyntheticRouteDemandTrackGraphV0 g;
  g.schema = std::string(rd::kRouteDemandTrackGraphSchemaV0);
  g.producer = {std::string(rd::kProjectionProducerId), std::string(rd::kProjectionProducerVersion),
                std::string(rd::kProjectionAlgorithmId), std::string(rd::kProjectionAlgorithmVersion)};
  g.deterministic_seed = 7;
  g.pin_track_access_qualification_sha256 = kDigest;
  g.routing_layer_process_target_sha256 = kDigest;
  g.track_via_process_target_sha256 = kDigest;
  g.track_patterns = {{"m1", 0, lir::RoutingDirectionV0::Horizontal, 0, 10, 1u << 20},
                      {"m2", 1, lir::RoutingDirectionV0::Vertical, 0, 10, 1u << 20}};
  g.via_edges = {{"v12", "m1", 0, "m2", 1}};
  const lir::LogicPinV0 four[] = {lir::LogicPinV0::Output, lir::LogicPinV0::Select, lir::LogicPinV0::WhenFalse,
                                  lir::LogicPinV0::WhenTrue};
  for (std::uint32_t k = 0; k < demands; ++k) {
    const std::int64_t y = static_cast<std::int64_t>(k) * 10;
    g.pin_demands.push_back(
        {k, k / 4, four[k % 4], "P", "m1", 0, lir::RoutingDirectionV0::Horizontal, {5, y}, k, y});
  }
  auto bytes = g.canonical_json_bytes();
  return bytes ? std::move(*bytes) : std::string();
}

void BM_TrackGraphSetReadback(benchmark::State& state) {
  constexpr auto kind = rte::RouteEvidenceKind::RouteDemandTrackGraphProjection;
  const std::string artifact = track_graph_bytes(static_cast<std::uint32_t>(state.range(0)));
  if (artifact.empty()) {
    state.SkipWithError("track graph not valid");
    return;
  }
  auto ws = quor_base::fs::ScratchDir::create().value();
  const std::string job(64, 'a');
  const std::string manifest_bytes =
      rte::manifest_bytes(rte::stage_manifest(kind, job, quor_base::hash::sha256_hex(artifact), artifact.size()));
  const std::string set = quor_base::hash::sha256_hex(manifest_bytes);
  const std::array<rt::ImmutableOutputFile, 2> files{{
      {std::string(rte::stage_of(kind).file_name), artifact},
      {std::string(rte::kManifestFileName), manifest_bytes},
  }};
  if (!rt::commit_immutable_output_set(ws.path(), job, set, files)) {
    state.SkipWithError("commit failed");
    return;
  }
  for (auto _ : state) {
    auto raw = rte::read_raw(ws.path(), kind, job, set);
    if (!raw) {
      state.SkipWithError(std::string(rte::error_name(raw.error())).c_str());
      return;
    }
    benchmark::DoNotOptimize(raw->artifact.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(artifact.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TrackGraphSetReadback)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
