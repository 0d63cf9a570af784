#include "rtl_compiler/sem/mod.hpp"

#include "rtl_compiler/sem/width.hpp"

namespace quor_rtl_compiler::sem {

using cst::NodeKind;
using lex::Punct;
using lex::TokenKind;

namespace {

// Unicode white space that may surround a node's text.
std::size_t space_len_front(std::string_view s) {
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && s.size() >= 2 && (static_cast<unsigned char>(s[1]) == 0x85 || static_cast<unsigned char>(s[1]) == 0xA0)) return 2;
  if (c == 0xE1 && s.substr(0, 3) == "\xE1\x9A\x80") return 3;
  if (c == 0xE2 && s.size() >= 3) {
    const auto b1 = static_cast<unsigned char>(s[1]);
    const auto b2 = static_cast<unsigned char>(s[2]);
    if (b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) return 3;
    if (b1 == 0x81 && b2 == 0x9F) return 3;
  }
  if (s.substr(0, 3) == "\xE3\x80\x80") return 3;
  return 0;
}

std::size_t space_len_back(std::string_view s) {
  for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
    std::string_view tail = s.substr(s.size() - n);
    if (space_len_front(tail) == n) return n;
  }
  return 0;
}

}  // namespace

std::string_view SemView::node_text(NodeId node) const {
  std::string_view s = src->pspan_text(cst->node(node).span);
  while (std::size_t n = space_len_front(s)) s.remove_prefix(n);
  while (std::size_t n = space_len_back(s)) s.remove_suffix(n);
  return s;
}

Width SemView::lvalue_width(NodeId node) const { return width::self_type(*this, node, 0).width(); }

bool is_sem_expr_kind(NodeKind k) {
  return cst::is_expr_kind(k) && k != NodeKind::RangeSelect && k != NodeKind::ArgList;
}

std::vector<TokenId> direct_tokens(const cst::Cst& tree, const lex::TokenStream& tokens, NodeId node) {
  std::vector<TokenId> out;
  for (const cst::Child& c : tree.child_tokens(node)) {
    if (!c.is_token() || lex::is_trivia(tokens.tokens.at(c.id).kind)) continue;
    if (out.empty()) out.reserve(4);
    out.push_back(c.id);
  }
  return out;
}

std::vector<NodeId> child_nodes(const cst::Cst& tree, NodeId node) {
  std::vector<NodeId> out;
  for (const cst::Child& c : tree.child_tokens(node)) {
    if (c.is_node()) out.push_back(c.id);
  }
  return out;
}

std::vector<NodeId> child_exprs(const cst::Cst& tree, NodeId node) {
  std::vector<NodeId> out;
  for (const cst::Child& c : tree.child_tokens(node)) {
    if (!c.is_node() || !is_sem_expr_kind(tree.node(c.id).kind)) continue;
    if (out.empty()) out.reserve(4);
    out.push_back(c.id);
  }
  return out;
}

std::optional<std::string> direct_ident(const source::SourceMap& src, const lex::TokenStream& tokens,
                                        const cst::Cst& tree, NodeId node) {
  for (const cst::Child& c : tree.child_tokens(node)) {
    if (c.is_token() && tokens.tokens.at(c.id).kind == TokenKind::Ident) return std::string(tokens.text(src, c.id));
  }
  return std::nullopt;
}

std::optional<TokenId> first_ident_token(std::span<const TokenId> toks, const lex::TokenStream& tokens) {
  for (TokenId t : toks) {
    if (tokens.tokens.at(t).kind == TokenKind::Ident) return t;
  }
  return std::nullopt;
}

bool is_context_independent(const cst::Cst& tree, NodeId node) {
  switch (tree.node(node).kind) {
    case NodeKind::ConcatExpr:
    case NodeKind::ReplExpr:
    case NodeKind::SelectExpr:
    case NodeKind::MemberExpr:
    case NodeKind::NameRef:
    case NodeKind::ScopedName:
      return true;
    case NodeKind::ParenExpr: {
      auto kids = child_exprs(tree, node);
      return !kids.empty() && is_context_independent(tree, kids.front());
    }
    default:
      return false;
  }
}

std::optional<CallArgs> actual_args(const source::SourceMap& src, const lex::TokenStream& tokens,
                                    const cst::Cst& tree, NodeId arglist) {
  CallArgs::Positional positional;
  CallArgs::Named named;
  bool started = false;
  bool is_named = false;
  bool awaiting_name = false;
  bool seen_comma = false;
  std::optional<std::string> name;
  std::optional<NodeId> expr;

  auto complete = [&]() -> bool {
    if (!started || awaiting_name) return false;
    if (is_named) {
      if (!expr || !positional.empty() || !name || named.contains(*name)) return false;
      named.emplace(*name, *expr);
    } else {
      if (!expr || !named.empty()) return false;
      positional.push_back(*expr);
    }
    started = false;
    is_named = false;
    name.reset();
    expr.reset();
    return true;
  };

  for (const cst::Child& c : tree.child_tokens(arglist)) {
    if (c.is_node()) {
      if (!is_sem_expr_kind(tree.node(c.id).kind) || expr || awaiting_name) return std::nullopt;
      started = true;
      expr = c.id;
      continue;
    }
    const lex::Token& t = tokens.tokens.at(c.id);
    if (lex::is_trivia(t.kind) || t.is(Punct::LParen) || t.is(Punct::RParen)) continue;
    if (t.is(Punct::Dot)) {
      if (started) return std::nullopt;
      started = true;
      is_named = true;
      awaiting_name = true;
      continue;
    }
    if (t.kind == TokenKind::Ident) {
      if (!awaiting_name) return std::nullopt;
      name = std::string(tokens.text(src, c.id));
      awaiting_name = false;
      continue;
    }
    if (t.is(Punct::Comma)) {
      seen_comma = true;
      if (!complete()) return std::nullopt;
      continue;
    }
    return std::nullopt;
  }
  if (started) {
    if (!complete()) return std::nullopt;
  } else if (seen_comma) {
    return std::nullopt;
  }
  CallArgs out;
  if (!named.empty()) {
    out.args = std::move(named);
  } else {
    out.args = std::move(positional);
  }
  return out;
}

std::optional<std::vector<NodeId>> CallArgs::ordered(std::span<const std::string> formals) const {
  if (const auto* p = positional()) {
    if (p->size() != formals.size()) return std::nullopt;
    return *p;
  }
  const auto& n = *named();
  if (n.size() != formals.size()) return std::nullopt;
  std::vector<NodeId> out;
  out.reserve(formals.size());
  for (const std::string& f : formals) {
    auto it = n.find(f);
    if (it == n.end()) return std::nullopt;
    out.push_back(it->second);
  }
  return out;
}

void assertion_region_nodes(const cst::Cst& tree, std::span<const NodeId> nodes, std::set<NodeId>& out) {
  for (NodeId n : nodes) {
    const NodeKind k = tree.node(n).kind;
    if (k != NodeKind::PropertyDecl && k != NodeKind::SequenceDecl && k != NodeKind::ActionBlock) continue;
    for (NodeId d : tree.descendants(n)) out.insert(d);
  }
}

std::vector<NodeId> declarators_with_span(std::vector<NodeId> nodes, const cst::Cst& tree, source::PSpan span) {
  std::size_t keep = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const cst::Node& n = tree.node(nodes[i]);
    if (n.kind == NodeKind::VarDeclarator && n.span == span) nodes[keep++] = nodes[i];
  }
  nodes.resize(keep);
  return nodes;
}

}  // namespace quor_rtl_compiler::sem
