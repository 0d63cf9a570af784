#pragma once
// Congestion-cost multi-net routing: the records of its input and result.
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
