#pragma once
// The documents of simulate v1: admission, preflight (with its port,
// register and support records), the receipt with its three artifacts,
// the summary and the provenance. Keys are written in field order.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "rtl_engine/simulation/bit_json.hpp"
#include "rtl_engine/simulation/trace_report_json.hpp"

namespace quor_rtl_engine::simulation {

inline constexpr std::string_view kAdmissionSchema = "tessavirn.rtl.simulation-admission.v1";
inline constexpr std::string_view kPreflightSchema = "tessavirn.rtl.simulation-preflight.v1";
inline constexpr std::string_view kSummarySchema = "tessavirn.rtl.simulation-summary.v1";
inline constexpr std::string_view kReceiptSchema = "tessavirn.rtl.simulation-receipt.v1";
inline constexpr std::string_view kArtifactSchema = "tessavirn.rtl.simulation-artifact.v1";
inline constexpr std::string_view kWaveformSchema = "tessavirn.rtl.simulation-waveform.v1";
inline constexpr std::string_view kExecutionModel = "native-synth-to-logic-netlist-2-event-step";
inline constexpr std::string_view kSynthImplementationId = "rtl-engine-native-p3-r61";
inline constexpr std::string_view kTraceArtifactId = "rtl-simulation-trace";
inline constexpr std::string_view kWaveformArtifactId = "rtl-simulation-waveform";
inline constexpr std::string_view kSummaryArtifactId = "rtl-simulation-summary";
inline constexpr std::string_view kJsonMediaType = "application/json";
inline constexpr std::string_view kVcdMediaType = "text/x-vcd; charset=utf-8";

struct RtlSimulationAdmissionV1 {
  std::string schema;
  bool admitted = false;
  std::uint64_t source_count = 0;
  std::uint64_t source_bytes = 0;
  std::uint64_t cycle_count = 0;
  std::uint64_t transition_step_count = 0;
  std::uint64_t simulated_time_ps = 0;
  std::uint64_t hard_max_cycles = 0;
  std::uint64_t hard_max_time_ps = 0;
  std::string execution_model;
  bool operator==(const RtlSimulationAdmissionV1&) const = default;
};

struct RtlSimulationPortV1 {
  std::string name;
  std::uint64_t width = 0;
  std::uint64_t offset_lsb0 = 0;
  bool operator==(const RtlSimulationPortV1&) const = default;
};

struct RtlSimulationRegisterV1 {
  std::uint32_t cell_id = 0;
  std::string name;
  bool operator==(const RtlSimulationRegisterV1&) const = default;
};

struct RtlSimulationSupportV1 {
  bool two_state_only = true;
  std::string timing_model;
  bool external_tool = false;
  std::vector<std::string> supported_constructs;
  std::vector<std::string> unsupported_constructs;
  bool operator==(const RtlSimulationSupportV1&) const = default;

