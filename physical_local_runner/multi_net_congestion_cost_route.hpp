#pragma once
// Congestion-cost multi-net routing: one greedy pass over up to 256 two-pin
// nets in net-id order where capacity is soft. Each net takes the path that
// adds the fewest overflow units to the occupancy left by the nets before
// it, then the shortest, then the one with fewest bends, then the smallest
// direction sequence (east, north, west, south). The first net without any
// path ends the run with an atomic failure document.
//
// Every record member is required unless optional; unknown members are
// refused. Read from JSON text or, for stored results, from a parsed value
// tree.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/json/json.hpp"
#include "eda_artifacts/layout_ir/geometry.hpp"
#include "physical_local_runner/command_handlers.hpp"
#include "physical_local_runner/detail/json_record.hpp"
#include "physical_local_runner/two_pin_obstacle_route.hpp"

namespace quor_physical_local_runner {

using quor_eda_artifacts::layout_ir::DbuPointV0;
using quor_eda_artifacts::layout_ir::DbuRectV0;

struct PhysicalMultiNetCongestionCostRouteNetV0 {
  std::string net_id;
  DbuPointV0 source;
  DbuPointV0 sink;
  friend bool operator==(const PhysicalMultiNetCongestionCostRouteNetV0&,
                         const PhysicalMultiNetCongestionCostRouteNetV0&) = default;
};

struct PhysicalMultiNetCongestionCostRouteEdgeCapacityOverrideV0 {
  DbuPointV0 start;
  DbuPointV0 end;
  std::uint64_t capacity = 0;
  friend bool operator==(const PhysicalMultiNetCongestionCostRouteEdgeCapacityOverrideV0&,
                         const PhysicalMultiNetCongestionCostRouteEdgeCapacityOverrideV0&) = default;
};

struct PhysicalMultiNetCongestionCostRouteInputV0 {
  DbuRectV0 grid_bounds;
  std::vector<PhysicalTwoPinObstacleRouteUnitEdgeV0> fixed_blocked_unit_edges;
  std::vector<PhysicalMultiNetCongestionCostRouteNetV0> nets;
  std::uint64_t default_edge_capacity = 0;
  std::vector<PhysicalMultiNetCongestionCostRouteEdgeCapacityOverrideV0> edge_capacity_overrides;
  friend bool operator==(const PhysicalMultiNetCongestionCostRouteInputV0&,
                         const PhysicalMultiNetCongestionCostRouteInputV0&) = default;
};

struct PhysicalMultiNetCongestionCostRouteNetResultV0 {
  std::string net_id;
  DbuPointV0 source;
  DbuPointV0 sink;
  std::vector<DbuPointV0> path_points;
  std::uint64_t new_overflow_units = 0;
  std::uint64_t unit_edge_wirelength = 0;
  std::uint64_t bend_count = 0;
  std::string path_sha256;
  std::string canonical_tie_key_sha256;
  std::string route_search_sha256;
  friend bool operator==(const PhysicalMultiNetCongestionCostRouteNetResultV0&,
                         const PhysicalMultiNetCongestionCostRouteNetResultV0&) = default;
};

struct PhysicalMultiNetCongestionCostRouteEdgeOccupancyV0 {
  DbuPointV0 start;
  DbuPointV0 end;
  std::uint64_t occupancy = 0;
  std::uint64_t capacity = 0;
  friend bool operator==(const PhysicalMultiNetCongestionCostRouteEdgeOccupancyV0&,
                         const PhysicalMultiNetCongestionCostRouteEdgeOccupancyV0&) = default;
};

struct PhysicalMultiNetCongestionCostRouteEdgeOverflowV0 {
  DbuPointV0 start;
  DbuPointV0 end;
  std::uint64_t occupancy = 0;
  std::uint64_t capacity = 0;
  std::uint64_t overflow_units = 0;
  friend bool operator==(const PhysicalMultiNetCongestionCostRouteEdgeOverflowV0&,
                         const PhysicalMultiNetCongestionCostRouteEdgeOverflowV0&) = default;
};

inline constexpr std::string_view kMultiNetCongestionCostRouteSchema =
    "tessavirn.physical.local-multi-net-congestion-cost-route.v0";
inline constexpr std::string_view kCongestionCostObjectiveOrder =
    "new_overflow_units_then_unit_edge_wirelength_then_bend_count_then_canonical_tie_key";
inline constexpr std::string_view kCongestionCostTiePolicy = "east_north_west_south_direction_sequence";

// The router's five error kinds, shared with its verifier (same codes as
// every obstacle-aware router).
using PhysicalMultiNetCongestionCostRouteError = PhysicalTwoPinObstacleRouteError;

// Fixed values: overflow, per-edge and non-uniform capacity, local
// incremental congestion cost; nothing global.
struct PhysicalMultiNetCongestionCostRouteAuthorityV0 {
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
  friend bool operator==(const PhysicalMultiNetCongestionCostRouteAuthorityV0&,
                         const PhysicalMultiNetCongestionCostRouteAuthorityV0&) = default;
};

struct PhysicalMultiNetCongestionCostRouteV0 {
  std::string schema;
  std::string algorithm_id;
  std::string algorithm_version;
  std::string neighbor_order;
  std::string objective_order;
  std::string canonical_tie_policy;
  std::string execution_scope;
  bool route_search_performed = false;
  bool atomic_route_set_materialized = false;
  bool routing_succeeded = false;
  std::uint64_t default_edge_capacity = 0;
  PhysicalMultiNetCongestionCostRouteInputV0 requested_input;
  std::string requested_input_sha256;
  std::vector<PhysicalMultiNetCongestionCostRouteNetV0> normalized_nets;
  std::vector<PhysicalTwoPinObstacleRouteUnitEdgeV0> normalized_fixed_blocked_unit_edges;
  std::string normalized_fixed_blocked_unit_edges_sha256;
  std::vector<PhysicalMultiNetCongestionCostRouteEdgeCapacityOverrideV0> normalized_edge_capacity_overrides;
  std::string normalized_edge_capacity_overrides_sha256;
  std::string semantic_request_sha256;
  std::vector<PhysicalMultiNetCongestionCostRouteNetResultV0> routes;
  std::string routes_sha256;
  std::vector<PhysicalMultiNetCongestionCostRouteEdgeOccupancyV0> edge_occupancy;
  std::string edge_occupancy_sha256;
  std::vector<PhysicalMultiNetCongestionCostRouteEdgeOverflowV0> edge_overflow;
  std::string edge_overflow_sha256;
  std::optional<std::string> first_unroutable_net_id;
  std::uint64_t route_attempt_count = 0;
  std::uint64_t atomic_route_count = 0;
  std::uint64_t provisional_route_count_before_failure = 0;
  std::uint64_t atomic_edge_occupancy_count = 0;
  std::uint64_t provisional_edge_occupancy_count_before_failure = 0;
  std::uint64_t total_overflow_units = 0;
  std::uint64_t overflowing_edge_count = 0;
  std::uint64_t max_overflow_units = 0;
  std::optional<PhysicalTwoPinObstacleRouteUnitEdgeV0> max_overflow_unit_edge;
  std::uint64_t total_unit_edge_wirelength = 0;
  std::uint64_t total_bend_count = 0;
  std::uint64_t provisional_total_overflow_units_before_failure = 0;
  std::uint64_t provisional_total_unit_edge_wirelength_before_failure = 0;
  std::uint64_t provisional_total_bend_count_before_failure = 0;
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
  PhysicalMultiNetCongestionCostRouteAuthorityV0 authority;

