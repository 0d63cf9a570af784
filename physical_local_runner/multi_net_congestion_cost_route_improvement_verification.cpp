#include "physical_local_runner/multi_net_congestion_cost_route_improvement_verification.hpp"

namespace quor_physical_local_runner {

namespace {

using Error = PhysicalMultiNetCongestionCostRouteImprovementVerificationError;
using Input = PhysicalMultiNetCongestionCostRouteImprovementVerificationInputV0;
using Verification = PhysicalMultiNetCongestionCostRouteImprovementVerificationV0;
using Doc = PhysicalMultiNetCongestionCostRouteImprovementV0;

constexpr std::string_view kVerifierId = "exact_single_hotspot_congestion_improvement_rematerialization";
constexpr std::string_view kVerifierVersion = "0";

}  // namespace

Error single_verification_error(PhysicalMultiNetCongestionCostRouteImprovementError e) {
  switch (e) {
    case PhysicalMultiNetCongestionCostRouteImprovementError::InvalidContract:
    case PhysicalMultiNetCongestionCostRouteImprovementError::ArithmeticOverflow: return Error::InvalidContract;
    case PhysicalMultiNetCongestionCostRouteImprovementError::LimitExceeded: return Error::HardLimitExceeded;
    case PhysicalMultiNetCongestionCostRouteImprovementError::BaselineUnroutable: return Error::BaselineUnroutable;
    case PhysicalMultiNetCongestionCostRouteImprovementError::NonCanonicalMaterialization:
      return Error::NonCanonicalMaterialization;
    case PhysicalMultiNetCongestionCostRouteImprovementError::Serialization: return Error::SerializationFailed;
  }
  return Error::NonCanonicalMaterialization;
}

std::expected<Verification, Error> Verification::derive(Input input) {
  Verification v;
  v.requested_input_sha256 = quor_json::content_sha256(input);
  v.original_input_sha256 = quor_json::content_sha256(input.original_input);
  v.claimed_outcome_sha256 = quor_json::content_sha256(input.claimed_outcome);
  auto canonical = Doc::derive(input.original_input);
  if (!canonical) return std::unexpected(single_verification_error(canonical.error()));
  v.canonical_outcome_sha256 = quor_json::content_sha256(*canonical);
  v.first_mismatch =
      first_json_mismatch("$", quor_json::to_value(*canonical), quor_json::to_value(input.claimed_outcome));
  v.verification_identity_sha256 = quor_physical_local_runner::verification_identity_sha256(
      kVerifierId, kVerifierVersion, v.requested_input_sha256, v.claimed_outcome_sha256, v.canonical_outcome_sha256);
  if (canonical->hotspot_unit_edge) v.canonical_hotspot_unit_edge = quor_json::to_value(*canonical->hotspot_unit_edge);

  v.schema = kMultiNetCongestionCostRouteImprovementVerificationSchema;
  v.verifier_id = kVerifierId;
  v.verifier_version = kVerifierVersion;
  v.verification_scope = "local_bounded_single_hotspot_congestion_improvement_verification";
  v.verification_performed = true;
  v.baseline_rematerialization_performed = true;
  v.hotspot_selection_recomputed = true;
  v.single_reroute_reproduced = canonical->improvement_attempted;
  v.strict_acceptance_recomputed = true;
  v.routing_execution_authority_exercised = false;
  v.verified = !v.first_mismatch.has_value();
  v.requested_input = std::move(input);
  v.canonical_baseline_artifact_sha256 = canonical->baseline_artifact_sha256;
  v.canonical_baseline_routes_sha256 = canonical->baseline_routes_sha256;
  v.canonical_baseline_total_overflow_units = canonical->baseline_total_overflow_units;
  v.canonical_selected_net_id = canonical->selected_net_id;
  v.canonical_improvement_attempted = canonical->improvement_attempted;
  v.canonical_candidate_routed = canonical->candidate_routed;
  v.canonical_improvement_applied = canonical->improvement_applied;
  v.canonical_reroute_blocked_unit_edges_sha256 = canonical->reroute_blocked_unit_edges_sha256;
  v.canonical_reroute_semantic_request_sha256 = canonical->reroute_semantic_request_sha256;
  v.canonical_routes_sha256 = canonical->routes_sha256;
  v.canonical_edge_occupancy_sha256 = canonical->edge_occupancy_sha256;
  v.canonical_edge_overflow_sha256 = canonical->edge_overflow_sha256;
  v.canonical_total_overflow_units = canonical->total_overflow_units;
  v.reroute_blocked_unit_edge_limit = kRerouteBlockedUnitEdgeLimit;
  v.authority = {};
  return v;
}

std::expected<std::string, Error> Verification::canonical_json_bytes() const { return quor_json::to_compact(*this); }

std::expected<HandlerDocument, HandlerFailure> run_multi_net_congestion_cost_route_improve_verify_cli(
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
