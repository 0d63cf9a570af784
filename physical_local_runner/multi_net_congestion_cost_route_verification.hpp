#pragma once
// Decides whether a claimed outcome of the congestion-cost router is exactly
// what the router produces for an input: the claimed overrides, the claim's
// own consistency (for a success, every route replayed against the soft
// capacities with its overflow, metrics and identities), then agreement with
// the canonical outcome. A mismatch is a result naming the first difference,
// never an error.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "physical_local_runner/multi_net_congestion_cost_route.hpp"

namespace quor_physical_local_runner {

inline constexpr std::string_view kMultiNetCongestionCostRouteVerificationSchema =
    "tessavirn.physical.local-multi-net-congestion-cost-route-verification.v0";

// The route document's fields that a claim states.
struct PhysicalMultiNetCongestionCostRouteClaimedOutcomeV0 {
  bool routing_succeeded = false;
  std::vector<PhysicalMultiNetCongestionCostRouteEdgeCapacityOverrideV0> normalized_edge_capacity_overrides;
  std::vector<PhysicalMultiNetCongestionCostRouteNetResultV0> routes;
  std::vector<PhysicalMultiNetCongestionCostRouteEdgeOccupancyV0> edge_occupancy;
  std::vector<PhysicalMultiNetCongestionCostRouteEdgeOverflowV0> edge_overflow;
  std::optional<std::string> first_unroutable_net_id;
  std::uint64_t provisional_route_count_before_failure = 0;
  std::uint64_t provisional_edge_occupancy_count_before_failure = 0;
  std::uint64_t total_overflow_units = 0;
  std::uint64_t overflowing_edge_count = 0;
  std::uint64_t max_overflow_units = 0;
  std::optional<UnitEdge> max_overflow_unit_edge;
  std::uint64_t total_unit_edge_wirelength = 0;
  std::uint64_t total_bend_count = 0;
  std::uint64_t provisional_total_overflow_units_before_failure = 0;
  std::uint64_t provisional_total_unit_edge_wirelength_before_failure = 0;
  std::uint64_t provisional_total_bend_count_before_failure = 0;
  friend bool operator==(const PhysicalMultiNetCongestionCostRouteClaimedOutcomeV0&,
                         const PhysicalMultiNetCongestionCostRouteClaimedOutcomeV0&) = default;
};

struct PhysicalMultiNetCongestionCostRouteVerificationInputV0 {
  PhysicalMultiNetCongestionCostRouteInputV0 original_input;
  PhysicalMultiNetCongestionCostRouteClaimedOutcomeV0 claimed_outcome;
  friend bool operator==(const PhysicalMultiNetCongestionCostRouteVerificationInputV0&,
                         const PhysicalMultiNetCongestionCostRouteVerificationInputV0&) = default;
};

enum class PhysicalMultiNetCongestionCostRouteMismatchReasonV0 : std::uint8_t {
  SuccessClaimHasUnroutableNet,
  FailureClaimMissingUnroutableNet,
  AtomicFailureContainsRoutes,
  AtomicFailureContainsOccupancy,
  AtomicFailureContainsOverflow,
  AtomicFailureHasNonzeroOverflow,
  AtomicFailureHasOverflowingEdges,
  AtomicFailureHasMaxOverflow,
  AtomicFailureHasNonzeroWirelength,
  AtomicFailureHasNonzeroBends,
  SuccessProvisionalRouteCountMismatch,
  SuccessProvisionalOccupancyCountMismatch,
  SuccessProvisionalOverflowMismatch,
  SuccessProvisionalWirelengthMismatch,
  SuccessProvisionalBendCountMismatch,
  OverridesNotSortedUnique,
  OverrideNotNormalizedUnitEdge,
  OverrideConflictsWithFixedBlocker,
  OverrideCapacityMismatch,
  CanonicalOverridesMismatch,
  RoutesNotSortedUnique,
  NetCoverageMismatch,
  RouteEndpointMismatch,
  RoutePathEmpty,
  RoutePointOutOfBounds,
  RouteStepIsNotAxisAlignedUnitEdge,
  RouteTraversesFixedBlockedEdge,
  RouteRepeatsUnitEdge,
  RouteRepeatsNode,
  RouteNewOverflowMismatch,
  RouteWirelengthMismatch,
  RouteBendCountMismatch,
  RoutePathSha256Mismatch,
  RouteCanonicalTieKeySha256Mismatch,
  RouteSearchSha256Mismatch,
  OccupancyNotSortedUnique,
  OccupancyCoverageMismatch,
  OccupancyCapacityMismatch,
  OccupancyValueMismatch,
  OverflowNotSortedUnique,
  OverflowCoverageMismatch,
  OverflowCapacityMismatch,
  OverflowOccupancyMismatch,
  OverflowValueMismatch,
  ClaimedRoutingStatusMismatch,
  FirstUnroutableNetMismatch,
  ProvisionalRouteCountMismatch,
  ProvisionalOccupancyCountMismatch,
  AggregateOverflowMismatch,
  OverflowingEdgeCountMismatch,
  MaxOverflowMismatch,
  MaxOverflowEdgeMismatch,
  AggregateWirelengthMismatch,
  AggregateBendCountMismatch,
  ProvisionalOverflowMismatch,
  ProvisionalWirelengthMismatch,
  ProvisionalBendCountMismatch,
  CanonicalRoutePathMismatch,
  CanonicalRoutePathLengthMismatch,
  CanonicalRouteEvidenceMismatch,
  CanonicalOccupancyMismatch,
  CanonicalOverflowMismatch,
};

struct PhysicalMultiNetCongestionCostRouteFirstMismatchV0 {
  PhysicalMultiNetCongestionCostRouteMismatchReasonV0 reason{};
  std::optional<std::string> net_id;
  std::optional<std::uint64_t> path_index;
  std::optional<DbuPointV0> expected_point;
  std::optional<DbuPointV0> actual_point;
  std::optional<UnitEdge> expected_unit_edge;
  std::optional<UnitEdge> actual_unit_edge;
  std::optional<std::uint64_t> expected_capacity;
  std::optional<std::uint64_t> actual_capacity;
  std::optional<std::uint64_t> expected_occupancy;
  std::optional<std::uint64_t> actual_occupancy;
  std::optional<std::uint64_t> expected_overflow_units;
  std::optional<std::uint64_t> actual_overflow_units;
  std::optional<std::uint64_t> expected_metric;
  std::optional<std::uint64_t> actual_metric;
  friend bool operator==(const PhysicalMultiNetCongestionCostRouteFirstMismatchV0&,
                         const PhysicalMultiNetCongestionCostRouteFirstMismatchV0&) = default;
};

// Every flag false: a verification claims no capability.
struct PhysicalMultiNetCongestionCostRouteVerificationAuthorityV0 {
  bool routing_execution_authority = false;
  bool overflow_authority = false;
  bool per_edge_variable_capacity_authority = false;
  bool local_incremental_congestion_cost_authority = false;
  bool multi_net_global_optimization_authority = false;
  bool rip_up_reroute_authority = false;
  bool negotiated_congestion_authority = false;
  bool congestion_optimization_authority = false;
  bool non_uniform_capacity_authority = false;
  bool per_layer_capacity_authority = false;
  bool layer_authority = false;
  bool via_authority = false;
  bool detailed_routing_authority = false;
  bool drc_authority = false;
  bool timing_authority = false;
  bool signoff_authority = false;
  bool external_tool_authority = false;
  bool cloud_execution_authority = false;
  bool publication_authority = false;
  friend bool operator==(const PhysicalMultiNetCongestionCostRouteVerificationAuthorityV0&,
                         const PhysicalMultiNetCongestionCostRouteVerificationAuthorityV0&) = default;
};

struct PhysicalMultiNetCongestionCostRouteVerificationV0 {
  std::string schema;
  std::string verifier_id;
  std::string verifier_version;
  std::string neighbor_order;
  std::string objective_order;
  std::string canonical_tie_policy;
  std::string verification_scope;
  bool verification_performed = false;
  bool route_rematerialization_performed = false;
  bool routing_execution_performed = false;
  bool verified = false;
  std::optional<PhysicalMultiNetCongestionCostRouteFirstMismatchV0> first_mismatch;
  PhysicalMultiNetCongestionCostRouteVerificationInputV0 requested_input;
  std::string requested_input_sha256;
  std::string original_semantic_request_sha256;
  std::string claimed_outcome_sha256;
  std::string canonical_outcome_sha256;
  std::string verification_identity_sha256;
  bool canonical_routing_succeeded = false;
  std::optional<std::string> canonical_first_unroutable_net_id;
  std::uint64_t net_limit = 0;
  std::uint64_t fixed_blocked_unit_edge_limit = 0;
  std::uint64_t committed_unit_edge_limit = 0;
  std::uint64_t combined_fixed_override_tracked_unit_edge_limit = 0;
  std::uint64_t per_net_node_visit_limit = 0;
  std::uint64_t per_net_edge_inspection_limit = 0;
  std::uint64_t per_net_expanded_state_limit = 0;
  std::uint64_t per_net_expanded_inspection_limit = 0;
  std::uint64_t aggregate_node_visit_limit = 0;
  std::uint64_t aggregate_edge_inspection_limit = 0;
  std::uint64_t aggregate_expanded_state_limit = 0;
  std::uint64_t aggregate_expanded_inspection_limit = 0;
  std::uint64_t aggregate_node_visit_count = 0;
  std::uint64_t aggregate_edge_inspection_count = 0;
  std::uint64_t aggregate_expanded_state_count = 0;
  std::uint64_t aggregate_expanded_inspection_count = 0;
  PhysicalMultiNetCongestionCostRouteVerificationAuthorityV0 authority;

