#include "physical_local_runner/multi_net_congestion_cost_route_two_pass_improvement_verification.hpp"

namespace quor_physical_local_runner {

namespace {

using Error = PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationError;
using Input = PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationInputV0;
using Verification = PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationV0;
using Doc = PhysicalMultiNetCongestionCostRouteTwoPassImprovementV0;
using First = PhysicalMultiNetCongestionCostRouteImprovementV0;

constexpr std::string_view kVerifierId = "exact_fixed_two_pass_congestion_improvement_rematerialization";
constexpr std::string_view kVerifierVersion = "0";

// The two recomputations agree about the first pass.
bool agree(const Doc& canonical, const First& first, const std::string& first_sha256,
           const PhysicalMultiNetCongestionCostRouteInputV0& original) {
  return canonical.requested_input == original && canonical.requested_input_sha256 == first.requested_input_sha256 &&
         canonical.first_pass_artifact_sha256 == first_sha256 &&
         canonical.initial_total_overflow_units == first.baseline_total_overflow_units &&
         canonical.first_pass_improvement_attempted == first.improvement_attempted &&
         canonical.first_pass_candidate_routed == first.candidate_routed &&
         canonical.first_pass_improvement_applied == first.improvement_applied &&
         canonical.first_pass_routes_sha256 == first.routes_sha256 &&
         canonical.first_pass_total_overflow_units == first.total_overflow_units;
}

}  // namespace

Error two_pass_verification_error(PhysicalMultiNetCongestionCostRouteImprovementError e) {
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
  auto first = First::derive(input.original_input);
  if (!first) return std::unexpected(two_pass_verification_error(first.error()));
  v.canonical_first_pass_artifact_sha256 = quor_json::content_sha256(*first);
  auto canonical = Doc::derive(input.original_input);
  if (!canonical) return std::unexpected(two_pass_verification_error(canonical.error()));
  if (!agree(*canonical, *first, v.canonical_first_pass_artifact_sha256, input.original_input)) {
    return std::unexpected(Error::NonCanonicalMaterialization);
  }
  v.canonical_outcome_sha256 = quor_json::content_sha256(*canonical);
  v.first_mismatch =
      first_json_mismatch("$", quor_json::to_value(*canonical), quor_json::to_value(input.claimed_outcome));
  v.verification_identity_sha256 = quor_physical_local_runner::verification_identity_sha256(
      kVerifierId, kVerifierVersion, v.requested_input_sha256, v.claimed_outcome_sha256, v.canonical_outcome_sha256);
  const bool eligible = first->total_overflow_units != 0 && first->improvement_applied;

  v.schema = kMultiNetCongestionCostRouteTwoPassImprovementVerificationSchema;
  v.verifier_id = kVerifierId;
  v.verifier_version = kVerifierVersion;
  v.verification_scope = "local_bounded_fixed_two_pass_congestion_improvement_verification";
  v.verification_performed = true;
  v.baseline_route_rematerialization_performed = true;
  v.first_pass_improvement_rematerialization_performed = true;
  v.first_pass_hotspot_selection_recomputed = true;
  v.first_pass_reroute_reproduced = first->improvement_attempted;
  v.first_pass_strict_acceptance_recomputed = true;
  v.first_pass_canonical_noop_recomputed = !first->improvement_applied;
  v.second_pass_condition_recomputed = true;
  v.conditional_second_pass_rematerialization_performed = eligible;
  v.second_pass_hotspot_selection_recomputed = eligible;
  v.second_pass_reroute_reproduced = canonical->second_improvement_attempted;
  v.second_pass_strict_acceptance_recomputed = true;
  v.second_pass_canonical_noop_recomputed = !canonical->second_improvement_applied;
  v.routing_execution_authority_exercised = false;
  v.verified = !v.first_mismatch.has_value();
  v.requested_input = std::move(input);
  v.canonical_baseline_artifact_sha256 = first->baseline_artifact_sha256;
  v.canonical_initial_total_overflow_units = first->baseline_total_overflow_units;
  v.canonical_first_pass_hotspot_unit_edge = first->hotspot_unit_edge;
  v.canonical_first_pass_selected_net_id = first->selected_net_id;
  v.canonical_first_pass_improvement_attempted = first->improvement_attempted;
  v.canonical_first_pass_candidate_routed = first->candidate_routed;
  v.canonical_first_pass_improvement_applied = first->improvement_applied;
  v.canonical_first_pass_routes_sha256 = first->routes_sha256;
  v.canonical_first_pass_total_overflow_units = first->total_overflow_units;
  v.canonical_second_pass_eligible = eligible;
  v.canonical_second_hotspot_unit_edge = canonical->second_hotspot_unit_edge;
  v.canonical_second_selected_net_id = canonical->second_selected_net_id;
  v.canonical_second_improvement_attempted = canonical->second_improvement_attempted;
  v.canonical_second_candidate_routed = canonical->second_candidate_routed;
  v.canonical_second_improvement_applied = canonical->second_improvement_applied;
  v.canonical_second_reroute_blocked_unit_edges_sha256 = canonical->second_reroute_blocked_unit_edges_sha256;
  v.canonical_second_reroute_semantic_request_sha256 = canonical->second_reroute_semantic_request_sha256;
  v.canonical_routes_sha256 = canonical->routes_sha256;
  v.canonical_edge_occupancy_sha256 = canonical->edge_occupancy_sha256;
  v.canonical_edge_overflow_sha256 = canonical->edge_overflow_sha256;
  v.canonical_total_overflow_units = canonical->total_overflow_units;
  v.canonical_overflowing_edge_count = canonical->overflowing_edge_count;
  v.canonical_max_overflow_units = canonical->max_overflow_units;
  v.canonical_total_unit_edge_wirelength = canonical->total_unit_edge_wirelength;
  v.canonical_total_bend_count = canonical->total_bend_count;
  v.reroute_blocked_unit_edge_limit = kRerouteBlockedUnitEdgeLimit;
  v.pass_limit = 2;
  v.authority = {};
  return v;
}

std::expected<std::string, Error> Verification::canonical_json_bytes() const { return quor_json::to_compact(*this); }

std::expected<HandlerDocument, HandlerFailure> run_multi_net_congestion_cost_route_improve_two_pass_verify_cli(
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