  // Routes the input; an unroutable net is a document with routing_succeeded
  // false, a tripped search or aggregate budget is LimitExceeded.
  [[nodiscard]] static std::expected<PhysicalMultiNetCongestionCostRouteV0, PhysicalMultiNetCongestionCostRouteError>
  derive(PhysicalMultiNetCongestionCostRouteInputV0 input);
  // Equal, field for field, to the derivation of its own requested input.
  [[nodiscard]] std::expected<void, PhysicalMultiNetCongestionCostRouteError> validate() const;
  // Validates, then writes compact JSON in declaration order.
  [[nodiscard]] std::expected<std::string, PhysicalMultiNetCongestionCostRouteError> canonical_json_bytes() const;

  friend bool operator==(const PhysicalMultiNetCongestionCostRouteV0&,
                         const PhysicalMultiNetCongestionCostRouteV0&) = default;
};

namespace congestion_cost {

inline constexpr std::uint64_t kPerNetNodeVisitLimit = 65536;
inline constexpr std::uint64_t kPerNetEdgeInspectionLimit = 262144;
inline constexpr std::uint64_t kPerNetExpandedStateLimit = 262144;
inline constexpr std::uint64_t kPerNetExpandedInspectionLimit = 1048576;
inline constexpr std::uint64_t kMinEdgeCapacity = 1;
inline constexpr std::uint64_t kMaxEdgeCapacity = 16;

// What the search knows of one unit edge: fixed blocked, its capacity (0 for
// the default) and the routes already committed over it.
struct EdgeState {
  bool blocked = false;
  std::uint64_t capacity = 0;
  std::uint64_t occupancy = 0;
};

// The edge states of one derivation keyed by normal edge, updated in place
// as routes are committed (no per-net copy).
class EdgeStates {
 public:
  explicit EdgeStates(std::uint64_t default_capacity) : default_capacity_(default_capacity) {}
  void block(const PhysicalTwoPinObstacleRouteUnitEdgeV0& normal) { map_[key(normal)].blocked = true; }
  void set_capacity(const PhysicalTwoPinObstacleRouteUnitEdgeV0& normal, std::uint64_t c) {
    map_[key(normal)].capacity = c;
  }
  // Checked +1 on the edge's occupancy; false when it would overflow.
  [[nodiscard]] bool occupy(const PhysicalTwoPinObstacleRouteUnitEdgeV0& normal);
  [[nodiscard]] EdgeState at(const PhysicalTwoPinObstacleRouteUnitEdgeV0& normal) const {
    auto it = map_.find(key(normal));
    return it == map_.end() ? EdgeState{} : it->second;
  }
  [[nodiscard]] std::uint64_t capacity_of(const EdgeState& s) const {
    return s.capacity == 0 ? default_capacity_ : s.capacity;
  }

