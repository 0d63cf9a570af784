#pragma once
// Bounded improvement of a congestion-cost route: the single-hotspot
// improvement as pass 1, then the same pass on the route set each pass
// leaves, up to a pass limit of 1 to 8 that the caller chooses. The chain
// stops when no overflow is left, when a pass does not strictly reduce the
// total overflow, or when the pass limit is reached; one record per executed
// pass.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "physical_local_runner/multi_net_congestion_cost_route_improvement.hpp"

namespace quor_physical_local_runner {

inline constexpr std::string_view kMultiNetCongestionCostRouteBoundedImprovementSchema =
    "tessavirn.physical.local-multi-net-congestion-cost-route-bounded-improvement.v0";
inline constexpr std::uint64_t kHardMaxPasses = 8;

struct PhysicalMultiNetCongestionCostRouteBoundedImprovementInputV0 {
  PhysicalMultiNetCongestionCostRouteInputV0 route_input;
  std::uint64_t max_passes = 0;
  friend bool operator==(const PhysicalMultiNetCongestionCostRouteBoundedImprovementInputV0&, const PhysicalMultiNetCongestionCostRouteBoundedImprovementInputV0&) = default;
};

enum class PhysicalMultiNetCongestionCostRouteBoundedImprovementTerminationReasonV0 : std::uint8_t {
  ZeroOverflow = 0,
  NoStrictImprovement = 1,
  RequestedPassLimitReached = 2,
};

// One executed pass: what it started from, what it did and what it left,
// the route sets by digest and totals only.
struct PhysicalMultiNetCongestionCostRouteBoundedImprovementPassV0 {
  std::uint64_t pass_index = 0;
  std::string input_routes_sha256;
  std::uint64_t input_total_overflow_units = 0;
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
  std::string output_routes_sha256;
  std::string output_edge_occupancy_sha256;
  std::string output_edge_overflow_sha256;
  std::uint64_t output_total_overflow_units = 0;
  std::uint64_t output_overflowing_edge_count = 0;
  std::uint64_t output_max_overflow_units = 0;
  std::optional<UnitEdge> output_max_overflow_unit_edge;
  std::uint64_t output_total_unit_edge_wirelength = 0;
  std::uint64_t output_total_bend_count = 0;
  friend bool operator==(const PhysicalMultiNetCongestionCostRouteBoundedImprovementPassV0&, const PhysicalMultiNetCongestionCostRouteBoundedImprovementPassV0&) = default;
};

// Fixed values: overflow improvement by bounded sequential reroutes under a
// pass limit the caller selects.
struct PhysicalMultiNetCongestionCostRouteBoundedImprovementAuthorityV0 {
  bool overflow_improvement_authority = false;
  bool bounded_sequential_local_reroute_authority = false;
  bool caller_selected_bounded_pass_limit_authority = false;
  bool unbounded_iteration_authority = false;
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
  friend bool operator==(const PhysicalMultiNetCongestionCostRouteBoundedImprovementAuthorityV0&, const PhysicalMultiNetCongestionCostRouteBoundedImprovementAuthorityV0&) = default;
};

struct PhysicalMultiNetCongestionCostRouteBoundedImprovementV0 {
  std::string schema;
  std::string algorithm_id;
  std::string algorithm_version;
  std::string selection_policy;
  std::string acceptance_policy;
  std::string termination_policy;
  std::string execution_scope;
  PhysicalMultiNetCongestionCostRouteBoundedImprovementInputV0 requested_input;
  std::string requested_input_sha256;
  std::string route_input_sha256;
  std::string baseline_artifact_sha256;
  std::string first_pass_artifact_sha256;
  std::string baseline_routes_sha256;
  std::uint64_t initial_total_overflow_units = 0;
  std::uint64_t initial_total_unit_edge_wirelength = 0;
  std::uint64_t initial_total_bend_count = 0;
  std::uint64_t executed_pass_count = 0;
  std::uint64_t applied_pass_count = 0;
  PhysicalMultiNetCongestionCostRouteBoundedImprovementTerminationReasonV0 termination_reason{};
  std::vector<PhysicalMultiNetCongestionCostRouteBoundedImprovementPassV0> passes;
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
  std::uint64_t hard_max_passes = 0;
  PhysicalMultiNetCongestionCostRouteBoundedImprovementAuthorityV0 authority;

  // Checks the pass limit before any routing, then runs the chain.
  [[nodiscard]] static std::expected<PhysicalMultiNetCongestionCostRouteBoundedImprovementV0, PhysicalMultiNetCongestionCostRouteImprovementError> derive(
      PhysicalMultiNetCongestionCostRouteBoundedImprovementInputV0 input);
  [[nodiscard]] std::expected<void, PhysicalMultiNetCongestionCostRouteImprovementError> validate() const;
  [[nodiscard]] std::expected<std::string, PhysicalMultiNetCongestionCostRouteImprovementError>
  canonical_json_bytes() const;