  // The fixed statement every preflight carries.
  static RtlSimulationSupportV1 statement();
};

struct RtlSimulationPreflightV1 {
  std::string schema;
  bool admitted = false;
  std::string top;
  std::string input_sha256;
  std::string netlist_content_sha256;
  std::string synth_report_schema;
  std::vector<RtlSimulationPortV1> input_ports;
  std::vector<RtlSimulationPortV1> output_ports;
  std::vector<RtlSimulationRegisterV1> registers;
  std::uint64_t cycle_count = 0;
  std::uint64_t transition_step_count = 0;
  std::uint64_t simulated_time_ps = 0;
  std::uint64_t stored_bit_count = 0;
  RtlSimulationSupportV1 support;
  bool operator==(const RtlSimulationPreflightV1&) const = default;
};

struct RtlSimulationSummaryV1 {
  std::string schema;
  std::string top;
  std::uint64_t cycle_count = 0;
  std::uint64_t transition_step_count = 0;
  std::uint64_t simulated_time_ps = 0;
  std::uint64_t input_bit_count = 0;
  std::uint64_t output_bit_count = 0;
  std::uint64_t register_count = 0;
  std::map<std::string, BitList> final_outputs_lsb0;
  std::map<std::string, bool> final_register_values;
  std::string trace_content_sha256;
  std::string waveform_content_sha256;
  bool operator==(const RtlSimulationSummaryV1&) const = default;
};

// One envelope per payload type: the trace report, the VCD text or the summary.
template <class P>
struct RtlSimulationArtifactV1 {
  std::string schema;
  std::string artifact_id;
  std::string artifact_schema;
  std::string media_type;
  std::string content_sha256;
  std::uint64_t size_bytes = 0;
  P payload;
  bool operator==(const RtlSimulationArtifactV1&) const = default;
};

struct RtlSimulationProvenanceV1 {
  std::string synth_implementation_id;
  std::string synth_report_schema;
  std::string source_bundle_sha256;
  std::string netlist_content_sha256;
  std::string event_sim_implementation_id;
  std::string event_sim_semantics_id;
  bool external_tool = false;
  bool operator==(const RtlSimulationProvenanceV1&) const = default;
};

struct RtlSimulationReceiptV1 {
  std::string schema;
  RtlSimulationPreflightV1 preflight;
  RtlSimulationArtifactV1<event_sim::EventSimTraceReport> trace_artifact;
  RtlSimulationArtifactV1<std::string> waveform_artifact;
  RtlSimulationArtifactV1<RtlSimulationSummaryV1> summary_artifact;
  RtlSimulationProvenanceV1 provenance;
  bool operator==(const RtlSimulationReceiptV1&) const = default;
};

// Written forms: the admission and preflight as the admit and preflight
// verbs print them (indented two spaces a level), the receipt compact.
std::string admission_indented_json(const RtlSimulationAdmissionV1& admission);
std::string preflight_indented_json(const RtlSimulationPreflightV1& preflight);
std::string preflight_compact_json(const RtlSimulationPreflightV1& preflight);
std::string receipt_compact_json(const RtlSimulationReceiptV1& receipt);
std::string summary_compact_json(const RtlSimulationSummaryV1& summary);
std::string trace_report_compact_json(const event_sim::EventSimTraceReport& report);

}  // namespace quor_rtl_engine::simulation

