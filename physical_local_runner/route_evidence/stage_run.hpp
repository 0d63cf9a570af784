#pragma once
// One engine job of a route-evidence stage, always answered with an engine
// result: recognise the stage, identify the job, honour its deadline, let
// the bridge check it, read the inputs within their per-stage bounds, let
// the bridge compute the stage's document and check it independently, then
// build, commit, read back and compare the output set.
#include <array>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "engine_contracts/job.hpp"
#include "engine_contracts/result.hpp"
#include "physical_local_runner/route_evidence/catalogue.hpp"
#include "physical_local_runner/route_evidence/manifest.hpp"
#include "physical_local_runner/route_evidence/readback.hpp"
#include "physical_runner_bridge/stage_operation.hpp"

namespace quor_physical_local_runner::route_evidence {

// How far a run got, as its provenance records it.
enum class Outcome : std::uint8_t { NotStarted, Attempted, Completed, Cancelled };
[[nodiscard]] std::string_view outcome_word(Outcome outcome);

[[nodiscard]] quor_engine_contracts::EngineExecutionProvenanceV1 provenance(RouteEvidenceKind kind,
                                                                           std::string_view job_sha256,
                                                                           Outcome outcome);
// A job of no stage is answered as the congestion summary; a job without
// identity carries 64 "0".
[[nodiscard]] quor_engine_contracts::EngineResultV1 failed(const quor_engine_contracts::EngineJobV1& job,
                                                           std::string_view code, Outcome outcome);
[[nodiscard]] quor_engine_contracts::EngineResultV1 cancelled(const quor_engine_contracts::EngineJobV1& job,
                                                              RouteEvidenceKind kind, std::string_view job_sha256);

// What one run commits.
struct OutputSet {
  quor_physical_runner_bridge::PhysicalBridgeOutputV0 bridge_output;
  PhysicalRouteEvidenceLocalOutputSetManifestV0 manifest;
  quor_base::Bytes manifest_bytes;
  std::string job_sha256;
  std::string set_sha256;
  RouteEvidenceKind kind = RouteEvidenceKind::RouteDemandTrackGraphProjection;
};

[[nodiscard]] OutputSet build_output_set(RouteEvidenceKind kind, std::string_view job_sha256,
                                         quor_physical_runner_bridge::PhysicalBridgeOutputV0 bridge_output);
[[nodiscard]] quor_engine_contracts::EngineResultV1 succeeded(const quor_engine_contracts::EngineJobV1& job,
                                                              const OutputSet& set);

// The bridge's document for a checked job and its read inputs, with the
// canonical bytes of the stage's own decode of that document (after the
// local decode of the inputs and the cross-check). A failure is the code the
// stage reports.
struct ComputedArtifact {
  quor_physical_runner_bridge::PhysicalBridgeOutputV0 output;
  quor_base::Bytes canonical;
};
using RouteEvidenceComputation = std::expected<ComputedArtifact, std::string> (*)(
    const quor_engine_contracts::EngineJobV1& job, std::span<const quor_base::Bytes> inputs);
using RouteEvidenceComputations = std::array<RouteEvidenceComputation, kRouteEvidenceKinds>;
// The computations this build carries; each stage's bridge execution and
// documents plug in here. A stage without one fails as a failed bridge
// computation: the bare stage code, attempted.
[[nodiscard]] const RouteEvidenceComputations& route_evidence_computations();

// The bridge's job check: the input references in position order, or the
// code (per variant for stages 0 to 4; "_input" for the others).
[[nodiscard]] std::expected<std::vector<const quor_engine_contracts::EngineArtifactRefV1*>, std::string> check_job(
    RouteEvidenceKind kind, const quor_engine_contracts::EngineJobV1& job);

// The job check, the bounded input reads and the computation.
[[nodiscard]] std::expected<quor_physical_runner_bridge::PhysicalBridgeOutputV0, std::string> execute_bridge(
    RouteEvidenceKind kind, const quor_engine_contracts::EngineJobV1& job, quor_base::ByteView workspace_root,
    const RouteEvidenceComputations& computations = route_evidence_computations());

// The output's fixed texts, digest, canonical bytes and size bound; the
// failure is the stage's "_output" code.
[[nodiscard]] std::optional<std::string> verify_bridge_output(
    RouteEvidenceKind kind, const quor_physical_runner_bridge::PhysicalBridgeOutputV0& output,
    quor_base::ByteView canonical);

// Everything the run needs besides the job and the workspace.
struct RouteEvidenceBackends {
  const RouteEvidenceComputations* computations = &route_evidence_computations();
  const RouteEvidenceDocuments* documents = &route_evidence_documents();
};

// Inputs are read and the set committed below the root path; the set is
// read back below `pinned_root`, the directory the caller opened.
[[nodiscard]] quor_engine_contracts::EngineResultV1 execute_linux(const quor_engine_contracts::EngineJobV1& job,
                                                                  quor_base::ByteView workspace_root,
                                                                  int pinned_root);
[[nodiscard]] quor_engine_contracts::EngineResultV1 execute_linux_with(const quor_engine_contracts::EngineJobV1& job,
                                                                       quor_base::ByteView workspace_root,
                                                                       int pinned_root,
                                                                       const RouteEvidenceBackends& backends);

}  // namespace quor_physical_local_runner::route_evidence