 private:
  struct Key {
    std::int64_t x;
    std::int64_t y;
    bool horizontal;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept;
  };
  static Key key(const PhysicalTwoPinObstacleRouteUnitEdgeV0& e) { return {e.start.x, e.start.y, e.start.y == e.end.y}; }
  std::uint64_t default_capacity_;
  std::unordered_map<Key, EdgeState, KeyHash> map_;
};

// One net's search: the minimal path with its cost and the four counters.
struct RouteSearchResult {
  std::vector<DbuPointV0> path_points;
  std::string path_sha256;
  std::string canonical_tie_key_sha256;
  std::uint64_t new_overflow_units = 0;
  std::uint64_t unit_edge_wirelength = 0;
  std::uint64_t bend_count = 0;
  std::uint64_t node_visit_count = 0;
  std::uint64_t edge_inspection_count = 0;
  std::uint64_t expanded_state_count = 0;
  std::uint64_t expanded_inspection_count = 0;
  bool routed = false;
};

// The reverse expanded-state search from the sink to the source against the
// committed occupancy. A net without a path is routed false, not an error.
[[nodiscard]] std::expected<RouteSearchResult, PhysicalMultiNetCongestionCostRouteError> search_route(
    const DbuRectV0& bounds, const DbuPointV0& source, const DbuPointV0& sink, const EdgeStates& edges);

// Identity of a direction code sequence (0 east, 1 north, 2 west, 3 south).
[[nodiscard]] std::string tie_key_sha256(std::span<const std::uint8_t> codes);

// The digest of one net's search request: bounds, net, normalised blocked
// edges and overrides, the occupancy before the net (ascending edge order,
// capacity filled in), default capacity, objective order and tie policy.
[[nodiscard]] std::string route_search_sha256(
    const DbuRectV0& bounds, const PhysicalMultiNetCongestionCostRouteNetV0& net,
    std::span<const PhysicalTwoPinObstacleRouteUnitEdgeV0> fixed,
    std::span<const PhysicalMultiNetCongestionCostRouteEdgeCapacityOverrideV0> overrides,
    const std::map<PhysicalTwoPinObstacleRouteUnitEdgeV0, std::uint64_t, UnitEdgeLess>& prior_occupancy,
    const std::map<PhysicalTwoPinObstacleRouteUnitEdgeV0, std::uint64_t, UnitEdgeLess>& capacity_overrides,
    std::uint64_t default_capacity);

// One overflow record per occupancy record, zero overflow included.
[[nodiscard]] std::vector<PhysicalMultiNetCongestionCostRouteEdgeOverflowV0> overflow_of(
    const std::vector<PhysicalMultiNetCongestionCostRouteEdgeOccupancyV0>& occupancy);

}  // namespace congestion_cost

// A stored document read back from a value tree (shape and types only).
[[nodiscard]] quor_json::Result<PhysicalMultiNetCongestionCostRouteV0>
read_multi_net_congestion_cost_route_json_value(const quor_json::Value& value);

// The "multi-net-congestion-cost-route" computation; the verdict is
// routing_succeeded.
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_multi_net_congestion_cost_route_cli(
    quor_base::ByteView input);

}  // namespace quor_physical_local_runner

