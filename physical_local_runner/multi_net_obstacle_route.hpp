#pragma once
// Sequential capacity-one routing of up to 256 two-pin nets on the unit grid,
// each net by the breadth-first obstacle route, in net-id order; a unit edge
// carries at most one net, and the first unroutable net ends the run with an
// atomic failure document.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "physical_local_runner/command_handlers.hpp"
#include "physical_local_runner/two_pin_obstacle_route.hpp"

namespace quor_physical_local_runner {

inline constexpr std::string_view kMultiNetObstacleRouteSchema = "tessavirn.physical.local-multi-net-obstacle-route.v0";

using PhysicalMultiNetObstacleRouteError = PhysicalTwoPinObstacleRouteError;

struct PhysicalMultiNetObstacleRouteNetV0 {
  std::string net_id;
  DbuPointV0 source;
  DbuPointV0 sink;
  friend bool operator==(const PhysicalMultiNetObstacleRouteNetV0&, const PhysicalMultiNetObstacleRouteNetV0&) = default;
};

struct PhysicalMultiNetObstacleRouteInputV0 {
  DbuRectV0 grid_bounds;
  std::vector<UnitEdge> fixed_blocked_unit_edges;
  std::vector<PhysicalMultiNetObstacleRouteNetV0> nets;
  friend bool operator==(const PhysicalMultiNetObstacleRouteInputV0&,
                         const PhysicalMultiNetObstacleRouteInputV0&) = default;
};

struct PhysicalMultiNetObstacleRouteNetResultV0 {
  std::string net_id;
  DbuPointV0 source;
  DbuPointV0 sink;
  std::vector<DbuPointV0> path_points;
  std::uint64_t manhattan_length_dbu = 0;
  std::string path_sha256;
  std::string route_search_sha256;
  friend bool operator==(const PhysicalMultiNetObstacleRouteNetResultV0&,
                         const PhysicalMultiNetObstacleRouteNetResultV0&) = default;
};

struct PhysicalMultiNetObstacleRouteUsedUnitEdgeV0 {
  DbuPointV0 start;
  DbuPointV0 end;
  std::string net_id;
  friend bool operator==(const PhysicalMultiNetObstacleRouteUsedUnitEdgeV0&,
                         const PhysicalMultiNetObstacleRouteUsedUnitEdgeV0&) = default;
};

struct PhysicalMultiNetObstacleRouteAuthorityV0 {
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
  friend bool operator==(const PhysicalMultiNetObstacleRouteAuthorityV0&,
                         const PhysicalMultiNetObstacleRouteAuthorityV0&) = default;
};

struct PhysicalMultiNetObstacleRouteV0 {
  std::string schema;
  std::string algorithm_id;
  std::string algorithm_version;
  std::string neighbor_order;
  std::string execution_scope;
  bool route_search_performed = false;
  bool atomic_route_set_materialized = false;
  bool routing_succeeded = false;
  std::uint64_t capacity_per_unit_edge = 0;
  PhysicalMultiNetObstacleRouteInputV0 requested_input;
  std::string requested_input_sha256;
  std::vector<PhysicalMultiNetObstacleRouteNetV0> normalized_nets;
  std::vector<UnitEdge> normalized_fixed_blocked_unit_edges;
  std::string normalized_fixed_blocked_unit_edges_sha256;
  std::string semantic_request_sha256;
  std::vector<PhysicalMultiNetObstacleRouteNetResultV0> routes;
  std::string routes_sha256;
  std::vector<PhysicalMultiNetObstacleRouteUsedUnitEdgeV0> used_unit_edges;
  std::string used_unit_edges_sha256;
  std::optional<std::string> first_unroutable_net_id;
  std::uint64_t route_attempt_count = 0;
  std::uint64_t atomic_route_count = 0;
  std::uint64_t provisional_route_count_before_failure = 0;
  std::uint64_t atomic_used_unit_edge_count = 0;
  std::uint64_t provisional_used_unit_edge_count_before_failure = 0;
  std::uint64_t net_limit = 0;
  std::uint64_t fixed_blocked_unit_edge_limit = 0;
  std::uint64_t committed_unit_edge_limit = 0;
  std::uint64_t per_net_node_visit_limit = 0;
  std::uint64_t per_net_edge_inspection_limit = 0;
  std::uint64_t aggregate_node_visit_limit = 0;
  std::uint64_t aggregate_edge_inspection_limit = 0;
  std::uint64_t aggregate_node_visit_count = 0;
  std::uint64_t aggregate_edge_inspection_count = 0;
  PhysicalMultiNetObstacleRouteAuthorityV0 authority;

