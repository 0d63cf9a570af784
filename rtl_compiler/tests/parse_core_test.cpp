// The parser cursor: cascade suppression, recovery sets, balanced skipping,
// the step budget, lossless trees and bounded work on hostile input.
#include <random>

#include "rtl_compiler/tests/parse_support.hpp"

namespace {

using parse_support::parse;
using parse_support::parse_with;
using parse_support::Parsed;
namespace ps = quor_rtl_compiler::parse;
namespace cst = quor_rtl_compiler::cst;
using cst::NodeKind;

using parse_support::drive;

TEST(ParseCore, SecondErrorAtTheSameTokenIsWithheld) {
  auto r = drive("x y", [](ps::Parser& p) {
    p.err_unexpected(";");
    p.expect_p(quor_rtl_compiler::lex::Punct::Comma);
    p.bump();
    p.err_unexpected("an identifier");   // a new token: reported
  });
  EXPECT_EQ(r->diags(), "SV1001 unexpected 'x', expected ; | SV1001 unexpected 'y', expected an identifier");
}

TEST(ParseCore, ErrorAtTheEndNamesTheEndOfFile) {
  auto r = parse("module m");
  ASSERT_EQ(r->diags(),
            "SV1001 unexpected end of file, expected ; | SV1002 module 'm' is never closed; expected 'endmodule'");
  const auto& d = r->sink.diagnostics[0];
  EXPECT_EQ(d.span.start, 8u);
  EXPECT_EQ(d.span.end, 8u);
  EXPECT_EQ(r->sink.diagnostics[1].span.start, 0u);   // at the module keyword
  r->expect_lossless();
}

TEST(ParseCore, UnmatchedParenthesisIsReportedAtItself) {
  auto r = parse("module m; assign x = (a + b; endmodule");
  ASSERT_EQ(r->diags(), "SV1005 '(' opened here has no matching ')'");
  EXPECT_EQ(r->sink.diagnostics[0].span.start, 21u);
  EXPECT_EQ(r->sink.diagnostics[0].span.end, 22u);
}

TEST(ParseCore, RecoverySets) {
  struct Case {
    const char* name;
    const char* text;
    ps::SyncSet set;
    const char* shape;
  };
  const std::vector<Case> cases = {
      {"item set stops before a declaration keyword", "a b c ; wire w ;", ps::SyncSet::Item,
       "SourceText(Error(a b c ;) wire w ;)"},
      {"item set ends after a semicolon", "a ; b", ps::SyncSet::Item, "SourceText(Error(a ;) b)"},
      {"list set stops before a comma; a leading semicolon does not end it", "; x , y", ps::SyncSet::List,
       "SourceText(Error(; x) , y)"},
      {"groups are skipped whole", "( a ; ) b ; c", ps::SyncSet::Statement, "SourceText(Error(( a ; ) b ;) c)"},
      {"statement set", "x y if", ps::SyncSet::Statement, "SourceText(Error(x y) if)"},
      {"case item set stops at default", "x default", ps::SyncSet::CaseItem, "SourceText(Error(x) default)"},
      {"top-level set", "x y module", ps::SyncSet::TopLevel, "SourceText(Error(x y) module)"},
      {"the offending keyword itself is always taken", "module x", ps::SyncSet::TopLevel,
       "SourceText(Error(module x))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = drive(c.text, [&](ps::Parser& p) { ps::recover::recover(p, c.set, "a thing"); });
    EXPECT_EQ(r->shape(), c.shape);
    EXPECT_EQ(r->sink.diagnostics.size(), 1u);
    r->expect_lossless();
  }
}

TEST(ParseCore, RecoveryLatchesTheSkippedRegion) {
  auto r = drive("a b ;", [](ps::Parser& p) {
    ps::recover::recover(p, ps::SyncSet::Item, "a module item");
    p.err_unexpected("x");   // nothing ahead, after an error: withheld
  });
  EXPECT_EQ(r->diags(), "SV1001 unexpected 'a', expected a module item");
}

TEST(ParseCore, SkipBalancedCountsOneBracketKind) {
  auto r = drive("( a ( b ) c ) d", [](ps::Parser& p) { ps::recover::skip_balanced(p); });
  EXPECT_EQ(r->shape(), "SourceText(( a ( b ) c ) d)");
  EXPECT_EQ(r->tree.child_tokens(r->tree.root).size(), 15u);
  auto partial = drive("x ( a [ ) ] ) y", [](ps::Parser& p) {
    p.bump();
    ps::recover::skip_balanced(p);
    // Only parentheses count: the first ")" closes the group.
    EXPECT_TRUE(p.at_p(quor_rtl_compiler::lex::Punct::RBracket));
  });
  EXPECT_EQ(partial->diags(), "");
}

TEST(ParseCore, UnsupportedBlocksAndStatements) {
  auto r = parse(
      "checker c; checker d; endchecker endchecker : c\n"
      "bind top mon u_mon (.a(b));\n"
      "program p; endprogram\n");
  EXPECT_EQ(r->diags(), "");
  EXPECT_EQ(r->shape(),
            "SourceText(Unsupported(checker c ; checker d ; endchecker endchecker : c) Unsupported(bind top mon u_mon ( . "
            "a ( b ) ) ;) Unsupported(program p ; endprogram))");
}

TEST(ParseCore, FindingsInSuppressedRegionsAreWithheld) {
  auto r = parse("`include \"missing_file.svh\"\nmodule m; assign = ; endmodule\n");
  EXPECT_EQ(r->diags().find("SV1001"), std::string::npos) << r->diags();
  EXPECT_GE(r->sink.withheld_poisoned, 1u);
  r->expect_lossless();
}

TEST(ParseCore, StepBudgetLeavesTheRestUnderTheRoot) {
  auto r = parse_with("module m; logic a; logic b; endmodule\nmodule n; endmodule\n",
                      [](ps::Parser& p) { p.steps = ps::kMaxParserSteps - 4; });
  r->expect_lossless();
  // The budget itself is reported, once, where it ran out; the module it
  // interrupted is not blamed, and the rest of the unit sits raw under the
  // root.
  EXPECT_EQ(r->diags(),
            "SV1001 unexpected 'logic', expected the end of the unit within the parser's limit of 8000000 steps");
  EXPECT_EQ(r->count(NodeKind::ModuleDecl), 1u);
  std::size_t raw = 0;
  for (const cst::Child& c : r->tree.child_tokens(r->tree.root)) {
    if (c.is_token() && !quor_rtl_compiler::lex::is_trivia(r->tokens.tokens[c.id].kind)) ++raw;
  }
  EXPECT_GT(raw, 5u);
}

TEST(ParseCore, BudgetSpentInsideAnExpressionIsReportedOnceAsTheLimit) {
  std::string source = "module t (input a, output y);\n  assign y = a";
  for (int i = 0; i < 200; ++i) source += " ^ a";
  source += ";\nendmodule\nmodule u; endmodule\n";
  auto r = parse_with(source, [](ps::Parser& p) { p.steps = ps::kMaxParserSteps - 60; });
  r->expect_lossless();
  // Not "module 't' is never closed" nor "unexpected '^'": the limit itself.
  ASSERT_EQ(r->sink.diagnostics.size(), 1u) << r->diags();
  EXPECT_EQ(r->diags(),
            "SV1001 unexpected '^', expected the end of the unit within the parser's limit of 8000000 steps");
}

TEST(ParseCore, BudgetRunningOutAnywhereEndsTheParse) {
  // Every construct must stop, or keep consuming, once the budget is spent:
  // run the budget out at many points of realistic sources.
  for (const char* name : {"uvm_tb.sv", "cpu_core.sv", "pkg_design.sv"}) {
    const std::string text = parse_support::read_fixture(name);
    for (std::uint32_t left = 0; left < 2400; left += 11) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(left));
      auto r = parse_with(text, [&](ps::Parser& p) { p.steps = ps::kMaxParserSteps - left; });
      r->expect_lossless();
      if (HasFailure()) return;
    }
  }
}

