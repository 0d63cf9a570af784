#pragma once
// Multi-net obstacle routing: the records of its input and result.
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

struct PhysicalMultiNetObstacleRouteNetV0 {
  std::string net_id;
  DbuPointV0 source;
  DbuPointV0 sink;
  friend bool operator==(const PhysicalMultiNetObstacleRouteNetV0&,
                         const PhysicalMultiNetObstacleRouteNetV0&) = default;
};

struct PhysicalMultiNetObstacleRouteInputV0 {
  DbuRectV0 grid_bounds;
  std::vector<PhysicalTwoPinObstacleRouteUnitEdgeV0> fixed_blocked_unit_edges;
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

}  // namespace quor_physical_local_runner

template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetObstacleRouteNetV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetObstacleRouteNetV0;
  static constexpr auto json = record<T>("PhysicalMultiNetObstacleRouteNetV0", field<&T::net_id>("net_id"),
                                         field<&T::source>("source"), field<&T::sink>("sink"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetObstacleRouteInputV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetObstacleRouteInputV0;
  static constexpr auto json =
      record<T>("PhysicalMultiNetObstacleRouteInputV0", field<&T::grid_bounds>("grid_bounds"),
                field<&T::fixed_blocked_unit_edges>("fixed_blocked_unit_edges"), field<&T::nets>("nets"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetObstacleRouteNetResultV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetObstacleRouteNetResultV0;
  static constexpr auto json =
      record<T>("PhysicalMultiNetObstacleRouteNetResultV0", field<&T::net_id>("net_id"), field<&T::source>("source"),
                field<&T::sink>("sink"), field<&T::path_points>("path_points"),
                field<&T::manhattan_length_dbu>("manhattan_length_dbu"), field<&T::path_sha256>("path_sha256"),
                field<&T::route_search_sha256>("route_search_sha256"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetObstacleRouteUsedUnitEdgeV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetObstacleRouteUsedUnitEdgeV0;
  static constexpr auto json = record<T>("PhysicalMultiNetObstacleRouteUsedUnitEdgeV0", field<&T::start>("start"),
                                         field<&T::end>("end"), field<&T::net_id>("net_id"));
};
