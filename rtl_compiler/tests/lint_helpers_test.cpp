// Token, target, opaque-region and predicate helpers of the lint model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_compiler/rules/model/lvalue.hpp"
#include "rtl_compiler/rules/model/opaque.hpp"
#include "rtl_compiler/rules/model/tokens.hpp"
#include "rtl_compiler/rules/pred.hpp"
#include "rtl_compiler/tests/parse_support.hpp"

namespace {

namespace cst = quor_rtl_compiler::cst;
namespace lv = quor_rtl_compiler::rules::model::lvalue;
namespace op = quor_rtl_compiler::rules::model::opaque;
namespace tk = quor_rtl_compiler::rules::model::tokens;
namespace pred = quor_rtl_compiler::rules::pred;
using parse_support::Parsed;
using K = cst::NodeKind;

std::vector<cst::NodeId> all_of(const Parsed& p, K kind) {
  std::vector<cst::NodeId> out;
  for (cst::NodeId n : p.tree.descendants(p.tree.root)) {
    if (p.tree.node(n).kind == kind) out.push_back(n);
  }
  return out;
}

std::string describe(const Parsed& p, const lv::LValue& v) {
  switch (v.kind) {
    case lv::LValue::Kind::Whole: return "whole " + v.name + "@" + std::string(p.map.pspan_text(v.span));
    case lv::LValue::Kind::Part: return "part " + v.name + "@" + std::string(p.map.pspan_text(v.span));
    case lv::LValue::Kind::Unresolved: return "unresolved";
  }
  return "?";
}

TEST(LintHelpers, AssignTargetsByShape) {
  const auto p = parse_support::parse(
      "module m;\n"
      "  assign w = a;\n"
      "  always_comb begin x[3] = 1; y[3:0] = 2; s.f = 1; z = 1; {a, b} = 2; end\n"
      "  always_ff @(posedge c) q <= d;\n"
      "endmodule\n");
  std::vector<std::string> got;
  for (K kind : {K::ContAssign, K::BlockingAssign, K::NonBlockingAssign}) {
    for (cst::NodeId n : all_of(*p, kind)) got.push_back(describe(*p, lv::assign_target(p->map, p->tokens, p->tree, n)));
  }
  const std::vector<std::string> want{"whole w@w",  "part x@x",   "part y@y", "part s@s",
                                      "whole z@z", "unresolved", "whole q@q"};
  EXPECT_EQ(got, want);
}

TEST(LintHelpers, AssignTargetReadsTheLeftOperandOfABinaryForm) {
  // Build the tree by hand: an assignment whose only child node is one
  // binary expression with the target on its left.
  auto p = parse_support::parse("module m; assign w = a; endmodule\n");
  const cst::NodeId ca = all_of(*p, K::ContAssign).at(0);
  cst::Cst& t = p->tree;
  const auto kids = t.child_tokens(ca);
  std::vector<cst::Child> nodes;
  for (const cst::Child& c : kids) {
    if (c.is_node()) nodes.push_back(c);
  }
  ASSERT_EQ(nodes.size(), 2u);
  const cst::NodeId bin = static_cast<cst::NodeId>(t.nodes.size());
  cst::Node bn;
  bn.kind = K::BinaryExpr;
  bn.parent = ca;
  bn.span = t.node(ca).span;
  bn.first_child = static_cast<std::uint32_t>(t.children.size());
  bn.child_count = 2;
  t.children.push_back(nodes[0]);
  t.children.push_back(nodes[1]);
  t.nodes.push_back(bn);
  t.nodes[ca].first_child = static_cast<std::uint32_t>(t.children.size());
  t.nodes[ca].child_count = 1;
  t.children.push_back(cst::Child::node(bin));
  EXPECT_EQ(describe(*p, lv::assign_target(p->map, p->tokens, t, ca)), "whole w@w");
}

TEST(LintHelpers, TokenHelpers) {
  const auto p = parse_support::parse("module m; always_ff @(posedge clk) q <= d; endmodule\n");
  const cst::NodeId blk = all_of(*p, K::ProceduralBlock).at(0);
  EXPECT_EQ(tk::keyword_texts(p->map, p->tokens, p->tree, blk),
            (std::vector<std::string_view>{"always_ff", "posedge"}));
  const auto id = tk::first_ident(p->map, p->tokens, p->tree, blk);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->text, "clk");
  EXPECT_EQ(p->map.pspan_text(id->span), "clk");
  EXPECT_FALSE(tk::first_ident(p->map, p->tokens, p->tree, all_of(*p, K::ProcKindTok).at(0)));
  std::vector<quor_rtl_compiler::lex::TokenId> ids;
  tk::tokens_of(p->tree, blk, ids);
  std::string text;
  for (auto t : ids) text += p->token_text(t);
  EXPECT_EQ(text, "always_ff @(posedge clk) q <= d;");
  EXPECT_EQ(tk::direct_puncts(p->tokens, p->tree, all_of(*p, K::NonBlockingAssign).at(0)),
            (std::vector<quor_rtl_compiler::lex::Punct>{quor_rtl_compiler::lex::Punct::Le,
                                                        quor_rtl_compiler::lex::Punct::Semi}));
}

