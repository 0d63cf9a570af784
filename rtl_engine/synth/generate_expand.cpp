#include "rtl_engine/synth/generate_expand.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/num/checked.hpp"
#include "rtl_engine/synth/constant_resolver.hpp"
#include "rtl_engine/synth/detail/try.hpp"
#include "rtl_engine/synth/elab_helpers.hpp"
#include "rtl_engine/synth/parser.hpp"

namespace quor_rtl_engine::synth {

namespace {

using quor_base::num::add_saturating;

SynthStatus admit(std::uint64_t& total, std::uint64_t amount, SynthResourceKind kind, std::string scope) {
  std::uint64_t next = add_saturating<std::uint64_t>(total, amount);
  if (next > kMaxGenerateWork) {
    return std::unexpected(SynthError::resource_limit(kind, std::move(scope), next, kMaxGenerateWork));
  }
  total = next;
  return {};
}

struct FlattenedCounts {
  std::uint64_t signals = 0;
  std::uint64_t signal_bits = 0;
  std::uint64_t assignments = 0;
  std::uint64_t constants = 0;
  std::uint64_t constant_bits = 0;
  std::uint64_t instances = 0;
};

struct RegistryEntry {
  std::string kind;
  SourceLocation location;
};

class Expansion {
 public:
  Expansion(ModuleAst& module, ConstantMap& constants, GenerateExpansionBudget& budget)
      : module_(module), constants_(constants), budget_(budget) {}

  SynthStatus start();
  SynthStatus expand_construct(GenerateConstruct construct, const BindingScope& scope,
                               const std::optional<std::string>& prefix, std::uint64_t depth);

 private:
  SynthStatus expand_block(GenerateBlock block, std::uint64_t ordinal, std::optional<std::uint64_t> index,
                           const BindingScope& inherited, const std::optional<std::string>& prefix, std::uint64_t depth);
  SynthStatus register_name(std::string name, std::string_view kind, const SourceLocation& at);
  SynthResult<Bits> eval(const LocalparamExpr& e, const BindingScope& scope, const SourceLocation& at,
                         std::string_view context) {
    return evaluate_generate_constant_expr(e, constants_, scope, at, context, 1);
  }
  SynthStatus add_assignment(Assignment a, const BindingScope& scope, const std::string& block_scope);
  SynthStatus add_instance(ModuleInstance inst, const BindingScope& scope, const std::string& block_scope);

