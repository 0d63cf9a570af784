#pragma once
// Uniform-capacity multi-net routing: the records of its input and result.
// Every member is required; unknown members are refused. Read from JSON
// text or, for stored results, from a parsed value tree.

#include <cstdint>
#include <string>
#include <vector>

#include "base/json/json.hpp"
#include "eda_artifacts/layout_ir/geometry.hpp"
#include "physical_local_runner/two_pin_obstacle_route.hpp"

namespace quor_physical_local_runner {

using quor_eda_artifacts::layout_ir::DbuPointV0;
using quor_eda_artifacts::layout_ir::DbuRectV0;

struct PhysicalMultiNetUniformCapacityRouteNetV0 {
  std::string net_id;
  DbuPointV0 source;
  DbuPointV0 sink;
  friend bool operator==(const PhysicalMultiNetUniformCapacityRouteNetV0&,
                         const PhysicalMultiNetUniformCapacityRouteNetV0&) = default;
};

struct PhysicalMultiNetUniformCapacityRouteInputV0 {
  DbuRectV0 grid_bounds;
  std::vector<PhysicalTwoPinObstacleRouteUnitEdgeV0> fixed_blocked_unit_edges;
  std::vector<PhysicalMultiNetUniformCapacityRouteNetV0> nets;
  std::uint64_t edge_capacity = 0;
  friend bool operator==(const PhysicalMultiNetUniformCapacityRouteInputV0&,
                         const PhysicalMultiNetUniformCapacityRouteInputV0&) = default;
};

struct PhysicalMultiNetUniformCapacityRouteNetResultV0 {
  std::string net_id;
  DbuPointV0 source;
  DbuPointV0 sink;
  std::vector<DbuPointV0> path_points;
  std::uint64_t unit_edge_wirelength = 0;
  std::uint64_t bend_count = 0;
  std::string path_sha256;
  std::string route_search_sha256;
  friend bool operator==(const PhysicalMultiNetUniformCapacityRouteNetResultV0&,
                         const PhysicalMultiNetUniformCapacityRouteNetResultV0&) = default;
};

struct PhysicalMultiNetUniformCapacityRouteEdgeOccupancyV0 {
  DbuPointV0 start;
  DbuPointV0 end;
  std::uint64_t occupancy = 0;
  friend bool operator==(const PhysicalMultiNetUniformCapacityRouteEdgeOccupancyV0&,
                         const PhysicalMultiNetUniformCapacityRouteEdgeOccupancyV0&) = default;
};

struct PhysicalMultiNetUniformCapacityRouteAuthorityV0 {
  bool overflow_authority = false;
  bool per_edge_variable_capacity_authority = false;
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
  friend bool operator==(const PhysicalMultiNetUniformCapacityRouteAuthorityV0&,
                         const PhysicalMultiNetUniformCapacityRouteAuthorityV0&) = default;
};

}  // namespace quor_physical_local_runner

template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetUniformCapacityRouteNetV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetUniformCapacityRouteNetV0;
  static constexpr auto json = record<T>("PhysicalMultiNetUniformCapacityRouteNetV0", field<&T::net_id>("net_id"),
                                         field<&T::source>("source"), field<&T::sink>("sink"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetUniformCapacityRouteInputV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetUniformCapacityRouteInputV0;
  static constexpr auto json =
      record<T>("PhysicalMultiNetUniformCapacityRouteInputV0", field<&T::grid_bounds>("grid_bounds"),
                field<&T::fixed_blocked_unit_edges>("fixed_blocked_unit_edges"), field<&T::nets>("nets"),
                field<&T::edge_capacity>("edge_capacity"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetUniformCapacityRouteNetResultV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetUniformCapacityRouteNetResultV0;
  static constexpr auto json =
      record<T>("PhysicalMultiNetUniformCapacityRouteNetResultV0", field<&T::net_id>("net_id"),
                field<&T::source>("source"), field<&T::sink>("sink"), field<&T::path_points>("path_points"),
                field<&T::unit_edge_wirelength>("unit_edge_wirelength"), field<&T::bend_count>("bend_count"),
                field<&T::path_sha256>("path_sha256"), field<&T::route_search_sha256>("route_search_sha256"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetUniformCapacityRouteEdgeOccupancyV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetUniformCapacityRouteEdgeOccupancyV0;
  static constexpr auto json =
      record<T>("PhysicalMultiNetUniformCapacityRouteEdgeOccupancyV0", field<&T::start>("start"), field<&T::end>("end"),
                field<&T::occupancy>("occupancy"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetUniformCapacityRouteAuthorityV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetUniformCapacityRouteAuthorityV0;
  static constexpr auto json = record<T>(
      "PhysicalMultiNetUniformCapacityRouteAuthorityV0", field<&T::overflow_authority>("overflow_authority"),
      field<&T::per_edge_variable_capacity_authority>("per_edge_variable_capacity_authority"),
      field<&T::multi_net_global_optimization_authority>("multi_net_global_optimization_authority"),
      field<&T::rip_up_reroute_authority>("rip_up_reroute_authority"),
      field<&T::negotiated_congestion_authority>("negotiated_congestion_authority"),
      field<&T::congestion_optimization_authority>("congestion_optimization_authority"),
      field<&T::non_uniform_capacity_authority>("non_uniform_capacity_authority"),
      field<&T::per_layer_capacity_authority>("per_layer_capacity_authority"),
      field<&T::layer_authority>("layer_authority"), field<&T::via_authority>("via_authority"),
      field<&T::detailed_routing_authority>("detailed_routing_authority"), field<&T::drc_authority>("drc_authority"),
      field<&T::timing_authority>("timing_authority"), field<&T::signoff_authority>("signoff_authority"),
      field<&T::external_tool_authority>("external_tool_authority"),
      field<&T::cloud_execution_authority>("cloud_execution_authority"),
      field<&T::publication_authority>("publication_authority"));
};
