#pragma once
// The typed input of the single-clock-tree product command: one clock, its
// source terminal and its sinks in the order given. The reader checks shape
// and types only; what a valid clock is, the clock tree producer decides.
#include <string>
#include <vector>

#include "base/json/json.hpp"
#include "eda_artifacts/placement/clock_terminal.hpp"

namespace quor_physical_local_runner {

struct PhysicalSingleClockTreeCliInputV0 {
  std::string clock_id;
  quor_eda_artifacts::placement::PhysicalSyntheticClockTerminalV0 source;
  std::vector<quor_eda_artifacts::placement::PhysicalSyntheticClockTerminalV0> sinks;
  friend bool operator==(const PhysicalSingleClockTreeCliInputV0&, const PhysicalSingleClockTreeCliInputV0&) = default;
};

}  // namespace quor_physical_local_runner

template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalSingleClockTreeCliInputV0> {
  using T = quor_physical_local_runner::PhysicalSingleClockTreeCliInputV0;
  static constexpr auto json = record<T>("PhysicalSingleClockTreeCliInputV0", field<&T::clock_id>("clock_id"),
                                         field<&T::source>("source"), field<&T::sinks>("sinks"));
};
