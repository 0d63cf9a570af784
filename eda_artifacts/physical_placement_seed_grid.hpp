#pragma once
// The placement seed grid: its input block, the instances to place and the seeds it places.
// Every member is required; unknown members are refused. Read from JSON
// text or, for stored results, from a parsed value tree.

#include <cstdint>
#include <string>
#include <vector>

#include "base/json/json.hpp"
#include "eda_artifacts/layout_ir/geometry.hpp"

namespace quor_eda_artifacts {

using layout_ir::DbuPointV0;
using layout_ir::DbuRectV0;

struct PhysicalSyntheticPlacementSeedInstanceV0 {
  std::string instance_id;
  std::uint32_t width_sites = 0;
  std::uint32_t height_rows = 0;
  friend bool operator==(const PhysicalSyntheticPlacementSeedInstanceV0&,
                         const PhysicalSyntheticPlacementSeedInstanceV0&) = default;
};

struct PhysicalSyntheticPlacementSeedGridInputV0 {
  DbuRectV0 core;
  std::uint64_t site_width_dbu = 0;
  std::uint64_t row_height_dbu = 0;
  std::vector<PhysicalSyntheticPlacementSeedInstanceV0> instances;
  friend bool operator==(const PhysicalSyntheticPlacementSeedGridInputV0&,
                         const PhysicalSyntheticPlacementSeedGridInputV0&) = default;
};

struct PhysicalSyntheticPlacementSeedV0 {
  std::string instance_id;
  std::uint32_t placement_rank = 0;
  std::uint32_t site_column = 0;
  std::uint32_t site_row = 0;
  DbuRectV0 bounds;
  friend bool operator==(const PhysicalSyntheticPlacementSeedV0&, const PhysicalSyntheticPlacementSeedV0&) = default;
};

}  // namespace quor_eda_artifacts

template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalSyntheticPlacementSeedInstanceV0> {
  using T = quor_eda_artifacts::PhysicalSyntheticPlacementSeedInstanceV0;
  static constexpr auto json =
      record<T>("PhysicalSyntheticPlacementSeedInstanceV0", field<&T::instance_id>("instance_id"),
                field<&T::width_sites>("width_sites"), field<&T::height_rows>("height_rows"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalSyntheticPlacementSeedGridInputV0> {
  using T = quor_eda_artifacts::PhysicalSyntheticPlacementSeedGridInputV0;
  static constexpr auto json = record<T>(
      "PhysicalSyntheticPlacementSeedGridInputV0", field<&T::core>("core"), field<&T::site_width_dbu>("site_width_dbu"),
      field<&T::row_height_dbu>("row_height_dbu"), field<&T::instances>("instances"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalSyntheticPlacementSeedV0> {
  using T = quor_eda_artifacts::PhysicalSyntheticPlacementSeedV0;
  static constexpr auto json =
      record<T>("PhysicalSyntheticPlacementSeedV0", field<&T::instance_id>("instance_id"),
                field<&T::placement_rank>("placement_rank"), field<&T::site_column>("site_column"),
                field<&T::site_row>("site_row"), field<&T::bounds>("bounds"));
};
