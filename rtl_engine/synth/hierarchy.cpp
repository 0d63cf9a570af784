#include "rtl_engine/synth/hierarchy.hpp"

#include <algorithm>

#include "base/num/checked.hpp"
#include "rtl_engine/synth/design.hpp"
#include "rtl_engine/synth/detail/try.hpp"
#include "rtl_engine/synth/elab_helpers.hpp"
#include "rtl_engine/synth/generate_expand.hpp"
#include "rtl_engine/synth/parser.hpp"

namespace quor_rtl_engine::synth {

namespace {

using quor_base::num::add_saturating;

bool overrides_header_parameter(const ModuleInstance& inst, const std::map<std::string, std::vector<const ModuleAst*>, std::less<>>& modules) {
  if (inst.parameters.empty()) return false;
  auto it = modules.find(inst.module_name);
  if (it == modules.end()) return false;
  for (const ModuleAst* m : it->second) {
    for (const auto& o : inst.parameters) {
      for (const auto& p : m->parameters) {
        if (p.name == o.name) return true;
      }
    }
  }
  return false;
}

struct Totals {
  std::uint64_t signals = 0;
  std::uint64_t assignments = 0;
  std::uint64_t constants = 0;
  std::uint64_t signal_bits = 0;
  std::uint64_t constant_bits = 0;
};

}  // namespace

std::shared_ptr<const HierarchyParentContext> HierarchyParentContext::make(const ModuleAst& module,
                                                                           bool parameters_flattened,
                                                                           ConstantMap constants) {
  auto ctx = std::make_shared<HierarchyParentContext>();
  for (const auto& p : module.parameters) {
    ctx->parameter_names.insert(p.name);
    if (parameters_flattened) ctx->constant_names.insert(p.name);
  }
  for (const auto& l : module.localparams) {
    ctx->localparam_names.insert(l.name);
    ctx->constant_names.insert(l.name);
  }
  for (const auto& s : module.signals) ctx->signal_names.insert(s.name);
  for (const auto& p : module.ports) {
    if (p.direction == PortDirection::Input) ctx->input_names.insert(p.name);
  }
  ctx->effective_constants = std::move(constants);
  return ctx;
}

SynthStatus enqueue_hierarchy_instances(std::vector<PendingHierarchyInstance>& stack, std::uint64_t& enqueued,
                                        const std::vector<ModuleInstance>& instances,
                                        const std::optional<std::string>& prefix,
                                        const std::shared_ptr<const HierarchyParentContext>& parent,
                                        const std::vector<std::string>& ancestors, std::uint64_t depth) {
  NameSet names;
  for (const auto& i : instances) {
    if (!names.insert(i.instance_name).second) {
      return std::unexpected(SynthError::elaboration(i.location, "duplicate instance name `" + i.instance_name + "`"));
    }
  }
  std::uint64_t total = add_saturating<std::uint64_t>(enqueued, instances.size());
  if (total > kMaxFlattenedInstances) {
    const ModuleInstance& first = instances[kMaxFlattenedInstances - std::min(enqueued, kMaxFlattenedInstances)];
    return std::unexpected(SynthError::resource_limit(
        SynthResourceKind::FlattenedInstanceCount,
        "instance `" + scoped_from_parent(prefix, first.instance_name) + "` at `" + location_text(first.location) + "`",
        total, kMaxFlattenedInstances));
  }
  enqueued = total;
  for (auto it = instances.rbegin(); it != instances.rend(); ++it) {
    stack.push_back(PendingHierarchyInstance{*it, prefix, ancestors, parent, depth});
  }
  return {};
}

SynthResult<OverrideMap> validate_instance_parameter_overrides(const ModuleInstance& instance, const ModuleAst& module,
                                                               const HierarchyParentContext& parent) {
  std::vector<const NamedParameterOverride*> sorted;
  for (const auto& o : instance.parameters) sorted.push_back(&o);
  std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->name < b->name; });
  OverrideMap out;
  for (const auto* o : sorted) {
    bool is_parameter = std::any_of(module.parameters.begin(), module.parameters.end(),
                                    [&](const ScalarConstantDecl& p) { return p.name == o->name; });
    if (!is_parameter) {
      bool is_localparam = std::any_of(module.localparams.begin(), module.localparams.end(),
                                       [&](const ScalarConstantDecl& p) { return p.name == o->name; });
      return std::unexpected(SynthError::elaboration(
          o->location, is_localparam ? "localparam `" + o->name + "` of module `" + module.name +
                                           "` cannot be overridden by instance `" + instance.instance_name + "`"
                                     : "instance `" + instance.instance_name + "` overrides unknown parameter `" +
                                           o->name + "` of module `" + module.name + "`"));
    }
    if (!out.emplace(o->name, o->value).second) {
      return std::unexpected(SynthError::elaboration(
          o->location, "instance `" + instance.instance_name + "` overrides parameter `" + o->name + "` more than once"));
    }
  }
  for (const auto* o : sorted) {
    const auto* ref = std::get_if<OverrideName>(&o->value);
    if (!ref) continue;
    if (parent.parameter_names.contains(ref->name) || parent.localparam_names.contains(ref->name)) continue;
    std::string head = "instance `" + instance.instance_name + "` override for parameter `" + o->name + "` references ";
    if (parent.signal_names.contains(ref->name)) {
      return std::unexpected(SynthError::elaboration(
          o->location, head + "parent signal or port `" + ref->name +
                           "`; only parent header parameters or body localparams may be referenced"));
    }
    return std::unexpected(SynthError::elaboration(o->location, head + "undeclared parent parameter `" + ref->name + "`"));
  }
  return out;
}

