#pragma once
// The bend-aware single-net search: shortest path first, fewest bends second,
// then the smallest sequence of step directions (east, north, west, south).
// It is the per-net kernel of the multi-net routers, called in process.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/det/det.hpp"
#include "physical_local_runner/two_pin_obstacle_route.hpp"
#include "physical_local_runner/command_handlers.hpp"

namespace quor_physical_local_runner {

inline constexpr std::string_view kTwoPinObstacleRouteBendAwareSchema =
    "tessavirn.physical.local-two-pin-obstacle-route-bend-aware.v0";
inline constexpr std::string_view kBendAwareObjectiveOrder =
    "unit_edge_wirelength_then_bend_count_then_canonical_tie_key";
inline constexpr std::string_view kBendAwareTiePolicy = "east_north_west_south_then_next_point_then_predecessor_point";
inline constexpr std::uint64_t kBendAwareNodeVisitLimit = 65536;
inline constexpr std::uint64_t kBendAwareEdgeInspectionLimit = 262144;
inline constexpr std::uint64_t kBendAwareExpandedStateLimit = 262144;
inline constexpr std::uint64_t kBendAwareExpandedInspectionLimit = 1048576;

// "east", "north", "west", "south".
[[nodiscard]] std::string_view direction_name(quor_base::det::Dir4 d);

// The point one step away in that direction, or nothing when it would leave
// the signed 64-bit range or the (inclusive) bounds.
[[nodiscard]] std::optional<DbuPointV0> neighbor(const DbuPointV0& p, quor_base::det::Dir4 d, const DbuRectV0& bounds);

struct PhysicalTwoPinObstacleRouteBendAwareTieStepV0 {
  std::string direction;
  std::uint8_t direction_rank = 0;
  DbuPointV0 predecessor;
  DbuPointV0 point;
  friend bool operator==(const PhysicalTwoPinObstacleRouteBendAwareTieStepV0&,
                         const PhysicalTwoPinObstacleRouteBendAwareTieStepV0&) = default;
};

struct PhysicalTwoPinObstacleRouteBendAwareObjectiveV0 {
  std::uint64_t unit_edge_wirelength = 0;
  std::uint64_t bend_count = 0;
  std::string canonical_tie_key_sha256;
  friend bool operator==(const PhysicalTwoPinObstacleRouteBendAwareObjectiveV0&,
                         const PhysicalTwoPinObstacleRouteBendAwareObjectiveV0&) = default;
};

struct PhysicalTwoPinObstacleRouteBendAwareAuthorityV0 {
  bool multi_net_global_optimization_authority = false;
  bool rip_up_reroute_authority = false;
  bool negotiated_congestion_authority = false;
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
  friend bool operator==(const PhysicalTwoPinObstacleRouteBendAwareAuthorityV0&,
                         const PhysicalTwoPinObstacleRouteBendAwareAuthorityV0&) = default;
};

struct PhysicalTwoPinObstacleRouteBendAwareV0 {
  std::string schema;
  std::string algorithm_id;
  std::string algorithm_version;
  std::string objective_order;
  std::string neighbor_order;
  std::string canonical_tie_policy;
  std::string execution_scope;
  bool route_search_performed = false;
  bool routed = false;
  PhysicalTwoPinObstacleRouteInputV0 requested_input;
  std::string requested_input_sha256;
  std::vector<UnitEdge> normalized_blocked_unit_edges;
  std::string normalized_blocked_unit_edges_sha256;
  std::string semantic_request_sha256;
  std::vector<DbuPointV0> path_points;
  std::string path_sha256;
  std::vector<PhysicalTwoPinObstacleRouteBendAwareTieStepV0> canonical_tie_steps;
  std::string canonical_tie_key_sha256;
  std::optional<PhysicalTwoPinObstacleRouteBendAwareObjectiveV0> objective;
  std::uint64_t node_visit_limit = 0;
  std::uint64_t edge_inspection_limit = 0;
  std::uint64_t expanded_state_limit = 0;
  std::uint64_t expanded_inspection_limit = 0;
  std::uint64_t node_visit_count = 0;
  std::uint64_t edge_inspection_count = 0;
  std::uint64_t expanded_state_count = 0;
  std::uint64_t expanded_inspection_count = 0;
  PhysicalTwoPinObstacleRouteBendAwareAuthorityV0 authority;

