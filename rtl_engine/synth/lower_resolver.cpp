#include "rtl_engine/synth/lower_resolver.hpp"

#include <utility>

#include "rtl_engine/synth/detail/try.hpp"

namespace quor_rtl_engine::synth {

namespace {
std::unexpected<SynthError> internal(std::string message) {
  return std::unexpected(SynthError::netlist_validation(std::move(message)));
}
}  // namespace

Resolver::Resolver(const CheckedDesign& design) : design_(design) {
  for (std::uint64_t a = 0; a < design.module.assignments.size(); ++a) {
    std::uint64_t w = target_width(a);
    visit_.emplace_back(w, Visit::Unvisited);
    memo_.emplace_back(w);
  }
}

SynthError Resolver::semantic(std::string message) const {
  return SynthError::semantic(design_.module.name, std::move(message));
}

std::uint64_t Resolver::target_width(std::uint64_t assignment) const {
  const Target& t = design_.module.assignments[assignment].target;
  auto it = design_.signal_index.find(t.name);
  std::uint64_t w = it == design_.signal_index.end() ? 0 : design_.module.signals[it->second].width;
  return target_start_width(t, w).second;
}

SynthResult<std::vector<OutputBits>> Resolver::resolve_outputs() {
  std::vector<OutputBits> out;
  for (const auto& p : design_.module.ports) {
    if (p.direction != PortDirection::Output) continue;
    auto it = design_.signal_index.find(p.name);
    if (it == design_.signal_index.end()) return internal("output port has no signal");
    OutputBits o{p, {}};
    for (std::uint64_t j = 0; j < p.width; ++j) {
      SYNTH_TRY(v, resolve_signal_bit(it->second, j, 0));
      o.bits.push_back(v);
    }
    out.push_back(std::move(o));
  }
  return out;
}

SynthResult<std::vector<RegisterBit>> Resolver::resolve_registers() {
  std::vector<RegisterBit> out;
  const auto& assignments = design_.module.assignments;
  for (std::uint64_t a = 0; a < assignments.size(); ++a) {
    const auto* reg = std::get_if<DriveRegister>(&assignments[a].drive);
    if (!reg) continue;
    auto target = design_.signal_index.find(assignments[a].target.name);
    auto clock = design_.signal_index.find(reg->clock);
    if (target == design_.signal_index.end() || clock == design_.signal_index.end()) {
      return internal("register signal is missing");
    }
    std::optional<Value> reset;
    if (reg->async_reset) {
      auto r = design_.signal_index.find(reg->async_reset->signal);
      if (r == design_.signal_index.end()) return internal("register reset is missing");
      reset = Value::input(r->second, 0);
    }
    auto [low, width] = target_start_width(assignments[a].target, design_.module.signals[target->second].width);
    for (std::uint64_t m = 0; m < width; ++m) {
      SYNTH_TRY(next, resolve_assignment_bit(a, m, 1));
      RegisterBit r;
      r.q = Value::reg(a, m);
      r.clock = Value::input(clock->second, 0);
      r.next = next;
      r.reset = reset;
      if (reg->async_reset) {
        r.reset_active_low = reg->async_reset->active_low;
        r.reset_value = reg->async_reset->value;
      }
      r.target_signal = target->second;
      r.target_bit = low + m;
      out.push_back(r);
    }
  }
  return out;
}

SynthResult<Value> Resolver::resolve_signal_bit(std::uint64_t s, std::uint64_t b, std::uint64_t dep) {
  const SignalDecl& sig = design_.module.signals[s];
  if (sig.direction == PortDirection::Input) return Value::input(s, b);
  const auto& slot = design_.drivers[s][b];
  if (!slot) {
    return std::unexpected(semantic("referenced signal `" + sig.name + "[" + std::to_string(b) + "]` has no driver"));
  }
  if (slot->kind == Driver::Kind::Register) return Value::reg(slot->assignment, slot->bit);
  return resolve_assignment_bit(slot->assignment, slot->bit, dep + 1);
}

SynthResult<Value> Resolver::resolve_assignment_bit(std::uint64_t a, std::uint64_t b, std::uint64_t dep) {
  auto depth_error = [&] {
    return std::unexpected(
        semantic("combinational dependency depth exceeds native limit " + std::to_string(kMaxDependencyDepth)));
  };
  if (dep > kMaxDependencyDepth) return depth_error();
  std::vector<std::pair<std::uint64_t, std::uint64_t>> chain;
  std::uint64_t ca = a;
  std::uint64_t cb = b;
  std::uint64_t cd = dep;
  std::optional<Value> result;
  while (!result) {
    if (memo_[ca][cb]) {
      result = memo_[ca][cb];
      break;
    }
    if (visit_[ca][cb] == Visit::Visiting) return std::unexpected(semantic("combinational cycle detected"));
    const Expr& rhs = design_.module.assignments[ca].value;
    const auto* id = rhs.as<expr::Ident>();
    if (!id) {
      if (chain.empty()) break;
      SYNTH_TRY(v, resolve_assignment_bit(ca, cb, cd));
      result = v;
      break;
    }
    visit_[ca][cb] = Visit::Visiting;
    chain.emplace_back(ca, cb);
    if (auto c = design_.constants.find(id->name); c != design_.constants.end()) {
      if (id->bit) return std::unexpected(SynthError::netlist_validation("constant bit-select lowering is unsupported"));
      if (cb >= c->second.bits.size()) {
        return std::unexpected(SynthError::netlist_validation("constant lowering index is out of range"));
      }
      result = c->second.bits[cb] ? Value::one() : Value::zero();
      break;
    }
    auto sit = design_.signal_index.find(id->name);
    if (sit == design_.signal_index.end()) return internal("identifier reached lowering undeclared");
    std::uint64_t s = sit->second;
    std::uint64_t sb = cb;
    if (id->bit) {
      if (cb != 0) return std::unexpected(SynthError::netlist_validation("selected signal bit lowering index is out of range"));
      sb = *id->bit;
    }
    const SignalDecl& sig = design_.module.signals[s];
    if (sig.direction == PortDirection::Input) {
      result = Value::input(s, sb);
      break;
    }
    const auto& slot = design_.drivers[s][sb];
    if (!slot) {
      return std::unexpected(semantic("referenced signal `" + sig.name + "[" + std::to_string(sb) + "]` has no driver"));
    }
    if (slot->kind == Driver::Kind::Register) {
      result = Value::reg(slot->assignment, slot->bit);
      break;
    }
    ca = slot->assignment;
    cb = slot->bit;
    if (++cd > kMaxDependencyDepth) return depth_error();
  }
  if (result) {
    for (auto [x, y] : chain) {
      visit_[x][y] = Visit::Done;
      memo_[x][y] = result;
    }
    return *result;
  }
  // The first assignment is not a plain copy: lower its right-hand side.
  if (memo_[a][b]) return *memo_[a][b];
  if (visit_[a][b] == Visit::Visiting) return std::unexpected(semantic("combinational cycle detected"));
  visit_[a][b] = Visit::Visiting;
  SYNTH_TRY(v, lower_expr_bit(design_.module.assignments[a].value, b, 1, dep));
  visit_[a][b] = Visit::Done;
  memo_[a][b] = v;
  return v;
}

SynthResult<Value> Resolver::lower_truthiness(const Expr& e, std::uint64_t w, std::uint64_t depth, std::uint64_t dep) {
  const Request key{&e, w, depth, dep};
  if (auto it = truthiness_memo_.find(key); it != truthiness_memo_.end()) return it->second;
  SYNTH_TRY(v, lower_truthiness_once(e, w, depth, dep));
  truthiness_memo_.emplace(key, v);
  return v;
}

SynthResult<Value> Resolver::lower_truthiness_once(const Expr& e, std::uint64_t w, std::uint64_t depth,
                                                   std::uint64_t dep) {
  if (w == 0) return internal("truthiness operand width must be positive");
  std::vector<Value> level;
  for (std::uint64_t k = 0; k < w; ++k) {
    SYNTH_TRY(v, lower_expr_bit(e, k, depth, dep));
    level.push_back(v);
  }
  while (level.size() > 1) {
    std::vector<Value> next;
    for (std::size_t i = 0; i + 1 < level.size(); i += 2) next.push_back(factory_.or_(level[i], level[i + 1]));
    if (level.size() % 2) next.push_back(level.back());
    level = std::move(next);
  }
  return level[0];
}

}  // namespace quor_rtl_engine::synth
