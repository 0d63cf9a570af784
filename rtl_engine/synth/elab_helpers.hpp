#pragma once
// Small stateless services of elaboration: checked flattened totals, per-module
// bit counts, dotted names, renaming into an instance scope, located errors.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "rtl_engine/synth/ast.hpp"
#include "rtl_engine/synth/error.hpp"

namespace quor_rtl_engine::synth {

inline constexpr std::uint64_t kMaxFlattenedSignalBits = 16777216;
inline constexpr std::uint64_t kMaxFlattenedConstantBits = 1000000;

SynthResult<std::uint64_t> checked_flattened_total(std::uint64_t current, std::uint64_t amount, std::uint64_t limit,
                                                   std::string_view noun, const SourceLocation& at);
SynthResult<std::uint64_t> module_signal_bit_count(const ModuleAst& module);
SynthResult<std::uint64_t> module_constant_bit_count(const ModuleAst& module);

std::string scoped_name(std::string_view prefix, std::string_view name);
std::string scoped_from_parent(const std::optional<std::string>& prefix, std::string_view name);
LocalparamExpr scoped_localparam_expr(std::string_view prefix, const LocalparamExpr& e);

// Every node of a localparam expression tree, each before its operands, with
// an explicit stack; `edit` may rewrite a node (a name into a literal)
// before its operands are reached.
template <class Edit>
void edit_localparam_nodes(LocalparamExpr& root, const Edit& edit) {
  std::vector<LocalparamExpr*> stack{&root};
  while (!stack.empty()) {
    LocalparamExpr* n = stack.back();
    stack.pop_back();
    edit(*n);
    std::visit(
        [&](auto& node) {
          using N = std::decay_t<decltype(node)>;
          if constexpr (std::is_same_v<N, cexpr::Select>) {
            stack.push_back(node.base.get());
          } else if constexpr (std::is_same_v<N, cexpr::Conditional>) {
            stack.push_back(node.condition.get());
            stack.push_back(node.when_true.get());
            stack.push_back(node.when_false.get());
          } else if constexpr (requires { node.operand; }) {
            stack.push_back(node.operand.get());
          } else if constexpr (requires { node.left; }) {
            stack.push_back(node.left.get());
            stack.push_back(node.right.get());
          }
        },
        n->node);
  }
}
Expr scoped_expr(std::string_view prefix, const Expr& e);
Expr scoped_expr_from_parent(const std::optional<std::string>& prefix, const Expr& e);

SynthError elaboration_at(const SourceLocation& at, std::string message);
SynthError unsupported_at_location(const SourceLocation& at, std::string message);
// Puts "<context>: " in front of an error met while elaborating something.
SynthError with_elaboration_context(SynthError error, const SourceLocation& at, std::string_view context);

inline constexpr std::string_view kDivisorLiteralMessage =
    "division and modulo require an explicitly sized binary, octal, decimal, or hexadecimal literal divisor";

}  // namespace quor_rtl_engine::synth