SynthResult<std::map<std::string, const NamedPortConnection*, std::less<>>> validate_instance_connections(
    const ModuleInstance& instance, const ModuleAst& module) {
  std::vector<const NamedPortConnection*> sorted;
  for (const auto& c : instance.connections) sorted.push_back(&c);
  std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->port < b->port; });
  std::map<std::string, const NamedPortConnection*, std::less<>> out;
  for (const auto* c : sorted) {
    bool known = std::any_of(module.ports.begin(), module.ports.end(), [&](const PortDecl& p) { return p.name == c->port; });
    if (!known) {
      return std::unexpected(SynthError::elaboration(c->location, "instance `" + instance.instance_name +
                                                                      "` connects unknown port `" + c->port +
                                                                      "` of module `" + module.name + "`"));
    }
    if (!out.emplace(c->port, c).second) {
      return std::unexpected(SynthError::elaboration(
          c->location, "instance `" + instance.instance_name + "` connects port `" + c->port + "` more than once"));
    }
  }
  for (const auto& p : module.ports) {
    if (!out.contains(p.name)) {
      return std::unexpected(SynthError::elaboration(
          instance.location,
          "instance `" + instance.instance_name + "` is missing explicit connection for port `" + p.name + "`"));
    }
  }
  return out;
}

SynthStatus validate_combinational_hierarchy_leaf(const ModuleAst& module) {
  for (const auto& a : module.assignments) {
    if (std::holds_alternative<DriveRegister>(a.drive)) {
      return std::unexpected(SynthError::unsupported(
          a.location, "leaf module `" + module.name + "` must be combinational; always_ff is unsupported"));
    }
  }
  auto design = Design::new_with_output_requirement(module, false);
  if (!design) return std::unexpected(std::move(design).error());
  return {};
}

