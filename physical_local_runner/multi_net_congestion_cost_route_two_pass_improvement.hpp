#pragma once
// Two-pass improvement of a congestion-cost route: the single-hotspot
// improvement as the first pass, then, when it was applied and overflow is
// left, the same pass once more on the route set it left.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "physical_local_runner/multi_net_congestion_cost_route_improvement.hpp"

namespace quor_physical_local_runner {

inline constexpr std::string_view kMultiNetCongestionCostRouteTwoPassImprovementSchema =
    "tessavirn.physical.local-multi-net-congestion-cost-route-two-pass-improvement.v0";

// Fixed values: overflow improvement by at most two bounded local reroutes.
struct PhysicalMultiNetCongestionCostRouteTwoPassImprovementAuthorityV0 {
  bool overflow_improvement_authority = false;
  bool bounded_two_pass_local_reroute_authority = false;
  bool configurable_iteration_authority = false;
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
  friend bool operator==(const PhysicalMultiNetCongestionCostRouteTwoPassImprovementAuthorityV0&,
                         const PhysicalMultiNetCongestionCostRouteTwoPassImprovementAuthorityV0&) = default;
};

struct PhysicalMultiNetCongestionCostRouteTwoPassImprovementV0 {
  std::string schema;
  std::string algorithm_id;
  std::string algorithm_version;
  std::string selection_policy;
  std::string acceptance_policy;
  std::string execution_scope;
  PhysicalMultiNetCongestionCostRouteInputV0 requested_input;
  std::string requested_input_sha256;
  std::string first_pass_artifact_sha256;
  std::uint64_t initial_total_overflow_units = 0;
  bool first_pass_improvement_attempted = false;
  bool first_pass_candidate_routed = false;
  bool first_pass_improvement_applied = false;
  std::string first_pass_routes_sha256;
  std::uint64_t first_pass_total_overflow_units = 0;
  std::optional<UnitEdge> second_hotspot_unit_edge;
  std::optional<std::string> second_selected_net_id;
  bool second_improvement_attempted = false;
  bool second_candidate_routed = false;
  bool second_improvement_applied = false;
  std::vector<UnitEdge> second_reroute_blocked_unit_edges;
  std::string second_reroute_blocked_unit_edges_sha256;
  std::optional<std::string> second_reroute_semantic_request_sha256;
  std::uint64_t second_reroute_node_visit_count = 0;
  std::uint64_t second_reroute_edge_inspection_count = 0;
  std::uint64_t second_reroute_expanded_state_count = 0;
  std::uint64_t second_reroute_expanded_inspection_count = 0;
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
  std::uint64_t pass_limit = 0;
  PhysicalMultiNetCongestionCostRouteTwoPassImprovementAuthorityV0 authority;

  [[nodiscard]] static std::expected<PhysicalMultiNetCongestionCostRouteTwoPassImprovementV0,
                                     PhysicalMultiNetCongestionCostRouteImprovementError>
  derive(PhysicalMultiNetCongestionCostRouteInputV0 input);
  [[nodiscard]] std::expected<void, PhysicalMultiNetCongestionCostRouteImprovementError> validate() const;
  [[nodiscard]] std::expected<std::string, PhysicalMultiNetCongestionCostRouteImprovementError>
  canonical_json_bytes() const;

  friend bool operator==(const PhysicalMultiNetCongestionCostRouteTwoPassImprovementV0&,
                         const PhysicalMultiNetCongestionCostRouteTwoPassImprovementV0&) = default;
};

// A stored document read back from a value tree (shape and types only).
[[nodiscard]] quor_json::Result<PhysicalMultiNetCongestionCostRouteTwoPassImprovementV0>
read_multi_net_congestion_cost_route_two_pass_improvement_json_value(const quor_json::Value& value);

// The "multi-net-congestion-cost-route-improve-two-pass" computation; the
// verdict is always true.
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure>
run_multi_net_congestion_cost_route_improve_two_pass_cli(quor_base::ByteView input);

}  // namespace quor_physical_local_runner

QUOR_PLR_RECORD(
    PhysicalMultiNetCongestionCostRouteTwoPassImprovementAuthorityV0,
    field<&T::overflow_improvement_authority>("overflow_improvement_authority"),
    field<&T::bounded_two_pass_local_reroute_authority>("bounded_two_pass_local_reroute_authority"),
    field<&T::configurable_iteration_authority>("configurable_iteration_authority"),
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
    PhysicalMultiNetCongestionCostRouteTwoPassImprovementV0,
    field<&T::schema>("schema"),
    field<&T::algorithm_id>("algorithm_id"),
    field<&T::algorithm_version>("algorithm_version"),
    field<&T::selection_policy>("selection_policy"),
    field<&T::acceptance_policy>("acceptance_policy"),
    field<&T::execution_scope>("execution_scope"),
    field<&T::requested_input>("requested_input"),
    field<&T::requested_input_sha256>("requested_input_sha256"),
    field<&T::first_pass_artifact_sha256>("first_pass_artifact_sha256"),
    field<&T::initial_total_overflow_units>("initial_total_overflow_units"),
    field<&T::first_pass_improvement_attempted>("first_pass_improvement_attempted"),
    field<&T::first_pass_candidate_routed>("first_pass_candidate_routed"),
    field<&T::first_pass_improvement_applied>("first_pass_improvement_applied"),
    field<&T::first_pass_routes_sha256>("first_pass_routes_sha256"),
    field<&T::first_pass_total_overflow_units>("first_pass_total_overflow_units"),
    field<&T::second_hotspot_unit_edge>("second_hotspot_unit_edge"),
    field<&T::second_selected_net_id>("second_selected_net_id"),
    field<&T::second_improvement_attempted>("second_improvement_attempted"),
    field<&T::second_candidate_routed>("second_candidate_routed"),
    field<&T::second_improvement_applied>("second_improvement_applied"),
    field<&T::second_reroute_blocked_unit_edges>("second_reroute_blocked_unit_edges"),
    field<&T::second_reroute_blocked_unit_edges_sha256>("second_reroute_blocked_unit_edges_sha256"),
    field<&T::second_reroute_semantic_request_sha256>("second_reroute_semantic_request_sha256"),
    field<&T::second_reroute_node_visit_count>("second_reroute_node_visit_count"),
    field<&T::second_reroute_edge_inspection_count>("second_reroute_edge_inspection_count"),
    field<&T::second_reroute_expanded_state_count>("second_reroute_expanded_state_count"),
    field<&T::second_reroute_expanded_inspection_count>("second_reroute_expanded_inspection_count"),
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
    field<&T::pass_limit>("pass_limit"),
    field<&T::authority>("authority"))
