#include "rtl_compiler/rules/lints/sv6232_divide_by_zero.hpp"

#include <array>

#include "rtl_compiler/rules/engine/notes.hpp"
#include "rtl_compiler/rules/lints/detail/tokens.hpp"
#include "rtl_compiler/sem/const_eval.hpp"

namespace quor_rtl_compiler::rules::lints::sv6232_divide_by_zero {

namespace {

constexpr std::array<cst::NodeKind, 1> kBinaryKinds{cst::NodeKind::BinaryExpr};

bool is_division(std::string_view op) { return op == "/" || op == "%"; }

}  // namespace

std::span<const cst::NodeKind> DivideByZero::subject_kinds() const { return kBinaryKinds; }

bool DivideByZero::applies(const view::NodeView& v) const { return is_division(detail::operator_text(v.ctx(), v.node())); }

void DivideByZero::judge(engine::Site<view::NodeView> site, engine::Reporter& reporter) const {
  const view::NodeView v = site.subject();
  const ctx::Ctx& c = v.ctx();
  const std::string_view op = detail::operator_text(c, v.node());
  if (!is_division(op)) {
    (void)std::move(site).judged();
    return;
  }
  const auto operands = sem::child_exprs(c.tree(), v.node());
  // A divisor that does not fold is no evidence either way.
  const auto divisor = operands.size() < 2 ? std::nullopt : sem::const_eval::eval(c.view(), operands[1], 0);
  if (!divisor) {
    std::move(site).blind(coverage::Suppression::plain("divisor-not-folded"));
    return;
  }
  (void)std::move(site).judged();
  if (divisor->value != 0) return;
  reporter.emit(id(), false, diag::Confidence::Certain, c.tree().node(v.node()).span, {std::string(op)},
                engine::notes::with_note(engine::notes::kDivideByZeroNote));
}

}  // namespace quor_rtl_compiler::rules::lints::sv6232_divide_by_zero
