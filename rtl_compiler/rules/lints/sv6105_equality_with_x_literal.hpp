#pragma once
// '==' or '!=' against a based literal that carries an x or z bit, in
// synthesizable code: such an equality can never be confirmed.
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "rtl_compiler/rules/engine/traits.hpp"

namespace quor_rtl_compiler::rules::lints::sv6105_equality_with_x_literal {

// The trimmed text and the span of the based literal token of the node when
// one of its digits is x, z or '?'. Unbased literals such as 'x never count.
std::optional<std::pair<std::string, source::PSpan>> x_bearing_literal(const sem::SemView& view, cst::NodeId node);

class EqualityWithXLiteral final : public engine::NodeRule {
 public:
  engine::RuleId id() const override { return 6105; }
  std::span<const cst::NodeKind> subject_kinds() const override;
  bool applies(const view::NodeView& v) const override;
  void judge(engine::Site<view::NodeView> site, engine::Reporter& reporter) const override;
};

}  // namespace quor_rtl_compiler::rules::lints::sv6105_equality_with_x_literal
