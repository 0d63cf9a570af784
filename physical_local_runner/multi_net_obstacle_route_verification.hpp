#pragma once
// Decides whether a claimed outcome of the capacity-one multi-net obstacle
// router is exactly what the router produces for an input, and names the
// first mismatch if not.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "physical_local_runner/multi_net_obstacle_route.hpp"

namespace quor_physical_local_runner {

inline constexpr std::string_view kMultiNetObstacleRouteVerificationSchema =
    "tessavirn.physical.local-multi-net-obstacle-route-verification.v0";

using PhysicalMultiNetObstacleRouteVerificationError = PhysicalTwoPinObstacleRouteError;

struct PhysicalMultiNetObstacleRouteClaimedOutcomeV0 {
  bool routing_succeeded = false;
  std::vector<PhysicalMultiNetObstacleRouteNetResultV0> routes;
  std::vector<PhysicalMultiNetObstacleRouteUsedUnitEdgeV0> used_unit_edges;
  std::optional<std::string> first_unroutable_net_id;
  std::uint64_t provisional_route_count_before_failure = 0;
  std::uint64_t provisional_used_unit_edge_count_before_failure = 0;
  friend bool operator==(const PhysicalMultiNetObstacleRouteClaimedOutcomeV0&,
                         const PhysicalMultiNetObstacleRouteClaimedOutcomeV0&) = default;
};

struct PhysicalMultiNetObstacleRouteVerificationInputV0 {
  PhysicalMultiNetObstacleRouteInputV0 original_input;
  PhysicalMultiNetObstacleRouteClaimedOutcomeV0 claimed_outcome;
  friend bool operator==(const PhysicalMultiNetObstacleRouteVerificationInputV0&,
                         const PhysicalMultiNetObstacleRouteVerificationInputV0&) = default;
};

enum class PhysicalMultiNetObstacleRouteMismatchReasonV0 : std::uint8_t {
  SuccessClaimHasUnroutableNet,
  FailureClaimMissingUnroutableNet,
  AtomicFailureContainsRoutes,
  AtomicFailureContainsUsedEdges,
  SuccessProvisionalRouteCountMismatch,
  SuccessProvisionalUsedEdgeCountMismatch,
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
  RouteManhattanLengthMismatch,
  RoutePathSha256Mismatch,
  UsedEdgesNotSortedUnique,
  UsedEdgeCoverageMismatch,
  ClaimedRoutingStatusMismatch,
  FirstUnroutableNetMismatch,
  ProvisionalRouteCountMismatch,
  ProvisionalUsedEdgeCountMismatch,
  CanonicalRoutePathMismatch,
  CanonicalRoutePathLengthMismatch,
  CanonicalRouteEvidenceMismatch,
  CanonicalUsedEdgeMismatch,
};

struct PhysicalMultiNetObstacleRouteFirstMismatchV0 {
  PhysicalMultiNetObstacleRouteMismatchReasonV0 reason{};
  std::optional<std::string> net_id;
  std::optional<std::uint64_t> path_index;
  std::optional<DbuPointV0> expected_point;
  std::optional<DbuPointV0> actual_point;
  std::optional<UnitEdge> expected_unit_edge;
  std::optional<UnitEdge> actual_unit_edge;
  friend bool operator==(const PhysicalMultiNetObstacleRouteFirstMismatchV0&,
                         const PhysicalMultiNetObstacleRouteFirstMismatchV0&) = default;
};

struct PhysicalMultiNetObstacleRouteVerificationAuthorityV0 {
  bool routing_execution_authority = false;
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
  friend bool operator==(const PhysicalMultiNetObstacleRouteVerificationAuthorityV0&,
                         const PhysicalMultiNetObstacleRouteVerificationAuthorityV0&) = default;
};

struct PhysicalMultiNetObstacleRouteVerificationV0 {
  std::string schema;
  std::string verifier_id;
  std::string verifier_version;
  std::string neighbor_order;
  std::string verification_scope;
  bool verification_performed = false;
  bool route_rematerialization_performed = false;
  bool routing_execution_performed = false;
  bool verified = false;
  std::optional<PhysicalMultiNetObstacleRouteFirstMismatchV0> first_mismatch;
  PhysicalMultiNetObstacleRouteVerificationInputV0 requested_input;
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
  std::uint64_t aggregate_node_visit_limit = 0;
  std::uint64_t aggregate_edge_inspection_limit = 0;
  std::uint64_t aggregate_node_visit_count = 0;
  std::uint64_t aggregate_edge_inspection_count = 0;
  PhysicalMultiNetObstacleRouteVerificationAuthorityV0 authority;

