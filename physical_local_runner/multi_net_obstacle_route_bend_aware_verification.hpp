#pragma once
// Decides whether a claimed outcome of the bend-aware capacity-one multi-net
// router is exactly what the router produces for an input, and names the
// first mismatch if not.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "physical_local_runner/multi_net_obstacle_route_bend_aware.hpp"

namespace quor_physical_local_runner {

inline constexpr std::string_view kMultiNetObstacleRouteBendAwareVerificationSchema =
    "tessavirn.physical.local-multi-net-obstacle-route-bend-aware-verification.v0";

using PhysicalMultiNetObstacleRouteBendAwareVerificationError = PhysicalTwoPinObstacleRouteError;

struct PhysicalMultiNetObstacleRouteBendAwareClaimedOutcomeV0 {
  bool routing_succeeded = false;
  std::vector<PhysicalMultiNetObstacleRouteBendAwareNetResultV0> routes;
  std::vector<PhysicalMultiNetObstacleRouteBendAwareUsedUnitEdgeV0> used_unit_edges;
  std::optional<std::string> first_unroutable_net_id;
  std::uint64_t provisional_route_count_before_failure = 0;
  std::uint64_t provisional_used_unit_edge_count_before_failure = 0;
  std::uint64_t total_unit_edge_wirelength = 0;
  std::uint64_t total_bend_count = 0;
  std::uint64_t provisional_total_unit_edge_wirelength_before_failure = 0;
  std::uint64_t provisional_total_bend_count_before_failure = 0;
  friend bool operator==(const PhysicalMultiNetObstacleRouteBendAwareClaimedOutcomeV0&,
                         const PhysicalMultiNetObstacleRouteBendAwareClaimedOutcomeV0&) = default;
};

struct PhysicalMultiNetObstacleRouteBendAwareVerificationInputV0 {
  PhysicalMultiNetObstacleRouteBendAwareInputV0 original_input;
  PhysicalMultiNetObstacleRouteBendAwareClaimedOutcomeV0 claimed_outcome;
  friend bool operator==(const PhysicalMultiNetObstacleRouteBendAwareVerificationInputV0&,
                         const PhysicalMultiNetObstacleRouteBendAwareVerificationInputV0&) = default;
};

enum class PhysicalMultiNetObstacleRouteBendAwareMismatchReasonV0 : std::uint8_t {
  SuccessClaimHasUnroutableNet,
  FailureClaimMissingUnroutableNet,
  AtomicFailureContainsRoutes,
  AtomicFailureContainsUsedEdges,
  AtomicFailureHasNonzeroWirelength,
  AtomicFailureHasNonzeroBends,
  SuccessProvisionalRouteCountMismatch,
  SuccessProvisionalUsedEdgeCountMismatch,
  SuccessProvisionalWirelengthMismatch,
  SuccessProvisionalBendCountMismatch,
  RoutesNotSortedUnique,
  NetCoverageMismatch,
  RouteEndpointMismatch,
  RoutePathEmpty,
  RoutePointOutOfBounds,
  RouteStepIsNotAxisAlignedUnitEdge,
  RouteTraversesFixedBlockedEdge,
  RouteRepeatsUnitEdge,
  RouteRepeatsNode,
  CrossNetCapacityOneConflict,
  RouteWirelengthMismatch,
  RouteBendCountMismatch,
  RoutePathSha256Mismatch,
  UsedEdgesNotSortedUnique,
  UsedEdgeCoverageMismatch,
  ClaimedRoutingStatusMismatch,
  FirstUnroutableNetMismatch,
  ProvisionalRouteCountMismatch,
  ProvisionalUsedEdgeCountMismatch,
  AggregateWirelengthMismatch,
  AggregateBendCountMismatch,
  ProvisionalWirelengthMismatch,
  ProvisionalBendCountMismatch,
  CanonicalRoutePathMismatch,
  CanonicalRoutePathLengthMismatch,
  CanonicalRouteEvidenceMismatch,
  CanonicalUsedEdgeMismatch,
};

struct PhysicalMultiNetObstacleRouteBendAwareFirstMismatchV0 {
  PhysicalMultiNetObstacleRouteBendAwareMismatchReasonV0 reason{};
  std::optional<std::string> net_id;
  std::optional<std::uint64_t> path_index;
  std::optional<DbuPointV0> expected_point;
  std::optional<DbuPointV0> actual_point;
  std::optional<UnitEdge> expected_unit_edge;
  std::optional<UnitEdge> actual_unit_edge;
  std::optional<std::uint64_t> expected_metric;
  std::optional<std::uint64_t> actual_metric;
  friend bool operator==(const PhysicalMultiNetObstacleRouteBendAwareFirstMismatchV0&,
                         const PhysicalMultiNetObstacleRouteBendAwareFirstMismatchV0&) = default;
};

struct PhysicalMultiNetObstacleRouteBendAwareVerificationAuthorityV0 {
  bool routing_execution_authority = false;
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
  friend bool operator==(const PhysicalMultiNetObstacleRouteBendAwareVerificationAuthorityV0&,
                         const PhysicalMultiNetObstacleRouteBendAwareVerificationAuthorityV0&) = default;
};

struct PhysicalMultiNetObstacleRouteBendAwareVerificationV0 {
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
  std::optional<PhysicalMultiNetObstacleRouteBendAwareFirstMismatchV0> first_mismatch;
  PhysicalMultiNetObstacleRouteBendAwareVerificationInputV0 requested_input;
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
  PhysicalMultiNetObstacleRouteBendAwareVerificationAuthorityV0 authority;