template <>
struct quor_json::Describe<quor_rtl_engine::simulation::RtlSimulationAdmissionV1> {
  using T = quor_rtl_engine::simulation::RtlSimulationAdmissionV1;
  static constexpr auto json = record<T>(
      "RtlSimulationAdmissionV1", field<&T::schema>("schema"), field<&T::admitted>("admitted"),
      field<&T::source_count>("sourceCount"), field<&T::source_bytes>("sourceBytes"),
      field<&T::cycle_count>("cycleCount"), field<&T::transition_step_count>("transitionStepCount"),
      field<&T::simulated_time_ps>("simulatedTimePs"), field<&T::hard_max_cycles>("hardMaxCycles"),
      field<&T::hard_max_time_ps>("hardMaxTimePs"), field<&T::execution_model>("executionModel"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation::RtlSimulationPortV1> {
  using T = quor_rtl_engine::simulation::RtlSimulationPortV1;
  static constexpr auto json = record<T>("RtlSimulationPortV1", field<&T::name>("name"), field<&T::width>("width"),
                                         field<&T::offset_lsb0>("offsetLsb0"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation::RtlSimulationRegisterV1> {
  using T = quor_rtl_engine::simulation::RtlSimulationRegisterV1;
  static constexpr auto json =
      record<T>("RtlSimulationRegisterV1", field<&T::cell_id>("cellId"), field<&T::name>("name"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation::RtlSimulationSupportV1> {
  using T = quor_rtl_engine::simulation::RtlSimulationSupportV1;
  static constexpr auto json = record<T>(
      "RtlSimulationSupportV1", field<&T::two_state_only>("twoStateOnly"), field<&T::timing_model>("timingModel"),
      field<&T::external_tool>("externalTool"), field<&T::supported_constructs>("supportedConstructs"),
      field<&T::unsupported_constructs>("unsupportedConstructs"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation::RtlSimulationPreflightV1> {
  using T = quor_rtl_engine::simulation::RtlSimulationPreflightV1;
  static constexpr auto json = record<T>(
      "RtlSimulationPreflightV1", field<&T::schema>("schema"), field<&T::admitted>("admitted"),
      field<&T::top>("top"), field<&T::input_sha256>("inputSha256"),
      field<&T::netlist_content_sha256>("netlistContentSha256"), field<&T::synth_report_schema>("synthReportSchema"),
      field<&T::input_ports>("inputPorts"), field<&T::output_ports>("outputPorts"),
      field<&T::registers>("registers"), field<&T::cycle_count>("cycleCount"),
      field<&T::transition_step_count>("transitionStepCount"), field<&T::simulated_time_ps>("simulatedTimePs"),
      field<&T::stored_bit_count>("storedBitCount"), field<&T::support>("support"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation::RtlSimulationSummaryV1> {
  using T = quor_rtl_engine::simulation::RtlSimulationSummaryV1;
  static constexpr auto json = record<T>(
      "RtlSimulationSummaryV1", field<&T::schema>("schema"), field<&T::top>("top"),
      field<&T::cycle_count>("cycleCount"), field<&T::transition_step_count>("transitionStepCount"),
      field<&T::simulated_time_ps>("simulatedTimePs"), field<&T::input_bit_count>("inputBitCount"),
      field<&T::output_bit_count>("outputBitCount"), field<&T::register_count>("registerCount"),
      field<&T::final_outputs_lsb0>("finalOutputsLsb0").codec<quor_rtl_engine::simulation::BitMapCodec>(),
      field<&T::final_register_values>("finalRegisterValues"),
      field<&T::trace_content_sha256>("traceContentSha256"),
      field<&T::waveform_content_sha256>("waveformContentSha256"));
};
template <class P>
struct quor_json::Describe<quor_rtl_engine::simulation::RtlSimulationArtifactV1<P>> {
  using T = quor_rtl_engine::simulation::RtlSimulationArtifactV1<P>;
  static constexpr auto json = record<T>(
      "RtlSimulationArtifactV1", field<&T::schema>("schema"), field<&T::artifact_id>("artifactId"),
      field<&T::artifact_schema>("artifactSchema"), field<&T::media_type>("mediaType"),
      field<&T::content_sha256>("contentSha256"), field<&T::size_bytes>("sizeBytes"), field<&T::payload>("payload"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation::RtlSimulationProvenanceV1> {
  using T = quor_rtl_engine::simulation::RtlSimulationProvenanceV1;
  static constexpr auto json = record<T>(
      "RtlSimulationProvenanceV1", field<&T::synth_implementation_id>("synthImplementationId"),
      field<&T::synth_report_schema>("synthReportSchema"), field<&T::source_bundle_sha256>("sourceBundleSha256"),
      field<&T::netlist_content_sha256>("netlistContentSha256"),
      field<&T::event_sim_implementation_id>("eventSimImplementationId"),
      field<&T::event_sim_semantics_id>("eventSimSemanticsId"), field<&T::external_tool>("externalTool"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation::RtlSimulationReceiptV1> {
  using T = quor_rtl_engine::simulation::RtlSimulationReceiptV1;
  static constexpr auto json = record<T>(
      "RtlSimulationReceiptV1", field<&T::schema>("schema"), field<&T::preflight>("preflight"),
      field<&T::trace_artifact>("traceArtifact"), field<&T::waveform_artifact>("waveformArtifact"),
      field<&T::summary_artifact>("summaryArtifact"), field<&T::provenance>("provenance"));
};