  // A wrong claim is a document with "verified" false, never an error.
  [[nodiscard]] static std::expected<PhysicalMultiNetObstacleRouteVerificationV0, PhysicalTwoPinObstacleRouteError>
  derive(PhysicalMultiNetObstacleRouteVerificationInputV0 input);
  [[nodiscard]] std::expected<void, PhysicalTwoPinObstacleRouteError> validate() const;
  [[nodiscard]] std::expected<std::string, PhysicalTwoPinObstacleRouteError> canonical_json_bytes() const;
  [[nodiscard]] quor_json::Value to_json_value() const { return quor_json::to_value(*this); }

  friend bool operator==(const PhysicalMultiNetObstacleRouteVerificationV0&,
                         const PhysicalMultiNetObstacleRouteVerificationV0&) = default;
};

// The six outcome fields of a route document, as a claim about its input;
// `canonical_outcome` is the same projection of a fresh document.
[[nodiscard]] PhysicalMultiNetObstacleRouteClaimedOutcomeV0 claimed_outcome_from_result(
    const PhysicalMultiNetObstacleRouteV0& doc);

// The "multi-net-obstacle-route-verify" computation; the verdict is "verified".
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_multi_net_obstacle_route_verify_cli(
    quor_base::ByteView input);

}  // namespace quor_physical_local_runner

template <>
struct quor_base::EnumTable<quor_physical_local_runner::PhysicalMultiNetObstacleRouteMismatchReasonV0> {
  static constexpr std::array<EnumRow, 28> rows{{{"success_claim_has_unroutable_net", ""},
                                                 {"failure_claim_missing_unroutable_net", ""},
                                                 {"atomic_failure_contains_routes", ""},
                                                 {"atomic_failure_contains_used_edges", ""},
                                                 {"success_provisional_route_count_mismatch", ""},
                                                 {"success_provisional_used_edge_count_mismatch", ""},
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
                                                 {"route_manhattan_length_mismatch", ""},
                                                 {"route_path_sha256_mismatch", ""},
                                                 {"used_edges_not_sorted_unique", ""},
                                                 {"used_edge_coverage_mismatch", ""},
                                                 {"claimed_routing_status_mismatch", ""},
                                                 {"first_unroutable_net_mismatch", ""},
                                                 {"provisional_route_count_mismatch", ""},
                                                 {"provisional_used_edge_count_mismatch", ""},
                                                 {"canonical_route_path_mismatch", ""},
                                                 {"canonical_route_path_length_mismatch", ""},
                                                 {"canonical_route_evidence_mismatch", ""},
                                                 {"canonical_used_edge_mismatch", ""}}};
};

QUOR_PLR_RECORD_NULLS(PhysicalMultiNetObstacleRouteClaimedOutcomeV0,
                      field<&T::routing_succeeded>("routing_succeeded"), field<&T::routes>("routes"),
                      field<&T::used_unit_edges>("used_unit_edges"),
                      field<&T::first_unroutable_net_id>("first_unroutable_net_id"),
                      field<&T::provisional_route_count_before_failure>("provisional_route_count_before_failure"),
                      field<&T::provisional_used_unit_edge_count_before_failure>(
                          "provisional_used_unit_edge_count_before_failure"))
QUOR_PLR_RECORD(PhysicalMultiNetObstacleRouteVerificationInputV0, field<&T::original_input>("original_input"),
                field<&T::claimed_outcome>("claimed_outcome"))
QUOR_PLR_RECORD_NULLS(PhysicalMultiNetObstacleRouteFirstMismatchV0, field<&T::reason>("reason"),
                      field<&T::net_id>("net_id"), field<&T::path_index>("path_index"),
                      field<&T::expected_point>("expected_point"), field<&T::actual_point>("actual_point"),
                      field<&T::expected_unit_edge>("expected_unit_edge"),
                      field<&T::actual_unit_edge>("actual_unit_edge"))
QUOR_PLR_RECORD(PhysicalMultiNetObstacleRouteVerificationAuthorityV0,
                field<&T::routing_execution_authority>("routing_execution_authority"),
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
    PhysicalMultiNetObstacleRouteVerificationV0, field<&T::schema>("schema"), field<&T::verifier_id>("verifier_id"),
    field<&T::verifier_version>("verifier_version"), field<&T::neighbor_order>("neighbor_order"),
    field<&T::verification_scope>("verification_scope"), field<&T::verification_performed>("verification_performed"),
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
    field<&T::aggregate_node_visit_limit>("aggregate_node_visit_limit"),
    field<&T::aggregate_edge_inspection_limit>("aggregate_edge_inspection_limit"),
    field<&T::aggregate_node_visit_count>("aggregate_node_visit_count"),
    field<&T::aggregate_edge_inspection_count>("aggregate_edge_inspection_count"), field<&T::authority>("authority"))
