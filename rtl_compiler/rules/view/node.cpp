#include "rtl_compiler/rules/view/node.hpp"

#include "rtl_compiler/sem/const_eval.hpp"

namespace quor_rtl_compiler::rules::view {

namespace {

using K = cst::NodeKind;

bool is_bound_kind(K k) { return cst::is_expr_kind(k) && k != K::RangeSelect && k != K::ArgList; }

std::optional<std::pair<NodeId, NodeId>> compute_pair(const cst::Cst& tree, NodeId node) {
  const auto kids = sem::child_nodes(tree, node);
  if (kids.size() < 2 || tree.node(kids[1]).kind != K::RangeSelect) return std::nullopt;
  return std::pair{kids[0], kids[1]};
}

}  // namespace

bool NodeView::is_conditional() const {
  const cst::Cst& t = ctx_->tree();
  for (auto p = t.node(node_).parent_id(); p; p = t.node(*p).parent_id()) {
    switch (t.node(*p).kind) {
      case K::GenerateIf: case K::GenerateCase: case K::IfStmt: case K::CaseStmt: case K::CaseItem:
      case K::CaseDefault: case K::WhileStmt: case K::RepeatStmt: case K::TernaryExpr:
        return true;
      default:
        break;
    }
  }
  return false;
}

std::optional<PartSelectFacts> NodeView::part_select() const {
  std::optional<std::pair<NodeId, NodeId>> pair;
  if (facts_ != nullptr) {
    ++facts_->calls;
    if (facts_->part_select) {
      ++facts_->cache_hits;
    } else {
      ++facts_->cache_misses;
      facts_->part_select = compute_pair(ctx_->tree(), node_);
    }
    pair = *facts_->part_select;
  } else {
    pair = compute_pair(ctx_->tree(), node_);
  }
  if (!pair) return std::nullopt;
  return PartSelectFacts(*ctx_, pair->first, pair->second, facts_);
}

std::optional<std::pair<NodeId, NodeId>> part_select_bounds(const cst::Cst& tree, NodeId range) {
  std::optional<NodeId> left;
  for (NodeId c : sem::child_nodes(tree, range)) {
    if (!is_bound_kind(tree.node(c).kind)) continue;
    if (!left) {
      left = c;
    } else {
      return std::pair{*left, c};
    }
  }
  return std::nullopt;
}

std::optional<std::pair<NodeId, NodeId>> PartSelectFacts::bounds() const {
  if (facts_ == nullptr) return part_select_bounds(ctx_->tree(), range_);
  if (!facts_->bounds) facts_->bounds = part_select_bounds(ctx_->tree(), range_);
  return *facts_->bounds;
}

std::optional<std::pair<sem::i128, sem::i128>> PartSelectFacts::bound_values() const {
  auto compute = [&]() -> std::optional<std::pair<sem::i128, sem::i128>> {
    const auto b = bounds();
    if (!b) return std::nullopt;
    const auto l = sem::const_eval::eval(ctx_->view(), b->first, 0);
    if (!l) return std::nullopt;
    const auto r = sem::const_eval::eval(ctx_->view(), b->second, 0);
    if (!r) return std::nullopt;
    return std::pair{l->value, r->value};
  };
  if (facts_ == nullptr) return compute();
  if (!facts_->bound_values) facts_->bound_values = compute();
  return *facts_->bound_values;
}

}  // namespace quor_rtl_compiler::rules::view
