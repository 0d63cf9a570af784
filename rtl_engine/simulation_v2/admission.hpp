#pragma once
// What the simulator publishes about itself (capabilities and the support
// contract) and the gate every request passes before any synthesis.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "rtl_engine/simulation_v2/error.hpp"
#include "rtl_engine/simulation_v2/request.hpp"

namespace quor_rtl_engine::simulation_v2 {

inline constexpr std::string_view kOperationId = "tessavirn.rtl.simulate.v2";
inline constexpr std::string_view kCapabilitiesSchema = "tessavirn.rtl.simulation-capabilities.v2";
inline constexpr std::string_view kAdmissionSchema = "tessavirn.rtl.simulation-admission.v2";
inline constexpr std::string_view kExecutionModel = "native-synth-to-logic-netlist-2-four-state-time-event";

inline constexpr std::uint64_t kHardMaxClocks = 32;
inline constexpr std::uint64_t kHardMaxCyclesPerClock = 32768;
inline constexpr std::uint64_t kHardMaxTimePs = 1000000000000ULL;
inline constexpr std::uint64_t kHardMaxEvents = 65536;
inline constexpr std::uint64_t kHardMaxStoredValues = 4194304;
inline constexpr std::uint64_t kMaxSources = 4096;
inline constexpr std::uint64_t kMaxSourceBytes = 268435456;
inline constexpr std::uint64_t kMaxResets = 32;
inline constexpr std::uint64_t kMaxInitialRegisterValues = 1000000;
inline constexpr std::uint64_t kMaxClockPeriodPs = 1000000000;

struct RtlSimulationSupportV2 {
  bool four_state_values = true;
  bool multi_clock = true;
  std::string deterministic_event_order;
  std::string timing_model;
  bool external_tool = false;
  std::vector<std::string> supported_constructs;
  std::vector<std::string> unsupported_constructs;
  bool operator==(const RtlSimulationSupportV2&) const = default;
};

struct RtlSimulationCapabilitiesV2 {
  std::string schema;
  std::string operation_id;
  std::uint32_t request_version = 1;
  std::uint64_t hard_max_clocks = kHardMaxClocks;
  std::uint64_t hard_max_cycles_per_clock = kHardMaxCyclesPerClock;
  std::uint64_t hard_max_time_ps = kHardMaxTimePs;
  std::uint64_t hard_max_events = kHardMaxEvents;
  std::uint64_t hard_max_stored_values = kHardMaxStoredValues;
  RtlSimulationSupportV2 support;
  bool operator==(const RtlSimulationCapabilitiesV2&) const = default;
};

struct RtlSimulationAdmissionV2 {
  std::string schema;
  bool admitted = true;
  std::uint64_t source_count = 0;
  std::uint64_t source_bytes = 0;
  std::uint64_t clock_count = 0;
  std::uint64_t reset_count = 0;
  std::map<std::string, std::uint64_t> per_clock_cycles;
  std::uint64_t scheduled_event_count = 0;
  std::uint64_t simulated_time_ps = 0;
  std::uint64_t hard_max_cycles_per_clock = kHardMaxCyclesPerClock;
  std::uint64_t hard_max_time_ps = kHardMaxTimePs;
  std::uint64_t hard_max_events = kHardMaxEvents;
  std::string execution_model;
  bool operator==(const RtlSimulationAdmissionV2&) const = default;
};

RtlSimulationSupportV2 support_contract();
RtlSimulationCapabilitiesV2 capabilities();
SimResult<RtlSimulationAdmissionV2> admit(const RtlSimulationRequestV2& request);

// The one-bit flag is set for resets, whose every value has exactly one bit.
SimStatus validate_schedule(std::string_view port, const std::vector<RtlSimulationTimedValueV2>& changes,
                            std::uint64_t max_time_ps, bool one_bit);

std::string capabilities_indented_json(const RtlSimulationCapabilitiesV2& c);
std::string admission_indented_json(const RtlSimulationAdmissionV2& a);
quor_json::Result<RtlSimulationSupportV2> read_support(quor_base::ByteView bytes);

}  // namespace quor_rtl_engine::simulation_v2

template <>
struct quor_json::Describe<quor_rtl_engine::simulation_v2::RtlSimulationSupportV2> {
  using T = quor_rtl_engine::simulation_v2::RtlSimulationSupportV2;
  static constexpr auto json = record<T>(
      "RtlSimulationSupportV2", field<&T::four_state_values>("fourStateValues"), field<&T::multi_clock>("multiClock"),
      field<&T::deterministic_event_order>("deterministicEventOrder"), field<&T::timing_model>("timingModel"),
      field<&T::external_tool>("externalTool"), field<&T::supported_constructs>("supportedConstructs"),
      field<&T::unsupported_constructs>("unsupportedConstructs"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation_v2::RtlSimulationCapabilitiesV2> {
  using T = quor_rtl_engine::simulation_v2::RtlSimulationCapabilitiesV2;
  static constexpr auto json = record<T>(
      "RtlSimulationCapabilitiesV2", field<&T::schema>("schema"), field<&T::operation_id>("operationId"),
      field<&T::request_version>("requestVersion"), field<&T::hard_max_clocks>("hardMaxClocks"),
      field<&T::hard_max_cycles_per_clock>("hardMaxCyclesPerClock"), field<&T::hard_max_time_ps>("hardMaxTimePs"),
      field<&T::hard_max_events>("hardMaxEvents"), field<&T::hard_max_stored_values>("hardMaxStoredValues"),
      field<&T::support>("support"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation_v2::RtlSimulationAdmissionV2> {
  using T = quor_rtl_engine::simulation_v2::RtlSimulationAdmissionV2;
  static constexpr auto json = record<T>(
      "RtlSimulationAdmissionV2", field<&T::schema>("schema"), field<&T::admitted>("admitted"),
      field<&T::source_count>("sourceCount"), field<&T::source_bytes>("sourceBytes"),
      field<&T::clock_count>("clockCount"), field<&T::reset_count>("resetCount"),
      field<&T::per_clock_cycles>("perClockCycles"), field<&T::scheduled_event_count>("scheduledEventCount"),
      field<&T::simulated_time_ps>("simulatedTimePs"), field<&T::hard_max_cycles_per_clock>("hardMaxCyclesPerClock"),
      field<&T::hard_max_time_ps>("hardMaxTimePs"), field<&T::hard_max_events>("hardMaxEvents"),
      field<&T::execution_model>("executionModel"));
};
