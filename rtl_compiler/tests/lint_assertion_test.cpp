// The assertion rules: concurrent assertions that no clock or reset guard
// reaches, immediate assertions in combinational blocks, sampled-value
// functions without a clock, and properties that nothing checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_compiler/rules/engine/registry.hpp"
#include "rtl_compiler/tests/lint_rules_support.hpp"

namespace {

using lint_rules_support::check;
using lint_rules_support::run;
namespace en = quor_rtl_compiler::rules::engine;
using K = quor_rtl_compiler::cst::NodeKind;

std::string mod(const std::string& body) {
  return "module m(input logic clk, input logic rst, input logic a, input logic b);\n  " + body + "\nendmodule\n";
}

const std::string kNoClock =
    " has no clock: no clocking event, no enclosing clocked block, and no 'default clocking' in '";
const std::string kNoGuard = " is not disabled during reset: no 'disable iff' and no 'default disable iff' in '";

TEST(LintAssertionRules, AssertionRulesJudgeTheirKindsInRegistryOrder) {
  const auto& registry = en::engine_rules().node_rules;
  ASSERT_GE(registry.size(), 21u);
  const std::vector<en::RuleId> want{6501, 6502, 6503, 6504, 6505};
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(registry[16 + i]->id(), want[i]) << i;
  const en::NodeDispatch d = en::node_dispatch();
  const auto ids = [&](K k) {
    std::vector<en::RuleId> out;
    for (const en::NodeRule* r : d.at(k)) out.push_back(r->id());
    return out;
  };
  EXPECT_EQ(ids(K::ConcurrentAssert), (std::vector<en::RuleId>{6501, 6502}));
  EXPECT_EQ(ids(K::ImmediateAssert), (std::vector<en::RuleId>{6503, 6504}));
  EXPECT_EQ(ids(K::PropertyDecl), (std::vector<en::RuleId>{6505}));
}

TEST(LintAssertionRules, ConcurrentAssertionWithoutClock) {
  check(6501, {
      {"no clock at all", mod("assert property (a |-> b);"), {"[assert] this concurrent assert" + kNoClock + "m'"},
       {"judged=1"}},
      {"a cover is judged too", mod("cover property (a);"), {"[cover] this concurrent cover" + kNoClock + "m'"},
       {"judged=1"}},
      {"scope named after the interface",
       "interface bus(input logic a);\n  assume property (a);\nendinterface\n",
       {"[assume] this concurrent assume" + kNoClock + "bus'"}, {"judged=1"}},
      {"explicit clock", mod("assert property (@(posedge clk) a |-> b);"), {}, {"judged=1"}},
      {"default clocking after the assertion",
       mod("assert property (a);\n  default clocking cb @(posedge clk); endclocking"), {}, {"judged=1"}},
      {"enclosing block with an event control", mod("always @(posedge clk) assert property (a);"), {}, {"judged=1"}},
      {"always_comb supplies no clock", mod("always_comb assert property (a);"),
       {"[assert] this concurrent assert" + kNoClock + "m'"}, {"judged=1"}},
      {"clock of a named property",
       mod("property p; @(posedge clk) a |-> b; endproperty\n  assert property (p);"), {}, {"judged=1"}},
      {"clock two declarations away",
       mod("sequence s; @(posedge clk) a ##1 b; endsequence\n  property p; s; endproperty\n  assert property (p);"),
       {}, {"judged=1"}},
      {"properties naming each other without a clock",
       mod("property p; q; endproperty\n  property q; p; endproperty\n  assert property (p);"),
       {"[assert] this concurrent assert" + kNoClock + "m'"}, {"judged=1"}},
      {"a clock inside the expression is not the leading clock",
       mod("assert property (a |-> (@(posedge clk) b));"), {"[assert] this concurrent assert" + kNoClock + "m'"},
       {"judged=1"}},
      {"a name that is neither a signal nor a declaration", mod("assert property (s_elsewhere);"), {},
       {"blind:property-or-sequence-not-given=1"}},
  });
}

TEST(LintAssertionRules, ConcurrentAssertionWithoutDisableIff) {
  check(6502, {
      {"no guard", mod("assert property (@(posedge clk) a |-> b);"),
       {"[assert] this concurrent assert" + kNoGuard + "m'"}, {"judged=1"}},
      {"an assumption", mod("assume property (@(posedge clk) a);"),
       {"[assume] this concurrent assume" + kNoGuard + "m'"}, {"judged=1"}},
      {"own guard", mod("assert property (@(posedge clk) disable iff (rst) a |-> b);"), {}, {"judged=1"}},
      {"default guard of the module", mod("assert property (@(posedge clk) a);\n  default disable iff (rst);"), {},
       {"judged=1"}},
      {"guard of a named property",
       mod("property p; @(posedge clk) disable iff (rst) a; endproperty\n  assert property (p);"), {},
       {"judged=1"}},
      {"cover is not offered", mod("cover property (@(posedge clk) a);"), {}, {}},
      {"unknown name", mod("assert property (@(posedge clk) s_elsewhere);"), {},
       {"blind:property-or-sequence-not-given=1"}},
  });
}

TEST(LintAssertionRules, ImmediateAssertionInCombinationalBlock) {
  const auto msg = [](const std::string& word, const std::string& where) {
    return "[" + word + "] immediate '" + word + "' inside " + where +
           " fires on combinational glitches; use the deferred form ('" + word + " #0')";
  };
  check(6503, {
      {"always_comb", mod("always_comb assert (a);"), {msg("assert", "an always_comb block")}, {"judged=1"}},
      {"always_latch", mod("always_latch assume (a);"), {msg("assume", "an always_latch block")}, {"judged=1"}},
      {"always @(*)", mod("always @(*) assert (a);"), {msg("assert", "an always @(*) block")}, {"judged=1"}},
      {"level names joined by or", mod("always @(a or b) cover (a);"), {msg("cover", "an always @(...) block")},
       {"judged=1"}},
      {"inside a begin-end of the block", mod("always_comb begin if (b) assert (a); end"),
       {msg("assert", "an always_comb block")}, {"judged=1"}},
      {"deferred with #0", mod("always_comb assert #0 (a);"), {}, {}},
      {"deferred with final", mod("always_comb assert final (a);"), {}, {}},
      {"edge-triggered block", mod("always @(posedge clk) assert (a);"), {}, {}},
      {"always_ff", mod("always_ff @(posedge clk) assert (a);"), {}, {}},
      {"initial", mod("initial assert (a);"), {}, {}},
  });
  const auto r = run(mod("always_comb assert (a);"));
  ASSERT_EQ(r->of(6503).size(), 1u);
  EXPECT_EQ(r->of(6503)[0]->notes,
            (std::vector<std::string>{
                "§16.4: the deferred form is evaluated in the same place but reported in the Observed region, after "
                "the block has settled — a report a later evaluation in the same time step contradicts is flushed "
                "rather than printed. For anything temporal, use 'assert property' with a clock"}));
}

TEST(LintAssertionRules, SampledValueFunctionInImmediateAssertion) {
  const auto msg = [](const std::string& f) {
    return "[" + f + "] '" + f + "' compares values ACROSS clock ticks, but this immediate assertion is nontemporal "
           "and has no clock";
  };
  const std::string inferred = "n/a:the enclosing clocked block supplies an inferred clock=1";
  check(6504, {
      {"$past in always_comb", mod("always_comb assert ($past(a));"), {msg("$past")}, {"judged=1"}},
      {"nested in the condition", mod("initial assert (b == $rose(a) || $fell(b));"), {msg("$rose")}, {"judged=1"}},
      {"deferred form too", mod("always_comb assert #0 ($stable(a));"), {msg("$stable")}, {"judged=1"}},
      {"always_ff supplies the clock", mod("always_ff @(posedge clk) assert ($past(a));"), {}, {inferred}},
      {"an edge in the event list", mod("always @(posedge clk or b) assert ($changed(a));"), {}, {inferred}},
      {"only in the action block", mod("always_comb assert (a) else $error(\"%b\", $past(a));"), {}, {}},
      {"no sampled-value function", mod("always_comb assert (a == b);"), {}, {}},
  });
}

TEST(LintAssertionRules, PropertyDeclaredButNeverAsserted) {
  const std::string msg = "property 'p' is declared but never asserted, assumed or covered; it checks nothing";
  check(6505, {
      {"never named", mod("property p; @(posedge clk) a; endproperty : p"), {"[p] " + msg}, {"judged=1"}},
      {"asserted", mod("property p; @(posedge clk) a; endproperty\n  assert property (p);"), {}, {"judged=1"}},
      {"named by another property that is covered",
       mod("property p; @(posedge clk) a; endproperty\n  property q; p; endproperty\n  cover property (q);"), {},
       {"judged=2"}},
      {"named only in a class method",
       mod("property p; @(posedge clk) a; endproperty") +
           "class c;\n  function void f();\n    int p;\n    p = 1;\n  endfunction\nendclass\n",
       {"[p] " + msg}, {"judged=1"}},
  });
  const auto r = run(mod("property p; @(posedge clk) a; endproperty"));
  ASSERT_EQ(r->of(6505).size(), 1u);
  EXPECT_EQ(r->of(6505)[0]->notes.size(), 1u);
}

}  // namespace
