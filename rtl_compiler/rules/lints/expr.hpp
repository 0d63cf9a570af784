#pragma once
// Expression rules: constant selects against the declared range of the
// dimension they address, '>>>' on unsigned operands, signed against unsigned
// comparisons, unsized literals in concatenations and replication counts that
// name signals. Each speaks only about facts; anything unknown is blind.
#include <optional>
#include <span>
#include <string>

#include "rtl_compiler/diag.hpp"
#include "rtl_compiler/rules/engine/traits.hpp"

namespace quor_rtl_compiler::rules::lints::expr {

using cst::NodeId;
using engine::Reporter;
using engine::RuleId;
using engine::Site;
using view::NodeView;

// The declared range of the dimension a select of a value of this type
// addresses: the outermost unpacked dimension, else the outermost packed one
// of an integral type. Absent when that range is not known.
std::optional<sem::Range> addressed_dimension(const sem::Type& ty);

// The notes of an out-of-range index, and the iteration it happens on when
// it happens only on some.
void note_index(diag::Diagnostic& d, const std::optional<std::string>& iteration);

// The decimal text of a value, with a leading "-" for negatives.
std::string decimal(sem::i128 v);

class IndexRange final : public engine::NodeRule {
 public:
  RuleId id() const override { return 6220; }
  std::span<const cst::NodeKind> subject_kinds() const override;
  bool applies(const NodeView& v) const override;
  void judge(Site<NodeView> site, Reporter& reporter) const override;
};

class PartSelectDirection final : public engine::NodeRule {
 public:
  RuleId id() const override { return 6221; }
  std::span<const cst::NodeKind> subject_kinds() const override;
  bool applies(const NodeView& v) const override;
  void judge(Site<NodeView> site, Reporter& reporter) const override;
};

class ArithmeticShift final : public engine::NodeRule {
 public:
  RuleId id() const override { return 6230; }
  std::span<const cst::NodeKind> subject_kinds() const override;
  bool applies(const NodeView& v) const override;
  void judge(Site<NodeView> site, Reporter& reporter) const override;
};

class MixedSignCompare final : public engine::NodeRule {
 public:
  RuleId id() const override { return 6231; }
  std::span<const cst::NodeKind> subject_kinds() const override;
  bool applies(const NodeView& v) const override;
  void judge(Site<NodeView> site, Reporter& reporter) const override;
};

class UnsizedInConcat final : public engine::NodeRule {
 public:
  RuleId id() const override { return 6301; }
  std::span<const cst::NodeKind> subject_kinds() const override;
  bool applies(const NodeView&) const override { return true; }
  void judge(Site<NodeView> site, Reporter& reporter) const override;
};

class VariableReplication final : public engine::NodeRule {
 public:
  RuleId id() const override { return 6302; }
  std::span<const cst::NodeKind> subject_kinds() const override;
  bool applies(const NodeView&) const override { return true; }
  void judge(Site<NodeView> site, Reporter& reporter) const override;
};

}  // namespace quor_rtl_compiler::rules::lints::expr
