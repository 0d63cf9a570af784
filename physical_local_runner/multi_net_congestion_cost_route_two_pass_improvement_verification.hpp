#pragma once
// Decides whether a claimed two-pass improvement document is exactly the one
// that the improvement derives from a route input: the first pass and the whole two-pass improvement are
// recomputed, checked to agree about the first pass, and the two documents are compared as value trees; the first
// difference is a result (verified false), never an error.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "physical_local_runner/multi_net_congestion_cost_route_two_pass_improvement.hpp"
#include "physical_local_runner/verification_mismatch.hpp"

namespace quor_physical_local_runner {

inline constexpr std::string_view kMultiNetCongestionCostRouteTwoPassImprovementVerificationSchema =
    "tessavirn.physical.local-multi-net-congestion-cost-route-two-pass-improvement-verification.v0";

struct PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationInputV0 {
  PhysicalMultiNetCongestionCostRouteInputV0 original_input;
  PhysicalMultiNetCongestionCostRouteTwoPassImprovementV0 claimed_outcome;
  friend bool operator==(const PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationInputV0&,
                         const PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationInputV0&) = default;
};

enum class PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationError : std::uint8_t {
  InvalidContract = 0,
  HardLimitExceeded = 1,
  BaselineUnroutable = 2,
  NonCanonicalMaterialization = 3,
  SerializationFailed = 4,
};

// Every flag false: a verification claims no capability.
struct PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationAuthorityV0 {
  bool routing_execution_authority = false;
  bool overflow_improvement_authority = false;
  bool bounded_two_pass_local_reroute_authority = false;
  bool configurable_iteration_authority = false;
  bool general_routing_authority = false;
  bool rip_up_reroute_authority = false;
  bool negotiated_congestion_authority = false;
  bool global_optimization_authority = false;
  bool congestion_optimization_authority = false;
  bool per_layer_capacity_authority = false;
  bool layer_assignment_authority = false;
  bool via_authority = false;
  bool detailed_routing_authority = false;
  bool drc_authority = false;
  bool timing_authority = false;
  bool signoff_authority = false;
  bool external_execution_authority = false;
  bool cloud_execution_authority = false;
  bool publication_authority = false;
  friend bool operator==(const PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationAuthorityV0&,
                         const PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationAuthorityV0&) = default;
};

struct PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationV0 {
  std::string schema;
  std::string verifier_id;
  std::string verifier_version;
  std::string verification_scope;
  bool verification_performed = false;
  bool baseline_route_rematerialization_performed = false;
  bool first_pass_improvement_rematerialization_performed = false;
  bool first_pass_hotspot_selection_recomputed = false;
  bool first_pass_reroute_reproduced = false;
  bool first_pass_strict_acceptance_recomputed = false;
  bool first_pass_canonical_noop_recomputed = false;
  bool second_pass_condition_recomputed = false;
  bool conditional_second_pass_rematerialization_performed = false;
  bool second_pass_hotspot_selection_recomputed = false;
  bool second_pass_reroute_reproduced = false;
  bool second_pass_strict_acceptance_recomputed = false;
  bool second_pass_canonical_noop_recomputed = false;
  bool routing_execution_authority_exercised = false;
  bool verified = false;
  std::optional<VerificationFirstMismatchV0> first_mismatch;
  PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationInputV0 requested_input;
  std::string requested_input_sha256;
  std::string original_input_sha256;
  std::string claimed_outcome_sha256;
  std::string canonical_outcome_sha256;
  std::string verification_identity_sha256;
  std::string canonical_baseline_artifact_sha256;
  std::string canonical_first_pass_artifact_sha256;
  std::uint64_t canonical_initial_total_overflow_units = 0;
  std::optional<UnitEdge> canonical_first_pass_hotspot_unit_edge;
  std::optional<std::string> canonical_first_pass_selected_net_id;
  bool canonical_first_pass_improvement_attempted = false;
  bool canonical_first_pass_candidate_routed = false;
  bool canonical_first_pass_improvement_applied = false;
  std::string canonical_first_pass_routes_sha256;
  std::uint64_t canonical_first_pass_total_overflow_units = 0;
  bool canonical_second_pass_eligible = false;
  std::optional<UnitEdge> canonical_second_hotspot_unit_edge;
  std::optional<std::string> canonical_second_selected_net_id;
  bool canonical_second_improvement_attempted = false;
  bool canonical_second_candidate_routed = false;
  bool canonical_second_improvement_applied = false;
  std::string canonical_second_reroute_blocked_unit_edges_sha256;
  std::optional<std::string> canonical_second_reroute_semantic_request_sha256;
  std::string canonical_routes_sha256;
  std::string canonical_edge_occupancy_sha256;
  std::string canonical_edge_overflow_sha256;
  std::uint64_t canonical_total_overflow_units = 0;
  std::uint64_t canonical_overflowing_edge_count = 0;
  std::uint64_t canonical_max_overflow_units = 0;
  std::uint64_t canonical_total_unit_edge_wirelength = 0;
  std::uint64_t canonical_total_bend_count = 0;
  std::uint64_t reroute_blocked_unit_edge_limit = 0;
  std::uint64_t pass_limit = 0;
  PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationAuthorityV0 authority;