TEST(ParseCore, EmptyAndTriviaOnlyUnits) {
  for (const char* text : {"", "  // only a comment\n/* and a block */\n"}) {
    SCOPED_TRACE(text);
    auto r = parse(text);
    EXPECT_EQ(r->diags(), "");
    EXPECT_EQ(r->tree.nodes.size(), 1u);
    EXPECT_EQ(r->tree.node(r->tree.root).kind, NodeKind::SourceText);
    r->expect_lossless();
  }
}

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(ParseCore, PathologicalNestingIsBounded) {
  constexpr std::size_t kDeep = 10000;
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"parentheses", "module m; assign x = " + repeat("(", kDeep) + "a" + repeat(")", kDeep) + "; endmodule"},
      {"unclosed parentheses", "module m; assign x = " + repeat("(", kDeep) + "a; endmodule"},
      {"unary operators", "module m; assign x = " + repeat("-", kDeep) + "a; endmodule"},
      {"braces", "module m; assign x = " + repeat("{", kDeep) + "a" + repeat("}", kDeep) + "; endmodule"},
      {"begin-end", "module m; initial " + repeat("begin ", kDeep) + repeat("end ", kDeep) + "endmodule"},
      {"if chains", "module m; initial " + repeat("if (a) ", kDeep) + "x = 1; endmodule"},
      {"generate blocks", "module m; " + repeat("begin ", kDeep) + repeat("end ", kDeep) + "endmodule"},
      {"classes", repeat("class c; ", kDeep) + repeat("endclass ", kDeep)},
      {"enum types", "module m; typedef " + repeat("enum ", kDeep) + "{A} t; endmodule"},
      {"property parentheses",
       "module m; assert property (" + repeat("(", kDeep) + "a" + repeat(")", kDeep) + "); endmodule"},
      {"right operands", "module m; assign x = a" + repeat(" ** a", kDeep) + "; endmodule"},
      {"selects in a class method", "class c; function void f(); x = " + repeat("a[", kDeep) + "0" + repeat("]", kDeep) +
                                         "; endfunction endclass"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = parse(c.text);
    r->expect_lossless();
    EXPECT_GE(r->sink.diagnostics.size(), 1u);
    EXPECT_LE(r->sink.diagnostics.size(), 4u) << r->diags().substr(0, 400);
  }
}

