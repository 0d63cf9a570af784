#pragma once
// A property declaration whose name nothing outside it mentions: no directive
// can be checking it.
#include <span>

#include "rtl_compiler/rules/engine/traits.hpp"

namespace quor_rtl_compiler::rules::lints::sv6505_property_never_asserted {

class PropertyNeverAsserted final : public engine::NodeRule {
 public:
  engine::RuleId id() const override { return 6505; }
  std::span<const cst::NodeKind> subject_kinds() const override;
  bool applies(const view::NodeView& v) const override;
  void judge(engine::Site<view::NodeView> site, engine::Reporter& reporter) const override;
};

}  // namespace quor_rtl_compiler::rules::lints::sv6505_property_never_asserted