  [[nodiscard]] static std::expected<PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationV0,
                                     PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationError>
  derive(PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationInputV0 input);
  // The compact JSON of the document (nothing is re-derived).
  [[nodiscard]] std::expected<std::string, PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationError>
  canonical_json_bytes() const;
  [[nodiscard]] quor_json::Value to_json_value() const { return quor_json::to_value(*this); }

  friend bool operator==(const PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationV0&,
                         const PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationV0&) = default;
};

// The verification error of an improvement error.
[[nodiscard]] PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationError two_pass_verification_error(
    PhysicalMultiNetCongestionCostRouteImprovementError e);

// The "multi-net-congestion-cost-route-improve-two-pass-verify" computation.
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_multi_net_congestion_cost_route_improve_two_pass_verify_cli(
    quor_base::ByteView input);

}  // namespace quor_physical_local_runner

template <>
struct quor_base::EnumTable<quor_physical_local_runner::PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationError> {
  static constexpr std::array<EnumRow, 5> rows{{
      {"InvalidContract", "invalid two-pass congestion-cost route improvement verification contract"},
      {"HardLimitExceeded", "two-pass congestion-cost route improvement verification exceeds a hard limit"},
      {"BaselineUnroutable", "two-pass congestion-cost route improvement verification baseline is unroutable"},
      {"NonCanonicalMaterialization", "non-canonical two-pass congestion-cost route improvement verification materialization"},
      {"SerializationFailed", "two-pass congestion-cost route improvement verification serialization failed"}}};
};

QUOR_PLR_RECORD(
    PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationInputV0,
    field<&T::original_input>("original_input"),
    field<&T::claimed_outcome>("claimed_outcome"))
QUOR_PLR_RECORD(
    PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationAuthorityV0,
    field<&T::routing_execution_authority>("routing_execution_authority"),
    field<&T::overflow_improvement_authority>("overflow_improvement_authority"),
    field<&T::bounded_two_pass_local_reroute_authority>("bounded_two_pass_local_reroute_authority"),
    field<&T::configurable_iteration_authority>("configurable_iteration_authority"),
    field<&T::general_routing_authority>("general_routing_authority"),
    field<&T::rip_up_reroute_authority>("rip_up_reroute_authority"),
    field<&T::negotiated_congestion_authority>("negotiated_congestion_authority"),
    field<&T::global_optimization_authority>("global_optimization_authority"),
    field<&T::congestion_optimization_authority>("congestion_optimization_authority"),
    field<&T::per_layer_capacity_authority>("per_layer_capacity_authority"),
    field<&T::layer_assignment_authority>("layer_assignment_authority"),
    field<&T::via_authority>("via_authority"),
    field<&T::detailed_routing_authority>("detailed_routing_authority"),
    field<&T::drc_authority>("drc_authority"),
    field<&T::timing_authority>("timing_authority"),
    field<&T::signoff_authority>("signoff_authority"),
    field<&T::external_execution_authority>("external_execution_authority"),
    field<&T::cloud_execution_authority>("cloud_execution_authority"),
    field<&T::publication_authority>("publication_authority"))
