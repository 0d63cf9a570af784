// Statements of procedural blocks, subroutine bodies and class methods.
#include "rtl_compiler/parse/grammar.hpp"

namespace quor_rtl_compiler::parse::stmt {
namespace {

using Kind = StmtMode::Kind;

bool is_block_closing_kw(KeywordCode k) {
  return k == K("end") || k == K("endcase") || k == K("join") || k == K("join_any") || k == K("join_none");
}

bool is_assign_op(const Parser& p) {
  const Token* t = p.peek_tok(0);
  if (!t || t->kind != TokenKind::Punct) return false;
  switch (t->punct()) {
    case Punct::Assign:
    case Punct::PlusAssign:
    case Punct::MinusAssign:
    case Punct::StarAssign:
    case Punct::SlashAssign:
    case Punct::PercentAssign:
    case Punct::AmpAssign:
    case Punct::PipeAssign:
    case Punct::CaretAssign:
    case Punct::ShlAssign:
    case Punct::ShrAssign:
    case Punct::AShlAssign:
    case Punct::AShrAssign: return true;
    default: return false;
  }
}

bool is_update(const Parser& p) { return p.at_p(Punct::PlusPlus) || p.at_p(Punct::MinusMinus); }

void expect_semi(Parser& p) {
  if (!p.eat_p(Punct::Semi)) p.err_unexpected(";");
}

// Attribute instances before a statement stand before it as AttrSpec nodes.
void eat_attrs(Parser& p) {
  while (p.at_p(Punct::AttrOpen) && !p.budget_spent()) module::parse_attr(p);
}

void paren_expr(Parser& p) {
  const PSpan open = p.peek_span();
  if (!p.eat_p(Punct::LParen)) {
    p.err_unexpected("(");
    return;
  }
  if (!p.at_p(Punct::RParen)) expr::parse_expr_bp(p, 0);
  p.expect_close(Punct::LParen, Punct::RParen, open);
}

bool stop_block(const Parser& p, StmtMode mode) {
  if (p.done()) return true;
  if (p.at_any_kw({K("end"), K("endcase"), K("endfunction"), K("endgenerate"), K("endmodule"), K("endtask")})) {
    return true;
  }
  return mode.at_body_boundary(p);
}

void block_body(Parser& p, StmtMode mode) {
  if (!p.eat_kw(K("begin"))) p.err_unexpected("begin");
  if (p.at_p(Punct::Colon) && p.at_ident_n(1)) {
    p.bump();
    p.bump();
  }
  bool seen_stmt = false;
  while (!stop_block(p, mode)) {
    const std::uint32_t m = p.mark();
    eat_attrs(p);
    if (stop_block(p, mode)) break;
    if (seen_stmt && at_stmt_or_decl_item(p, mode)) {
      if (!mode.bounded()) {
        recover::unsupported_to_semi(p);
        if (p.mark() == m) recover::recover(p, SyncSet::Statement, "a statement");
      } else {
        parse_quiet_unsupported_stmt(p, mode);
        if (p.mark() == m) parse_quiet_unsupported_stmt(p, mode);
        if (p.mark() == m) break;
      }
    } else {
      const bool is_decl = at_stmt_or_decl_item(p, mode);
      parse_stmt_or_decl(p, mode);
      if (!is_decl) seen_stmt = true;
      if (p.mark() == m) {
        if (!mode.bounded()) {
          recover::recover(p, SyncSet::Statement, "a statement");
        } else {
          parse_quiet_unsupported_stmt(p, mode);
          if (p.mark() == m) break;
        }
      }
    }
    if (p.at_end()) break;
  }
  if (!p.eat_kw(K("end"))) p.err_unexpected("end");
  if (p.at_p(Punct::Colon) && p.at_ident_n(1)) {
    p.bump();
    p.bump();
  }
}

void case_body(Parser& p, StmtMode mode) {
  p.bump();
  paren_expr(p);
  p.eat_kw(K("inside"));
  const bool matches = p.eat_kw(K("matches"));
  while (!p.done() && !p.at_kw(K("endcase")) && !mode.at_body_boundary(p) && !p.at_kw(K("end")) &&
         !p.at_kw(K("endmodule"))) {
    const std::uint32_t m = p.mark();
    if (p.at_kw(K("default"))) {
      p.start(NodeKind::CaseDefault);
      p.bump();
      p.eat_p(Punct::Colon);
    } else {
      p.start(NodeKind::CaseItem);
      if (matches && !p.at_p(Punct::Colon)) {
        // A pattern, with an optional "&&&" guard: not modelled.
        p.start(NodeKind::Unsupported);
        expr::parse_pattern(p);
        while (p.at_p(Punct::AndAnd) && p.at_p_n(1, Punct::Amp) && !p.budget_spent()) {
          p.bump();
          p.bump();
          expr::parse_expr_bp(p, 0);
        }
        p.finish();
      }
      for (; !matches;) {
        if (p.at_p(Punct::LBracket)) {
          expr::parse_bracketed_select(p);
        } else if (expr::at_expr_start(p)) {
          expr::parse_expr_bp(p, 0);
        } else {
          break;
        }
        if (!p.eat_p(Punct::Comma)) break;
      }
      if (!p.eat_p(Punct::Colon)) p.err_unexpected(":");
    }
    parse_required_stmt_mode(p, mode);
    p.finish();
    if (p.mark() == m) {
      if (mode.kind == Kind::ClassMethod) {
        parse_quiet_unsupported_stmt(p, mode);
        if (p.mark() == m) break;
      } else {
        recover::recover(p, SyncSet::CaseItem, "a case item");
      }
    }
  }
  if (!p.eat_kw(K("endcase"))) p.err_unexpected("endcase");
}

void parse_for_stmt(Parser& p, StmtMode mode) {
  p.start(NodeKind::ForStmt);
  p.bump();
  const PSpan open = p.peek_span();
  if (!p.eat_p(Punct::LParen)) p.err_unexpected("(");
  if (!p.at_p(Punct::Semi)) parse_for_init(p);
  expect_semi(p);
  if (!p.at_p(Punct::Semi)) expr::parse_expr_bp(p, 0);
  expect_semi(p);
  if (!p.at_p(Punct::RParen)) parse_for_step(p);
  p.expect_close(Punct::LParen, Punct::RParen, open);
  parse_required_stmt_mode(p, mode);
  p.finish();
}

void parse_unsupported_foreach(Parser& p, StmtMode mode) {
  p.start(NodeKind::Unsupported);
  p.bump();
  if (p.at_p(Punct::LParen)) recover::skip_balanced(p);
  if (p.at_p(Punct::Semi)) {
    parse_bounded_unsupported_stmt(p, mode);
  } else {
    parse_required_stmt_mode(p, mode);
  }
  p.finish();
}

void parse_fork(Parser& p, StmtMode mode) {
  p.start(NodeKind::ForkStmt);
  p.bump();
  if (p.eat_p(Punct::Colon)) p.expect_ident();
  while (!p.done() && !p.at_any_kw({K("join"), K("join_any"), K("join_none")}) && !mode.at_body_boundary(p)) {
    const std::uint32_t m = p.mark();
    parse_stmt_or_decl(p, mode);
    if (p.mark() == m) parse_quiet_unsupported_stmt(p, mode);
    if (p.mark() == m) break;
  }
  if (p.at_any_kw({K("join"), K("join_any"), K("join_none")})) {
    p.bump();
    if (p.eat_p(Punct::Colon)) p.expect_ident();
  } else {
    p.err_unexpected("'join', 'join_any', or 'join_none'");
    p.start(NodeKind::Error);
    p.finish();
  }
  p.finish();
}

void parse_unsupported_fork(Parser& p, StmtMode mode) {
  p.start(NodeKind::Unsupported);
  std::uint32_t depth = 0;
  while (!p.done()) {
    if (mode.kind == Kind::Subroutine && (p.at_kw(mode.end_kw) || is_body_boundary_kw(p.kw_n(0)))) break;
    if (p.at_kw(K("disable")) && p.at_kw_n(1, K("fork"))) {
      p.bump();
      p.bump();
    } else if (p.at_kw(K("fork"))) {
      p.bump();
      ++depth;
    } else if (p.at_any_kw({K("join"), K("join_any"), K("join_none")}) && depth > 0) {
      p.bump();
      if (--depth == 0) {
        if (p.at_p(Punct::Colon) && p.at_ident_n(1)) {
          p.bump();
          p.bump();
        }
        break;
      }
    } else {
      p.bump();
    }
  }
  p.finish();
}

void parse_wait(Parser& p, StmtMode mode) {
  p.start(NodeKind::WaitStmt);
  p.bump();
  if (p.eat_kw(K("fork"))) {
    expect_semi(p);
    p.finish();
    return;
  }
  if (p.at_p(Punct::LParen) && p.at_p_n(1, Punct::RParen)) {
    const PSpan open = p.peek_span();
    p.bump();
    p.start(NodeKind::Error);
    p.err_unexpected("a wait condition");
    p.finish();
    p.expect_close(Punct::LParen, Punct::RParen, open);
  } else {
    paren_expr(p);
  }
  parse_required_stmt_mode(p, StmtMode::class_method(mode.end_kw));
  p.finish();
}

void parse_randcase(Parser& p, StmtMode mode);

// "wait (condition);": nothing but a null statement after the condition.
bool wait_ends_at_semi(const Parser& p) {
  auto after = decl::skip_group_ahead(p, 1);
  return after && p.at_p_n(*after, Punct::Semi);
}

// The rest of an if statement whose node is open and whose "if" is
// consumed. An "else if" continues the chain in a loop: each nested IfStmt
// is the else-body of the one before, as in the tree the recursion would
// build, but a flat chain costs no nesting depth.
void if_chain_tail(Parser& p, StmtMode mode) {
  std::uint32_t nested = 0;
  for (;;) {
    paren_expr(p);
    parse_required_stmt_mode(p, mode);
    if (!p.at_kw(K("else"))) break;
    p.bump();
    if (p.at_kw(K("if")) && !p.budget_spent()) {
      p.start(NodeKind::IfStmt);
      p.bump();
      ++nested;
      continue;
    }
    parse_required_stmt_mode(p, mode);
    break;
  }
  for (; nested > 0; --nested) p.finish();
}

void parse_kw_stmt(Parser& p, KeywordCode k, StmtMode mode) {
  if (k == K("assert") || k == K("assume") || k == K("cover") || k == K("restrict")) {
    sva::parse_assertion_mode(p, mode);
  } else if (k == K("begin")) {
    p.start(NodeKind::StmtBlock);
    block_body(p, mode);
    p.finish();
  } else if (k == K("break") || k == K("continue") || k == K("return")) {
    p.start(NodeKind::ExprStmt);
    p.bump();
    if (expr::at_expr_start(p)) expr::parse_expr_bp(p, 0);
    expect_semi(p);
    p.finish();
  } else if (k == K("case") || k == K("casex") || k == K("casez")) {
    p.start(NodeKind::CaseStmt);
    case_body(p, mode);
    p.finish();
  } else if (k == K("do")) {
    p.start(NodeKind::WhileStmt);
    p.bump();
    parse_required_stmt_mode(p, mode);
    if (!p.eat_kw(K("while"))) p.err_unexpected("while");
    paren_expr(p);
    expect_semi(p);
    p.finish();
  } else if (k == K("for")) {
    parse_for_stmt(p, mode);
  } else if (k == K("foreach")) {
    if (mode.kind == Kind::ClassMethod) {
      parse_foreach(p, mode);
    } else if (mode.kind == Kind::Subroutine && direct_subroutine_foreach_header(p)) {
      parse_foreach(p, mode);
    } else {
      parse_unsupported_foreach(p, mode);
    }
  } else if (k == K("forever")) {
    p.start(NodeKind::ForeverStmt);
    p.bump();
    parse_required_stmt_mode(p, mode);
    p.finish();
  } else if (k == K("fork")) {
    if (mode.kind == Kind::ClassMethod) {
      parse_fork(p, mode);
    } else {
      parse_unsupported_fork(p, mode);
    }
  } else if (k == K("if")) {
    p.start(NodeKind::IfStmt);
    if (!p.eat_kw(K("if"))) p.err_unexpected("if");
    if_chain_tail(p, mode);
    p.finish();
  } else if (k == K("randcase")) {
    parse_randcase(p, mode);
  } else if (k == K("randsequence")) {
    recover::unsupported_block(p, K("randsequence"), {K("endsequence")}, Fence::Stmt);
  } else if (k == K("wait_order")) {
    p.start(NodeKind::Unsupported);
    p.bump();
    if (p.at_p(Punct::LParen)) {
      expr::parse_arg_list(p);
    } else {
      p.err_unexpected("(");
    }
    sva::parse_action_block(p, mode);
    p.finish();
  } else if (k == K("expect")) {
    p.start(NodeKind::Unsupported);
    p.bump();
    const PSpan open = p.peek_span();
    if (p.eat_p(Punct::LParen)) {
      sva::parse_property_spec_mode(p, mode);
      p.expect_close(Punct::LParen, Punct::RParen, open);
    } else {
      p.err_unexpected("(");
    }
    sva::parse_action_block(p, mode);
    p.finish();
  } else if (k == K("let")) {
    recover::unsupported_to_semi(p);
  } else if (k == K("repeat") || k == K("while")) {
    p.start(k == K("repeat") ? NodeKind::RepeatStmt : NodeKind::WhileStmt);
    p.bump();
    paren_expr(p);
    parse_required_stmt_mode(p, mode);
    p.finish();
  } else if (k == K("wait")) {
    if (mode.kind == Kind::ClassMethod) {
      parse_wait(p, mode);
    } else if (p.at_p_n(1, Punct::LParen) && !wait_ends_at_semi(p)) {
      // wait (condition) statement: the statement is parsed, unmodelled.
      p.start(NodeKind::Unsupported);
      p.bump();
      paren_expr(p);
      parse_required_stmt_mode(p, mode);
      p.finish();
    } else {
      recover::unsupported_to_semi(p);
    }
  } else if (k == K("disable")) {
    if (mode.kind == Kind::ClassMethod && p.at_kw_n(1, K("fork"))) {
      p.start(NodeKind::DisableForkStmt);
      p.bump();
      p.bump();
      expect_semi(p);
      p.finish();
    } else {
      recover::unsupported_to_semi(p);
    }
  } else if (k == K("assign") || k == K("deassign") || k == K("force") || k == K("release")) {
    // Procedural continuous assignments: not modelled.
    recover::unsupported_to_semi(p);
  } else if (decl::at_type_cast_start(p) || !decl::at_data_type_start(p)) {
    parse_assign_or_call(p);
  } else {
    decl::parse_var_or_net_decl(p);
  }
}

// A statement operand: updates not allowed; the class forms in class bodies.
void operand(Parser& p) {
  if (!p.class_context) {
    expr::parse_postfix_inner(p, false, false, 2, false);
    return;
  }
  const std::uint8_t kind = expr::class_with_method_kind(p, Punct::LParen, true, false);
  const bool randomize = expr::class_with_method_kind(p, Punct::LBrace, false, true) != 2;
  expr::parse_postfix_inner(p, false, false, kind, randomize);
}

void parse_assign_value(Parser& p) {
  if (p.eat_p(Punct::Hash)) {
    if (expr::at_expr_start(p)) expr::parse_expr_bp(p, 0);
  } else if (p.at_p(Punct::At) || (p.at_kw(K("repeat")) && p.at_p_n(1, Punct::LParen))) {
    // An event control inside the assignment ("a = @(posedge c) b",
    // "a = repeat (2) @(posedge c) b"): not modelled.
    p.start(NodeKind::Unsupported);
    if (p.eat_kw(K("repeat"))) paren_expr(p);
    if (p.at_p(Punct::At)) module::parse_event_control(p);
    p.finish();
  }
  expr::parse_expr_bp(p, 0);
}

// randcase: weighted items as in a case statement, kept unmodelled.
void parse_randcase(Parser& p, StmtMode mode) {
  p.start(NodeKind::Unsupported);
  p.bump();
  while (!p.done() && !p.at_kw(K("endcase")) && !mode.at_body_boundary(p) && !p.at_kw(K("end")) &&
         !p.at_kw(K("endmodule"))) {
    const std::uint32_t m = p.mark();
    expr::parse_expr_bp(p, 0);
    if (!p.eat_p(Punct::Colon)) p.err_unexpected(":");
    parse_required_stmt_mode(p, mode);
    if (p.mark() == m) recover::recover(p, SyncSet::CaseItem, "a case item");
  }
  if (!p.eat_kw(K("endcase"))) p.err_unexpected("endcase");
  p.finish();
}

}  // namespace

void parse_operand(Parser& p) { operand(p); }

bool is_body_boundary_kw(KeywordCode k) {
  return k == K("checker") || k == K("config") || k == K("endchecker") || k == K("endclass") ||
         k == K("endfunction") || k == K("endinterface") || k == K("endmodule") || k == K("endpackage") ||
         k == K("endprogram") || k == K("endtask") || k == K("function") || k == K("macromodule") ||
         k == K("module") || k == K("package") || k == K("primitive") || k == K("program") || k == K("task");
}

bool StmtMode::at_body_boundary(const Parser& p) const {
  if (!bounded()) return false;
  const KeywordCode k = p.kw_n(0);
  if (k == lex::kNotKeyword) return false;
  return k == end_kw || is_body_boundary_kw(k) || is_block_closing_kw(k);
}

void parse_stmt_mode(Parser& p, StmtMode mode) {
  if (p.done() || mode.at_body_boundary(p)) return;
  DepthGuard guard(p);
  if (guard.too_deep()) {
    recover::skip_too_deep(p);
    return;
  }
  eat_attrs(p);
  if (p.done() || mode.at_body_boundary(p)) return;
  if (p.at_ident() && p.at_p_n(1, Punct::Colon)) {
    if (p.at_kw_n(2, K("begin"))) {
      p.start(NodeKind::StmtBlock);
      p.bump();
      p.bump();
      block_body(p, mode);
      p.finish();
    } else {
      p.start(NodeKind::LabeledItem);
      p.bump();
      p.bump();
      if (p.at_p(Punct::Semi)) {
        parse_bounded_unsupported_stmt(p, mode);
      } else {
        parse_required_stmt_mode(p, mode);
      }
      p.finish();
    }
    return;
  }
  if (p.at_any_kw({K("unique"), K("unique0"), K("priority")})) {
    p.start(NodeKind::IfStmt);
    p.bump();
    if (p.at_any_kw({K("case"), K("casex"), K("casez")})) {
      p.retype_current(NodeKind::CaseStmt);
      case_body(p, mode);
    } else if (p.at_kw(K("if"))) {
      p.bump();
      if_chain_tail(p, mode);
    } else {
      p.retype_current(NodeKind::Error);
      p.err_unexpected("'if' or 'case'");
    }
    p.finish();
    return;
  }
  const Token* t = p.peek_tok(0);
  if (t->kind == TokenKind::Keyword) {
    parse_kw_stmt(p, t->keyword, mode);
    return;
  }
  if (t->kind == TokenKind::Punct) {
    if (t->is(Punct::Semi)) {
      p.start(NodeKind::NullStmt);
      p.bump();
      p.finish();
    } else if (t->is(Punct::At)) {
      module::parse_event_control(p);
      parse_required_stmt_mode(p, mode);
    } else if (t->is(Punct::Hash)) {
      p.start(NodeKind::DelayStmt);
      p.bump();
      if (expr::at_expr_start(p)) expr::parse_expr_bp(p, 0);
      parse_required_stmt_mode(p, mode);
      p.finish();
    } else if (t->is(Punct::ArrowArrow)) {
      recover::unsupported_to_semi(p);
    } else if (t->is(Punct::HashHash)) {
      // A cycle delay ("##2 x = 1;"): not modelled.
      p.start(NodeKind::Unsupported);
      p.bump();
      if (p.at_p(Punct::LParen) || p.at_p(Punct::LBracket)) {
        recover::skip_balanced_checked(p);
      } else if (expr::at_expr_start(p)) {
        expr::parse_delay_value(p);
      }
      parse_required_stmt_mode(p, mode);
      p.finish();
    } else if (t->is(Punct::Arrow)) {
      if (mode.kind == Kind::ClassMethod) {
        parse_class_event_trigger(p, mode.end_kw);
      } else {
        recover::unsupported_to_semi(p);
      }
    } else {
      parse_assign_or_call(p);
    }
    return;
  }
  parse_assign_or_call(p);
}

void parse_required_stmt_mode(Parser& p, StmtMode mode) {
  eat_attrs(p);
  if (at_stmt_or_decl_item(p, mode)) {
    parse_bounded_unsupported_stmt(p, mode);
    return;
  }
  const std::uint32_t m = p.mark();
  parse_stmt_mode(p, mode);
  if (mode.bounded() && p.mark() == m) {
    p.start(NodeKind::Error);
    p.err_unexpected("a statement");
    p.finish();
  }
}

bool at_stmt_or_decl_item(const Parser& p, StmtMode mode) {
  if (mode.kind == Kind::Subroutine &&
      (p.at_any_kw({K("input"), K("output"), K("inout"), K("ref")}) ||
       (p.at_kw(K("const")) && p.at_kw_n(1, K("ref"))))) {
    return true;
  }
  return decl::at_var_decl_start(p) || p.at_any_kw({K("typedef"), K("localparam"), K("parameter")});
}

void parse_stmt_or_decl(Parser& p, StmtMode mode) {
  eat_attrs(p);
  if (mode.kind == Kind::Subroutine &&
      (p.at_any_kw({K("input"), K("output"), K("inout"), K("ref")}) ||
       (p.at_kw(K("const")) && p.at_kw_n(1, K("ref"))))) {
    module::parse_subroutine_nonansi_formal(p);
  } else if (decl::at_var_decl_start(p)) {
    decl::parse_var_or_net_decl(p);
  } else if (p.at_kw(K("typedef"))) {
    decl::parse_typedef(p);
  } else if (p.at_any_kw({K("localparam"), K("parameter")})) {
    decl::parse_param_decl(p, false);
  } else {
    parse_stmt_mode(p, mode);
  }
}

void parse_for_init(Parser& p) {
  if (!decl::at_data_type_start(p) && !decl::at_user_type_decl(p)) {
    parse_for_step(p);
    return;
  }
  for (;;) {
    p.start(NodeKind::VarDecl);
    decl::parse_data_type(p);
    bool next_typed = false;
    while (decl::parse_declarator(p) && !p.budget_spent()) {
      // "int i = 0, int j = 3": a "," before a type starts a declaration
      // of its own.
      if (!p.at_p(Punct::Comma)) break;
      if (decl::is_data_type_start_kw(p.kw_n(1)) || (p.at_ident_n(1) && !p.at_p_n(2, Punct::Assign) &&
                                                     !p.at_p_n(2, Punct::Comma) && !p.at_p_n(2, Punct::Semi))) {
        next_typed = true;
        break;
      }
      p.bump();
    }
    p.finish();
    if (!next_typed) break;
    p.bump();
  }
}

void parse_for_step(Parser& p) {
  while (!p.done()) {
    const std::uint32_t m = p.mark();
    p.start(NodeKind::ExprStmt);
    if (is_update(p)) {
      p.bump();
      operand(p);
    } else {
      operand(p);
      if (is_assign_op(p)) {
        p.bump();
        expr::parse_expr_bp(p, 0);
      } else if (is_update(p)) {
        p.bump();
      }
    }
    p.finish();
    if (p.mark() == m) break;
    if (!p.eat_p(Punct::Comma)) break;
  }
}

void parse_assign_or_call(Parser& p) {
  if (!expr::at_expr_start(p)) return;
  if (is_update(p)) {
    p.start(NodeKind::ExprStmt);
    p.bump();
    operand(p);
    expect_semi(p);
    p.finish();
    return;
  }
  const bool void_cast = p.at_kw(K("void")) && p.at_p_n(1, Punct::Apostrophe) && p.at_p_n(2, Punct::LParen);
  const std::uint32_t cp = p.checkpoint();
  const std::size_t nodes_before = p.builder.node_count();
  operand(p);
  // The left-hand node: the last node added to the open node since the
  // checkpoint (at most one is, the operand).
  std::optional<cst::NodeId> lhs;
  if (p.builder.node_count() > nodes_before && p.builder.checkpoint() > cp) {
    lhs = static_cast<cst::NodeId>(nodes_before);
    // Wrapping nodes are created after their children; the outermost node
    // directly under the open node is the one whose parent is that node.
    const cst::NodeId parent = *p.builder.current();
    for (cst::NodeId id = static_cast<cst::NodeId>(p.builder.node_count()); id-- > nodes_before;) {
      if (p.builder.parent_of(id) == parent) {
        lhs = id;
        break;
      }
    }
  }
  if (p.at_p(Punct::Le)) {
    p.start_node_at(cp, NodeKind::NonBlockingAssign);
    p.bump();
    parse_assign_value(p);
  } else if (is_assign_op(p)) {
    p.start_node_at(cp, NodeKind::BlockingAssign);
    p.bump();
    parse_assign_value(p);
  } else {
    const cst::NodeId node = p.start_node_at(cp, NodeKind::ExprStmt);
    if (is_update(p)) {
      p.bump();
    } else {
      bool keep = false;
      if (lhs) {
        const NodeKind k = p.builder.kind_of(*lhs);
        if (k == NodeKind::CallExpr || k == NodeKind::NameRef || k == NodeKind::WithExpr ||
            k == NodeKind::RandomizeWithExpr) {
          keep = true;
        } else if (k == NodeKind::CastExpr && void_cast && p.builder.has_child_kind(*lhs, NodeKind::CallExpr)) {
          keep = true;
        } else if (p.builder.subtree_has_kind(*lhs, NodeKind::Unsupported) ||
                   p.builder.subtree_has_kind(*lhs, NodeKind::Error)) {
          keep = true;
        }
      }
      if (!keep) p.builder.retype(node, NodeKind::Unsupported);
    }
  }
  expect_semi(p);
  p.finish();
}

}  // namespace quor_rtl_compiler::parse::stmt
