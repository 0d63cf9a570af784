// Validators of class declarations, class type references, class members,
// methods with their formals and bodies, and constraint blocks.
#include <algorithm>

#include "rtl_compiler/coverage/detail/syntax.hpp"
#include "rtl_compiler/coverage/shapes.hpp"

namespace quor_rtl_compiler::coverage {

using namespace detail;
using P = lex::Punct;

namespace {

bool is_ident(const lex::TokenStream& ts, TokenId id) { return ts.tokens[id].kind == lex::TokenKind::Ident; }

// Brackets nest and close in order; ";" or "," outside all brackets rejects.
bool type_arg_walk(const lex::TokenStream& ts, const std::vector<TokenId>& T) {
  if (T.empty()) return false;
  std::vector<P> stack;
  for (TokenId id : T) {
    const lex::Token& tk = ts.tokens[id];
    if (tk.is(P::LParen)) stack.push_back(P::RParen);
    else if (tk.is(P::LBracket)) stack.push_back(P::RBracket);
    else if (tk.is(P::LBrace)) stack.push_back(P::RBrace);
    else if (tk.is(P::RParen) || tk.is(P::RBracket) || tk.is(P::RBrace)) {
      if (stack.empty() || stack.back() != tk.punct()) return false;
      stack.pop_back();
    } else if ((tk.is(P::Semi) || tk.is(P::Comma)) && stack.empty()) {
      return false;
    }
  }
  return stack.empty();
}

}  // namespace

bool class_type_ref_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId ref) {
  if (!subtree_clean(t, ref)) return false;
  const std::vector<TokenId> s = direct_significant(t, ts, ref);
  if (s.empty() || s.size() % 2 == 0) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i % 2 == 0 ? !is_ident(ts, s[i]) : !ts.tokens[s[i]].is(P::ColonColon)) return false;
  }
  std::vector<NodeId> lists;
  for (NodeId c : child_nodes(t, ref)) {
    if (t.node(c).kind == NodeKind::ClassTypeArgList) lists.push_back(c);
  }
  if (lists.empty()) return true;
  if (lists.size() > 1) return false;
  const NodeId l = lists[0];
  if (!subtree_clean(t, l)) return false;
  const std::vector<TokenId> ls = direct_significant(t, ts, l);
  if (ls.size() < 3 || !ts.tokens[ls[0]].is(P::Hash) || !ts.tokens[ls[1]].is(P::LParen) ||
      !ts.tokens[ls.back()].is(P::RParen)) {
    return false;
  }
  std::uint32_t commas = 0;
  for (std::size_t i = 2; i < ls.size(); ++i) {
    if (ts.tokens[ls[i]].is(P::Comma)) ++commas;
    else if (!ts.tokens[ls[i]].is(P::RParen)) return false;
  }
  std::uint32_t args = 0;
  for (NodeId c : child_nodes(t, l)) {
    if (t.node(c).kind != NodeKind::ClassTypeArg) continue;
    ++args;
    if (!type_arg_walk(ts, subtree_significant_token_ids(t, ts, c))) return false;
  }
  return commas == (args == 0 ? 0 : args - 1);
}

bool class_header_valid(const cst::Cst& t, const lex::TokenStream& ts, const source::SourceMap& map, NodeId decl) {
  auto h = t.first_child_of(decl, NodeKind::ClassHeader);
  if (!h) return false;
  auto name = t.first_child_of(*h, NodeKind::ClassName);
  if (!name || !direct_has_kind(t, ts, *name, TokenKindSpec::cat(lex::TokenKind::Ident))) return false;
  if (!has_p(t, ts, *h, P::Semi) || !has_kw(t, ts, decl, kw("endclass"))) return false;
  for (NodeId d : t.descendants(*h)) {
    if (t.node(d).kind == NodeKind::ClassTypeRef && !class_type_ref_shape_valid(t, ts, d)) return false;
  }
  if (map.is_suppressed(t.node(*h).span)) return false;
  return subtree_error_free(t, *h);
}

