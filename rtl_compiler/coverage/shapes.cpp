#include "rtl_compiler/coverage/shapes.hpp"

#include <algorithm>
#include <string_view>

#include "rtl_compiler/coverage/detail/syntax.hpp"

namespace quor_rtl_compiler::coverage {

using namespace detail;

bool TokenKindSpec::matches(const lex::Token& t) const {
  if (t.kind != kind) return false;
  switch (kind) {
    case lex::TokenKind::Keyword: return t.keyword == keyword;
    case lex::TokenKind::Punct: return t.punct() == punct;
    case lex::TokenKind::Number: return t.number_kind() == number;
    default: return true;
  }
}

bool is_coverage_expr_kind(NodeKind k) {
  return cst::is_expr_kind(k) && k != NodeKind::RangeSelect && k != NodeKind::ArgList;
}

bool is_procedural_item_kind(NodeKind k) {
  switch (k) {
    case NodeKind::ParamDecl: case NodeKind::LabeledItem: case NodeKind::ForeachStmt: case NodeKind::WaitStmt:
    case NodeKind::EventTriggerStmt: case NodeKind::ForkStmt: case NodeKind::DisableForkStmt: case NodeKind::NetDecl:
    case NodeKind::VarDecl: case NodeKind::TypedefDecl: case NodeKind::StmtBlock: case NodeKind::IfStmt:
    case NodeKind::CaseStmt: case NodeKind::ForStmt: case NodeKind::WhileStmt: case NodeKind::RepeatStmt:
    case NodeKind::ForeverStmt: case NodeKind::BlockingAssign: case NodeKind::NonBlockingAssign:
    case NodeKind::ExprStmt: case NodeKind::NullStmt: case NodeKind::DelayStmt: case NodeKind::ConcurrentAssert:
    case NodeKind::ImmediateAssert:
      return true;
    default: return false;
  }
}

bool subtree_clean(const cst::Cst& t, NodeId n) {
  for (NodeId d : t.descendants(n)) {
    const NodeKind k = t.node(d).kind;
    if (k == NodeKind::Error || k == NodeKind::Unsupported) return false;
  }
  return true;
}

bool subtree_error_free(const cst::Cst& t, NodeId n) {
  for (NodeId d : t.descendants(n)) {
    if (t.node(d).kind == NodeKind::Error) return false;
  }
  return true;
}

bool direct_has_kind(const cst::Cst& t, const lex::TokenStream& ts, NodeId n, const TokenKindSpec& k) {
  for (const cst::Child& c : t.child_tokens(n)) {
    if (c.is_token() && k.matches(ts.tokens[c.id])) return true;
  }
  return false;
}

std::uint32_t direct_token_count(const cst::Cst& t, const lex::TokenStream& ts, NodeId n, const TokenKindSpec& k) {
  std::uint32_t count = 0;
  for (const cst::Child& c : t.child_tokens(n)) {
    if (c.is_token() && k.matches(ts.tokens[c.id])) ++count;
  }
  return count;
}

std::uint32_t direct_child_expr_count(const cst::Cst& t, NodeId n) {
  std::uint32_t count = 0;
  for (const cst::Child& c : t.child_tokens(n)) {
    if (c.is_node() && is_coverage_expr_kind(t.node(c.id).kind)) ++count;
  }
  return count;
}

std::vector<TokenId> subtree_significant_token_ids(const cst::Cst& t, const lex::TokenStream& ts, NodeId n) {
  std::vector<TokenId> ids;
  for (NodeId d : t.descendants(n)) {
    for (const cst::Child& c : t.child_tokens(d)) {
      if (c.is_token()) ids.push_back(c.id);
    }
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::erase_if(ids, [&](TokenId id) { return lex::is_trivia(ts.tokens[id].kind); });
  return ids;
}

namespace {

enum class Pending : std::uint8_t { None, Valid, Invalid };

void update_pending(Pending& p, bool valid) {
  if (p == Pending::Invalid) return;
  p = valid ? Pending::Valid : Pending::Invalid;
}

bool first_group(const cst::Cst& t, const lex::TokenStream& ts, NodeId n, std::uint32_t from) {
  const std::vector<bool> g = statement_groups(t, ts, n, from);
  return !g.empty() && g[0];
}

// The largest end offset among the node's direct ")" tokens.
std::uint32_t last_close_end(const cst::Cst& t, const lex::TokenStream& ts, NodeId n) {
  std::uint32_t end = 0;
  for (const cst::Child& c : t.child_tokens(n)) {
    if (c.is_token() && ts.tokens[c.id].is(lex::Punct::RParen)) end = std::max(end, ts.tokens[c.id].span.end);
  }
  return end;
}

bool subtree_has_expr(const cst::Cst& t, NodeId n, bool include_self = true) {
  for (NodeId d : t.descendants(n)) {
    if (!include_self && d == n) continue;
    if (is_coverage_expr_kind(t.node(d).kind)) return true;
  }
  return false;
}

bool is_bracket_open(const lex::Token& tk) {
  return tk.is(lex::Punct::LParen) || tk.is(lex::Punct::LBracket) || tk.is(lex::Punct::LBrace);
}
bool is_bracket_close(const lex::Token& tk) {
  return tk.is(lex::Punct::RParen) || tk.is(lex::Punct::RBracket) || tk.is(lex::Punct::RBrace);
}
lex::Punct closer_of(lex::Punct open) {
  switch (open) {
    case lex::Punct::LParen: return lex::Punct::RParen;
    case lex::Punct::LBracket: return lex::Punct::RBracket;
    case lex::Punct::LBrace: return lex::Punct::RBrace;
    case lex::Punct::AttrOpen: return lex::Punct::AttrClose;
    default: return lex::Punct::Error;
  }
}

// One "[" X "]" step at position i (on "["): X a single identifier or number.
bool index_step(const lex::TokenStream& ts, const std::vector<TokenId>& T, std::size_t& i) {
  const lex::Token& x = ts.tokens[T[i + 1]];
  if (x.kind != lex::TokenKind::Ident && x.kind != lex::TokenKind::Number) return false;
  if (!ts.tokens[T[i + 2]].is(lex::Punct::RBracket)) return false;
  i += 3;
  return true;
}

bool procedural_item_impl(const cst::Cst& t, const lex::TokenStream& ts, NodeId n);

}  // namespace

bool hierarchical_path_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId n) {
  const std::vector<TokenId> T = subtree_significant_token_ids(t, ts, n);
  if (T.empty()) return false;
  const lex::Token& root = ts.tokens[T[0]];
  bool ident_root = root.kind == lex::TokenKind::Ident;
  if (!ident_root && !root.is_kw(kw("this")) && !root.is_kw(kw("super")) && root.kind != lex::TokenKind::SysIdent) {
    return false;
  }
  if (!ident_root && T.size() == 1) return false;
  bool scope_allowed = ident_root;
  bool first = true;
  std::size_t i = 1;
  while (i < T.size()) {
    const lex::Token& tk = ts.tokens[T[i]];
    if (tk.is(lex::Punct::ColonColon)) {
      if (!scope_allowed || i + 1 >= T.size() || ts.tokens[T[i + 1]].kind != lex::TokenKind::Ident) return false;
      i += 2;
    } else if (tk.is(lex::Punct::Dot)) {
      if (i + 1 >= T.size() || ts.tokens[T[i + 1]].kind != lex::TokenKind::Ident) return false;
      scope_allowed = false;
      i += 2;
    } else if (tk.is(lex::Punct::LBracket)) {
      if (!ident_root && first) return false;
      if (i + 2 >= T.size()) return false;
      if (!index_step(ts, T, i)) return false;
      scope_allowed = false;
    } else {
      return false;
    }
    first = false;
  }
  return true;
}

bool balanced_parenthesized_tail(const lex::TokenStream& ts, std::span<const TokenId> toks) {
  if (toks.size() < 3) return false;
  if (!ts.tokens[toks.front()].is(lex::Punct::LParen) || !ts.tokens[toks.back()].is(lex::Punct::RParen)) return false;
  std::vector<lex::Punct> stack;
  for (std::size_t i = 0; i < toks.size(); ++i) {
    const lex::Token& tk = ts.tokens[toks[i]];
    if (is_bracket_open(tk)) {
      stack.push_back(closer_of(tk.punct()));
    } else if (is_bracket_close(tk)) {
      if (stack.empty() || stack.back() != tk.punct()) return false;
      stack.pop_back();
      if (stack.empty() && i + 1 != toks.size()) return false;   // the first "(" closes at the end
    }
  }
  return stack.empty();
}

bool balanced_delimited_tail(const lex::TokenStream& ts, std::span<const TokenId> toks) {
  if (toks.size() < 2) return false;
  if (!ts.tokens[toks.front()].is(lex::Punct::LBrace) || !ts.tokens[toks.back()].is(lex::Punct::RBrace)) return false;
  std::vector<lex::Punct> stack;
  for (TokenId id : toks) {
    const lex::Token& tk = ts.tokens[id];
    if (is_bracket_open(tk)) {
      stack.push_back(closer_of(tk.punct()));
    } else if (is_bracket_close(tk)) {
      if (stack.empty() || stack.back() != tk.punct()) return false;
      stack.pop_back();
    }
  }
  return stack.empty();
}

namespace {

// The groups, taking `deferred` (a node the caller checks itself) as valid.
std::vector<bool> statement_groups_deferring(const cst::Cst& t, const lex::TokenStream& ts, NodeId n,
                                             std::uint32_t start, NodeId deferred) {
  std::vector<bool> out;
  Pending p = Pending::None;
  for (NodeId c : child_nodes(t, n)) {
    const cst::Node& node = t.node(c);
    if (node.span.start < start) continue;
    if (node.kind == NodeKind::EventControl) {
      update_pending(p, event_control_shape_valid(t, ts, c));
    } else if (is_procedural_item_kind(node.kind)) {
      const bool v = c == deferred || procedural_item_shape_valid(t, ts, c);
      out.push_back(p == Pending::None ? v : (p == Pending::Valid && v));
      p = Pending::None;
    } else if (node.kind == NodeKind::Error || node.kind == NodeKind::Unsupported) {
      out.push_back(p == Pending::None ? true : p == Pending::Valid);
      p = Pending::None;
    }
  }
  if (p != Pending::None) out.push_back(false);
  return out;
}

}  // namespace

std::vector<bool> statement_groups(const cst::Cst& t, const lex::TokenStream& ts, NodeId n, std::uint32_t start) {
  return statement_groups_deferring(t, ts, n, start, cst::kNoNode);
}

bool procedural_list_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId n) {
  Pending p = Pending::None;
  for (NodeId c : child_nodes(t, n)) {
    const NodeKind k = t.node(c).kind;
    if (k == NodeKind::EventControl) {
      update_pending(p, event_control_shape_valid(t, ts, c));
    } else if (k == NodeKind::AttrSpec) {
      continue;
    } else if (is_procedural_item_kind(k)) {
      if (p == Pending::Invalid || !procedural_item_shape_valid(t, ts, c)) return false;
      p = Pending::None;
    } else if (k == NodeKind::Error || k == NodeKind::Unsupported) {
      p = Pending::None;
    } else {
      return false;
    }
  }
  return p == Pending::None;
}

