#pragma once
// Division or modulus by a divisor that folds to zero.
#include <span>

#include "rtl_compiler/rules/engine/traits.hpp"

namespace quor_rtl_compiler::rules::lints::sv6232_divide_by_zero {

class DivideByZero final : public engine::NodeRule {
 public:
  engine::RuleId id() const override { return 6232; }
  std::span<const cst::NodeKind> subject_kinds() const override;
  bool applies(const view::NodeView& v) const override;
  void judge(engine::Site<view::NodeView> site, engine::Reporter& reporter) const override;
};

}  // namespace quor_rtl_compiler::rules::lints::sv6232_divide_by_zero
