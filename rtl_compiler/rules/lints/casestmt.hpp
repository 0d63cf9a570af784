#pragma once
// Rules over case statements and case-equality operators: casex and === in
// synthesizable code, a second default, unique or priority case statements
// that leave selector values uncovered, and items the selector can never
// reach.
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "rtl_compiler/rules/engine/traits.hpp"

namespace quor_rtl_compiler::rules::lints::casestmt {

using cst::NodeId;
using engine::Reporter;
using engine::RuleId;
using engine::Site;
using view::NodeView;

// Selectors wider than this are not bounded for these rules.
inline constexpr std::uint32_t kMaxSelectorBits = 30;

// What is known of the values of a case statement's selector and labels.
struct CaseFacts {
  // Literal labels that fold to a non-negative value, in source order.
  std::vector<std::pair<sem::i128, NodeId>> labels;
  NodeId selector = 0;
  std::uint32_t width = 0;   // 1..=kMaxSelectorBits
  bool all_literal = true;   // every label of every item is such a literal
};

// Absent for wildcard case statements and for selectors whose width is not
// a fact of their own or exceeds the bound.
std::optional<CaseFacts> case_facts(const ctx::Ctx& c, NodeId stmt);

class CaseX final : public engine::NodeRule {
 public:
  RuleId id() const override { return 6101; }
  std::span<const cst::NodeKind> subject_kinds() const override;
  bool applies(const NodeView&) const override { return true; }
  void judge(Site<NodeView> site, Reporter& reporter) const override;
};

class CaseEquality final : public engine::NodeRule {
 public:
  RuleId id() const override { return 6102; }
  std::span<const cst::NodeKind> subject_kinds() const override;
  bool applies(const NodeView& v) const override;
  void judge(Site<NodeView> site, Reporter& reporter) const override;
};

class DuplicateDefault final : public engine::NodeRule {
 public:
  RuleId id() const override { return 6103; }
  std::span<const cst::NodeKind> subject_kinds() const override;
  bool applies(const NodeView&) const override { return true; }
  void judge(Site<NodeView> site, Reporter& reporter) const override;
};

class UniqueWithoutDefault final : public engine::NodeRule {
 public:
  RuleId id() const override { return 6104; }
  std::span<const cst::NodeKind> subject_kinds() const override;
  bool applies(const NodeView& v) const override;
  void judge(Site<NodeView> site, Reporter& reporter) const override;
};

class UnreachableItem final : public engine::NodeRule {
 public:
  RuleId id() const override { return 6212; }
  std::span<const cst::NodeKind> subject_kinds() const override;
  bool applies(const NodeView&) const override { return true; }
  void judge(Site<NodeView> site, Reporter& reporter) const override;
};

}  // namespace quor_rtl_compiler::rules::lints::casestmt