bool procedural_item_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId n) {
  return procedural_item_impl(t, ts, n);
}

namespace {

bool repeat_like(const cst::Cst& t, const lex::TokenStream& ts, NodeId n, lex::KeywordCode head) {
  return has_p(t, ts, n, lex::Punct::RParen) && has_kw(t, ts, n, head) && has_p(t, ts, n, lex::Punct::LParen) &&
         direct_child_expr_count(t, n) >= 1 && first_group(t, ts, n, last_close_end(t, ts, n));
}

bool fork_tokens_valid(const lex::TokenStream& ts, const std::vector<TokenId>& s) {
  auto is_join = [&](std::size_t i) {
    const lex::Token& tk = ts.tokens[s[i]];
    return tk.is_kw(kw("join")) || tk.is_kw(kw("join_any")) || tk.is_kw(kw("join_none"));
  };
  auto label_at = [&](std::size_t i) {
    return i + 1 < s.size() && ts.tokens[s[i]].is(lex::Punct::Colon) && ts.tokens[s[i + 1]].kind == lex::TokenKind::Ident;
  };
  if (s.empty() || !ts.tokens[s[0]].is_kw(kw("fork"))) return false;
  std::size_t i = 1;
  if (label_at(i)) i += 2;
  if (i >= s.size() || !is_join(i)) return false;
  ++i;
  if (label_at(i)) i += 2;
  return i == s.size();
}

bool procedural_item_impl(const cst::Cst& t, const lex::TokenStream& ts, NodeId n) {
  using P = lex::Punct;
  const NodeKind k = t.node(n).kind;
  switch (k) {
    case NodeKind::ParamDecl: {
      bool any = false;
      for (NodeId c : child_nodes(t, n)) {
        if (t.node(c).kind != NodeKind::ParamDeclItem) continue;
        any = true;
        if (!direct_has_kind(t, ts, c, TokenKindSpec::cat(lex::TokenKind::Ident))) return false;
      }
      return any && has_p(t, ts, n, P::Semi);
    }
    case NodeKind::LabeledItem: return has_p(t, ts, n, P::Colon) && first_group(t, ts, n, 0);
    case NodeKind::ForeachStmt: {
      auto h = t.first_child_of(n, NodeKind::ForeachHeader);
      if (!h || !has_kw(t, ts, n, kw("foreach"))) return false;
      if (!has_p(t, ts, *h, P::LParen) || !has_p(t, ts, *h, P::RParen) || !has_p(t, ts, *h, P::LBracket) ||
          !has_p(t, ts, *h, P::RBracket)) {
        return false;
      }
      auto arr = t.first_child_of(*h, NodeKind::ForeachArray);
      if (!arr || !hierarchical_path_shape_valid(t, ts, *arr)) return false;
      bool any_index = false, any_ident = false;
      for (NodeId c : child_nodes(t, *h)) {
        if (t.node(c).kind != NodeKind::ForeachIndex) continue;
        any_index = true;
        for (TokenId id : direct_significant(t, ts, c)) {
          if (ts.tokens[id].kind != lex::TokenKind::Ident) return false;
          any_ident = true;
        }
      }
      return any_index && any_ident && subtree_clean(t, *h) && first_group(t, ts, n, t.node(*h).span.end);
    }
    case NodeKind::WaitStmt:
      if (has_kw(t, ts, n, kw("fork"))) return has_kw(t, ts, n, kw("wait")) && has_p(t, ts, n, P::Semi);
      return repeat_like(t, ts, n, kw("wait"));
    case NodeKind::EventTriggerStmt: {
      if (!has_p(t, ts, n, P::Arrow) || !has_p(t, ts, n, P::Semi)) return false;
      std::vector<NodeId> exprs;
      for (NodeId c : child_nodes(t, n)) {
        if (is_coverage_expr_kind(t.node(c).kind)) exprs.push_back(c);
      }
      return exprs.size() == 1 && hierarchical_path_shape_valid(t, ts, exprs[0]) && subtree_clean(t, n);
    }
    case NodeKind::ForkStmt:
      return fork_tokens_valid(ts, direct_significant(t, ts, n)) && subtree_clean(t, n) &&
             procedural_list_shape_valid(t, ts, n);
    case NodeKind::DisableForkStmt: {
      const std::vector<TokenId> s = direct_significant(t, ts, n);
      return s.size() == 3 && ts.tokens[s[0]].is_kw(kw("disable")) && ts.tokens[s[1]].is_kw(kw("fork")) &&
             ts.tokens[s[2]].is(P::Semi);
    }
    case NodeKind::NetDecl:
    case NodeKind::VarDecl:
      return t.first_child_of(n, NodeKind::VarDeclarator).has_value() && has_p(t, ts, n, P::Semi);
    case NodeKind::TypedefDecl:
      return direct_has_kind(t, ts, n, TokenKindSpec::cat(lex::TokenKind::Ident)) && has_p(t, ts, n, P::Semi);
    case NodeKind::StmtBlock:
      return has_kw(t, ts, n, kw("begin")) && has_kw(t, ts, n, kw("end")) && procedural_list_shape_valid(t, ts, n);
    case NodeKind::IfStmt: {
      // An else-if chain is checked link by link in a loop, so that a long
      // chain costs no stack: each link's else-branch IfStmt is taken as
      // valid by its own link and checked as the next one.
      for (NodeId cur = n;;) {
        if (!has_p(t, ts, cur, P::RParen) || !has_kw(t, ts, cur, kw("if")) || !has_p(t, ts, cur, P::LParen) ||
            direct_child_expr_count(t, cur) < 1) {
          return false;
        }
        const bool has_else = has_kw(t, ts, cur, kw("else"));
        NodeId next = cst::kNoNode;
        if (has_else) {
          for (NodeId c : child_nodes(t, cur)) {
            if (is_procedural_item_kind(t.node(c).kind)) next = c;
          }
          if (next != cst::kNoNode && t.node(next).kind != NodeKind::IfStmt) next = cst::kNoNode;
        }
        const std::vector<bool> g = statement_groups_deferring(t, ts, cur, last_close_end(t, ts, cur), next);
        if (!has_else) return !g.empty() && g[0];
        if (!(g.size() >= 2 && g[0] && g[1])) return false;
        if (next == cst::kNoNode) return true;
        cur = next;
      }
    }
    case NodeKind::CaseStmt: {
      if (!has_kw(t, ts, n, kw("case")) && !has_kw(t, ts, n, kw("casex")) && !has_kw(t, ts, n, kw("casez"))) {
        return false;
      }
      if (!has_p(t, ts, n, P::LParen) || !has_p(t, ts, n, P::RParen) || !has_kw(t, ts, n, kw("endcase")) ||
          direct_child_expr_count(t, n) < 1) {
        return false;
      }
      for (NodeId c : child_nodes(t, n)) {
        const NodeKind ck = t.node(c).kind;
        if (ck == NodeKind::CaseItem) {
          if (direct_child_expr_count(t, c) < 1 || !has_p(t, ts, c, P::Colon) || !first_group(t, ts, c, 0)) {
            return false;
          }
        } else if (ck == NodeKind::CaseDefault) {
          if (!first_group(t, ts, c, 0)) return false;
        }
      }
      return true;
    }
    case NodeKind::ForStmt:
      return has_p(t, ts, n, P::RParen) && has_kw(t, ts, n, kw("for")) && has_p(t, ts, n, P::LParen) &&
             direct_token_count(t, ts, n, TokenKindSpec::p(P::Semi)) > 1 &&
             first_group(t, ts, n, last_close_end(t, ts, n));
    case NodeKind::WhileStmt:
      if (has_kw(t, ts, n, kw("do"))) {
        return has_kw(t, ts, n, kw("while")) && has_p(t, ts, n, P::LParen) && has_p(t, ts, n, P::RParen) &&
               has_p(t, ts, n, P::Semi) && direct_child_expr_count(t, n) >= 1 && first_group(t, ts, n, 0);
      }
      return repeat_like(t, ts, n, kw("while"));
    case NodeKind::RepeatStmt: return repeat_like(t, ts, n, kw("repeat"));
    case NodeKind::ForeverStmt: return has_kw(t, ts, n, kw("forever")) && first_group(t, ts, n, 0);
    case NodeKind::BlockingAssign:
    case NodeKind::NonBlockingAssign: return has_p(t, ts, n, P::Semi) && direct_child_expr_count(t, n) >= 2;
    case NodeKind::ExprStmt:
      return has_p(t, ts, n, P::Semi) &&
             (direct_child_expr_count(t, n) >= 1 || has_kw(t, ts, n, kw("break")) ||
              has_kw(t, ts, n, kw("continue")) || has_kw(t, ts, n, kw("return")));
    case NodeKind::NullStmt: return has_p(t, ts, n, P::Semi);
    case NodeKind::DelayStmt:
      return has_p(t, ts, n, P::Hash) && direct_child_expr_count(t, n) >= 1 && first_group(t, ts, n, 0);
    case NodeKind::ConcurrentAssert: {
      auto spec = t.first_child_of(n, NodeKind::PropertySpec);
      if (!spec) return false;
      auto pe = t.first_child_of(*spec, NodeKind::PropertyExpr);
      return pe && subtree_has_expr(t, *pe) && assertion_has_terminating_action(t, ts, n);
    }
    case NodeKind::ImmediateAssert: {
      std::optional<lex::Token> open, close;
      for (TokenId id : direct_tokens_of(t, n)) {
        const lex::Token& tk = ts.tokens[id];
        if (tk.is(P::LParen) && !open) open = tk;
        if (tk.is(P::RParen)) close = tk;
      }
      if (open && close) {
        bool inside = false;
        for (NodeId c : child_nodes(t, n)) {
          const cst::Node& cn = t.node(c);
          if (is_coverage_expr_kind(cn.kind) && cn.span.start >= open->span.end && cn.span.end <= close->span.start) {
            inside = true;
          }
        }
        return inside && assertion_has_terminating_action(t, ts, n);
      }
      if (!has_p(t, ts, n, P::Hash)) return false;
      bool call = false;
      for (NodeId c : child_nodes(t, n)) {
        if (t.node(c).kind != NodeKind::CallExpr) continue;
        auto args = t.first_child_of(c, NodeKind::ArgList);
        if (args && subtree_has_expr(t, *args)) call = true;
      }
      return call && assertion_has_terminating_action(t, ts, n);
    }
    case NodeKind::Error:
    case NodeKind::Unsupported: return true;
    default: return false;
  }
}

}  // namespace