SynthStatus validate_required_hierarchy_outputs(const std::vector<Assignment>& assignments,
                                                const std::vector<RequiredHierarchyOutput>& required) {
  std::map<std::string, std::vector<bool>, std::less<>> flags;
  for (const auto& r : required) flags.try_emplace(r.signal, std::vector<bool>(r.width, false));
  for (const auto& a : assignments) {
    auto it = flags.find(a.target.name);
    if (it == flags.end()) continue;
    auto& row = it->second;
    const std::uint64_t width = row.size();
    auto set_range = [&](std::uint64_t lo, std::uint64_t hi) {
      for (std::uint64_t b = lo; b <= hi && b < width; ++b) row[b] = true;
    };
    if (a.target.bit) {
      if (*a.target.bit < width) row[*a.target.bit] = true;
    } else if (!a.target.part) {
      set_range(0, width == 0 ? 0 : width - 1);
    } else if (const auto* r = std::get_if<TargetRange>(&a.target.part->select)) {
      if (r->msb >= r->lsb) set_range(r->lsb, r->msb);
    } else if (const auto* x = std::get_if<TargetIndexed>(&a.target.part->select)) {
      if (x->width > 0) {
        if (x->ascending) {
          if (x->base <= UINT64_MAX - (x->width - 1)) set_range(x->base, x->base + x->width - 1);
        } else if (x->base >= x->width - 1) {
          set_range(x->base - (x->width - 1), x->base);
        }
      }
    }
  }
  for (const auto& r : required) {
    const auto& row = flags.at(r.signal);
    for (std::uint64_t b = 0; b < row.size(); ++b) {
      if (!row[b]) {
        return std::unexpected(SynthError::elaboration(r.location, "instance `" + r.instance + "` output port `" +
                                                                       r.port + "` bit " + std::to_string(b) +
                                                                       " has no driver after recursive flattening"));
      }
    }
  }
  return {};
}

