#pragma once
// The simulate v1 request: the design sources, one clock, an optional reset,
// the initial register values, one input vector per cycle and the caller's
// limits. Records read as objects with exactly their keys, or as arrays of
// their values in declaration order.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/err/error.hpp"
#include "rtl_engine/simulation/bit_json.hpp"

namespace quor_rtl_engine::simulation {

struct RtlSourceV1 {
  std::string path;
  std::string source;
  bool operator==(const RtlSourceV1&) const = default;
};

struct RtlSimulationClockV1 {
  std::string port;
  std::uint64_t period_ps = 0;
  bool operator==(const RtlSimulationClockV1&) const = default;
};

enum class RtlSimulationActiveLevelV1 : std::uint8_t { ActiveHigh, ActiveLow };

struct RtlSimulationResetV1 {
  std::string port;
  RtlSimulationActiveLevelV1 active_level = RtlSimulationActiveLevelV1::ActiveHigh;
  std::uint64_t assert_cycles = 0;
  bool operator==(const RtlSimulationResetV1&) const = default;
};

struct RtlSimulationCycleV1 {
  std::map<std::string, BitList> inputs;
  bool operator==(const RtlSimulationCycleV1&) const = default;
};

struct RtlSimulationLimitsV1 {
  std::uint64_t max_cycles = 0;
  std::uint64_t max_time_ps = 0;
  bool operator==(const RtlSimulationLimitsV1&) const = default;
};

struct RtlSimulationRequestV1 {
  std::string top;
  std::vector<RtlSourceV1> sources;
  RtlSimulationClockV1 clock;
  std::optional<RtlSimulationResetV1> reset;
  BitList initial_register_values;
  std::vector<RtlSimulationCycleV1> cycles;
  RtlSimulationLimitsV1 limits;
  bool operator==(const RtlSimulationRequestV1&) const = default;
};

}  // namespace quor_rtl_engine::simulation

template <>
struct quor_base::EnumTable<quor_rtl_engine::simulation::RtlSimulationActiveLevelV1> {
  static constexpr std::array<EnumRow, 2> rows{{{"active_high", ""}, {"active_low", ""}}};
};

template <>
struct quor_json::Describe<quor_rtl_engine::simulation::RtlSourceV1> {
  using T = quor_rtl_engine::simulation::RtlSourceV1;
  static constexpr auto json = record<T>("RtlSourceV1", field<&T::path>("path"), field<&T::source>("source"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation::RtlSimulationClockV1> {
  using T = quor_rtl_engine::simulation::RtlSimulationClockV1;
  static constexpr auto json =
      record<T>("RtlSimulationClockV1", field<&T::port>("port"), field<&T::period_ps>("periodPs"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation::RtlSimulationResetV1> {
  using T = quor_rtl_engine::simulation::RtlSimulationResetV1;
  static constexpr auto json = record<T>("RtlSimulationResetV1", field<&T::port>("port"),
                                         field<&T::active_level>("activeLevel"),
                                         field<&T::assert_cycles>("assertCycles"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation::RtlSimulationCycleV1> {
  using T = quor_rtl_engine::simulation::RtlSimulationCycleV1;
  static constexpr auto json =
      record<T>("RtlSimulationCycleV1", field<&T::inputs>("inputs").codec<quor_rtl_engine::simulation::BitMapCodec>());
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation::RtlSimulationLimitsV1> {
  using T = quor_rtl_engine::simulation::RtlSimulationLimitsV1;
  static constexpr auto json = record<T>("RtlSimulationLimitsV1", field<&T::max_cycles>("maxCycles"),
                                         field<&T::max_time_ps>("maxTimePs"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation::RtlSimulationRequestV1> {
  using T = quor_rtl_engine::simulation::RtlSimulationRequestV1;
  static constexpr auto json = record<T>(
      "RtlSimulationRequestV1", field<&T::top>("top"), field<&T::sources>("sources"), field<&T::clock>("clock"),
      field<&T::reset>("reset"),
      field<&T::initial_register_values>("initialRegisterValues").codec<quor_rtl_engine::simulation::BitListCodec>(),
      field<&T::cycles>("cycles"), field<&T::limits>("limits"));
};
