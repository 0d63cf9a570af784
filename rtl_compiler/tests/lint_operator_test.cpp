// The operator and literal rules: x-bearing equality literals, '>>>' on
// unsigned operands, mixed-sign comparisons, division by zero, unsized
// literals in concatenations and replication counts that name signals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_compiler/rules/lints/sv6105_equality_with_x_literal.hpp"
#include "rtl_compiler/tests/lint_rules_support.hpp"

namespace {

using lint_rules_support::check;
using lint_rules_support::run;

std::string mod(const std::string& body) {
  return "module m #(parameter int P = 4) (input logic [3:0] a, input logic [3:0] b, input logic [7:0] W,\n"
         "    input logic [7:0] mant);\n"
         "  logic [7:0] x, q;\n  logic signed [7:0] s;\n  logic [7:0] cnt;\n  logic y;\n  logic [31:0] z;\n"
         "  localparam DEPTH = 8;\n  localparam int N = 2;\n  " +
         body + "\nendmodule\n";
}

TEST(LintOperatorRules, EqualityWithXOrZLiteral) {
  const std::vector<std::string> judged{"judged=1"};
  check(6105, {
      {"x digit", mod("assign y = a == 4'b10x1;"),
       {"[4'b10x1] '==' against '4'b10x1', which carries an x or z bit: the equality can never be confirmed"}, judged},
      {"z digits, literal first", mod("assign y = 8'hzz != x;"),
       {"[8'hzz] '!=' against '8'hzz', which carries an x or z bit: the equality can never be confirmed"}, judged},
      {"question mark", mod("always_comb y = x == 2'b1?;"),
       {"[2'b1?] '==' against '2'b1?', which carries an x or z bit: the equality can never be confirmed"}, judged},
      {"signed based literal", mod("assign y = a == 4'sb1x1;"),
       {"[4'sb1x1] '==' against '4'sb1x1', which carries an x or z bit: the equality can never be confirmed"}, judged},
      {"plain digits", mod("assign y = a == 4'b1011;"), {}, judged},
      {"unbased x", mod("assign y = a == 'x;"), {}, judged},
      {"case equality is not offered", mod("assign y = a === 4'b1x;"), {}, {}},
      {"initial block", mod("initial y = a == 4'b10x1;"), {}, {"n/a:not-in-synthesizable-context=1"}},
      {"plain always", mod("always @(a) y = a == 4'b10x1;"), {}, {"blind:synthesis-context-unknown=1"}},
  });
}

TEST(LintOperatorRules, XBearingLiteralReadsOnlyBasedDigits) {
  struct Case {
    const char* literal;
    bool hit;
  };
  const std::vector<Case> cases{{"4'b10x1", true}, {"'hZ", true}, {"8'HxF", true}, {"4'sB1?1", true},
                                {"4'b1011", false}, {"'x", false}, {"'z", false}, {"12", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    const auto u = sem_support::build(std::string("module m; logic [7:0] v; assign v = ") + c.literal + "; endmodule\n");
    const auto hit =
        quor_rtl_compiler::rules::lints::sv6105_equality_with_x_literal::x_bearing_literal(u.view(), u.expr(c.literal));
    EXPECT_EQ(hit.has_value(), c.hit);
    if (hit) {
      EXPECT_EQ(hit->first, c.literal);
    }
  }
}

TEST(LintOperatorRules, ArithmeticShiftOnUnsigned) {
  check(6230, {
      {"unsigned", mod("assign q = x >>> 2;"),
       {"[x >>> 2] '>>>' on the unsigned operand 'x' fills with zeros, exactly like '>>'; wrap it in $signed() or "
        "declare it signed"},
       {"judged=1"}},
      {"signed cast", mod("assign q = $signed(x) >>> 2;"), {}, {"judged=1"}},
      {"signed variable", mod("assign q = s >>> 2;"), {}, {"judged=1"}},
      {"unknown sign", mod("assign q = nowhere >>> 2;"), {}, {"blind:type-unknown=1"}},
      {">> is not offered", mod("assign q = x >> 2;"), {}, {}},
  });
}

TEST(LintOperatorRules, MixedSignComparison) {
  check(6231, {
      {"negative signed constant", mod("assign y = cnt < -1;"),
       {"[cnt < -1] '<' compares a signed value against an unsigned one; §11.8.1 makes the WHOLE comparison "
        "unsigned, so negatives compare as large positives"},
       {"judged=1"}},
      {"signed variable", mod("assign y = s >= cnt;"),
       {"[s >= cnt] '>=' compares a signed value against an unsigned one; §11.8.1 makes the WHOLE comparison "
        "unsigned, so negatives compare as large positives"},
       {"judged=1"}},
      {"non-negative parameter", mod("assign y = cnt < DEPTH;"), {}, {"judged=1"}},
      {"same signs", mod("assign y = cnt < x;"), {}, {"judged=1"}},
      {"unknown sign", mod("assign y = cnt < nowhere;"), {}, {"blind:type-unknown=1"}},
      {"equality is not offered", mod("assign y = s == cnt;"), {}, {}},
  });
  const auto r = run(mod("assign y = s >= cnt;"));
  ASSERT_EQ(r->of(6231).size(), 1u);
  EXPECT_EQ(r->of(6231)[0]->notes, (std::vector<std::string>{
                                       "'s' is signed and 'cnt' is not; write $signed(cnt) or $unsigned(s) to say "
                                       "which comparison you meant"}));
}

TEST(LintOperatorRules, DivideByZero) {
  const std::string note =
      "§11.4.3: division or modulus by zero is not an error and is not zero — the result is all-x, and the x "
      "propagates into everything downstream. If the divisor is a parameter, guard it at elaboration";
  check(6232, {
      {"literal zero", mod("assign q = x / 0;"), {"[x / 0] '/' by a divisor that folds to zero; the result is all-x"},
       {"judged=1"}},
      {"parameter difference", mod("assign q = x % (P - P);"),
       {"[x % (P - P)] '%' by a divisor that folds to zero; the result is all-x"}, {"judged=1"}},
      {"non-zero divisor", mod("assign q = x / N;"), {}, {"judged=1"}},
      {"signal divisor", mod("assign q = x / cnt;"), {}, {"blind:divisor-not-folded=1"}},
      {"multiplication is not offered", mod("assign q = x * 0;"), {}, {}},
  });
  const auto r = run(mod("assign q = x / 0;"));
  ASSERT_EQ(r->of(6232).size(), 1u);
  EXPECT_EQ(r->of(6232)[0]->notes, (std::vector<std::string>{note}));
}

TEST(LintOperatorRules, UnsizedLiteralInConcatenation) {
  const std::vector<std::string> judged{"judged=1"};
  check(6301, {
      {"unsized decimal", mod("assign z = {1, mant};"),
       {"[1] unsized constant '1' in a concatenation; give it a size (e.g. 3'd5)"}, judged},
      {"unsized based", mod("assign z = {'hF, mant};"),
       {"['hF] unsized constant ''hF' in a concatenation; give it a size (e.g. 3'd5)"}, judged},
      {"each one", mod("assign z = {2, mant, 'd3};"),
       {"[2] unsized constant '2' in a concatenation; give it a size (e.g. 3'd5)",
        "['d3] unsized constant ''d3' in a concatenation; give it a size (e.g. 3'd5)"},
       judged},
      {"fill literal", mod("assign z = {'0, mant};"), {}, judged},
      {"sized", mod("assign z = {8'd1, mant};"), {}, judged},
      {"real", mod("assign z = {1.5, mant};"), {}, judged},
      {"nested in parentheses", mod("assign z = {(1), mant};"), {}, judged},
      {"the count of a replication is no operand", mod("assign z = {N{a}};"), {}, judged},
  });
}

TEST(LintOperatorRules, VariableReplicationCount) {
  check(6302, {
      {"port count", mod("assign z = {W{a}};"),
       {"[W] replication count 'W' is a variable; it must be an elaboration-time constant"}, {"judged=1"}},
      {"signal inside an expression", mod("assign z = {(N + cnt){a}};"),
       {"[(N + cnt)] replication count 'cnt' is a variable; it must be an elaboration-time constant"}, {"judged=1"}},
      {"parameter", mod("assign z = {P{a}};"), {}, {"judged=1"}},
      {"localparam", mod("assign z = {N{a}};"), {}, {"judged=1"}},
      {"genvar", mod("genvar g;\n  assign z = {g{a}};"), {}, {"judged=1"}},
      {"variable declared like a genvar is not one", mod("int g;\n  assign z = {g{a}};"),
       {"[g] replication count 'g' is a variable; it must be an elaboration-time constant"}, {"judged=1"}},
      {"unresolvable name", mod("assign z = {Q{a}};"), {}, {"blind:name-not-resolved=1"}},
      {"function call", mod("assign z = {f(x){a}};"), {}, {"blind:call-not-modelled=1"}},
  });
}

}  // namespace
