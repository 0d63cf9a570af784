// The expression rules: constant selects against declared ranges, and the
// operator and literal rules, each with what it reports, where, and what it
// stays blind to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_compiler/tests/lint_rules_support.hpp"

namespace {

using lint_rules_support::check;
using lint_rules_support::run;

std::string mod(const std::string& body) {
  return "module m(input logic [7:0] x, input logic [8:1] h, input logic [0:7] up, input logic sel);\n"
         "  logic [7:0] mem [0:3];\n  logic [7:0] m2 [4];\n  logic [7:0] a;\n  logic [7:0] r;\n  logic y;\n"
         "  localparam L = 2;\n  localparam H = 5;\n  " +
         body + "\nendmodule\n";
}

const std::string kIndexNote =
    "an out-of-range select is not an error: it reads as x (or 0) and a write to it is silently dropped, so the "
    "addressing bug never announces itself";

TEST(LintSelectRules, ConstantIndexOutOfDeclaredRange) {
  const std::vector<std::string> judged{"judged=1"};
  const std::vector<std::string> not_enumerated{"blind:iteration-not-enumerated=1"};
  check(6220, {
      {"one past the top", mod("assign y = x[8];"), {"[x[8]] index 8 is outside the declared range of 'x' ([7:0])"}, judged},
      {"top of [8:1]", mod("assign y = h[8];"), {}, judged},
      {"bottom of [8:1]", mod("assign y = h[0];"), {"[h[0]] index 0 is outside the declared range of 'h' ([8:1])"}, judged},
      {"negative index", mod("assign y = x[-1];"), {"[x[-1]] index -1 is outside the declared range of 'x' ([7:0])"}, judged},
      {"unpacked dimension first", mod("assign a = mem[4];"),
       {"[mem[4]] index 4 is outside the declared range of 'mem' ([0:3])"}, judged},
      {"select of a select", mod("assign y = mem[1][9];"),
       {"[mem[1][9]] index 9 is outside the declared range of 'mem[1]' ([7:0])"}, {"judged=2"}},
      {"signal index", mod("assign y = x[sel];"), {}, not_enumerated},
      {"loop reaching past the top",
       mod("always_comb begin y = 0; for (int i = 0; i <= 8; i++) y = y ^ a[i]; end"),
       {"[a[i]] index 8 is outside the declared range of 'a' ([7:0])"}, judged},
      {"loop within range", mod("always_comb begin y = 0; for (int i = 0; i < 8; i++) y = y ^ a[i]; end"), {}, judged},
      {"guarded loop", mod("always_comb begin y = 0; for (int i = 0; i <= 8; i++) if (i < 8) y = y ^ a[i]; end"), {},
       not_enumerated},
      {"unknown dimension", mod("assign y = nowhere[9];"), {}, {"blind:type-unknown=1"}},
      {"part-selects are not offered", mod("assign a = x[9:2];"), {}, {}},
  });
  const auto r = run(mod("always_comb begin y = 0; for (int i = 0; i <= 8; i++) y = y ^ a[i]; end"));
  ASSERT_EQ(r->of(6220).size(), 1u);
  EXPECT_EQ(r->of(6220)[0]->notes, (std::vector<std::string>{kIndexNote, "on the iteration where i = 8"}));
  const auto once = run(mod("assign y = x[8];"));
  ASSERT_EQ(once->of(6220).size(), 1u);
  EXPECT_EQ(once->of(6220)[0]->notes, (std::vector<std::string>{kIndexNote}));
}

TEST(LintSelectRules, NestedLoopsNameEveryVariableOfTheIteration) {
  const auto r = run(mod("always_comb begin y = 0;\n"
                         "  for (int i = 0; i < 4; i++) for (int j = 0; j < 2; j++) y = y ^ mem[i + j][0]; end"));
  ASSERT_EQ(r->findings(6220), (std::vector<std::string>{
                                   "[mem[i + j]] index 4 is outside the declared range of 'mem' ([0:3])"}));
  EXPECT_EQ(r->of(6220)[0]->notes, (std::vector<std::string>{kIndexNote, "on the iteration where i = 3, j = 1"}));
}

TEST(LintSelectRules, PartSelectDirection) {
  const std::vector<std::string> judged{"judged=1"};
  const std::string note =
      "the left bound of a part-select must address the more significant bit, in the direction the vector was "
      "declared (IEEE 1800-2017 §11.5.1)";
  check(6221, {
      {"ascending on descending", mod("assign a = x[0:7];"),
       {"[x[0:7]] part-select '[0:7]' runs against the declared direction of 'x' ([7:0]); the left bound must "
        "address the more significant bit"},
       judged},
      {"descending on ascending", mod("assign a = up[7:0];"),
       {"[up[7:0]] part-select '[7:0]' runs against the declared direction of 'up' ([0:7]); the left bound must "
        "address the more significant bit"},
       judged},
      {"parameter bounds in order", mod("assign a = x[H:L];"), {}, judged},
      {"one bit on an unknown base", mod("assign y = nowhere[3:3];"), {}, judged},
      {"unknown base", mod("assign a = nowhere[3:1];"), {}, {"blind:type-unknown=1"}},
      {"bound that does not fold", mod("assign a = x[sel:0];"), {}, {"blind:type-unknown=1"}},
      {"indexed part-select is not offered", mod("assign a = x[0 +: 4];"), {}, {}},
  });
  const auto r = run(mod("assign a = x[0:7];"));
  ASSERT_EQ(r->of(6221).size(), 1u);
  EXPECT_EQ(r->of(6221)[0]->notes, (std::vector<std::string>{note}));
}

TEST(LintSelectRules, PartSelectOutOfDeclaredRange) {
  const std::vector<std::string> judged{"judged=1"};
  check(6222, {
      {"left bound past the top", mod("assign a = r[9:6];"),
       {"[r[9:6]] part-select [9:6] reaches outside the declared range of 'r' ([7:0])"}, judged},
      {"right bound below [8:1]", mod("assign a = h[4:0];"),
       {"[h[4:0]] part-select [4:0] reaches outside the declared range of 'h' ([8:1])"}, judged},
      {"within range", mod("assign a = r[H:L];"), {}, judged},
      {"unknown base, even one bit", mod("assign y = nowhere[3:3];"), {}, {"blind:type-unknown=1"}},
      {"bound that does not fold", mod("assign a = r[sel:0];"), {}, {"blind:type-unknown=1"}},
      {"indexed part-select is not offered", mod("assign a = r[6 +: 4];"), {}, {}},
  });
  const auto r = run(mod("assign a = r[9:6];"));
  ASSERT_EQ(r->of(6222).size(), 1u);
  EXPECT_EQ(r->of(6222)[0]->notes,
            (std::vector<std::string>{
                "an out-of-range part-select does not fail: the bits that exist are read and the rest read as x, and "
                "on a WRITE the out-of-range bits are silently dropped (§11.5.1). The result is a narrower answer "
                "than the code asks for, and nothing announces it"}));
}

}  // namespace