  // Bounds the claim, re-derives the route from a copy of the original
  // input and checks the claim against it.
  [[nodiscard]] static std::expected<PhysicalMultiNetCongestionCostRouteVerificationV0,
                                     PhysicalMultiNetCongestionCostRouteError>
  derive(PhysicalMultiNetCongestionCostRouteVerificationInputV0 input);
  [[nodiscard]] std::expected<void, PhysicalMultiNetCongestionCostRouteError> validate() const;
  [[nodiscard]] std::expected<std::string, PhysicalMultiNetCongestionCostRouteError> canonical_json_bytes() const;
  [[nodiscard]] quor_json::Value to_json_value() const { return quor_json::to_value(*this); }

  friend bool operator==(const PhysicalMultiNetCongestionCostRouteVerificationV0&,
                         const PhysicalMultiNetCongestionCostRouteVerificationV0&) = default;
};

// The seventeen claimed-outcome fields of a route document, recomputing
// nothing (the canonical outcome is the same projection).
[[nodiscard]] PhysicalMultiNetCongestionCostRouteClaimedOutcomeV0 claimed_outcome_from_result(
    const PhysicalMultiNetCongestionCostRouteV0& doc);

// The "multi-net-congestion-cost-route-verify" computation.
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_multi_net_congestion_cost_route_verify_cli(
    quor_base::ByteView input);

}  // namespace quor_physical_local_runner

