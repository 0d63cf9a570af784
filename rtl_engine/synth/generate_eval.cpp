#include "rtl_engine/synth/generate_eval.hpp"

#include <vector>

#include "rtl_engine/synth/design.hpp"
#include "rtl_engine/synth/detail/try.hpp"
#include "rtl_engine/synth/elab_helpers.hpp"
#include "rtl_engine/synth/expr_predicates.hpp"

namespace quor_rtl_engine::synth {

namespace {

const GenvarBinding* genvar_of(const BindingScope& scope, std::string_view name) {
  auto it = scope.find(name);
  return it == scope.end() ? nullptr : std::get_if<GenvarBinding>(&it->second);
}
const AliasBinding* alias_of(const BindingScope& scope, std::string_view name) {
  auto it = scope.find(name);
  return it == scope.end() ? nullptr : std::get_if<AliasBinding>(&it->second);
}

std::uint64_t low_index(const Bits& bits) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < bits.size() && i < 64; ++i) {
    if (bits[i]) v |= std::uint64_t{1} << i;
  }
  return v;
}

}  // namespace

SynthResult<Bits> evaluate_generate_constant_expr(const LocalparamExpr& e, const ConstantMap& constants,
                                                  const BindingScope& scope, const SourceLocation& at,
                                                  std::string_view context, std::uint64_t depth) {
  const std::string ctx(context);
  if (depth > kMaxGenerateEvaluationDepth) {
    return std::unexpected(SynthError::elaboration(at, ctx + " expression depth exceeds native limit 256"));
  }
  const ConstantDeclRef decl{ConstantKind::GenerateConstant, context};
  auto wrap = [&](SynthResult<Bits> r) -> SynthResult<Bits> {
    if (r) return r;
    return std::unexpected(SynthError::elaboration(at, ctx + " evaluation failed: " + r.error().text()));
  };
  auto eval = [&](const LocalparamExpr& sub) {
    return evaluate_generate_constant_expr(sub, constants, scope, at, context, depth + 1);
  };
  if (const auto* lit = e.as<cexpr::Literal>()) return lit->bits;
  if (const auto* name = e.as<cexpr::Name>()) {
    if (auto it = scope.find(name->name); it != scope.end()) {
      if (const auto* g = std::get_if<GenvarBinding>(&it->second)) return g->bits;
      const std::string& alias = std::get<AliasBinding>(it->second).scoped;
      auto c = constants.find(alias);
      if (c == constants.end()) {
        return std::unexpected(SynthError::elaboration(at, ctx + " references unknown generated constant `" + alias + "`"));
      }
      return c->second.bits;
    }
    auto c = constants.find(name->name);
    if (c == constants.end()) {
      return std::unexpected(SynthError::elaboration(at, ctx + " references unknown constant `" + name->name + "`"));
    }
    return c->second.bits;
  }
  if (const auto* sel = e.as<cexpr::Select>()) {
    SYNTH_TRY(operand, eval(*sel->base));
    return evaluate_constant_select(decl, operand, *sel->select);
  }
  if (const auto* n = e.as<cexpr::BitNot>()) {
    SYNTH_TRY(operand, eval(*n->operand));
    return wrap(evaluate_constant_unary("generate", decl, false, operand));
  }
  if (const auto* n = e.as<cexpr::LogicalNot>()) {
    SYNTH_TRY(operand, eval(*n->operand));
    return wrap(evaluate_constant_unary("generate", decl, true, operand));
  }
  if (const auto* c = e.as<cexpr::Conditional>()) {
    SYNTH_TRY(s, eval(*c->condition));
    SYNTH_TRY(t, eval(*c->when_true));
    SYNTH_TRY(f, eval(*c->when_false));
    return wrap(evaluate_constant_mux("generate", decl, s, t, f));
  }
  const LocalparamExpr* left = nullptr;
  const LocalparamExpr* right = nullptr;
  std::visit(
      [&](const auto& n) {
        if constexpr (requires { n.left; }) {
          left = n.left.get();
          right = n.right.get();
        }
      },
      e.node);
  SYNTH_TRY(l, eval(*left));
  SYNTH_TRY(r, eval(*right));
  return wrap(evaluate_constant_binary("generate", decl, static_cast<ConstantBinaryOp>(e.node.index() - 5), l, r));
}

