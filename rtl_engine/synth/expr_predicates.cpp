#include "rtl_engine/synth/expr_predicates.hpp"

#include <utility>
#include <vector>

#include "base/num/checked.hpp"
#include "rtl_engine/synth/constant_eval.hpp"

namespace quor_rtl_engine::synth {

bool expression_depth_exceeds(const Expr& root) {
  std::vector<std::pair<const Expr*, std::uint64_t>> stack{{&root, 1}};
  while (!stack.empty()) {
    auto [e, depth] = stack.back();
    stack.pop_back();
    if (depth > 256) return true;
    for_each_operand(*e, [&, d = depth](const Expr& c) { stack.emplace_back(&c, d + 1); });
  }
  return false;
}

bool expr_has_deferred_divisor_candidate(const Expr& e) {
  return expr_contains(e, [](const Expr& n) {
    return n.is<expr::BareConstantDivisor>() || n.is<expr::RejectedDivisor>();
  });
}

bool expr_selects_constant(const Expr& e, const ConstantMap& constants) {
  return expr_contains(e, [&](const Expr& n) {
    if (n.is<expr::IdentIndexSelect>()) return true;
    const auto* id = n.as<expr::Ident>();
    return id && id->bit && constants.contains(id->name);
  });
}

bool expr_exceeds_dynamic_arithmetic_work(const Expr& e, std::uint64_t& total) {
  using quor_base::num::add_saturating;
  using quor_base::num::mul;
  auto sat_mul = [](std::uint64_t a, std::uint64_t b) { return mul<std::uint64_t>(a, b).value_or(UINT64_MAX); };
  return expr_contains(e, [&](const Expr& n) {
    std::uint64_t work = 0;
    if (const auto* m = n.as<expr::Mul>(); m && m->width_plan) {
      std::uint64_t w = m->width_plan->result_width;
      work = sat_mul(8, sat_mul(w, w));
    } else if (const auto* d = n.as<expr::Div>(); d && d->slot) {
      std::uint64_t w = d->slot->runtime_divisor_width;
      work = sat_mul(w, add_saturating<std::uint64_t>(sat_mul(16, w), 80));
    } else if (const auto* r = n.as<expr::Mod>(); r && r->slot) {
      std::uint64_t w = r->slot->runtime_divisor_width;
      work = sat_mul(w, add_saturating<std::uint64_t>(sat_mul(16, w), 80));
    }
    total = add_saturating<std::uint64_t>(total, work);
    return total > kMaxDynamicArithmeticWork;
  });
}

}  // namespace quor_rtl_engine::synth