template <>
struct quor_base::EnumTable<quor_physical_local_runner::PhysicalMultiNetCongestionCostRouteMismatchReasonV0> {
  static constexpr std::array<EnumRow, 62> rows{{
    {"success_claim_has_unroutable_net", ""},
    {"failure_claim_missing_unroutable_net", ""},
    {"atomic_failure_contains_routes", ""},
    {"atomic_failure_contains_occupancy", ""},
    {"atomic_failure_contains_overflow", ""},
    {"atomic_failure_has_nonzero_overflow", ""},
    {"atomic_failure_has_overflowing_edges", ""},
    {"atomic_failure_has_max_overflow", ""},
    {"atomic_failure_has_nonzero_wirelength", ""},
    {"atomic_failure_has_nonzero_bends", ""},
    {"success_provisional_route_count_mismatch", ""},
    {"success_provisional_occupancy_count_mismatch", ""},
    {"success_provisional_overflow_mismatch", ""},
    {"success_provisional_wirelength_mismatch", ""},
    {"success_provisional_bend_count_mismatch", ""},
    {"overrides_not_sorted_unique", ""},
    {"override_not_normalized_unit_edge", ""},
    {"override_conflicts_with_fixed_blocker", ""},
    {"override_capacity_mismatch", ""},
    {"canonical_overrides_mismatch", ""},
    {"routes_not_sorted_unique", ""},
    {"net_coverage_mismatch", ""},
    {"route_endpoint_mismatch", ""},
    {"route_path_empty", ""},
    {"route_point_out_of_bounds", ""},
    {"route_step_is_not_axis_aligned_unit_edge", ""},
    {"route_traverses_fixed_blocked_edge", ""},
    {"route_repeats_unit_edge", ""},
    {"route_repeats_node", ""},
    {"route_new_overflow_mismatch", ""},
    {"route_wirelength_mismatch", ""},
    {"route_bend_count_mismatch", ""},
    {"route_path_sha256_mismatch", ""},
    {"route_canonical_tie_key_sha256_mismatch", ""},
    {"route_search_sha256_mismatch", ""},
    {"occupancy_not_sorted_unique", ""},
    {"occupancy_coverage_mismatch", ""},
    {"occupancy_capacity_mismatch", ""},
    {"occupancy_value_mismatch", ""},
    {"overflow_not_sorted_unique", ""},
    {"overflow_coverage_mismatch", ""},
    {"overflow_capacity_mismatch", ""},
    {"overflow_occupancy_mismatch", ""},
    {"overflow_value_mismatch", ""},
    {"claimed_routing_status_mismatch", ""},
    {"first_unroutable_net_mismatch", ""},
    {"provisional_route_count_mismatch", ""},
    {"provisional_occupancy_count_mismatch", ""},
    {"aggregate_overflow_mismatch", ""},
    {"overflowing_edge_count_mismatch", ""},
    {"max_overflow_mismatch", ""},
    {"max_overflow_edge_mismatch", ""},
    {"aggregate_wirelength_mismatch", ""},
    {"aggregate_bend_count_mismatch", ""},
    {"provisional_overflow_mismatch", ""},
    {"provisional_wirelength_mismatch", ""},
    {"provisional_bend_count_mismatch", ""},
    {"canonical_route_path_mismatch", ""},
    {"canonical_route_path_length_mismatch", ""},
    {"canonical_route_evidence_mismatch", ""},
    {"canonical_occupancy_mismatch", ""},
    {"canonical_overflow_mismatch", ""}}};
};