ItemCounts class_member_items(const cst::Cst& t, const lex::TokenStream& ts, const source::SourceMap& map,
                              NodeId body) {
  ItemCounts out{0, 0};
  for (NodeId c : child_nodes(t, body)) {
    const NodeKind k = t.node(c).kind;
    bool ok = false;
    switch (k) {
      case NodeKind::NullStmt:
      case NodeKind::AttrSpec: continue;
      case NodeKind::ParamDecl:
      case NodeKind::ClassDecl:
      case NodeKind::ClassPropertyDecl:
      case NodeKind::CovergroupDecl:
      case NodeKind::ConstraintDecl:
      case NodeKind::TypedefDecl:
        if (!subtree_error_free(t, c)) break;
        if (k == NodeKind::ParamDecl) {
          bool any = false;
          ok = true;
          for (NodeId i : child_nodes(t, c)) {
            if (t.node(i).kind != NodeKind::ParamDeclItem) continue;
            any = true;
            if (!direct_has_kind(t, ts, i, TokenKindSpec::cat(lex::TokenKind::Ident))) ok = false;
          }
          ok = ok && any && has_p(t, ts, c, P::Semi);
        } else if (k == NodeKind::ClassDecl) {
          auto b = t.first_child_of(c, NodeKind::ClassBody);
          ok = b && class_member_items(t, ts, map, *b).second == 0 && class_header_valid(t, ts, map, c) &&
               !map.is_suppressed(t.node(c).span);
        } else if (k == NodeKind::ClassPropertyDecl) {
          ok = t.first_child_of(c, NodeKind::VarDeclarator).has_value() && has_p(t, ts, c, P::Semi);
        } else if (k == NodeKind::CovergroupDecl) {
          ok = has_kw(t, ts, c, kw("covergroup")) && has_kw(t, ts, c, kw("endgroup")) && subtree_clean(t, c);
        } else if (k == NodeKind::ConstraintDecl) {
          auto name = t.first_child_of(c, NodeKind::ConstraintName);
          if (name && direct_has_kind(t, ts, *name, TokenKindSpec::cat(lex::TokenKind::Ident))) {
            if (has_p(t, ts, c, P::Semi)) {
              ok = true;
            } else {
              auto cb = t.first_child_of(c, NodeKind::ConstraintBody);
              ok = cb && constraint_container_shape_valid(t, ts, *cb);
            }
          }
        } else {
          ok = direct_has_kind(t, ts, c, TokenKindSpec::cat(lex::TokenKind::Ident)) && has_p(t, ts, c, P::Semi);
        }
        break;
      case NodeKind::SubroutineDecl: ok = class_subroutine_valid(t, ts, c); break;
      default: break;
    }
    ++(ok ? out.first : out.second);
  }
  if (!direct_significant(t, ts, body).empty()) ++out.second;
  return out;
}

bool class_subroutine_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId decl) {
  auto h = t.first_child_of(decl, NodeKind::SubroutineHeader);
  if (!h) return false;
  auto name = t.first_child_of(*h, NodeKind::SubroutineName);
  if (!name) return false;
  if (auto fl = t.first_child_of(*h, NodeKind::SubroutineFormalList);
      fl && !class_subroutine_formal_list_shape_valid(t, ts, *fl)) {
    return false;
  }
  if (!direct_has_kind(t, ts, *name, TokenKindSpec::cat(lex::TokenKind::Ident)) && !has_kw(t, ts, *name, kw("new"))) {
    return false;
  }
  const bool is_function = has_kw(t, ts, *h, kw("function"));
  const bool is_task = has_kw(t, ts, *h, kw("task"));
  if (is_function == is_task) return false;
  if (!has_p(t, ts, *h, P::Semi) || !subtree_error_free(t, *h)) return false;
  const bool has_body = t.first_child_of(decl, NodeKind::ClassSubroutineBody).has_value();
  if (has_kw(t, ts, *h, kw("extern"))) return !has_body;
  if (!has_body) return has_kw(t, ts, *h, kw("pure"));
  if (has_kw(t, ts, *h, kw("pure"))) return false;
  return is_function ? has_kw(t, ts, decl, kw("endfunction")) : has_kw(t, ts, decl, kw("endtask"));
}

bool class_subroutine_formal_list_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId list) {
  if (!subtree_clean(t, list)) return false;
  const std::vector<TokenId> s = direct_significant(t, ts, list);
  if (s.empty() || !ts.tokens[s.front()].is(P::LParen) || !ts.tokens[s.back()].is(P::RParen)) return false;
  std::uint32_t opens = 0, closes = 0, commas = 0;
  for (TokenId id : s) {
    const lex::Token& tk = ts.tokens[id];
    if (tk.is(P::LParen)) ++opens;
    else if (tk.is(P::RParen)) ++closes;
    else if (tk.is(P::Comma)) ++commas;
    else return false;
  }
  if (opens != 1 || closes != 1) return false;
  std::uint32_t formals = 0;
  for (NodeId c : child_nodes(t, list)) {
    if (t.node(c).kind != NodeKind::SubroutineFormal || !class_subroutine_formal_shape_valid(t, ts, c)) return false;
    ++formals;
  }
  return commas == (formals == 0 ? 0 : formals - 1);
}

bool class_subroutine_formal_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId formal) {
  const std::vector<TokenId> T = subtree_significant_token_ids(t, ts, formal);
  bool ident = false;
  for (TokenId id : T) {
    if (is_ident(ts, id)) ident = true;
    if (ts.tokens[id].is(P::Semi)) return false;
  }
  if (!ident) return false;
  std::vector<P> stack;
  std::optional<std::size_t> eq;
  for (std::size_t i = 0; i < T.size(); ++i) {
    const lex::Token& tk = ts.tokens[T[i]];
    if (tk.is(P::LParen)) stack.push_back(P::RParen);
    else if (tk.is(P::LBracket)) stack.push_back(P::RBracket);
    else if (tk.is(P::LBrace)) stack.push_back(P::RBrace);
    else if (tk.is(P::AttrOpen)) stack.push_back(P::AttrClose);
    else if (tk.is(P::RParen) || tk.is(P::RBracket) || tk.is(P::RBrace) || tk.is(P::AttrClose)) {
      if (stack.empty() || stack.back() != tk.punct()) return false;
      stack.pop_back();
    } else if (stack.empty() && tk.is(P::Comma)) {
      return false;
    } else if (stack.empty() && tk.is(P::Assign)) {
      if (eq) return false;
      eq = i;
    }
  }
  if (!stack.empty()) return false;
  return !eq || *eq + 1 != T.size();
}

