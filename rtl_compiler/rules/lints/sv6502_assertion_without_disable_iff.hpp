#pragma once
// A concurrent assert or assume that no reset guard reaches: no 'disable iff'
// of its own or of a named property or sequence, no default disable iff.
#include <span>

#include "rtl_compiler/rules/engine/traits.hpp"

namespace quor_rtl_compiler::rules::lints::sv6502_assertion_without_disable_iff {

class AssertionWithoutDisableIff final : public engine::NodeRule {
 public:
  engine::RuleId id() const override { return 6502; }
  std::span<const cst::NodeKind> subject_kinds() const override;
  bool applies(const view::NodeView& v) const override;
  void judge(engine::Site<view::NodeView> site, engine::Reporter& reporter) const override;
};

}  // namespace quor_rtl_compiler::rules::lints::sv6502_assertion_without_disable_iff
