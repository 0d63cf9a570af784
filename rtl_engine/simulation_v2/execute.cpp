#include "rtl_engine/simulation_v2/execute.hpp"

#include <algorithm>
#include <array>
#include <new>
#include <numeric>

#include "base/num/checked.hpp"
#include "rtl_engine/simulation_v2/vcd.hpp"

namespace quor_rtl_engine::simulation_v2 {

using E = RtlSimulationV2Error;
using V = RtlLogicValueV2;
namespace la = quor_eda_artifacts;
namespace num = quor_base::num;

namespace {

bool known(V v) { return v == V::Zero || v == V::One; }

V operand(const ValueList& nets, const LogicBit& b) {
  if (std::holds_alternative<la::LogicZero>(b)) return V::Zero;
  if (std::holds_alternative<la::LogicOne>(b)) return V::One;
  return nets[std::get<la::LogicNetId>(b)];
}

V eval_cell(FourStateCellKind kind, V a, V b, V c) {
  switch (kind) {
    case FourStateCellKind::Buf:
      return a;
    case FourStateCellKind::Not:
      return a == V::Zero ? V::One : a == V::One ? V::Zero : V::X;
    case FourStateCellKind::And:
      if (a == V::Zero || b == V::Zero) return V::Zero;
      return a == V::One && b == V::One ? V::One : V::X;
    case FourStateCellKind::Or:
      if (a == V::One || b == V::One) return V::One;
      return a == V::Zero && b == V::Zero ? V::Zero : V::X;
    case FourStateCellKind::Xor:
      if (!known(a) || !known(b)) return V::X;
      return a == b ? V::Zero : V::One;
    case FourStateCellKind::Mux:
      // a = select, b = when_false, c = when_true
      if (a == V::Zero) return b;
      if (a == V::One) return c;
      return b == c ? b : V::X;
  }
  return V::X;
}

constexpr bool rising_edge(V previous, V now) {
  if (previous == V::Zero) return now != V::Zero;
  if (previous == V::X || previous == V::Z) return now == V::One;
  return false;
}

ValueList slice(const ValueList& frame, const RtlSimulationPortV1& port) {
  return ValueList(frame.begin() + static_cast<std::ptrdiff_t>(port.offset_lsb0),
                   frame.begin() + static_cast<std::ptrdiff_t>(port.offset_lsb0 + port.width));
}

NamedValueLists port_map(const ValueList& frame, const std::vector<RtlSimulationPortV1>& ports) {
  NamedValueLists m;
  for (const auto& p : ports) m[p.name] = slice(frame, p);
  return m;
}

// The register indices in the key order of a register map, one per name: of
// equal names the last, whose value a map filled in index order would keep.
std::vector<std::size_t> register_key_order(const std::vector<RtlSimulationRegisterV1>& registers) {
  std::vector<std::size_t> order(registers.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return registers[x].name < registers[y].name; });
  std::vector<std::size_t> last;
  last.reserve(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k + 1 < order.size() && registers[order[k + 1]].name == registers[order[k]].name) continue;
    last.push_back(order[k]);
  }
  return last;
}

// Every sample carries all register values by name; inserting in key order
// at the end of the map spares a search per register per sample.
NamedValues register_map(const ValueList& state, const std::vector<RtlSimulationRegisterV1>& registers,
                         const std::vector<std::size_t>& key_order) {
  NamedValues m;
  for (std::size_t i : key_order) m.emplace_hint(m.end(), registers[i].name, state[i]);
  return m;
}

}  // namespace

void evaluate_combinational(ValueList& nets, const std::vector<FourStateCellV2>& cells) {
  for (const auto& c : cells) {
    const V a = operand(nets, c.operands[0]);
    const V b = operand(nets, c.operands[1]);
    const V m = operand(nets, c.operands[2]);
    nets[c.output] = eval_cell(c.kind, a, b, m);
  }
}