QUOR_PLR_RECORD_NULLS(
    PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationV0,
    field<&T::schema>("schema"),
    field<&T::verifier_id>("verifier_id"),
    field<&T::verifier_version>("verifier_version"),
    field<&T::verification_scope>("verification_scope"),
    field<&T::verification_performed>("verification_performed"),
    field<&T::baseline_route_rematerialization_performed>("baseline_route_rematerialization_performed"),
    field<&T::first_pass_improvement_rematerialization_performed>("first_pass_improvement_rematerialization_performed"),
    field<&T::first_pass_hotspot_selection_recomputed>("first_pass_hotspot_selection_recomputed"),
    field<&T::first_pass_reroute_reproduced>("first_pass_reroute_reproduced"),
    field<&T::first_pass_strict_acceptance_recomputed>("first_pass_strict_acceptance_recomputed"),
    field<&T::first_pass_canonical_noop_recomputed>("first_pass_canonical_noop_recomputed"),
    field<&T::second_pass_condition_recomputed>("second_pass_condition_recomputed"),
    field<&T::conditional_second_pass_rematerialization_performed>("conditional_second_pass_rematerialization_performed"),
    field<&T::second_pass_hotspot_selection_recomputed>("second_pass_hotspot_selection_recomputed"),
    field<&T::second_pass_reroute_reproduced>("second_pass_reroute_reproduced"),
    field<&T::second_pass_strict_acceptance_recomputed>("second_pass_strict_acceptance_recomputed"),
    field<&T::second_pass_canonical_noop_recomputed>("second_pass_canonical_noop_recomputed"),
    field<&T::routing_execution_authority_exercised>("routing_execution_authority_exercised"),
    field<&T::verified>("verified"),
    field<&T::first_mismatch>("first_mismatch"),
    field<&T::requested_input>("requested_input"),
    field<&T::requested_input_sha256>("requested_input_sha256"),
    field<&T::original_input_sha256>("original_input_sha256"),
    field<&T::claimed_outcome_sha256>("claimed_outcome_sha256"),
    field<&T::canonical_outcome_sha256>("canonical_outcome_sha256"),
    field<&T::verification_identity_sha256>("verification_identity_sha256"),
    field<&T::canonical_baseline_artifact_sha256>("canonical_baseline_artifact_sha256"),
    field<&T::canonical_first_pass_artifact_sha256>("canonical_first_pass_artifact_sha256"),
    field<&T::canonical_initial_total_overflow_units>("canonical_initial_total_overflow_units"),
    field<&T::canonical_first_pass_hotspot_unit_edge>("canonical_first_pass_hotspot_unit_edge"),
    field<&T::canonical_first_pass_selected_net_id>("canonical_first_pass_selected_net_id"),
    field<&T::canonical_first_pass_improvement_attempted>("canonical_first_pass_improvement_attempted"),
    field<&T::canonical_first_pass_candidate_routed>("canonical_first_pass_candidate_routed"),
    field<&T::canonical_first_pass_improvement_applied>("canonical_first_pass_improvement_applied"),
    field<&T::canonical_first_pass_routes_sha256>("canonical_first_pass_routes_sha256"),
    field<&T::canonical_first_pass_total_overflow_units>("canonical_first_pass_total_overflow_units"),
    field<&T::canonical_second_pass_eligible>("canonical_second_pass_eligible"),
    field<&T::canonical_second_hotspot_unit_edge>("canonical_second_hotspot_unit_edge"),
    field<&T::canonical_second_selected_net_id>("canonical_second_selected_net_id"),
    field<&T::canonical_second_improvement_attempted>("canonical_second_improvement_attempted"),
    field<&T::canonical_second_candidate_routed>("canonical_second_candidate_routed"),
    field<&T::canonical_second_improvement_applied>("canonical_second_improvement_applied"),
    field<&T::canonical_second_reroute_blocked_unit_edges_sha256>("canonical_second_reroute_blocked_unit_edges_sha256"),
    field<&T::canonical_second_reroute_semantic_request_sha256>("canonical_second_reroute_semantic_request_sha256"),
    field<&T::canonical_routes_sha256>("canonical_routes_sha256"),
    field<&T::canonical_edge_occupancy_sha256>("canonical_edge_occupancy_sha256"),
    field<&T::canonical_edge_overflow_sha256>("canonical_edge_overflow_sha256"),
    field<&T::canonical_total_overflow_units>("canonical_total_overflow_units"),
    field<&T::canonical_overflowing_edge_count>("canonical_overflowing_edge_count"),
    field<&T::canonical_max_overflow_units>("canonical_max_overflow_units"),
    field<&T::canonical_total_unit_edge_wirelength>("canonical_total_unit_edge_wirelength"),
    field<&T::canonical_total_bend_count>("canonical_total_bend_count"),
    field<&T::reroute_blocked_unit_edge_limit>("reroute_blocked_unit_edge_limit"),
    field<&T::pass_limit>("pass_limit"),
    field<&T::authority>("authority"))
