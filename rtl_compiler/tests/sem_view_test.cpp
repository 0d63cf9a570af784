#include <gtest/gtest.h>

#include "rtl_compiler/sem/mod.hpp"
#include "rtl_compiler/sem/width.hpp"
#include "rtl_compiler/tests/sem_support.hpp"

namespace {

using namespace quor_rtl_compiler::sem;
using quor_rtl_compiler::cst::NodeKind;
using sem_support::build;

// The tree's poison index gives, node by node, the answer of the walk to the
// root, below poison nodes, outside them and below two at once, and the
// semantic view answers from it.
TEST(SemPoisonIndex, AgreesWithTheWalkUpTheTree) {
  auto u = build(
      "module m;\n  defparam u.P = 1;\n  logic [3:0] a, b;\n  assign a = (b + 1) & b;\n"
      "  always_comb begin b = a - 1; end\nendmodule\n");
  quor_rtl_compiler::cst::Cst& tree = u.p->tree;
  // Mark an expression and a node inside it poison too.
  const auto sum = u.expr("b + 1");
  tree.nodes[sum].kind = NodeKind::Unsupported;
  tree.nodes[u.expr("(b + 1) & b")].kind = NodeKind::Error;
  tree.reindex();
  // The reference answer: the walk from the node up to the root.
  const auto walk_up = [&](quor_rtl_compiler::cst::NodeId n) {
    for (auto at = n; at != quor_rtl_compiler::cst::kNoNode; at = tree.nodes[at].parent)
      if (quor_rtl_compiler::cst::is_poison_kind(tree.nodes[at].kind)) return true;
    return false;
  };
  const SemView view = u.view();
  std::size_t poisoned = 0;
  for (quor_rtl_compiler::cst::NodeId n = 0; n < tree.nodes.size(); ++n) {
    const bool walk = walk_up(n);
    EXPECT_EQ(tree.is_poisoned(n).has_value(), walk) << "node " << n;
    EXPECT_EQ(view.is_poisoned(n), walk);
    poisoned += walk ? 1 : 0;
  }
  EXPECT_GT(poisoned, 4u);
  EXPECT_LT(poisoned, tree.nodes.size() / 2);
}

TEST(SemCallArgs, ValidAndInvalidArgumentLists) {
  const auto u = build(
      "module m;\n"
      "  assign y0 = f(a, b);\n  assign y1 = f(.x(a), .y(b));\n  assign y2 = f();\n"
      "  assign y3 = f(a, , b);\n  assign y4 = f(a, .x(b));\n  assign y5 = f(.x(a), b);\n"
      "  assign y6 = f(.x(a), .x(b));\n  assign y7 = f(.x());\n  assign y8 = f(a,);\n"
      "endmodule\n");
  struct Case {
    const char* call;
    std::optional<std::size_t> count;   // none: no arguments at all
    bool named;
  };
  const std::vector<Case> cases = {
      {"f(a, b)", 2, false},          {"f(.x(a), .y(b))", 2, true}, {"f()", 0, false},
      {"f(a, , b)", std::nullopt, false}, {"f(a, .x(b))", std::nullopt, false},
      {"f(.x(a), b)", std::nullopt, false}, {"f(.x(a), .x(b))", std::nullopt, false},
      {"f(.x())", std::nullopt, false},  {"f(a,)", std::nullopt, false},
  };
  const SemView v = u.view();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    auto parts = width::call_parts(v, u.expr(c.call));
    ASSERT_EQ(parts.has_value(), c.count.has_value());
    if (!parts) continue;
    EXPECT_EQ(parts->second.is_positional(), !c.named);
    const std::size_t n = c.named ? parts->second.named()->size() : parts->second.positional()->size();
    EXPECT_EQ(n, *c.count);
  }
}

TEST(SemCallArgs, OrderedMatchesFormals) {
  CallArgs named;
  named.args = CallArgs::Named{{"b", 20}, {"a", 10}};
  const std::vector<std::string> formals = {"a", "b"};
  EXPECT_EQ(named.ordered(formals), (std::vector<NodeId>{10, 20}));
  const std::vector<std::string> misspelt = {"a", "c"};
  EXPECT_FALSE(named.ordered(misspelt));
  CallArgs pos;
  pos.args = CallArgs::Positional{5, 6};
  EXPECT_EQ(pos.ordered(formals), (std::vector<NodeId>{5, 6}));
  EXPECT_FALSE(pos.ordered(std::vector<std::string>{"a"}));
}

TEST(SemSyntaxHelpers, TokensChildrenTextAndContextIndependence) {
  const auto u = build("module m;\n  assign y = a /* c */ + // d\n b;\n  assign z = ((a)) + ('0) + (a + b) + x[3:0];\nendmodule\n");
  const SemView v = u.view();
  const NodeId sum = u.expr("a /* c */ + // d\n b");
  const auto toks = direct_tokens(*v.cst, *v.tokens, sum);
  ASSERT_EQ(toks.size(), 1u);
  EXPECT_EQ(v.token_text(toks[0]), "+");
  EXPECT_FALSE(first_ident_token(toks, *v.tokens));
  EXPECT_EQ(child_exprs(*v.cst, sum).size(), 2u);
  const NodeId sel = u.expr("x[3:0]");
  EXPECT_EQ(child_nodes(*v.cst, sel).size(), 2u);
  EXPECT_EQ(child_exprs(*v.cst, sel).size(), 1u);
  EXPECT_TRUE(is_context_independent(*v.cst, u.expr("((a))")));
  EXPECT_FALSE(is_context_independent(*v.cst, u.expr("('0)")));
  EXPECT_FALSE(is_context_independent(*v.cst, u.expr("(a + b)")));
  EXPECT_TRUE(is_context_independent(*v.cst, sel));
  EXPECT_EQ(direct_ident(*v.src, *v.tokens, *v.cst, u.expr("b")), std::optional<std::string>("b"));
}

TEST(SemSyntaxHelpers, DeclaratorsWithSpanFilterInPlace) {
  const auto u = build("module m; logic a, b; endmodule\n");
  const auto& tree = u.p->tree;
  const Symbol& b = u.sym("b");
  auto kept = declarators_with_span(tree.descendants(tree.root), tree, b.span);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(tree.node(kept[0]).kind, NodeKind::VarDeclarator);
  quor_rtl_compiler::source::PSpan other = b.span;
  other.unit += 1;
  EXPECT_TRUE(declarators_with_span(tree.descendants(tree.root), tree, other).empty());
  EXPECT_TRUE(declarators_with_span({}, tree, b.span).empty());
  const auto w = build("module m; logic [5:0] a; assign a = 1; endmodule\n");
  EXPECT_EQ(w.view().lvalue_width(w.expr("a")), Width::known(6));
}

TEST(SemSyntaxHelpers, AssertionRegionNodes) {
  const auto u = build(
      "module m(input clk, a);\n  property p; @(posedge clk) a; endproperty\n  wire w;\nendmodule\n");
  const auto& tree = u.p->tree;
  std::set<NodeId> out;
  const auto all = tree.descendants(tree.root);
  assertion_region_nodes(tree, all, out);
  ASSERT_FALSE(out.empty());
  for (NodeId n : out) {
    bool inside = false;
    for (std::optional<NodeId> c = n; c; c = tree.node(*c).parent_id()) {
      inside = inside || tree.node(*c).kind == NodeKind::PropertyDecl;
    }
    EXPECT_TRUE(inside);
  }
}

}  // namespace
