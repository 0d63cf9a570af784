#include "rtl_compiler/rules/model/lvalue.hpp"

#include <optional>

#include "rtl_compiler/rules/model/tokens.hpp"

namespace quor_rtl_compiler::rules::model::lvalue {

namespace {

std::optional<cst::NodeId> first_child_node(const cst::Cst& tree, cst::NodeId node) {
  for (const cst::Child& c : tree.child_tokens(node)) {
    if (c.is_node()) return c.id;
  }
  return std::nullopt;
}

}  // namespace

LValue lvalue_of(const source::SourceMap& src, const lex::TokenStream& toks, const cst::Cst& tree,
                 cst::NodeId node) {
  using K = cst::NodeKind;
  const K kind = tree.node(node).kind;
  LValue::Kind out;
  if (kind == K::SelectExpr || kind == K::RangeSelect || kind == K::MemberExpr) {
    out = LValue::Kind::Part;
  } else if (kind == K::NameRef) {
    out = LValue::Kind::Whole;
  } else {
    return LValue::unresolved();
  }
  auto id = tokens::first_ident(src, toks, tree, node);
  if (!id) return LValue::unresolved();
  return LValue{out, std::move(id->text), id->span};
}

LValue assign_target(const source::SourceMap& src, const lex::TokenStream& toks, const cst::Cst& tree,
                     cst::NodeId node) {
  auto target = first_child_node(tree, node);
  if (!target) return LValue::unresolved();
  // Some assignments parse as one binary expression; its left operand is the target.
  if (tree.node(*target).kind == cst::NodeKind::BinaryExpr) {
    target = first_child_node(tree, *target);
    if (!target) return LValue::unresolved();
  }
  return lvalue_of(src, toks, tree, *target);
}

}  // namespace quor_rtl_compiler::rules::model::lvalue