bool assertion_has_terminating_action(const cst::Cst& t, const lex::TokenStream& ts, NodeId n) {
  if (has_p(t, ts, n, lex::Punct::Semi)) return true;
  auto b = t.first_child_of(n, NodeKind::ActionBlock);
  if (!b) return false;
  const std::vector<bool> g = statement_groups(t, ts, *b, 0);
  std::optional<std::uint32_t> else_start;
  for (TokenId id : direct_tokens_of(t, *b)) {
    if (ts.tokens[id].is_kw(kw("else"))) {
      else_start = ts.tokens[id].span.start;
      break;
    }
  }
  bool two = false;
  if (else_start) {
    for (NodeId c : child_nodes(t, *b)) {
      const cst::Node& cn = t.node(c);
      const bool item = is_procedural_item_kind(cn.kind) || cn.kind == NodeKind::Error ||
                        cn.kind == NodeKind::Unsupported;
      if (item && cn.span.end <= *else_start) two = true;
    }
  }
  if (two) return g.size() >= 2 && g[0] && g[1];
  return !g.empty() && g[0];
}

bool event_control_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId n) {
  using P = lex::Punct;
  if (!has_p(t, ts, n, P::At)) return false;
  if (has_p(t, ts, n, P::Star)) return true;
  if (has_p(t, ts, n, P::AttrOpen)) return has_p(t, ts, n, P::RParen) || has_p(t, ts, n, P::AttrClose);
  const bool v = subtree_has_expr(t, n);
  if (has_p(t, ts, n, P::LParen)) return v && has_p(t, ts, n, P::RParen);
  return v;
}

