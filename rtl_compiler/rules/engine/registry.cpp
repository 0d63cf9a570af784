#include "rtl_compiler/rules/engine/registry.hpp"

#include "rtl_compiler/rules/lints/casestmt.hpp"
#include "rtl_compiler/rules/lints/comb.hpp"
#include "rtl_compiler/rules/lints/dataflow.hpp"
#include "rtl_compiler/rules/lints/drivers.hpp"
#include "rtl_compiler/rules/lints/expr.hpp"
#include "rtl_compiler/rules/lints/port.hpp"
#include "rtl_compiler/rules/lints/proc.hpp"
#include "rtl_compiler/rules/lints/sv6105_equality_with_x_literal.hpp"
#include "rtl_compiler/rules/lints/sv6222_part_select_range.hpp"
#include "rtl_compiler/rules/lints/sv6232_divide_by_zero.hpp"
#include "rtl_compiler/rules/lints/sv6501_assertion_without_clock.hpp"
#include "rtl_compiler/rules/lints/sv6502_assertion_without_disable_iff.hpp"
#include "rtl_compiler/rules/lints/sv6503_immediate_assertion_in_comb.hpp"
#include "rtl_compiler/rules/lints/sv6504_sampled_value_in_immediate.hpp"
#include "rtl_compiler/rules/lints/sv6505_property_never_asserted.hpp"
#include "rtl_compiler/rules/lints/uvm.hpp"
#include "rtl_compiler/rules/lints/width.hpp"

namespace quor_rtl_compiler::rules::engine {

const RuleSet& engine_rules() {
  static const RuleSet rules = [] {
    RuleSet s;
    static const lints::casestmt::CaseX case_x;
    static const lints::casestmt::CaseEquality case_equality;
    static const lints::casestmt::DuplicateDefault duplicate_default;
    static const lints::casestmt::UniqueWithoutDefault unique_without_default;
    static const lints::sv6105_equality_with_x_literal::EqualityWithXLiteral equality_with_x_literal;
    static const lints::casestmt::UnreachableItem unreachable_item;
    static const lints::width::Truncation truncation;
    static const lints::width::DeadComparison dead_comparison;
    static const lints::expr::IndexRange index_range;
    static const lints::expr::PartSelectDirection part_select_direction;
    static const lints::sv6222_part_select_range::PartSelectRange part_select_range;
    static const lints::expr::ArithmeticShift arithmetic_shift;
    static const lints::expr::MixedSignCompare mixed_sign_compare;
    static const lints::sv6232_divide_by_zero::DivideByZero divide_by_zero;
    static const lints::expr::UnsizedInConcat unsized_in_concat;
    static const lints::expr::VariableReplication variable_replication;
    static const lints::sv6501_assertion_without_clock::AssertionWithoutClock assertion_without_clock;
    static const lints::sv6502_assertion_without_disable_iff::AssertionWithoutDisableIff assertion_without_disable_iff;
    static const lints::sv6503_immediate_assertion_in_comb::ImmediateAssertionInComb immediate_assertion_in_comb;
    static const lints::sv6504_sampled_value_in_immediate::SampledValueInImmediate sampled_value_in_immediate;
    static const lints::sv6505_property_never_asserted::PropertyNeverAsserted property_never_asserted;
    s.node_rules = {
        &case_x, &case_equality, &duplicate_default, &unique_without_default, &equality_with_x_literal,
        &unreachable_item, &truncation, &dead_comparison, &index_range, &part_select_direction,
        &part_select_range, &arithmetic_shift, &mixed_sign_compare, &divide_by_zero, &unsized_in_concat,
        &variable_replication,
        &assertion_without_clock, &assertion_without_disable_iff, &immediate_assertion_in_comb,
        &sampled_value_in_immediate, &property_never_asserted,
    };
    static const lints::proc::Timing timing;
    static const lints::proc::BlockingInFf blocking_in_ff;
    s.timing = &timing;
    s.blocking_in_ff = &blocking_in_ff;
    static const lints::drivers::MultiDriver multi_driver;
    static const lints::dataflow::Undriven undriven;
    static const lints::dataflow::CombLoop comb_loop;
    static const lints::dataflow::BitOverlap bit_overlap;
    static const lints::dataflow::SelfLoop self_loop;
    static const lints::comb::AlwaysStar always_star;
    static const lints::comb::NonBlockingInComb nonblocking_in_comb;
    static const lints::comb::InferredLatch inferred_latch;
    s.multi_driver = &multi_driver;
    s.undriven = &undriven;
    s.comb_loop = &comb_loop;
    s.bit_overlap = &bit_overlap;
    s.self_loop = &self_loop;
    s.always_star = &always_star;
    s.nonblocking_in_comb = &nonblocking_in_comb;
    s.inferred_latch = &inferred_latch;
    static const lints::port::ConnectionWidth connection_width;
    static const lints::port::UnconnectedInput unconnected_input;
    static const lints::port::NoSuchPort no_such_port;
    static const lints::port::TooManyPositional too_many_positional;
    s.instance_rules = {&connection_width, &unconnected_input, &no_such_port, &too_many_positional};
    static const lints::uvm::FactoryUtilsKind factory_utils_kind;
    static const lints::uvm::ComponentSuperNew component_super_new;
    static const lints::uvm::TlmConnectPhase tlm_connect_phase;
    static const lints::uvm::ConfigGetPhase config_get_phase;
    static const lints::uvm::DriverItemProtocol driver_item_protocol;
    static const lints::uvm::AnalysisPortConstruction analysis_port_construction;
    s.class_rules = {&factory_utils_kind, &component_super_new, &tlm_connect_phase,
                     &config_get_phase,   &driver_item_protocol, &analysis_port_construction};
    return s;
  }();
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
