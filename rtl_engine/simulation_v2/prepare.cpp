#include "rtl_engine/simulation_v2/prepare.hpp"

#include <set>

#include "base/num/checked.hpp"
#include "rtl_engine/synth/pipeline.hpp"

namespace quor_rtl_engine::simulation_v2 {

using E = RtlSimulationV2Error;
namespace la = quor_eda_artifacts;
namespace num = quor_base::num;

namespace {

template <class T>
std::unexpected<E> fail(SimResult<T>& r) {
  return std::unexpected(std::move(r.error()));
}

bool same_bit(const LogicBit& a, const LogicBit& b) { return a == b; }

SimStatus validate_sequential_controls(const std::vector<la::LogicCell>& cells,
                                       const std::vector<std::pair<std::string, LogicBit>>& clock_bits,
                                       const std::vector<std::pair<const RtlSimulationResetV2*, LogicBit>>& reset_bits) {
  for (const auto& cell : cells) {
    const LogicBit* clock = nullptr;
    const la::logic_cell::DffPosedgeAsyncReset* ar = nullptr;
    if (const auto* d = std::get_if<la::logic_cell::DffPosedge>(&cell.kind)) clock = &d->clock;
    if (const auto* d = std::get_if<la::logic_cell::DffPosedgeAsyncReset>(&cell.kind)) {
      clock = &d->clock;
      ar = d;
    }
    if (!clock) continue;
    bool clocked = false;
    for (const auto& [name, bit] : clock_bits) clocked = clocked || same_bit(bit, *clock);
    if (!clocked)
      return std::unexpected(E::unsupported("register `" + cell.name + "` clock has no configured schedule"));
    if (!ar) continue;
    bool matched = false;
    for (const auto& [reset, bit] : reset_bits) {
      const bool level_high = reset->active_level == RtlSimulationActiveLevelV1::ActiveHigh;
      const bool cell_high = ar->reset_polarity == la::AsyncResetPolarity::ActiveHigh;
      matched = matched || (same_bit(bit, ar->reset) && level_high == cell_high);
    }
    if (!matched)
      return std::unexpected(
          E::unsupported("register `" + cell.name + "` reset has no matching signal and polarity schedule"));
  }
  return {};
}

}  // namespace

SimResult<std::vector<RtlSimulationPortV1>> port_layout(const std::vector<la::LogicPort>& ports,
                                                        la::LogicPortDirection direction) {
  std::vector<RtlSimulationPortV1> out;
  std::uint64_t offset = 0;
  for (const auto& p : ports) {
    if (p.direction != direction) continue;
    if (p.name.size() > kMaxSignalNameBytes)
      return std::unexpected(E::resource_limit("signal name bytes", p.name.size(), kMaxSignalNameBytes));
    out.push_back({p.name, p.bits_lsb0.size(), offset});
    auto next = num::add<std::uint64_t>(offset, p.bits_lsb0.size());
    if (!next) return std::unexpected(E::overflow("port layout"));
    offset = *next;
  }
  return out;
}

SimResult<LogicBit> scalar_input_bit(const la::LogicNetlist& netlist, std::string_view port,
                                     std::string_view kind_word) {
  for (const auto& p : netlist.ports) {
    if (p.direction != la::LogicPortDirection::Input || p.name != port) continue;
    if (p.bits_lsb0.size() != 1)
      return std::unexpected(E::unsupported("configured " + std::string(kind_word) + " `" + std::string(port) +
                                            "` is not scalar"));
    return p.bits_lsb0.front();
  }
  return std::unexpected(E::unsupported("configured " + std::string(kind_word) + " `" + std::string(port) +
                                        "` is not a top-level input"));
}

SimStatus write_port(ValueList& frame, const InputPortIndex& index, std::string_view port, const ValueList& value) {
  auto it = index.find(port);
  if (it == index.end()) return std::unexpected(invalid("event references an unknown input port"));
  const auto [offset, width] = it->second;
  if (value.size() != width) return std::unexpected(invalid("event value width does not match input port"));
  for (std::uint64_t j = 0; j < width; ++j) frame[offset + j] = value[j];
  return {};
}

void add_schedule(EventPlan& plan, const std::string& port, const std::vector<RtlSimulationTimedValueV2>& changes) {
  for (const auto& c : changes) plan[c.time_ps].updates[port] = c.value_lsb0;
}

SimStatus add_clock_events(EventPlan& plan, const RtlSimulationClockV2& clock, std::uint64_t max_time_ps) {
  for (std::uint64_t t = clock.phase_ps; t <= max_time_ps;) {
    plan[t].updates[clock.port] = ValueList{RtlLogicValueV2::One};
    auto next = num::add<std::uint64_t>(t, clock.period_ps);
    if (!next) break;
    t = *next;
  }
  auto first_fall = num::add<std::uint64_t>(clock.phase_ps, clock.period_ps / 2);
  if (!first_fall) return std::unexpected(E::overflow("clock falling event"));
  for (std::uint64_t f = *first_fall; f <= max_time_ps;) {
    plan[f].updates[clock.port] = ValueList{RtlLogicValueV2::Zero};
    auto next = num::add<std::uint64_t>(f, clock.period_ps);
    if (!next) break;
    f = *next;
  }
  return {};
}

SimResult<PreparedSimulationV2> prepare(RtlSimulationRequestV2 request) {
  auto admission = admit(request);
  if (!admission) return fail(admission);
  synth::SynthRequest sreq;
  sreq.top = request.top;
  for (const auto& s : request.sources) sreq.sources.push_back({s.path, s.source});
  auto synthesized = synth::synthesize(sreq);
  if (!synthesized) return std::unexpected(E::synthesis(std::move(synthesized.error())));
  auto& report = synthesized->report;
  return prepare_netlist(std::move(request), *admission, synthesized->netlist, std::move(report.input_sha256),
                         std::move(report.netlist_content_sha256), std::move(report.schema));
}

SimResult<PreparedSimulationV2> prepare_netlist(RtlSimulationRequestV2 request,
                                                const RtlSimulationAdmissionV2& admission,
                                                const la::LogicNetlist& netlist, std::string input_sha256,
                                                std::string netlist_content_sha256,
                                                std::string synth_report_schema) {
  if (netlist.schema != la::kLogicNetlistSchemaV2)
    return std::unexpected(E::unsupported("only " + std::string(la::kLogicNetlistSchemaV2) + " is executable"));
  if (netlist.nets.size() > kMaxNets)
    return std::unexpected(E::resource_limit("net count", netlist.nets.size(), kMaxNets));
  if (netlist.cells.size() > kMaxCells)
    return std::unexpected(E::resource_limit("cell count", netlist.cells.size(), kMaxCells));
  std::uint64_t port_bits = 0;
  for (const auto& p : netlist.ports) {
    auto sum = num::add<std::uint64_t>(port_bits, p.bits_lsb0.size());
    if (!sum) return std::unexpected(E::overflow("port bits"));
    port_bits = *sum;
  }
  if (port_bits > kMaxPortBits) return std::unexpected(E::resource_limit("port bits", port_bits, kMaxPortBits));
  if (auto ok = netlist.validate(); !ok) return std::unexpected(E::netlist(ok.error()));

  FourStateProgramV2 program;
  if (!num::try_reserve(program.input_nets, port_bits)) return std::unexpected(E::allocation("input layout"));
  if (!num::try_reserve(program.output_operands, port_bits)) return std::unexpected(E::allocation("output layout"));
  if (!num::try_reserve(program.combinational_cells, netlist.cells.size()))
    return std::unexpected(E::allocation("combinational program"));
  if (!num::try_reserve(program.register_records, netlist.cells.size()))
    return std::unexpected(E::allocation("sequential program"));
  for (const auto& p : netlist.ports) {
    if (p.direction != la::LogicPortDirection::Input) continue;
    for (const auto& b : p.bits_lsb0) {
      const auto net = la::net_of(b);
      if (!net) return std::unexpected(E::unsupported("primary input constants are not executable"));
      program.input_nets.push_back(*net);
    }
  }
  for (const auto& p : netlist.ports)
    if (p.direction == la::LogicPortDirection::Output)
      program.output_operands.insert(program.output_operands.end(), p.bits_lsb0.begin(), p.bits_lsb0.end());
  namespace lc = la::logic_cell;
  for (const auto& cell : netlist.cells) {
    FourStateCellV2 c;
    c.output = cell.output;
    const auto& k = cell.kind;
    if (const auto* x = std::get_if<lc::Buf>(&k)) {
      c.kind = FourStateCellKind::Buf, c.operands[0] = x->a;
    } else if (const auto* x = std::get_if<lc::Not>(&k)) {
      c.kind = FourStateCellKind::Not, c.operands[0] = x->a;
    } else if (const auto* x = std::get_if<lc::And>(&k)) {
      c.kind = FourStateCellKind::And, c.operands[0] = x->a, c.operands[1] = x->b;
    } else if (const auto* x = std::get_if<lc::Or>(&k)) {
      c.kind = FourStateCellKind::Or, c.operands[0] = x->a, c.operands[1] = x->b;
    } else if (const auto* x = std::get_if<lc::Xor>(&k)) {
      c.kind = FourStateCellKind::Xor, c.operands[0] = x->a, c.operands[1] = x->b;
    } else if (const auto* x = std::get_if<lc::Mux>(&k)) {
      c.kind = FourStateCellKind::Mux, c.operands = {x->select, x->when_false, x->when_true};
    } else if (const auto* x = std::get_if<lc::DffPosedge>(&k)) {
      program.register_records.push_back({x->clock, x->d, cell.output, std::nullopt});
      continue;
    } else if (const auto* x = std::get_if<lc::DffPosedgeAsyncReset>(&k)) {
      FourStateResetV2 r{x->reset, x->reset_polarity, RtlLogicValueV2::Zero};
      if (std::holds_alternative<la::LogicOne>(x->reset_value))
        r.value = RtlLogicValueV2::One;
      else if (!std::holds_alternative<la::LogicZero>(x->reset_value))
        return std::unexpected(E::unsupported("non-constant asynchronous reset value"));
      program.register_records.push_back({x->clock, x->d, cell.output, r});
      continue;
    }
    program.combinational_cells.push_back(c);
  }
  program.netlist_content_sha256 = netlist.content_sha256();
  program.net_count = netlist.nets.size();

  PreparedSimulationV2 p;
  auto inputs = port_layout(netlist.ports, la::LogicPortDirection::Input);
  if (!inputs) return fail(inputs);
  auto outputs = port_layout(netlist.ports, la::LogicPortDirection::Output);
  if (!outputs) return fail(outputs);
  for (const auto& cell : netlist.cells) {
    if (!la::is_sequential(cell.kind)) continue;
    if (cell.name.size() > kMaxSignalNameBytes)
      return std::unexpected(E::resource_limit("register name bytes", cell.name.size(), kMaxSignalNameBytes));
    p.registers.push_back({cell.id, cell.name});
  }
  for (const auto& port : *inputs) p.input_port_index[port.name] = {port.offset_lsb0, port.width};

  std::vector<std::pair<std::string, LogicBit>> clock_bits;
  for (const auto& c : request.clocks) {
    auto bit = scalar_input_bit(netlist, c.port, "clock");
    if (!bit) return fail(bit);
    clock_bits.emplace_back(c.port, *bit);
  }
  std::vector<std::pair<const RtlSimulationResetV2*, LogicBit>> reset_bits;
  for (const auto& r : request.resets) {
    auto bit = scalar_input_bit(netlist, r.port, "reset");
    if (!bit) return fail(bit);
    reset_bits.emplace_back(&r, *bit);
  }
  if (auto ok = validate_sequential_controls(netlist.cells, clock_bits, reset_bits); !ok)
    return std::unexpected(ok.error());
  if (request.initial_register_values.size() != program.register_records.size())
    return std::unexpected(invalid("initialRegisterValues length does not match elaborated registers"));

  // Stimulus: the schedules drive exactly the inputs that are not controls.
  std::set<std::string_view> controls;
  for (const auto& c : request.clocks) controls.insert(c.port);
  for (const auto& r : request.resets) controls.insert(r.port);
  std::set<std::string_view> non_control, scheduled;
  for (const auto& port : *inputs)
    if (!controls.contains(port.name)) non_control.insert(port.name);
  for (const auto& s : request.input_schedules) scheduled.insert(s.port);
  if (non_control != scheduled)
    return std::unexpected(invalid("inputSchedules must cover every non-control input exactly once"));
  for (const auto& s : request.input_schedules) {
    auto it = p.input_port_index.find(s.port);
    if (it == p.input_port_index.end()) return std::unexpected(invalid("input schedule references an unknown port"));
    for (const auto& c : s.changes)
      if (c.value_lsb0.size() != it->second.second)
        return std::unexpected(invalid("input schedule value width does not match its port"));
  }
  auto frame = filled_values(program.input_nets.size(), RtlLogicValueV2::X, "initial inputs");
  if (!frame) return fail(frame);
  for (const auto& c : request.clocks)
    if (auto ok = write_port(*frame, p.input_port_index, c.port, ValueList{RtlLogicValueV2::Zero}); !ok)
      return std::unexpected(ok.error());
  for (const auto& r : request.resets)
    if (auto ok = write_port(*frame, p.input_port_index, r.port, r.changes.front().value_lsb0); !ok)
      return std::unexpected(ok.error());
  for (const auto& s : request.input_schedules)
    if (auto ok = write_port(*frame, p.input_port_index, s.port, s.changes.front().value_lsb0); !ok)
      return std::unexpected(ok.error());

  EventPlan plan;
  for (const auto& r : request.resets) add_schedule(plan, r.port, r.changes);
  for (const auto& s : request.input_schedules) add_schedule(plan, s.port, s.changes);
  for (const auto& c : request.clocks)
    if (auto ok = add_clock_events(plan, c, request.limits.max_time_ps); !ok) return std::unexpected(ok.error());

  const std::uint64_t sample_count = plan.size();
  if (sample_count == 0 || sample_count > admission.scheduled_event_count)
    return std::unexpected(E::invalid_receipt("event plan accounting"));
  std::uint64_t transitions = 0;
  for (const auto& [t, bucket] : plan)
    for (const auto& [name, value] : bucket.updates) {
      auto sum = num::add<std::uint64_t>(transitions, value.size());
      if (!sum) return std::unexpected(E::overflow("transition stored values"));
      transitions = *sum;
    }
  auto initial = num::add<std::uint64_t>(program.input_nets.size(), program.register_records.size());
  if (!initial) return std::unexpected(E::overflow("initial stored values"));
  auto per_sample = num::add<std::uint64_t>(*initial, program.output_operands.size());
  if (!per_sample) return std::unexpected(E::overflow("sample stored values"));
  auto all_samples = num::mul<std::uint64_t>(*per_sample, sample_count);
  auto with_initial = all_samples ? num::add<std::uint64_t>(*all_samples, *initial) : std::nullopt;
  auto total = with_initial ? num::add<std::uint64_t>(*with_initial, transitions) : std::nullopt;
  if (!total) return std::unexpected(E::overflow("trace stored values"));
  if (*total > kHardMaxStoredValues)
    return std::unexpected(E::resource_limit("stored four-state values", *total, kHardMaxStoredValues));

  p.top = std::move(request.top);
  p.input_sha256 = std::move(input_sha256);
  p.netlist_content_sha256 = std::move(netlist_content_sha256);
  p.synth_report_schema = std::move(synth_report_schema);
  p.program = std::move(program);
  p.input_ports = std::move(*inputs);
  p.output_ports = std::move(*outputs);
  p.clocks = std::move(request.clocks);
  p.initial_inputs = std::move(*frame);
  p.initial_register_values = std::move(request.initial_register_values);
  p.event_plan = std::move(plan);
  p.per_clock_cycles = admission.per_clock_cycles;
  p.scheduled_event_count = admission.scheduled_event_count;
  p.simulated_time_ps = admission.simulated_time_ps;
  p.stored_value_count = *total;
  return p;
}

RtlSimulationPreflightV2 preflight_from(const PreparedSimulationV2& p) {
  RtlSimulationPreflightV2 f;
  f.schema = kPreflightSchema;
  f.top = p.top;
  f.input_sha256 = p.input_sha256;
  f.netlist_content_sha256 = p.netlist_content_sha256;
  f.synth_report_schema = p.synth_report_schema;
  f.input_ports = p.input_ports;
  f.output_ports = p.output_ports;
  f.registers = p.registers;
  f.clocks = p.clocks;
  f.per_clock_cycles = p.per_clock_cycles;
  f.scheduled_event_count = p.scheduled_event_count;
  f.sample_count = p.event_plan.size();
  f.simulated_time_ps = p.simulated_time_ps;
  f.stored_value_count = p.stored_value_count;
  f.support = support_contract();
  return f;
}

std::string RtlSimulationPreflightV2::write_json() const { return quor_json::to_compact(*this); }
std::string RtlSimulationPreflightV2::write_indented_json() const { return quor_json::to_indented(*this); }
quor_json::Result<RtlSimulationPreflightV2> RtlSimulationPreflightV2::read_json(quor_base::ByteView bytes) {
  return quor_json::read<RtlSimulationPreflightV2>(bytes);
}

}  // namespace quor_rtl_engine::simulation_v2
