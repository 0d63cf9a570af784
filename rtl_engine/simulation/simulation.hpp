#pragma once
// Simulate v1: admission of a request against the hard limits, preparation
// (native synthesis, compilation, layout, control and stimulus checks, input
// frames), and execution (event-step trace, VCD waveform, summary, receipt).
// Pure functions of their inputs on the caller's thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl_engine/simulation/documents.hpp"
#include "rtl_engine/simulation/error.hpp"
#include "rtl_engine/simulation/event_sim.hpp"
#include "rtl_engine/simulation/request.hpp"

namespace quor_rtl_engine::simulation {

inline constexpr std::uint64_t kMaxSources = 4096;
inline constexpr std::uint64_t kMaxSourceBytes = 268435456;
inline constexpr std::uint64_t kMaxControlNameBytes = 1024;
inline constexpr std::uint64_t kMinClockPeriodPs = 2;
inline constexpr std::uint64_t kMaxClockPeriodPs = 1000000000;
inline constexpr std::uint64_t kHardMaxCycles = 32768;
inline constexpr std::uint64_t kHardMaxTimePs = 1000000000000;
inline constexpr std::uint64_t kMaxSignalNameBytes = 1024;
inline constexpr std::uint64_t kMaxRegisterNameBytes = 1024;
inline constexpr std::uint64_t kMaxStoredTraceBits = 4194304;
inline constexpr std::uint64_t kMaxWaveformBytes = 16777216;

[[nodiscard]] RtlSimulationResult<RtlSimulationAdmissionV1> admit(const RtlSimulationRequestV1& request);
// `role` is "clock" or "reset".
[[nodiscard]] RtlSimulationResult<void> validate_control_name(std::string_view role, std::string_view name);

struct PreparedSimulation {
  std::string top;
  std::string input_sha256;
  std::string netlist_content_sha256;
  std::string synth_report_schema;
  event_sim::EventSimProgram program;
  std::vector<RtlSimulationPortV1> input_ports;
  std::vector<RtlSimulationPortV1> output_ports;
  std::vector<RtlSimulationRegisterV1> registers;
  BitList initial_frame;
  BitList initial_register_values;
  std::vector<BitList> frames;  // a rising and a falling frame per cycle
  std::uint64_t cycle_count = 0;
  std::uint64_t simulated_time_ps = 0;
  std::uint64_t clock_period_ps = 0;
  std::uint64_t stored_trace_bits = 0;
};

[[nodiscard]] RtlSimulationResult<PreparedSimulation> prepare(RtlSimulationRequestV1 request);
RtlSimulationPreflightV1 preflight_from(const PreparedSimulation& prepared);
[[nodiscard]] RtlSimulationResult<RtlSimulationReceiptV1> execute(RtlSimulationRequestV1 request);

// Pieces of preparation, exposed for their own checks.
[[nodiscard]] RtlSimulationResult<std::vector<RtlSimulationPortV1>> port_layout(
    const std::vector<quor_eda_artifacts::LogicPort>& ports, quor_eda_artifacts::LogicPortDirection direction);
[[nodiscard]] RtlSimulationResult<quor_eda_artifacts::LogicBit> scalar_input_bit(
    const std::vector<quor_eda_artifacts::LogicPort>& ports, std::string_view name, std::string_view role);
[[nodiscard]] RtlSimulationResult<void> validate_sequential_controls(
    const std::vector<quor_eda_artifacts::LogicCell>& cells, const quor_eda_artifacts::LogicBit& clock,
    const std::optional<RtlSimulationResetV1>& reset, const std::optional<quor_eda_artifacts::LogicBit>& reset_bit);
[[nodiscard]] RtlSimulationResult<BitList> input_frame(const std::vector<RtlSimulationPortV1>& input_ports,
                                                       const std::map<std::string, BitList>& inputs,
                                                       std::string_view clock_name, bool clock_level,
                                                       const std::optional<RtlSimulationResetV1>& reset,
                                                       bool reset_asserted);

// The waveform's reference form of a name: ASCII letters, digits, '_' and
// '$' stay, every other character (whatever its UTF-8 length) becomes one
// '_', and an empty name becomes "_".
std::string vcd_reference(std::string_view name);

}  // namespace quor_rtl_engine::simulation