bool ordinary_nonansi_formal_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId n) {
  return t.first_child_of(n, NodeKind::PortDirection).has_value() &&
         t.first_child_of(n, NodeKind::VarDeclarator).has_value() && has_p(t, ts, n, lex::Punct::Semi) &&
         subtree_clean(t, n);
}

bool update_expr_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, const source::SourceMap& map, NodeId n) {
  using P = lex::Punct;
  const std::vector<TokenId> T = subtree_significant_token_ids(t, ts, n);
  std::optional<std::size_t> op;
  for (std::size_t i = 0; i < T.size(); ++i) {
    const lex::Token& tk = ts.tokens[T[i]];
    if (tk.is(P::PlusPlus) || tk.is(P::MinusMinus)) {
      if (op) return false;
      op = i;
    }
  }
  if (!op) return false;
  std::vector<TokenId> O;
  if (*op == 0) {
    O.assign(T.begin() + 1, T.end());
    if (O.empty()) return false;
  } else {
    if (*op != T.size() - 1) return false;
    O.assign(T.begin(), T.begin() + static_cast<std::ptrdiff_t>(*op));
  }
  const lex::Token& root = ts.tokens[O[0]];
  const bool ident_root = root.kind == lex::TokenKind::Ident;
  const bool special_root = root.is_kw(kw("this")) || root.is_kw(kw("super")) ||
                            (root.kind == lex::TokenKind::SysIdent && ts.text(map, O[0]) == "$root");
  if (!ident_root && !special_root) return false;
  if (special_root && O.size() <= 1) return false;
  bool dotted = false, selected = false;
  std::size_t i = 1;
  while (i < O.size()) {
    const lex::Token& tk = ts.tokens[O[i]];
    if (tk.is(P::ColonColon)) {
      if (!ident_root || dotted || selected) return false;
      if (i + 1 >= O.size() || ts.tokens[O[i + 1]].kind != lex::TokenKind::Ident) return false;
      i += 2;
    } else if (tk.is(P::Dot)) {
      if (i + 1 >= O.size() || ts.tokens[O[i + 1]].kind != lex::TokenKind::Ident) return false;
      dotted = true;
      i += 2;
    } else if (tk.is(P::LBracket)) {
      if (!ident_root && !dotted) return false;
      // The select runs to its matching "]"; a "," directly inside it rejects.
      std::vector<P> stack{P::RBracket};
      bool content = false;
      std::size_t j = i + 1;
      for (; j < O.size() && !stack.empty(); ++j) {
        const lex::Token& x = ts.tokens[O[j]];
        if (is_bracket_open(x)) {
          stack.push_back(closer_of(x.punct()));
        } else if (is_bracket_close(x)) {
          if (stack.back() != x.punct()) return false;
          stack.pop_back();
        } else {
          if (x.is(P::Comma) && stack.size() == 1) return false;
          content = true;
        }
      }
      if (!stack.empty() || !content) return false;
      selected = true;
      i = j;
    } else {
      return false;
    }
  }
  if (!ident_root && !dotted) return false;
  return subtree_clean(t, n);
}

