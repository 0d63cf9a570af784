#include "physical_local_runner/artifact_followup/artifact_followup.hpp"

#include "base/hash/sha256.hpp"
#include "physical_local_runner/artifact_store/artifact_store.hpp"
#include "physical_local_runner/multi_net_congestion_cost_route_bounded_improvement_verification.hpp"
#include "physical_local_runner/multi_net_congestion_cost_route_improvement_verification.hpp"
#include "physical_local_runner/multi_net_congestion_cost_route_two_pass_improvement_verification.hpp"
#include "physical_local_runner/multi_net_congestion_cost_route_verification.hpp"
#include "physical_local_runner/multi_net_edge_capacity_route_verification.hpp"
#include "physical_local_runner/multi_net_obstacle_route_bend_aware_verification.hpp"
#include "physical_local_runner/multi_net_obstacle_route_verification.hpp"
#include "physical_local_runner/multi_net_route_metrics.hpp"
#include "physical_local_runner/multi_net_uniform_capacity_route_verification.hpp"
#include "physical_local_runner/operation/command_documents.hpp"
#include "physical_local_runner/placement_pipeline_analysis.hpp"
#include "physical_local_runner/placement_pipeline_manifest.hpp"
#include "physical_local_runner/placement_pipeline_run.hpp"
#include "physical_local_runner/two_pin_manhattan_route_verification.hpp"
#include "physical_local_runner/two_pin_obstacle_route_verification.hpp"

