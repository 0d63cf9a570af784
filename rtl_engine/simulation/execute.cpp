#include "base/hash/sha256.hpp"
#include "base/num/checked.hpp"
#include "rtl_engine/simulation/simulation.hpp"

namespace quor_rtl_engine::simulation {

namespace num = quor_base::num;
using E = RtlSimulationError;

std::string vcd_reference(std::string_view name) {
  if (name.empty()) return "_";
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                      c == '$';
    if (keep) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    out.push_back('_');
    // One underscore per character: skip the continuation bytes of a
    // multi-byte UTF-8 sequence.
    while (i + 1 < name.size() && (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80 && c >= 0xC0) ++i;
  }
  return out;
}

namespace {

// The waveform text, bounded before every append.
class VcdBuffer {
 public:
  [[nodiscard]] RtlSimulationResult<void> push(std::string_view text) {
    auto len = num::add<std::uint64_t>(text_.size(), text.size());
    if (!len) return std::unexpected(E::overflow("waveform bytes"));
    if (*len > kMaxWaveformBytes) return std::unexpected(E::resource_limit("VCD waveform bytes", *len, kMaxWaveformBytes));
    if (text_.capacity() < *len) {
      // Geometric growth keeps appends amortised constant.
      const std::uint64_t want = std::max<std::uint64_t>(*len, std::min<std::uint64_t>(text_.capacity() * 2, kMaxWaveformBytes));
      if (!num::try_reserve(text_, want)) return std::unexpected(E::allocation("VCD waveform"));
    }
    text_.append(text);
    return {};
  }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

RtlSimulationResult<void> emit_port_values(VcdBuffer& vcd, char letter, const std::vector<RtlSimulationPortV1>& ports,
                                           const std::uint8_t* bits, std::string& line) {
  for (std::size_t k = 0; k < ports.size(); ++k) {
    const RtlSimulationPortV1& p = ports[k];
    line.clear();
    line.push_back('b');
    for (std::uint64_t i = p.width; i-- > 0;) line.push_back(bits[p.offset_lsb0 + i] ? '1' : '0');
    line.push_back(' ');
    line.push_back(letter);
    line += std::to_string(k);
    line.push_back('\n');
    if (auto r = vcd.push(line); !r) return r;
  }
  return {};
}

RtlSimulationResult<void> emit_register_values(VcdBuffer& vcd, const std::vector<RtlSimulationRegisterV1>& registers,
                                               const std::uint8_t* bits, std::string& line) {
  for (std::size_t k = 0; k < registers.size(); ++k) {
    line.clear();
    line.push_back(bits[k] ? '1' : '0');
    line.push_back('r');
    line += std::to_string(k);
    line.push_back('\n');
    if (auto r = vcd.push(line); !r) return r;
  }
  return {};
}

RtlSimulationResult<std::string> waveform_text(const PreparedSimulation& p, const event_sim::EventSimState& initial,
                                               const event_sim::EventSimTraceReport& trace) {
  VcdBuffer vcd;
#define QUOR_VCD_PUSH(expr)          \
  do {                               \
    auto r_ = (expr);                \
    if (!r_) return std::unexpected(r_.error()); \
  } while (0)
  QUOR_VCD_PUSH(vcd.push("$date\n  deterministic owned RTL simulation\n$end\n"));
  QUOR_VCD_PUSH(vcd.push("$version\n  quor-rtl-engine\n$end\n"));
  QUOR_VCD_PUSH(vcd.push("$timescale 1ps $end\n"));
  QUOR_VCD_PUSH(vcd.push("$scope module " + vcd_reference(p.top) + " $end\n"));
  for (std::size_t k = 0; k < p.input_ports.size(); ++k) {
    QUOR_VCD_PUSH(vcd.push("$var wire " + std::to_string(p.input_ports[k].width) + " i" + std::to_string(k) + " " +
                           vcd_reference(p.input_ports[k].name) + " $end\n"));
  }
  for (std::size_t k = 0; k < p.output_ports.size(); ++k) {
    QUOR_VCD_PUSH(vcd.push("$var wire " + std::to_string(p.output_ports[k].width) + " o" + std::to_string(k) + " " +
                           vcd_reference(p.output_ports[k].name) + " $end\n"));
  }
  for (std::size_t k = 0; k < p.registers.size(); ++k) {
    QUOR_VCD_PUSH(vcd.push("$var reg 1 r" + std::to_string(k) + " register_" + std::to_string(p.registers[k].cell_id) +
                           "_" + vcd_reference(p.registers[k].name) + " $end\n"));
  }
  QUOR_VCD_PUSH(vcd.push("$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n"));
  std::string line;
  QUOR_VCD_PUSH(emit_port_values(vcd, 'i', p.input_ports, p.initial_frame.data(), line));
  QUOR_VCD_PUSH(emit_port_values(vcd, 'o', p.output_ports, initial.output_state.data(), line));
  QUOR_VCD_PUSH(emit_register_values(vcd, p.registers, initial.register_state.data(), line));
  QUOR_VCD_PUSH(vcd.push("$end\n"));

  const std::uint64_t ib = trace.input_bit_count;
  const std::uint64_t ob = trace.output_bit_count;
  const std::uint64_t rb = trace.register_count;
  const std::uint64_t period = p.clock_period_ps;
  for (std::uint64_t s = 0; s < trace.step_count; ++s) {
    const std::uint64_t cycle = s / 2;
    // Bounded by admission: cycles x period <= 10^12.
    const std::uint64_t time = (s % 2 == 0) ? cycle * period + period / 2 : (cycle + 1) * period;
    line = "#" + std::to_string(time) + "\n";
    QUOR_VCD_PUSH(vcd.push(line));
    QUOR_VCD_PUSH(emit_port_values(vcd, 'i', p.input_ports, trace.ordered_inputs.data() + s * ib, line));
    QUOR_VCD_PUSH(emit_port_values(vcd, 'o', p.output_ports, trace.output_values_after.data() + s * ob, line));
    QUOR_VCD_PUSH(emit_register_values(vcd, p.registers, trace.register_values_after.data() + s * rb, line));
  }
#undef QUOR_VCD_PUSH
  return vcd.take();
}

template <class P>
RtlSimulationArtifactV1<P> artifact(std::string_view id, std::string_view schema, std::string_view media,
                                    const std::string& bytes, P payload) {
  return RtlSimulationArtifactV1<P>{std::string(kArtifactSchema),
                                    std::string(id),
                                    std::string(schema),
                                    std::string(media),
                                    quor_base::hash::sha256_hex(bytes),
                                    bytes.size(),
                                    std::move(payload)};
}

}  // namespace

RtlSimulationResult<RtlSimulationReceiptV1> execute(RtlSimulationRequestV1 request) {
  auto prepared = prepare(std::move(request));
  if (!prepared) return std::unexpected(prepared.error());
  const PreparedSimulation& p = *prepared;
  auto initial = p.program.initialize(p.initial_frame, p.initial_register_values);
  if (!initial) return std::unexpected(E::from_event_sim(std::move(initial.error())));
  auto trace = p.program.trace(p.initial_frame, p.initial_register_values, p.frames);
  if (!trace) return std::unexpected(E::from_event_sim(std::move(trace.error())));
  // The slices below rely on the report's list lengths.
  if (trace->output_values_after.size() != trace->step_count * trace->output_bit_count ||
      trace->register_values_after.size() != trace->step_count * trace->register_count ||
      trace->ordered_inputs.size() != trace->step_count * trace->input_bit_count || trace->step_count == 0) {
    quor_base::internal_fault("trace report lists do not match their counts");
  }
  auto vcd = waveform_text(p, *initial, *trace);
  if (!vcd) return std::unexpected(vcd.error());

  const std::string trace_bytes = trace_report_compact_json(*trace);
  const std::uint64_t last = trace->step_count - 1;
  RtlSimulationSummaryV1 summary;
  summary.schema = kSummarySchema;
  summary.top = p.top;
  summary.cycle_count = p.cycle_count;
  summary.transition_step_count = trace->step_count;
  summary.simulated_time_ps = p.simulated_time_ps;
  summary.input_bit_count = trace->input_bit_count;
  summary.output_bit_count = trace->output_bit_count;
  summary.register_count = trace->register_count;
  const std::uint8_t* outs = trace->output_values_after.data() + last * trace->output_bit_count;
  for (const RtlSimulationPortV1& port : p.output_ports) {
    summary.final_outputs_lsb0[port.name] = BitList(outs + port.offset_lsb0, outs + port.offset_lsb0 + port.width);
  }
  const std::uint8_t* regs = trace->register_values_after.data() + last * trace->register_count;
  for (std::size_t i = 0; i < p.registers.size(); ++i) {
    summary.final_register_values[std::to_string(p.registers[i].cell_id) + ":" + p.registers[i].name] = regs[i] != 0;
  }

  RtlSimulationReceiptV1 receipt;
  receipt.schema = kReceiptSchema;
  receipt.trace_artifact = artifact(kTraceArtifactId, event_sim::kTraceReportSchema, kJsonMediaType, trace_bytes,
                                    std::move(*trace));
  std::string waveform = std::move(*vcd);
  receipt.waveform_artifact = artifact(kWaveformArtifactId, kWaveformSchema, kVcdMediaType, waveform, std::string());
  receipt.waveform_artifact.payload = std::move(waveform);
  summary.trace_content_sha256 = receipt.trace_artifact.content_sha256;
  summary.waveform_content_sha256 = receipt.waveform_artifact.content_sha256;
  const std::string summary_bytes = summary_compact_json(summary);
  receipt.summary_artifact =
      artifact(kSummaryArtifactId, kSummarySchema, kJsonMediaType, summary_bytes, std::move(summary));
  receipt.preflight = preflight_from(p);
  receipt.provenance = RtlSimulationProvenanceV1{std::string(kSynthImplementationId),
                                                 p.synth_report_schema,
                                                 p.input_sha256,
                                                 p.netlist_content_sha256,
                                                 std::string(event_sim::kImplementationId),
                                                 std::string(event_sim::kSemanticsId),
                                                 false};
  return receipt;
}

}  // namespace quor_rtl_engine::simulation