SimResult<FourStateLayoutV2> FourStateLayoutV2::compile(const FourStateProgramV2& program) {
  auto code = [](const LogicBit& b) -> std::uint32_t {
    if (std::holds_alternative<la::LogicZero>(b)) return gate_eval::kConstZero;
    if (std::holds_alternative<la::LogicOne>(b)) return gate_eval::kConstOne;
    return static_cast<std::uint32_t>(std::get<la::LogicNetId>(b));
  };
  FourStateLayoutV2 layout;
  std::vector<gate_eval::Gate> gates;
  if (!num::try_reserve(gates, program.combinational_cells.size())) return std::unexpected(E::allocation("net state"));
  for (const auto& c : program.combinational_cells) {
    if (c.output >= program.net_count) return std::unexpected(invalid("combinational cell order is not executable"));
    gates.push_back({static_cast<gate_eval::GateKind>(c.kind), code(c.operands[0]), code(c.operands[1]),
                     code(c.operands[2]), static_cast<std::uint32_t>(c.output)});
  }
  // Input bits, then register outputs, take the first slots in their own
  // order, so that a time writes and reads them as runs.
  std::vector<std::uint32_t> leading;
  if (!num::try_reserve(leading, program.input_nets.size() + program.register_records.size()))
    return std::unexpected(E::allocation("net state"));
  for (const std::uint64_t net : program.input_nets)
    if (net < program.net_count) leading.push_back(static_cast<std::uint32_t>(net));
  for (const auto& r : program.register_records)
    if (r.output < program.net_count) leading.push_back(static_cast<std::uint32_t>(r.output));
  auto cells = gate_eval::LevelisedNetlist::build(program.net_count, gates, leading);
  if (!cells) {
    if (cells.error() == gate_eval::BuildFault::Allocation) return std::unexpected(E::allocation("net state"));
    return std::unexpected(invalid("combinational cell order is not executable"));
  }
  layout.cells = std::move(*cells);
  auto slot = [&](const LogicBit& b) { return layout.cells.slot_of(code(b)); };
  if (!num::try_reserve(layout.input_slots, program.input_nets.size()) ||
      !num::try_reserve(layout.output_slots, program.output_operands.size()) ||
      !num::try_reserve(layout.registers, program.register_records.size())) {
    return std::unexpected(E::allocation("net state"));
  }
  for (const std::uint64_t net : program.input_nets) {
    if (net >= program.net_count) return std::unexpected(invalid("input net is out of range"));
    layout.input_slots.push_back(layout.cells.slot_of_net(static_cast<std::uint32_t>(net)));
  }
  for (const auto& b : program.output_operands) layout.output_slots.push_back(slot(b));
  for (const auto& r : program.register_records) {
    if (r.output >= program.net_count) return std::unexpected(invalid("register output net is out of range"));
    Register reg;
    reg.clock = slot(r.clock);
    reg.d = slot(r.d);
    reg.output = layout.cells.slot_of_net(static_cast<std::uint32_t>(r.output));
    if (r.reset) {
      reg.has_reset = true;
      reg.reset = slot(r.reset->reset);
      reg.asserted = r.reset->polarity == la::AsyncResetPolarity::ActiveHigh ? V::One : V::Zero;
      reg.value = r.reset->value;
    }
    layout.registers.push_back(reg);
  }
  layout.inputs_in_a_run = true;
  for (std::size_t j = 1; j < layout.input_slots.size(); ++j) {
    if (layout.input_slots[j] != layout.input_slots[0] + j) layout.inputs_in_a_run = false;
  }
  layout.registers_in_a_run = true;
  for (std::size_t i = 1; i < layout.registers.size(); ++i) {
    if (layout.registers[i].output != layout.registers[0].output + i) layout.registers_in_a_run = false;
  }
  return layout;
}

