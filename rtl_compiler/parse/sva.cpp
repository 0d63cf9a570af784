// Assertions: immediate and concurrent forms, property and sequence
// declarations, default clocking and default disable. Property expressions
// stay flat: operators as tokens, ordinary expressions as expression nodes.
#include "rtl_compiler/parse/grammar.hpp"

namespace quor_rtl_compiler::parse::sva {
namespace {

using stmt::StmtMode;

bool is_property_op_kw(KeywordCode k) {
  static constexpr KeywordCode kOps[] = {
      K("always"),         K("and"),          K("eventually"),   K("first_match"), K("iff"),
      K("implies"),        K("intersect"),    K("nexttime"),     K("not"),         K("or"),
      K("s_always"),       K("s_eventually"), K("s_nexttime"),   K("s_until"),     K("s_until_with"),
      K("strong"),         K("throughout"),   K("until"),        K("until_with"),  K("weak"),
      K("within"),         K("accept_on"),    K("reject_on"),    K("sync_accept_on"), K("sync_reject_on")};
  for (KeywordCode o : kOps) {
    if (o == k) return true;
  }
  return false;
}

void paren_condition(Parser& p) {
  const PSpan open = p.peek_span();
  p.bump();
  if (!p.at_p(Punct::RParen)) expr::parse_expr_bp(p, 0);
  p.expect_close(Punct::LParen, Punct::RParen, open);
}

}  // namespace

void parse_assertion_mode(Parser& p, StmtMode mode) {
  if (p.at_any_kw_n(1, {K("property"), K("sequence")})) {
    p.start(NodeKind::ConcurrentAssert);
    p.bump();
    p.bump();
    if (p.at_p(Punct::LParen)) {
      const PSpan open = p.peek_span();
      p.bump();
      parse_property_spec_mode(p, mode);
      p.expect_close(Punct::LParen, Punct::RParen, open);
    }
  } else {
    p.start(NodeKind::ImmediateAssert);
    p.bump();
    if (p.eat_p(Punct::Hash)) {
      // The deferred "#0": a number alone, so that the parenthesised
      // condition after it is not taken for a call of the number.
      if (p.peek_n(0) == TokenKind::Number) {
        p.start(NodeKind::Literal);
        p.bump();
        p.finish();
      } else if (expr::at_expr_start(p)) {
        expr::parse_expr_bp(p, 0);
      }
    } else {
      p.eat_kw(K("final"));
    }
    if (p.at_p(Punct::LParen)) paren_condition(p);
  }
  parse_action_block(p, mode);
  p.finish();
}

void parse_action_block(Parser& p, StmtMode mode) {
  if (p.eat_p(Punct::Semi)) return;
  p.start(NodeKind::ActionBlock);
  if (!p.at_kw(K("else"))) stmt::parse_required_stmt_mode(p, mode);
  if (p.eat_kw(K("else"))) stmt::parse_required_stmt_mode(p, mode);
  p.finish();
}

void parse_property_spec_mode(Parser& p, StmtMode mode) {
  p.start(NodeKind::PropertySpec);
  if (p.at_p(Punct::At)) module::parse_event_control(p);
  if (p.at_kw(K("disable")) && p.at_kw_n(1, K("iff"))) {
    p.start(NodeKind::DisableIff);
    p.bump();
    p.bump();
    if (p.at_p(Punct::LParen)) paren_condition(p);
    p.finish();
  }
  if (p.at_p(Punct::At)) module::parse_event_control(p);
  parse_property_expr_mode(p, mode);
  p.finish();
}

void parse_property_expr_mode(Parser& p, StmtMode mode) {
  DepthGuard guard(p);
  if (guard.too_deep()) {
    recover::skip_too_deep(p);
    return;
  }
  p.start(NodeKind::PropertyExpr);
  // The "if" of a property if-else waiting for its "else".
  std::uint32_t open_ifs = 0;
  for (;;) {
    if (p.done() || mode.at_body_boundary(p)) break;
    if (p.at_kw(K("else")) && open_ifs > 0) {
      --open_ifs;
      p.bump();
      continue;
    }
    if (p.at_p(Punct::Semi) || p.at_p(Punct::RParen) ||
        p.at_any_kw({K("else"), K("endmodule"), K("endproperty"), K("endsequence")})) {
      break;
    }
    // Keywords that cannot stand in a property end it, for the enclosing
    // construct to report.
    if (recover::is_fence(p.kw_n(0), Fence::Item)) break;
    const std::uint32_t m = p.mark();
    const Token* t = p.peek_tok(0);
    if (t->is_kw(K("if"))) {
      ++open_ifs;
      p.bump();
    } else if (t->is_kw(K("case"))) {
      // A property case: kept unmodelled up to its endcase.
      recover::unsupported_block(p, K("case"), {K("endcase")});
    } else if (t->is(Punct::RBracket) || t->is(Punct::RBrace)) {
      p.start(NodeKind::Error);
      p.err_unexpected("a property expression");
      p.bump();
      p.finish();
      p.set_last_error_at_cursor();
    } else if (t->is(Punct::HashHash) || t->is(Punct::OverlapImplies) || t->is(Punct::NonOverlapImplies) ||
        t->is(Punct::HashMinusHash) || t->is(Punct::HashEqHash)) {
      p.bump();
      if (p.at_p(Punct::LBracket)) recover::skip_balanced_checked(p);
    } else if (t->is(Punct::LBracket)) {
      recover::skip_balanced_checked(p);
    } else if (t->kind == TokenKind::Keyword && is_property_op_kw(t->keyword)) {
      p.bump();
    } else if (t->is(Punct::LParen)) {
      const PSpan open = t->span;
      p.bump();
      if (!p.at_p(Punct::RParen)) parse_property_expr_mode(p, mode);
      p.expect_close(Punct::LParen, Punct::RParen, open);
    } else if (expr::at_expr_start(p)) {
      expr::parse_expr_bp(p, 0);
    } else {
      p.bump();
    }
    if (p.mark() == m) p.bump();
  }
  p.finish();
}

void parse_sva_decl(Parser& p, NodeKind kind, KeywordCode open, KeywordCode close) {
  if (!p.at_ident_n(1)) {
    recover::unsupported_block(p, open, {close});
    return;
  }
  p.start(kind);
  p.bump();
  if (!p.eat_ident()) p.err_unexpected("an identifier");
  if (p.at_p(Punct::LParen)) {
    p.start(NodeKind::Unsupported);
    recover::skip_balanced_checked(p);
    p.finish();
  }
  if (!p.eat_p(Punct::Semi)) p.err_unexpected(";");
  while (!p.done() && !p.at_kw(close)) {
    if (!(decl::at_data_type_start(p) || decl::at_user_type(p))) break;
    const std::uint32_t m = p.mark();
    decl::parse_var_or_net_decl(p);
    if (p.mark() == m) break;
  }
  if (!p.at_kw(close)) {
    parse_property_spec_mode(p, StmtMode::procedural());
    p.eat_p(Punct::Semi);
  }
  if (p.eat_kw(close)) {
    if (p.at_p(Punct::Colon) && p.at_ident_n(1)) {
      p.bump();
      p.bump();
    }
  } else {
    p.err_unexpected(lex::keyword_text(close));
  }
  p.finish();
}

void parse_default_clocking(Parser& p) {
  p.start(NodeKind::DefaultClocking);
  p.bump();
  if (p.at_kw(K("clocking")) && p.at_ident_n(1) && p.at_p_n(2, Punct::Semi)) {
    p.bump();
    p.bump();
    p.bump();
  } else {
    recover::unsupported_block(p, K("clocking"), {K("endclocking")});
  }
  p.finish();
}

void parse_default_disable_iff(Parser& p) {
  p.start(NodeKind::DefaultDisableIff);
  p.bump();
  p.bump();
  if (!p.eat_kw(K("iff"))) p.err_unexpected("iff");
  if (p.at_p(Punct::LParen)) {
    paren_condition(p);
  } else if (expr::at_expr_start(p)) {
    expr::parse_expr_bp(p, 0);
  }
  if (!p.eat_p(Punct::Semi)) p.err_unexpected(";");
  p.finish();
}

}  // namespace quor_rtl_compiler::parse::sva