  [[nodiscard]] static std::expected<PhysicalMultiNetObstacleRouteBendAwareVerificationV0,
                                     PhysicalTwoPinObstacleRouteError>
  derive(PhysicalMultiNetObstacleRouteBendAwareVerificationInputV0 input);
  [[nodiscard]] std::expected<void, PhysicalTwoPinObstacleRouteError> validate() const;
  [[nodiscard]] std::expected<std::string, PhysicalTwoPinObstacleRouteError> canonical_json_bytes() const;
  [[nodiscard]] quor_json::Value to_json_value() const { return quor_json::to_value(*this); }

  friend bool operator==(const PhysicalMultiNetObstacleRouteBendAwareVerificationV0&,
                         const PhysicalMultiNetObstacleRouteBendAwareVerificationV0&) = default;
};

// The ten outcome fields of a route document, as a claim about its input.
[[nodiscard]] PhysicalMultiNetObstacleRouteBendAwareClaimedOutcomeV0 claimed_outcome_from_result(
    const PhysicalMultiNetObstacleRouteBendAwareV0& doc);

// The "multi-net-obstacle-route-bend-aware-verify" computation.
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_multi_net_obstacle_route_bend_aware_verify_cli(
    quor_base::ByteView input);

}  // namespace quor_physical_local_runner

template <>
struct quor_base::EnumTable<quor_physical_local_runner::PhysicalMultiNetObstacleRouteBendAwareMismatchReasonV0> {
  static constexpr std::array<EnumRow, 37> rows{{{"success_claim_has_unroutable_net", ""},
                                                 {"failure_claim_missing_unroutable_net", ""},
                                                 {"atomic_failure_contains_routes", ""},
                                                 {"atomic_failure_contains_used_edges", ""},
                                                 {"atomic_failure_has_nonzero_wirelength", ""},
                                                 {"atomic_failure_has_nonzero_bends", ""},
                                                 {"success_provisional_route_count_mismatch", ""},
                                                 {"success_provisional_used_edge_count_mismatch", ""},
                                                 {"success_provisional_wirelength_mismatch", ""},
                                                 {"success_provisional_bend_count_mismatch", ""},
                                                 {"routes_not_sorted_unique", ""},
                                                 {"net_coverage_mismatch", ""},
                                                 {"route_endpoint_mismatch", ""},
                                                 {"route_path_empty", ""},
                                                 {"route_point_out_of_bounds", ""},
                                                 {"route_step_is_not_axis_aligned_unit_edge", ""},
                                                 {"route_traverses_fixed_blocked_edge", ""},
                                                 {"route_repeats_unit_edge", ""},
                                                 {"route_repeats_node", ""},
                                                 {"cross_net_capacity_one_conflict", ""},
                                                 {"route_wirelength_mismatch", ""},
                                                 {"route_bend_count_mismatch", ""},
                                                 {"route_path_sha256_mismatch", ""},
                                                 {"used_edges_not_sorted_unique", ""},
                                                 {"used_edge_coverage_mismatch", ""},
                                                 {"claimed_routing_status_mismatch", ""},
                                                 {"first_unroutable_net_mismatch", ""},
                                                 {"provisional_route_count_mismatch", ""},
                                                 {"provisional_used_edge_count_mismatch", ""},
                                                 {"aggregate_wirelength_mismatch", ""},
                                                 {"aggregate_bend_count_mismatch", ""},
                                                 {"provisional_wirelength_mismatch", ""},
                                                 {"provisional_bend_count_mismatch", ""},
                                                 {"canonical_route_path_mismatch", ""},
                                                 {"canonical_route_path_length_mismatch", ""},
                                                 {"canonical_route_evidence_mismatch", ""},
                                                 {"canonical_used_edge_mismatch", ""}}};
};