ItemCounts class_subroutine_body_items(const cst::Cst& t, const lex::TokenStream& ts, NodeId body) {
  enum class Pending : std::uint8_t { None, Valid, Invalid };
  ItemCounts out{0, 0};
  Pending p = Pending::None;
  for (NodeId c : child_nodes(t, body)) {
    const NodeKind k = t.node(c).kind;
    if (k == NodeKind::EventControl) {
      if (p != Pending::Invalid) p = event_control_shape_valid(t, ts, c) ? Pending::Valid : Pending::Invalid;
    } else if (k == NodeKind::AttrSpec) {
      continue;
    } else if (is_procedural_item_kind(k)) {
      ++(p == Pending::Invalid ? out.second : out.first);
      p = Pending::None;
    } else {
      ++out.second;
      p = Pending::None;
    }
  }
  if (p != Pending::None) ++out.second;
  if (!direct_significant(t, ts, body).empty()) ++out.second;
  return out;
}

ItemCounts constraint_direct_items(const cst::Cst& t, const lex::TokenStream& ts, NodeId container) {
  ItemCounts out{0, 0};
  for (NodeId c : child_nodes(t, container)) {
    const NodeKind k = t.node(c).kind;
    const bool ok = (k == NodeKind::ConstraintExpr || k == NodeKind::ConstraintIf || k == NodeKind::ConstraintForeach) &&
                    constraint_item_shape_valid(t, ts, c);
    ++(ok ? out.first : out.second);
  }
  for (TokenId id : direct_significant(t, ts, container)) {
    if (!ts.tokens[id].is(P::LBrace) && !ts.tokens[id].is(P::RBrace)) {
      ++out.second;
      break;
    }
  }
  return out;
}

bool constraint_container_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId container) {
  return !child_nodes(t, container).empty() && count_p(t, ts, container, P::LBrace) == 1 &&
         count_p(t, ts, container, P::RBrace) == 1 && constraint_direct_items(t, ts, container).second == 0;
}

bool constraint_item_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId item) {
  if (!subtree_clean(t, item)) return false;
  const std::vector<NodeId> C = child_nodes(t, item);
  const std::vector<TokenId> s = direct_significant(t, ts, item);
  auto only = [&](auto allowed) {
    return std::all_of(s.begin(), s.end(), [&](TokenId id) { return allowed(ts.tokens[id]); });
  };
  auto count_kw = [&](lex::KeywordCode k) {
    return std::count_if(s.begin(), s.end(), [&](TokenId id) { return ts.tokens[id].is_kw(k); });
  };
  switch (t.node(item).kind) {
    case NodeKind::ConstraintSet: return constraint_container_shape_valid(t, ts, item);
    case NodeKind::ConstraintExpr:
      return C.size() == 1 && is_coverage_expr_kind(t.node(C[0]).kind) && count_p(t, ts, item, P::Semi) == 1 &&
             only([](const lex::Token& tk) { return tk.is(P::Semi); });
    case NodeKind::ConstraintIf: {
      if (C.empty() || !is_coverage_expr_kind(t.node(C[0]).kind)) return false;
      const auto elses = count_kw(kw("else"));
      if (count_kw(kw("if")) != 1 || elses > 1) return false;
      if (count_p(t, ts, item, P::LParen) != 1 || count_p(t, ts, item, P::RParen) != 1) return false;
      if (C.size() != static_cast<std::size_t>(2 + elses)) return false;
      for (std::size_t i = 1; i < C.size(); ++i) {
        const NodeKind k = t.node(C[i]).kind;
        if ((k != NodeKind::ConstraintSet && k != NodeKind::ConstraintExpr) || !constraint_item_shape_valid(t, ts, C[i])) {
          return false;
        }
      }
      return only([](const lex::Token& tk) {
        return tk.is_kw(kw("if")) || tk.is_kw(kw("else")) || tk.is(P::LParen) || tk.is(P::RParen);
      });
    }
    case NodeKind::ConstraintForeach:
      return C.size() == 2 && is_coverage_expr_kind(t.node(C[0]).kind) && count_kw(kw("foreach")) == 1 &&
             count_p(t, ts, item, P::LParen) == 1 && count_p(t, ts, item, P::RParen) == 1 &&
             constraint_branch_shape_valid(t, ts, C[1]) &&
             only([](const lex::Token& tk) { return tk.is_kw(kw("foreach")) || tk.is(P::LParen) || tk.is(P::RParen); });
    default: return false;
  }
}

bool constraint_branch_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId branch) {
  const NodeKind k = t.node(branch).kind;
  return (k == NodeKind::ConstraintSet || k == NodeKind::ConstraintExpr) && constraint_item_shape_valid(t, ts, branch);
}

}  // namespace quor_rtl_compiler::coverage