bool with_expr_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, const source::SourceMap& map, NodeId n) {
  using P = lex::Punct;
  const std::vector<TokenId> T = subtree_significant_token_ids(t, ts, n);
  const std::size_t len = T.size();
  std::optional<std::size_t> w;
  for (std::size_t i = 0; i < len; ++i) {
    if (ts.tokens[T[i]].is_kw(kw("with"))) {
      if (w) return false;
      w = i;
    }
  }
  if (!w || *w < 3 || *w + 2 >= len) return false;
  if (!ts.tokens[T[*w + 1]].is(P::LParen) || !ts.tokens[T[len - 1]].is(P::RParen)) return false;
  std::size_t name_at = 0;
  if (ts.tokens[T[*w - 1]].is(P::RParen)) {
    int depth = 0;
    std::optional<std::size_t> k;
    for (std::size_t j = *w; j-- > 0;) {
      const lex::Token& x = ts.tokens[T[j]];
      if (x.is(P::RParen)) ++depth;
      if (x.is(P::LParen) && --depth == 0) {
        k = j;
        break;
      }
    }
    if (!k || *k < 3 || !ts.tokens[T[*k - 2]].is(P::Dot)) return false;
    name_at = *k - 1;
  } else {
    if (!ts.tokens[T[*w - 2]].is(P::Dot)) return false;
    name_at = *w - 1;
  }
  static constexpr std::string_view kMethods[] = {
      "min",     "max",     "find",       "sort",       "rsort",        "unique",          "reverse",
      "shuffle", "find_last", "find_index", "find_first", "unique_index", "find_last_index", "find_first_index"};
  const std::string_view name = ts.text(map, T[name_at]);
  if (std::find(std::begin(kMethods), std::end(kMethods), name) == std::end(kMethods)) return false;
  const lex::Token& with_tok = ts.tokens[T[*w]];
  const lex::Token& open = ts.tokens[T[*w + 1]];
  bool call_before = false, expr_after = false;
  for (NodeId c : child_nodes(t, n)) {
    const cst::Node& cn = t.node(c);
    if (cn.kind == NodeKind::CallExpr && cn.span.end <= with_tok.span.start) call_before = true;
    if (is_coverage_expr_kind(cn.kind) && cn.span.start >= open.span.end) expr_after = true;
  }
  if (!call_before || !expr_after) return false;
  if (!balanced_parenthesized_tail(ts, std::span<const TokenId>(T).subspan(*w + 1))) return false;
  return subtree_clean(t, n);
}