namespace quor_physical_local_runner::artifact_followup {

using Op = PhysicalArtifactFollowupOperationV1;
using EK = PhysicalArtifactFollowupErrorKind;
using quor_json::Value;

const std::array<FollowupMember, 13> kFollowupMembers{{
    {"multi-net-obstacle-route-verify", "tessavirn.physical.cli.multi-net-obstacle-route-verify.v1",
     "multi-net-obstacle-route", "tessavirn.physical.local-multi-net-obstacle-route-verification.v0"},
    {"multi-net-route-metrics", "tessavirn.physical.cli.multi-net-route-metrics.v1", "multi-net-obstacle-route",
     "tessavirn.physical.local-multi-net-route-metrics.v0"},
    {"multi-net-obstacle-route-bend-aware-verify",
     "tessavirn.physical.cli.multi-net-obstacle-route-bend-aware-verify.v1", "multi-net-obstacle-route-bend-aware",
     "tessavirn.physical.local-multi-net-obstacle-route-bend-aware-verification.v0"},
    {"multi-net-uniform-capacity-route-verify", "tessavirn.physical.cli.multi-net-uniform-capacity-route-verify.v1",
     "multi-net-uniform-capacity-route", "tessavirn.physical.local-multi-net-uniform-capacity-route-verification.v0"},
    {"multi-net-edge-capacity-route-verify", "tessavirn.physical.cli.multi-net-edge-capacity-route-verify.v1",
     "multi-net-edge-capacity-route", "tessavirn.physical.local-multi-net-edge-capacity-route-verification.v0"},
    {"multi-net-congestion-cost-route-verify", "tessavirn.physical.cli.multi-net-congestion-cost-route-verify.v1",
     "multi-net-congestion-cost-route", "tessavirn.physical.local-multi-net-congestion-cost-route-verification.v0"},
    {"multi-net-congestion-cost-route-improve-verify",
     "tessavirn.physical.cli.multi-net-congestion-cost-route-improve-verify.v1",
     "multi-net-congestion-cost-route-improve",
     "tessavirn.physical.local-multi-net-congestion-cost-route-improvement-verification.v0"},
    {"multi-net-congestion-cost-route-improve-two-pass-verify",
     "tessavirn.physical.cli.multi-net-congestion-cost-route-improve-two-pass-verify.v1",
     "multi-net-congestion-cost-route-improve-two-pass",
     "tessavirn.physical.local-multi-net-congestion-cost-route-two-pass-improvement-verification.v0"},
    {"multi-net-congestion-cost-route-improve-bounded-verify",
     "tessavirn.physical.cli.multi-net-congestion-cost-route-improve-bounded-verify.v1",
     "multi-net-congestion-cost-route-improve-bounded",
     "tessavirn.physical.local-multi-net-congestion-cost-route-bounded-improvement-verification.v0"},
    {"placement-pipeline-analyze", "tessavirn.physical.cli.placement-pipeline-analyze.v1", "placement-pipeline-run",
     "tessavirn.physical.local-placement-pipeline-analysis.v0"},
    {"placement-pipeline-verify", "tessavirn.physical.cli.placement-pipeline-verify.v1",
     "placement-pipeline-manifest", "tessavirn.physical.local-placement-pipeline-manifest.v0"},
    {"two-pin-manhattan-route-verify", "tessavirn.physical.cli.two-pin-manhattan-route-verify.v1",
     "two-pin-manhattan-route", "tessavirn.physical.local-two-pin-manhattan-route-verification.v0"},
    {"two-pin-obstacle-route-verify", "tessavirn.physical.cli.two-pin-obstacle-route-verify.v1",
     "two-pin-obstacle-route", "tessavirn.physical.local-two-pin-obstacle-route-verification.v0"},
}};

const FollowupMember& member_of(Op op) { return kFollowupMembers[static_cast<std::size_t>(op)]; }

namespace {

std::unexpected<PhysicalArtifactFollowupError> fail(EK kind, std::string message = {}) {
  return std::unexpected(PhysicalArtifactFollowupError{kind, std::move(message), {}});
}

// Reads the stored payload as the member's stored result type, runs the
// member's operation on it and returns its record as a sorted value tree.
using Operation = FollowupResult<Value> (*)(const Value& payload);

FollowupResult<Value> two_pin_manhattan_route_verify(const Value& payload) {
  auto stored = read_manhattan_route_json_value(payload);
  if (!stored) return fail(EK::InvalidSource, stored.error().describe());
  auto record = PhysicalTwoPinManhattanRouteVerificationV0::verify(manhattan_verification_input_for_stored(*stored));
  if (!record) return fail(EK::OperationFailed, std::string(quor_base::enum_name(record.error())));
  return record->to_json_value();
}

// A stored run, re-verified by re-running the pipeline, and its analysis.
FollowupResult<Value> placement_pipeline_analyze(const Value& payload) {
  auto run = PhysicalLocalPlacementPipelineRunV0::read_json_value(payload);
  if (!run) return fail(EK::InvalidSource, run.error().describe());
  auto analysis = PhysicalLocalPlacementPipelineAnalysisV0::derive(*run);
  if (!analysis) return fail(EK::OperationFailed, analysis.error().message());
  return analysis->to_json_value();
}

// A stored manifest, replayed; the manifest itself is the answer.
FollowupResult<Value> placement_pipeline_verify(const Value& payload) {
  auto manifest = PhysicalLocalPlacementPipelineManifestV0::read_json_value(payload);
  if (!manifest) return fail(EK::InvalidSource, manifest.error().describe());
  if (auto ok = manifest->validate(); !ok) return fail(EK::OperationFailed, ok.error().message());
  return manifest->to_json_value();
}

FollowupResult<Value> two_pin_obstacle_route_verify(const Value& payload) {
  auto stored = read_obstacle_route_json_value(payload);
  if (!stored) return fail(EK::InvalidSource, stored.error().describe());
  auto record = PhysicalTwoPinObstacleRouteVerificationV0::derive(obstacle_verification_input_for_stored(*stored));
  if (!record) return fail(EK::OperationFailed, std::string(quor_base::enum_name(record.error())));
  return record->to_json_value();
}

// The multi-net route checks: the stored route's own request and its
// outcome as a claim, through the record's verifier (or metrics).
template <class Stored, auto read, class Input, class Record>
FollowupResult<Value> claimed_outcome_check(const Value& payload) {
  auto stored = read(payload);
  if (!stored) return fail(EK::InvalidSource, stored.error().describe());
  Input input{stored->requested_input, claimed_outcome_from_result(*stored)};
  auto record = Record::derive(std::move(input));
  if (!record) return fail(EK::OperationFailed, std::string(quor_base::enum_name(record.error())));
  return record->to_json_value();
}

// The improvement checks: the stored document as the claim for its own
// route input; a failed verification is told by its message.
template <auto read, class Input, class Record>
FollowupResult<Value> improvement_check(const Value& payload) {
  auto stored = read(payload);
  if (!stored) return fail(EK::InvalidSource, stored.error().describe());
  Input input{stored->requested_input, std::move(*stored)};
  auto record = Record::derive(std::move(input));
  if (!record) return fail(EK::OperationFailed, std::string(quor_base::enum_message(record.error())));
  return record->to_json_value();
}

// The bounded check: route input and pass limit from the stored document's
// own request.
FollowupResult<Value> bounded_improvement_check(const Value& payload) {
  auto stored = read_multi_net_congestion_cost_route_bounded_improvement_json_value(payload);
  if (!stored) return fail(EK::InvalidSource, stored.error().describe());
  PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationInputV0 input{
      stored->requested_input.route_input, stored->requested_input.max_passes, std::move(*stored)};
  auto record = PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationV0::derive(std::move(input));
  if (!record) return fail(EK::OperationFailed, std::string(quor_base::enum_message(record.error())));
  return record->to_json_value();
}

// The operations of this build, by member.
constexpr std::array<Operation, 13> kOperations{
    &claimed_outcome_check<PhysicalMultiNetObstacleRouteV0, &read_multi_net_obstacle_route_json_value,
                           PhysicalMultiNetObstacleRouteVerificationInputV0, PhysicalMultiNetObstacleRouteVerificationV0>,
    &claimed_outcome_check<PhysicalMultiNetObstacleRouteV0, &read_multi_net_obstacle_route_json_value,
                           PhysicalMultiNetRouteMetricsInputV0, PhysicalMultiNetRouteMetricsV0>,
    &claimed_outcome_check<PhysicalMultiNetObstacleRouteBendAwareV0, &read_multi_net_obstacle_route_bend_aware_json_value,
                           PhysicalMultiNetObstacleRouteBendAwareVerificationInputV0,
                           PhysicalMultiNetObstacleRouteBendAwareVerificationV0>,
    &claimed_outcome_check<PhysicalMultiNetUniformCapacityRouteV0, &read_multi_net_uniform_capacity_route_json_value,
                           PhysicalMultiNetUniformCapacityRouteVerificationInputV0,
                           PhysicalMultiNetUniformCapacityRouteVerificationV0>,
    &claimed_outcome_check<PhysicalMultiNetEdgeCapacityRouteV0, &read_multi_net_edge_capacity_route_json_value,
                           PhysicalMultiNetEdgeCapacityRouteVerificationInputV0,
                           PhysicalMultiNetEdgeCapacityRouteVerificationV0>,
    &claimed_outcome_check<PhysicalMultiNetCongestionCostRouteV0, &read_multi_net_congestion_cost_route_json_value,
                           PhysicalMultiNetCongestionCostRouteVerificationInputV0,
                           PhysicalMultiNetCongestionCostRouteVerificationV0>,
    &improvement_check<&read_multi_net_congestion_cost_route_improvement_json_value,
                       PhysicalMultiNetCongestionCostRouteImprovementVerificationInputV0,
                       PhysicalMultiNetCongestionCostRouteImprovementVerificationV0>,
    &improvement_check<&read_multi_net_congestion_cost_route_two_pass_improvement_json_value,
                       PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationInputV0,
                       PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationV0>,
    &bounded_improvement_check,
    &placement_pipeline_analyze,
    &placement_pipeline_verify,
    &two_pin_manhattan_route_verify,
    &two_pin_obstacle_route_verify,
};

}  // namespace

std::string sha256_hex(quor_base::ByteView bytes) { return quor_base::hash::sha256_hex(bytes); }

PhysicalArtifactFollowupRequestV1 artifact_followup_request_v1(Op op, std::string source_entry_id) {
  return {std::string(kFollowupRequestSchema), 1, op, std::move(source_entry_id)};
}

FollowupResult<void> validate_request(const PhysicalArtifactFollowupRequestV1& request) {
  if (request.schema != kFollowupRequestSchema || request.version != 1) {
    return fail(EK::InvalidRequest, "schema or version is invalid");
  }
  if (!quor_base::hash::is_lower_sha256_hex(request.source_entry_id)) {
    return fail(EK::InvalidRequest, "source entry ID must be lowercase SHA-256");
  }
  return {};
}

std::string request_canonical_bytes(const PhysicalArtifactFollowupRequestV1& request) {
  return quor_json::to_compact(request);
}

std::string result_json_bytes(const PhysicalArtifactFollowupResultV1& result) {
  return quor_json::to_compact(result);
}

FollowupResult<PhysicalArtifactFollowupResultV1> execute_artifact_followup_v1(
    quor_base::ByteView workspace_root, PhysicalArtifactFollowupRequestV1 request) {
  if (auto r = validate_request(request); !r) return std::unexpected(r.error());
  const std::string request_sha256 = sha256_hex(request_canonical_bytes(request));
  const FollowupMember& member = member_of(request.operation_id);

  quor_base::Bytes text;
  {
    auto store = artifact_store::PhysicalArtifactStore::open(workspace_root);
    if (!store) return std::unexpected(PhysicalArtifactFollowupError{EK::Store, {}, store.error()});
    auto loaded = store->load_result_json(request.source_entry_id);
    if (!loaded) return std::unexpected(PhysicalArtifactFollowupError{EK::Store, {}, loaded.error()});
    text = std::move(*loaded);
  }
  auto stored = operation::read_physical_command_result(text);
  if (!stored) return fail(EK::InvalidSource, stored.error().describe());
  if (stored->command != member.source_command) {
    return fail(EK::InvalidSource, "operation requires `" + std::string(member.source_command) + "`, got `" +
                                       stored->command + "`");
  }
  const Operation operation = kOperations[static_cast<std::size_t>(request.operation_id)];
  if (operation == nullptr) return fail(EK::NotBuilt, std::string(member.command));
  auto record = operation(stored->artifact.payload);
  if (!record) return std::unexpected(record.error());

  const std::string payload = quor_json::to_compact(*record);
  PhysicalArtifactFollowupResultV1 result;
  result.schema = std::string(kFollowupResultSchema);
  result.version = 1;
  result.operation_id = std::string(member.operation_id);
  result.command = std::string(member.command);
  result.source_command = std::string(member.source_command);
  result.source_entry_id = request.source_entry_id;
  auto& a = result.artifact;
  a.content_sha256 = sha256_hex(payload);
  a.artifact_id = "physical-followup:" + std::string(member.command) + ":" + a.content_sha256;
  a.artifact_schema = std::string(member.payload_schema);
  a.media_type = std::string(operation::kMediaTypeJson);
  a.size_bytes = payload.size();
  a.execution_semantics = std::string(kFollowupExecutionSemantics);
  a.payload = std::move(*record);
  auto& p = result.provenance;
  p.contract_version = 1;
  p.engine = std::string(operation::kEngineName);
  p.engine_version = std::string(operation::kEngineVersion);
  p.implementation = std::string(kFollowupImplementation);
  p.operation_id = std::string(member.operation_id);
  p.source_entry_id = request.source_entry_id;
  p.source_envelope_sha256 = request.source_entry_id;
  p.request_sha256 = request_sha256;
  p.deterministic = true;
  p.workspace_read_used = true;
  return result;
}

}  // namespace quor_physical_local_runner::artifact_followup
