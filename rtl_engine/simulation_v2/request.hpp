#pragma once
// The simulate v2 request: sources and top, free-running clocks, asynchronous
// resets and complete input schedules on an integer picosecond time line, the
// initial register values and the caller's limits; with their JSON forms.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "rtl_engine/simulation/request.hpp"

namespace quor_rtl_engine::simulation_v2 {

// One byte per four-state value; the codes are observable.
enum class RtlLogicValueV2 : std::uint8_t { Zero = 0, One = 1, X = 2, Z = 3 };
// A multi-bit value, element 0 = bit 0.
using ValueList = std::vector<RtlLogicValueV2>;

// The reset level and the source record are the two-state simulator's:
// same spellings, same record name, one reader and writer.
using simulation::RtlSimulationActiveLevelV1;
using simulation::RtlSourceV1;

struct RtlSimulationClockV2 {
  std::string port;
  std::uint64_t period_ps = 0;
  std::uint64_t phase_ps = 0;
  bool operator==(const RtlSimulationClockV2&) const = default;
};

struct RtlSimulationTimedValueV2 {
  std::uint64_t time_ps = 0;
  ValueList value_lsb0;
  bool operator==(const RtlSimulationTimedValueV2&) const = default;
};

struct RtlSimulationResetV2 {
  std::string port;
  RtlSimulationActiveLevelV1 active_level = RtlSimulationActiveLevelV1::ActiveHigh;
  std::vector<RtlSimulationTimedValueV2> changes;
  bool operator==(const RtlSimulationResetV2&) const = default;
};

struct RtlSimulationInputScheduleV2 {
  std::string port;
  std::vector<RtlSimulationTimedValueV2> changes;
  bool operator==(const RtlSimulationInputScheduleV2&) const = default;
};

struct RtlSimulationLimitsV2 {
  std::uint64_t max_cycles_per_clock = 0;
  std::uint64_t max_time_ps = 0;
  std::uint64_t max_events = 0;
  bool operator==(const RtlSimulationLimitsV2&) const = default;
};

struct RtlSimulationRequestV2 {
  std::string top;
  std::vector<RtlSourceV1> sources;
  std::vector<RtlSimulationClockV2> clocks;
  std::vector<RtlSimulationResetV2> resets;
  std::vector<RtlSimulationInputScheduleV2> input_schedules;
  ValueList initial_register_values;
  RtlSimulationLimitsV2 limits;
  bool operator==(const RtlSimulationRequestV2&) const = default;
};

// Strict reader of the request (the `request` member of the envelope).
quor_json::Result<RtlSimulationRequestV2> read_request(quor_base::ByteView bytes);
// The canonical compact form.
std::string request_compact_json(const RtlSimulationRequestV2& request);

// "0", "1", "X" or "Z".
char value_letter(RtlLogicValueV2 v);

}  // namespace quor_rtl_engine::simulation_v2

template <>
struct quor_base::EnumTable<quor_rtl_engine::simulation_v2::RtlLogicValueV2> {
  static constexpr std::array<EnumRow, 4> rows{{{"0", ""}, {"1", ""}, {"X", ""}, {"Z", ""}}};
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation_v2::RtlSimulationClockV2> {
  using T = quor_rtl_engine::simulation_v2::RtlSimulationClockV2;
  static constexpr auto json = record<T>("RtlSimulationClockV2", field<&T::port>("port"),
                                         field<&T::period_ps>("periodPs"), field<&T::phase_ps>("phasePs"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation_v2::RtlSimulationTimedValueV2> {
  using T = quor_rtl_engine::simulation_v2::RtlSimulationTimedValueV2;
  static constexpr auto json = record<T>("RtlSimulationTimedValueV2", field<&T::time_ps>("timePs"),
                                         field<&T::value_lsb0>("valueLsb0"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation_v2::RtlSimulationResetV2> {
  using T = quor_rtl_engine::simulation_v2::RtlSimulationResetV2;
  static constexpr auto json = record<T>("RtlSimulationResetV2", field<&T::port>("port"),
                                         field<&T::active_level>("activeLevel"), field<&T::changes>("changes"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation_v2::RtlSimulationInputScheduleV2> {
  using T = quor_rtl_engine::simulation_v2::RtlSimulationInputScheduleV2;
  static constexpr auto json =
      record<T>("RtlSimulationInputScheduleV2", field<&T::port>("port"), field<&T::changes>("changes"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation_v2::RtlSimulationLimitsV2> {
  using T = quor_rtl_engine::simulation_v2::RtlSimulationLimitsV2;
  static constexpr auto json =
      record<T>("RtlSimulationLimitsV2", field<&T::max_cycles_per_clock>("maxCyclesPerClock"),
                field<&T::max_time_ps>("maxTimePs"), field<&T::max_events>("maxEvents"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation_v2::RtlSimulationRequestV2> {
  using T = quor_rtl_engine::simulation_v2::RtlSimulationRequestV2;
  static constexpr auto json = record<T>(
      "RtlSimulationRequestV2", field<&T::top>("top"), field<&T::sources>("sources"), field<&T::clocks>("clocks"),
      field<&T::resets>("resets").defaulted(), field<&T::input_schedules>("inputSchedules").defaulted(),
      field<&T::initial_register_values>("initialRegisterValues"), field<&T::limits>("limits"));
};