SynthResult<EffectiveModule> resolve_effective_module_constants(const ModuleAst& module, const OverrideMap* overrides,
                                                                const ConstantMap* parent, const SourceLocation& at) {
  ModuleAst copy = module;
  if (!copy.parameters.empty() && overrides) {
    for (auto& p : copy.parameters) {
      auto it = overrides->find(p.name);
      if (it == overrides->end()) continue;
      Bits value;
      if (const auto* bit = std::get_if<OverrideBit>(&it->second)) {
        value = Bits{static_cast<std::uint8_t>(bit->value ? 1 : 0)};
      } else if (const auto* ref = std::get_if<OverrideName>(&it->second)) {
        const ResolvedScalarConstant* found = nullptr;
        if (parent) {
          if (auto c = parent->find(ref->name); c != parent->end()) found = &c->second;
        }
        if (!found) {
          return std::unexpected(SynthError::elaboration(at, "occurrence specialization of module `" + module.name +
                                                                 "` references unknown parent constant `" + ref->name +
                                                                 "`"));
        }
        value = found->bits;
      } else {
        if (!parent) {
          return std::unexpected(SynthError::elaboration(
              at, "occurrence specialization of module `" + module.name + "` has no parent constant scope"));
        }
        SYNTH_TRY(v, evaluate_generate_constant_expr(std::get<OverrideConstant>(it->second).expr, *parent, {}, at,
                                                     "instance override for `" + p.name + "`", 1));
        value = std::move(v);
      }
      if (value.size() != p.width) {
        return std::unexpected(SynthError::elaboration(
            at, "occurrence specialization override for parameter `" + p.name + "` of module `" + module.name +
                    "` has width " + std::to_string(value.size()) + ", expected " + std::to_string(p.width)));
      }
      p.initializer = LocalparamExpr{cexpr::Literal{std::move(value)}};
    }
  }
  auto design = Design::new_with_output_requirement(std::move(copy), false);
  if (!design) {
    return std::unexpected(with_elaboration_context(std::move(design).error(), at,
                                                    "occurrence specialization of module `" + module.name + "` failed"));
  }
  return EffectiveModule{std::move(design->module), std::move(design->constants)};
}

SynthResult<std::uint64_t> resolved_parameterized_packed_width(const DeferredPackedWidth& deferred,
                                                               const ConstantMap& constants) {
  const std::string& p = deferred.parameter;
  auto fail = [&](const std::string& m) { return std::unexpected(SynthError::elaboration(deferred.location, m)); };
  auto it = constants.find(p);
  if (it == constants.end() || it->second.is_localparam()) {
    return fail("packed width identifier `" + p + "` must resolve to a header parameter");
  }
  auto index = bits_to_index(it->second.bits);
  if (!index) return fail("packed width parameter `" + p + "` exceeds host width range");
  if (*index == 0) return fail("packed width parameter `" + p + "` resolves to zero");
  if (*index > 65536) return fail("packed width parameter `" + p + "` exceeds native width limit 65536");
  return *index;
}

namespace {
SynthStatus resolve_signal(SignalDecl& s, const ConstantMap& constants) {
  if (!s.deferred_width) return {};
  SYNTH_TRY(w, resolved_parameterized_packed_width(*s.deferred_width, constants));
  s.width = w;
  s.deferred_width.reset();
  return {};
}
}  // namespace

SynthStatus resolve_generate_block_packed_widths(GenerateBlock& block, const ConstantMap& constants) {
  for (auto& item : block.items) {
    if (auto* d = std::get_if<GenItemDeclarations>(&item)) {
      for (auto& s : d->signals) SYNTH_CHECK(resolve_signal(s, constants));
    } else if (auto* g = std::get_if<GenItemGenerate>(&item)) {
      SYNTH_CHECK(resolve_generate_construct_packed_widths(*g->construct, constants));
    }
  }
  return {};
}

// Recursion follows construct nesting, which the parser bounds at 64.
SynthStatus resolve_generate_construct_packed_widths(GenerateConstruct& construct, const ConstantMap& constants) {
  if (auto* i = std::get_if<GenerateIf>(&construct.kind)) {
    SYNTH_CHECK(resolve_generate_block_packed_widths(i->then_block, constants));
    if (i->else_block) SYNTH_CHECK(resolve_generate_block_packed_widths(*i->else_block, constants));
  } else if (auto* c = std::get_if<GenerateCase>(&construct.kind)) {
    for (auto& arm : c->arms) SYNTH_CHECK(resolve_generate_block_packed_widths(arm.block, constants));
  } else {
    SYNTH_CHECK(resolve_generate_block_packed_widths(std::get<GenerateFor>(construct.kind).body, constants));
  }
  return {};
}

SynthStatus resolve_module_packed_widths(ModuleAst& module, const ConstantMap& constants) {
  for (auto& p : module.ports) SYNTH_CHECK(resolve_signal(p, constants));
  for (auto& s : module.signals) SYNTH_CHECK(resolve_signal(s, constants));
  for (auto& g : module.generates) SYNTH_CHECK(resolve_generate_construct_packed_widths(g, constants));
  return {};
}

std::expected<std::uint64_t, std::string> resolved_parameter_localparam_bit_index(std::string_view name,
                                                                                  const ConstantMap& constants) {
  auto it = constants.find(name);
  if (it == constants.end()) {
    return std::unexpected("bit index `" + std::string(name) + "` must resolve to a parameter or localparam");
  }
  auto index = bits_to_index(it->second.bits);
  if (!index) return std::unexpected("bit index `" + std::string(name) + "` exceeds host index range");
  return *index;
}

