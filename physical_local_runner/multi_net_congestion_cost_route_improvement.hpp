#pragma once
// Congestion-cost route improvement: the route of one net after improvement.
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

}  // namespace quor_physical_local_runner

template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalMultiNetCongestionCostRouteImprovementRouteV0> {
  using T = quor_physical_local_runner::PhysicalMultiNetCongestionCostRouteImprovementRouteV0;
  static constexpr auto json =
      record<T>("PhysicalMultiNetCongestionCostRouteImprovementRouteV0", field<&T::net_id>("net_id"),
                field<&T::source>("source"), field<&T::sink>("sink"), field<&T::path_points>("path_points"),
                field<&T::unit_edge_wirelength>("unit_edge_wirelength"), field<&T::bend_count>("bend_count"),
                field<&T::path_sha256>("path_sha256"));
};
