#pragma once
// Edge-capacity multi-net routing: the records of its input and result.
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

struct PhysicalMultiNetEdgeCapacityRouteNetV0 {
  std::string net_id;
  DbuPointV0 source;
  DbuPointV0 sink;
  friend bool operator==(const PhysicalMultiNetEdgeCapacityRouteNetV0&,
                         const PhysicalMultiNetEdgeCapacityRouteNetV0&) = default;
};

struct PhysicalMultiNetEdgeCapacityRouteEdgeCapacityOverrideV0 {
  DbuPointV0 start;
  DbuPointV0 end;
  std::uint64_t capacity = 0;
  friend bool operator==(const PhysicalMultiNetEdgeCapacityRouteEdgeCapacityOverrideV0&,
                         const PhysicalMultiNetEdgeCapacityRouteEdgeCapacityOverrideV0&) = default;
};

struct PhysicalMultiNetEdgeCapacityRouteInputV0 {
  DbuRectV0 grid_bounds;
  std::vector<PhysicalTwoPinObstacleRouteUnitEdgeV0> fixed_blocked_unit_edges;
  std::vector<PhysicalMultiNetEdgeCapacityRouteNetV0> nets;
  std::uint64_t default_edge_capacity = 0;
  std::vector<PhysicalMultiNetEdgeCapacityRouteEdgeCapacityOverrideV0> edge_capacity_overrides;
  friend bool operator==(const PhysicalMultiNetEdgeCapacityRouteInputV0&,
                         const PhysicalMultiNetEdgeCapacityRouteInputV0&) = default;
};

struct PhysicalMultiNetEdgeCapacityRouteNetResultV0 {
  std::string net_id;
  DbuPointV0 source;
  DbuPointV0 sink;
  std::vector<DbuPointV0> path_points;
  std::uint64_t unit_edge_wirelength = 0;
  std::uint64_t bend_count = 0;
  std::string path_sha256;
  std::string route_search_sha256;
  friend bool operator==(const PhysicalMultiNetEdgeCapacityRouteNetResultV0&,
                         const PhysicalMultiNetEdgeCapacityRouteNetResultV0&) = default;
};

struct PhysicalMultiNetEdgeCapacityRouteEdgeOccupancyV0 {
  DbuPointV0 start;
  DbuPointV0 end;
  std::uint64_t occupancy = 0;
  std::uint64_t capacity = 0;
  friend bool operator==(const PhysicalMultiNetEdgeCapacityRouteEdgeOccupancyV0&,
                         const PhysicalMultiNetEdgeCapacityRouteEdgeOccupancyV0&) = default;
};

}  // namespace quor_physical_local_runner

template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetEdgeCapacityRouteNetV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetEdgeCapacityRouteNetV0;
  static constexpr auto json = record<T>("PhysicalMultiNetEdgeCapacityRouteNetV0", field<&T::net_id>("net_id"),
                                         field<&T::source>("source"), field<&T::sink>("sink"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetEdgeCapacityRouteEdgeCapacityOverrideV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetEdgeCapacityRouteEdgeCapacityOverrideV0;
  static constexpr auto json =
      record<T>("PhysicalMultiNetEdgeCapacityRouteEdgeCapacityOverrideV0", field<&T::start>("start"),
                field<&T::end>("end"), field<&T::capacity>("capacity"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetEdgeCapacityRouteInputV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetEdgeCapacityRouteInputV0;
  static constexpr auto json =
      record<T>("PhysicalMultiNetEdgeCapacityRouteInputV0", field<&T::grid_bounds>("grid_bounds"),
                field<&T::fixed_blocked_unit_edges>("fixed_blocked_unit_edges"), field<&T::nets>("nets"),
                field<&T::default_edge_capacity>("default_edge_capacity"),
                field<&T::edge_capacity_overrides>("edge_capacity_overrides"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetEdgeCapacityRouteNetResultV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetEdgeCapacityRouteNetResultV0;
  static constexpr auto json =
      record<T>("PhysicalMultiNetEdgeCapacityRouteNetResultV0", field<&T::net_id>("net_id"),
                field<&T::source>("source"), field<&T::sink>("sink"), field<&T::path_points>("path_points"),
                field<&T::unit_edge_wirelength>("unit_edge_wirelength"), field<&T::bend_count>("bend_count"),
                field<&T::path_sha256>("path_sha256"), field<&T::route_search_sha256>("route_search_sha256"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetEdgeCapacityRouteEdgeOccupancyV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetEdgeCapacityRouteEdgeOccupancyV0;
  static constexpr auto json =
      record<T>("PhysicalMultiNetEdgeCapacityRouteEdgeOccupancyV0", field<&T::start>("start"), field<&T::end>("end"),
                field<&T::occupancy>("occupancy"), field<&T::capacity>("capacity"));
};
