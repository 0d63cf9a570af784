#pragma once
// Single-hotspot improvement of a congestion-cost route: the baseline route
// is recomputed, the net with the smallest id over the most overflowing unit
// edge is rerouted by the bend-aware kernel around every edge that the other
// nets already fill, and the new route is kept only when the total overflow
// strictly drops. Also the route set that passes hand to each other and the
// pass that the two-pass and bounded chains repeat.
//
// Every record member is required unless optional; unknown members are
// refused. Read from JSON text or, for stored results, from a parsed value
// tree.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/json.hpp"
#include "eda_artifacts/layout_ir/geometry.hpp"
#include "physical_local_runner/multi_net_congestion_cost_route.hpp"

namespace quor_physical_local_runner {

using quor_eda_artifacts::layout_ir::DbuPointV0;
using quor_eda_artifacts::layout_ir::DbuRectV0;

struct PhysicalMultiNetCongestionCostRouteImprovementRouteV0 {
  std::string net_id;
  DbuPointV0 source;
  DbuPointV0 sink;
  std::vector<DbuPointV0> path_points;
  std::uint64_t unit_edge_wirelength = 0;
  std::uint64_t bend_count = 0;
  std::string path_sha256;
  friend bool operator==(const PhysicalMultiNetCongestionCostRouteImprovementRouteV0&,
                         const PhysicalMultiNetCongestionCostRouteImprovementRouteV0&) = default;
};

inline constexpr std::string_view kMultiNetCongestionCostRouteImprovementSchema =
    "tessavirn.physical.local-multi-net-congestion-cost-route-improvement.v0";
inline constexpr std::uint64_t kRerouteBlockedUnitEdgeLimit = 4096;

// The failure of every improvement derivation, pass and route set.
enum class PhysicalMultiNetCongestionCostRouteImprovementError : std::uint8_t {
  InvalidContract = 0,
  LimitExceeded = 1,
  BaselineUnroutable = 2,
  ArithmeticOverflow = 3,
  NonCanonicalMaterialization = 4,
  Serialization = 5,
};

// A route set between passes: its routes in their order, the occupancy of
// every used edge, the overflow of every overflowing edge and the totals.
struct RouteSetMaterialization {
  std::vector<PhysicalMultiNetCongestionCostRouteImprovementRouteV0> routes;
  std::vector<PhysicalMultiNetCongestionCostRouteEdgeOccupancyV0> edge_occupancy;
  std::vector<PhysicalMultiNetCongestionCostRouteEdgeOverflowV0> edge_overflow;
  std::uint64_t total_overflow_units = 0;
  std::uint64_t overflowing_edge_count = 0;
  std::uint64_t max_overflow_units = 0;
  std::optional<UnitEdge> max_overflow_unit_edge;
  std::uint64_t total_unit_edge_wirelength = 0;
  std::uint64_t total_bend_count = 0;
  friend bool operator==(const RouteSetMaterialization&, const RouteSetMaterialization&) = default;
};

// The evidence of one pass: what it blocked, what the kernel did, whether
// the candidate was kept, and the route set after it.
struct CanonicalCongestionCostRouteImprovementPassV0 {
  std::optional<UnitEdge> hotspot_unit_edge;
  RouteSetMaterialization route_set;
  std::vector<UnitEdge> reroute_blocked_unit_edges;
  std::optional<std::string> selected_net_id;
  std::optional<std::string> reroute_semantic_request_sha256;
  std::uint64_t reroute_node_visit_count = 0;
  std::uint64_t reroute_edge_inspection_count = 0;
  std::uint64_t reroute_expanded_state_count = 0;
  std::uint64_t reroute_expanded_inspection_count = 0;
  bool improvement_attempted = false;
  bool candidate_routed = false;
  bool improvement_applied = false;
};

// Fixed values: overflow improvement by one bounded single-net reroute.
struct PhysicalMultiNetCongestionCostRouteImprovementAuthorityV0 {
  bool overflow_improvement_authority = false;
  bool bounded_single_net_reroute_authority = false;
  bool multi_net_global_optimization_authority = false;
  bool general_rip_up_reroute_authority = false;
  bool negotiated_congestion_authority = false;
  bool congestion_optimization_authority = false;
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
  friend bool operator==(const PhysicalMultiNetCongestionCostRouteImprovementAuthorityV0&,
                         const PhysicalMultiNetCongestionCostRouteImprovementAuthorityV0&) = default;
};

struct PhysicalMultiNetCongestionCostRouteImprovementV0 {
  std::string schema;
  std::string algorithm_id;
  std::string algorithm_version;
  std::string selection_policy;
  std::string acceptance_policy;
  std::string execution_scope;
  PhysicalMultiNetCongestionCostRouteInputV0 requested_input;
  std::string requested_input_sha256;
  std::string baseline_artifact_sha256;
  std::string baseline_routes_sha256;
  std::uint64_t baseline_total_overflow_units = 0;
  std::uint64_t baseline_total_unit_edge_wirelength = 0;
  std::uint64_t baseline_total_bend_count = 0;
  std::optional<UnitEdge> hotspot_unit_edge;
  std::optional<std::string> selected_net_id;
  bool improvement_attempted = false;
  bool candidate_routed = false;
  bool improvement_applied = false;
  std::vector<UnitEdge> reroute_blocked_unit_edges;
  std::string reroute_blocked_unit_edges_sha256;
  std::optional<std::string> reroute_semantic_request_sha256;
  std::uint64_t reroute_node_visit_count = 0;
  std::uint64_t reroute_edge_inspection_count = 0;
  std::uint64_t reroute_expanded_state_count = 0;
  std::uint64_t reroute_expanded_inspection_count = 0;
  std::vector<PhysicalMultiNetCongestionCostRouteImprovementRouteV0> routes;
  std::string routes_sha256;
  std::vector<PhysicalMultiNetCongestionCostRouteEdgeOccupancyV0> edge_occupancy;
  std::string edge_occupancy_sha256;
  std::vector<PhysicalMultiNetCongestionCostRouteEdgeOverflowV0> edge_overflow;
  std::string edge_overflow_sha256;
  std::uint64_t total_overflow_units = 0;
  std::uint64_t overflowing_edge_count = 0;
  std::uint64_t max_overflow_units = 0;
  std::optional<UnitEdge> max_overflow_unit_edge;
  std::uint64_t total_unit_edge_wirelength = 0;
  std::uint64_t total_bend_count = 0;
  std::uint64_t reroute_blocked_unit_edge_limit = 0;
  PhysicalMultiNetCongestionCostRouteImprovementAuthorityV0 authority;

