// Classes, their type references, properties, constraints and methods, and
// functions and tasks everywhere else.
#include "rtl_compiler/parse/grammar.hpp"

namespace quor_rtl_compiler::parse::module {
namespace {

using stmt::StmtMode;

bool is_method_qualifier(KeywordCode k) {
  return k == K("automatic") || k == K("extern") || k == K("local") || k == K("protected") || k == K("pure") ||
         k == K("static") || k == K("virtual");
}

bool is_property_qualifier(KeywordCode k) {
  return k == K("automatic") || k == K("const") || k == K("local") || k == K("protected") || k == K("rand") ||
         k == K("randc") || k == K("static");
}

bool is_design_unit_boundary(KeywordCode k) {
  return k == K("endinterface") || k == K("endmodule") || k == K("endpackage") || k == K("module") ||
         k == K("macromodule") || k == K("package") || k == K("primitive") || k == K("program") ||
         k == K("checker") || k == K("config");
}

// Keywords after which a subroutine header or formal list cannot go on.
bool is_header_stop(KeywordCode k) {
  return k == K("checker") || k == K("config") || k == K("endchecker") || k == K("endclass") ||
         k == K("endfunction") || k == K("endinterface") || k == K("endmodule") || k == K("endpackage") ||
         k == K("endprogram") || k == K("endtask") || k == K("macromodule") || k == K("module") ||
         k == K("package") || k == K("primitive") || k == K("program");
}

std::uint32_t count_method_qualifiers(const Parser& p) {
  std::uint32_t k = 0;
  while (is_method_qualifier(p.kw_n(k))) ++k;
  return k;
}

bool at_opener_n(const Parser& p, std::uint32_t n) {
  return p.at_p_n(n, Punct::LParen) || p.at_p_n(n, Punct::LBracket) || p.at_p_n(n, Punct::LBrace);
}
bool at_closer_n(const Parser& p, std::uint32_t n) {
  return p.at_p_n(n, Punct::RParen) || p.at_p_n(n, Punct::RBracket) || p.at_p_n(n, Punct::RBrace);
}
Punct closer_for(const Parser& p, std::uint32_t n) {
  return p.at_p_n(n, Punct::LParen) ? Punct::RParen : p.at_p_n(n, Punct::LBracket) ? Punct::RBracket : Punct::RBrace;
}

KeywordCode end_kw_for(const Parser& p) {
  for (std::uint32_t i = 0; i < 8; ++i) {
    if (p.at_kw_n(i, K("task"))) return K("endtask");
    if (p.at_kw_n(i, K("function"))) return K("endfunction");
  }
  return K("endfunction");
}

// The end keyword of a class method, with the stray block-end repair.
void class_method_end(Parser& p, KeywordCode end_kw) {
  auto label = [&] {
    if (p.at_p(Punct::Colon) && (p.at_ident_n(1) || p.at_kw_n(1, K("new")))) {
      p.bump();
      p.bump();
    }
  };
  if (p.eat_kw(end_kw)) {
    label();
    return;
  }
  p.err_unexpected(lex::keyword_text(end_kw));
  if (p.at_any_kw({K("end"), K("endcase"), K("endfunction"), K("endtask"), K("join"), K("join_any"),
                   K("join_none")})) {
    p.start(NodeKind::Error);
    p.bump();
    label();
    p.finish();
    if (p.eat_kw(end_kw)) label();
  }
}

// A body whose delimiters balance is parsed with `context` set, so that its
// statements see whether they stand in a class or a subroutine; one that does
// not balance is skipped as an error up to its end keyword.
void bounded_subroutine_body(Parser& p, NodeKind kind, bool Parser::*context, StmtMode mode) {
  p.start(kind);
  if (stmt::class_subroutine_delimiters_balanced(p, mode.end_kw)) {
    const bool saved = p.*context;
    p.*context = true;
    stmt::parse_bounded_subroutine_body(p, mode);
    p.*context = saved;
  } else {
    stmt::parse_malformed_class_subroutine_body(p, mode.end_kw);
  }
  p.finish();
}

void class_method_body(Parser& p, KeywordCode end_kw) {
  bounded_subroutine_body(p, NodeKind::ClassSubroutineBody, &Parser::class_context, StmtMode::class_method(end_kw));
}

// Both kinds of class method header end alike: the name (or `new`), the
// formals if any, then ';', which closes the header node.
void class_method_header_tail(Parser& p, std::string_view expected_name) {
  p.start(NodeKind::SubroutineName);
  if (!p.eat_kw(K("new")) && !p.eat_ident()) p.err_unexpected(expected_name);
  p.finish();
  if (p.at_p(Punct::LParen)) {
    p.start(NodeKind::SubroutineFormalList);
    parse_class_subroutine_formals(p);
    p.finish();
  }
  p.expect_p(Punct::Semi);
  p.finish();
}

void parse_in_class_method(Parser& p) {
  p.start(NodeKind::SubroutineDecl);
  if (!class_subroutine_header_delimiters_balanced(p, 0)) {
    parse_malformed_class_subroutine_header(p);
    p.finish();
    return;
  }
  p.start(NodeKind::SubroutineHeader);
  bool prototype = false;
  while (is_method_qualifier(p.kw_n(0))) {
    if (p.at_any_kw({K("pure"), K("extern")})) prototype = true;
    p.bump();
  }
  const bool is_task = p.at_kw(K("task"));
  const KeywordCode end_kw = is_task ? K("endtask") : K("endfunction");
  p.bump();
  while (p.at_any_kw({K("automatic"), K("static")})) p.bump();
  if (!is_task && !p.at_kw(K("new")) && decl::at_any_type_start(p)) decl::parse_data_type(p);
  class_method_header_tail(p, "a subroutine name");
  if (!prototype) {
    class_method_body(p, end_kw);
    class_method_end(p, end_kw);
  }
  p.finish();
}

void parse_class_property(Parser& p) {
  p.start(NodeKind::ClassPropertyDecl);
  while (is_property_qualifier(p.kw_n(0))) p.bump();
  if (p.at_kw(K("virtual"))) {
    p.start(NodeKind::DataType);
    p.bump();
    p.eat_kw(K("interface"));
    if (p.eat_ident()) {
      if (p.at_p(Punct::Hash) && p.at_p_n(1, Punct::LParen)) {
        p.bump();
        recover::skip_balanced(p);
      }
      if (p.at_p(Punct::Dot) && p.at_ident_n(1)) {
        p.bump();
        p.bump();
      }
    }
    p.finish();
  } else if (decl::at_any_type_start(p)) {
    decl::parse_data_type(p);
  }
  for (;;) {
    if (!p.at_ident()) {
      p.err_unexpected("an identifier");
      break;
    }
    p.start(NodeKind::VarDeclarator);
    p.bump();
    while (p.at_p(Punct::LBracket)) {
      p.start(NodeKind::UnpackedDim);
      recover::skip_balanced(p);
      p.finish();
    }
    if (p.eat_p(Punct::Assign)) expr::parse_expr_bp(p, 0);
    p.finish();
    if (p.budget_spent() || !p.eat_p(Punct::Comma)) break;
  }
  p.expect_p(Punct::Semi);
  p.finish();
}

void parse_covergroup(Parser& p) {
  p.start(NodeKind::CovergroupDecl);
  std::uint32_t depth = 0;
  while (!p.done()) {
    if (depth == 1 && (p.at_kw(K("endclass")) || is_design_unit_boundary(p.kw_n(0)))) {
      p.start(NodeKind::Error);
      p.err_unexpected("'endgroup'");
      p.finish();
      break;
    }
    if (p.at_kw(K("covergroup"))) {
      p.bump();
      ++depth;
    } else if (p.at_kw(K("endgroup"))) {
      p.bump();
      if (depth > 0 && --depth == 0) {
        eat_end_label(p);
        break;
      }
    } else {
      p.bump();
    }
  }
  p.finish();
}

void parse_unsupported_class_item(Parser& p) {
  p.start(NodeKind::Unsupported);
  std::uint32_t paren = 0, bracket = 0, brace = 0;
  while (!p.done() && !p.at_kw(K("endclass"))) {
    if (paren == 0 && bracket == 0 && brace == 0) {
      if (is_design_unit_boundary(p.kw_n(0))) break;
      if (p.at_p(Punct::Semi)) {
        p.bump();
        break;
      }
    }
    const Token* t = p.peek_tok(0);
    if (t->is(Punct::LParen)) ++paren;
    if (t->is(Punct::LBracket)) ++bracket;
    if (t->is(Punct::LBrace)) ++brace;
    if (t->is(Punct::RParen) && paren > 0) --paren;
    if (t->is(Punct::RBracket) && bracket > 0) --bracket;
    if (t->is(Punct::RBrace) && brace > 0) --brace;
    p.bump();
  }
  p.finish();
}

// ---- constraints ----

bool constraint_body_balanced(const Parser& p) {
  std::vector<Punct> stack;
  for (std::uint32_t i = 0;; ++i) {
    const Token* t = p.peek_tok(i);
    if (!t) return false;
    if (at_opener_n(p, i)) {
      stack.push_back(closer_for(p, i));
    } else if (at_closer_n(p, i)) {
      if (stack.empty() || !t->is(stack.back())) return false;
      stack.pop_back();
      if (stack.empty()) return true;
    } else if (stack.size() < 2 && p.at_any_kw_n(i, {K("endclass"), K("endinterface"), K("endmodule"),
                                                      K("endpackage"), K("function"), K("task")})) {
      return false;
    }
  }
}

bool at_class_item_start(const Parser& p) {
  const std::uint32_t k = count_method_qualifiers(p);
  if (p.at_any_kw_n(k, {K("function"), K("task"), K("constraint")})) return true;
  if (p.at_any_kw({K("typedef"), K("localparam"), K("class"), K("endpackage"), K("endmodule"), K("endinterface"),
                   K("module"), K("macromodule"), K("package"), K("program"), K("primitive"), K("config"),
                   K("checker")})) {
    return true;
  }
  return p.at_any_kw({K("virtual"), K("interface")}) && p.at_kw_n(1, K("class"));
}

void skip_unbalanced_constraint_body(Parser& p) {
  std::uint32_t depth = 0;
  while (!p.done() && !p.at_kw(K("endclass"))) {
    if (depth == 0 && at_class_item_start(p)) break;
    if (p.at_p(Punct::LBrace)) {
      ++depth;
    } else if (p.at_p(Punct::RBrace)) {
      if (depth == 0) break;
      --depth;
    }
    p.bump();
  }
}

bool constraint_expr_supported(const Parser& p) {
  std::uint32_t paren = 0, bracket = 0, brace = 0;
  for (std::uint32_t i = 0;; ++i) {
    const Token* t = p.peek_tok(i);
    if (!t) return false;
    if (p.at_any_kw_n(i, {K("before"), K("disable"), K("dist"), K("implies"), K("soft"), K("solve"), K("unique")}) ||
        t->is(Punct::Arrow)) {
      return false;
    }
    if (t->is(Punct::LParen)) ++paren;
    if (t->is(Punct::LBracket)) ++bracket;
    if (t->is(Punct::LBrace)) ++brace;
    if (t->is(Punct::RParen) && paren > 0) --paren;
    if (t->is(Punct::RBracket) && bracket > 0) --bracket;
    if (t->is(Punct::RBrace)) {
      if (brace == 0) {
        if (paren == 0 && bracket == 0) return false;
      } else {
        --brace;
      }
    }
    if (t->is(Punct::Semi) && paren == 0 && bracket == 0 && brace == 0) return true;
  }
}

bool constraint_item_has_top_level_semi(const Parser& p) {
  std::vector<Punct> stack;
  for (std::uint32_t i = 0;; ++i) {
    const Token* t = p.peek_tok(i);
    if (!t || t->is_kw(K("endclass"))) return false;
    if (at_opener_n(p, i)) {
      stack.push_back(closer_for(p, i));
    } else if (at_closer_n(p, i)) {
      if (stack.empty() || !t->is(stack.back())) return false;
      stack.pop_back();
    } else if (t->is(Punct::Semi) && stack.empty()) {
      return true;
    }
  }
}

void skip_constraint_item(Parser& p, bool malformed) {
  if (p.done() || p.at_p(Punct::RBrace) || p.at_kw(K("endclass"))) return;
  if (malformed) {
    p.start(NodeKind::Error);
    p.err_unexpected("a semicolon-terminated constraint expression");
  } else {
    p.start(NodeKind::Unsupported);
  }
  while (!p.done() && !p.at_p(Punct::RBrace) && !p.at_kw(K("endclass"))) {
    if (p.at_p(Punct::LParen) || p.at_p(Punct::LBracket) || p.at_p(Punct::LBrace)) {
      recover::skip_balanced(p);
      continue;
    }
    const bool semi = p.at_p(Punct::Semi);
    p.bump();
    if (semi) break;
  }
  p.finish();
}

void constraint_expr_item(Parser& p) {
  if (constraint_expr_supported(p)) {
    p.start(NodeKind::ConstraintExpr);
    expr::parse_expr_bp(p, 0);
    p.expect_p(Punct::Semi);
    p.finish();
  } else {
    skip_constraint_item(p, !constraint_item_has_top_level_semi(p));
  }
}

void parse_constraint_set_contents(Parser& p);

void parse_constraint_paren_expr(Parser& p, std::string_view expected) {
  const PSpan open = p.peek_span();
  if (!p.eat_p(Punct::LParen)) {
    p.err_unexpected("(");
    return;
  }
  if (p.at_p(Punct::RParen)) {
    p.start(NodeKind::Error);
    p.err_unexpected(expected);
    p.finish();
  } else {
    expr::parse_expr_bp(p, 0);
  }
  p.expect_close(Punct::LParen, Punct::RParen, open);
}

void parse_constraint_set_or_expr(Parser& p) {
  DepthGuard guard(p);
  if (guard.too_deep()) {
    recover::skip_too_deep(p);
    return;
  }
  if (p.at_p(Punct::LBrace)) {
    p.start(NodeKind::ConstraintSet);
    parse_constraint_set_contents(p);
    p.finish();
  } else if (expr::at_expr_start(p)) {
    constraint_expr_item(p);
  } else if (!p.at_p(Punct::RBrace) && !p.at_kw(K("endclass")) && !p.at_end()) {
    skip_constraint_item(p, false);
  } else {
    p.start(NodeKind::Error);
    p.err_unexpected("a constraint set or expression");
    p.finish();
  }
}

void parse_constraint_set_contents(Parser& p) {
  const PSpan open = p.peek_span();
  p.expect_p(Punct::LBrace);
  while (!p.done() && !p.at_p(Punct::RBrace) && !p.at_kw(K("endclass"))) {
    const std::uint32_t m = p.mark();
    if (p.at_kw(K("if"))) {
      p.start(NodeKind::ConstraintIf);
      p.bump();
      parse_constraint_paren_expr(p, "a constraint condition");
      parse_constraint_set_or_expr(p);
      if (p.eat_kw(K("else"))) parse_constraint_set_or_expr(p);
      p.finish();
    } else if (p.at_kw(K("foreach"))) {
      p.start(NodeKind::ConstraintForeach);
      p.bump();
      parse_constraint_paren_expr(p, "a foreach array and index");
      parse_constraint_set_or_expr(p);
      p.finish();
    } else if (expr::at_expr_start(p)) {
      constraint_expr_item(p);
    }
    if (p.mark() == m) {
      skip_constraint_item(p, !constraint_item_has_top_level_semi(p));
      if (p.mark() == m) break;
    }
  }
  p.expect_close(Punct::LBrace, Punct::RBrace, open);
}

void parse_constraint_decl(Parser& p) {
  p.start(NodeKind::ConstraintDecl);
  bool is_extern = false;
  while (is_method_qualifier(p.kw_n(0))) {
    if (p.at_kw(K("extern"))) is_extern = true;
    p.bump();
  }
  p.expect_kw(K("constraint"));
  p.start(NodeKind::ConstraintName);
  p.expect_ident();
  p.finish();
  if (is_extern || p.at_p(Punct::Semi)) {
    p.expect_p(Punct::Semi);
    p.finish();
    return;
  }
  p.start(NodeKind::ConstraintBody);
  if (p.at_p(Punct::LBrace) && constraint_body_balanced(p)) {
    parse_constraint_set_contents(p);
  } else {
    const PSpan open = p.peek_span();
    p.expect_p(Punct::LBrace);
    p.start(NodeKind::Error);
    p.err_unexpected("balanced delimiters in a constraint body");
    skip_unbalanced_constraint_body(p);
    p.finish();
    p.expect_close(Punct::LBrace, Punct::RBrace, open);
    p.set_last_error_at_cursor();
  }
  p.finish();
  p.finish();
}

}  // namespace

// ---- classes ----

void parse_class(Parser& p) {
  DepthGuard guard(p);
  if (guard.too_deep()) {
    recover::skip_too_deep(p);
    return;
  }
  p.start(NodeKind::ClassDecl);
  p.start(NodeKind::ClassHeader);
  p.eat_kw(K("virtual"));
  p.eat_kw(K("interface"));
  p.expect_kw(K("class"));
  if (p.at_any_kw({K("static"), K("automatic")})) p.bump();
  p.start(NodeKind::ClassName);
  p.expect_ident();
  p.finish();
  if (p.at_p(Punct::Hash) && p.at_p_n(1, Punct::LParen)) parse_param_port_list(p);
  if (p.at_kw(K("extends"))) {
    p.start(NodeKind::ClassExtends);
    p.bump();
    parse_class_type_ref(p, true);
    p.finish();
  }
  if (p.eat_kw(K("implements"))) {
    while (parse_class_type_ref(p, false) && !p.budget_spent() && p.eat_p(Punct::Comma)) {
    }
  }
  p.expect_p(Punct::Semi);
  p.finish();
  p.start(NodeKind::ClassBody);
  while (!p.done() && !p.at_kw(K("endclass")) && !is_design_unit_boundary(p.kw_n(0))) {
    const std::uint32_t m = p.mark();
    const std::uint32_t k = count_method_qualifiers(p);
    if (p.at_p(Punct::AttrOpen)) {
      parse_attr(p);
    } else if (p.at_p(Punct::Semi)) {
      p.start(NodeKind::NullStmt);
      p.bump();
      p.finish();
    } else if (p.at_kw(K("class")) || (p.at_any_kw({K("virtual"), K("interface")}) && p.at_kw_n(1, K("class")))) {
      parse_class(p);
    } else if (p.at_any_kw_n(k, {K("function"), K("task")})) {
      parse_in_class_method(p);
    } else if (p.at_kw(K("typedef"))) {
      decl::parse_typedef(p);
    } else if (p.at_kw(K("localparam"))) {
      decl::parse_param_decl(p, false);
    } else if (p.at_kw(K("covergroup"))) {
      parse_covergroup(p);
    } else if (p.at_kw_n(k, K("constraint"))) {
      parse_constraint_decl(p);
    } else if (p.at_ident() || p.at_kw(K("virtual")) || is_property_qualifier(p.kw_n(0)) ||
               decl::at_data_type_start(p)) {
      parse_class_property(p);
    }
    if (p.mark() == m) parse_unsupported_class_item(p);
  }
  p.finish();
  p.expect_kw(K("endclass"));
  eat_end_label(p);
  p.finish();
}

bool parse_class_type_ref(Parser& p, bool base_args) {
  if (!p.at_ident()) {
    p.err_unexpected("a class type");
    return false;
  }
  p.start(NodeKind::ClassTypeRef);
  p.bump();
  while (p.at_p(Punct::ColonColon) && p.at_ident_n(1)) {
    p.bump();
    p.bump();
  }
  if (p.at_p(Punct::Hash)) {
    if (p.at_p_n(1, Punct::LParen)) {
      parse_class_type_arg_list(p);
    } else {
      p.start(NodeKind::Error);
      p.bump();
      p.err_unexpected("'(' after a class type '#'");
      p.finish();
    }
  }
  p.finish();
  if (base_args && p.at_p(Punct::LParen)) expr::parse_arg_list(p);
  return true;
}

void parse_class_type_arg_list(Parser& p) {
  p.start(NodeKind::ClassTypeArgList);
  p.bump();
  const PSpan open = p.peek_span();
  p.bump();
  auto at_stop_kw = [&] {
    return p.at_any_kw({K("class"), K("endclass"), K("endinterface"), K("endmodule"), K("endpackage"),
                        K("extends"), K("implements"), K("module"), K("package")});
  };
  auto empty_error = [&](std::string_view expected) {
    p.start(NodeKind::Error);
    p.err_unexpected(expected);
    p.finish();
  };
  while (!p.done() && !p.at_p(Punct::RParen)) {
    if (p.at_p(Punct::Semi) || at_stop_kw()) {
      empty_error("')' after class type arguments");
      break;
    }
    if (p.at_p(Punct::Comma)) {
      p.start(NodeKind::Error);
      p.err_unexpected("a class type argument");
      p.bump();
      p.finish();
      continue;
    }
    p.start(NodeKind::ClassTypeArg);
    std::vector<Punct> stack;
    bool mismatch = false;
    while (!p.done()) {
      if (stack.empty() && (p.at_p(Punct::Comma) || p.at_p(Punct::RParen) || p.at_p(Punct::Semi) ||
                            p.at_p(Punct::RBracket) || p.at_p(Punct::RBrace))) {
        break;
      }
      // These keywords never stand inside a parameter value: an unclosed
      // bracket ends the argument here rather than at the end of the unit.
      if (at_stop_kw()) break;
      if (at_opener_n(p, 0)) {
        stack.push_back(closer_for(p, 0));
        p.bump();
      } else if (at_closer_n(p, 0)) {
        if (p.at_p(stack.back())) {
          stack.pop_back();
          p.bump();
        } else {
          stack.pop_back();
          mismatch = true;
          break;
        }
      } else {
        p.bump();
      }
    }
    if (mismatch || !stack.empty()) empty_error("a balanced class type argument");
    p.finish();
    const bool comma = p.eat_p(Punct::Comma);
    if (comma && p.at_p(Punct::RParen)) {
      empty_error("a class type argument after ','");
      break;
    }
    if (!comma) break;
  }
  p.expect_close(Punct::LParen, Punct::RParen, open);
  p.finish();
}

// ---- subroutines ----

bool class_subroutine_header_delimiters_balanced(const Parser& p, std::uint32_t first) {
  std::vector<Punct> stack;
  bool started = false;
  for (std::uint32_t i = first;; ++i) {
    const Token* t = p.peek_tok(i);
    if (!t) return stack.empty();
    if (at_opener_n(p, i)) {
      stack.push_back(closer_for(p, i));
    } else if (at_closer_n(p, i)) {
      if (stack.empty() || !t->is(stack.back())) return false;
      stack.pop_back();
    } else if (t->is(Punct::Semi)) {
      if (stack.empty()) return true;
    } else if (t->is_kw(K("function")) || t->is_kw(K("task"))) {
      if (started) return stack.empty();
      started = true;
    } else if (started && t->kind == TokenKind::Keyword && is_header_stop(t->keyword)) {
      return stack.empty();
    }
  }
}

bool at_class_method_definition(const Parser& p, std::uint32_t first) {
  std::uint32_t i = first;
  while (p.at_any_kw_n(i, {K("static"), K("automatic")})) ++i;
  if (!p.at_any_kw_n(i, {K("function"), K("task")})) return false;
  ++i;
  while (p.at_any_kw_n(i, {K("static"), K("automatic")})) ++i;
  const std::uint32_t header = i;
  std::uint32_t depth = 0;
  std::vector<Punct> stack;
  for (; i - first < 512; ++i) {
    const Token* t = p.peek_tok(i);
    if (!t) return false;
    if (at_opener_n(p, i)) {
      stack.push_back(closer_for(p, i));
      ++depth;
      continue;
    }
    if (at_closer_n(p, i)) {
      if (stack.empty() || !t->is(stack.back())) return false;
      stack.pop_back();
      --depth;
      continue;
    }
    if (depth != 0) continue;
    if (t->is(Punct::Semi)) return false;
    if (p.at_any_kw_n(i, {K("endfunction"), K("endtask"), K("endinterface"), K("endmodule"), K("endpackage")})) {
      return false;
    }
    if (t->is(Punct::ColonColon) && i != header && i > first && p.at_ident_n(i - 1) &&
        (p.at_ident_n(i + 1) || p.at_kw_n(i + 1, K("new"))) &&
        (p.at_p_n(i + 2, Punct::LParen) || p.at_p_n(i + 2, Punct::Semi))) {
      return true;
    }
  }
  return false;
}

void parse_class_method_definition(Parser& p) {
  p.start(NodeKind::ClassMethodDefinition);
  if (!class_subroutine_header_delimiters_balanced(p, 0)) {
    parse_malformed_class_subroutine_header(p);
    p.finish();
    return;
  }
  p.start(NodeKind::SubroutineHeader);
  while (p.at_any_kw({K("automatic"), K("static")})) p.bump();
  const bool is_task = p.at_kw(K("task"));
  const KeywordCode end_kw = is_task ? K("endtask") : K("endfunction");
  p.bump();
  while (p.at_any_kw({K("automatic"), K("static")})) p.bump();
  if (!is_task) {
    // No return type when the qualified name follows directly.
    std::uint32_t i = 0;
    bool direct = false;
    while (p.at_ident_n(i) && p.at_p_n(i + 1, Punct::ColonColon)) {
      if ((p.at_ident_n(i + 2) || p.at_kw_n(i + 2, K("new"))) &&
          (p.at_p_n(i + 3, Punct::LParen) || p.at_p_n(i + 3, Punct::Semi))) {
        direct = true;
        break;
      }
      i += 2;
    }
    if (!direct) {
      if (p.at_kw(K("void"))) {
        p.bump();
      } else if (decl::at_any_type_start(p)) {
        decl::parse_data_type(p);
      }
    }
  }
  p.start(NodeKind::ClassMethodOwner);
  p.expect_ident();
  while (p.at_p(Punct::ColonColon) && p.at_ident_n(1) && p.at_p_n(2, Punct::ColonColon)) {
    p.bump();
    p.bump();
  }
  p.finish();
  p.expect_p(Punct::ColonColon);
  class_method_header_tail(p, "a qualified class method name");
  class_method_body(p, end_kw);
  class_method_end(p, end_kw);
  p.finish();
}

void parse_malformed_class_subroutine_header(Parser& p) {
  const KeywordCode end_kw = end_kw_for(p);
  p.start(NodeKind::SubroutineHeader);
  p.err_unexpected("balanced delimiters in a class subroutine header");
  p.start(NodeKind::Error);
  while (!p.done()) {
    const bool kw = p.at_any_kw({K("function"), K("task")});
    p.bump();
    if (kw) break;
  }
  while (!p.done()) {
    const std::uint32_t k = count_method_qualifiers(p);
    if (p.at_any_kw_n(k, {K("function"), K("task")})) break;
    if (p.at_any_kw({K("checker"), K("config"), K("endchecker"), K("endclass"), K("endinterface"), K("endmodule"),
                     K("endpackage"), K("endprogram"), K("macromodule"), K("module"), K("package"),
                     K("primitive"), K("program")})) {
      break;
    }
    if (p.at_kw(end_kw)) {
      p.bump();
      if (p.at_p(Punct::Colon) && (p.at_ident_n(1) || p.at_kw_n(1, K("new")))) {
        p.bump();
        p.bump();
      }
      break;
    }
    p.bump();
  }
  p.finish();
  p.set_last_error_at_cursor();
  p.finish();
}

void parse_class_subroutine_formals(Parser& p) {
  const PSpan open = p.peek_span();
  p.bump();
  auto at_stop = [&] {
    const KeywordCode k = p.kw_n(0);
    return k != lex::kNotKeyword && (is_header_stop(k) || k == K("function") || k == K("task"));
  };
  while (!p.done() && !p.at_p(Punct::RParen) && !at_stop()) {
    if (p.at_p(Punct::Comma)) {
      p.start(NodeKind::Error);
      p.err_unexpected("a class subroutine formal");
      p.bump();
      p.finish();
      continue;
    }
    p.start(NodeKind::SubroutineFormal);
    std::vector<Punct> stack;
    while (!p.done()) {
      if (stack.empty() && (p.at_p(Punct::Comma) || p.at_p(Punct::RParen) || at_stop())) break;
      if (at_opener_n(p, 0) || p.at_p(Punct::AttrOpen)) {
        stack.push_back(p.at_p(Punct::AttrOpen) ? Punct::AttrClose : closer_for(p, 0));
      } else if ((at_closer_n(p, 0) || p.at_p(Punct::AttrClose)) && !stack.empty() && p.at_p(stack.back())) {
        stack.pop_back();
      }
      p.bump();
    }
    p.finish();
    if (p.eat_p(Punct::Comma)) {
      if (p.at_p(Punct::RParen)) {
        p.start(NodeKind::Error);
        p.err_unexpected("a class subroutine formal after ','");
        p.finish();
        break;
      }
    } else {
      break;
    }
  }
  p.expect_close(Punct::LParen, Punct::RParen, open);
}

void parse_subroutine(Parser& p) {
  p.start(NodeKind::SubroutineDecl);
  if (!class_subroutine_header_delimiters_balanced(p, 0)) {
    parse_malformed_class_subroutine_header(p);
    p.finish();
    return;
  }
  p.start(NodeKind::SubroutineHeader);
  p.eat_kw(K("static"));
  p.eat_kw(K("automatic"));
  const bool is_task = p.at_kw(K("task"));
  const KeywordCode end_kw = is_task ? K("endtask") : K("endfunction");
  p.bump();
  p.eat_kw(K("static"));
  p.eat_kw(K("automatic"));
  if (!is_task && decl::at_any_type_start(p)) decl::parse_data_type(p);
  p.start(NodeKind::SubroutineName);
  if (!p.eat_ident()) p.err_unexpected("a subroutine name");
  p.finish();
  if (p.at_p(Punct::LParen)) {
    p.start(NodeKind::SubroutineFormalList);
    const PSpan open = p.peek_span();
    p.bump();
    while (!p.done() && !p.at_p(Punct::RParen)) {
      if (p.at_p(Punct::Comma)) {
        p.start(NodeKind::Error);
        p.err_unexpected("a subroutine formal");
        p.bump();
        p.finish();
        continue;
      }
      p.start(NodeKind::SubroutineFormal);
      if (p.at_kw(K("const")) && p.at_kw_n(1, K("ref"))) {
        p.start(NodeKind::PortDirection);
        p.bump();
        p.bump();
        p.finish();
      } else if (at_direction_kw(p)) {
        one_token_node(p, NodeKind::PortDirection);
      }
      if (decl::at_any_type_start(p)) decl::parse_data_type(p);
      decl::parse_declarator(p);
      p.finish();
      if (!p.eat_p(Punct::Comma)) break;
    }
    p.expect_close(Punct::LParen, Punct::RParen, open);
    p.finish();
  }
  p.expect_p(Punct::Semi);
  p.finish();
  bounded_subroutine_body(p, NodeKind::SubroutineBody, &Parser::subroutine_context, StmtMode::subroutine(end_kw));
  if (p.eat_kw(end_kw)) {
    eat_end_label(p);
  } else {
    p.err_unexpected(lex::keyword_text(end_kw));
  }
  p.finish();
}

void parse_subroutine_nonansi_formal(Parser& p) {
  p.start(NodeKind::SubroutineFormal);
  p.start(NodeKind::PortDirection);
  if (p.eat_kw(K("const"))) {
    p.expect_kw(K("ref"));
  } else {
    p.bump();
  }
  p.finish();
  if (decl::at_any_type_start(p)) decl::parse_data_type(p);
  while (decl::parse_declarator(p) && !p.budget_spent() && p.eat_p(Punct::Comma)) {
  }
  p.expect_p(Punct::Semi);
  p.finish();
}

}  // namespace quor_rtl_compiler::parse::module
