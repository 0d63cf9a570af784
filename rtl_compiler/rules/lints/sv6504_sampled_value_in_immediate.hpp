#pragma once
// A sampled-value function in an immediate assertion that no clocked block
// encloses: the function has no clock tick to refer to.
#include <span>

#include "rtl_compiler/rules/engine/traits.hpp"

namespace quor_rtl_compiler::rules::lints::sv6504_sampled_value_in_immediate {

class SampledValueInImmediate final : public engine::NodeRule {
 public:
  engine::RuleId id() const override { return 6504; }
  std::span<const cst::NodeKind> subject_kinds() const override;
  bool applies(const view::NodeView& v) const override;
  void judge(engine::Site<view::NodeView> site, engine::Reporter& reporter) const override;
};

}  // namespace quor_rtl_compiler::rules::lints::sv6504_sampled_value_in_immediate
