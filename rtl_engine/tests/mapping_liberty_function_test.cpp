#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_engine/mapping/liberty_function.hpp"

namespace {

using namespace quor_rtl_engine::mapping;
using Op = BoolExpression::Op;

// A fully parenthesised rendering of the tree: and(A,B), not(A), 1, ...
std::string render(const BoolExpression& e, std::uint32_t i) {
  const auto& n = e.node(i);
  switch (n.op) {
    case Op::Const: return n.value ? "1" : "0";
    case Op::Var: return n.name;
    case Op::Not: return "not(" + render(e, n.left) + ")";
    case Op::And: return "and(" + render(e, n.left) + "," + render(e, n.right) + ")";
    case Op::Or: return "or(" + render(e, n.left) + "," + render(e, n.right) + ")";
    case Op::Xor: return "xor(" + render(e, n.left) + "," + render(e, n.right) + ")";
  }
  return "?";
}

std::string parse_render(std::string_view text) {
  auto e = FunctionParser::parse(text);
  if (!e) return "<invalid>";
  return render(*e, static_cast<std::uint32_t>(e->nodes.size() - 1));
}

TEST(FunctionParser, BuildsTreesWithLibertyPrecedence) {
  struct Case {
    std::string text;
    std::string tree;
  };
  const Case cases[] = {
      {"A & B", "and(A,B)"}, {"A*B", "and(A,B)"}, {"A B", "and(A,B)"}, {"(A)(B)", "and(A,B)"},
      {"A&(B)", "and(A,B)"}, {"A+B", "or(A,B)"}, {"A|B", "or(A,B)"}, {"A^B", "xor(A,B)"},
      {"A + B ^ C & D", "or(A,xor(B,and(C,D)))"},
      {"A ^ B ^ C", "xor(xor(A,B),C)"},
      {"A & B & C", "and(and(A,B),C)"},
      {"!A", "not(A)"}, {"~A", "not(A)"}, {"A'", "not(A)"},
      {"(A+B)'", "not(or(A,B))"},
      {"(A B)'", "not(and(A,B))"},
      {"A''", "not(not(A))"},
      {"!A'", "not(not(A))"},
      {"A !B", "and(A,not(B))"},
      {"1", "1"}, {"0", "0"}, {"10", "and(1,0)"}, {"1A", "and(1,A)"}, {"A1", "A1"}, {"A 1", "and(A,1)"},
      {"x[0] & b.q", "and(x[0],b.q)"},
      {"\tA\n|\rB\f", "or(A,B)"},
      {"!(IN1 IN2 + IN3)", "not(or(and(IN1,IN2),IN3))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_render(c.text), c.tree);
  }
}

TEST(FunctionParser, RejectsMalformedTexts) {
  for (std::string text : {"", "   ", "A &", "& A", "(A", "A)", "A B)", "'A", "A ^", "()", "A + + B", "!"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(FunctionParser::parse(text).has_value());
  }
}

TEST(FunctionParser, LengthNodeAndDepthLimitsAreInclusive) {
  // Text length.
  const std::string long_name(kMaxFunctionBytes, 'n');
  EXPECT_TRUE(FunctionParser::parse(long_name).has_value());
  EXPECT_FALSE(FunctionParser::parse(long_name + "n").has_value());
  EXPECT_FALSE(FunctionParser::parse(std::string(kMaxFunctionBytes, ' ') + "A").has_value());

  // Nodes: a name and 4095 apostrophes make exactly 4096 nodes.
  auto apostrophes = FunctionParser::parse("A" + std::string(4095, '\''));
  ASSERT_TRUE(apostrophes.has_value());
  EXPECT_EQ(apostrophes->nodes.size(), kMaxFunctionNodes);
  EXPECT_FALSE(FunctionParser::parse("A" + std::string(4096, '\'')).has_value());
  // n juxtaposed constants make n constants and n - 1 AND nodes.
  EXPECT_TRUE(FunctionParser::parse("1" + std::string(2047, '0')).has_value());   // 4095 nodes
  EXPECT_FALSE(FunctionParser::parse("1" + std::string(2048, '0')).has_value());  // 4097 nodes
  EXPECT_FALSE(FunctionParser::parse("1" + std::string(4095, '0')).has_value());

  // Depth: 31 parenthesis levels and 125 prefix negations pass, one more fails.
  auto parens = [](std::size_t n) { return std::string(n, '(') + "A" + std::string(n, ')'); };
  EXPECT_TRUE(FunctionParser::parse(parens(31)).has_value());
  EXPECT_FALSE(FunctionParser::parse(parens(32)).has_value());
  EXPECT_TRUE(FunctionParser::parse(std::string(125, '!') + "A").has_value());
  EXPECT_FALSE(FunctionParser::parse(std::string(126, '!') + "A").has_value());
}

TEST(EvaluateExpression, LooksUpNamesAndPropagatesUnknown) {
  const std::vector<std::string> names{"A", "B"};
  const bool values[] = {false, true};
  EXPECT_EQ(evaluate_expression(*FunctionParser::parse("B"), names, values), std::optional<bool>(true));
  EXPECT_EQ(evaluate_expression(*FunctionParser::parse("C"), names, values), std::nullopt);
  // No short cut: false AND unknown is unknown.
  EXPECT_EQ(evaluate_expression(*FunctionParser::parse("A & C"), names, values), std::nullopt);
  EXPECT_EQ(evaluate_expression(*FunctionParser::parse("B + C"), names, values), std::nullopt);
  EXPECT_EQ(evaluate_expression(*FunctionParser::parse("!A ^ B"), names, values), std::optional<bool>(false));
  EXPECT_EQ(evaluate_expression(*FunctionParser::parse("A"), {}, {}), std::nullopt);
  // The first equal name wins.
  const std::vector<std::string> twice{"A", "A"};
  const bool mixed[] = {true, false};
  EXPECT_EQ(evaluate_expression(*FunctionParser::parse("A"), twice, mixed), std::optional<bool>(true));
}

TEST(TruthMatches, RecognisesEachReferenceOverTheGivenInputOrder) {
  struct Case {
    std::string text;
    std::vector<std::string> inputs;
    TruthReference ref;
    bool match;
  };
  const std::vector<std::string> ab{"A", "B"};
  const Case cases[] = {
      {"A B", ab, TruthReference::And, true},
      {"!(!A | !B)", ab, TruthReference::And, true},
      {"(A & B & 1)", ab, TruthReference::And, true},
      {"A", ab, TruthReference::And, false},
      {"A & C", ab, TruthReference::And, false},
      {"A + B", ab, TruthReference::Or, true},
      {"A B' + A' B", ab, TruthReference::Xor, true},
      {"(A B)'", ab, TruthReference::Nand, true},
      {"!A !B", ab, TruthReference::Nor, true},
      {"!(A ^ B)", ab, TruthReference::Xnor, true},
      {"A", {"A"}, TruthReference::Buffer, true},
      {"A'", {"A"}, TruthReference::Inverter, true},
      {"A'", {"A"}, TruthReference::Buffer, false},
      {"A & B", {"A"}, TruthReference::Buffer, false},   // wrong input count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(truth_matches(*FunctionParser::parse(c.text), c.inputs, c.ref), c.match);
  }
  // A & !B is none of the two-input references.
  const auto expr = *FunctionParser::parse("A & !B");
  for (auto ref : {TruthReference::And, TruthReference::Or, TruthReference::Xor, TruthReference::Nand,
                   TruthReference::Nor, TruthReference::Xnor}) {
    EXPECT_FALSE(truth_matches(expr, ab, ref));
  }
}

}  // namespace