bool randomize_with_expr_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId n) {
  using P = lex::Punct;
  const std::vector<TokenId> T = subtree_significant_token_ids(t, ts, n);
  const std::size_t len = T.size();
  std::optional<std::size_t> w;
  std::size_t withs = 0;
  for (std::size_t i = 0; i < len; ++i) {
    if (ts.tokens[T[i]].is_kw(kw("with"))) {
      if (!w) w = i;
      ++withs;
    }
  }
  if (!w || withs != 1 || *w < 4) return false;
  if (!ts.tokens[T[*w - 1]].is(P::RParen) || *w + 1 >= len || !ts.tokens[T[*w + 1]].is(P::LBrace) ||
      !ts.tokens[T[len - 1]].is(P::RBrace)) {
    return false;
  }
  const lex::Token& with_tok = ts.tokens[T[*w]];
  const lex::Token& brace = ts.tokens[T[*w + 1]];
  bool call_before = false, set_after = false;
  for (NodeId c : child_nodes(t, n)) {
    const cst::Node& cn = t.node(c);
    if (cn.kind == NodeKind::CallExpr && cn.span.end <= with_tok.span.start) call_before = true;
    if (cn.kind == NodeKind::ConstraintSet && cn.span.start >= brace.span.start) set_after = true;
  }
  if (!call_before || !set_after) return false;
  if (!balanced_delimited_tail(ts, std::span<const TokenId>(T).subspan(*w + 1))) return false;
  return subtree_clean(t, n);
}

bool streaming_concat_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId n) {
  using P = lex::Punct;
  if (direct_token_count(t, ts, n, TokenKindSpec::p(P::LBrace)) != 1 ||
      direct_token_count(t, ts, n, TokenKindSpec::p(P::RBrace)) != 1) {
    return false;
  }
  std::uint32_t ops = 0;
  for (TokenId id : direct_significant(t, ts, n)) {
    if (ts.tokens[id].is(P::Shl) || ts.tokens[id].is(P::Shr)) ++ops;
  }
  if (ops != 1) return false;
  std::vector<NodeId> concats;
  for (NodeId c : child_nodes(t, n)) {
    if (t.node(c).kind == NodeKind::ConcatExpr) concats.push_back(c);
  }
  if (concats.size() != 1 || !subtree_has_expr(t, concats[0], false)) return false;
  return subtree_clean(t, n);
}

}  // namespace quor_rtl_compiler::coverage