  // An unroutable net is a document with "routing_succeeded" false.
  [[nodiscard]] static std::expected<PhysicalMultiNetObstacleRouteV0, PhysicalMultiNetObstacleRouteError> derive(
      PhysicalMultiNetObstacleRouteInputV0 input);
  [[nodiscard]] std::expected<void, PhysicalMultiNetObstacleRouteError> validate() const;
  [[nodiscard]] std::expected<std::string, PhysicalMultiNetObstacleRouteError> canonical_json_bytes() const;

  friend bool operator==(const PhysicalMultiNetObstacleRouteV0&, const PhysicalMultiNetObstacleRouteV0&) = default;
};

// A stored document read back from a value tree (shape and types only).
[[nodiscard]] quor_json::Result<PhysicalMultiNetObstacleRouteV0> read_multi_net_obstacle_route_json_value(
    const quor_json::Value& value);

// The "multi-net-obstacle-route" computation; the verdict is "routing_succeeded".
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_multi_net_obstacle_route_cli(quor_base::ByteView input);

}  // namespace quor_physical_local_runner

QUOR_PLR_RECORD(PhysicalMultiNetObstacleRouteNetV0, field<&T::net_id>("net_id"), field<&T::source>("source"),
                field<&T::sink>("sink"))
QUOR_PLR_RECORD(PhysicalMultiNetObstacleRouteInputV0, field<&T::grid_bounds>("grid_bounds"),
                field<&T::fixed_blocked_unit_edges>("fixed_blocked_unit_edges"), field<&T::nets>("nets"))
QUOR_PLR_RECORD(PhysicalMultiNetObstacleRouteNetResultV0, field<&T::net_id>("net_id"), field<&T::source>("source"),
                field<&T::sink>("sink"), field<&T::path_points>("path_points"),
                field<&T::manhattan_length_dbu>("manhattan_length_dbu"), field<&T::path_sha256>("path_sha256"),
                field<&T::route_search_sha256>("route_search_sha256"))
QUOR_PLR_RECORD(PhysicalMultiNetObstacleRouteUsedUnitEdgeV0, field<&T::start>("start"), field<&T::end>("end"),
                field<&T::net_id>("net_id"))
QUOR_PLR_RECORD(PhysicalMultiNetObstacleRouteAuthorityV0,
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
    PhysicalMultiNetObstacleRouteV0, field<&T::schema>("schema"), field<&T::algorithm_id>("algorithm_id"),
    field<&T::algorithm_version>("algorithm_version"), field<&T::neighbor_order>("neighbor_order"),
    field<&T::execution_scope>("execution_scope"), field<&T::route_search_performed>("route_search_performed"),
    field<&T::atomic_route_set_materialized>("atomic_route_set_materialized"),
    field<&T::routing_succeeded>("routing_succeeded"), field<&T::capacity_per_unit_edge>("capacity_per_unit_edge"),
    field<&T::requested_input>("requested_input"), field<&T::requested_input_sha256>("requested_input_sha256"),
    field<&T::normalized_nets>("normalized_nets"),
    field<&T::normalized_fixed_blocked_unit_edges>("normalized_fixed_blocked_unit_edges"),
    field<&T::normalized_fixed_blocked_unit_edges_sha256>("normalized_fixed_blocked_unit_edges_sha256"),
    field<&T::semantic_request_sha256>("semantic_request_sha256"), field<&T::routes>("routes"),
    field<&T::routes_sha256>("routes_sha256"), field<&T::used_unit_edges>("used_unit_edges"),
    field<&T::used_unit_edges_sha256>("used_unit_edges_sha256"),
    field<&T::first_unroutable_net_id>("first_unroutable_net_id"),
    field<&T::route_attempt_count>("route_attempt_count"), field<&T::atomic_route_count>("atomic_route_count"),
    field<&T::provisional_route_count_before_failure>("provisional_route_count_before_failure"),
    field<&T::atomic_used_unit_edge_count>("atomic_used_unit_edge_count"),
    field<&T::provisional_used_unit_edge_count_before_failure>("provisional_used_unit_edge_count_before_failure"),
    field<&T::net_limit>("net_limit"), field<&T::fixed_blocked_unit_edge_limit>("fixed_blocked_unit_edge_limit"),
    field<&T::committed_unit_edge_limit>("committed_unit_edge_limit"),
    field<&T::per_net_node_visit_limit>("per_net_node_visit_limit"),
    field<&T::per_net_edge_inspection_limit>("per_net_edge_inspection_limit"),
    field<&T::aggregate_node_visit_limit>("aggregate_node_visit_limit"),
    field<&T::aggregate_edge_inspection_limit>("aggregate_edge_inspection_limit"),
    field<&T::aggregate_node_visit_count>("aggregate_node_visit_count"),
    field<&T::aggregate_edge_inspection_count>("aggregate_edge_inspection_count"), field<&T::authority>("authority"))