LocalparamExpr rewrite_generate_constant_expr(const LocalparamExpr& e, const BindingScope& scope) {
  LocalparamExpr out = e;
  edit_localparam_nodes(out, [&](LocalparamExpr& n) {
    auto* name = std::get_if<cexpr::Name>(&n.node);
    if (!name) return;
    if (const auto* g = genvar_of(scope, name->name)) {
      n.node = cexpr::Literal{g->bits};
    } else if (const auto* a = alias_of(scope, name->name)) {
      name->name = a->scoped;
    }
  });
  return out;
}

Expr rewrite_generate_expr(const Expr& e, const BindingScope& scope) {
  Expr out = e;
  std::vector<Expr*> stack{&out};
  while (!stack.empty()) {
    Expr* n = stack.back();
    stack.pop_back();
    if (auto* id = n->as<expr::Ident>()) {
      if (!id->bit) {
        if (const auto* g = genvar_of(scope, id->name)) {
          n->node = expr::Literal{g->bits};
          continue;
        }
      }
      if (const auto* a = alias_of(scope, id->name)) id->name = a->scoped;
      continue;
    }
    if (auto* sel = n->as<expr::IdentIndexSelect>()) {
      if (const auto* a = alias_of(scope, sel->name)) sel->name = a->scoped;
      if (const auto* g = genvar_of(scope, sel->index)) {
        n->node = expr::Ident{sel->name, low_index(g->bits)};
      } else if (const auto* a = alias_of(scope, sel->index)) {
        sel->index = a->scoped;
      }
      continue;
    }
    std::visit(
        [&](auto& node) {
          using N = std::decay_t<decltype(node)>;
          if constexpr (std::is_same_v<N, expr::PartSelect> || std::is_same_v<N, expr::IndexedPartSelect> ||
                        std::is_same_v<N, expr::BareConstantDivisor>) {
            if (const auto* a = alias_of(scope, node.name)) node.name = a->scoped;
          }
        },
        n->node);
    for_each_operand(*n, [&](Expr& c) { stack.push_back(&c); });
  }
  return out;
}

std::optional<std::string> unsupported_runtime_genvar_reference(const Expr& root, const BindingScope& scope) {
  if (scope.empty()) return std::nullopt;
  std::vector<const Expr*> stack{&root};
  while (!stack.empty()) {
    const Expr* e = stack.back();
    stack.pop_back();
    const std::string* name = nullptr;
    if (const auto* b = e->as<expr::BareConstantDivisor>()) name = &b->name;
    else if (const auto* id = e->as<expr::Ident>(); id && id->bit) name = &id->name;
    else if (const auto* s = e->as<expr::IdentIndexSelect>()) name = &s->name;
    else if (const auto* p = e->as<expr::PartSelect>()) name = &p->name;
    else if (const auto* x = e->as<expr::IndexedPartSelect>()) name = &x->name;
    if (name && genvar_of(scope, *name)) return *name;
    if (e->is<expr::RejectedDivisor>()) continue;
    std::vector<const Expr*> children;
    for_each_operand(*e, [&](const Expr& c) { children.push_back(&c); });
    if (e->is<expr::Concat>()) {
      for (const Expr* c : children) stack.push_back(c);
    } else {
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
  }
  return std::nullopt;
}

bool module_has_deferred_identifier_bit_select(const ModuleAst& module) {
  auto named = [](const Expr& e) { return expr_contains(e, [](const Expr& n) { return n.is<expr::IdentIndexSelect>(); }); };
  for (const auto& a : module.assignments) {
    if (a.target.part && std::holds_alternative<TargetIdentIndex>(a.target.part->select)) return true;
    if (named(a.value)) return true;
  }
  for (const auto& i : module.instances) {
    for (const auto& c : i.connections) {
      if (named(c.connection)) return true;
    }
  }
  return false;
}

namespace {
bool block_has_deferred_width(const GenerateBlock& block) {
  for (const auto& item : block.items) {
    if (const auto* d = std::get_if<GenItemDeclarations>(&item)) {
      for (const auto& s : d->signals) {
        if (s.deferred_width) return true;
      }
    } else if (const auto* g = std::get_if<GenItemGenerate>(&item)) {
      if (generate_construct_has_deferred_packed_width(*g->construct)) return true;
    }
  }
  return false;
}
}  // namespace

bool generate_construct_has_deferred_packed_width(const GenerateConstruct& construct) {
  if (const auto* i = std::get_if<GenerateIf>(&construct.kind)) {
    return block_has_deferred_width(i->then_block) || (i->else_block && block_has_deferred_width(*i->else_block));
  }
  if (const auto* c = std::get_if<GenerateCase>(&construct.kind)) {
    for (const auto& arm : c->arms) {
      if (block_has_deferred_width(arm.block)) return true;
    }
    return false;
  }
  return block_has_deferred_width(std::get<GenerateFor>(construct.kind).body);
}

bool module_has_deferred_packed_width(const ModuleAst& module) {
  for (const auto& p : module.ports) {
    if (p.deferred_width) return true;
  }
  for (const auto& s : module.signals) {
    if (s.deferred_width) return true;
  }
  for (const auto& g : module.generates) {
    if (generate_construct_has_deferred_packed_width(g)) return true;
  }
  return false;
}

}  // namespace quor_rtl_engine::synth
