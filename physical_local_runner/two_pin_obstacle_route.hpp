#pragma once
// Two-pin obstacle routing: the unit grid edge every router shares, and the obstacle route input.
// Every member is required; unknown members are refused. Read from JSON
// text or, for stored results, from a parsed value tree.

#include <cstdint>
#include <string>
#include <vector>

#include "base/json/json.hpp"
#include "eda_artifacts/layout_ir/geometry.hpp"

namespace quor_physical_local_runner {

using quor_eda_artifacts::layout_ir::DbuPointV0;
using quor_eda_artifacts::layout_ir::DbuRectV0;

struct PhysicalTwoPinObstacleRouteUnitEdgeV0 {
  DbuPointV0 start;
  DbuPointV0 end;
  friend bool operator==(const PhysicalTwoPinObstacleRouteUnitEdgeV0&,
                         const PhysicalTwoPinObstacleRouteUnitEdgeV0&) = default;
};

struct PhysicalTwoPinObstacleRouteInputV0 {
  DbuRectV0 grid_bounds;
  std::string net_id;
  DbuPointV0 source;
  DbuPointV0 sink;
  std::vector<PhysicalTwoPinObstacleRouteUnitEdgeV0> blocked_unit_edges;
  friend bool operator==(const PhysicalTwoPinObstacleRouteInputV0&,
                         const PhysicalTwoPinObstacleRouteInputV0&) = default;
};

}  // namespace quor_physical_local_runner

template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalTwoPinObstacleRouteUnitEdgeV0> {
  using T = quor_physical_local_runner::PhysicalTwoPinObstacleRouteUnitEdgeV0;
  static constexpr auto json =
      record<T>("PhysicalTwoPinObstacleRouteUnitEdgeV0", field<&T::start>("start"), field<&T::end>("end"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalTwoPinObstacleRouteInputV0> {
  using T = quor_physical_local_runner::PhysicalTwoPinObstacleRouteInputV0;
  static constexpr auto json = record<T>("PhysicalTwoPinObstacleRouteInputV0", field<&T::grid_bounds>("grid_bounds"),
                                         field<&T::net_id>("net_id"), field<&T::source>("source"),
                                         field<&T::sink>("sink"), field<&T::blocked_unit_edges>("blocked_unit_edges"));
};
