#pragma once
// A concurrent assertion that no clock reaches: none of its own, none from a
// named property or sequence, no enclosing clocked block, no default clocking.
#include <span>

#include "rtl_compiler/rules/engine/traits.hpp"

namespace quor_rtl_compiler::rules::lints::sv6501_assertion_without_clock {

class AssertionWithoutClock final : public engine::NodeRule {
 public:
  engine::RuleId id() const override { return 6501; }
  std::span<const cst::NodeKind> subject_kinds() const override;
  bool applies(const view::NodeView& v) const override;
  void judge(engine::Site<view::NodeView> site, engine::Reporter& reporter) const override;
};

}  // namespace quor_rtl_compiler::rules::lints::sv6501_assertion_without_clock
