#include "rtl_compiler/rules/engine/registry.hpp"

#include "rtl_compiler/rules/lints/casestmt.hpp"
#include "rtl_compiler/rules/lints/expr.hpp"
#include "rtl_compiler/rules/lints/proc.hpp"
#include "rtl_compiler/rules/lints/sv6105_equality_with_x_literal.hpp"
#include "rtl_compiler/rules/lints/sv6222_part_select_range.hpp"
#include "rtl_compiler/rules/lints/sv6232_divide_by_zero.hpp"
#include "rtl_compiler/rules/lints/width.hpp"

namespace quor_rtl_compiler::rules::engine {

namespace {

namespace lints = rules::lints;

const lints::casestmt::CaseX kCaseX;
const lints::casestmt::CaseEquality kCaseEquality;
const lints::casestmt::DuplicateDefault kDuplicateDefault;
const lints::casestmt::UniqueWithoutDefault kUniqueWithoutDefault;
const lints::sv6105_equality_with_x_literal::EqualityWithXLiteral kEqualityWithXLiteral;
const lints::casestmt::UnreachableItem kUnreachableItem;
const lints::width::Truncation kTruncation;
const lints::width::DeadComparison kDeadComparison;
const lints::expr::IndexRange kIndexRange;
const lints::expr::PartSelectDirection kPartSelectDirection;
const lints::sv6222_part_select_range::PartSelectRange kPartSelectRange;
const lints::expr::ArithmeticShift kArithmeticShift;
const lints::expr::MixedSignCompare kMixedSignCompare;
const lints::sv6232_divide_by_zero::DivideByZero kDivideByZero;
const lints::expr::UnsizedInConcat kUnsizedInConcat;
const lints::expr::VariableReplication kVariableReplication;
const lints::proc::Timing kTiming;
const lints::proc::BlockingInFf kBlockingInFf;

RuleSet make_rules() {
  RuleSet s;
  s.node_rules = {
      &kCaseX, &kCaseEquality, &kDuplicateDefault, &kUniqueWithoutDefault, &kEqualityWithXLiteral,
      &kUnreachableItem, &kTruncation, &kDeadComparison, &kIndexRange, &kPartSelectDirection,
      &kPartSelectRange, &kArithmeticShift, &kMixedSignCompare, &kDivideByZero, &kUnsizedInConcat,
      &kVariableReplication,
  };
  s.timing = &kTiming;
  s.blocking_in_ff = &kBlockingInFf;
  return s;
}

}  // namespace

const RuleSet& engine_rules() {
  static const RuleSet rules = make_rules();
  return rules;
}

NodeDispatch node_dispatch(std::span<const NodeRule* const> registry) {
  NodeDispatch map;
  for (const NodeRule* r : registry) {
    for (cst::NodeKind k : r->subject_kinds()) map[k].push_back(r);
  }
  return map;
}

NodeDispatch node_dispatch() { return node_dispatch(engine_rules().node_rules); }

std::optional<TimingFamily> timing_family(RuleId rule) {
  if ((rule >= 6101 && rule <= 6105) || rule == 6212) return TimingFamily::Case;
  switch (rule) {
    case 6210: case 6211: case 6220: case 6221: case 6222: case 6230: case 6231: case 6232: case 6301: case 6302:
      return TimingFamily::Expression;
    default:
      break;
  }
  if (rule >= 6501 && rule <= 6505) return TimingFamily::Assertion;
  return std::nullopt;
}

}  // namespace quor_rtl_compiler::rules::engine
