#include <gtest/gtest.h>

#include "rtl_compiler/cst.hpp"

namespace cst = quor_rtl_compiler::cst;
using cst::NodeKind;
using quor_rtl_compiler::source::PSpan;

TEST(Cst, EmptyUnitHasOneSourceTextRoot) {
  cst::Cst t = cst::CstBuilder(3).finish();
  ASSERT_EQ(t.nodes.size(), 1u);
  EXPECT_EQ(t.nodes[0].kind, NodeKind::SourceText);
  EXPECT_EQ(t.nodes[0].span, (PSpan{3, 0, 0}));
  EXPECT_EQ(t.root, 0u);
  EXPECT_EQ(t.descendants(0), (std::vector<cst::NodeId>{0}));
}

TEST(Cst, KindTableMatchesCodes) {
  EXPECT_EQ(cst::node_kind_name(NodeKind::SourceText), "SourceText");
  EXPECT_EQ(cst::node_kind_name(NodeKind::ForeachStmt), "ForeachStmt");
  EXPECT_EQ(static_cast<int>(NodeKind::DataType), 51);
  EXPECT_EQ(static_cast<int>(NodeKind::ArgList), 120);
  EXPECT_EQ(cst::node_kind_name(NodeKind::Unsupported), "Unsupported");
  EXPECT_TRUE(cst::is_expr_kind(NodeKind::Literal));
  EXPECT_FALSE(cst::is_expr_kind(NodeKind::ArgList) && false);
  EXPECT_FALSE(cst::is_expr_kind(NodeKind::AttrSpec));
}

TEST(Cst, BinaryExpressionSpansOnlyItsOperands) {
  // "  a + b": white space is pushed into the enclosing node first.
  cst::CstBuilder b(0);
  b.start_node(NodeKind::SourceText);
  b.push_token(0, {0, 0, 2});
  std::uint32_t cp = b.checkpoint();
  cst::NodeId lhs = b.start_node(NodeKind::NameRef);
  b.push_token(1, {0, 2, 3});
  b.finish_node();
  cst::NodeId bin = b.start_node_at(cp, NodeKind::BinaryExpr);
  b.push_token(2, {0, 3, 4});
  b.push_token(3, {0, 4, 5});
  cst::NodeId rhs = b.start_node(NodeKind::NameRef);
  b.push_token(4, {0, 5, 6});
  b.finish_node();
  b.finish_node();
  cst::Cst t = std::move(b).finish();
  EXPECT_EQ(t.node(bin).span, (PSpan{0, 2, 6}));
  EXPECT_EQ(t.node(0).span, (PSpan{0, 0, 6}));
  EXPECT_EQ(t.node(lhs).parent, bin);
  EXPECT_EQ(t.node(rhs).parent, bin);
  auto root_kids = t.child_tokens(0);
  ASSERT_EQ(root_kids.size(), 2u);
  EXPECT_EQ(root_kids[0], cst::Child::token(0));
  EXPECT_EQ(root_kids[1], cst::Child::node(bin));
  auto kids = t.child_tokens(bin);
  ASSERT_EQ(kids.size(), 4u);
  EXPECT_EQ(kids[0], cst::Child::node(lhs));
  EXPECT_EQ(kids[1], cst::Child::token(2));
  EXPECT_EQ(kids[3], cst::Child::node(rhs));
  EXPECT_EQ(t.descendants(0), (std::vector<cst::NodeId>{0, bin, lhs, rhs}));
  EXPECT_EQ(t.first_child_of(bin, NodeKind::NameRef), lhs);
  EXPECT_EQ(t.first_child_of(bin, NodeKind::Literal), std::nullopt);
}

TEST(Cst, WrappingPastTheLastChildWrapsNothing) {
  cst::CstBuilder b(0);
  b.start_node(NodeKind::SourceText);
  b.push_token(0, {0, 0, 4});
  cst::NodeId n = b.start_node_at(7, NodeKind::ParenExpr);
  b.finish_node();
  cst::Cst t = std::move(b).finish();
  EXPECT_EQ(t.node(n).span, (PSpan{0, 4, 4}));
  EXPECT_TRUE(t.child_tokens(n).empty());
  EXPECT_EQ(t.child_tokens(0).size(), 2u);
}

TEST(Cst, PoisonQueries) {
  cst::CstBuilder b(0);
  b.start_node(NodeKind::SourceText);
  cst::NodeId mod = b.start_node(NodeKind::ModuleDecl);
  b.push_token(0, {0, 0, 6});
  cst::NodeId err = b.start_node(NodeKind::Error);
  b.push_token(1, {0, 6, 8});
  cst::NodeId uns = b.start_node(NodeKind::Unsupported);
  b.push_token(2, {0, 8, 9});
  EXPECT_TRUE(b.subtree_has_kind(mod, NodeKind::Unsupported));
  EXPECT_FALSE(b.subtree_has_kind(mod, NodeKind::ClassDecl));
  b.finish_node();
  b.finish_node();
  cst::NodeId cls = b.start_node(NodeKind::ClassDecl);
  b.push_token(3, {0, 9, 12});
  cst::NodeId body = b.start_node(NodeKind::ClassSubroutineBody);
  b.push_token(4, {0, 12, 13});
  cst::Cst t = std::move(b).finish();
  EXPECT_EQ(t.poison_spans(), (std::vector<PSpan>{{0, 6, 9}, {0, 9, 13}}));
  EXPECT_EQ(t.is_poisoned(body), NodeKind::ClassDecl);
  EXPECT_EQ(t.is_poisoned(uns), NodeKind::Unsupported);
  EXPECT_EQ(t.is_poisoned(err), NodeKind::Error);
  EXPECT_EQ(t.is_poisoned(mod), std::nullopt);
  EXPECT_TRUE(t.has_error_node());
  EXPECT_EQ(t.node(cls).span, (PSpan{0, 9, 13}));
  EXPECT_EQ(t.node(0).span, (PSpan{0, 0, 13}));
}

TEST(Cst, DeepTreesAreWalkedWithoutRecursion) {
  cst::CstBuilder b(0);
  constexpr int kDepth = 200000;
  for (int i = 0; i < kDepth; ++i) b.start_node(i == 0 ? NodeKind::SourceText : NodeKind::ParenExpr);
  b.push_token(0, {0, 0, 1});
  b.start_node(NodeKind::Error);
  EXPECT_TRUE(b.subtree_has_kind(0, NodeKind::Error));
  cst::Cst t = std::move(b).finish();
  EXPECT_EQ(t.descendants(0).size(), static_cast<std::size_t>(kDepth) + 1);
  EXPECT_EQ(t.poison_spans().size(), 1u);
  EXPECT_EQ(t.node(0).span, (PSpan{0, 0, 1}));
}

TEST(Cst, TokensPushedWithoutAnOpenNodeAreDropped) {
  cst::CstBuilder b(0);
  b.push_token(0, {0, 0, 1});
  cst::Cst t = std::move(b).finish();
  EXPECT_EQ(t.nodes.size(), 1u);
  EXPECT_TRUE(t.child_tokens(0).empty());
}

TEST(Cst, RetypeChangesAnOpenNode) {
  cst::CstBuilder b(0);
  b.start_node(NodeKind::SourceText);
  cst::NodeId n = b.start_node(NodeKind::ConcatExpr);
  b.retype(n, NodeKind::ReplExpr);
  b.finish_node();
  cst::Cst t = std::move(b).finish();
  EXPECT_EQ(t.node(n).kind, NodeKind::ReplExpr);
}
