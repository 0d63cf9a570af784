#include "rtl_engine/synth/elab_helpers.hpp"

#include <vector>

#include "base/num/checked.hpp"

namespace quor_rtl_engine::synth {

SynthResult<std::uint64_t> checked_flattened_total(std::uint64_t current, std::uint64_t amount, std::uint64_t limit,
                                                   std::string_view noun, const SourceLocation& at) {
  auto sum = quor_base::num::add<std::uint64_t>(current, amount);
  if (!sum) {
    return std::unexpected(
        SynthError::elaboration(at, "flattened " + std::string(noun) + " count overflows host index range"));
  }
  if (*sum > limit) {
    return std::unexpected(SynthError::elaboration(
        at, "flattened " + std::string(noun) + " count exceeds native limit " + std::to_string(limit)));
  }
  return *sum;
}

SynthResult<std::uint64_t> module_signal_bit_count(const ModuleAst& module) {
  std::uint64_t total = 0;
  for (const auto& s : module.signals) {
    total = quor_base::num::add_saturating<std::uint64_t>(total, s.width);
    if (total > kMaxFlattenedSignalBits) {
      return std::unexpected(SynthError::resource_limit(SynthResourceKind::FlattenedSignalBitCount,
                                                        "module `" + module.name + "`", total, kMaxFlattenedSignalBits));
    }
  }
  return total;
}

SynthResult<std::uint64_t> module_constant_bit_count(const ModuleAst& module) {
  std::uint64_t total = 0;
  for (const auto* list : {&module.parameters, &module.localparams}) {
    for (const auto& c : *list) {
      total = quor_base::num::add_saturating<std::uint64_t>(total, c.width);
      if (total > kMaxFlattenedConstantBits) {
        return std::unexpected(SynthError::resource_limit(SynthResourceKind::FlattenedConstantBitCount,
                                                          "module `" + module.name + "`", total,
                                                          kMaxFlattenedConstantBits));
      }
    }
  }
  return total;
}

std::string scoped_name(std::string_view prefix, std::string_view name) {
  std::string out(prefix);
  out.push_back('.');
  out.append(name);
  return out;
}

std::string scoped_from_parent(const std::optional<std::string>& prefix, std::string_view name) {
  return prefix ? scoped_name(*prefix, name) : std::string(name);
}

LocalparamExpr scoped_localparam_expr(std::string_view prefix, const LocalparamExpr& e) {
  LocalparamExpr out = e;  // a Select copy keeps its shared ConstantSelect
  edit_localparam_nodes(out, [&](LocalparamExpr& n) {
    if (auto* name = std::get_if<cexpr::Name>(&n.node)) name->name = scoped_name(prefix, name->name);
  });
  return out;
}

Expr scoped_expr(std::string_view prefix, const Expr& e) {
  Expr out = e;
  std::vector<Expr*> stack{&out};
  while (!stack.empty()) {
    Expr* n = stack.back();
    stack.pop_back();
    std::visit(
        [&](auto& node) {
          using N = std::decay_t<decltype(node)>;
          if constexpr (std::is_same_v<N, expr::BareConstantDivisor> || std::is_same_v<N, expr::Ident> ||
                        std::is_same_v<N, expr::PartSelect> || std::is_same_v<N, expr::IndexedPartSelect>) {
            node.name = scoped_name(prefix, node.name);
          } else if constexpr (std::is_same_v<N, expr::IdentIndexSelect>) {
            node.name = scoped_name(prefix, node.name);
            node.index = scoped_name(prefix, node.index);
          }
        },
        n->node);
    for_each_operand(*n, [&](Expr& c) { stack.push_back(&c); });
  }
  return out;
}

Expr scoped_expr_from_parent(const std::optional<std::string>& prefix, const Expr& e) {
  return prefix ? scoped_expr(*prefix, e) : e;
}

SynthError elaboration_at(const SourceLocation& at, std::string message) {
  return SynthError::elaboration(at, std::move(message));
}

SynthError unsupported_at_location(const SourceLocation& at, std::string message) {
  return SynthError::unsupported(at, std::move(message));
}

SynthError with_elaboration_context(SynthError error, const SourceLocation& at, std::string_view context) {
  if (error.kind == SynthError::Kind::Elaboration) {
    error.message = std::string(context) + ": " + error.message;
    return error;
  }
  if (error.kind == SynthError::Kind::Unsupported && error.message == kDivisorLiteralMessage) return error;
  return SynthError::elaboration(at, std::string(context) + ": " + error.text());
}

}  // namespace quor_rtl_engine::synth
