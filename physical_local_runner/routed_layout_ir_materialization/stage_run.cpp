#include "physical_local_runner/routed_layout_ir_materialization/stage_run.hpp"

#include <array>
#include <chrono>
#include <limits>
#include <utility>

#include "local_runner/runtime/output_set.hpp"
#include "local_runner/runtime/workspace_input.hpp"
#include "physical_local_runner/engine_results.hpp"
#include "physical_local_runner/implementation_run.hpp"
#include "physical_local_runner/routed_layout_ir_materialization/readback.hpp"
#include "physical_runner_bridge/routed_layout_ir_materialization_job.hpp"

namespace quor_physical_local_runner::routed_layout_ir_materialization {

namespace ec = quor_engine_contracts;
namespace rt = quor_local_runner::runtime;
namespace bridge = quor_physical_runner_bridge::routed_layout_ir_materialization_job;
using quor_base::Bytes;
using quor_base::ByteView;

namespace {

using BridgeError = bridge::PhysicalRoutedLayoutIrMaterializationJobError;
using MaterializationKind =
    quor_eda_artifacts::physical_routed_layout_ir_materialization::PhysicalRoutedLayoutIrMaterializationErrorKind;

// The stage's code for a refusal of the bridge, by its category.
std::string_view bridge_failure_code(const BridgeError& e) {
  using K = BridgeError::Kind;
  switch (e.kind) {
    case K::InvalidJob:
    case K::UnsupportedOperation:
    case K::UnsupportedResources:
    case K::InputIdentity:
    case K::InputDigest:
    case K::MalformedInput:
    case K::NoncanonicalInput: return code::kInvalidContract;
    case K::InputSize:
    case K::OutputTooLarge: return code::kLimit;
    case K::OutputSerialization: return code::kInternal;
    case K::Materialization:
      switch (e.materialization) {
        case MaterializationKind::Invalid: return code::kInvalidContract;
        case MaterializationKind::LimitExceeded: return code::kLimit;
        case MaterializationKind::Unsupported: return code::kUnsupported;
        case MaterializationKind::Serialization: return code::kInternal;
      }
      return code::kInternal;
  }
  return code::kInternal;
}

// Reaching the limit counts as exceeding it.
bool wall_time_reached(std::chrono::steady_clock::time_point started, std::uint64_t max_wall_time_ms) {
  const auto elapsed = std::chrono::steady_clock::now() - started;
  const auto elapsed_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  if (elapsed_ns < 0) return false;
  constexpr std::uint64_t kNsPerMs = 1000000;
  if (max_wall_time_ms > std::numeric_limits<std::uint64_t>::max() / kNsPerMs) return false;
  return static_cast<std::uint64_t>(elapsed_ns) >= max_wall_time_ms * kNsPerMs;
}

// The six inputs in position order, each within its own bound and all
// within the total; a missing or oversized input is the limit's.
std::expected<std::array<Bytes, 6>, std::string_view> read_inputs(
    const bridge::PhysicalRoutedLayoutIrMaterializationJobInputRefsV0& refs, ByteView workspace_root) {
  const std::array<const ec::EngineArtifactRefV1*, 6> ordered{
      refs.base_layout_ir, refs.route_search_problem,     refs.route_demand_track_graph,
      refs.route_tree,     refs.route_congestion_summary, refs.route_congestion_screening_certificate};
  std::array<Bytes, 6> inputs;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    if (ordered[i] == nullptr) return std::unexpected(code::kInvalidContract);
    auto bytes = rt::read_workspace_input_bounded(workspace_root, ordered[i]->uri, kInputBound);
    if (!bytes) return std::unexpected(code::kLimit);
    total += bytes->size();
    if (total > kInputsBound) return std::unexpected(code::kLimit);
    inputs[i] = std::move(*bytes);
  }
  return inputs;
}

}  // namespace

ec::EngineExecutionProvenanceV1 provenance(std::string_view job_sha256, std::string_view runtime_word) {
  ec::EngineExecutionProvenanceV1 p;
  p.runner_build_id = "physical-local-runner-0.1.0-source-unqualified";
  p.engine_build_id = "physical-routed-layout-ir-materialization-0.1.0-source-unqualified";
  p.resolved_placement = ec::ExecutionPlacementV1::Local;
  p.resolved_device_class = ec::DeviceClassV1::Cpu;
  p.backend_id = "physical-routed-layout-ir-materialization";
  p.device_fingerprint = "host-cpu-unfingerprinted";
  p.runtime_fingerprint = "linux-in-process-routed-layout-ir-";
  p.runtime_fingerprint.append(runtime_word);
  p.numeric_policy_id = std::string(kNumericPolicyId);
  p.job_sha256 = std::string(job_sha256);
  return p;
}

