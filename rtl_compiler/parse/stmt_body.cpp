// Subroutine bodies, the statements understood only in bounded bodies
// (event triggers, foreach) and the quiet consumers of statements that are
// valid but not modelled.
#include "rtl_compiler/parse/grammar.hpp"

namespace quor_rtl_compiler::parse::stmt {
namespace {

bool at_boundary_or_end(const Parser& p, KeywordCode end_kw, std::uint32_t n) {
  const KeywordCode k = p.kw_n(n);
  return k != lex::kNotKeyword && (k == end_kw || is_body_boundary_kw(k));
}

std::optional<Punct> closer_of(const Token* t) {
  if (t->is(Punct::LParen)) return Punct::RParen;
  if (t->is(Punct::LBracket)) return Punct::RBracket;
  if (t->is(Punct::LBrace)) return Punct::RBrace;
  return std::nullopt;
}

bool is_closer(const Token* t) { return t->is(Punct::RParen) || t->is(Punct::RBracket) || t->is(Punct::RBrace); }

}  // namespace

bool class_hierarchical_path_valid(const Parser& p, std::uint32_t first, std::uint32_t end) {
  if (first >= end) return false;
  const Token* root = p.peek_tok(first);
  if (!root) return false;
  bool ident_root = false;
  if (root->kind == TokenKind::Ident) {
    ident_root = true;
  } else if (!(root->is_kw(K("this")) || root->is_kw(K("super")) ||
               (root->kind == TokenKind::SysIdent && p.text_n(first) == "$root"))) {
    return false;
  }
  if (first + 1 >= end) return ident_root;
  bool seen_ident = ident_root;
  bool seen_member = false;
  std::uint32_t i = first + 1;
  while (i < end) {
    if (p.at_p_n(i, Punct::Dot)) {
      if (!p.at_ident_n(i + 1)) return false;
      seen_ident = seen_member = true;
      i += 2;
    } else if (p.at_p_n(i, Punct::ColonColon)) {
      if (!p.at_ident_n(i + 1) || !ident_root || seen_member) return false;
      i += 2;
    } else if (p.at_p_n(i, Punct::LBracket)) {
      if (!seen_ident) return false;
      std::vector<Punct> stack{Punct::RBracket};
      std::uint32_t items = 0;
      std::uint32_t j = i + 1;
      for (;; ++j) {
        if (j >= end) return false;
        const Token* t = p.peek_tok(j);
        if (!t) return false;
        if (auto c = closer_of(t)) {
          stack.push_back(*c);
          continue;
        }
        if (is_closer(t)) {
          if (!t->is(stack.back())) return false;
          stack.pop_back();
          if (stack.empty()) break;
          continue;
        }
        if (stack.size() == 1) {
          if (t->kind != TokenKind::Ident && t->kind != TokenKind::Number) return false;
          ++items;
        }
      }
      if (items != 1) return false;
      seen_member = true;
      i = j + 1;
    } else {
      return false;
    }
  }
  return i == end;
}

void parse_class_event_trigger(Parser& p, KeywordCode end_kw) {
  p.start(NodeKind::EventTriggerStmt);
  bool valid = false;
  for (std::uint32_t k = 1;; ++k) {
    const Token* t = p.peek_tok(k);
    if (!t) break;
    if (t->is(Punct::Semi)) {
      valid = class_hierarchical_path_valid(p, 1, k);
      break;
    }
    if (at_boundary_or_end(p, end_kw, k)) break;
  }
  p.bump();
  if (valid) {
    parse_operand(p);
  } else {
    p.start(NodeKind::Error);
    p.err_unexpected("an event identifier");
    while (!p.done() && !p.at_p(Punct::Semi) && !at_boundary_or_end(p, end_kw, 0)) p.bump();
    p.finish();
  }
  if (!p.eat_p(Punct::Semi)) p.err_unexpected(";");
  p.finish();
}

std::optional<ForeachHeaderLayout> foreach_header_layout(const Parser& p) {
  if (!p.at_kw(K("foreach")) || !p.at_p_n(1, Punct::LParen)) return std::nullopt;
  std::uint32_t d = 0;
  std::optional<std::uint32_t> last_open;
  std::uint32_t list_close = 0;
  for (std::uint32_t i = 2;; ++i) {
    const Token* t = p.peek_tok(i);
    if (!t) return std::nullopt;
    if (t->is(Punct::LBracket)) {
      if (d == 0) last_open = i;
      ++d;
    } else if (t->is(Punct::RBracket)) {
      if (d == 0) return std::nullopt;
      if (d > 1) {
        --d;
      } else {
        d = 0;
        if (p.at_p_n(i + 1, Punct::RParen)) {
          list_close = i;
          break;
        }
      }
    } else if (d == 0 && t->is(Punct::RParen)) {
      return std::nullopt;
    } else if (d == 0 && p.at_any_kw_n(i, {K("endclass"), K("endfunction"), K("endtask"), K("function"), K("task")})) {
      return std::nullopt;
    }
  }
  if (!last_open) return std::nullopt;
  const std::uint32_t l = *last_open;
  if (l <= 2 || !class_hierarchical_path_valid(p, 2, l)) return std::nullopt;
  ForeachHeaderLayout out;
  out.array_len = l - 2;
  std::uint32_t i = l + 1;
  if (i == list_close) {
    out.slots.push_back(false);
  } else {
    for (;;) {
      if (p.at_ident_n(i)) {
        out.slots.push_back(true);
        ++i;
        if (i == list_close) break;
        if (!p.at_p_n(i, Punct::Comma)) return std::nullopt;
        ++i;
        if (i == list_close) {
          out.slots.push_back(false);
          break;
        }
      } else if (p.at_p_n(i, Punct::Comma)) {
        out.slots.push_back(false);
        ++i;
        if (i == list_close) {
          out.slots.push_back(false);
          break;
        }
      } else {
        return std::nullopt;
      }
    }
  }
  bool any = false;
  for (bool s : out.slots) any = any || s;
  if (!any) return std::nullopt;
  return out;
}

bool direct_subroutine_foreach_header(const Parser& p) {
  auto l = foreach_header_layout(p);
  return l && l->array_len == 1 && l->slots.size() == 1 && l->slots[0] && p.at_ident_n(2);
}

void parse_foreach(Parser& p, StmtMode mode) {
  p.start(NodeKind::ForeachStmt);
  const std::optional<ForeachHeaderLayout> layout = foreach_header_layout(p);
  p.bump();
  p.start(NodeKind::ForeachHeader);
  const PSpan open = p.peek_span();
  if (!p.eat_p(Punct::LParen)) p.err_unexpected("(");
  if (!layout) {
    const bool opened = p.last_was(Punct::LParen);
    p.start(NodeKind::Error);
    p.err_unexpected("a foreach array and loop-variable list");
    if (p.at_p(Punct::LParen)) {
      recover::skip_balanced(p);
    } else if (opened) {
      // The rest of the header, through its ")", so that the body does not
      // start inside it.
      std::uint32_t depth = 1;
      while (!p.done() && !p.at_p(Punct::Semi) && !at_boundary_or_end(p, mode.end_kw, 0)) {
        const bool open = p.at_p(Punct::LParen);
        const bool close = p.at_p(Punct::RParen);
        p.bump();
        if (open) ++depth;
        if (close && --depth == 0) break;
      }
    }
    p.finish();
    p.finish();
  } else {
    p.start(NodeKind::ForeachArray);
    for (std::uint32_t i = 0; i < layout->array_len; ++i) p.bump();
    p.finish();
    if (!p.eat_p(Punct::LBracket)) p.err_unexpected("[");
    for (std::size_t s = 0; s < layout->slots.size(); ++s) {
      if (s > 0 && !p.eat_p(Punct::Comma)) p.err_unexpected(",");
      p.start(NodeKind::ForeachIndex);
      if (layout->slots[s]) p.bump();
      p.finish();
    }
    if (!p.eat_p(Punct::RBracket)) p.err_unexpected("]");
    p.expect_close(Punct::LParen, Punct::RParen, open);
    p.finish();
  }
  if (p.at_p(Punct::Semi)) {
    parse_quiet_unsupported_stmt(p, mode);
  } else {
    parse_required_stmt_mode(p, mode);
  }
  p.finish();
}

bool class_subroutine_delimiters_balanced(const Parser& p, KeywordCode end_kw) {
  std::vector<Punct> stack;
  for (std::uint32_t i = 0;; ++i) {
    const Token* t = p.peek_tok(i);
    if (!t || at_boundary_or_end(p, end_kw, i)) return stack.empty();
    if (auto c = closer_of(t)) {
      stack.push_back(*c);
    } else if (is_closer(t)) {
      if (stack.empty() || !t->is(stack.back())) return false;
      stack.pop_back();
    } else if (t->is(Punct::AttrOpen) && i > 0 && p.at_p_n(i - 1, Punct::At)) {
      if (p.at_p_n(i + 1, Punct::RParen) || p.at_p_n(i + 1, Punct::AttrClose)) {
        ++i;
      } else {
        return false;
      }
    }
  }
}

void parse_bounded_subroutine_body(Parser& p, StmtMode mode) {
  bool seen_stmt = false;
  while (!p.done() && !mode.at_body_boundary(p)) {
    const std::uint32_t m = p.mark();
    if (seen_stmt && at_stmt_or_decl_item(p, mode)) {
      parse_quiet_unsupported_stmt(p, mode);
    } else {
      if (!at_stmt_or_decl_item(p, mode)) seen_stmt = true;
      parse_stmt_or_decl(p, mode);
    }
    if (p.mark() == m) {
      parse_quiet_unsupported_stmt(p, mode);
      if (p.mark() == m) break;
    }
  }
}

void parse_malformed_class_subroutine_body(Parser& p, KeywordCode end_kw) {
  p.err_unexpected("balanced delimiters in a class subroutine body");
  p.start(NodeKind::Error);
  while (!p.done() && !at_boundary_or_end(p, end_kw, 0)) p.bump();
  p.finish();
  p.set_last_error_at_cursor();
}

void parse_bounded_unsupported_stmt(Parser& p, StmtMode mode) {
  if (mode.bounded()) {
    parse_quiet_unsupported_stmt(p, mode);
  } else {
    recover::unsupported_to_semi(p);
  }
}

void parse_quiet_unsupported_stmt(Parser& p, StmtMode mode) {
  if (mode.at_body_boundary(p) || p.done()) return;
  p.start(NodeKind::Unsupported);
  std::uint32_t begins = 0;
  std::uint32_t cases = 0;
  std::uint32_t forks = 0;
  auto all_zero = [&] { return begins == 0 && cases == 0 && forks == 0; };
  while (!p.done()) {
    if (mode.bounded() && at_boundary_or_end(p, mode.end_kw, 0)) break;
    if (p.at_p(Punct::LParen) || p.at_p(Punct::LBracket) || p.at_p(Punct::LBrace)) {
      recover::skip_balanced(p);
      continue;
    }
    const KeywordCode k = p.kw_n(0);
    if (k == K("begin")) {
      p.bump();
      ++begins;
    } else if (k == K("end") && begins > 0) {
      p.bump();
      --begins;
      if (all_zero()) break;
    } else if (k == K("case") || k == K("casex") || k == K("casez") || k == K("randcase")) {
      p.bump();
      ++cases;
    } else if (k == K("endcase") && cases > 0) {
      p.bump();
      --cases;
      if (all_zero()) break;
    } else if (k == K("disable") && p.at_kw_n(1, K("fork"))) {
      p.bump();
      p.bump();
    } else if (k == K("fork")) {
      p.bump();
      ++forks;
    } else if ((k == K("join") || k == K("join_any") || k == K("join_none")) && forks > 0) {
      p.bump();
      if (forks == 1) {
        if (p.at_p(Punct::Colon) && p.at_ident_n(1)) {
          p.bump();
          p.bump();
        }
        if (begins > 0 || cases > 0) {
          forks = 0;
        } else {
          break;
        }
      } else {
        --forks;
      }
    } else {
      if (all_zero()) {
        if (p.at_p(Punct::Semi)) {
          p.bump();
          break;
        }
        if (mode.at_body_boundary(p)) break;
      }
      p.bump();
    }
  }
  p.finish();
}

}  // namespace quor_rtl_compiler::parse::stmt