QUOR_PLR_RECORD_NULLS(
    PhysicalMultiNetObstacleRouteBendAwareClaimedOutcomeV0, field<&T::routing_succeeded>("routing_succeeded"),
    field<&T::routes>("routes"), field<&T::used_unit_edges>("used_unit_edges"),
    field<&T::first_unroutable_net_id>("first_unroutable_net_id"),
    field<&T::provisional_route_count_before_failure>("provisional_route_count_before_failure"),
    field<&T::provisional_used_unit_edge_count_before_failure>("provisional_used_unit_edge_count_before_failure"),
    field<&T::total_unit_edge_wirelength>("total_unit_edge_wirelength"),
    field<&T::total_bend_count>("total_bend_count"),
    field<&T::provisional_total_unit_edge_wirelength_before_failure>(
        "provisional_total_unit_edge_wirelength_before_failure"),
    field<&T::provisional_total_bend_count_before_failure>("provisional_total_bend_count_before_failure"))
QUOR_PLR_RECORD(PhysicalMultiNetObstacleRouteBendAwareVerificationInputV0,
                field<&T::original_input>("original_input"), field<&T::claimed_outcome>("claimed_outcome"))
QUOR_PLR_RECORD_NULLS(PhysicalMultiNetObstacleRouteBendAwareFirstMismatchV0, field<&T::reason>("reason"),
                      field<&T::net_id>("net_id"), field<&T::path_index>("path_index"),
                      field<&T::expected_point>("expected_point"), field<&T::actual_point>("actual_point"),
                      field<&T::expected_unit_edge>("expected_unit_edge"),
                      field<&T::actual_unit_edge>("actual_unit_edge"),
                      field<&T::expected_metric>("expected_metric"), field<&T::actual_metric>("actual_metric"))
QUOR_PLR_RECORD(PhysicalMultiNetObstacleRouteBendAwareVerificationAuthorityV0,
                field<&T::routing_execution_authority>("routing_execution_authority"),
                field<&T::multi_net_global_optimization_authority>("multi_net_global_optimization_authority"),
                field<&T::rip_up_reroute_authority>("rip_up_reroute_authority"),
                field<&T::negotiated_congestion_authority>("negotiated_congestion_authority"),
                field<&T::congestion_optimization_authority>("congestion_optimization_authority"),
                field<&T::non_uniform_capacity_authority>("non_uniform_capacity_authority"),
                field<&T::per_layer_capacity_authority>("per_layer_capacity_authority"),
                field<&T::layer_authority>("layer_authority"), field<&T::via_authority>("via_authority"),
                field<&T::detailed_routing_authority>("detailed_routing_authority"),
                field<&T::drc_authority>("drc_authority"), field<&T::timing_authority>("timing_authority"),
                field<&T::signoff_authority>("signoff_authority"),
                field<&T::external_tool_authority>("external_tool_authority"),
                field<&T::cloud_execution_authority>("cloud_execution_authority"),
                field<&T::publication_authority>("publication_authority"))
QUOR_PLR_RECORD_NULLS(
    PhysicalMultiNetObstacleRouteBendAwareVerificationV0, field<&T::schema>("schema"),
    field<&T::verifier_id>("verifier_id"), field<&T::verifier_version>("verifier_version"),
    field<&T::neighbor_order>("neighbor_order"), field<&T::objective_order>("objective_order"),
    field<&T::canonical_tie_policy>("canonical_tie_policy"), field<&T::verification_scope>("verification_scope"),
    field<&T::verification_performed>("verification_performed"),
    field<&T::route_rematerialization_performed>("route_rematerialization_performed"),
    field<&T::routing_execution_performed>("routing_execution_performed"), field<&T::verified>("verified"),
    field<&T::first_mismatch>("first_mismatch"), field<&T::requested_input>("requested_input"),
    field<&T::requested_input_sha256>("requested_input_sha256"),
    field<&T::original_semantic_request_sha256>("original_semantic_request_sha256"),
    field<&T::claimed_outcome_sha256>("claimed_outcome_sha256"),
    field<&T::canonical_outcome_sha256>("canonical_outcome_sha256"),
    field<&T::verification_identity_sha256>("verification_identity_sha256"),
    field<&T::canonical_routing_succeeded>("canonical_routing_succeeded"),
    field<&T::canonical_first_unroutable_net_id>("canonical_first_unroutable_net_id"),
    field<&T::net_limit>("net_limit"), field<&T::fixed_blocked_unit_edge_limit>("fixed_blocked_unit_edge_limit"),
    field<&T::committed_unit_edge_limit>("committed_unit_edge_limit"),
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