  // An unroutable net is a document with "routed" false.
  [[nodiscard]] static std::expected<PhysicalTwoPinObstacleRouteBendAwareV0, PhysicalTwoPinObstacleRouteError> derive(
      PhysicalTwoPinObstacleRouteInputV0 input);
  [[nodiscard]] std::expected<void, PhysicalTwoPinObstacleRouteError> validate() const;
  // Validates, then writes compact JSON in declaration order.
  [[nodiscard]] std::expected<std::string, PhysicalTwoPinObstacleRouteError> canonical_json_bytes() const;

  friend bool operator==(const PhysicalTwoPinObstacleRouteBendAwareV0&,
                         const PhysicalTwoPinObstacleRouteBendAwareV0&) = default;
};

// Identity of a list of tie steps: the compact JSON array ("[]" when empty).
[[nodiscard]] std::string canonical_sha256(std::span<const PhysicalTwoPinObstacleRouteBendAwareTieStepV0> steps);

namespace detail {
// The search with only what the multi-net routers read of it (routed, path,
// objective, counts, path and search identities); the input identities and
// the normalised edge list are left empty. Never written or validated.
[[nodiscard]] std::expected<PhysicalTwoPinObstacleRouteBendAwareV0, PhysicalTwoPinObstacleRouteError>
derive_search_only(PhysicalTwoPinObstacleRouteInputV0 input);
}  // namespace detail

// The "two-pin-obstacle-route-bend-aware" computation; the verdict is "routed".
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_two_pin_obstacle_route_bend_aware_cli(
    quor_base::ByteView input);

}  // namespace quor_physical_local_runner

QUOR_PLR_RECORD(PhysicalTwoPinObstacleRouteBendAwareTieStepV0, field<&T::direction>("direction"),
                field<&T::direction_rank>("direction_rank"), field<&T::predecessor>("predecessor"),
                field<&T::point>("point"))
QUOR_PLR_RECORD(PhysicalTwoPinObstacleRouteBendAwareObjectiveV0,
                field<&T::unit_edge_wirelength>("unit_edge_wirelength"), field<&T::bend_count>("bend_count"),
                field<&T::canonical_tie_key_sha256>("canonical_tie_key_sha256"))
QUOR_PLR_RECORD(PhysicalTwoPinObstacleRouteBendAwareAuthorityV0,
                field<&T::multi_net_global_optimization_authority>("multi_net_global_optimization_authority"),
                field<&T::rip_up_reroute_authority>("rip_up_reroute_authority"),
                field<&T::negotiated_congestion_authority>("negotiated_congestion_authority"),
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
    PhysicalTwoPinObstacleRouteBendAwareV0, field<&T::schema>("schema"), field<&T::algorithm_id>("algorithm_id"),
    field<&T::algorithm_version>("algorithm_version"), field<&T::objective_order>("objective_order"),
    field<&T::neighbor_order>("neighbor_order"), field<&T::canonical_tie_policy>("canonical_tie_policy"),
    field<&T::execution_scope>("execution_scope"), field<&T::route_search_performed>("route_search_performed"),
    field<&T::routed>("routed"), field<&T::requested_input>("requested_input"),
    field<&T::requested_input_sha256>("requested_input_sha256"),
    field<&T::normalized_blocked_unit_edges>("normalized_blocked_unit_edges"),
    field<&T::normalized_blocked_unit_edges_sha256>("normalized_blocked_unit_edges_sha256"),
    field<&T::semantic_request_sha256>("semantic_request_sha256"), field<&T::path_points>("path_points"),
    field<&T::path_sha256>("path_sha256"), field<&T::canonical_tie_steps>("canonical_tie_steps"),
    field<&T::canonical_tie_key_sha256>("canonical_tie_key_sha256"), field<&T::objective>("objective"),
    field<&T::node_visit_limit>("node_visit_limit"), field<&T::edge_inspection_limit>("edge_inspection_limit"),
    field<&T::expanded_state_limit>("expanded_state_limit"),
    field<&T::expanded_inspection_limit>("expanded_inspection_limit"),
    field<&T::node_visit_count>("node_visit_count"), field<&T::edge_inspection_count>("edge_inspection_count"),
    field<&T::expanded_state_count>("expanded_state_count"),
    field<&T::expanded_inspection_count>("expanded_inspection_count"), field<&T::authority>("authority"))
