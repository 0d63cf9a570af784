// The width rules: truncating assignments and equalities against constants
// the operand is too narrow to hold, judged only on widths that are facts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_compiler/tests/lint_rules_support.hpp"

namespace {

using lint_rules_support::check;

std::string mod(const std::string& body) {
  return "module m(input logic [7:0] a, input logic [7:0] b);\n  logic [15:0] y;\n  logic [2:0] t;\n"
         "  logic [3:0] n;\n  logic signed [3:0] s;\n  logic [100:0] w101;\n  logic [99:0] w100;\n"
         "  logic [98:0] w99;\n  logic [9:0] q;\n  logic clk;\n  " +
         body + "\nendmodule\n";
}

TEST(LintWidthRules, ImplicitTruncation) {
  const std::vector<std::string> judged{"judged=1"};
  check(6210, {
      {"product measured self-determined", mod("assign y = a * b;"), {}, judged},
      {"constant that fits", mod("assign t = 5;"), {}, judged},
      {"constant that does not", mod("assign t = 8;"),
       {"[assign t = 8;] 't' is 3 bits wide but the right-hand side needs 4; the high bits are dropped"}, judged},
      {"blocking", mod("always_comb t = a;"),
       {"[t = a;] 't' is 3 bits wide but the right-hand side needs 8; the high bits are dropped"}, judged},
      {"non-blocking fill", mod("always_ff @(posedge clk) q <= '0;"), {}, judged},
      {"non-blocking", mod("always_ff @(posedge clk) n <= a;"),
       {"[n <= a;] 'n' is 4 bits wide but the right-hand side needs 8; the high bits are dropped"}, judged},
      {"101-bit target", mod("assign w101 = a;"), {}, {"blind:width-unknown=1"}},
      {"100-bit target", mod("assign w100 = {a, a};"), {}, judged},
      {"function of an absent package", mod("assign t = absent_pkg::f(a);"), {}, {"blind:width-unknown=1"}},
      {"target of an absent package type", mod("absent_pkg::word_t v;\n  assign v = a;"), {}, {"blind:width-unknown=1"}},
      {"compound assignment", mod("always_comb t += a;"), {}, {"blind:unmodelled-statement=1"}},
  });
}

TEST(LintWidthRules, ComparisonOutOfRange) {
  const std::vector<std::string> judged{"judged=1"};
  const std::vector<std::string> blind{"blind:width-unknown=1"};
  check(6211, {
      {"== beyond the width", mod("assign y = n == 16;"),
       {"[n == 16] this comparison is always false: 'n' is 4 bits wide and can never equal 16"}, judged},
      {"!= beyond the width", mod("assign y = 16 != n;"),
       {"[16 != n] this comparison is always true: 'n' is 4 bits wide and can never equal 16"}, judged},
      {"largest value", mod("assign y = n == 15;"), {}, judged},
      {"sum is not context independent", mod("assign y = n + a == 9'd300;"), {}, blind},
      {"negative constant", mod("assign y = n == -1;"), {}, blind},
      {"both constant", mod("assign y = 4'd3 == 5;"), {}, blind},
      {"neither constant", mod("assign y = n == a;"), {}, blind},
      {"signed operand", mod("assign y = s == 20;"), {}, blind},
      {"99-bit operand", mod("assign y = w99 == 0;"), {}, judged},
      {"100-bit operand", mod("assign y = w100 == 0;"), {}, blind},
      {"< is not offered", mod("assign y = n < 16;"), {}, {}},
  });
}

}  // namespace
