#include "rtl_engine/synth/constant_resolver.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "rtl_engine/synth/detail/try.hpp"

namespace quor_rtl_engine::synth {

namespace {

struct EvalValue {
  Bits bits;
  std::uint64_t resolution_depth = 0;
  std::uint64_t combined_depth = 1;
};

SynthError owner_error(std::string_view module, const ScalarConstantDecl& owner, const std::string& rest) {
  return SynthError::semantic(std::string(module),
                              std::string(constant_kind_word(owner.kind)) + " `" + owner.name + "` " + rest);
}

SynthResult<std::uint64_t> step(std::string_view module, const ScalarConstantDecl& owner, std::uint64_t d) {
  if (d == UINT64_MAX) return std::unexpected(owner_error(module, owner, "combined evaluation/resolution depth overflow"));
  if (d >= kMaxConstantResolutionDepth) {
    return std::unexpected(owner_error(module, owner,
                                       "combined evaluation/resolution depth " + std::to_string(d + 1) +
                                           " exceeds native limit " + std::to_string(kMaxConstantResolutionDepth)));
  }
  return d + 1;
}

ConstantBinaryOp binary_op(std::size_t index) { return static_cast<ConstantBinaryOp>(index - 5); }

// The operator part shared by both resolvers: `lookup` resolves a name.
template <class Lookup>
SynthResult<EvalValue> evaluate(std::string_view module, const ScalarConstantDecl& owner, const LocalparamExpr& e,
                                std::uint64_t d, Lookup&& lookup) {
  const ConstantDeclRef decl{owner.kind, owner.name};
  const std::size_t index = e.node.index();
  if (const auto* lit = e.as<cexpr::Literal>()) return EvalValue{lit->bits, 0, 1};
  if (const auto* name = e.as<cexpr::Name>()) return lookup(name->name, d);
  SYNTH_TRY(inner, step(module, owner, d));
  if (const auto* sel = e.as<cexpr::Select>()) {
    SYNTH_TRY(v, evaluate(module, owner, *sel->base, inner, lookup));
    SYNTH_TRY(cd, step(module, owner, v.combined_depth));
    SYNTH_TRY(bits, evaluate_constant_select(decl, v.bits, *sel->select));
    return EvalValue{std::move(bits), v.resolution_depth, cd};
  }
  if (e.as<cexpr::BitNot>() || e.as<cexpr::LogicalNot>()) {
    const LocalparamExpr& operand =
        e.as<cexpr::BitNot>() ? *e.as<cexpr::BitNot>()->operand : *e.as<cexpr::LogicalNot>()->operand;
    SYNTH_TRY(v, evaluate(module, owner, operand, inner, lookup));
    SYNTH_TRY(cd, step(module, owner, v.combined_depth));
    SYNTH_TRY(bits, evaluate_constant_unary(module, decl, e.as<cexpr::LogicalNot>() != nullptr, v.bits));
    return EvalValue{std::move(bits), v.resolution_depth, cd};
  }
  if (const auto* c = e.as<cexpr::Conditional>()) {
    SYNTH_TRY(s, evaluate(module, owner, *c->condition, inner, lookup));
    SYNTH_TRY(t, evaluate(module, owner, *c->when_true, inner, lookup));
    SYNTH_TRY(f, evaluate(module, owner, *c->when_false, inner, lookup));
    SYNTH_TRY(cd, step(module, owner, std::max({s.combined_depth, t.combined_depth, f.combined_depth})));
    SYNTH_TRY(bits, evaluate_constant_mux(module, decl, s.bits, t.bits, f.bits));
    return EvalValue{std::move(bits), std::max({s.resolution_depth, t.resolution_depth, f.resolution_depth}), cd};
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
  SYNTH_TRY(l, evaluate(module, owner, *left, inner, lookup));
  SYNTH_TRY(r, evaluate(module, owner, *right, inner, lookup));
  SYNTH_TRY(bits, evaluate_constant_binary(module, decl, binary_op(index), l.bits, r.bits));
  SYNTH_TRY(cd, step(module, owner, std::max(l.combined_depth, r.combined_depth)));
  return EvalValue{std::move(bits), std::max(l.resolution_depth, r.resolution_depth), cd};
}

SynthResult<ResolvedScalarConstant> finish(std::string_view module, const ScalarConstantDecl& decl, EvalValue v,
                                           std::string_view depth_word) {
  SYNTH_CHECK(validate_constant_result_width(module, {decl.kind, decl.name}, decl.width, v.bits.size()));
  std::string prefix = std::string(depth_word) + " `" + decl.name + "` ";
  if (v.resolution_depth == UINT64_MAX) {
    return std::unexpected(SynthError::semantic(std::string(module), prefix + "resolution depth overflow"));
  }
  if (v.resolution_depth >= kMaxConstantResolutionDepth) {
    return std::unexpected(SynthError::semantic(
        std::string(module), prefix + "resolution depth " + std::to_string(v.resolution_depth + 1) +
                                 " exceeds native limit " + std::to_string(kMaxConstantResolutionDepth)));
  }
  return ResolvedScalarConstant{std::move(v.bits), v.resolution_depth + 1, v.combined_depth, decl.kind};
}

}  // namespace

SynthResult<ConstantMap> ParameterResolver::resolve_all(std::string_view module,
                                                        const std::vector<ScalarConstantDecl>& parameters,
                                                        const NameSet& localparams, const NameSet& signals) {
  std::map<std::string, std::size_t, std::less<>> index_of;
  for (std::size_t i = 0; i < parameters.size(); ++i) index_of.emplace(parameters[i].name, i);
  ConstantMap out;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const ScalarConstantDecl& p = parameters[i];
    auto lookup = [&](const std::string& n, std::uint64_t d) -> SynthResult<EvalValue> {
      auto rest = [&](const std::string& r) { return std::unexpected(owner_error(module, p, r)); };
      auto it = index_of.find(n);
      if (it != index_of.end()) {
        if (it->second == i) return rest("initializer self-references parameter `" + n + "`");
        if (it->second > i) {
          return rest("initializer forward-references parameter `" + n +
                      "`; header parameters may reference only preceding parameters");
        }
        SYNTH_CHECK(step(module, p, d));
        const ResolvedScalarConstant& c = out.at(n);
        SYNTH_TRY(cd, step(module, p, c.combined_depth));
        return EvalValue{c.bits, c.resolution_depth, cd};
      }
      if (localparams.contains(n)) {
        return rest("initializer references body localparam `" + n +
                    "`; header parameters may reference only preceding parameters");
      }
      if (signals.contains(n)) {
        return rest("initializer references signal or port `" + n +
                    "`; header parameters may reference only preceding parameters");
      }
      return rest("initializer references undeclared parameter `" + n + "`");
    };
    SYNTH_TRY(v, evaluate(module, p, p.initializer, 1, lookup));
    SYNTH_TRY(resolved, finish(module, p, std::move(v), "parameter"));
    out.emplace(p.name, std::move(resolved));
  }
  return out;
}

SynthResult<ConstantMap> LocalparamResolver::resolve_all(std::string_view module,
                                                         const std::vector<ScalarConstantDecl>& decls,
                                                         const NameSet& signals, const ConstantMap& constants) {
  enum class State : std::uint8_t { Unresolved, Resolving, Resolved };
  std::map<std::string, std::size_t, std::less<>> index_of;
  for (std::size_t i = 0; i < decls.size(); ++i) index_of.emplace(decls[i].name, i);
  std::vector<State> state(decls.size(), State::Unresolved);
  std::vector<std::optional<ResolvedScalarConstant>> results(decls.size());
  std::vector<std::size_t> active;

  auto cycle_error = [&](std::size_t y) {
    std::string path;
    auto it = std::find(active.begin(), active.end(), y);
    for (; it != active.end(); ++it) path += decls[*it].name + " -> ";
    path += decls[y].name;
    return SynthError::semantic(std::string(module),
                                std::string(constant_kind_word(decls[y].kind)) + " dependency cycle: " + path);
  };

  // Recursion through references is bounded by the active stack (256) and by
  // the combined depth that every nested evaluation advances.
  std::function<SynthStatus(std::size_t, std::uint64_t)> resolve = [&](std::size_t x, std::uint64_t d) -> SynthStatus {
    if (state[x] == State::Resolved) return {};
    if (state[x] == State::Resolving) return std::unexpected(cycle_error(x));
    const ScalarConstantDecl& owner = decls[x];
    if (active.size() >= kMaxConstantResolutionDepth) {
      return std::unexpected(owner_error(module, owner, "resolution depth exceeds native limit " +
                                                            std::to_string(kMaxConstantResolutionDepth)));
    }
    state[x] = State::Resolving;
    active.push_back(x);
    auto lookup = [&](const std::string& n, std::uint64_t depth) -> SynthResult<EvalValue> {
      auto it = index_of.find(n);
      if (it != index_of.end()) {
        std::size_t y = it->second;
        SYNTH_TRY(inner, step(module, owner, depth));
        if (state[y] == State::Resolving) return std::unexpected(cycle_error(y));
        if (state[y] == State::Unresolved) SYNTH_CHECK(resolve(y, inner));
        const ResolvedScalarConstant& c = *results[y];
        SYNTH_TRY(cd, step(module, owner, c.combined_depth));
        return EvalValue{c.bits, c.resolution_depth, cd};
      }
      if (auto c = constants.find(n); c != constants.end()) {
        SYNTH_CHECK(step(module, owner, depth));
        SYNTH_TRY(cd, step(module, owner, c->second.combined_depth));
        return EvalValue{c->second.bits, c->second.resolution_depth, cd};
      }
      if (signals.contains(n)) {
        return std::unexpected(owner_error(
            module, owner, "initializer references signal `" + n + "`; only parameter and localparam references are supported"));
      }
      return std::unexpected(owner_error(
          module, owner, "references undeclared " + std::string(constant_kind_word(owner.kind)) + " `" + n + "`"));
    };
    SYNTH_TRY(v, evaluate(module, owner, owner.initializer, d, lookup));
    SYNTH_TRY(resolved, finish(module, owner, std::move(v), constant_kind_word(owner.kind)));
    active.pop_back();
    results[x] = std::move(resolved);
    state[x] = State::Resolved;
    return {};
  };

  for (std::size_t i = 0; i < decls.size(); ++i) {
    SYNTH_CHECK(resolve(i, 1));
  }
  ConstantMap out;
  for (std::size_t i = 0; i < decls.size(); ++i) out.insert_or_assign(decls[i].name, std::move(*results[i]));
  return out;
}

}  // namespace quor_rtl_engine::synth