void FourStateStateV2::refresh() {
  const auto& regs = layout->registers;
  if (layout->registers_in_a_run && !regs.empty()) {
    std::copy_n(net_values.begin() + regs[0].output, regs.size(), register_state.begin());
  } else {
    for (std::size_t i = 0; i < regs.size(); ++i) register_state[i] = net_values[regs[i].output];
  }
  const auto& outs = layout->output_slots;
  for (std::size_t j = 0; j < outs.size(); ++j) output_state[j] = net_values[outs[j]];
}

namespace {

std::uint8_t* bytes_of(ValueList& values) { return reinterpret_cast<std::uint8_t*>(values.data()); }

// The asynchronous reset of a register applied to a candidate value.
V reset_applied(const ValueList& nets, const FourStateLayoutV2::Register& r, V candidate) {
  const V level = nets[r.reset];
  if (!known(level)) return candidate == r.value ? r.value : V::X;
  return level == r.asserted ? r.value : candidate;
}

void settle(FourStateStateV2& st) {
  st.layout->cells.settle(gate_eval::Logic::FourState, bytes_of(st.net_values), st.activity);
}

}  // namespace

SimResult<FourStateStateV2> initial_state(const PreparedSimulationV2& prepared, const FourStateLayoutV2& layout) {
  const auto& regs = layout.registers;
  const ValueList& frame = prepared.initial_inputs;
  if (frame.size() != layout.input_slots.size() || prepared.initial_register_values.size() != regs.size())
    return std::unexpected(invalid("initial input or register shape mismatch"));
  FourStateStateV2 st;
  st.layout = &layout;
  auto nets = filled_values(layout.cells.state_size(), V::X, "net state");
  if (!nets) return std::unexpected(nets.error());
  st.net_values = std::move(*nets);
  auto activity = layout.cells.activity();
  if (!activity) return std::unexpected(E::allocation("net state"));
  st.activity = std::move(*activity);
  auto& net = st.net_values;
  net[layout.cells.zero_slot()] = V::Zero;
  net[layout.cells.one_slot()] = V::One;
  for (std::size_t j = 0; j < frame.size(); ++j) net[layout.input_slots[j]] = frame[j];
  for (std::size_t i = 0; i < regs.size(); ++i) net[regs[i].output] = prepared.initial_register_values[i];
  for (const auto& r : regs)
    if (r.has_reset) net[r.output] = reset_applied(net, r, net[r.output]);
  layout.cells.mark_all(st.activity);
  settle(st);
  auto clock_state = filled_values(regs.size(), V::Zero, "clock state");
  if (!clock_state) return std::unexpected(clock_state.error());
  st.clock_state = std::move(*clock_state);
  auto register_state = filled_values(regs.size(), V::X, "register state");
  if (!register_state) return std::unexpected(register_state.error());
  st.register_state = std::move(*register_state);
  auto next_state = filled_values(regs.size(), V::X, "next register state");
  if (!next_state) return std::unexpected(next_state.error());
  st.next_register_state = std::move(*next_state);
  auto output_state = filled_values(layout.output_slots.size(), V::X, "output state");
  if (!output_state) return std::unexpected(output_state.error());
  st.output_state = std::move(*output_state);
  st.refresh();
  for (std::size_t i = 0; i < regs.size(); ++i) st.clock_state[i] = net[regs[i].clock];
  return st;
}

