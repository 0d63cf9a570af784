#pragma once
// The documents of a finished run: trace, summary, the artifact records that
// bind them by size and digest, the provenance and the receipt.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rtl_engine/simulation_v2/error.hpp"
#include "rtl_engine/simulation_v2/prepare.hpp"

namespace quor_rtl_engine::simulation_v2 {

inline constexpr std::string_view kTraceSchema = "tessavirn.rtl.simulation-trace.v2";
inline constexpr std::string_view kSummarySchema = "tessavirn.rtl.simulation-summary.v2";
inline constexpr std::string_view kWaveformSchema = "tessavirn.rtl.simulation-waveform.v2";
inline constexpr std::string_view kReceiptSchema = "tessavirn.rtl.simulation-receipt.v2";
inline constexpr std::string_view kArtifactSchema = "tessavirn.rtl.simulation-artifact.v2";
inline constexpr std::string_view kTraceArtifactId = "rtl-simulation-v2-trace";
inline constexpr std::string_view kWaveformArtifactId = "rtl-simulation-v2-waveform";
inline constexpr std::string_view kSummaryArtifactId = "rtl-simulation-v2-summary";
inline constexpr std::string_view kJsonMediaType = "application/json";
inline constexpr std::string_view kVcdMediaType = "text/x-vcd; charset=utf-8";
inline constexpr std::string_view kEventSimImplementationId = "rtl-engine-four-state-event-scheduler-r1";
inline constexpr std::string_view kEventSimSemanticsId =
    "four-state-multiclock-inputs-before-clock-simultaneous-nba-v2";
inline constexpr std::string_view kSynthImplementationId = "rtl-engine-native-p3-r61";

using NamedValueLists = std::map<std::string, ValueList>;
using NamedValues = std::map<std::string, RtlLogicValueV2>;

struct RtlSimulationTraceSampleV2 {
  std::uint64_t ordinal = 0;
  std::uint64_t time_ps = 0;
  NamedValueLists transitions_lsb0;
  std::vector<std::string> rising_clocks;
  NamedValueLists inputs_lsb0;
  NamedValueLists outputs_lsb0;
  NamedValues register_values;
  bool operator==(const RtlSimulationTraceSampleV2&) const = default;
};

struct RtlSimulationTraceV2 {
  std::string schema;
  std::string implementation_id;
  std::string semantics_id;
  std::string netlist_content_sha256;
  std::uint64_t scheduled_event_count = 0;
  std::uint64_t sample_count = 0;
  std::uint64_t stored_value_count = 0;
  NamedValueLists initial_inputs_lsb0;
  NamedValues initial_register_values;
  std::vector<RtlSimulationTraceSampleV2> samples;
  bool operator==(const RtlSimulationTraceV2&) const = default;
};

struct RtlSimulationSummaryV2 {
  std::string schema;
  std::string top;
  std::uint64_t clock_count = 0;
  std::map<std::string, std::uint64_t> per_clock_cycles;
  std::uint64_t scheduled_event_count = 0;
  std::uint64_t sample_count = 0;
  std::uint64_t simulated_time_ps = 0;
  std::uint64_t input_bit_count = 0;
  std::uint64_t output_bit_count = 0;
  std::uint64_t register_count = 0;
  NamedValueLists final_outputs_lsb0;
  NamedValues final_register_values;
  std::string trace_content_sha256;
  std::string waveform_content_sha256;
  bool operator==(const RtlSimulationSummaryV2&) const = default;
};

// The artifact record is the two-state simulator's; the values a four-state
// receipt puts in it (schema, ids, media types) are its own.
using simulation::RtlSimulationArtifactV1;

struct RtlSimulationProvenanceV2 {
  std::string synth_implementation_id;
  std::string synth_report_schema;
  std::string source_bundle_sha256;
  std::string netlist_content_sha256;
  std::string event_sim_implementation_id;
  std::string event_sim_semantics_id;
  bool external_tool = false;
  bool operator==(const RtlSimulationProvenanceV2&) const = default;
};

struct RtlSimulationReceiptV2 {
  std::string schema;
  RtlSimulationPreflightV2 preflight;
  RtlSimulationArtifactV1<RtlSimulationTraceV2> trace_artifact;
  RtlSimulationArtifactV1<std::string> waveform_artifact;
  RtlSimulationArtifactV1<RtlSimulationSummaryV2> summary_artifact;
  RtlSimulationProvenanceV2 provenance;
  bool operator==(const RtlSimulationReceiptV2&) const = default;

