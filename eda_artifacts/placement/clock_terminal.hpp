#pragma once
// A clock terminal of the synthetic placement documents: a named point.
#include <string>

#include "base/json/json.hpp"
#include "eda_artifacts/layout_ir/geometry.hpp"

namespace quor_eda_artifacts::placement {

struct PhysicalSyntheticClockTerminalV0 {
  std::string terminal_id;
  layout_ir::DbuPointV0 point;
  friend bool operator==(const PhysicalSyntheticClockTerminalV0&, const PhysicalSyntheticClockTerminalV0&) = default;
};

}  // namespace quor_eda_artifacts::placement

// Object form with exactly these two keys, or the two-element array form.
template <>
struct quor_json::Describe<quor_eda_artifacts::placement::PhysicalSyntheticClockTerminalV0> {
  using T = quor_eda_artifacts::placement::PhysicalSyntheticClockTerminalV0;
  static constexpr auto json = record<T>("PhysicalSyntheticClockTerminalV0",
                                         field<&T::terminal_id>("terminal_id"), field<&T::point>("point"));
};
