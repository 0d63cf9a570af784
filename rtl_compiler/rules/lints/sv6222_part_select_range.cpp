#include "rtl_compiler/rules/lints/sv6222_part_select_range.hpp"

#include <algorithm>
#include <array>

#include "rtl_compiler/rules/engine/notes.hpp"
#include "rtl_compiler/rules/lints/expr.hpp"
#include "rtl_compiler/rules/pred.hpp"
#include "rtl_compiler/sem/width.hpp"

namespace quor_rtl_compiler::rules::lints::sv6222_part_select_range {

namespace {

constexpr std::array<cst::NodeKind, 1> kSelectKinds{cst::NodeKind::SelectExpr};

}  // namespace

std::span<const cst::NodeKind> PartSelectRange::subject_kinds() const { return kSelectKinds; }

bool PartSelectRange::applies(const view::NodeView& v) const {
  const auto ps = v.part_select();
  return ps && pred::range_is_colon(v.ctx().tree(), v.ctx().tokens(), ps->range());
}

void PartSelectRange::judge(engine::Site<view::NodeView> site, engine::Reporter& reporter) const {
  const view::NodeView v = site.subject();
  const ctx::Ctx& c = v.ctx();
  const auto unknown = coverage::Suppression::plain("type-unknown");
  const auto ps = v.part_select();
  if (!ps) {
    std::move(site).blind(unknown);
    return;
  }
  const auto dim = expr::addressed_dimension(sem::width::self_type(c.view(), ps->base(), 0));
  if (!dim) {
    std::move(site).blind(unknown);
    return;
  }
  const auto values = ps->bound_values();
  if (!values) {
    std::move(site).blind(unknown);
    return;
  }
  (void)std::move(site).judged();
  const sem::i128 lo = std::min(dim->msb, dim->lsb);
  const sem::i128 hi = std::max(dim->msb, dim->lsb);
  const auto [a, b] = *values;
  const auto outside = [&](sem::i128 x) { return x < lo || x > hi; };
  if (!outside(a) && !outside(b)) return;
  reporter.emit(id(), false, diag::Confidence::Certain, c.tree().node(v.node()).span,
                {expr::decimal(a), expr::decimal(b), std::string(c.view().node_text(ps->base())),
                 expr::decimal(dim->msb), expr::decimal(dim->lsb)},
                engine::notes::with_note(engine::notes::kPartSelectRangeNote));
}

}  // namespace quor_rtl_compiler::rules::lints::sv6222_part_select_range
