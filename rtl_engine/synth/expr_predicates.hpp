#pragma once
// Questions asked of expression trees. Every walk uses an explicit stack, so
// arbitrarily deep trees never exhaust the call stack.
#include <cstdint>
#include <map>
#include <string>

#include "rtl_engine/synth/ast.hpp"
#include "rtl_engine/synth/constant_eval.hpp"

namespace quor_rtl_engine::synth {

inline constexpr std::uint64_t kMaxDynamicArithmeticWork = 1048576;

// True when the tree is deeper than 256 levels (the root is level 1).
bool expression_depth_exceeds(const Expr& e);
// True when a bare-name or rejected divisor marker occurs.
bool expr_has_deferred_divisor_candidate(const Expr& e);
// Depth-first pre-order walk (Concat parts last to first); stops at the first
// node for which `pred` is true.
template <class Pred>
bool expr_contains(const Expr& root, Pred&& pred) {
  std::vector<const Expr*> stack{&root};
  while (!stack.empty()) {
    const Expr* e = stack.back();
    stack.pop_back();
    if (pred(*e)) return true;
    std::vector<const Expr*> children;
    for_each_operand(*e, [&](const Expr& c) { children.push_back(&c); });
    if (e->is<expr::Concat>()) {
      for (const Expr* c : children) stack.push_back(c);
    } else {
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
  }
  return false;
}

// True when the tree selects a bit of a constant or by a name.
bool expr_selects_constant(const Expr& e, const ConstantMap& constants);
// Adds the gate work of annotated multipliers and dividers to `total`
// (saturating, stored back at once); true once it passes the limit.
bool expr_exceeds_dynamic_arithmetic_work(const Expr& e, std::uint64_t& total);

}  // namespace quor_rtl_engine::synth