TEST(LintHelpers, PoisonCostOfModules) {
  struct Case {
    const char* name;
    const char* body;
    std::vector<std::string> reasons;   // "reason" or "reason:detail"
    std::vector<std::string> opaque;
  };
  const std::vector<Case> cases{
      {"clean", "logic a; assign a = 1'b0;", {}, {}},
      {"untolerated first, tolerated later",
       "defparam u.P = 1;\n specify (sa => sb) = 1; endspecify",
       {"unsupported-construct:defparam"},
       {"sa", "sb"}},
      {"unsupported inside a function is tolerated",
       "function void f(); randsequence (q) q : r; endsequence endfunction",
       {},
       {"q", "r"}},
      {"a class comes first", "class c; endclass\n defparam u.P = 1;", {"unsupported-construct:class"}, {}},
      {"error and unsupported", "randsequence (x) x : y;\n defparam u.P = 1;",
       {"parse-error", "unsupported-construct:defparam"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto p = parse_support::parse(std::string("module m;\n") + c.body + "\nendmodule\n");
    const cst::NodeId mod = all_of(*p, K::ModuleDecl).at(0);
    const op::PoisonCost cost = op::poison_cost(p->map, p->tokens, p->tree, mod);
    std::vector<std::string> reasons;
    for (const auto& s : cost.reasons) reasons.push_back(s.reason + (s.detail ? ":" + *s.detail : ""));
    EXPECT_EQ(reasons, c.reasons);
    EXPECT_EQ(std::vector<std::string>(cost.opaque_names.begin(), cost.opaque_names.end()), c.opaque);
  }
}

TEST(LintHelpers, PoisonReasonsAndPoisonLookAtTheNodeItself) {
  const auto p = parse_support::parse("module m;\n randsequence (x) x : y;\n defparam u.P = 1;\nendmodule\n");
  const cst::NodeId uns = all_of(*p, K::Unsupported).at(0);
  EXPECT_TRUE(pred::subtree_has_poison(p->tree, uns));
  const auto own = op::poison_reasons(p->tree, uns);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0], op::Suppression::plain("unsupported-construct"));
  const cst::NodeId mod = all_of(*p, K::ModuleDecl).at(0);
  const auto both = op::poison_reasons(p->tree, mod);
  EXPECT_EQ(both, (std::vector<op::Suppression>{op::Suppression::plain("parse-error"),
                                                op::Suppression::plain("unsupported-construct")}));
  const auto clean = parse_support::parse("module m; assign a = b; endmodule\n");
  EXPECT_FALSE(pred::subtree_has_poison(clean->tree, clean->tree.root));
  EXPECT_TRUE(op::poison_reasons(clean->tree, clean->tree.root).empty());
  const auto cls = parse_support::parse("module m; class c; endclass endmodule\n");
  EXPECT_TRUE(pred::subtree_has_poison(cls->tree, cls->tree.root));
}

TEST(LintHelpers, AssignPartsAndRanges) {
  const auto p = parse_support::parse(
      "module m; always_comb begin z += 1; x <= y[1+:2]; w = v[3:0]; end endmodule\n");
  const auto blocking = all_of(*p, K::BlockingAssign);
  EXPECT_FALSE(pred::assign_parts(p->tree, p->tokens, blocking.at(0)));
  const auto nb = pred::assign_parts(p->tree, p->tokens, all_of(*p, K::NonBlockingAssign).at(0));
  ASSERT_TRUE(nb);
  EXPECT_EQ(p->shape(nb->first), "NameRef(x)");
  EXPECT_EQ(p->shape(nb->second), "SelectExpr(NameRef(y) [ RangeSelect(Literal(1) +: Literal(2)) ])");
  const auto plain = pred::assign_parts(p->tree, p->tokens, blocking.at(1));
  ASSERT_TRUE(plain);
  EXPECT_EQ(p->shape(plain->first), "NameRef(w)");
  const auto ranges = all_of(*p, K::RangeSelect);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_FALSE(pred::range_is_colon(p->tree, p->tokens, ranges[0]));
  EXPECT_TRUE(pred::range_is_colon(p->tree, p->tokens, ranges[1]));
}

TEST(LintHelpers, NameRefsInPreOrderWithRepeats) {
  const auto p = parse_support::parse("module m; assign w = a & b | a ^ $unit::c; endmodule\n");
  const cst::NodeId ca = all_of(*p, K::ContAssign).at(0);
  EXPECT_EQ(pred::name_refs_in(p->tree, p->tokens, p->map, ca),
            (std::vector<std::string>{"w", "a", "b", "a"}));
}

}  // namespace
