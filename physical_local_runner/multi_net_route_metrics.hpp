#pragma once
// Per-net and aggregate measures (wirelength, bends, Manhattan lower bound,
// detour, path bounds) of a capacity-one multi-net route claim that the
// route verification has verified exactly as a successful routing.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "physical_local_runner/multi_net_obstacle_route_verification.hpp"

namespace quor_physical_local_runner {

inline constexpr std::string_view kMultiNetRouteMetricsSchema = "tessavirn.physical.local-multi-net-route-metrics.v0";

// The verification's five kinds, with RouteMismatch before them.
enum class PhysicalMultiNetRouteMetricsError : std::uint8_t {
  RouteMismatch,
  InvalidContract,
  LimitExceeded,
  ArithmeticOverflow,
  NonCanonicalMaterialization,
  Serialization,
};

struct PhysicalMultiNetRouteMetricsInputV0 {
  PhysicalMultiNetObstacleRouteInputV0 original_input;
  PhysicalMultiNetObstacleRouteClaimedOutcomeV0 claimed_outcome;
  friend bool operator==(const PhysicalMultiNetRouteMetricsInputV0&, const PhysicalMultiNetRouteMetricsInputV0&) = default;
};

struct PhysicalMultiNetRoutePathBoundsV0 {
  std::int64_t x_min = 0;
  std::int64_t y_min = 0;
  std::int64_t x_max = 0;
  std::int64_t y_max = 0;
  friend bool operator==(const PhysicalMultiNetRoutePathBoundsV0&, const PhysicalMultiNetRoutePathBoundsV0&) = default;
};

struct PhysicalMultiNetRoutePerNetMetricsV0 {
  std::string net_id;
  std::uint64_t unit_edge_wirelength = 0;
  std::uint64_t bend_count = 0;
  std::uint64_t manhattan_lower_bound = 0;
  std::uint64_t detour_unit_edges = 0;
  PhysicalMultiNetRoutePathBoundsV0 path_bounds;
  std::string path_sha256;
  friend bool operator==(const PhysicalMultiNetRoutePerNetMetricsV0&,
                         const PhysicalMultiNetRoutePerNetMetricsV0&) = default;
};

struct PhysicalMultiNetRouteAggregateMetricsV0 {
  std::uint64_t route_count = 0;
  std::uint64_t total_unit_edge_wirelength = 0;
  std::uint64_t total_bend_count = 0;
  std::uint64_t total_detour_unit_edges = 0;
  std::uint64_t max_unit_edge_wirelength = 0;
  std::string max_unit_edge_wirelength_net_id;
  std::uint64_t used_unit_edge_count = 0;
  friend bool operator==(const PhysicalMultiNetRouteAggregateMetricsV0&,
                         const PhysicalMultiNetRouteAggregateMetricsV0&) = default;
};

struct PhysicalMultiNetRouteMetricsAuthorityV0 {
  bool route_optimization_authority = false;
  bool ranking_or_scoring_authority = false;
  bool routing_execution_authority = false;
  bool rip_up_reroute_authority = false;
  bool negotiated_congestion_authority = false;
  bool layer_authority = false;
  bool via_authority = false;
  bool detailed_routing_authority = false;
  bool drc_authority = false;
  bool timing_authority = false;
  bool signoff_authority = false;
  bool external_tool_authority = false;
  bool cloud_execution_authority = false;
  bool publication_authority = false;
  friend bool operator==(const PhysicalMultiNetRouteMetricsAuthorityV0&,
                         const PhysicalMultiNetRouteMetricsAuthorityV0&) = default;
};

struct PhysicalMultiNetRouteMetricsV0 {
  std::string schema;
  std::string algorithm_id;
  std::string algorithm_version;
  std::string analysis_scope;
  bool route_validation_performed = false;
  bool canonical_route_comparison_performed = false;
  bool metrics_analysis_performed = false;
  bool routing_execution_performed = false;
  PhysicalMultiNetRouteMetricsInputV0 requested_input;
  std::string requested_input_sha256;
  std::string source_verification_identity_sha256;
  std::string source_semantic_request_sha256;
  std::string source_claimed_outcome_sha256;
  std::vector<PhysicalMultiNetRoutePerNetMetricsV0> per_net_metrics;
  std::string per_net_metrics_sha256;
  PhysicalMultiNetRouteAggregateMetricsV0 aggregate_metrics;
  std::string aggregate_metrics_sha256;
  std::uint64_t net_limit = 0;
  std::uint64_t fixed_blocked_unit_edge_limit = 0;
  std::uint64_t committed_unit_edge_limit = 0;
  std::uint64_t per_net_node_visit_limit = 0;
  std::uint64_t per_net_edge_inspection_limit = 0;
  std::uint64_t aggregate_node_visit_limit = 0;
  std::uint64_t aggregate_edge_inspection_limit = 0;
  PhysicalMultiNetRouteMetricsAuthorityV0 authority;

  // Anything but an exactly verified successful claim is RouteMismatch.
  [[nodiscard]] static std::expected<PhysicalMultiNetRouteMetricsV0, PhysicalMultiNetRouteMetricsError> derive(
      PhysicalMultiNetRouteMetricsInputV0 input);
  [[nodiscard]] std::expected<void, PhysicalMultiNetRouteMetricsError> validate() const;
  [[nodiscard]] std::expected<std::string, PhysicalMultiNetRouteMetricsError> canonical_json_bytes() const;
  [[nodiscard]] quor_json::Value to_json_value() const { return quor_json::to_value(*this); }

