#pragma once
// Bend-aware multi-net obstacle routing: the records of its input and result.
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

struct PhysicalMultiNetObstacleRouteBendAwareNetV0 {
  std::string net_id;
  DbuPointV0 source;
  DbuPointV0 sink;
  friend bool operator==(const PhysicalMultiNetObstacleRouteBendAwareNetV0&,
                         const PhysicalMultiNetObstacleRouteBendAwareNetV0&) = default;
};

struct PhysicalMultiNetObstacleRouteBendAwareInputV0 {
  DbuRectV0 grid_bounds;
  std::vector<PhysicalTwoPinObstacleRouteUnitEdgeV0> fixed_blocked_unit_edges;
  std::vector<PhysicalMultiNetObstacleRouteBendAwareNetV0> nets;
  friend bool operator==(const PhysicalMultiNetObstacleRouteBendAwareInputV0&,
                         const PhysicalMultiNetObstacleRouteBendAwareInputV0&) = default;
};

struct PhysicalMultiNetObstacleRouteBendAwareNetResultV0 {
  std::string net_id;
  DbuPointV0 source;
  DbuPointV0 sink;
  std::vector<DbuPointV0> path_points;
  std::uint64_t unit_edge_wirelength = 0;
  std::uint64_t bend_count = 0;
  std::string path_sha256;
  std::string route_search_sha256;
  friend bool operator==(const PhysicalMultiNetObstacleRouteBendAwareNetResultV0&,
                         const PhysicalMultiNetObstacleRouteBendAwareNetResultV0&) = default;
};

struct PhysicalMultiNetObstacleRouteBendAwareUsedUnitEdgeV0 {
  DbuPointV0 start;
  DbuPointV0 end;
  std::string net_id;
  friend bool operator==(const PhysicalMultiNetObstacleRouteBendAwareUsedUnitEdgeV0&,
                         const PhysicalMultiNetObstacleRouteBendAwareUsedUnitEdgeV0&) = default;
};

}  // namespace quor_physical_local_runner

template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetObstacleRouteBendAwareNetV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetObstacleRouteBendAwareNetV0;
  static constexpr auto json = record<T>("PhysicalMultiNetObstacleRouteBendAwareNetV0", field<&T::net_id>("net_id"),
                                         field<&T::source>("source"), field<&T::sink>("sink"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetObstacleRouteBendAwareInputV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetObstacleRouteBendAwareInputV0;
  static constexpr auto json =
      record<T>("PhysicalMultiNetObstacleRouteBendAwareInputV0", field<&T::grid_bounds>("grid_bounds"),
                field<&T::fixed_blocked_unit_edges>("fixed_blocked_unit_edges"), field<&T::nets>("nets"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetObstacleRouteBendAwareNetResultV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetObstacleRouteBendAwareNetResultV0;
  static constexpr auto json =
      record<T>("PhysicalMultiNetObstacleRouteBendAwareNetResultV0", field<&T::net_id>("net_id"),
                field<&T::source>("source"), field<&T::sink>("sink"), field<&T::path_points>("path_points"),
                field<&T::unit_edge_wirelength>("unit_edge_wirelength"), field<&T::bend_count>("bend_count"),
                field<&T::path_sha256>("path_sha256"), field<&T::route_search_sha256>("route_search_sha256"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetObstacleRouteBendAwareUsedUnitEdgeV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetObstacleRouteBendAwareUsedUnitEdgeV0;
  static constexpr auto json = record<T>("PhysicalMultiNetObstacleRouteBendAwareUsedUnitEdgeV0",
                                         field<&T::start>("start"), field<&T::end>("end"), field<&T::net_id>("net_id"));
};
