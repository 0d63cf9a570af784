#include "rtl_compiler/rules/engine/registry.hpp"

namespace quor_rtl_compiler::rules::engine {

const RuleSet& engine_rules() {
  static const RuleSet rules;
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
