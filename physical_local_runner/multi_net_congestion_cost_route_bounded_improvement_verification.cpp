#include "physical_local_runner/multi_net_congestion_cost_route_bounded_improvement_verification.hpp"

namespace quor_physical_local_runner {

namespace {

using Error = PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationError;
using Input = PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationInputV0;
using Verification = PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationV0;
using Doc = PhysicalMultiNetCongestionCostRouteBoundedImprovementV0;
using ImprovementError = PhysicalMultiNetCongestionCostRouteImprovementError;

constexpr std::string_view kVerifierId = "exact_bounded_sequential_congestion_improvement_rematerialization";
constexpr std::string_view kVerifierVersion = "0";

Error verification_error(ImprovementError e) {
  switch (e) {
    case ImprovementError::InvalidContract:
    case ImprovementError::ArithmeticOverflow: return Error::InvalidContract;
    case ImprovementError::LimitExceeded: return Error::HardLimitExceeded;
    case ImprovementError::BaselineUnroutable: return Error::BaselineUnroutable;
    case ImprovementError::NonCanonicalMaterialization: return Error::NonCanonicalMaterialization;
    case ImprovementError::Serialization: return Error::SerializationFailed;
  }
  return Error::NonCanonicalMaterialization;
}

}  // namespace

std::expected<Verification, Error> Verification::derive(Input input) {
  Verification v;
  v.requested_input_sha256 = quor_json::content_sha256(input);
  v.original_input_sha256 = quor_json::content_sha256(input.original_input);
  v.claimed_outcome_sha256 = quor_json::content_sha256(input.claimed_outcome);
  // The pass limit is the verification input's, never the claim's.
  if (input.max_passes == 0) return std::unexpected(Error::InvalidContract);
  if (input.max_passes > kHardMaxPasses) return std::unexpected(Error::HardLimitExceeded);
  auto canonical = bounded_improvement::run_chain(
      PhysicalMultiNetCongestionCostRouteBoundedImprovementInputV0{input.original_input, input.max_passes}, true);
  if (!canonical) return std::unexpected(verification_error(canonical.error()));
  v.canonical_outcome_sha256 = quor_json::content_sha256(*canonical);
  v.first_mismatch =
      first_json_mismatch("$", quor_json::to_value(*canonical), quor_json::to_value(input.claimed_outcome));
  v.verification_identity_sha256 = quor_physical_local_runner::verification_identity_sha256(
      kVerifierId, kVerifierVersion, v.requested_input_sha256, v.claimed_outcome_sha256, v.canonical_outcome_sha256);

  v.schema = kMultiNetCongestionCostRouteBoundedImprovementVerificationSchema;
  v.verifier_id = kVerifierId;
  v.verifier_version = kVerifierVersion;
  v.verification_scope = "local_bounded_sequential_congestion_improvement_verification";
  v.verification_performed = true;
  v.baseline_route_rematerialization_performed = true;
  v.first_pass_improvement_rematerialization_performed = true;
  v.bounded_pass_chain_rematerialization_performed = true;
  v.per_pass_evidence_recomputed = true;
  v.early_termination_recomputed = true;
  v.final_materialization_recomputed = true;
  v.routing_execution_authority_exercised = false;
  v.verified = !v.first_mismatch.has_value();
  v.canonical_bounded_input_sha256 = canonical->requested_input_sha256;
  v.canonical_route_input_sha256 = canonical->route_input_sha256;
  v.canonical_baseline_artifact_sha256 = canonical->baseline_artifact_sha256;
  v.canonical_first_pass_artifact_sha256 = canonical->first_pass_artifact_sha256;
  v.canonical_baseline_routes_sha256 = canonical->baseline_routes_sha256;
  v.canonical_initial_total_overflow_units = canonical->initial_total_overflow_units;
  v.canonical_initial_total_unit_edge_wirelength = canonical->initial_total_unit_edge_wirelength;
  v.canonical_initial_total_bend_count = canonical->initial_total_bend_count;
  v.canonical_max_passes = canonical->requested_input.max_passes;
  v.canonical_executed_pass_count = canonical->executed_pass_count;
  v.canonical_applied_pass_count = canonical->applied_pass_count;
  v.canonical_termination_reason = canonical->termination_reason;
  v.canonical_passes_sha256 = quor_json::content_sha256(canonical->passes);
  v.canonical_routes_sha256 = canonical->routes_sha256;
  v.canonical_edge_occupancy_sha256 = canonical->edge_occupancy_sha256;
  v.canonical_edge_overflow_sha256 = canonical->edge_overflow_sha256;
  v.canonical_total_overflow_units = canonical->total_overflow_units;
  v.canonical_overflowing_edge_count = canonical->overflowing_edge_count;
  v.canonical_max_overflow_units = canonical->max_overflow_units;
  v.canonical_max_overflow_unit_edge = canonical->max_overflow_unit_edge;
  v.canonical_total_unit_edge_wirelength = canonical->total_unit_edge_wirelength;
  v.canonical_total_bend_count = canonical->total_bend_count;
  v.reroute_blocked_unit_edge_limit = kRerouteBlockedUnitEdgeLimit;
  v.hard_max_passes = kHardMaxPasses;
  v.requested_input = std::move(input);
  v.authority = {};
  return v;
}

std::expected<std::string, Error> Verification::canonical_json_bytes() const { return quor_json::to_compact(*this); }

std::expected<HandlerDocument, HandlerFailure> run_multi_net_congestion_cost_route_improve_bounded_verify_cli(
    quor_base::ByteView input) {
  auto request = read_handler_input<Input>(input);
  if (!request) return std::unexpected(request.error());
  auto doc = Verification::derive(std::move(*request));
  if (!doc) return std::unexpected(verification_handler_failure(doc.error()));
  auto bytes = doc->canonical_json_bytes();
  if (!bytes) return std::unexpected(HandlerFailure::Serialization);
  return HandlerDocument{std::move(*bytes), doc->verified};
}

}  // namespace quor_physical_local_runner