  friend bool operator==(const PhysicalMultiNetCongestionCostRouteBoundedImprovementV0&, const PhysicalMultiNetCongestionCostRouteBoundedImprovementV0&) = default;
};

namespace bounded_improvement {
// The chain from a checked pass limit. The verifier runs it with `strict`,
// which also requires the materialised first-pass route set to agree with
// the first-pass document in every total and the maximum edge.
[[nodiscard]] std::expected<PhysicalMultiNetCongestionCostRouteBoundedImprovementV0, PhysicalMultiNetCongestionCostRouteImprovementError> run_chain(
    PhysicalMultiNetCongestionCostRouteBoundedImprovementInputV0 input, bool strict);
// The pass record of pass 1, copied from the first-pass document.
[[nodiscard]] PhysicalMultiNetCongestionCostRouteBoundedImprovementPassV0 first_pass_evidence(const PhysicalMultiNetCongestionCostRouteImprovementV0& first);
// The pass record of pass k >= 2 from its input digest and total and the
// pass result.
[[nodiscard]] PhysicalMultiNetCongestionCostRouteBoundedImprovementPassV0 next_pass_evidence(std::uint64_t k, std::string input_routes_sha256,
                                           std::uint64_t input_total_overflow_units,
                                           const CanonicalCongestionCostRouteImprovementPassV0& pass);
}  // namespace bounded_improvement

// A stored document read back from a value tree (shape and types only).
[[nodiscard]] quor_json::Result<PhysicalMultiNetCongestionCostRouteBoundedImprovementV0> read_multi_net_congestion_cost_route_bounded_improvement_json_value(
    const quor_json::Value& value);

// The "multi-net-congestion-cost-route-improve-bounded" computation; the
// verdict is always true.
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_multi_net_congestion_cost_route_improve_bounded_cli(
    quor_base::ByteView input);

}  // namespace quor_physical_local_runner

template <>
struct quor_base::EnumTable<quor_physical_local_runner::PhysicalMultiNetCongestionCostRouteBoundedImprovementTerminationReasonV0> {
  static constexpr std::array<EnumRow, 3> rows{{{"zero_overflow", ""},
                                                {"no_strict_improvement", ""},
                                                {"requested_pass_limit_reached", ""}}};
};

QUOR_PLR_RECORD(
    PhysicalMultiNetCongestionCostRouteBoundedImprovementInputV0,
    field<&T::route_input>("route_input"),
    field<&T::max_passes>("max_passes"))
QUOR_PLR_RECORD_NULLS(
    PhysicalMultiNetCongestionCostRouteBoundedImprovementPassV0,
    field<&T::pass_index>("pass_index"),
    field<&T::input_routes_sha256>("input_routes_sha256"),
    field<&T::input_total_overflow_units>("input_total_overflow_units"),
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
    field<&T::output_routes_sha256>("output_routes_sha256"),
    field<&T::output_edge_occupancy_sha256>("output_edge_occupancy_sha256"),
    field<&T::output_edge_overflow_sha256>("output_edge_overflow_sha256"),
    field<&T::output_total_overflow_units>("output_total_overflow_units"),
    field<&T::output_overflowing_edge_count>("output_overflowing_edge_count"),
    field<&T::output_max_overflow_units>("output_max_overflow_units"),
    field<&T::output_max_overflow_unit_edge>("output_max_overflow_unit_edge"),
    field<&T::output_total_unit_edge_wirelength>("output_total_unit_edge_wirelength"),
    field<&T::output_total_bend_count>("output_total_bend_count"))
QUOR_PLR_RECORD(
    PhysicalMultiNetCongestionCostRouteBoundedImprovementAuthorityV0,
    field<&T::overflow_improvement_authority>("overflow_improvement_authority"),
    field<&T::bounded_sequential_local_reroute_authority>("bounded_sequential_local_reroute_authority"),
    field<&T::caller_selected_bounded_pass_limit_authority>("caller_selected_bounded_pass_limit_authority"),
    field<&T::unbounded_iteration_authority>("unbounded_iteration_authority"),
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
    PhysicalMultiNetCongestionCostRouteBoundedImprovementV0,
    field<&T::schema>("schema"),
    field<&T::algorithm_id>("algorithm_id"),
    field<&T::algorithm_version>("algorithm_version"),
    field<&T::selection_policy>("selection_policy"),
    field<&T::acceptance_policy>("acceptance_policy"),
    field<&T::termination_policy>("termination_policy"),
    field<&T::execution_scope>("execution_scope"),
    field<&T::requested_input>("requested_input"),
    field<&T::requested_input_sha256>("requested_input_sha256"),
    field<&T::route_input_sha256>("route_input_sha256"),
    field<&T::baseline_artifact_sha256>("baseline_artifact_sha256"),
    field<&T::first_pass_artifact_sha256>("first_pass_artifact_sha256"),
    field<&T::baseline_routes_sha256>("baseline_routes_sha256"),
    field<&T::initial_total_overflow_units>("initial_total_overflow_units"),
    field<&T::initial_total_unit_edge_wirelength>("initial_total_unit_edge_wirelength"),
    field<&T::initial_total_bend_count>("initial_total_bend_count"),
    field<&T::executed_pass_count>("executed_pass_count"),
    field<&T::applied_pass_count>("applied_pass_count"),
    field<&T::termination_reason>("termination_reason"),
    field<&T::passes>("passes"),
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
    field<&T::hard_max_passes>("hard_max_passes"),
    field<&T::authority>("authority"))