ec::EngineResultV1 failed(const ec::EngineJobV1& job, std::string_view failure_code) {
  const std::string job_sha256 = job_sha256_or_zero(job);
  ec::EngineResultV1 r =
      job_result(job, ec::EngineResultStatusV1::Failed, ec::EngineCancellationStateV1::NotRequested);
  r.failure = ec::EngineFailureV1{std::string(failure_code), std::string(kFailureMessage), false};
  r.provenance = provenance(job_sha256, "failed");
  return r;
}

ec::EngineResultV1 cancelled(const ec::EngineJobV1& job, std::string_view job_sha256) {
  ec::EngineResultV1 r =
      job_result(job, ec::EngineResultStatusV1::Cancelled, ec::EngineCancellationStateV1::Acknowledged);
  r.provenance = provenance(job_sha256, "cancelled");
  return r;
}

ec::EngineResultV1 execute_linux(const ec::EngineJobV1& job, ByteView workspace_root, int pinned_root) {
  const auto started = std::chrono::steady_clock::now();
  auto job_sha256 = job.content_sha256();
  if (!job_sha256) return failed(job, code::kInvalidContract);
  if (deadline_elapsed(job)) return cancelled(job, *job_sha256);

  auto refs = bridge::validate_physical_routed_layout_ir_materialization_job(job);
  if (!refs) return failed(job, bridge_failure_code(refs.error()));
  auto inputs = read_inputs(*refs, workspace_root);
  if (!inputs) return failed(job, inputs.error());

  auto output = bridge::execute_physical_routed_layout_ir_materialization_job(
      job, (*inputs)[0], (*inputs)[1], (*inputs)[2], (*inputs)[3], (*inputs)[4], (*inputs)[5]);
  if (!output) return failed(job, bridge_failure_code(output.error()));

  // A passed deadline wins over the wall time.
  if (deadline_elapsed(job)) return cancelled(job, *job_sha256);
  if (wall_time_reached(started, job.resources.max_wall_time_ms)) return failed(job, code::kInternal);

  auto set = build_output_set(job, *job_sha256, std::move(*output));
  if (!set) return failed(job, code::kInternal);
  {
    const auto& out = set->bridge_output;
    // The commit takes copies; the set keeps its bytes for the result.
    const std::array<rt::ImmutableOutputFile, 5> files{{
        {std::string(kOutputRows[0].file_name), out.centerline_projection_bytes},
        {std::string(kOutputRows[1].file_name), out.layout_ir_bytes},
        {std::string(kOutputRows[2].file_name), out.evidence_bytes},
        {std::string(kOutputRows[3].file_name), set->run_envelope_bytes},
        {std::string(kManifestFileName), set->manifest_bytes},
    }};
    auto committed = rt::commit_immutable_output_set(workspace_root, set->job_sha256, set->set_sha256, files);
    if (!committed) {
      return failed(job, committed.error() == rt::OutputSetCommitError::ExistingSetDiffers ? code::kOutputExists
                                                                                            : code::kInternal);
    }
  }

  // From here on the set stays published whatever fails.
  auto readback = read_from_pinned_root(pinned_root, set->job_sha256, set->set_sha256);
  if (!readback) return failed(job, code::kInternal);
  // The base layout is decoded as it is, without the canonical check.
  auto base = quor_eda_artifacts::layout_ir::LayoutIrV0::read_json((*inputs)[0]);
  if (!base) return failed(job, code::kInternal);
  if (!(readback->run_envelope == set->run_envelope) || !(readback->manifest == set->manifest)) {
    return failed(job, code::kInternal);
  }
  if (verify_independent_mapping(*base, readback->projection.nets, readback->layout_ir)) {
    return failed(job, code::kInternal);
  }
  return succeeded(job, *set);
}

ec::EngineResultV1 succeeded(const ec::EngineJobV1& job, const OutputSet& set) {
  ec::EngineResultV1 r =
      job_result(job, ec::EngineResultStatusV1::Succeeded, ec::EngineCancellationStateV1::NotRequested);
  for (std::size_t i = 0; i < set.manifest.outputs.size(); ++i) {
    const auto& entry = set.manifest.outputs[i];
    std::string uri = "workspace://outputs/";
    uri.append(set.job_sha256).append("/").append(set.set_sha256).append("/").append(entry.file_name);
    r.outputs.push_back(
        ec::EngineArtifactRefV1{entry.artifact_id, entry.role, entry.artifact_schema, std::move(uri), entry.sha256});
  }
  r.provenance = provenance(set.job_sha256, "completed");
  return r;
}

}  // namespace quor_physical_local_runner::routed_layout_ir_materialization
