#pragma once
// A plain (not deferred) immediate assertion in a combinational block, where
// it sees every glitch of the block's evaluation.
#include <span>

#include "rtl_compiler/rules/engine/traits.hpp"

namespace quor_rtl_compiler::rules::lints::sv6503_immediate_assertion_in_comb {

class ImmediateAssertionInComb final : public engine::NodeRule {
 public:
  engine::RuleId id() const override { return 6503; }
  std::span<const cst::NodeKind> subject_kinds() const override;
  bool applies(const view::NodeView& v) const override;
  void judge(engine::Site<view::NodeView> site, engine::Reporter& reporter) const override;
};

}  // namespace quor_rtl_compiler::rules::lints::sv6503_immediate_assertion_in_comb