template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetCongestionCostRouteNetV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetCongestionCostRouteNetV0;
  static constexpr auto json = record<T>("PhysicalMultiNetCongestionCostRouteNetV0", field<&T::net_id>("net_id"),
                                         field<&T::source>("source"), field<&T::sink>("sink"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetCongestionCostRouteEdgeCapacityOverrideV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetCongestionCostRouteEdgeCapacityOverrideV0;
  static constexpr auto json =
      record<T>("PhysicalMultiNetCongestionCostRouteEdgeCapacityOverrideV0", field<&T::start>("start"),
                field<&T::end>("end"), field<&T::capacity>("capacity"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetCongestionCostRouteInputV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetCongestionCostRouteInputV0;
  static constexpr auto json =
      record<T>("PhysicalMultiNetCongestionCostRouteInputV0", field<&T::grid_bounds>("grid_bounds"),
                field<&T::fixed_blocked_unit_edges>("fixed_blocked_unit_edges"), field<&T::nets>("nets"),
                field<&T::default_edge_capacity>("default_edge_capacity"),
                field<&T::edge_capacity_overrides>("edge_capacity_overrides"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetCongestionCostRouteNetResultV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetCongestionCostRouteNetResultV0;
  static constexpr auto json =
      record<T>("PhysicalMultiNetCongestionCostRouteNetResultV0", field<&T::net_id>("net_id"),
                field<&T::source>("source"), field<&T::sink>("sink"), field<&T::path_points>("path_points"),
                field<&T::new_overflow_units>("new_overflow_units"),
                field<&T::unit_edge_wirelength>("unit_edge_wirelength"), field<&T::bend_count>("bend_count"),
                field<&T::path_sha256>("path_sha256"), field<&T::canonical_tie_key_sha256>("canonical_tie_key_sha256"),
                field<&T::route_search_sha256>("route_search_sha256"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetCongestionCostRouteEdgeOccupancyV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetCongestionCostRouteEdgeOccupancyV0;
  static constexpr auto json =
      record<T>("PhysicalMultiNetCongestionCostRouteEdgeOccupancyV0", field<&T::start>("start"), field<&T::end>("end"),
                field<&T::occupancy>("occupancy"), field<&T::capacity>("capacity"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetCongestionCostRouteEdgeOverflowV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetCongestionCostRouteEdgeOverflowV0;
  static constexpr auto json = record<T>("PhysicalMultiNetCongestionCostRouteEdgeOverflowV0", field<&T::start>("start"),
                                         field<&T::end>("end"), field<&T::occupancy>("occupancy"),
                                         field<&T::capacity>("capacity"), field<&T::overflow_units>("overflow_units"));
};
QUOR_PLR_RECORD(PhysicalMultiNetCongestionCostRouteAuthorityV0,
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
    PhysicalMultiNetCongestionCostRouteV0,
    field<&T::schema>("schema"),
    field<&T::algorithm_id>("algorithm_id"),
    field<&T::algorithm_version>("algorithm_version"),
    field<&T::neighbor_order>("neighbor_order"),
    field<&T::objective_order>("objective_order"),
    field<&T::canonical_tie_policy>("canonical_tie_policy"),
    field<&T::execution_scope>("execution_scope"),
    field<&T::route_search_performed>("route_search_performed"),
    field<&T::atomic_route_set_materialized>("atomic_route_set_materialized"),
    field<&T::routing_succeeded>("routing_succeeded"),
    field<&T::default_edge_capacity>("default_edge_capacity"),
    field<&T::requested_input>("requested_input"),
    field<&T::requested_input_sha256>("requested_input_sha256"),
    field<&T::normalized_nets>("normalized_nets"),
    field<&T::normalized_fixed_blocked_unit_edges>("normalized_fixed_blocked_unit_edges"),
    field<&T::normalized_fixed_blocked_unit_edges_sha256>("normalized_fixed_blocked_unit_edges_sha256"),
    field<&T::normalized_edge_capacity_overrides>("normalized_edge_capacity_overrides"),
    field<&T::normalized_edge_capacity_overrides_sha256>("normalized_edge_capacity_overrides_sha256"),
    field<&T::semantic_request_sha256>("semantic_request_sha256"),
    field<&T::routes>("routes"),
    field<&T::routes_sha256>("routes_sha256"),
    field<&T::edge_occupancy>("edge_occupancy"),
    field<&T::edge_occupancy_sha256>("edge_occupancy_sha256"),
    field<&T::edge_overflow>("edge_overflow"),
    field<&T::edge_overflow_sha256>("edge_overflow_sha256"),
    field<&T::first_unroutable_net_id>("first_unroutable_net_id"),
    field<&T::route_attempt_count>("route_attempt_count"),
    field<&T::atomic_route_count>("atomic_route_count"),
    field<&T::provisional_route_count_before_failure>("provisional_route_count_before_failure"),
    field<&T::atomic_edge_occupancy_count>("atomic_edge_occupancy_count"),
    field<&T::provisional_edge_occupancy_count_before_failure>("provisional_edge_occupancy_count_before_failure"),
    field<&T::total_overflow_units>("total_overflow_units"),
    field<&T::overflowing_edge_count>("overflowing_edge_count"),
    field<&T::max_overflow_units>("max_overflow_units"),
    field<&T::max_overflow_unit_edge>("max_overflow_unit_edge"),
    field<&T::total_unit_edge_wirelength>("total_unit_edge_wirelength"),
    field<&T::total_bend_count>("total_bend_count"),
    field<&T::provisional_total_overflow_units_before_failure>("provisional_total_overflow_units_before_failure"),
    field<&T::provisional_total_unit_edge_wirelength_before_failure>("provisional_total_unit_edge_wirelength_before_failure"),
    field<&T::provisional_total_bend_count_before_failure>("provisional_total_bend_count_before_failure"),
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