  std::string write_json() const;
  static quor_json::Result<RtlSimulationReceiptV2> read_json(quor_base::ByteView bytes);
};

SimResult<RtlSimulationArtifactV1<RtlSimulationTraceV2>> json_artifact(RtlSimulationTraceV2 trace);
SimResult<RtlSimulationArtifactV1<RtlSimulationSummaryV2>> json_artifact(RtlSimulationSummaryV2 summary);
RtlSimulationArtifactV1<std::string> text_artifact(std::string vcd);

// The first broken binding of a receipt, or success.
SimStatus validate_receipt(const RtlSimulationReceiptV2& receipt);

}  // namespace quor_rtl_engine::simulation_v2

template <>
struct quor_json::Describe<quor_rtl_engine::simulation_v2::RtlSimulationTraceSampleV2> {
  using T = quor_rtl_engine::simulation_v2::RtlSimulationTraceSampleV2;
  static constexpr auto json = record<T>(
      "RtlSimulationTraceSampleV2", field<&T::ordinal>("ordinal"), field<&T::time_ps>("timePs"),
      field<&T::transitions_lsb0>("transitionsLsb0"), field<&T::rising_clocks>("risingClocks"),
      field<&T::inputs_lsb0>("inputsLsb0"), field<&T::outputs_lsb0>("outputsLsb0"),
      field<&T::register_values>("registerValues"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation_v2::RtlSimulationTraceV2> {
  using T = quor_rtl_engine::simulation_v2::RtlSimulationTraceV2;
  static constexpr auto json = record<T>(
      "RtlSimulationTraceV2", field<&T::schema>("schema"), field<&T::implementation_id>("implementationId"),
      field<&T::semantics_id>("semanticsId"), field<&T::netlist_content_sha256>("netlistContentSha256"),
      field<&T::scheduled_event_count>("scheduledEventCount"), field<&T::sample_count>("sampleCount"),
      field<&T::stored_value_count>("storedValueCount"), field<&T::initial_inputs_lsb0>("initialInputsLsb0"),
      field<&T::initial_register_values>("initialRegisterValues"), field<&T::samples>("samples"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation_v2::RtlSimulationSummaryV2> {
  using T = quor_rtl_engine::simulation_v2::RtlSimulationSummaryV2;
  static constexpr auto json = record<T>(
      "RtlSimulationSummaryV2", field<&T::schema>("schema"), field<&T::top>("top"),
      field<&T::clock_count>("clockCount"), field<&T::per_clock_cycles>("perClockCycles"),
      field<&T::scheduled_event_count>("scheduledEventCount"), field<&T::sample_count>("sampleCount"),
      field<&T::simulated_time_ps>("simulatedTimePs"), field<&T::input_bit_count>("inputBitCount"),
      field<&T::output_bit_count>("outputBitCount"), field<&T::register_count>("registerCount"),
      field<&T::final_outputs_lsb0>("finalOutputsLsb0"), field<&T::final_register_values>("finalRegisterValues"),
      field<&T::trace_content_sha256>("traceContentSha256"),
      field<&T::waveform_content_sha256>("waveformContentSha256"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation_v2::RtlSimulationProvenanceV2> {
  using T = quor_rtl_engine::simulation_v2::RtlSimulationProvenanceV2;
  static constexpr auto json = record<T>(
      "RtlSimulationProvenanceV2", field<&T::synth_implementation_id>("synthImplementationId"),
      field<&T::synth_report_schema>("synthReportSchema"), field<&T::source_bundle_sha256>("sourceBundleSha256"),
      field<&T::netlist_content_sha256>("netlistContentSha256"),
      field<&T::event_sim_implementation_id>("eventSimImplementationId"),
      field<&T::event_sim_semantics_id>("eventSimSemanticsId"), field<&T::external_tool>("externalTool"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::simulation_v2::RtlSimulationReceiptV2> {
  using T = quor_rtl_engine::simulation_v2::RtlSimulationReceiptV2;
  static constexpr auto json = record<T>(
      "RtlSimulationReceiptV2", field<&T::schema>("schema"), field<&T::preflight>("preflight"),
      field<&T::trace_artifact>("traceArtifact"), field<&T::waveform_artifact>("waveformArtifact"),
      field<&T::summary_artifact>("summaryArtifact"), field<&T::provenance>("provenance"));
};
