#include "rtl_engine/synth/lower_design.hpp"

#include <utility>

#include "base/text/text.hpp"
#include "rtl_engine/synth/constant_resolver.hpp"
#include "rtl_engine/synth/detail/try.hpp"
#include "rtl_engine/synth/divisor_preflight.hpp"
#include "rtl_engine/synth/expr_predicates.hpp"
#include "rtl_engine/synth/expr_widths.hpp"
#include "rtl_engine/synth/generate_eval.hpp"

namespace quor_rtl_engine::synth {

namespace {

using std::to_string;

bool is_trimmed_nonempty(std::string_view name) {
  if (name.empty()) return false;
  auto space = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  return !space(static_cast<unsigned char>(name.front())) && !space(static_cast<unsigned char>(name.back()));
}

}  // namespace

std::pair<std::uint64_t, std::uint64_t> target_start_width(const Target& target, std::uint64_t signal_width) {
  if (target.bit) return {*target.bit, 1};
  if (target.part) {
    if (auto r = target.part->resolved_start_width()) return *r;
  }
  return {0, signal_width};
}

SynthResult<CheckedDesign> CheckedDesign::new_with_output_requirement(ModuleAst module, bool require_outputs) {
  const std::string name = module.name;
  auto sem = [&](std::string m) { return std::unexpected(SynthError::semantic(name, std::move(m))); };
  CheckedDesign d;
  for (std::size_t i = 0; i < module.signals.size(); ++i) {
    const auto& s = module.signals[i];
    if (!is_trimmed_nonempty(s.name) || !d.signal_index.emplace(s.name, i).second) {
      return sem("duplicate signal `" + s.name + "`");
    }
  }
  NameSet parameter_names;
  for (const auto& p : module.parameters) {
    std::string word(constant_kind_word(p.kind));
    if (d.signal_index.contains(p.name)) return sem(word + " `" + p.name + "` collides with a signal or port");
    if (!parameter_names.insert(p.name).second) return sem("duplicate " + word + " `" + p.name + "`");
  }
  NameSet localparam_names;
  for (const auto& l : module.localparams) {
    std::string word(constant_kind_word(l.kind));
    if (d.signal_index.contains(l.name)) return sem(word + " `" + l.name + "` collides with a signal or port");
    if (parameter_names.contains(l.name)) return sem(word + " `" + l.name + "` collides with a parameter");
    if (!localparam_names.insert(l.name).second) return sem("duplicate " + word + " `" + l.name + "`");
  }
  NameSet signal_names;
  for (const auto& s : module.signals) signal_names.insert(s.name);
  SYNTH_TRY(parameters, ParameterResolver::resolve_all(name, module.parameters, localparam_names, signal_names));
  SYNTH_TRY(localparams, LocalparamResolver::resolve_all(name, module.localparams, signal_names, parameters));
  d.constants = std::move(parameters);
  for (auto& [n, v] : localparams) d.constants.insert_or_assign(n, std::move(v));
  SYNTH_CHECK(resolve_module_packed_widths(module, d.constants));

  div_rem::admit_runtime_signals(module);
  {
    std::vector<ModuleAst> one;
    one.push_back(module);
    SYNTH_CHECK(preflight_module_bare_constant_divisor_markers(one));
  }

  SignalWidths widths;
  for (const auto& s : module.signals) {
    widths.emplace(s.name, s.width);
    d.drivers.emplace_back(s.width);
  }
  const WidthScope scope{name, widths, d.constants};

  for (std::size_t ai = 0; ai < module.assignments.size(); ++ai) {
    Assignment& a = module.assignments[ai];
    const auto* reg = std::get_if<DriveRegister>(&a.drive);
    bool ident_index_target = a.target.part && std::holds_alternative<TargetIdentIndex>(a.target.part->select);
    if (reg && (ident_index_target || expr_selects_constant(a.value, d.constants))) {
      return std::unexpected(SynthError::unsupported(a.location, "always_ff parameter/localparam bit-selects are unsupported"));
    }
    if (ident_index_target) {
      auto index = resolved_parameter_localparam_bit_index(std::get<TargetIdentIndex>(a.target.part->select).index,
                                                           d.constants);
      if (!index) return sem(index.error());
      a.target.bit = *index;
      a.target.part.reset();
    }
    auto sit = d.signal_index.find(a.target.name);
    if (sit == d.signal_index.end()) {
      if (auto c = d.constants.find(a.target.name); c != d.constants.end()) {
        return sem(std::string(constant_kind_word(c->second.kind)) + " `" + a.target.name + "` cannot be driven");
      }
      return sem("assignment target `" + a.target.name + "` is undeclared");
    }
    const std::uint64_t si = sit->second;
    const SignalDecl& target = module.signals[si];
    auto unsupported = [&](std::string m) { return std::unexpected(SynthError::unsupported(a.location, std::move(m))); };
    auto scalar_input = [&](const std::string& n) {
      auto it = d.signal_index.find(n);
      if (it == d.signal_index.end()) return false;
      const auto& s = module.signals[it->second];
      return s.direction == PortDirection::Input && s.width == 1;
    };
    auto kind_word = [&](const std::string& n) -> std::optional<std::string> {
      if (d.signal_index.contains(n)) return std::nullopt;
      if (auto c = d.constants.find(n); c != d.constants.end()) return std::string(constant_kind_word(c->second.kind));
      return std::nullopt;
    };
    if (std::holds_alternative<DriveCombinational>(a.drive) && target.is_wire) {
      return unsupported("always_comb target `" + target.name + "` must be declared as logic");
    }
    if (reg) {
      if (target.is_wire) return unsupported("always_ff target `" + target.name + "` must be declared as logic");
      if (auto w = kind_word(reg->clock)) {
        return unsupported("always_ff clock `" + reg->clock + "` is a " + *w + "; clocks must be scalar top inputs");
      }
      if (!d.signal_index.contains(reg->clock)) return sem("always_ff clock `" + reg->clock + "` is undeclared");
      if (!scalar_input(reg->clock)) return unsupported("always_ff clock `" + reg->clock + "` must be a scalar top input");
      if (reg->sync_reset) {
        const auto& r = reg->sync_reset->signal;
        if (auto w = kind_word(r)) return unsupported("synchronous reset `" + r + "` is a " + *w + "; resets must be scalar top inputs");
        if (!scalar_input(r)) return unsupported("synchronous reset `" + r + "` must be a scalar top input");
      }
      if (reg->async_reset) {
        const auto& r = reg->async_reset->signal;
        if (r == reg->clock) return unsupported("asynchronous-reset clock and reset must be distinct scalar top inputs");
        if (auto w = kind_word(r)) return unsupported("asynchronous reset `" + r + "` is a " + *w + "; resets must be scalar top inputs");
        if (!scalar_input(r)) return unsupported("asynchronous reset `" + r + "` must be a scalar top input");
        if (!a.target.bit && target.width != 1) {
          return unsupported("asynchronous-reset always_ff requires a scalar full target or one constant bit-select");
        }
      }
      if (reg->enable) {
        const auto& r = *reg->enable;
        if (auto w = kind_word(r)) return unsupported("clock enable `" + r + "` is a " + *w + "; enables must be scalar top inputs");
        if (!scalar_input(r)) return unsupported("clock enable `" + r + "` must be a scalar top input");
      }
    }
    if (target.direction == PortDirection::Input) return sem("input `" + target.name + "` cannot be driven");
    if (!a.target.bit && !a.target.part) SYNTH_CHECK(mul::prepare_assignment(a.value, target.width, scope));
    SYNTH_TRY(rhs_width, expr_width(a.value, scope, 1));
    a.has_deferred_divisor = false;

    const std::uint64_t w_sig = target.width;
    std::uint64_t start = 0;
    std::uint64_t covered = w_sig;
    if (a.target.bit) {
      if (*a.target.bit >= w_sig) {
        return sem("bit " + to_string(*a.target.bit) + " is outside `" + target.name + "` width " + to_string(w_sig));
      }
      start = *a.target.bit;
      covered = 1;
    } else if (a.target.part) {
      if (const auto* r = std::get_if<TargetRange>(&a.target.part->select)) {
        if (r->msb < r->lsb) {
          return sem("assignment part-select msb " + to_string(r->msb) + " is below lsb " + to_string(r->lsb) + " for `" +
                     target.name + "`");
        }
        if (r->msb >= w_sig) {
          return sem("assignment part-select [" + to_string(r->msb) + ":" + to_string(r->lsb) + "] is outside `" +
                     target.name + "` width " + to_string(w_sig));
        }
        start = r->lsb;
        covered = r->msb - r->lsb + 1;
      } else if (const auto* x = std::get_if<TargetIndexed>(&a.target.part->select)) {
        std::string shown = "[" + to_string(x->base) + " " + (x->ascending ? "+" : "-") + ": " + to_string(x->width) + "]";
        if (x->width == 0) return sem("indexed assignment part-select width must be positive");
        if (x->width > kMaxIndexedTargetWidth) {
          return sem("indexed assignment part-select width " + to_string(x->width) + " exceeds native limit " +
                     to_string(kMaxIndexedTargetWidth));
        }
        auto sw = a.target.part->resolved_start_width();
        if (!sw) return sem("indexed assignment part-select " + shown + " exceeds native bounds");
        if (sw->first + x->width - 1 >= w_sig || sw->first >= w_sig) {
          return sem("indexed assignment part-select " + shown + " is outside `" + target.name + "` width " + to_string(w_sig));
        }
        start = sw->first;
        covered = x->width;
      }
    }
    if (rhs_width != covered) {
      const auto* cast = a.value.as<expr::Cast>();
      bool cast_ok = cast && cast->operand_width && *cast->operand_width >= 1 && *cast->operand_width <= 64 &&
                     covered >= 1 && covered <= 64;
      if (!cast_ok) {
        return sem("assignment to `" + target.name + "` has width " + to_string(covered) + ", expression has width " +
                   to_string(rhs_width));
      }
    }
    SYNTH_CHECK(signedness::resolve_as(a.value, signedness::kind(a.value), name));
    for (std::uint64_t k = 0; k < covered; ++k) {
      auto& slot = d.drivers[si][start + k];
      if (slot) return sem("multiple drivers for `" + target.name + "[" + to_string(start + k) + "]`");
      slot = Driver{reg ? Driver::Kind::Register : Driver::Kind::Assignment, ai, k};
    }
  }
  SYNTH_CHECK(div_rem::check_budget(module));
  if (require_outputs) {
    for (const auto& p : module.ports) {
      if (p.direction != PortDirection::Output) continue;
      auto it = d.signal_index.find(p.name);
      if (it == d.signal_index.end()) return std::unexpected(SynthError::netlist_validation("port `" + p.name + "` has no signal"));
      const auto& slots = d.drivers[it->second];
      for (std::uint64_t b = 0; b < slots.size(); ++b) {
        if (!slots[b]) return sem("output `" + p.name + "[" + to_string(b) + "]` has no driver");
      }
    }
  }
  d.module = std::move(module);
  return d;
}

}  // namespace quor_rtl_engine::synth