  // Baseline, hotspot, one reroute and the strict acceptance. A baseline
  // without overflow gives the canonical no-op document.
  [[nodiscard]] static std::expected<PhysicalMultiNetCongestionCostRouteImprovementV0,
                                     PhysicalMultiNetCongestionCostRouteImprovementError>
  derive(PhysicalMultiNetCongestionCostRouteInputV0 input);
  [[nodiscard]] std::expected<void, PhysicalMultiNetCongestionCostRouteImprovementError> validate() const;
  [[nodiscard]] std::expected<std::string, PhysicalMultiNetCongestionCostRouteImprovementError>
  canonical_json_bytes() const;

  friend bool operator==(const PhysicalMultiNetCongestionCostRouteImprovementV0&,
                         const PhysicalMultiNetCongestionCostRouteImprovementV0&) = default;
};

// The route set of `routes` against the input's capacities (an override
// given twice for one edge: the later one).
[[nodiscard]] std::expected<RouteSetMaterialization, PhysicalMultiNetCongestionCostRouteImprovementError>
materialize_route_set(const PhysicalMultiNetCongestionCostRouteInputV0& input,
                      std::vector<PhysicalMultiNetCongestionCostRouteImprovementRouteV0> routes);

// One pass on a route set that still overflows: the hotspot, the net, the
// blocked edges, the reroute and the acceptance. The route set comes back
// inside the result (the candidate when accepted).
[[nodiscard]] std::expected<CanonicalCongestionCostRouteImprovementPassV0,
                            PhysicalMultiNetCongestionCostRouteImprovementError>
derive_canonical_congestion_cost_route_improvement_pass(const PhysicalMultiNetCongestionCostRouteInputV0& input,
                                                        RouteSetMaterialization route_set);

// The route entry of a congestion-cost route result (seven of its fields).
[[nodiscard]] PhysicalMultiNetCongestionCostRouteImprovementRouteV0 improvement_route_of(
    const PhysicalMultiNetCongestionCostRouteNetResultV0& r);

// The improvement error kind of a router or kernel error.
[[nodiscard]] PhysicalMultiNetCongestionCostRouteImprovementError improvement_error(
    PhysicalMultiNetCongestionCostRouteError e);
// The handler kind of an improvement error (an unroutable baseline is the
// command's exit-5 category).
[[nodiscard]] HandlerFailure handler_failure(PhysicalMultiNetCongestionCostRouteImprovementError e);

// A stored document read back from a value tree (shape and types only).
[[nodiscard]] quor_json::Result<PhysicalMultiNetCongestionCostRouteImprovementV0>
read_multi_net_congestion_cost_route_improvement_json_value(const quor_json::Value& value);

// The "multi-net-congestion-cost-route-improve" computation; the verdict is
// always true.
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_multi_net_congestion_cost_route_improve_cli(
    quor_base::ByteView input);

}  // namespace quor_physical_local_runner

