#include "rtl_engine/simulation/event_sim.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "base/num/checked.hpp"

namespace quor_rtl_engine::event_sim {

namespace la = quor_eda_artifacts;
namespace num = quor_base::num;

namespace {

EventSimError err(EventSimError::Kind kind, std::string text = {}, std::uint64_t given = 0,
                  std::uint64_t expected = 0, std::uint64_t index = 0) {
  return EventSimError{kind, std::move(text), given, expected, index};
}

EventSimError allocation_failed(std::string_view label) {
  return err(EventSimError::Kind::AllocationFailed, std::string(label));
}

template <class T>
EventSimResult<std::vector<T>> reserved_vec(std::uint64_t capacity, std::string_view label) {
  std::vector<T> v;
  if (capacity > v.max_size() || !num::try_reserve(v, static_cast<std::size_t>(capacity))) {
    return std::unexpected(allocation_failed(label));
  }
  return v;
}

}  // namespace

std::string EventSimError::message() const {
  using K = Kind;
  auto n = [](std::uint64_t v) { return std::to_string(v); };
  switch (kind) {
    case K::UnsupportedSchema:
      return "event-step simulation supports only logic-netlist-2; got `" + text + "`";
    case K::InvalidNetlist:
      return "invalid logic netlist: " + text;
    case K::LimitExceeded:
      return "event-step simulation " + text + " count " + n(given) + " exceeds " + n(expected);
    case K::ArithmeticOverflow:
      return "event-step simulation arithmetic overflow while computing " + text;
    case K::InputWidthMismatch:
      return "event-step input has " + n(given) + " bits; expected exactly " + n(expected);
    case K::RegisterWidthMismatch:
      return "event-step register state has " + n(given) + " bits; expected exactly " + n(expected);
    case K::AllocationFailed:
      return "event-step simulation allocation failed for " + text;
    case K::EmptyTrace:
      return "event-step trace requires at least one ordered input sample";
    case K::TraceStepLimit:
      return "event-step trace step count " + n(given) + " exceeds 65536";
    case K::TraceStoredBitLimit:
      return "event-step trace stored bit count " + n(given) + " exceeds 268435456";
    case K::TraceSampleWidthMismatch:
      return "event-step trace sample " + n(index) + " has " + n(given) + " input bits; expected exactly " +
             n(expected);
  }
  return {};
}

EventSimResult<BitVector> false_vec(std::uint64_t length, std::string_view label) {
  BitVector v;
  if (length > v.max_size()) return std::unexpected(allocation_failed(label));
  try {
    v.assign(static_cast<std::size_t>(length), 0);
  } catch (const std::bad_alloc&) {
    return std::unexpected(allocation_failed(label));
  } catch (const std::length_error&) {
    return std::unexpected(allocation_failed(label));
  }
  return v;
}

void evaluate_combinational(EventSimState& state) {
  state.program->combinational.settle(gate_eval::Logic::TwoState, state.net_state.data(), state.activity);
}

EventSimResult<EventSimProgram> EventSimProgram::compile(const la::LogicNetlist& netlist) {
  if (netlist.schema != la::kLogicNetlistSchemaV2) {
    return std::unexpected(err(EventSimError::Kind::UnsupportedSchema, netlist.schema));
  }
  return compile_any_schema(netlist);
}

EventSimResult<EventSimProgram> EventSimProgram::compile_any_schema(const la::LogicNetlist& netlist) {
  using K = EventSimError::Kind;
  if (netlist.schema != la::kLogicNetlistSchemaV0 && netlist.schema != la::kLogicNetlistSchemaV1 &&
      netlist.schema != la::kLogicNetlistSchemaV2) {
    return std::unexpected(err(K::UnsupportedSchema, netlist.schema));
  }
  if (netlist.nets.size() > kMaxNets) return std::unexpected(err(K::LimitExceeded, "net", netlist.nets.size(), kMaxNets));
  if (netlist.cells.size() > kMaxCells) {
    return std::unexpected(err(K::LimitExceeded, "cell", netlist.cells.size(), kMaxCells));
  }
  std::uint64_t port_bits = 0;
  std::uint64_t input_bits = 0;
  std::uint64_t output_bits = 0;
  for (const la::LogicPort& p : netlist.ports) {
    auto sum = num::add<std::uint64_t>(port_bits, p.bits_lsb0.size());
    if (!sum) return std::unexpected(err(K::ArithmeticOverflow, "port bit count"));
    port_bits = *sum;
    // Both partial sums are below the total, so they cannot overflow.
    (p.direction == la::LogicPortDirection::Input ? input_bits : output_bits) += p.bits_lsb0.size();
  }
  if (port_bits > kMaxPortBits) return std::unexpected(err(K::LimitExceeded, "port bit", port_bits, kMaxPortBits));
  if (auto v = netlist.validate(); !v) return std::unexpected(err(K::InvalidNetlist, v.error().message()));

  std::uint64_t sequential = 0;
  for (const la::LogicCell& c : netlist.cells) sequential += la::is_sequential(c.kind) ? 1 : 0;
  const std::uint64_t combinational = netlist.cells.size() - sequential;

  EventSimProgram p;
  p.net_count = netlist.nets.size();
  // Operands in the levelised netlist's codes until it is built; slots after.
  auto code = [&](const la::LogicBit& b) -> std::uint32_t {
    if (std::holds_alternative<la::LogicZero>(b)) return gate_eval::kConstZero;
    if (std::holds_alternative<la::LogicOne>(b)) return gate_eval::kConstOne;
    return std::get<la::LogicNetId>(b);
  };

  auto in = reserved_vec<std::uint32_t>(input_bits, "input layout");
  if (!in) return std::unexpected(in.error());
  p.input_layout = std::move(*in);
  for (const la::LogicPort& port : netlist.ports) {
    if (port.direction != la::LogicPortDirection::Input) continue;
    for (const la::LogicBit& b : port.bits_lsb0) {
      auto net = la::net_of(b);
      if (!net) quor_base::internal_fault("validated input port bit is a constant");
      p.input_layout.push_back(*net);
    }
  }
  auto out = reserved_vec<std::uint32_t>(output_bits, "output layout");
  if (!out) return std::unexpected(out.error());
  p.output_layout = std::move(*out);
  for (const la::LogicPort& port : netlist.ports) {
    if (port.direction != la::LogicPortDirection::Output) continue;
    for (const la::LogicBit& b : port.bits_lsb0) p.output_layout.push_back(code(b));
  }
  auto regs = reserved_vec<std::uint32_t>(sequential, "register layout");
  if (!regs) return std::unexpected(regs.error());
  p.register_layout = std::move(*regs);
  auto seq = reserved_vec<EventSimSequentialOp>(sequential, "sequential program");
  if (!seq) return std::unexpected(seq.error());
  p.sequential_program = std::move(*seq);
  auto comb = reserved_vec<gate_eval::Gate>(combinational, "combinational program");
  if (!comb) return std::unexpected(comb.error());
  std::vector<gate_eval::Gate> gates = std::move(*comb);

  for (const la::LogicCell& c : netlist.cells) {
    std::visit(
        [&](const auto& k) {
          using T = std::decay_t<decltype(k)>;
          namespace lc = la::logic_cell;
          using gate_eval::GateKind;
          gate_eval::Gate g;
          g.output = c.output;
          if constexpr (std::is_same_v<T, lc::Buf> || std::is_same_v<T, lc::Not>) {
            g.kind = std::is_same_v<T, lc::Buf> ? GateKind::Buf : GateKind::Not;
            g.a = code(k.a);
            gates.push_back(g);
          } else if constexpr (std::is_same_v<T, lc::And> || std::is_same_v<T, lc::Or> ||
                               std::is_same_v<T, lc::Xor>) {
            g.kind = std::is_same_v<T, lc::And>  ? GateKind::And
                     : std::is_same_v<T, lc::Or> ? GateKind::Or
                                                 : GateKind::Xor;
            g.a = code(k.a);
            g.b = code(k.b);
            gates.push_back(g);
          } else if constexpr (std::is_same_v<T, lc::Mux>) {
            g.kind = GateKind::Mux;
            g.a = code(k.select);
            g.b = code(k.when_false);
            g.c = code(k.when_true);
            gates.push_back(g);
          } else {
            EventSimSequentialOp s;
            s.clock = code(k.clock);
            s.d = code(k.d);
            s.output = c.output;
            if constexpr (std::is_same_v<T, lc::DffPosedgeAsyncReset>) {
              s.has_reset = true;
              s.reset = code(k.reset);
              s.reset_active_level = k.reset_polarity == la::AsyncResetPolarity::ActiveHigh ? 1 : 0;
              if (std::holds_alternative<la::LogicZero>(k.reset_value)) {
                s.reset_value = 0;
              } else if (std::holds_alternative<la::LogicOne>(k.reset_value)) {
                s.reset_value = 1;
              } else {
                quor_base::internal_fault("validated async reset value is not a constant");
              }
            }
            p.register_layout.push_back(c.id);
            p.sequential_program.push_back(s);
          }
        },
        c.kind);
  }
  // Input bits, then register outputs, take the first slots in their own
  // order, so that a step writes and reads them as runs.
  std::vector<std::uint32_t> leading;
  if (!num::try_reserve(leading, p.input_layout.size() + p.sequential_program.size())) {
    return std::unexpected(allocation_failed("combinational program"));
  }
  leading.insert(leading.end(), p.input_layout.begin(), p.input_layout.end());
  for (const EventSimSequentialOp& op : p.sequential_program) leading.push_back(op.output);
  auto levelised = gate_eval::LevelisedNetlist::build(p.net_count, gates, leading);
  if (!levelised) {
    if (levelised.error() == gate_eval::BuildFault::Allocation) {
      return std::unexpected(allocation_failed("combinational program"));
    }
    quor_base::internal_fault("validated netlist does not levelise");
  }
  p.combinational = std::move(*levelised);
  for (std::uint32_t& b : p.input_layout) b = p.combinational.slot_of_net(b);
  for (std::uint32_t& b : p.output_layout) b = p.combinational.slot_of(b);
  for (EventSimSequentialOp& op : p.sequential_program) {
    op.clock = p.combinational.slot_of(op.clock);
    op.d = p.combinational.slot_of(op.d);
    op.output = p.combinational.slot_of_net(op.output);
    if (op.has_reset) op.reset = p.combinational.slot_of(op.reset);
  }
  auto in_a_run = [](auto first, auto last, auto slot_of) {
    for (auto it = first; it != last; ++it) {
      if (slot_of(*it) != slot_of(*first) + static_cast<std::uint32_t>(it - first)) return false;
    }
    return true;
  };
  p.inputs_in_a_run =
      in_a_run(p.input_layout.begin(), p.input_layout.end(), [](std::uint32_t slot) { return slot; });
  p.registers_in_a_run = in_a_run(p.sequential_program.begin(), p.sequential_program.end(),
                                  [](const EventSimSequentialOp& op) { return op.output; });
  p.netlist_content_sha256 = netlist.content_sha256();
  return p;
}

EventSimResult<EventSimState> EventSimProgram::initialize(const BitVector& initial_inputs,
                                                          const BitVector& initial_registers) const {
  using K = EventSimError::Kind;
  if (initial_inputs.size() != input_layout.size()) {
    return std::unexpected(err(K::InputWidthMismatch, {}, initial_inputs.size(), input_layout.size()));
  }
  if (initial_registers.size() != sequential_program.size()) {
    return std::unexpected(err(K::RegisterWidthMismatch, {}, initial_registers.size(), sequential_program.size()));
  }
  EventSimState st;
  st.program = this;
  auto nets = false_vec(combinational.state_size(), "net state");
  if (!nets) return std::unexpected(nets.error());
  st.net_state = std::move(*nets);
  auto activity = combinational.activity();
  if (!activity) return std::unexpected(allocation_failed("net state"));
  st.activity = std::move(*activity);
  std::uint8_t* s = st.net_state.data();
  s[combinational.one_slot()] = 1;
  for (std::size_t i = 0; i < input_layout.size(); ++i) s[input_layout[i]] = initial_inputs[i] ? 1 : 0;
  for (std::size_t i = 0; i < sequential_program.size(); ++i) {
    s[sequential_program[i].output] = initial_registers[i] ? 1 : 0;
  }
  // Resets are judged after inputs and register values are in place.
  for (const EventSimSequentialOp& op : sequential_program) {
    if (op.has_reset && s[op.reset] == op.reset_active_level) s[op.output] = op.reset_value;
  }
  combinational.mark_all(st.activity);
  evaluate_combinational(st);
  const std::uint64_t r = sequential_program.size();
  for (auto [field, label] : {std::pair{&st.clock_state, "clock state"}, std::pair{&st.register_state, "register state"},
                              std::pair{&st.next_register_state, "next register state"}}) {
    auto v = false_vec(r, label);
    if (!v) return std::unexpected(v.error());
    *field = std::move(*v);
  }
  auto o = false_vec(output_layout.size(), "output state");
  if (!o) return std::unexpected(o.error());
  st.output_state = std::move(*o);
  st.refresh_observable_state();
  // No register samples during initialisation: a clock already high is not
  // a rising edge at the first step.
  for (std::size_t i = 0; i < sequential_program.size(); ++i) st.clock_state[i] = s[sequential_program[i].clock];
  return st;
}

void EventSimState::refresh_observable_state() {
  const std::uint8_t* s = net_state.data();
  const auto& seq = program->sequential_program;
  if (program->registers_in_a_run && !seq.empty()) {
    std::memcpy(register_state.data(), s + seq[0].output, seq.size());
  } else {
    for (std::size_t i = 0; i < seq.size(); ++i) register_state[i] = s[seq[i].output];
  }
  const auto& out = program->output_layout;
  for (std::size_t j = 0; j < out.size(); ++j) output_state[j] = s[out[j]];
}

EventSimResult<void> EventSimState::step(const std::uint8_t* sample, std::uint64_t length) {
  const EventSimProgram& p = *program;
  if (length != p.input_layout.size()) {
    return std::unexpected(err(EventSimError::Kind::InputWidthMismatch, {}, length, p.input_layout.size()));
  }
  const gate_eval::LevelisedNetlist& comb = p.combinational;
  std::uint8_t* s = net_state.data();
  const std::uint32_t* in = p.input_layout.data();
  // Samples hold 0 or 1 in normal use; anything else counts as 1.
  bool plain = true;
  for (std::size_t i = 0; i < length; ++i) plain = plain && sample[i] <= 1;
  if (p.inputs_in_a_run && plain && length != 0) {
    comb.write_sources(s, activity, in[0], sample, static_cast<std::uint32_t>(length));
  } else {
    for (std::size_t i = 0; i < length; ++i) comb.write_source(s, activity, in[i], sample[i] ? 1 : 0);
  }
  evaluate_combinational(*this);
  const auto& seq = p.sequential_program;
  const std::size_t r = seq.size();
  std::uint8_t* next = next_register_state.data();
  std::uint8_t* clock = clock_state.data();
  const std::uint8_t* held = register_state.data();
  for (std::size_t i = 0; i < r; ++i) {
    const EventSimSequentialOp& op = seq[i];
    const std::uint8_t c = s[op.clock];
    // A rising edge takes d, else the register holds; without a branch on
    // the values, which differ from register to register.
    const auto take = static_cast<std::uint8_t>(0U - (c & (clock[i] ^ 1U)));
    std::uint8_t v = static_cast<std::uint8_t>((s[op.d] & take) | (held[i] & ~take));
    if (op.has_reset && s[op.reset] == op.reset_active_level) v = op.reset_value;
    next[i] = v;
    clock[i] = c;
  }
  // All registers change together, after every one has been computed.
  if (p.registers_in_a_run && r != 0) {
    comb.write_sources(s, activity, seq[0].output, next, static_cast<std::uint32_t>(r));
  } else {
    for (std::size_t i = 0; i < r; ++i) comb.write_source(s, activity, seq[i].output, next[i]);
  }
  evaluate_combinational(*this);
  refresh_observable_state();
  return {};
}

EventSimResult<EventSimTraceReport> EventSimProgram::trace(const BitVector& initial_inputs,
                                                           const BitVector& initial_registers,
                                                           const std::vector<BitVector>& samples) const {
  using K = EventSimError::Kind;
  const std::uint64_t n = samples.size();
  if (n == 0) return std::unexpected(err(K::EmptyTrace));
  if (n > kMaxTraceSteps) return std::unexpected(err(K::TraceStepLimit, {}, n, kMaxTraceSteps));
  const std::uint64_t ib = input_bit_count();
  const std::uint64_t rb = register_count();
  const std::uint64_t ob = output_bit_count();
  auto in_bits = num::mul<std::uint64_t>(n, ib);
  if (!in_bits) return std::unexpected(err(K::ArithmeticOverflow, "trace ordered input bits"));
  auto reg_bits = num::mul<std::uint64_t>(n, rb);
  if (!reg_bits) return std::unexpected(err(K::ArithmeticOverflow, "trace register result bits"));
  auto out_bits = num::mul<std::uint64_t>(n, ob);
  if (!out_bits) return std::unexpected(err(K::ArithmeticOverflow, "trace output result bits"));
  std::optional<std::uint64_t> stored = num::add<std::uint64_t>(ib, rb);
  for (std::uint64_t part : {*in_bits, *reg_bits, *out_bits}) {
    if (stored) stored = num::add<std::uint64_t>(*stored, part);
  }
  if (!stored) return std::unexpected(err(K::ArithmeticOverflow, "trace stored bit count"));
  if (*stored > kMaxTraceStoredBits) return std::unexpected(err(K::TraceStoredBitLimit, {}, *stored, kMaxTraceStoredBits));
  if (initial_inputs.size() != ib) return std::unexpected(err(K::InputWidthMismatch, {}, initial_inputs.size(), ib));
  if (initial_registers.size() != rb) {
    return std::unexpected(err(K::RegisterWidthMismatch, {}, initial_registers.size(), rb));
  }
  for (std::uint64_t k = 0; k < n; ++k) {
    if (samples[k].size() != ib) return std::unexpected(err(K::TraceSampleWidthMismatch, {}, samples[k].size(), ib, k));
  }

  EventSimTraceReport rep;
  struct Alloc {
    BitVector* list;
    std::uint64_t size;
    const char* label;
  };
  for (const Alloc& a : {Alloc{&rep.initial_inputs, ib, "trace initial inputs"},
                         Alloc{&rep.initial_register_values, rb, "trace initial registers"},
                         Alloc{&rep.ordered_inputs, *in_bits, "trace ordered inputs"},
                         Alloc{&rep.register_values_after, *reg_bits, "trace register results"},
                         Alloc{&rep.output_values_after, *out_bits, "trace output results"}}) {
    auto v = false_vec(a.size, a.label);
    if (!v) return std::unexpected(v.error());
    *a.list = std::move(*v);
  }
  std::copy(initial_inputs.begin(), initial_inputs.end(), rep.initial_inputs.begin());
  std::copy(initial_registers.begin(), initial_registers.end(), rep.initial_register_values.begin());
  for (std::uint64_t k = 0; k < n; ++k) {
    if (ib) std::memcpy(rep.ordered_inputs.data() + k * ib, samples[k].data(), ib);
  }

  auto st = initialize(initial_inputs, initial_registers);
  if (!st) return std::unexpected(st.error());
  for (std::uint64_t k = 0; k < n; ++k) {
    if (auto r = st->step(rep.ordered_inputs.data() + k * ib, ib); !r) return std::unexpected(r.error());
    if (rb) std::memcpy(rep.register_values_after.data() + k * rb, st->register_state.data(), rb);
    if (ob) std::memcpy(rep.output_values_after.data() + k * ob, st->output_state.data(), ob);
  }
  rep.schema = kTraceReportSchema;
  rep.implementation_id = kImplementationId;
  rep.semantics_id = kSemanticsId;
  rep.netlist_content_sha256 = netlist_content_sha256;
  rep.step_count = n;
  rep.input_bit_count = ib;
  rep.register_count = rb;
  rep.output_bit_count = ob;
  rep.stored_bit_count = *stored;
  return rep;
}

}  // namespace quor_rtl_engine::event_sim
