#include "rtl_engine/simulation_v2/documents.hpp"

#include <new>

namespace quor_rtl_engine::simulation_v2 {

using E = RtlSimulationV2Error;

namespace {

template <class P>
SimResult<std::string> canonical_bytes(const P& payload) {
  try {
    return quor_json::to_compact(payload);
  } catch (const std::bad_alloc&) {
    return std::unexpected(E::json("out of memory"));
  } catch (const std::length_error&) {
    return std::unexpected(E::json("out of memory"));
  }
}

template <class P>
SimResult<RtlSimulationArtifactV1<P>> make_json_artifact(P payload, std::string_view id, std::string_view schema) {
  auto bytes = canonical_bytes(payload);
  if (!bytes) return std::unexpected(bytes.error());
  RtlSimulationArtifactV1<P> a;
  a.schema = kArtifactSchema;
  a.artifact_id = id;
  a.artifact_schema = schema;
  a.media_type = kJsonMediaType;
  a.content_sha256 = sha256_hex(*bytes);
  a.size_bytes = bytes->size();
  a.payload = std::move(payload);
  return a;
}

// The record fields of an artifact against the payload bytes.
template <class P>
bool artifact_binds(const RtlSimulationArtifactV1<P>& a, std::string_view id, std::string_view schema,
                    std::string_view media_type, std::string_view bytes) {
  return a.schema == kArtifactSchema && a.artifact_id == id && a.artifact_schema == schema &&
         a.media_type == media_type && a.size_bytes == bytes.size() && a.content_sha256 == sha256_hex(bytes);
}

}  // namespace

SimResult<RtlSimulationArtifactV1<RtlSimulationTraceV2>> json_artifact(RtlSimulationTraceV2 trace) {
  return make_json_artifact(std::move(trace), kTraceArtifactId, kTraceSchema);
}
SimResult<RtlSimulationArtifactV1<RtlSimulationSummaryV2>> json_artifact(RtlSimulationSummaryV2 summary) {
  return make_json_artifact(std::move(summary), kSummaryArtifactId, kSummarySchema);
}

RtlSimulationArtifactV1<std::string> text_artifact(std::string vcd) {
  RtlSimulationArtifactV1<std::string> a;
  a.schema = kArtifactSchema;
  a.artifact_id = kWaveformArtifactId;
  a.artifact_schema = kWaveformSchema;
  a.media_type = kVcdMediaType;
  a.content_sha256 = sha256_hex(vcd);
  a.size_bytes = vcd.size();
  a.payload = std::move(vcd);
  return a;
}

SimStatus validate_receipt(const RtlSimulationReceiptV2& r) {
  const auto& pf = r.preflight;
  if (r.schema != kReceiptSchema || pf.schema != kPreflightSchema || !pf.admitted)
    return std::unexpected(E::invalid_receipt("schema or admission"));
  {
    auto bytes = canonical_bytes(r.trace_artifact.payload);
    if (!bytes) return std::unexpected(bytes.error());
    if (!artifact_binds(r.trace_artifact, kTraceArtifactId, kTraceSchema, kJsonMediaType, *bytes))
      return std::unexpected(E::invalid_receipt("artifact binding"));
  }
  if (!artifact_binds(r.waveform_artifact, kWaveformArtifactId, kWaveformSchema, kVcdMediaType,
                      r.waveform_artifact.payload))
    return std::unexpected(E::invalid_receipt("artifact binding"));
  {
    auto bytes = canonical_bytes(r.summary_artifact.payload);
    if (!bytes) return std::unexpected(bytes.error());
    if (!artifact_binds(r.summary_artifact, kSummaryArtifactId, kSummarySchema, kJsonMediaType, *bytes))
      return std::unexpected(E::invalid_receipt("artifact binding"));
  }
  const auto& trace = r.trace_artifact.payload;
  if (trace.schema != kTraceSchema || trace.implementation_id != kEventSimImplementationId ||
      trace.semantics_id != kEventSimSemanticsId || trace.netlist_content_sha256 != pf.netlist_content_sha256 ||
      trace.sample_count != trace.samples.size() || trace.sample_count != pf.sample_count ||
      trace.scheduled_event_count != pf.scheduled_event_count || trace.stored_value_count != pf.stored_value_count)
    return std::unexpected(E::invalid_receipt("trace binding"));
  if (trace.sample_count == 0) return std::unexpected(E::invalid_receipt("empty trace"));
  for (std::size_t i = 0; i < trace.samples.size(); ++i) {
    const auto& s = trace.samples[i];
    const bool ordered = s.ordinal == i && s.time_ps <= pf.simulated_time_ps &&
                         (i == 0 || s.time_ps > trace.samples[i - 1].time_ps);
    if (!ordered) return std::unexpected(E::invalid_receipt("trace ordering"));
  }
  const auto& summary = r.summary_artifact.payload;
  const auto& last = trace.samples.back();
  if (summary.schema != kSummarySchema || summary.per_clock_cycles != pf.per_clock_cycles ||
      summary.scheduled_event_count != trace.scheduled_event_count || summary.sample_count != trace.sample_count ||
      summary.simulated_time_ps != pf.simulated_time_ps || summary.final_outputs_lsb0 != last.outputs_lsb0 ||
      summary.final_register_values != last.register_values ||
      summary.trace_content_sha256 != r.trace_artifact.content_sha256 ||
      summary.waveform_content_sha256 != r.waveform_artifact.content_sha256)
    return std::unexpected(E::invalid_receipt("summary binding"));
  const auto& pv = r.provenance;
  if (pv.synth_implementation_id != kSynthImplementationId || pv.synth_report_schema != pf.synth_report_schema ||
      pv.source_bundle_sha256 != pf.input_sha256 || pv.netlist_content_sha256 != pf.netlist_content_sha256 ||
      pv.event_sim_implementation_id != kEventSimImplementationId ||
      pv.event_sim_semantics_id != kEventSimSemanticsId || pv.external_tool)
    return std::unexpected(E::invalid_receipt("provenance binding"));
  return {};
}

std::string RtlSimulationReceiptV2::write_json() const { return quor_json::to_compact(*this); }
quor_json::Result<RtlSimulationReceiptV2> RtlSimulationReceiptV2::read_json(quor_base::ByteView bytes) {
  return quor_json::read<RtlSimulationReceiptV2>(bytes);
}

}  // namespace quor_rtl_engine::simulation_v2