void advance(FourStateStateV2& st, const ValueList& frame) {
  const FourStateLayoutV2& layout = *st.layout;
  const gate_eval::LevelisedNetlist& cells = layout.cells;
  std::uint8_t* values = bytes_of(st.net_values);
  const auto* frame_bytes = reinterpret_cast<const std::uint8_t*>(frame.data());
  if (layout.inputs_in_a_run && !frame.empty()) {
    cells.write_sources(values, st.activity, layout.input_slots[0], frame_bytes,
                        static_cast<std::uint32_t>(frame.size()));
  } else {
    for (std::size_t j = 0; j < frame.size(); ++j) {
      cells.write_source(values, st.activity, layout.input_slots[j], frame_bytes[j]);
    }
  }
  settle(st);
  const auto& net = st.net_values;
  const auto& regs = layout.registers;
  // Rising edges by (previous, now) clock value, as rising_edge says: a
  // table, as the pairs differ from register to register.
  static constexpr auto kEdge = [] {
    std::array<std::uint8_t, 16> t{};
    for (unsigned p = 0; p < 4; ++p)
      for (unsigned c = 0; c < 4; ++c) t[p * 4 + c] = rising_edge(static_cast<V>(p), static_cast<V>(c)) ? 0xFF : 0;
    return t;
  }();
  const auto* held = reinterpret_cast<const std::uint8_t*>(st.register_state.data());
  auto* clock = reinterpret_cast<std::uint8_t*>(st.clock_state.data());
  auto* next = reinterpret_cast<std::uint8_t*>(st.next_register_state.data());
  for (std::size_t i = 0; i < regs.size(); ++i) {
    const auto& r = regs[i];
    const std::uint8_t c = values[r.clock];
    const std::uint8_t take = kEdge[(clock[i] & 3U) * 4 + (c & 3U)];
    auto v = static_cast<std::uint8_t>((values[r.d] & take) | (held[i] & ~take));
    if (r.has_reset) v = static_cast<std::uint8_t>(reset_applied(net, r, static_cast<V>(v)));
    next[i] = v;
    clock[i] = c;
  }
  if (layout.registers_in_a_run && !regs.empty()) {
    cells.write_sources(values, st.activity, regs[0].output, next, static_cast<std::uint32_t>(regs.size()));
  } else {
    for (std::size_t i = 0; i < regs.size(); ++i) cells.write_source(values, st.activity, regs[i].output, next[i]);
  }
  settle(st);
  st.refresh();
}

SimResult<RunOutputsV2> run_prepared(const PreparedSimulationV2& prepared) {
  const auto& program = prepared.program;
  ValueList frame = prepared.initial_inputs;
  if (frame.size() != program.input_nets.size() || prepared.initial_register_values.size() != program.register_records.size())
    return std::unexpected(invalid("initial input or register shape mismatch"));
  auto layout = FourStateLayoutV2::compile(program);
  if (!layout) return std::unexpected(layout.error());
  auto state = initial_state(prepared, *layout);
  if (!state) return std::unexpected(state.error());
  FourStateStateV2& st = *state;

  RunOutputsV2 run;
  run.initial_inputs = port_map(frame, prepared.input_ports);
  const std::vector<std::size_t> key_order = register_key_order(prepared.registers);
  run.initial_register_values = register_map(st.register_state, prepared.registers, key_order);
  run.initial_outputs = port_map(st.output_state, prepared.output_ports);
  for (const auto& c : prepared.clocks) run.per_clock_rising[c.port] = 0;
  std::map<std::string_view, bool> is_clock;
  for (const auto& c : prepared.clocks) is_clock[c.port] = true;
  try {
    run.samples.reserve(prepared.event_plan.size());
  } catch (const std::exception&) {
    return std::unexpected(E::allocation("trace samples"));
  }

  for (const auto& [time, bucket] : prepared.event_plan) {
    RtlSimulationTraceSampleV2 sample;
    sample.ordinal = run.samples.size();
    sample.time_ps = time;
    for (const auto& [port, value] : bucket.updates) {
      if (auto ok = write_port(frame, prepared.input_port_index, port, value); !ok) return std::unexpected(ok.error());
      if (is_clock.contains(port) && value.size() == 1 && value[0] == V::One) {
        sample.rising_clocks.push_back(port);
        run.per_clock_rising[port] += 1;
      }
      sample.transitions_lsb0[port] = value;
    }
    if (frame.size() != program.input_nets.size())
      return std::unexpected(invalid("event input frame shape mismatch"));
    advance(st, frame);
    sample.inputs_lsb0 = port_map(frame, prepared.input_ports);
    sample.outputs_lsb0 = port_map(st.output_state, prepared.output_ports);
    sample.register_values = register_map(st.register_state, prepared.registers, key_order);
    run.samples.push_back(std::move(sample));
  }
  if (run.per_clock_rising != prepared.per_clock_cycles)
    return std::unexpected(E::invalid_receipt("scheduled clock cycle accounting"));
  return run;
}

