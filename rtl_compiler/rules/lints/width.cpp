#include "rtl_compiler/rules/lints/width.hpp"

#include <array>
#include <string>

#include "base/num/checked.hpp"
#include "rtl_compiler/rules/lints/detail/tokens.hpp"
#include "rtl_compiler/rules/pred.hpp"
#include "rtl_compiler/sem/const_eval.hpp"
#include "rtl_compiler/sem/signif.hpp"
#include "rtl_compiler/sem/width.hpp"

namespace quor_rtl_compiler::rules::lints::width {

namespace {

using K = cst::NodeKind;
using coverage::Suppression;
using diag::Confidence;

constexpr std::array<K, 3> kAssignKinds{K::ContAssign, K::BlockingAssign, K::NonBlockingAssign};
constexpr std::array<K, 1> kBinaryKinds{K::BinaryExpr};
constexpr std::string_view kWidthUnknown = "width-unknown";
constexpr std::string_view kUnmodelled = "unmodelled-statement";

bool is_equality(std::string_view op) { return op == "==" || op == "!="; }

}  // namespace

std::span<const cst::NodeKind> Truncation::subject_kinds() const { return kAssignKinds; }

void Truncation::judge(Site<NodeView> site, Reporter& reporter) const {
  const NodeView v = site.subject();
  const ctx::Ctx& c = v.ctx();
  const auto parts = pred::assign_parts(c.tree(), c.tokens(), v.node());
  if (!parts) {
    std::move(site).blind(Suppression::plain(kUnmodelled));
    return;
  }
  const sem::Width target = c.view().lvalue_width(parts->first);
  if (!target.is_known() || target.bits() > kMaxTargetBits) {
    std::move(site).blind(Suppression::plain(kWidthUnknown));
    return;
  }
  // A constant right-hand side counts only the bits its value needs.
  sem::SemView narrow = c.view();
  narrow.narrow_constants = true;
  const auto needed = sem::signif::signif(narrow, parts->second, 0);
  if (!needed) {
    std::move(site).blind(Suppression::plain(kWidthUnknown));
    return;
  }
  const engine::Judged j = std::move(site).judged();
  if (target.bits() >= *needed) return;
  j.report(reporter, Confidence::Certain, c.tree().node(v.node()).span,
           {std::string(c.view().node_text(parts->first)), std::to_string(target.bits()), std::to_string(*needed)});
}

std::span<const cst::NodeKind> DeadComparison::subject_kinds() const { return kBinaryKinds; }

bool DeadComparison::applies(const NodeView& v) const { return is_equality(detail::operator_text(v.ctx(), v.node())); }

void DeadComparison::judge(Site<NodeView> site, Reporter& reporter) const {
  const NodeView v = site.subject();
  const ctx::Ctx& c = v.ctx();
  const std::string_view op = detail::operator_text(c, v.node());
  const auto operands = sem::child_exprs(c.tree(), v.node());
  if (operands.size() < 2) {
    std::move(site).blind(Suppression::plain(kUnmodelled));
    return;
  }
  const auto left = sem::const_eval::eval(c.view(), operands[0], 0);
  const auto right = sem::const_eval::eval(c.view(), operands[1], 0);
  if (left.has_value() == right.has_value()) {
    std::move(site).blind(Suppression::plain(kWidthUnknown));
    return;
  }
  const sem::i128 constant = left ? left->value : right->value;
  const cst::NodeId operand = left ? operands[1] : operands[0];
  if (constant < 0 || !sem::is_context_independent(c.tree(), operand)) {
    std::move(site).blind(Suppression::plain(kWidthUnknown));
    return;
  }
  const sem::Type ty = sem::width::self_type(c.view(), operand, 0);
  const sem::Width bits = ty.width();
  if (ty.signedness != sem::Signedness::Unsigned || !bits.is_known() || bits.bits() >= kCompareBitsLimit) {
    std::move(site).blind(Suppression::plain(kWidthUnknown));
    return;
  }
  const engine::Judged j = std::move(site).judged();
  if ((constant >> bits.bits()) == 0) return;
  j.report(reporter, Confidence::Certain, c.tree().node(v.node()).span,
           {op == "==" ? "false" : "true", std::string(c.view().node_text(operand)), std::to_string(bits.bits()),
            quor_base::num::to_decimal(constant)});
}

}  // namespace quor_rtl_compiler::rules::lints::width
