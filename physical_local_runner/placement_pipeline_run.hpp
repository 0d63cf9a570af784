#pragma once
// The placement pipeline run: one legalized instance of its final placement.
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

struct PhysicalLocalPlacementPipelineLegalizedInstanceV0 {
  std::string instance_id;
  DbuRectV0 bounds;
  friend bool operator==(const PhysicalLocalPlacementPipelineLegalizedInstanceV0&,
                         const PhysicalLocalPlacementPipelineLegalizedInstanceV0&) = default;
};

}  // namespace quor_physical_local_runner

template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalLocalPlacementPipelineLegalizedInstanceV0> {
  using T = quor_physical_local_runner::PhysicalLocalPlacementPipelineLegalizedInstanceV0;
  static constexpr auto json = record<T>("PhysicalLocalPlacementPipelineLegalizedInstanceV0",
                                         field<&T::instance_id>("instance_id"), field<&T::bounds>("bounds"));
};
