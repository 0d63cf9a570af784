#include "rtl_compiler/sem/loops.hpp"

#include <algorithm>

#include "rtl_compiler/sem/const_eval.hpp"

namespace quor_rtl_compiler::sem::loops {

using cst::NodeKind;
using lex::Punct;
using lex::TokenKind;

namespace {

std::optional<i128> value_of(const SemView& view, NodeId node) {
  auto v = const_eval::eval(view, node, 0);
  return v ? std::optional<i128>(v->value) : std::nullopt;
}

// Punctuators among the node's direct tokens, in order.
std::vector<Punct> puncts(const SemView& view, NodeId node) {
  std::vector<Punct> out;
  for (TokenId t : direct_tokens(*view.cst, *view.tokens, node)) {
    const lex::Token& tok = view.tokens->tokens.at(t);
    if (tok.kind == TokenKind::Punct && tok.punct() != Punct::Error) out.push_back(tok.punct());
  }
  return out;
}

bool first_child_names(const SemView& view, NodeId node, std::string_view name) {
  const auto kids = child_nodes(*view.cst, node);
  if (kids.empty() || view.cst->node(kids[0]).kind != NodeKind::NameRef) return false;
  auto id = ident_of(view, kids[0]);
  return id && *id == name;
}

}  // namespace

std::optional<std::string> ident_of(const SemView& view, NodeId node) {
  return direct_ident(*view.src, *view.tokens, *view.cst, node);
}

std::optional<NodeId> for_body(const cst::Cst& tree, NodeId for_node) {
  const auto kids = child_nodes(tree, for_node);
  if (kids.size() != 4) return std::nullopt;
  return kids[3];
}

std::optional<std::pair<std::string, i128>> for_init(const SemView& view, NodeId init) {
  const cst::Cst& tree = *view.cst;
  switch (tree.node(init).kind) {
    case NodeKind::VarDecl: {
      auto decl = tree.first_child_of(init, NodeKind::VarDeclarator);
      if (!decl) return std::nullopt;
      auto name = ident_of(view, *decl);
      if (!name) return std::nullopt;
      const auto exprs = child_exprs(tree, *decl);
      if (exprs.empty()) return std::nullopt;
      auto v = value_of(view, exprs[0]);
      if (!v) return std::nullopt;
      return std::make_pair(std::move(*name), *v);
    }
    case NodeKind::ExprStmt: {
      const auto kids = child_nodes(tree, init);
      if (kids.size() < 2 || tree.node(kids[0]).kind != NodeKind::NameRef) return std::nullopt;
      const auto p = puncts(view, init);
      if (std::find(p.begin(), p.end(), Punct::Assign) == p.end()) return std::nullopt;
      auto name = ident_of(view, kids[0]);
      if (!name) return std::nullopt;
      auto v = value_of(view, kids[1]);
      if (!v) return std::nullopt;
      return std::make_pair(std::move(*name), *v);
    }
    default:
      return std::nullopt;
  }
}

std::optional<i128> step_value(const SemView& view, NodeId step, std::string_view name, i128 v, bool allow_shift) {
  const cst::Cst& tree = *view.cst;
  if (tree.node(step).kind != NodeKind::ExprStmt || !first_child_names(view, step, name)) return std::nullopt;
  const auto p = puncts(view, step);
  if (p.empty()) return std::nullopt;
  const auto kids = child_nodes(tree, step);
  auto operand = [&]() -> std::optional<i128> {
    if (kids.size() < 2) return std::nullopt;
    return value_of(view, kids[1]);
  };
  i128 out = 0;
  switch (p[0]) {
    case Punct::PlusPlus:
      if (__builtin_add_overflow(v, static_cast<i128>(1), &out)) return std::nullopt;
      return out;
    case Punct::MinusMinus:
      if (__builtin_sub_overflow(v, static_cast<i128>(1), &out)) return std::nullopt;
      return out;
    case Punct::Assign:
      return operand();
    case Punct::PlusAssign: {
      auto r = operand();
      if (!r || __builtin_add_overflow(v, *r, &out)) return std::nullopt;
      return out;
    }
    case Punct::MinusAssign: {
      auto r = operand();
      if (!r || __builtin_sub_overflow(v, *r, &out)) return std::nullopt;
      return out;
    }
    case Punct::StarAssign: {
      auto r = operand();
      if (!r || __builtin_mul_overflow(v, *r, &out)) return std::nullopt;
      return out;
    }
    case Punct::ShlAssign: {
      if (!allow_shift) return std::nullopt;
      auto r = operand();
      if (!r || *r < 0 || *r > 126) return std::nullopt;
      // Bits shifted out are lost, as in the hardware the loop describes.
      return static_cast<i128>(static_cast<u128>(v) << static_cast<unsigned>(*r));
    }
    default:
      return std::nullopt;
  }
}

std::expected<Values, std::string_view> for_values(const SemView& view, NodeId for_node) {
  const auto kids = child_nodes(*view.cst, for_node);
  if (kids.size() != 4) return std::unexpected(kBadHeader);
  auto init = for_init(view, kids[0]);
  if (!init) return std::unexpected(kBadInit);
  Values out;
  out.name = std::move(init->first);
  out.header = {kids[0], kids[2]};
  out.body = kids[3];
  i128 v = init->second;
  // The caller's overrides without the loop variable, then the variable
  // itself, which therefore hides any outer binding of its name.
  std::vector<std::pair<std::string, i128>> overrides;
  for (const auto& o : view.overrides) {
    if (o.first != out.name) overrides.push_back(o);
  }
  overrides.emplace_back(out.name, v);
  SemView trip = view;
  trip.overrides = overrides;
  for (;;) {
    overrides.back().second = v;
    auto cond = value_of(trip, kids[1]);
    if (!cond) return std::unexpected(kBadCond);
    if (*cond == 0) {
      if (out.values.empty()) return std::unexpected(kZeroTrips);
      return out;
    }
    if (out.values.size() >= kMaxValues) return std::unexpected(kTooMany);
    out.values.push_back(v);
    auto next = step_value(trip, kids[2], out.name, v, false);
    if (!next) return std::unexpected(kBadStep);
    if (*next == v) return std::unexpected(kStuckStep);
    v = *next;
  }
}

std::expected<Bounded, std::string_view> for_trips(const SemView& view, NodeId for_node) {
  auto v = for_values(view, for_node);
  if (!v) return std::unexpected(v.error());
  return Bounded{std::move(v->name), v->header, v->body, static_cast<std::uint64_t>(v->values.size())};
}

bool body_assigns_control_var(const SemView& view, NodeId for_node) {
  const cst::Cst& tree = *view.cst;
  const auto kids = child_nodes(tree, for_node);
  if (kids.size() != 4) return true;
  auto init = for_init(view, kids[0]);
  if (!init) return true;
  for (NodeId d : tree.descendants(kids[3])) {
    const NodeKind k = tree.node(d).kind;
    if (k != NodeKind::BlockingAssign && k != NodeKind::NonBlockingAssign && k != NodeKind::ExprStmt) continue;
    if (first_child_names(view, d, init->first)) return true;
  }
  return false;
}

}  // namespace quor_rtl_compiler::sem::loops
