#pragma once
// A constant part-select a:b whose bounds reach outside the declared range
// of the dimension it addresses.
#include <span>

#include "rtl_compiler/rules/engine/traits.hpp"

namespace quor_rtl_compiler::rules::lints::sv6222_part_select_range {

class PartSelectRange final : public engine::NodeRule {
 public:
  engine::RuleId id() const override { return 6222; }
  std::span<const cst::NodeKind> subject_kinds() const override;
  bool applies(const view::NodeView& v) const override;
  void judge(engine::Site<view::NodeView> site, engine::Reporter& reporter) const override;
};

}  // namespace quor_rtl_compiler::rules::lints::sv6222_part_select_range