SimResult<RtlSimulationReceiptV2> assemble_receipt(const PreparedSimulationV2& prepared, RunOutputsV2 run) {
  RtlSimulationTraceV2 trace;
  trace.schema = kTraceSchema;
  trace.implementation_id = kEventSimImplementationId;
  trace.semantics_id = kEventSimSemanticsId;
  trace.netlist_content_sha256 = prepared.netlist_content_sha256;
  trace.scheduled_event_count = prepared.scheduled_event_count;
  trace.stored_value_count = prepared.stored_value_count;
  trace.sample_count = run.samples.size();
  trace.initial_inputs_lsb0 = run.initial_inputs;
  trace.initial_register_values = run.initial_register_values;
  auto vcd = render_vcd(prepared, run.samples, run.initial_inputs, run.initial_outputs, run.initial_register_values);
  if (!vcd) return std::unexpected(vcd.error());
  std::optional<RtlSimulationTraceSampleV2> last;
  if (!run.samples.empty()) last = run.samples.back();
  trace.samples = std::move(run.samples);
  auto trace_artifact = json_artifact(std::move(trace));
  if (!trace_artifact) return std::unexpected(trace_artifact.error());
  auto waveform_artifact = text_artifact(std::move(*vcd));
  if (!last) return std::unexpected(E::invalid_receipt("empty trace"));

  RtlSimulationSummaryV2 summary;
  summary.schema = kSummarySchema;
  summary.top = prepared.top;
  summary.clock_count = prepared.clocks.size();
  summary.per_clock_cycles = run.per_clock_rising;
  summary.scheduled_event_count = prepared.scheduled_event_count;
  summary.sample_count = trace_artifact->payload.sample_count;
  summary.simulated_time_ps = prepared.simulated_time_ps;
  summary.input_bit_count = prepared.program.input_nets.size();
  summary.output_bit_count = prepared.program.output_operands.size();
  summary.register_count = prepared.program.register_records.size();
  summary.final_outputs_lsb0 = std::move(last->outputs_lsb0);
  summary.final_register_values = std::move(last->register_values);
  summary.trace_content_sha256 = trace_artifact->content_sha256;
  summary.waveform_content_sha256 = waveform_artifact.content_sha256;
  auto summary_artifact = json_artifact(std::move(summary));
  if (!summary_artifact) return std::unexpected(summary_artifact.error());

  RtlSimulationReceiptV2 receipt;
  receipt.schema = kReceiptSchema;
  receipt.preflight = preflight_from(prepared);
  receipt.trace_artifact = std::move(*trace_artifact);
  receipt.waveform_artifact = std::move(waveform_artifact);
  receipt.summary_artifact = std::move(*summary_artifact);
  auto& pv = receipt.provenance;
  pv.synth_implementation_id = kSynthImplementationId;
  pv.synth_report_schema = prepared.synth_report_schema;
  pv.source_bundle_sha256 = prepared.input_sha256;
  pv.netlist_content_sha256 = prepared.netlist_content_sha256;
  pv.event_sim_implementation_id = kEventSimImplementationId;
  pv.event_sim_semantics_id = kEventSimSemanticsId;
  pv.external_tool = false;
  if (auto ok = validate_receipt(receipt); !ok) return std::unexpected(ok.error());
  return receipt;
}

SimResult<RtlSimulationReceiptV2> execute(RtlSimulationRequestV2 request) {
  auto prepared = prepare(std::move(request));
  if (!prepared) return std::unexpected(prepared.error());
  auto run = run_prepared(*prepared);
  if (!run) return std::unexpected(run.error());
  return assemble_receipt(*prepared, std::move(*run));
}

}  // namespace quor_rtl_engine::simulation_v2
