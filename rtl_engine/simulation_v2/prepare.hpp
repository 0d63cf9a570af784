#pragma once
// Preparation of a run: admission, synthesis to a "logic-netlist-2" netlist,
// the compiled four-state program, port and register layouts, control checks,
// the initial input frame and the event plan; and the preflight document.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "eda_artifacts/logic_netlist.hpp"
#include "rtl_engine/simulation/documents.hpp"
#include "rtl_engine/simulation_v2/admission.hpp"
#include "rtl_engine/simulation_v2/error.hpp"
#include "rtl_engine/simulation_v2/request.hpp"

namespace quor_rtl_engine::simulation_v2 {

inline constexpr std::string_view kPreflightSchema = "tessavirn.rtl.simulation-preflight.v2";
inline constexpr std::uint64_t kMaxNets = 1000000;
inline constexpr std::uint64_t kMaxCells = 1000000;
inline constexpr std::uint64_t kMaxPortBits = 1000000;

using quor_eda_artifacts::LogicBit;

enum class FourStateCellKind : std::uint8_t { Buf, Not, And, Or, Xor, Mux };

// Operands in the netlist's field order: a; a, b; select, when_false, when_true.
struct FourStateCellV2 {
  FourStateCellKind kind = FourStateCellKind::Buf;
  std::array<LogicBit, 3> operands{};
  std::uint64_t output = 0;
  bool operator==(const FourStateCellV2&) const = default;
};

struct FourStateResetV2 {
  LogicBit reset;
  quor_eda_artifacts::AsyncResetPolarity polarity = quor_eda_artifacts::AsyncResetPolarity::ActiveHigh;
  RtlLogicValueV2 value = RtlLogicValueV2::Zero;
  bool operator==(const FourStateResetV2&) const = default;
};

struct FourStateRegisterV2 {
  LogicBit clock;
  LogicBit d;
  std::uint64_t output = 0;
  std::optional<FourStateResetV2> reset;
  bool operator==(const FourStateRegisterV2&) const = default;
};

struct FourStateProgramV2 {
  std::string netlist_content_sha256;
  std::vector<std::uint64_t> input_nets;
  std::vector<LogicBit> output_operands;
  std::vector<FourStateCellV2> combinational_cells;
  std::vector<FourStateRegisterV2> register_records;
  std::uint64_t net_count = 0;
};

// The port and register records are the two-state simulator's: same keys,
// same record names, one reader and writer for both.
using simulation::RtlSimulationPortV1;
using simulation::RtlSimulationRegisterV1;

struct EventBucketV2 {
  std::map<std::string, ValueList> updates;
  bool operator==(const EventBucketV2&) const = default;
};

// Input port name to (offsetLsb0, width).
using InputPortIndex = std::map<std::string, std::pair<std::uint64_t, std::uint64_t>, std::less<>>;
using EventPlan = std::map<std::uint64_t, EventBucketV2>;

struct PreparedSimulationV2 {
  std::string top;
  std::string input_sha256;
  std::string netlist_content_sha256;
  std::string synth_report_schema;
  FourStateProgramV2 program;
  std::vector<RtlSimulationPortV1> input_ports;
  std::vector<RtlSimulationPortV1> output_ports;
  std::vector<RtlSimulationRegisterV1> registers;
  std::vector<RtlSimulationClockV2> clocks;
  ValueList initial_inputs;
  ValueList initial_register_values;
  InputPortIndex input_port_index;
  EventPlan event_plan;
  std::map<std::string, std::uint64_t> per_clock_cycles;
  std::uint64_t scheduled_event_count = 0;
  std::uint64_t simulated_time_ps = 0;
  std::uint64_t stored_value_count = 0;
};

struct RtlSimulationPreflightV2 {
  std::string schema;
  bool admitted = true;
  std::string top;
  std::string input_sha256;
  std::string netlist_content_sha256;
  std::string synth_report_schema;
  std::vector<RtlSimulationPortV1> input_ports;
  std::vector<RtlSimulationPortV1> output_ports;
  std::vector<RtlSimulationRegisterV1> registers;
  std::vector<RtlSimulationClockV2> clocks;
  std::map<std::string, std::uint64_t> per_clock_cycles;
  std::uint64_t scheduled_event_count = 0;
  std::uint64_t sample_count = 0;
  std::uint64_t simulated_time_ps = 0;
  std::uint64_t stored_value_count = 0;
  RtlSimulationSupportV2 support;
  bool operator==(const RtlSimulationPreflightV2&) const = default;

  std::string write_json() const;           // compact
  std::string write_indented_json() const;  // printed form
  static quor_json::Result<RtlSimulationPreflightV2> read_json(quor_base::ByteView bytes);
};

SimResult<PreparedSimulationV2> prepare(RtlSimulationRequestV2 request);
// Preparation from an already synthesised netlist (steps after synthesis).
SimResult<PreparedSimulationV2> prepare_netlist(RtlSimulationRequestV2 request,
                                                const RtlSimulationAdmissionV2& admission,
                                                const quor_eda_artifacts::LogicNetlist& netlist,
                                                std::string input_sha256, std::string netlist_content_sha256,
                                                std::string synth_report_schema);
RtlSimulationPreflightV2 preflight_from(const PreparedSimulationV2& prepared);

SimResult<std::vector<RtlSimulationPortV1>> port_layout(const std::vector<quor_eda_artifacts::LogicPort>& ports,
                                                        quor_eda_artifacts::LogicPortDirection direction);
SimResult<LogicBit> scalar_input_bit(const quor_eda_artifacts::LogicNetlist& netlist, std::string_view port,
                                     std::string_view kind_word);

// Copies `value` into the frame at the port's positions.
SimStatus write_port(ValueList& frame, const InputPortIndex& index, std::string_view port, const ValueList& value);
void add_schedule(EventPlan& plan, const std::string& port, const std::vector<RtlSimulationTimedValueV2>& changes);
SimStatus add_clock_events(EventPlan& plan, const RtlSimulationClockV2& clock, std::uint64_t max_time_ps);

}  // namespace quor_rtl_engine::simulation_v2

template <>
struct quor_json::Describe<quor_rtl_engine::simulation_v2::RtlSimulationPreflightV2> {
  using T = quor_rtl_engine::simulation_v2::RtlSimulationPreflightV2;
  static constexpr auto json = record<T>(
      "RtlSimulationPreflightV2", field<&T::schema>("schema"), field<&T::admitted>("admitted"),
      field<&T::top>("top"), field<&T::input_sha256>("inputSha256"),
      field<&T::netlist_content_sha256>("netlistContentSha256"), field<&T::synth_report_schema>("synthReportSchema"),
      field<&T::input_ports>("inputPorts"), field<&T::output_ports>("outputPorts"),
      field<&T::registers>("registers"), field<&T::clocks>("clocks"), field<&T::per_clock_cycles>("perClockCycles"),
      field<&T::scheduled_event_count>("scheduledEventCount"), field<&T::sample_count>("sampleCount"),
      field<&T::simulated_time_ps>("simulatedTimePs"), field<&T::stored_value_count>("storedValueCount"),
      field<&T::support>("support"));
};
