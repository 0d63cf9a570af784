#include <set>

#include "base/num/checked.hpp"
#include "rtl_engine/simulation/simulation.hpp"
#include "rtl_engine/synth/pipeline.hpp"

namespace quor_rtl_engine::simulation {

namespace la = quor_eda_artifacts;
namespace num = quor_base::num;
using E = RtlSimulationError;

RtlSimulationResult<std::vector<RtlSimulationPortV1>> port_layout(const std::vector<la::LogicPort>& ports,
                                                                  la::LogicPortDirection direction) {
  std::vector<RtlSimulationPortV1> out;
  std::uint64_t offset = 0;
  for (const la::LogicPort& p : ports) {
    if (p.direction != direction) continue;
    if (p.name.size() > kMaxSignalNameBytes) {
      return std::unexpected(E::resource_limit("signal name bytes", p.name.size(), kMaxSignalNameBytes));
    }
    out.push_back(RtlSimulationPortV1{p.name, p.bits_lsb0.size(), offset});
    auto next = num::add<std::uint64_t>(offset, p.bits_lsb0.size());
    if (!next) return std::unexpected(E::overflow("port layout"));
    offset = *next;
  }
  return out;
}

RtlSimulationResult<la::LogicBit> scalar_input_bit(const std::vector<la::LogicPort>& ports, std::string_view name,
                                                   std::string_view role) {
  for (const la::LogicPort& p : ports) {
    if (p.direction != la::LogicPortDirection::Input || p.name != name) continue;
    if (p.bits_lsb0.size() != 1) {
      return std::unexpected(
          E::unsupported("configured " + std::string(role) + " `" + std::string(name) + "` is not scalar"));
    }
    return p.bits_lsb0[0];
  }
  return std::unexpected(
      E::unsupported("configured " + std::string(role) + " `" + std::string(name) + "` is not a top-level input"));
}

RtlSimulationResult<void> validate_sequential_controls(const std::vector<la::LogicCell>& cells,
                                                       const la::LogicBit& clock,
                                                       const std::optional<RtlSimulationResetV1>& reset,
                                                       const std::optional<la::LogicBit>& reset_bit) {
  for (const la::LogicCell& c : cells) {
    if (const auto* d = std::get_if<la::logic_cell::DffPosedge>(&c.kind)) {
      if (!(d->clock == clock)) {
        return std::unexpected(E::unsupported("register `" + c.name + "` is not driven by configured clock"));
      }
    } else if (const auto* a = std::get_if<la::logic_cell::DffPosedgeAsyncReset>(&c.kind)) {
      if (!(a->clock == clock)) {
        return std::unexpected(E::unsupported("register `" + c.name + "` is not driven by configured clock"));
      }
      if (!reset) {
        return std::unexpected(E::unsupported("register `" + c.name + "` requires an explicit reset configuration"));
      }
      const bool low = reset->active_level == RtlSimulationActiveLevelV1::ActiveLow;
      const bool polarity_matches = low == (a->reset_polarity == la::AsyncResetPolarity::ActiveLow);
      if (!reset_bit || !(a->reset == *reset_bit) || !polarity_matches) {
        return std::unexpected(
            E::unsupported("register `" + c.name + "` reset signal or polarity differs from configured reset"));
      }
    }
  }
  return {};
}

RtlSimulationResult<BitList> input_frame(const std::vector<RtlSimulationPortV1>& input_ports,
                                         const std::map<std::string, BitList>& inputs, std::string_view clock_name,
                                         bool clock_level, const std::optional<RtlSimulationResetV1>& reset,
                                         bool reset_asserted) {
  std::uint64_t bits = 0;
  for (const RtlSimulationPortV1& p : input_ports) {
    auto sum = num::add<std::uint64_t>(bits, p.width);
    if (!sum) return std::unexpected(E::overflow("input frame bits"));
    bits = *sum;
  }
  auto frame = event_sim::false_vec(bits, "input frame");
  if (!frame) return std::unexpected(E::allocation("input frame"));
  for (const RtlSimulationPortV1& p : input_ports) {
    std::uint8_t* at = frame->data() + p.offset_lsb0;
    if (p.name == clock_name) {
      at[0] = clock_level ? 1 : 0;
    } else if (reset && p.name == reset->port) {
      const bool low = reset->active_level == RtlSimulationActiveLevelV1::ActiveLow;
      at[0] = (reset_asserted != low) ? 1 : 0;
    } else {
      auto it = inputs.find(p.name);
      if (it == inputs.end()) {
        return std::unexpected(E::invalid_request("input `" + p.name + "` is missing from stimulus cycle"));
      }
      // Widths were checked against the ports; copy no more than the port holds.
      const std::size_t n = std::min<std::uint64_t>(p.width, it->second.size());
      for (std::size_t i = 0; i < n; ++i) at[i] = it->second[i] ? 1 : 0;
    }
  }
  return std::move(*frame);
}

RtlSimulationResult<PreparedSimulation> prepare(RtlSimulationRequestV1 request) {
  auto admission = admit(request);
  if (!admission) return std::unexpected(admission.error());

  synth::SynthRequest sreq;
  sreq.top = request.top;
  sreq.sources.reserve(request.sources.size());
  for (const RtlSourceV1& s : request.sources) sreq.sources.push_back(synth::SvSource{s.path, s.source});
  auto synthesized = synth::synthesize(sreq);
  if (!synthesized) return std::unexpected(E::from_synthesis(std::move(synthesized.error())));
  sreq = {};
  const la::LogicNetlist& netlist = synthesized->netlist;

  PreparedSimulation p;
  auto program = event_sim::EventSimProgram::compile_any_schema(netlist);
  if (!program) return std::unexpected(E::from_event_sim(std::move(program.error())));
  p.program = std::move(*program);

  auto inputs = port_layout(netlist.ports, la::LogicPortDirection::Input);
  if (!inputs) return std::unexpected(inputs.error());
  p.input_ports = std::move(*inputs);
  auto outputs = port_layout(netlist.ports, la::LogicPortDirection::Output);
  if (!outputs) return std::unexpected(outputs.error());
  p.output_ports = std::move(*outputs);

  for (const la::LogicCell& c : netlist.cells) {
    if (!la::is_sequential(c.kind)) continue;
    if (c.name.size() > kMaxRegisterNameBytes) {
      return std::unexpected(E::resource_limit("register name bytes", c.name.size(), kMaxRegisterNameBytes));
    }
    p.registers.push_back(RtlSimulationRegisterV1{c.id, c.name});
  }

  const std::string& clock_name = request.clock.port;
  auto clock_bit = scalar_input_bit(netlist.ports, clock_name, "clock");
  if (!clock_bit) return std::unexpected(clock_bit.error());
  std::optional<la::LogicBit> reset_bit;
  if (request.reset) {
    auto r = scalar_input_bit(netlist.ports, request.reset->port, "reset");
    if (!r) return std::unexpected(r.error());
    reset_bit = *r;
  }
  if (auto r = validate_sequential_controls(netlist.cells, *clock_bit, request.reset, reset_bit); !r) {
    return std::unexpected(r.error());
  }
  if (request.initial_register_values.size() != p.program.register_count()) {
    return std::unexpected(E::invalid_request("initialRegisterValues has " +
                                              std::to_string(request.initial_register_values.size()) +
                                              " bits; elaborated design requires " +
                                              std::to_string(p.program.register_count())));
  }

  std::set<std::string_view> controls{clock_name};
  if (request.reset) controls.insert(request.reset->port);
  std::set<std::string_view> stimulus;
  for (const RtlSimulationPortV1& port : p.input_ports) {
    if (!controls.contains(port.name)) stimulus.insert(port.name);
  }
  for (std::size_t index = 0; index < request.cycles.size(); ++index) {
    const auto& in = request.cycles[index].inputs;
    const std::string at = "cycle " + std::to_string(index);
    for (const auto& [key, bits] : in) {
      if (!stimulus.contains(key)) {
        return std::unexpected(E::invalid_request(at + " contains unknown or control input `" + key + "`"));
      }
    }
    for (const RtlSimulationPortV1& port : p.input_ports) {
      if (!stimulus.contains(port.name)) continue;
      auto it = in.find(port.name);
      if (it == in.end()) return std::unexpected(E::invalid_request(at + " is missing input `" + port.name + "`"));
      if (it->second.size() != port.width) {
        return std::unexpected(E::invalid_request(at + " input `" + port.name + "` has " +
                                                  std::to_string(it->second.size()) + " bits; expected " +
                                                  std::to_string(port.width) + " lsb0 bits"));
      }
    }
  }

  const std::uint64_t ib = p.program.input_bit_count();
  const std::uint64_t rb = p.program.register_count();
  const std::uint64_t ob = p.program.output_bit_count();
  const std::uint64_t steps = admission->transition_step_count;
  std::optional<std::uint64_t> per_step = num::add<std::uint64_t>(ib, rb);
  if (per_step) per_step = num::add<std::uint64_t>(*per_step, ob);
  if (!per_step) return std::unexpected(E::overflow("stored bits per step"));
  auto product = num::mul<std::uint64_t>(steps, *per_step);
  std::optional<std::uint64_t> stored = product ? num::add<std::uint64_t>(ib + rb, *product) : std::nullopt;
  if (!stored) return std::unexpected(E::overflow("stored trace bits"));
  if (*stored > kMaxStoredTraceBits) {
    return std::unexpected(E::resource_limit("stored trace bits", *stored, kMaxStoredTraceBits));
  }

  const std::optional<RtlSimulationResetV1>& reset = request.reset;
  const std::uint64_t assert_cycles = reset ? reset->assert_cycles : 0;
  auto frame = [&](std::uint64_t cycle, bool clock_level) {
    return input_frame(p.input_ports, request.cycles[cycle].inputs, clock_name, clock_level, reset,
                       reset && cycle < assert_cycles);
  };
  auto initial = frame(0, false);
  if (!initial) return std::unexpected(initial.error());
  p.initial_frame = std::move(*initial);
  if (!num::try_reserve(p.frames, steps)) return std::unexpected(E::allocation("ordered samples"));
  const std::uint64_t cycles = admission->cycle_count;
  for (std::uint64_t c = 0; c < cycles; ++c) {
    auto rise = frame(c, true);
    if (!rise) return std::unexpected(rise.error());
    p.frames.push_back(std::move(*rise));
    // The falling edge already carries the next cycle's inputs; the last
    // cycle repeats its own.
    auto fall = frame(c + 1 < cycles ? c + 1 : c, false);
    if (!fall) return std::unexpected(fall.error());
    p.frames.push_back(std::move(*fall));
  }

  p.top = request.top;
  p.input_sha256 = synthesized->report.input_sha256;
  p.netlist_content_sha256 = synthesized->report.netlist_content_sha256;
  p.synth_report_schema = synthesized->report.schema;
  p.initial_register_values = std::move(request.initial_register_values);
  p.cycle_count = cycles;
  p.simulated_time_ps = admission->simulated_time_ps;
  p.clock_period_ps = request.clock.period_ps;
  p.stored_trace_bits = *stored;
  return p;
}

RtlSimulationPreflightV1 preflight_from(const PreparedSimulation& prepared) {
  RtlSimulationPreflightV1 f;
  f.schema = kPreflightSchema;
  f.admitted = true;
  f.top = prepared.top;
  f.input_sha256 = prepared.input_sha256;
  f.netlist_content_sha256 = prepared.netlist_content_sha256;
  f.synth_report_schema = prepared.synth_report_schema;
  f.input_ports = prepared.input_ports;
  f.output_ports = prepared.output_ports;
  f.registers = prepared.registers;
  f.cycle_count = prepared.cycle_count;
  f.transition_step_count = prepared.frames.size();
  f.simulated_time_ps = prepared.simulated_time_ps;
  f.stored_bit_count = prepared.stored_trace_bits;
  f.support = RtlSimulationSupportV1::statement();
  return f;
}

}  // namespace quor_rtl_engine::simulation