template <>
struct quor_base::EnumTable<quor_physical_local_runner::PhysicalMultiNetCongestionCostRouteImprovementError> {
  static constexpr std::array<EnumRow, 6> rows{{{"InvalidContract", ""},
                                                {"LimitExceeded", ""},
                                                {"BaselineUnroutable", ""},
                                                {"ArithmeticOverflow", ""},
                                                {"NonCanonicalMaterialization", ""},
                                                {"Serialization", ""}}};
};

template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetCongestionCostRouteImprovementRouteV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetCongestionCostRouteImprovementRouteV0;
  static constexpr auto json =
      record<T>("PhysicalMultiNetCongestionCostRouteImprovementRouteV0", field<&T::net_id>("net_id"),
                field<&T::source>("source"), field<&T::sink>("sink"), field<&T::path_points>("path_points"),
                field<&T::unit_edge_wirelength>("unit_edge_wirelength"), field<&T::bend_count>("bend_count"),
                field<&T::path_sha256>("path_sha256"));
};
QUOR_PLR_RECORD(
    PhysicalMultiNetCongestionCostRouteImprovementAuthorityV0,
    field<&T::overflow_improvement_authority>("overflow_improvement_authority"),
    field<&T::bounded_single_net_reroute_authority>("bounded_single_net_reroute_authority"),
    field<&T::multi_net_global_optimization_authority>("multi_net_global_optimization_authority"),
    field<&T::general_rip_up_reroute_authority>("general_rip_up_reroute_authority"),
    field<&T::negotiated_congestion_authority>("negotiated_congestion_authority"),
    field<&T::congestion_optimization_authority>("congestion_optimization_authority"),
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
    PhysicalMultiNetCongestionCostRouteImprovementV0,
    field<&T::schema>("schema"),
    field<&T::algorithm_id>("algorithm_id"),
    field<&T::algorithm_version>("algorithm_version"),
    field<&T::selection_policy>("selection_policy"),
    field<&T::acceptance_policy>("acceptance_policy"),
    field<&T::execution_scope>("execution_scope"),
    field<&T::requested_input>("requested_input"),
    field<&T::requested_input_sha256>("requested_input_sha256"),
    field<&T::baseline_artifact_sha256>("baseline_artifact_sha256"),
    field<&T::baseline_routes_sha256>("baseline_routes_sha256"),
    field<&T::baseline_total_overflow_units>("baseline_total_overflow_units"),
    field<&T::baseline_total_unit_edge_wirelength>("baseline_total_unit_edge_wirelength"),
    field<&T::baseline_total_bend_count>("baseline_total_bend_count"),
    field<&T::hotspot_unit_edge>("hotspot_unit_edge"),
    field<&T::selected_net_id>("selected_net_id"),
    field<&T::improvement_attempted>("improvement_attempted"),
    field<&T::candidate_routed>("candidate_routed"),
    field<&T::improvement_applied>("improvement_applied"),
    field<&T::reroute_blocked_unit_edges>("reroute_blocked_unit_edges"),
    field<&T::reroute_blocked_unit_edges_sha256>("reroute_blocked_unit_edges_sha256"),
    field<&T::reroute_semantic_request_sha256>("reroute_semantic_request_sha256"),
    field<&T::reroute_node_visit_count>("reroute_node_visit_count"),
    field<&T::reroute_edge_inspection_count>("reroute_edge_inspection_count"),
    field<&T::reroute_expanded_state_count>("reroute_expanded_state_count"),
    field<&T::reroute_expanded_inspection_count>("reroute_expanded_inspection_count"),
    field<&T::routes>("routes"),
    field<&T::routes_sha256>("routes_sha256"),
    field<&T::edge_occupancy>("edge_occupancy"),
    field<&T::edge_occupancy_sha256>("edge_occupancy_sha256"),
    field<&T::edge_overflow>("edge_overflow"),
    field<&T::edge_overflow_sha256>("edge_overflow_sha256"),
    field<&T::total_overflow_units>("total_overflow_units"),
    field<&T::overflowing_edge_count>("overflowing_edge_count"),
    field<&T::max_overflow_units>("max_overflow_units"),
    field<&T::max_overflow_unit_edge>("max_overflow_unit_edge"),
    field<&T::total_unit_edge_wirelength>("total_unit_edge_wirelength"),
    field<&T::total_bend_count>("total_bend_count"),
    field<&T::reroute_blocked_unit_edge_limit>("reroute_blocked_unit_edge_limit"),
    field<&T::authority>("authority"))
