#pragma once
// Width rules: an assignment whose right-hand side needs more bits than its
// target holds, and an equality against a constant the operand is too narrow
// to ever hold. Both judge only widths that are facts.
#include <span>

#include "rtl_compiler/rules/engine/traits.hpp"

namespace quor_rtl_compiler::rules::lints::width {

using engine::Reporter;
using engine::RuleId;
using engine::Site;
using view::NodeView;

// Targets wider than this are not judged.
inline constexpr std::uint32_t kMaxTargetBits = 100;
// Compared operands of this many bits or more are not judged.
inline constexpr std::uint32_t kCompareBitsLimit = 100;

class Truncation final : public engine::NodeRule {
 public:
  RuleId id() const override { return 6210; }
  std::span<const cst::NodeKind> subject_kinds() const override;
  bool applies(const NodeView&) const override { return true; }
  void judge(Site<NodeView> site, Reporter& reporter) const override;
};

class DeadComparison final : public engine::NodeRule {
 public:
  RuleId id() const override { return 6211; }
  std::span<const cst::NodeKind> subject_kinds() const override;
  bool applies(const NodeView& v) const override;
  void judge(Site<NodeView> site, Reporter& reporter) const override;
};

}  // namespace quor_rtl_compiler::rules::lints::width