TEST(ParseCore, LongClassMethodExpressionsStayLinear) {
  // Every operand of a class method looks ahead for the class-only forms;
  // the lookahead is bounded, so this stays fast.
  auto r = parse("class c; function void f(); x = a" + repeat(" + a.b[i]", 60000) + "; endfunction endclass");
  EXPECT_EQ(r->diags(), "");
  r->expect_lossless();
}

TEST(ParseCore, TruncatedAndGarbageInputStayLossless) {
  const std::string fixture = parse_support::read_fixture("uvm_tb.sv");
  for (std::size_t cut = 0; cut < fixture.size(); cut += 97) {
    SCOPED_TRACE(cut);
    auto r = parse(fixture.substr(0, cut));
    r->expect_lossless();
  }
  std::mt19937 rng(12345);
  const std::string alphabet = "();{}[]#@'.:,=+-*<>!&|^~?$` \n\tmodule endmodule begin end class if else x 1 \"";
  for (int round = 0; round < 60; ++round) {
    std::string text;
    const std::size_t n = 200 + rng() % 2000;
    for (std::size_t i = 0; i < n; ++i) {
      text += (round % 3 == 0) ? static_cast<char>(rng() & 0xFF) : alphabet[rng() % alphabet.size()];
    }
    SCOPED_TRACE(round);
    auto r = parse(text);
    r->expect_lossless();
  }
}

}  // namespace