QUOR_PLR_RECORD_NULLS(
    PhysicalMultiNetCongestionCostRouteClaimedOutcomeV0,
    field<&T::routing_succeeded>("routing_succeeded"),
    field<&T::normalized_edge_capacity_overrides>("normalized_edge_capacity_overrides"),
    field<&T::routes>("routes"),
    field<&T::edge_occupancy>("edge_occupancy"),
    field<&T::edge_overflow>("edge_overflow"),
    field<&T::first_unroutable_net_id>("first_unroutable_net_id"),
    field<&T::provisional_route_count_before_failure>("provisional_route_count_before_failure"),
    field<&T::provisional_edge_occupancy_count_before_failure>("provisional_edge_occupancy_count_before_failure"),
    field<&T::total_overflow_units>("total_overflow_units"),
    field<&T::overflowing_edge_count>("overflowing_edge_count"),
    field<&T::max_overflow_units>("max_overflow_units"),
    field<&T::max_overflow_unit_edge>("max_overflow_unit_edge"),
    field<&T::total_unit_edge_wirelength>("total_unit_edge_wirelength"),
    field<&T::total_bend_count>("total_bend_count"),
    field<&T::provisional_total_overflow_units_before_failure>("provisional_total_overflow_units_before_failure"),
    field<&T::provisional_total_unit_edge_wirelength_before_failure>("provisional_total_unit_edge_wirelength_before_failure"),
    field<&T::provisional_total_bend_count_before_failure>("provisional_total_bend_count_before_failure"))
QUOR_PLR_RECORD(
    PhysicalMultiNetCongestionCostRouteVerificationInputV0,
    field<&T::original_input>("original_input"),
    field<&T::claimed_outcome>("claimed_outcome"))
QUOR_PLR_RECORD_NULLS(
    PhysicalMultiNetCongestionCostRouteFirstMismatchV0,
    field<&T::reason>("reason"),
    field<&T::net_id>("net_id"),
    field<&T::path_index>("path_index"),
    field<&T::expected_point>("expected_point"),
    field<&T::actual_point>("actual_point"),
    field<&T::expected_unit_edge>("expected_unit_edge"),
    field<&T::actual_unit_edge>("actual_unit_edge"),
    field<&T::expected_capacity>("expected_capacity"),
    field<&T::actual_capacity>("actual_capacity"),
    field<&T::expected_occupancy>("expected_occupancy"),
    field<&T::actual_occupancy>("actual_occupancy"),
    field<&T::expected_overflow_units>("expected_overflow_units"),
    field<&T::actual_overflow_units>("actual_overflow_units"),
    field<&T::expected_metric>("expected_metric"),
    field<&T::actual_metric>("actual_metric"))
