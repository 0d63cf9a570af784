#include "rtl_engine/synth/design.hpp"

#include <map>
#include <vector>

#include "rtl_engine/synth/constant_resolver.hpp"
#include "rtl_engine/synth/detail/try.hpp"
#include "rtl_engine/synth/generate_eval.hpp"

namespace quor_rtl_engine::synth {

SynthResult<Design> Design::new_with_output_requirement(ModuleAst module, bool require_outputs) {
  auto semantic = [&](std::string message) { return std::unexpected(SynthError::semantic(module.name, std::move(message))); };
  std::map<std::string, const SignalDecl*, std::less<>> signals;
  NameSet signal_names;
  for (const auto& s : module.signals) {
    if (!signals.emplace(s.name, &s).second) return semantic("duplicate signal `" + s.name + "`");
    signal_names.insert(s.name);
  }
  NameSet localparam_names;
  for (const auto& l : module.localparams) localparam_names.insert(l.name);
  SYNTH_TRY(parameters, ParameterResolver::resolve_all(module.name, module.parameters, localparam_names, signal_names));
  SYNTH_TRY(localparams, LocalparamResolver::resolve_all(module.name, module.localparams, signal_names, parameters));
  ConstantMap constants = std::move(parameters);
  for (auto& [name, value] : localparams) constants.insert_or_assign(name, std::move(value));
  SYNTH_CHECK(resolve_module_packed_widths(module, constants));
  signals.clear();
  for (const auto& s : module.signals) signals.emplace(s.name, &s);

  std::map<std::string, std::vector<bool>, std::less<>> driven;
  for (const auto& a : module.assignments) {
    auto it = signals.find(a.target.name);
    if (it == signals.end()) return semantic("assignment target `" + a.target.name + "` is undeclared");
    const SignalDecl& s = *it->second;
    if (s.direction == PortDirection::Input) return semantic("input `" + s.name + "` cannot be driven");
    if (std::holds_alternative<DriveCombinational>(a.drive) && s.is_wire) {
      return semantic("always_comb target `" + s.name + "` must be declared as logic");
    }
    if (const auto* r = std::get_if<DriveRegister>(&a.drive)) {
      if (s.is_wire) return semantic("always_ff target `" + s.name + "` must be declared as logic");
      auto clock = signals.find(r->clock);
      if (clock == signals.end() || clock->second->direction != PortDirection::Input || clock->second->width != 1) {
        return semantic("always_ff clock `" + r->clock + "` must be a scalar top input");
      }
    }
    if (!require_outputs || s.direction != PortDirection::Output) continue;
    auto& flags = driven.try_emplace(s.name, std::vector<bool>(s.width, false)).first->second;
    std::uint64_t lo = 0;
    std::uint64_t count = s.width;
    if (a.target.bit) {
      lo = *a.target.bit;
      count = 1;
    } else if (a.target.part) {
      auto range = a.target.part->resolved_start_width();
      if (!range) continue;
      lo = range->first;
      count = range->second;
    }
    for (std::uint64_t b = lo; b < s.width && b - lo < count; ++b) flags[b] = true;
  }
  if (require_outputs) {
    for (const auto& p : module.ports) {
      if (p.direction != PortDirection::Output) continue;
      auto it = driven.find(p.name);
      for (std::uint64_t b = 0; b < p.width; ++b) {
        if (it == driven.end() || !it->second[b]) {
          return semantic("output `" + p.name + "[" + std::to_string(b) + "]` has no driver");
        }
      }
    }
  }
  return Design{std::move(module), std::move(constants)};
}

}  // namespace quor_rtl_engine::synth
