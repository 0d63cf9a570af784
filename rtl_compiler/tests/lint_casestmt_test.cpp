// The case statement rules over small modules: what each reports, where,
// and what it stays blind to or leaves alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_compiler/tests/lint_rules_support.hpp"

namespace {

using lint_rules_support::Case;
using lint_rules_support::check;
using lint_rules_support::run;

std::string mod(const std::string& body) {
  return "module m;\n  logic [1:0] s;\n  logic [2:0] s3;\n  logic [30:0] w;\n  logic a, b, y;\n  localparam P = 1;\n  " +
         body + "\nendmodule\n";
}

TEST(LintCaseRules, CasexInSynthesizableCode) {
  const std::string msg = "'casex' masks x and z in the case EXPRESSION as well as the items; prefer 'casez'";
  check(6101, {
      {"always_comb", mod("always_comb casex (s) 2'b1?: y = 1; default: y = 0; endcase"), {"[casex] " + msg}, {"judged=1"}},
      {"casez is fine", mod("always_comb casez (s) 2'b1?: y = 1; default: y = 0; endcase"), {}, {"judged=1"}},
      {"initial block", mod("initial casex (s) 2'b1?: y = 1; endcase"), {}, {"n/a:not-in-synthesizable-context=1"}},
      {"plain always", mod("always @(s) casex (s) 2'b1?: y = 1; endcase"), {}, {"blind:synthesis-context-unknown=1"}},
  });
  const auto r = run(mod("always_comb casex (s) 2'b1?: y = 1; default: y = 0; endcase"));
  ASSERT_EQ(r->of(6101).size(), 1u);
  EXPECT_EQ(r->of(6101)[0]->notes, (std::vector<std::string>{
      "use 'casez': it wildcards z and '?' only, so it cannot silently swallow a genuine x-propagation bug in the selector"}));
}

TEST(LintCaseRules, CaseEqualityInSynthesizableCode) {
  check(6102, {
      {"===", mod("assign y = a === b;"), {"[===] '===' has no hardware equivalent; in synthesizable logic use '=='"}, {"judged=1"}},
      {"!==", mod("always_comb y = a !== b;"), {"[!==] '!==' has no hardware equivalent; in synthesizable logic use '!='"}, {"judged=1"}},
      {"== is not offered", mod("assign y = a == b;"), {}, {}},
      {"initial block", mod("initial y = a === b;"), {}, {"n/a:not-in-synthesizable-context=1"}},
      {"plain always", mod("always @(a) y = a === b;"), {}, {"blind:synthesis-context-unknown=1"}},
  });
}

TEST(LintCaseRules, SecondDefaultIsReportedOnceAtTheSecond) {
  check(6103, {
      {"two defaults", mod("always_comb case (s) default: y = 0; 2'd1: y = 1; default: y = 1; endcase"),
       {"[default: y = 1;] this case statement already has a 'default' item"}, {"judged=1"}},
      {"three defaults", mod("always_comb case (s) default: y = 0; default: y = 1; default: y = a; endcase"),
       {"[default: y = 1;] this case statement already has a 'default' item"}, {"judged=1"}},
      {"one default", mod("always_comb case (s) 2'd1: y = 1; default: y = 0; endcase"), {}, {"judged=1"}},
      {"outside synthesizable code too", mod("initial case (s) default: y = 0; default: y = 1; endcase"),
       {"[default: y = 1;] this case statement already has a 'default' item"}, {"judged=1"}},
  });
  const std::string text = mod("always_comb case (s) default: y = 0; 2'd1: y = 1; default: y = 1; endcase");
  const auto r = run(text);
  ASSERT_EQ(r->of(6103).size(), 1u);
  const auto& d = *r->of(6103)[0];
  ASSERT_EQ(d.labels.size(), 1u);
  EXPECT_EQ(d.labels[0].message, "the first default is here");
  EXPECT_EQ(text.substr(d.labels[0].span.start, d.labels[0].span.end - d.labels[0].span.start), "default: y = 0;");
  EXPECT_EQ(d.notes, (std::vector<std::string>{"a case statement may have at most one default (IEEE 1800-2017 §12.5)"}));
}

TEST(LintCaseRules, UniqueOrPriorityCaseWithoutDefault) {
  check(6104, {
      {"three of four values", mod("always_comb unique case (s) 2'd0: y = 0; 2'd1: y = 1; 2'd2: y = a; endcase"),
       {"[unique] 'unique case' covers 3 of the 4 values a 2-bit selector can take, and has no default"}, {"judged=1"}},
      {"priority, repeated label", mod("always_comb priority case (s3) 3'd0, 3'd0: y = 0; 3'd9: y = 1; endcase"),
       {"[priority] 'priority case' covers 2 of the 8 values a 3-bit selector can take, and has no default"},
       {"judged=1"}},
      {"every value", mod("always_comb unique case (s) 2'd0: y = 0; 2'd1: y = 1; 2'd2, 2'd3: y = a; endcase"), {},
       {"judged=1"}},
      {"with a default", mod("always_comb unique case (s) 2'd0: y = 0; default: y = 1; endcase"), {}, {"judged=1"}},
      {"a label that is a parameter", mod("always_comb unique case (s) P: y = 0; 2'd0: y = 1; endcase"), {},
       {"blind:case-selector-not-bounded=1"}},
      {"wildcard case", mod("always_comb priority casez (s) 2'b1?: y = 0; endcase"), {},
       {"blind:case-selector-not-bounded=1"}},
      {"ranges of a case inside", mod("always_comb unique case (s) inside [0:1], 2'd2: y = 0; [3:3]: y = 1; endcase"),
       {}, {"blind:case-selector-not-bounded=1"}},
      {"selector wider than 30 bits", mod("always_comb unique case (w) 31'd0: y = 0; endcase"), {},
       {"blind:case-selector-not-bounded=1"}},
      {"unique0 is not offered", mod("always_comb unique0 case (s) 2'd0: y = 0; endcase"), {}, {}},
      {"plain case is not offered", mod("always_comb case (s) 2'd0: y = 0; endcase"), {}, {}},
  });
  const auto r = run(mod("always_comb unique case (s) 2'd0: y = 0; endcase"));
  ASSERT_EQ(r->of(6104).size(), 1u);
  EXPECT_EQ(r->of(6104)[0]->confidence, lint_rules_support::dg::Confidence::Likely);
}

TEST(LintCaseRules, ItemOutOfSelectorRange) {
  check(6212, {
      {"label 9 on three bits", mod("always_comb case (s3) 3'd1: y = 0; 4'd9: y = 1; 4'd10: y = a; default: y = 0; endcase"),
       {"[4'd9] this case item can never match: the selector 's3' is 3 bits wide and can never equal 9",
        "[4'd10] this case item can never match: the selector 's3' is 3 bits wide and can never equal 10"},
       {"judged=1"}},
      {"within range", mod("always_comb case (s3) 3'd7: y = 0; P: y = 1; endcase"), {}, {"judged=1"}},
      {"selector of context width", mod("always_comb case (a + b) 3'd7: y = 0; endcase"), {},
       {"blind:case-selector-not-bounded=1"}},
      {"wildcard case", mod("always_comb casez (s3) 4'd9: y = 0; endcase"), {}, {"blind:case-selector-not-bounded=1"}},
  });
}

}  // namespace