QUOR_PLR_RECORD(
    PhysicalMultiNetCongestionCostRouteVerificationAuthorityV0,
    field<&T::routing_execution_authority>("routing_execution_authority"),
    field<&T::overflow_authority>("overflow_authority"),
    field<&T::per_edge_variable_capacity_authority>("per_edge_variable_capacity_authority"),
    field<&T::local_incremental_congestion_cost_authority>("local_incremental_congestion_cost_authority"),
    field<&T::multi_net_global_optimization_authority>("multi_net_global_optimization_authority"),
    field<&T::rip_up_reroute_authority>("rip_up_reroute_authority"),
    field<&T::negotiated_congestion_authority>("negotiated_congestion_authority"),
    field<&T::congestion_optimization_authority>("congestion_optimization_authority"),
    field<&T::non_uniform_capacity_authority>("non_uniform_capacity_authority"),
    field<&T::per_layer_capacity_authority>("per_layer_capacity_authority"),
    field<&T::layer_authority>("layer_authority"),
    field<&T::via_authority>("via_authority"),
    field<&T::detailed_routing_authority>("detailed_routing_authority"),
    field<&T::drc_authority>("drc_authority"),
    field<&T::timing_authority>("timing_authority"),
    field<&T::signoff_authority>("signoff_authority"),
    field<&T::external_tool_authority>("external_tool_authority"),
    field<&T::cloud_execution_authority>("cloud_execution_authority"),
    field<&T::publication_authority>("publication_authority"))
QUOR_PLR_RECORD_NULLS(
    PhysicalMultiNetCongestionCostRouteVerificationV0,
    field<&T::schema>("schema"),
    field<&T::verifier_id>("verifier_id"),
    field<&T::verifier_version>("verifier_version"),
    field<&T::neighbor_order>("neighbor_order"),
    field<&T::objective_order>("objective_order"),
    field<&T::canonical_tie_policy>("canonical_tie_policy"),
    field<&T::verification_scope>("verification_scope"),
    field<&T::verification_performed>("verification_performed"),
    field<&T::route_rematerialization_performed>("route_rematerialization_performed"),
    field<&T::routing_execution_performed>("routing_execution_performed"),
    field<&T::verified>("verified"),
    field<&T::first_mismatch>("first_mismatch"),
    field<&T::requested_input>("requested_input"),
    field<&T::requested_input_sha256>("requested_input_sha256"),
    field<&T::original_semantic_request_sha256>("original_semantic_request_sha256"),
    field<&T::claimed_outcome_sha256>("claimed_outcome_sha256"),
    field<&T::canonical_outcome_sha256>("canonical_outcome_sha256"),
    field<&T::verification_identity_sha256>("verification_identity_sha256"),
    field<&T::canonical_routing_succeeded>("canonical_routing_succeeded"),
    field<&T::canonical_first_unroutable_net_id>("canonical_first_unroutable_net_id"),
    field<&T::net_limit>("net_limit"),
    field<&T::fixed_blocked_unit_edge_limit>("fixed_blocked_unit_edge_limit"),
    field<&T::committed_unit_edge_limit>("committed_unit_edge_limit"),
    field<&T::combined_fixed_override_tracked_unit_edge_limit>("combined_fixed_override_tracked_unit_edge_limit"),
    field<&T::per_net_node_visit_limit>("per_net_node_visit_limit"),
    field<&T::per_net_edge_inspection_limit>("per_net_edge_inspection_limit"),
    field<&T::per_net_expanded_state_limit>("per_net_expanded_state_limit"),
    field<&T::per_net_expanded_inspection_limit>("per_net_expanded_inspection_limit"),
    field<&T::aggregate_node_visit_limit>("aggregate_node_visit_limit"),
    field<&T::aggregate_edge_inspection_limit>("aggregate_edge_inspection_limit"),
    field<&T::aggregate_expanded_state_limit>("aggregate_expanded_state_limit"),
    field<&T::aggregate_expanded_inspection_limit>("aggregate_expanded_inspection_limit"),
    field<&T::aggregate_node_visit_count>("aggregate_node_visit_count"),
    field<&T::aggregate_edge_inspection_count>("aggregate_edge_inspection_count"),
    field<&T::aggregate_expanded_state_count>("aggregate_expanded_state_count"),
    field<&T::aggregate_expanded_inspection_count>("aggregate_expanded_inspection_count"),
    field<&T::authority>("authority"))