  ModuleAst& module_;
  ConstantMap& constants_;
  GenerateExpansionBudget& budget_;
  std::map<std::string, RegistryEntry, std::less<>> registry_;
  FlattenedCounts counts_;
};

SynthStatus Expansion::start() {
  for (const auto& s : module_.signals) {
    counts_.signal_bits = add_saturating<std::uint64_t>(counts_.signal_bits, s.width);
    if (counts_.signal_bits > kMaxFlattenedSignalBits) {
      return std::unexpected(SynthError::resource_limit(SynthResourceKind::FlattenedSignalBitCount,
                                                        "module `" + module_.name + "`", counts_.signal_bits,
                                                        kMaxFlattenedSignalBits));
    }
  }
  for (const auto* list : {&module_.parameters, &module_.localparams}) {
    for (const auto& c : *list) {
      counts_.constant_bits = add_saturating<std::uint64_t>(counts_.constant_bits, c.width);
      if (counts_.constant_bits > kMaxFlattenedConstantBits) {
        return std::unexpected(SynthError::resource_limit(SynthResourceKind::FlattenedConstantBitCount,
                                                          "module `" + module_.name + "`", counts_.constant_bits,
                                                          kMaxFlattenedConstantBits));
      }
    }
  }
  counts_.signals = module_.signals.size();
  counts_.assignments = module_.assignments.size();
  counts_.constants = module_.parameters.size() + module_.localparams.size();
  counts_.instances = module_.instances.size();
  for (const auto& s : module_.signals) registry_.try_emplace(s.name, RegistryEntry{"signal", module_.location});
  for (const auto* list : {&module_.parameters, &module_.localparams}) {
    for (const auto& c : *list) {
      registry_.try_emplace(c.name, RegistryEntry{c.kind == ConstantKind::Parameter ? "parameter" : "localparam",
                                                  module_.location});
    }
  }
  for (const auto& i : module_.instances) registry_.try_emplace(i.instance_name, RegistryEntry{"instance", i.location});
  return {};
}

SynthStatus Expansion::register_name(std::string name, std::string_view kind, const SourceLocation& at) {
  if (auto it = registry_.find(name); it != registry_.end()) {
    return std::unexpected(SynthError::elaboration(
        at, "duplicate generated name `" + name + "` conflicts with existing " + it->second.kind));
  }
  registry_.emplace(std::move(name), RegistryEntry{std::string(kind), at});
  return {};
}

// Recursion follows construct nesting and stops at the generate depth limit.
SynthStatus Expansion::expand_construct(GenerateConstruct construct, const BindingScope& scope,
                                        const std::optional<std::string>& prefix, std::uint64_t depth) {
  const SourceLocation at = construct.location;
  if (depth > kMaxGenerateDepth) {
    return std::unexpected(SynthError::resource_limit(
        SynthResourceKind::GenerateDepth, "generate construct at `" + location_text(at) + "`", depth, kMaxGenerateDepth));
  }
  auto elab = [&](std::string m) { return std::unexpected(SynthError::elaboration(at, std::move(m))); };
  if (auto* g = std::get_if<GenerateIf>(&construct.kind)) {
    SYNTH_TRY(cond, eval(g->condition, scope, at, "generate-if condition"));
    if (cond.size() != 1) return elab("generate-if condition must have width 1, got " + std::to_string(cond.size()));
    if (cond[0]) {
      SYNTH_CHECK(budget_.admit_selected_block(g->then_block));
      return expand_block(std::move(g->then_block), construct.ordinal, std::nullopt, scope, prefix, depth);
    }
    if (!g->else_block) return {};
    SYNTH_CHECK(budget_.admit_selected_block(*g->else_block));
    return expand_block(std::move(*g->else_block), construct.ordinal, std::nullopt, scope, prefix, depth);
  }
  if (auto* g = std::get_if<GenerateCase>(&construct.kind)) {
    SYNTH_TRY(selector, eval(g->selector, scope, at, "generate-case selector"));
    std::optional<std::size_t> matched;
    std::optional<std::size_t> fallback;
    for (std::size_t i = 0; i < g->arms.size(); ++i) {
      const GenerateCaseArm& arm = g->arms[i];
      if (arm.is_default) {
        if (fallback) return std::unexpected(SynthError::elaboration(arm.location, "generate-case has more than one default arm"));
        fallback = i;
        continue;
      }
      bool hit = false;
      for (const auto& label : arm.labels) {
        SYNTH_TRY(value, eval(label, scope, arm.location, "generate-case item"));
        if (value.size() != selector.size()) {
          return std::unexpected(SynthError::elaboration(
              arm.location, "generate-case item width " + std::to_string(value.size()) +
                                " does not match selector width " + std::to_string(selector.size())));
        }
        if (value == selector) hit = true;
      }
      if (hit) {
        if (matched) {
          return std::unexpected(
              SynthError::elaboration(arm.location, "generate-case selector ambiguously matches more than one arm"));
        }
        matched = i;
      }
    }
    std::optional<std::size_t> chosen = matched ? matched : fallback;
    if (!chosen) return elab("generate-case selector has no matching arm and no default");
    GenerateBlock& body = g->arms[*chosen].block;
    SYNTH_CHECK(budget_.admit_selected_block(body));
    return expand_block(std::move(body), construct.ordinal, std::nullopt, scope, prefix, depth);
  }
  auto& loop = std::get<GenerateFor>(construct.kind);
  if (constants_.contains(loop.genvar) || scope.contains(loop.genvar)) {
    return elab("generate-for genvar `" + loop.genvar + "` ambiguously shadows a constant");
  }
  SYNTH_TRY(current, eval(loop.init, scope, at, "generate-for initializer"));
  const std::size_t genvar_width = current.size();
  std::set<Bits> seen;
  while (true) {
    if (!seen.insert(current).second) {
      return elab("generate-for genvar `" + loop.genvar + "` is non-terminating because its value repeats");
    }
    SYNTH_CHECK(budget_.admit_binding_copy(scope.size(), at, "generate-for inherited bindings"));
    BindingScope iteration = scope;
    iteration.insert_or_assign(loop.genvar, GenvarBinding{current});
    SYNTH_TRY(cond, eval(loop.condition, iteration, at, "generate-for condition"));
    if (cond.size() != 1) return elab("generate-for condition must have width 1, got " + std::to_string(cond.size()));
    if (!cond[0]) return {};
    std::uint64_t iterations = add_saturating<std::uint64_t>(budget_.iteration_count, 1);
    if (iterations > kMaxGenerateIterations) {
      return std::unexpected(SynthError::resource_limit(SynthResourceKind::GenerateIterationCount,
                                                        "generate-for `" + loop.genvar + "` at `" + location_text(at) + "`",
                                                        iterations, kMaxGenerateIterations));
    }
    budget_.iteration_count = iterations;
    SYNTH_CHECK(budget_.admit_selected_block(loop.body));
    auto index = bits_to_index(current);
    if (!index) return elab("generate-for genvar index value exceeds host index range");
    SYNTH_CHECK(expand_block(loop.body, construct.ordinal, *index, iteration, prefix, depth));
    SYNTH_TRY(next, eval(loop.step, iteration, at, "generate-for step"));
    if (next.size() != genvar_width) {
      return elab("generate-for step width " + std::to_string(next.size()) + " does not match genvar width " +
                  std::to_string(genvar_width));
    }
    current = std::move(next);
  }
}

SynthStatus Expansion::expand_block(GenerateBlock block, std::uint64_t ordinal, std::optional<std::uint64_t> index,
                                    const BindingScope& inherited, const std::optional<std::string>& prefix,
                                    std::uint64_t depth) {
  const SourceLocation at = block.location;
  std::string name = block.label ? *block.label : "genblk" + std::to_string(ordinal);
  if (index) name += "[" + std::to_string(*index) + "]";
  const std::string scope_name = prefix ? *prefix + "." + name : name;
  SYNTH_CHECK(budget_.admit_binding_copy(inherited.size(), at, "selected generate block inherited bindings"));
  SYNTH_CHECK(register_name(scope_name, "generate scope", at));
  BindingScope scope = inherited;

  std::set<std::string, std::less<>> local;
  auto declare = [&](const std::string& n) -> SynthStatus {
    if (!local.insert(n).second) {
      return std::unexpected(
          SynthError::elaboration(at, "generate block `" + scope_name + "` declares `" + n + "` more than once"));
    }
    if (auto it = scope.find(n); it != scope.end() && std::holds_alternative<GenvarBinding>(it->second)) {
      return std::unexpected(
          SynthError::elaboration(at, "generate block `" + scope_name + "` declaration `" + n + "` shadows a genvar"));
    }
    scope.insert_or_assign(n, AliasBinding{scoped_name(scope_name, n)});
    return {};
  };
  for (const auto& item : block.items) {
    if (const auto* d = std::get_if<GenItemDeclarations>(&item)) {
      for (const auto& s : d->signals) SYNTH_CHECK(declare(s.name));
    } else if (const auto* l = std::get_if<GenItemLocalparam>(&item)) {
      SYNTH_CHECK(declare(l->decl.name));
    }
  }
  for (const auto& item : block.items) {
    const auto* d = std::get_if<GenItemDeclarations>(&item);
    if (!d) continue;
    for (const auto& s : d->signals) {
      std::string scoped = scoped_name(scope_name, s.name);
      SYNTH_CHECK(register_name(scoped, "signal", at));
      if (++counts_.signals > kMaxFlattenedCount) {
        return std::unexpected(SynthError::elaboration(at, "flattened signal count exceeds native limit 1000000"));
      }
      counts_.signal_bits = add_saturating<std::uint64_t>(counts_.signal_bits, s.width);
      if (counts_.signal_bits > kMaxFlattenedSignalBits) {
        return std::unexpected(SynthError::resource_limit(SynthResourceKind::FlattenedSignalBitCount,
                                                          "generated signal at `" + location_text(at) + "`",
                                                          counts_.signal_bits, kMaxFlattenedSignalBits));
      }
      SignalDecl copy = s;
      copy.name = std::move(scoped);
      module_.signals.push_back(std::move(copy));
    }
  }
  std::vector<ScalarConstantDecl> collected;
  for (const auto& item : block.items) {
    const auto* l = std::get_if<GenItemLocalparam>(&item);
    if (!l) continue;
    ScalarConstantDecl decl = l->decl;
    decl.initializer = rewrite_generate_constant_expr(l->decl.initializer, scope);
    decl.name = scoped_name(scope_name, l->decl.name);
    SYNTH_CHECK(register_name(decl.name, "localparam", at));
    if (++counts_.constants > kMaxFlattenedCount) {
      return std::unexpected(SynthError::elaboration(at, "flattened constant count exceeds native limit 1000000"));
    }
    counts_.constant_bits = add_saturating<std::uint64_t>(counts_.constant_bits, decl.width);
    if (counts_.constant_bits > kMaxFlattenedConstantBits) {
      return std::unexpected(SynthError::resource_limit(SynthResourceKind::FlattenedConstantBitCount,
                                                        "generated localparam at `" + location_text(at) + "`",
                                                        counts_.constant_bits, kMaxFlattenedConstantBits));
    }
    collected.push_back(std::move(decl));
  }
  if (!collected.empty()) {
    NameSet signals;
    for (const auto& s : module_.signals) signals.insert(s.name);
    auto resolved = LocalparamResolver::resolve_all(module_.name, collected, signals, constants_);
    if (!resolved) {
      return std::unexpected(with_elaboration_context(std::move(resolved).error(), at,
                                                      "generate block `" + scope_name + "` localparam evaluation failed"));
    }
    for (auto& [n, v] : *resolved) constants_.insert_or_assign(n, std::move(v));
    for (auto& decl : collected) module_.localparams.push_back(std::move(decl));
  }
  for (auto& item : block.items) {
    if (auto* a = std::get_if<GenItemAssignments>(&item)) {
      for (auto& assignment : a->assignments) SYNTH_CHECK(add_assignment(std::move(assignment), scope, scope_name));
    } else if (auto* i = std::get_if<GenItemInstance>(&item)) {
      SYNTH_CHECK(add_instance(std::move(i->instance), scope, scope_name));
    } else if (auto* g = std::get_if<GenItemGenerate>(&item)) {
      SYNTH_CHECK(expand_construct(std::move(*g->construct), scope, scope_name, depth + 1));
    }
  }
  return {};
}

SynthStatus Expansion::add_assignment(Assignment a, const BindingScope& scope, const std::string& block_scope) {
  const SourceLocation at = a.location;
  if (auto* r = std::get_if<DriveRegister>(&a.drive)) {
    if (r->sync_reset || r->enable || r->async_reset) {
      return std::unexpected(SynthError::unsupported(
          at, "generate block `" + block_scope + "` supports only reset-free always_ff assignments"));
    }
    if (auto it = scope.find(r->clock); it != scope.end()) {
      if (std::holds_alternative<GenvarBinding>(it->second)) {
        return std::unexpected(unsupported_at_location(at, "generate-for genvars cannot be always_ff clocks"));
      }
      r->clock = std::get<AliasBinding>(it->second).scoped;
    }
  }
  if (auto name = unsupported_runtime_genvar_reference(a.value, scope)) {
    return std::unexpected(
        SynthError::unsupported(at, "generate-for genvar `" + *name + "` cannot be used as runtime signal wiring"));
  }
  if (auto it = scope.find(a.target.name); it != scope.end()) {
    if (std::holds_alternative<GenvarBinding>(it->second)) {
      return std::unexpected(SynthError::elaboration(at, "a genvar cannot be an assignment target"));
    }
    a.target.name = std::get<AliasBinding>(it->second).scoped;
  }
  if (a.target.part) {
    if (const auto* ix = std::get_if<TargetIdentIndex>(&a.target.part->select)) {
      auto it = scope.find(ix->index);
      if (it == scope.end()) {
        return std::unexpected(SynthError::unsupported(
            at, "assignment bit index `" + ix->index + "` must be the current generate-for genvar"));
      }
      if (const auto* alias = std::get_if<AliasBinding>(&it->second)) {
        return std::unexpected(SynthError::unsupported(
            at, "generated assignment bit index `" + alias->scoped + "` must be the current generate-for genvar"));
      }
      const Bits& bits = std::get<GenvarBinding>(it->second).bits;
      std::uint64_t v = 0;
      for (std::size_t i = 0; i < bits.size() && i < 64; ++i) {
        if (bits[i]) v |= std::uint64_t{1} << i;
      }
      a.target.bit = v;
      a.target.part.reset();
    }
  }
  a.value = rewrite_generate_expr(a.value, scope);
  if (++counts_.assignments > kMaxFlattenedCount) {
    return std::unexpected(SynthError::elaboration(at, "flattened assignment count exceeds native limit 1000000"));
  }
  module_.assignments.push_back(std::move(a));
  return {};
}

SynthStatus Expansion::add_instance(ModuleInstance inst, const BindingScope& scope, const std::string& block_scope) {
  inst.instance_name = scoped_name(block_scope, inst.instance_name);
  for (auto& o : inst.parameters) {
    if (auto* ref = std::get_if<OverrideName>(&o.value)) {
      if (auto it = scope.find(ref->name); it != scope.end()) {
        if (const auto* g = std::get_if<GenvarBinding>(&it->second)) {
          o.value = OverrideConstant{LocalparamExpr{cexpr::Literal{g->bits}}};
        } else {
          ref->name = std::get<AliasBinding>(it->second).scoped;
        }
      }
    } else if (auto* c = std::get_if<OverrideConstant>(&o.value)) {
      c->expr = rewrite_generate_constant_expr(c->expr, scope);
    }
  }
  for (auto& c : inst.connections) {
    if (auto name = unsupported_runtime_genvar_reference(c.connection, scope)) {
      return std::unexpected(SynthError::unsupported(
          c.location, "generate-for genvar `" + *name + "` cannot be used as runtime port wiring"));
    }
    c.connection = rewrite_generate_expr(c.connection, scope);
  }
  SYNTH_CHECK(register_name(inst.instance_name, "instance", inst.location));
  if (++counts_.instances > kMaxDirectInstances) {
    return std::unexpected(
        SynthError::elaboration(inst.location, "flattened direct instance count exceeds native limit 4096"));
  }
  module_.instances.push_back(std::move(inst));
  return {};
}

}  // namespace

SynthStatus GenerateExpansionBudget::admit_selected_block(const GenerateBlock& block) {
  return admit(selected_token_work, block.token_span, SynthResourceKind::SelectedGenerateTokenWork,
               "selected generate block at `" + location_text(block.location) + "`");
}

SynthStatus GenerateExpansionBudget::admit_binding_copy(std::uint64_t count, const SourceLocation& at,
                                                        std::string_view label) {
  return admit(binding_copy_work, count, SynthResourceKind::GenerateBindingCopyWork,
               std::string(label) + " at `" + location_text(at) + "`");
}

SynthStatus GenerateExpansionBudget::admit_occurrence_specialization(const ModuleAst& module,
                                                                     std::string_view occurrence,
                                                                     const SourceLocation& at) {
  return admit(occurrence_token_work, module.token_span, SynthResourceKind::OccurrenceSpecializationTokenWork,
               "module `" + module.name + "` occurrence `" + std::string(occurrence) + "` at `" + location_text(at) + "`");
}

SynthResult<EffectiveModule> specialize_module_generates(ModuleAst module, ConstantMap constants,
                                                         GenerateExpansionBudget& budget) {
  std::vector<GenerateConstruct> constructs = std::move(module.generates);
  module.generates.clear();
  if (constructs.empty()) return EffectiveModule{std::move(module), std::move(constants)};
  Expansion expansion(module, constants, budget);
  SYNTH_CHECK(expansion.start());
  for (auto& c : constructs) SYNTH_CHECK(expansion.expand_construct(std::move(c), {}, std::nullopt, 1));
  return EffectiveModule{std::move(module), std::move(constants)};
}

}  // namespace quor_rtl_engine::synth
