#pragma once
// Two-pin Manhattan routing: the records of its input and of its routes.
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

struct PhysicalTwoPinManhattanRouteNetInputV0 {
  std::string net_id;
  DbuPointV0 source;
  DbuPointV0 sink;
  friend bool operator==(const PhysicalTwoPinManhattanRouteNetInputV0&,
                         const PhysicalTwoPinManhattanRouteNetInputV0&) = default;
};

struct PhysicalTwoPinManhattanRouteInputV0 {
  DbuRectV0 grid_bounds;
  std::vector<PhysicalTwoPinManhattanRouteNetInputV0> nets;
  friend bool operator==(const PhysicalTwoPinManhattanRouteInputV0&,
                         const PhysicalTwoPinManhattanRouteInputV0&) = default;
};

struct PhysicalTwoPinManhattanRouteSegmentV0 {
  DbuPointV0 start;
  DbuPointV0 end;
  std::uint64_t length_dbu = 0;
  friend bool operator==(const PhysicalTwoPinManhattanRouteSegmentV0&,
                         const PhysicalTwoPinManhattanRouteSegmentV0&) = default;
};

struct PhysicalTwoPinManhattanNetRouteV0 {
  std::string net_id;
  DbuPointV0 source;
  DbuPointV0 sink;
  std::vector<PhysicalTwoPinManhattanRouteSegmentV0> segments;
  std::uint64_t manhattan_length_dbu = 0;
  friend bool operator==(const PhysicalTwoPinManhattanNetRouteV0&, const PhysicalTwoPinManhattanNetRouteV0&) = default;
};

}  // namespace quor_physical_local_runner

template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalTwoPinManhattanRouteNetInputV0> {
  using T = quor_physical_local_runner::PhysicalTwoPinManhattanRouteNetInputV0;
  static constexpr auto json = record<T>("PhysicalTwoPinManhattanRouteNetInputV0", field<&T::net_id>("net_id"),
                                         field<&T::source>("source"), field<&T::sink>("sink"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalTwoPinManhattanRouteInputV0> {
  using T = quor_physical_local_runner::PhysicalTwoPinManhattanRouteInputV0;
  static constexpr auto json =
      record<T>("PhysicalTwoPinManhattanRouteInputV0", field<&T::grid_bounds>("grid_bounds"), field<&T::nets>("nets"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalTwoPinManhattanRouteSegmentV0> {
  using T = quor_physical_local_runner::PhysicalTwoPinManhattanRouteSegmentV0;
  static constexpr auto json = record<T>("PhysicalTwoPinManhattanRouteSegmentV0", field<&T::start>("start"),
                                         field<&T::end>("end"), field<&T::length_dbu>("length_dbu"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalTwoPinManhattanNetRouteV0> {
  using T = quor_physical_local_runner::PhysicalTwoPinManhattanNetRouteV0;
  static constexpr auto json =
      record<T>("PhysicalTwoPinManhattanNetRouteV0", field<&T::net_id>("net_id"), field<&T::source>("source"),
                field<&T::sink>("sink"), field<&T::segments>("segments"),
                field<&T::manhattan_length_dbu>("manhattan_length_dbu"));
};