  friend bool operator==(const PhysicalMultiNetRouteMetricsV0&, const PhysicalMultiNetRouteMetricsV0&) = default;
};

// The "multi-net-route-metrics" computation.
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_multi_net_route_metrics_cli(quor_base::ByteView input);

}  // namespace quor_physical_local_runner

template <>
struct quor_base::EnumTable<quor_physical_local_runner::PhysicalMultiNetRouteMetricsError> {
  static constexpr std::array<EnumRow, 6> rows{{{"RouteMismatch", ""},
                                                {"InvalidContract", ""},
                                                {"LimitExceeded", ""},
                                                {"ArithmeticOverflow", ""},
                                                {"NonCanonicalMaterialization", ""},
                                                {"Serialization", ""}}};
};

QUOR_PLR_RECORD(PhysicalMultiNetRouteMetricsInputV0, field<&T::original_input>("original_input"),
                field<&T::claimed_outcome>("claimed_outcome"))
QUOR_PLR_RECORD(PhysicalMultiNetRoutePathBoundsV0, field<&T::x_min>("x_min"), field<&T::y_min>("y_min"),
                field<&T::x_max>("x_max"), field<&T::y_max>("y_max"))
QUOR_PLR_RECORD(PhysicalMultiNetRoutePerNetMetricsV0, field<&T::net_id>("net_id"),
                field<&T::unit_edge_wirelength>("unit_edge_wirelength"), field<&T::bend_count>("bend_count"),
                field<&T::manhattan_lower_bound>("manhattan_lower_bound"),
                field<&T::detour_unit_edges>("detour_unit_edges"), field<&T::path_bounds>("path_bounds"),
                field<&T::path_sha256>("path_sha256"))
QUOR_PLR_RECORD(PhysicalMultiNetRouteAggregateMetricsV0, field<&T::route_count>("route_count"),
                field<&T::total_unit_edge_wirelength>("total_unit_edge_wirelength"),
                field<&T::total_bend_count>("total_bend_count"),
                field<&T::total_detour_unit_edges>("total_detour_unit_edges"),
                field<&T::max_unit_edge_wirelength>("max_unit_edge_wirelength"),
                field<&T::max_unit_edge_wirelength_net_id>("max_unit_edge_wirelength_net_id"),
                field<&T::used_unit_edge_count>("used_unit_edge_count"))
QUOR_PLR_RECORD(PhysicalMultiNetRouteMetricsAuthorityV0,
                field<&T::route_optimization_authority>("route_optimization_authority"),
                field<&T::ranking_or_scoring_authority>("ranking_or_scoring_authority"),
                field<&T::routing_execution_authority>("routing_execution_authority"),
                field<&T::rip_up_reroute_authority>("rip_up_reroute_authority"),
                field<&T::negotiated_congestion_authority>("negotiated_congestion_authority"),
                field<&T::layer_authority>("layer_authority"), field<&T::via_authority>("via_authority"),
                field<&T::detailed_routing_authority>("detailed_routing_authority"),
                field<&T::drc_authority>("drc_authority"), field<&T::timing_authority>("timing_authority"),
                field<&T::signoff_authority>("signoff_authority"),
                field<&T::external_tool_authority>("external_tool_authority"),
                field<&T::cloud_execution_authority>("cloud_execution_authority"),
                field<&T::publication_authority>("publication_authority"))
QUOR_PLR_RECORD(PhysicalMultiNetRouteMetricsV0, field<&T::schema>("schema"), field<&T::algorithm_id>("algorithm_id"),
                field<&T::algorithm_version>("algorithm_version"), field<&T::analysis_scope>("analysis_scope"),
                field<&T::route_validation_performed>("route_validation_performed"),
                field<&T::canonical_route_comparison_performed>("canonical_route_comparison_performed"),
                field<&T::metrics_analysis_performed>("metrics_analysis_performed"),
                field<&T::routing_execution_performed>("routing_execution_performed"),
                field<&T::requested_input>("requested_input"),
                field<&T::requested_input_sha256>("requested_input_sha256"),
                field<&T::source_verification_identity_sha256>("source_verification_identity_sha256"),
                field<&T::source_semantic_request_sha256>("source_semantic_request_sha256"),
                field<&T::source_claimed_outcome_sha256>("source_claimed_outcome_sha256"),
                field<&T::per_net_metrics>("per_net_metrics"),
                field<&T::per_net_metrics_sha256>("per_net_metrics_sha256"),
                field<&T::aggregate_metrics>("aggregate_metrics"),
                field<&T::aggregate_metrics_sha256>("aggregate_metrics_sha256"), field<&T::net_limit>("net_limit"),
                field<&T::fixed_blocked_unit_edge_limit>("fixed_blocked_unit_edge_limit"),
                field<&T::committed_unit_edge_limit>("committed_unit_edge_limit"),
                field<&T::per_net_node_visit_limit>("per_net_node_visit_limit"),
                field<&T::per_net_edge_inspection_limit>("per_net_edge_inspection_limit"),
                field<&T::aggregate_node_visit_limit>("aggregate_node_visit_limit"),
                field<&T::aggregate_edge_inspection_limit>("aggregate_edge_inspection_limit"),
                field<&T::authority>("authority"))