SynthResult<ModuleAst> elaborate_bounded_hierarchy(ModuleAst top, const std::vector<ModuleAst>& others) {
  std::map<std::string, std::vector<const ModuleAst*>, std::less<>> by_name;
  by_name[top.name].push_back(&top);
  for (const auto& m : others) by_name[m.name].push_back(&m);

  // 1. Mode.
  bool specialising = false;
  auto any_module = [&](auto&& pred) {
    if (pred(top)) return true;
    return std::any_of(others.begin(), others.end(), pred);
  };
  // Whether any module has generate constructs, judged before the top is specialised.
  const bool any_generates = any_module([](const ModuleAst& m) { return !m.generates.empty(); });
  if (any_generates) specialising = true;
  if (!specialising && any_module([&](const ModuleAst& m) {
        return std::any_of(m.instances.begin(), m.instances.end(),
                           [&](const ModuleInstance& i) { return overrides_header_parameter(i, by_name); });
      })) {
    specialising = true;
  }
  if (!specialising && !top.instances.empty() &&
      any_module([](const ModuleAst& m) { return module_has_deferred_identifier_bit_select(m); })) {
    specialising = true;
  }
  if (!specialising && any_module([](const ModuleAst& m) { return module_has_deferred_packed_width(m); })) {
    specialising = true;
  }

  // 2. The top itself.
  GenerateExpansionBudget budget;
  ConstantMap top_constants;
  if (specialising) {
    if (!module_has_deferred_packed_width(top)) SYNTH_CHECK(module_signal_bit_count(top));
    SYNTH_CHECK(module_constant_bit_count(top));
    const SourceLocation scope_at = top.generates.empty() ? top.location : top.generates.front().location;
    if (top.token_span > kMaxGenerateWork) {
      return std::unexpected(SynthError::resource_limit(
          SynthResourceKind::OccurrenceSpecializationTokenWork,
          "module `" + top.name + "` occurrence `" + top.name + "` at `" + location_text(scope_at) + "`",
          top.token_span, kMaxGenerateWork));
    }
    budget.occurrence_token_work = top.token_span;
    SYNTH_TRY(effective, resolve_effective_module_constants(top, nullptr, nullptr, top.location));
    SYNTH_TRY(specialised, specialize_module_generates(std::move(effective.module), std::move(effective.constants), budget));
    top = std::move(specialised.module);
    top_constants = std::move(specialised.constants);
  } else {
    // Every occurrence copies its module's expressions into the result; the
    // same token budget bounds that copying when nothing is specialised.
    budget.occurrence_token_work = std::min<std::uint64_t>(top.token_span, kMaxGenerateWork);
  }

  // 3-4. Direct instances and the top's own sizes.
  if (top.instances.size() > kMaxDirectInstances) {
    return std::unexpected(SynthError::elaboration(top.instances[kMaxDirectInstances].location,
                                                   "direct instance count exceeds native limit 4096"));
  }
  Totals totals;
  SYNTH_TRY(signals0, checked_flattened_total(0, top.signals.size(), kMaxFlattenedCount, "signal", top.location));
  SYNTH_TRY(assignments0, checked_flattened_total(0, top.assignments.size(), kMaxFlattenedCount, "assignment", top.location));
  SYNTH_TRY(constants0, checked_flattened_total(0, top.parameters.size() + top.localparams.size(), kMaxFlattenedCount,
                                                "constant", top.location));
  totals.signals = signals0;
  totals.assignments = assignments0;
  totals.constants = constants0;
  SYNTH_TRY(constant_bits0, module_constant_bit_count(top));
  SYNTH_TRY(signal_bits0, module_signal_bit_count(top));
  totals.constant_bits = constant_bits0;
  totals.signal_bits = signal_bits0;
  if (top.instances.empty()) return top;

  // 6. Module map with the (specialised) top, then the walk.
  const ModuleAst top_copy = top;
  by_name.clear();
  by_name[top_copy.name].push_back(&top_copy);
  for (const auto& m : others) by_name[m.name].push_back(&m);
  std::vector<PendingHierarchyInstance> stack;
  std::uint64_t enqueued = 0;
  std::vector<RequiredHierarchyOutput> required;
  NameSet checked_leaves;
  std::vector<ModuleInstance> top_instances = std::move(top.instances);
  top.instances.clear();
  auto top_context = HierarchyParentContext::make(top_copy, false, specialising ? top_constants : ConstantMap{});
  SYNTH_CHECK(enqueue_hierarchy_instances(stack, enqueued, top_instances, std::nullopt, top_context, {top_copy.name}, 1));

  while (!stack.empty()) {
    PendingHierarchyInstance pending = std::move(stack.back());
    stack.pop_back();
    const ModuleInstance& inst = pending.instance;
    const HierarchyParentContext& parent = *pending.parent;
    const std::string occurrence = scoped_from_parent(pending.prefix, inst.instance_name);
    const SourceLocation at = inst.location;
    auto elab = [&](const SourceLocation& where, std::string m) {
      return std::unexpected(SynthError::elaboration(where, std::move(m)));
    };
    if (pending.depth > kMaxHierarchyDepth) {
      return std::unexpected(SynthError::resource_limit(SynthResourceKind::HierarchyDepth,
                                                        "instance `" + occurrence + "` at `" + location_text(at) + "`",
                                                        pending.depth, kMaxHierarchyDepth));
    }
    auto found = by_name.find(inst.module_name);
    if (found == by_name.end()) {
      return elab(at, "instance `" + occurrence + "` module `" + inst.module_name + "` was not found");
    }
    if (found->second.size() > 1) return elab(at, "instance module `" + inst.module_name + "` is defined more than once");
    if (std::find(pending.ancestors.begin(), pending.ancestors.end(), inst.module_name) != pending.ancestors.end()) {
      std::string path;
      for (const auto& a : pending.ancestors) path += a + " -> ";
      return elab(at, "instance `" + occurrence + "` forms hierarchy cycle: " + path + inst.module_name);
    }
    const ModuleAst& module = *found->second.front();
    const std::string scope_text = "instance `" + occurrence + "` of module `" + module.name + "`";

    // 12. Checks before merging.
    SYNTH_TRY(module_constant_bits, module_constant_bit_count(module));
    if (!module_has_deferred_packed_width(module)) {
      SYNTH_TRY(module_signal_bits, module_signal_bit_count(module));
      std::uint64_t sbits = add_saturating<std::uint64_t>(totals.signal_bits, module_signal_bits);
      if (sbits > kMaxFlattenedSignalBits) {
        return std::unexpected(SynthError::resource_limit(SynthResourceKind::FlattenedSignalBitCount, scope_text, sbits,
                                                          kMaxFlattenedSignalBits));
      }
      std::uint64_t cbits = add_saturating<std::uint64_t>(totals.constant_bits, module_constant_bits);
      if (cbits > kMaxFlattenedConstantBits) {
        return std::unexpected(SynthError::resource_limit(SynthResourceKind::FlattenedConstantBitCount, scope_text,
                                                          cbits, kMaxFlattenedConstantBits));
      }
      if (!specialising) {
        totals.signal_bits = sbits;
        totals.constant_bits = cbits;
      }
    }
    if (!specialising && checked_leaves.insert(module.name).second) SYNTH_CHECK(validate_combinational_hierarchy_leaf(module));
    SYNTH_TRY(overrides, validate_instance_parameter_overrides(inst, module, parent));
    SYNTH_TRY(connections, validate_instance_connections(inst, module));
    auto count_totals = [&](const ModuleAst& m) -> SynthResult<Totals> {
      Totals next = totals;
      SYNTH_TRY(s, checked_flattened_total(totals.signals, m.signals.size(), kMaxFlattenedCount, "signal", at));
      SYNTH_TRY(a, checked_flattened_total(totals.assignments, m.ports.size() + m.assignments.size(), kMaxFlattenedCount,
                                           "assignment", at));
      SYNTH_TRY(c, checked_flattened_total(totals.constants, m.parameters.size() + m.localparams.size(),
                                           kMaxFlattenedCount, "constant", at));
      next.signals = s;
      next.assignments = a;
      next.constants = c;
      return next;
    };
    SYNTH_TRY(next_totals, count_totals(module));

    ModuleAst occ_module;
    ConstantMap occ_constants;
    if (specialising) {
      SYNTH_CHECK(budget.admit_occurrence_specialization(module, occurrence, at));
      SYNTH_TRY(effective, resolve_effective_module_constants(module, &overrides, &parent.effective_constants, at));
      SYNTH_TRY(specialised,
                specialize_module_generates(std::move(effective.module), std::move(effective.constants), budget));
      occ_module = std::move(specialised.module);
      occ_constants = std::move(specialised.constants);
      SYNTH_TRY(spec_signal_bits, module_signal_bit_count(occ_module));
      SYNTH_TRY(spec_constant_bits, module_constant_bit_count(occ_module));
      std::uint64_t sbits = add_saturating<std::uint64_t>(totals.signal_bits, spec_signal_bits);
      if (sbits > kMaxFlattenedSignalBits) {
        return std::unexpected(SynthError::resource_limit(SynthResourceKind::FlattenedSignalBitCount, scope_text, sbits,
                                                          kMaxFlattenedSignalBits));
      }
      std::uint64_t cbits = add_saturating<std::uint64_t>(totals.constant_bits, spec_constant_bits);
      if (cbits > kMaxFlattenedConstantBits) {
        return std::unexpected(SynthError::resource_limit(SynthResourceKind::FlattenedConstantBitCount, scope_text,
                                                          cbits, kMaxFlattenedConstantBits));
      }
      next_totals.signal_bits = sbits;
      next_totals.constant_bits = cbits;
      SYNTH_CHECK(validate_combinational_hierarchy_leaf(occ_module));
      if (any_generates) {
        SYNTH_TRY(recounted, count_totals(occ_module));
        next_totals.signals = recounted.signals;
        next_totals.assignments = recounted.assignments;
        next_totals.constants = recounted.constants;
      }
    } else {
      SYNTH_CHECK(budget.admit_occurrence_specialization(module, occurrence, at));
      occ_module = module;
    }
    totals = next_totals;

    // 13. Merge.
    for (const auto& s : occ_module.signals) {
      top.signals.push_back(SignalDecl{scoped_name(occurrence, s.name), s.width, std::nullopt, s.is_wire,
                                       PortDirection::Internal});
    }
    for (const auto& p : occ_module.ports) {
      if (p.direction == PortDirection::Output) {
        required.push_back({scoped_name(occurrence, p.name), p.name, occurrence, at, p.width});
      }
    }
    bool parameters_flattened = false;
    for (const auto& [name, value] : overrides) {
      if (std::holds_alternative<OverrideConstant>(value)) parameters_flattened = true;
      if (const auto* ref = std::get_if<OverrideName>(&value); ref && parent.constant_names.contains(ref->name)) {
        parameters_flattened = true;
      }
    }
    for (const auto& p : occ_module.parameters) {
      ScalarConstantDecl decl{scoped_name(occurrence, p.name), p.width, {}, ConstantKind::Parameter};
      if (auto it = overrides.find(p.name); it != overrides.end()) {
        if (const auto* bit = std::get_if<OverrideBit>(&it->second)) {
          decl.initializer = LocalparamExpr{cexpr::Literal{Bits{static_cast<std::uint8_t>(bit->value ? 1 : 0)}}};
        } else if (const auto* ref = std::get_if<OverrideName>(&it->second)) {
          decl.initializer = LocalparamExpr{cexpr::Name{scoped_from_parent(pending.prefix, ref->name)}};
        } else {
          const LocalparamExpr& e = std::get<OverrideConstant>(it->second).expr;
          decl.initializer = pending.prefix ? scoped_localparam_expr(*pending.prefix, e) : e;
        }
      } else {
        decl.initializer = scoped_localparam_expr(occurrence, p.initializer);
      }
      if (parameters_flattened) {
        decl.kind = ConstantKind::Localparam;
        top.localparams.push_back(std::move(decl));
      } else {
        top.parameters.push_back(std::move(decl));
      }
    }
    for (const auto& l : occ_module.localparams) {
      top.localparams.push_back(ScalarConstantDecl{scoped_name(occurrence, l.name), l.width,
                                                   scoped_localparam_expr(occurrence, l.initializer), l.kind});
    }
    for (const auto& p : occ_module.ports) {
      if (p.direction != PortDirection::Input) continue;
      const NamedPortConnection& c = *connections.at(p.name);
      top.assignments.push_back(Assignment{Target{scoped_name(occurrence, p.name), std::nullopt, std::nullopt},
                                           c.location, DriveContinuous{},
                                           scoped_expr_from_parent(pending.prefix, c.connection), c.has_deferred_divisor});
    }
    for (const auto& a : occ_module.assignments) {
      Assignment copy = a;
      copy.target.name = scoped_name(occurrence, a.target.name);
      copy.value = scoped_expr(occurrence, a.value);
      top.assignments.push_back(std::move(copy));
    }
    for (const auto& p : occ_module.ports) {
      if (p.direction != PortDirection::Output) continue;
      const NamedPortConnection& c = *connections.at(p.name);
      Expr e = c.connection;
      if (const auto* sel = e.as<expr::IdentIndexSelect>(); sel && parent.signal_names.contains(sel->name)) {
        auto index = resolved_parameter_localparam_bit_index(sel->index, parent.effective_constants);
        if (!index) return elab(c.location, index.error());
        e = Expr{expr::Ident{sel->name, *index}};
      }
      const auto* id = e.as<expr::Ident>();
      if (!id) return elab(c.location, "output port `" + p.name + "` requires a full-signal or constant-bit target");
      if (parent.input_names.contains(id->name)) {
        return elab(c.location, "instance `" + occurrence + "` output port `" + p.name + "` cannot drive parent input `" +
                                    id->name + "`");
      }
      top.assignments.push_back(Assignment{Target{scoped_from_parent(pending.prefix, id->name), id->bit, std::nullopt},
                                           c.location, DriveContinuous{},
                                           Expr{expr::Ident{scoped_name(occurrence, p.name), std::nullopt}}, false});
    }
    if (!occ_module.instances.empty()) {
      std::vector<std::string> ancestors = pending.ancestors;
      ancestors.push_back(module.name);
      auto context = HierarchyParentContext::make(occ_module, parameters_flattened, std::move(occ_constants));
      SYNTH_CHECK(enqueue_hierarchy_instances(stack, enqueued, occ_module.instances, occurrence, context, ancestors,
                                              pending.depth + 1));
    }
  }
  SYNTH_CHECK(validate_required_hierarchy_outputs(top.assignments, required));
  return top;
}

}  // namespace quor_rtl_engine::synth
