// The top level of a unit: design units, headers, ports, module items,
// instances, procedural blocks and generate constructs.
#include <string>

#include "rtl_compiler/parse/grammar.hpp"

namespace quor_rtl_compiler::parse::module {
namespace {

// Gate and switch primitives and pull sources: instances of built-in
// primitives are not modelled.
bool is_gate_kw(KeywordCode k) {
  static constexpr KeywordCode kGates[] = {
      K("and"),     K("nand"),    K("or"),      K("nor"),      K("xor"),      K("xnor"),     K("buf"),
      K("not"),     K("bufif0"),  K("bufif1"),  K("notif0"),   K("notif1"),   K("nmos"),     K("pmos"),
      K("rnmos"),   K("rpmos"),   K("cmos"),    K("rcmos"),    K("tran"),     K("rtran"),    K("tranif0"),
      K("tranif1"), K("rtranif0"), K("rtranif1"), K("pullup"), K("pulldown")};
  for (KeywordCode g : kGates) {
    if (g == k) return true;
  }
  return false;
}

// $fatal, $error, $warning and $info stand as items of their own at
// elaboration time; they are kept unmodelled.
bool at_elaboration_task(const Parser& p) {
  const std::string_view name = p.peek_text();
  return name == "$fatal" || name == "$error" || name == "$warning" || name == "$info";
}

void elaboration_task(Parser& p) {
  p.start(NodeKind::Unsupported);
  p.bump();
  if (p.at_p(Punct::LParen)) expr::parse_arg_list(p);
  p.expect_p(Punct::Semi);
  p.finish();
}

// "constraint cls::name { ... }" outside its class: kept unmodelled.
void out_of_class_constraint(Parser& p) {
  p.start(NodeKind::Unsupported);
  p.bump();
  while (!p.done() && !p.at_p(Punct::LBrace) && !p.at_p(Punct::Semi) && !recover::is_fence(p.kw_n(0), Fence::Unit)) {
    p.bump();
  }
  if (p.at_p(Punct::LBrace)) {
    recover::skip_balanced_checked(p);
  } else {
    p.expect_p(Punct::LBrace);
  }
  p.finish();
}

void header_tail(Parser& p) {
  while (p.at_kw(K("import")) && !p.budget_spent()) decl::parse_import(p);
  while (p.at_p(Punct::AttrOpen) && !p.budget_spent()) parse_attr(p);
  if (p.at_p(Punct::Hash) && p.at_p_n(1, Punct::LParen)) parse_param_port_list(p);
  if (p.at_p(Punct::LParen)) parse_port_list(p);
  p.expect_p(Punct::Semi);
}

// Module or interface, from its keyword through its end keyword.
void parse_design_unit(Parser& p, NodeKind kind, KeywordCode end_kw, std::string_view expected) {
  const PSpan kw_span = p.peek_span();
  const bool is_module = kind == NodeKind::ModuleDecl;
  p.start(kind);
  p.start(NodeKind::ModuleHeader);
  p.bump();
  if (is_module) {
    p.eat_kw(K("static"));
    p.eat_kw(K("automatic"));
  }
  const std::string name = p.at_ident() ? std::string(p.peek_text()) : std::string();
  p.start(NodeKind::ModuleName);
  p.expect_ident();
  p.finish();
  header_tail(p);
  p.finish();
  while (!p.done() && !p.at_kw(end_kw)) {
    const std::uint32_t m = p.mark();
    parse_module_item(p);
    if (p.mark() == m) recover::recover(p, SyncSet::Item, expected);
  }
  if (p.eat_kw(end_kw)) {
    eat_end_label(p);
  } else if (!p.budget_spent()) {
    p.diag(kRuleNeverClosed, kw_span, {name});
  }
  p.finish();
}

void parse_package(Parser& p) {
  p.start(NodeKind::PackageDecl);
  p.bump();
  p.eat_kw(K("static"));
  p.eat_kw(K("automatic"));
  p.expect_ident();
  p.expect_p(Punct::Semi);
  while (!p.done() && !p.at_kw(K("endpackage"))) {
    const std::uint32_t m = p.mark();
    if (at_class_method_definition(p, 0)) {
      parse_class_method_definition(p);
    } else {
      parse_module_item(p);
    }
    if (p.mark() == m) recover::recover(p, SyncSet::Item, "a package item");
  }
  p.expect_kw(K("endpackage"));
  eat_end_label(p);
  p.finish();
}


bool at_function_or_task_n(const Parser& p, std::uint32_t n) {
  return p.at_any_kw_n(n, {K("function"), K("task")});
}

void paren_opt_expr(Parser& p) {
  const PSpan open = p.peek_span();
  p.bump();
  if (!p.at_p(Punct::RParen)) expr::parse_expr_bp(p, 0);
  p.expect_close(Punct::LParen, Punct::RParen, open);
}


// Lookahead: "," then an identifier with its bracketed dimensions; the index
// after them.
std::optional<std::uint32_t> interface_port_declarator_tail(const Parser& p) {
  if (!p.at_p(Punct::Comma) || !p.at_ident_n(1)) return std::nullopt;
  std::uint32_t i = 2;
  while (p.at_p_n(i, Punct::LBracket)) {
    auto after = decl::skip_group_ahead(p, i);
    if (!after) return std::nullopt;
    i = *after;
  }
  return i;
}

void interface_port_declarators(Parser& p) {
  for (;;) {
    if (p.at_ident()) {
      p.start(NodeKind::VarDeclarator);
      p.bump();
      decl::parse_unpacked_dims(p);
      if (p.at_p(Punct::Assign)) {
        p.err_unexpected("an interface port identifier without an initializer");
        p.bump();
        if (expr::at_expr_start(p)) expr::parse_expr_bp(p, 0);
      }
      p.finish();
    } else {
      p.err_unexpected("an interface port identifier");
    }
    auto tail = interface_port_declarator_tail(p);
    if (!tail || p.budget_spent()) break;
    if (p.at_p_n(*tail, Punct::Comma) || p.at_p_n(*tail, Punct::RParen)) {
      p.bump();
      continue;
    }
    if (p.at_p_n(*tail, Punct::Assign)) p.err_unexpected("an interface port identifier without an initializer");
    break;
  }
}

}  // namespace

void eat_end_label(Parser& p) {
  if (p.at_p(Punct::Colon) && p.at_ident_n(1)) {
    p.bump();
    p.bump();
  }
}

void one_token_node(Parser& p, NodeKind kind) {
  p.start(kind);
  p.bump();
  p.finish();
}

bool at_direction_kw(const Parser& p) { return p.at_any_kw({K("input"), K("output"), K("inout"), K("ref")}); }

// ---- entry and design units ----

void parse_source_text(Parser& p) {
  if (p.builder.has_open()) {
    p.start(NodeKind::SourceText);
  } else {
    p.builder.start_node(NodeKind::SourceText);
  }
  while (!p.done()) {
    const std::uint32_t m = p.mark();
    const Token* t = p.peek_tok(0);
    if (t->is(Punct::AttrOpen)) {
      parse_attr(p);
      continue;
    }
    if (t->kind == TokenKind::Keyword) {
      const KeywordCode k = t->keyword;
      if (k == K("module") || k == K("macromodule")) {
        parse_design_unit(p, NodeKind::ModuleDecl, K("endmodule"), "a module item");
      } else if (k == K("interface")) {
        parse_interface(p);
      } else if (k == K("package")) {
        parse_package(p);
      } else if (k == K("class")) {
        parse_class(p);
      } else if (k == K("virtual")) {
        if (p.at_kw_n(1, K("class"))) parse_class(p);
      } else if (k == K("function") || k == K("task")) {
        if (at_class_method_definition(p, 0)) {
          parse_class_method_definition(p);
        } else {
          parse_subroutine(p);
        }
      } else if ((k == K("automatic") || k == K("static")) && at_function_or_task_n(p, 1)) {
        if (at_class_method_definition(p, 0)) {
          parse_class_method_definition(p);
        } else {
          parse_subroutine(p);
        }
      } else if (k == K("import") || k == K("export")) {
        decl::parse_import(p);
      } else if (k == K("parameter") || k == K("localparam")) {
        decl::parse_param_decl(p, false);
      } else if (k == K("typedef")) {
        decl::parse_typedef(p);
      } else if (k == K("checker")) {
        recover::unsupported_block(p, K("checker"), {K("endchecker")}, Fence::Unit);
      } else if (k == K("config")) {
        recover::unsupported_block(p, K("config"), {K("endconfig")}, Fence::Unit);
      } else if (k == K("primitive")) {
        recover::unsupported_block(p, K("primitive"), {K("endprimitive")}, Fence::Unit);
      } else if (k == K("program")) {
        recover::unsupported_block(p, K("program"), {K("endprogram")}, Fence::Unit);
      } else if (k == K("alias") || k == K("bind") || k == K("nettype") || k == K("timeunit") ||
                 k == K("timeprecision") || k == K("let") || k == K("extern")) {
        recover::unsupported_to_semi(p);
      } else if (k == K("constraint")) {
        out_of_class_constraint(p);
      } else if (decl::at_data_type_start(p) || decl::at_lifetime_decl(p)) {
        // Declarations of the compilation-unit scope.
        decl::parse_var_or_net_decl(p);
      }
    } else if (t->kind == TokenKind::Ident && decl::at_user_type_decl(p)) {
      decl::parse_var_or_net_decl(p);
    } else if (t->is(Punct::Semi)) {
      one_token_node(p, NodeKind::NullStmt);
    } else if (t->kind == TokenKind::Directive) {
      one_token_node(p, NodeKind::Unsupported);
    }
    if (p.mark() == m) recover::recover(p, SyncSet::TopLevel, "a top-level declaration");
  }
  if (p.budget_spent()) p.report_budget();
  p.push_rest();
  p.finish();
}

void parse_attr(Parser& p) {
  p.start(NodeKind::AttrSpec);
  p.bump();
  while (!p.done()) {
    if (p.at_p(Punct::AttrClose)) {
      p.bump();
      break;
    }
    const bool paren = p.at_p(Punct::RParen);
    p.bump();
    if (paren) break;
  }
  p.finish();
}

void parse_interface(Parser& p) {
  if (p.at_kw_n(1, K("class"))) {
    parse_class(p);
    return;
  }
  if (!p.at_ident_n(1)) {
    recover::unsupported_block(p, K("interface"), {K("endinterface")}, Fence::Unit);
    return;
  }
  parse_design_unit(p, NodeKind::InterfaceDecl, K("endinterface"), "an interface item");
}

// ---- parameters and ports ----

void parse_param_port_list(Parser& p) {
  p.start(NodeKind::ParamPortList);
  p.bump();
  const PSpan open = p.peek_span();
  p.expect_p(Punct::LParen);
  bool type_param = false;
  recover::comma_items(p, Punct::RParen, "a parameter", [&] {
    if (p.at_any_kw({K("parameter"), K("localparam")})) {
      decl::parse_param_decl(p, true);
      type_param = false;
    } else {
      p.start(NodeKind::ParamDeclItem);
      if (p.at_kw(K("type"))) {
        type_param = true;
      } else if (decl::at_any_type_start(p)) {
        type_param = false;
      }
      const bool untyped =
          p.at_ident() && (p.at_p_n(1, Punct::Assign) || p.at_p_n(1, Punct::Comma) || p.at_p_n(1, Punct::RParen));
      if (!untyped && decl::at_any_type_start(p)) decl::parse_data_type(p);
      p.expect_ident();
      decl::parse_unpacked_dims(p);
      if (p.eat_p(Punct::Assign)) {
        if (type_param && p.at_kw(K("virtual"))) {
          decl::virtual_interface_type(p);
        } else if (type_param && (decl::at_data_type_start(p) || p.at_ident())) {
          decl::parse_data_type(p);
        } else {
          expr::parse_expr_bp(p, 0);
        }
      }
      p.finish();
    }
  });
  p.expect_close(Punct::LParen, Punct::RParen, open);
  p.finish();
}

void parse_port_list(Parser& p) {
  p.start(NodeKind::PortList);
  const PSpan open = p.peek_span();
  p.bump();
  bool ansi = false;
  recover::comma_items(p, Punct::RParen, "a port", [&] {
    while (p.at_p(Punct::AttrOpen) && !p.budget_spent()) parse_attr(p);
    if (p.at_p(Punct::DotStar)) {
      // ".*": the ports of an extern declaration; not modelled.
      one_token_node(p, NodeKind::Unsupported);
    } else if (p.at_p(Punct::Dot)) {
      p.start(NodeKind::PortDecl);
      p.bump();
      p.expect_ident();
      if (p.at_p(Punct::LParen)) paren_opt_expr(p);
      p.finish();
    } else if ((p.at_ident() || p.at_kw(K("interface"))) && p.at_p_n(1, Punct::Dot) && p.at_ident_n(2) &&
               p.at_ident_n(3)) {
      p.start(NodeKind::InterfacePort);
      p.bump();
      p.bump();
      p.bump();
      interface_port_declarators(p);
      p.finish();
      ansi = false;
    } else if (p.at_kw(K("interface")) && p.at_ident_n(1)) {
      p.start(NodeKind::InterfacePort);
      p.bump();
      interface_port_declarators(p);
      p.finish();
      ansi = false;
    } else if (!ansi && p.at_ident() && (p.at_p_n(1, Punct::Comma) || p.at_p_n(1, Punct::RParen))) {
      one_token_node(p, NodeKind::PortRef);
      ansi = false;
    } else if (!p.at_p(Punct::RParen) && !p.at_p(Punct::Comma) && !p.done()) {
      p.start(NodeKind::PortDecl);
      if (at_direction_kw(p)) {
        one_token_node(p, NodeKind::PortDirection);
        ansi = true;
      }
      if (decl::at_any_type_start(p)) {
        decl::parse_data_type(p);
        ansi = true;
      }
      decl::parse_declarator(p);
      p.finish();
    }
  });
  p.expect_close(Punct::LParen, Punct::RParen, open);
  p.finish();
}

void parse_nonansi_port_decl(Parser& p) {
  p.start(NodeKind::PortDecl);
  one_token_node(p, NodeKind::PortDirection);
  if (decl::at_any_type_start(p)) decl::parse_data_type(p);
  while (decl::parse_declarator(p) && !p.budget_spent() && p.eat_p(Punct::Comma)) {
  }
  p.expect_p(Punct::Semi);
  p.finish();
}

void parse_modport(Parser& p) {
  p.start(NodeKind::ModportDecl);
  p.bump();
  while (!p.done() && !p.at_p(Punct::Semi)) {
    const std::uint32_t item = p.mark();
    p.start(NodeKind::ModportItem);
    p.expect_ident();
    if (p.at_p(Punct::LParen)) {
      const PSpan open = p.peek_span();
      p.bump();
      while (!p.done() && !p.at_p(Punct::RParen)) {
        const std::uint32_t m = p.mark();
        if (p.at_any_kw({K("input"), K("output"), K("inout"), K("ref"), K("import"), K("export")}) &&
            !(p.at_any_kw({K("import"), K("export")}) && !p.at_ident_n(1))) {
          p.start(NodeKind::ModportPort);
          one_token_node(p, NodeKind::PortDirection);
          if (p.at_p(Punct::Dot)) {
            // A modport expression port (".name(expression)"): not modelled.
            p.start(NodeKind::Unsupported);
            p.bump();
            p.expect_ident();
            if (p.at_p(Punct::LParen)) recover::skip_balanced_checked(p);
            p.finish();
          } else {
            p.expect_ident();
          }
          p.finish();
        } else if (p.at_ident() && (p.at_p_n(1, Punct::Comma) || p.at_p_n(1, Punct::RParen))) {
          one_token_node(p, NodeKind::ModportPort);
        } else {
          p.start(NodeKind::Unsupported);
          if (p.at_p(Punct::Dot)) {
            p.bump();
            p.eat_ident();
          }
          while (!p.done() && !p.at_p(Punct::Comma) && !p.at_p(Punct::RParen)) {
            if (p.at_p(Punct::LParen)) {
              recover::skip_balanced(p);
            } else if (p.at_p(Punct::Semi)) {
              break;
            } else {
              p.bump();
            }
          }
          p.finish();
        }
        if (p.mark() == m) {
          recover::recover(p, SyncSet::List, "a modport port");
          break;
        }
        if (!p.eat_p(Punct::Comma)) break;
      }
      p.expect_close(Punct::LParen, Punct::RParen, open);
    }
    p.finish();
    if (p.mark() == item) {
      recover::recover(p, SyncSet::List, "a modport");
      break;
    }
    if (!p.eat_p(Punct::Comma)) break;
  }
  p.expect_p(Punct::Semi);
  p.finish();
}

// ---- module items ----

void parse_module_item(Parser& p) {
  DepthGuard guard(p);
  if (guard.too_deep()) {
    recover::skip_too_deep(p);
    return;
  }
  if (p.at_p(Punct::AttrOpen)) {
    parse_attr(p);
    return;
  }
  if (at_class_method_definition(p, 0)) {
    parse_class_method_definition(p);
    return;
  }
  if (p.at_ident() && p.at_p_n(1, Punct::Colon) &&
      p.at_any_kw_n(2, {K("assert"), K("assume"), K("cover"), K("restrict")})) {
    p.start(NodeKind::LabeledItem);
    p.bump();
    p.bump();
    sva::parse_assertion_mode(p, stmt::StmtMode::procedural());
    p.finish();
    return;
  }
  const Token* t = p.peek_tok(0);
  if (!t) return;
  switch (t->kind) {
    case TokenKind::SysIdent:
      if (at_elaboration_task(p)) elaboration_task(p);
      return;
    case TokenKind::Ident:
      if (decl::at_explicit_parameterized_class_type_decl(p)) {
        decl::parse_var_or_net_decl(p);
      } else if (at_instance(p)) {
        parse_instance(p);
      } else {
        decl::parse_var_or_net_decl(p);
      }
      return;
    case TokenKind::Punct:
      if (t->is(Punct::Semi)) one_token_node(p, NodeKind::NullStmt);
      return;
    case TokenKind::Directive: one_token_node(p, NodeKind::Unsupported); return;
    case TokenKind::Keyword: break;
    default: return;
  }
  const KeywordCode k = t->keyword;
  if (k == K("always") || k == K("always_comb") || k == K("always_ff") || k == K("always_latch") ||
      k == K("initial") || k == K("final")) {
    parse_proc_block(p);
  } else if (k == K("assign")) {
    parse_cont_assign(p);
  } else if (k == K("assert") || k == K("assume") || k == K("cover") || k == K("restrict")) {
    sva::parse_assertion_mode(p, stmt::StmtMode::procedural());
  } else if (k == K("property")) {
    sva::parse_sva_decl(p, NodeKind::PropertyDecl, K("property"), K("endproperty"));
  } else if (k == K("sequence")) {
    sva::parse_sva_decl(p, NodeKind::SequenceDecl, K("sequence"), K("endsequence"));
  } else if (k == K("default")) {
    if (p.at_kw_n(1, K("disable"))) {
      sva::parse_default_disable_iff(p);
    } else if (p.at_kw_n(1, K("clocking"))) {
      sva::parse_default_clocking(p);
    } else {
      recover::unsupported_to_semi(p);
    }
  } else if (k == K("input") || k == K("output") || k == K("inout")) {
    parse_nonansi_port_decl(p);
  } else if (k == K("modport")) {
    parse_modport(p);
  } else if (k == K("function") || k == K("task")) {
    parse_subroutine(p);
  } else if ((k == K("automatic") || k == K("static")) && at_function_or_task_n(p, 1)) {
    parse_subroutine(p);
  } else if (k == K("import") || k == K("export")) {
    decl::parse_import(p);
  } else if (k == K("parameter") || k == K("localparam")) {
    decl::parse_param_decl(p, false);
  } else if (k == K("typedef")) {
    decl::parse_typedef(p);
  } else if (k == K("genvar")) {
    decl::parse_genvar_decl(p);
  } else if (k == K("generate")) {
    parse_generate_region(p);
  } else if (k == K("begin")) {
    parse_generate_block(p);
  } else if (k == K("if")) {
    parse_generate_if(p);
  } else if (k == K("for")) {
    parse_generate_for(p);
  } else if (k == K("case") || k == K("casex") || k == K("casez")) {
    parse_generate_case(p);
  } else if (k == K("class")) {
    parse_class(p);
  } else if (k == K("virtual")) {
    if (p.at_kw_n(1, K("class"))) {
      parse_class(p);
    } else {
      recover::unsupported_to_semi(p);
    }
  } else if (k == K("interface")) {
    parse_interface(p);
  } else if (k == K("clocking") || (k == K("global") && p.at_kw_n(1, K("clocking")))) {
    recover::unsupported_block(p, K("clocking"), {K("endclocking")});
  } else if (k == K("checker")) {
    recover::unsupported_block(p, K("checker"), {K("endchecker")}, Fence::Unit);
  } else if (k == K("module")) {
    // A nested module declaration: not modelled.
    recover::unsupported_block(p, K("module"), {K("endmodule")}, Fence::Unit);
  } else if (k == K("program")) {
    recover::unsupported_block(p, K("program"), {K("endprogram")}, Fence::Unit);
  } else if (is_gate_kw(k) || k == K("let")) {
    recover::unsupported_to_semi(p);
  } else if (k == K("covergroup")) {
    recover::unsupported_block(p, K("covergroup"), {K("endgroup")});
  } else if (k == K("specify")) {
    recover::unsupported_block(p, K("specify"), {K("endspecify")});
  } else if (k == K("alias") || k == K("bind") || k == K("defparam") || k == K("extern") || k == K("nettype") ||
             k == K("specparam") || k == K("timeunit") || k == K("timeprecision")) {
    recover::unsupported_to_semi(p);
  } else if (decl::at_data_type_start(p) || decl::at_lifetime_decl(p)) {
    decl::parse_var_or_net_decl(p);
  }
}

bool at_instance(const Parser& p) {
  if (p.at_p_n(1, Punct::Hash)) {
    // "cls#(8)::t v;" names a type in a parameterised class: a declaration.
    if (p.at_p_n(2, Punct::LParen)) {
      const auto after = decl::skip_group_ahead(p, 2);
      if (after && p.at_p_n(*after, Punct::ColonColon)) return false;
    }
    return true;
  }
  if (!p.at_ident_n(1)) return false;
  if (p.at_p_n(2, Punct::LParen)) return true;
  std::uint32_t depth = 0;
  for (std::uint32_t i = 2; i < 64; ++i) {
    const Token* t = p.peek_tok(i);
    if (!t) return false;
    if (t->is(Punct::LBracket)) {
      ++depth;
    } else if (t->is(Punct::RBracket) && depth > 0) {
      if (--depth == 0) {
        if (p.at_p_n(i + 1, Punct::LParen)) return true;
        if (!p.at_p_n(i + 1, Punct::LBracket)) return false;
      }
    } else if (depth == 0) {
      return false;
    }
  }
  return false;
}

namespace {

// "." name ["(" [expression] ")"]
void named_connection_tail(Parser& p) {
  p.bump();
  p.bump();
  if (p.at_p(Punct::LParen)) paren_opt_expr(p);
}

void parse_port_conn_list(Parser& p) {
  p.start(NodeKind::PortConnList);
  const PSpan open = p.peek_span();
  p.bump();
  while (!p.done() && !p.at_p(Punct::RParen)) {
    const std::uint32_t m = p.mark();
    while (p.at_p(Punct::AttrOpen) && !p.budget_spent()) parse_attr(p);
    if (p.at_p(Punct::DotStar)) {
      one_token_node(p, NodeKind::PortConnWildcard);
    } else if (p.at_p(Punct::Dot) && p.at_ident_n(1)) {
      p.start(NodeKind::PortConnNamed);
      named_connection_tail(p);
      p.finish();
    } else {
      p.start(NodeKind::PortConnPositional);
      if (expr::at_expr_start(p)) expr::parse_expr_bp(p, 0);
      p.finish();
    }
    if (p.mark() == m && !p.at_p(Punct::Comma)) recover::recover(p, SyncSet::List, "a port connection");
    if (!p.eat_p(Punct::Comma)) break;
  }
  p.expect_close(Punct::LParen, Punct::RParen, open);
  p.finish();
}

}  // namespace

void parse_instance(Parser& p) {
  p.start(NodeKind::InstanceDecl);
  p.bump();
  if (p.at_p(Punct::Hash) && p.at_p_n(1, Punct::LParen)) {
    p.start(NodeKind::ParamAssignList);
    p.bump();
    const PSpan open = p.peek_span();
    p.expect_p(Punct::LParen);
    recover::comma_items(p, Punct::RParen, "a parameter override", [&] {
      p.start(NodeKind::ParamAssign);
      if (p.at_p(Punct::Dot) && p.at_ident_n(1)) {
        named_connection_tail(p);
      } else if (expr::at_expr_start(p)) {
        expr::parse_expr_bp(p, 0);
      }
      p.finish();
    });
    p.expect_close(Punct::LParen, Punct::RParen, open);
    p.finish();
  } else if (p.at_p(Punct::Hash)) {
    // The delay of a primitive instance ("inv #1 u (y, a);"): not modelled.
    p.start(NodeKind::Unsupported);
    p.bump();
    if (expr::at_expr_start(p)) expr::parse_delay_value(p);
    p.finish();
  }
  for (;;) {
    const std::uint32_t m = p.mark();
    p.start(NodeKind::InstanceItem);
    p.expect_ident();
    decl::parse_unpacked_dims(p);
    if (p.at_p(Punct::LParen)) parse_port_conn_list(p);
    p.finish();
    if (p.mark() == m || p.budget_spent() || !p.eat_p(Punct::Comma)) break;
  }
  p.expect_p(Punct::Semi);
  p.finish();
}

void parse_cont_assign(Parser& p) {
  p.start(NodeKind::ContAssign);
  p.bump();
  if (p.at_p(Punct::LParen)) recover::skip_balanced(p);
  if (p.at_p(Punct::Hash) && p.at_p_n(1, Punct::LParen)) {
    // "#(rise, fall)" and "#(min:typ:max)": a delay that is not modelled.
    p.start(NodeKind::Unsupported);
    p.bump();
    recover::skip_balanced_checked(p);
    p.finish();
  } else if (p.eat_p(Punct::Hash)) {
    if (expr::at_expr_start(p)) expr::parse_delay_value(p);
  }
  for (;;) {
    stmt::parse_operand(p);
    p.expect_p(Punct::Assign);
    expr::parse_expr_bp(p, 0);
    if (!p.at_p(Punct::Comma) || p.budget_spent()) break;
    p.finish();
    p.start(NodeKind::ContAssign);
    p.bump();
  }
  p.expect_p(Punct::Semi);
  p.finish();
}

void parse_proc_block(Parser& p) {
  p.start(NodeKind::ProceduralBlock);
  one_token_node(p, NodeKind::ProcKindTok);
  if (p.at_p(Punct::At)) parse_event_control(p);
  stmt::parse_stmt_mode(p, stmt::StmtMode::procedural());
  p.finish();
}

void parse_event_control(Parser& p) {
  p.start(NodeKind::EventControl);
  p.bump();
  if (p.eat_p(Punct::Star)) {
    p.finish();
    return;
  }
  if (p.at_p(Punct::AttrOpen)) {
    p.bump();
    p.eat_p(Punct::RParen);
    p.eat_p(Punct::AttrClose);
    p.finish();
    return;
  }
  if (p.at_p(Punct::LParen)) {
    const PSpan open = p.peek_span();
    p.bump();
    if (p.at_p(Punct::Star) && p.at_p_n(1, Punct::RParen)) {
      p.bump();
    } else if (!p.at_p(Punct::RParen)) {
      p.start(NodeKind::EventExpr);
      while (!p.done()) {
        const std::uint32_t m = p.mark();
        if (p.at_any_kw({K("edge"), K("posedge"), K("negedge")})) p.bump();
        if (expr::at_expr_start(p)) expr::parse_expr_bp(p, 0);
        if (p.eat_kw(K("iff"))) expr::parse_expr_bp(p, 0);
        if (p.mark() == m) break;
        if (!p.eat_kw(K("or")) && !p.eat_p(Punct::Comma)) break;
      }
      p.finish();
    }
    p.expect_close(Punct::LParen, Punct::RParen, open);
    p.finish();
    return;
  }
  if (p.at_ident()) expr::parse_expr_bp(p, 0);
  p.finish();
}

// ---- generate constructs ----

namespace {

void generate_body(Parser& p) {
  if (p.at_kw(K("begin"))) {
    parse_generate_block(p);
    return;
  }
  const std::uint32_t m = p.mark();
  parse_module_item(p);
  if (p.mark() == m) recover::recover(p, SyncSet::Item, "a generate item");
}

void generate_items(Parser& p, std::initializer_list<KeywordCode> stops) {
  while (!p.done() && !p.at_any_kw(stops)) {
    const std::uint32_t m = p.mark();
    parse_module_item(p);
    if (p.mark() == m) recover::recover(p, SyncSet::Item, "a generate item");
  }
}

void generate_paren_expr(Parser& p) {
  const PSpan open = p.peek_span();
  p.expect_p(Punct::LParen);
  if (!p.at_p(Punct::RParen)) expr::parse_expr_bp(p, 0);
  p.expect_close(Punct::LParen, Punct::RParen, open);
}

}  // namespace

void parse_generate_region(Parser& p) {
  p.start(NodeKind::GenerateRegion);
  p.bump();
  generate_items(p, {K("endgenerate"), K("endmodule")});
  p.expect_kw(K("endgenerate"));
  p.finish();
}

void parse_generate_block(Parser& p) {
  DepthGuard guard(p);
  if (guard.too_deep()) {
    recover::skip_too_deep(p);
    return;
  }
  p.start(NodeKind::GenerateBlock);
  p.expect_kw(K("begin"));
  eat_end_label(p);
  generate_items(p, {K("end"), K("endgenerate"), K("endmodule")});
  p.expect_kw(K("end"));
  eat_end_label(p);
  p.finish();
}

void parse_generate_if(Parser& p) {
  // An "else if" chain is parsed in a loop: each GenerateIf is the
  // else-body of the one before, as recursion would build it, but a flat
  // chain costs no nesting depth.
  std::uint32_t open = 0;
  for (;;) {
    p.start(NodeKind::GenerateIf);
    ++open;
    p.bump();
    generate_paren_expr(p);
    generate_body(p);
    if (!p.eat_kw(K("else"))) break;
    if (p.at_kw(K("if")) && !p.budget_spent()) continue;
    generate_body(p);
    break;
  }
  for (; open > 0; --open) p.finish();
}

void parse_generate_for(Parser& p) {
  p.start(NodeKind::GenerateFor);
  p.bump();
  const PSpan open = p.peek_span();
  p.expect_p(Punct::LParen);
  if (!p.at_p(Punct::Semi)) stmt::parse_for_init(p);
  p.expect_p(Punct::Semi);
  if (!p.at_p(Punct::Semi)) expr::parse_expr_bp(p, 0);
  p.expect_p(Punct::Semi);
  if (!p.at_p(Punct::RParen)) stmt::parse_for_step(p);
  p.expect_close(Punct::LParen, Punct::RParen, open);
  generate_body(p);
  p.finish();
}

void parse_generate_case(Parser& p) {
  p.start(NodeKind::GenerateCase);
  p.bump();
  generate_paren_expr(p);
  while (!p.done() && !p.at_any_kw({K("endcase"), K("endgenerate"), K("endmodule")})) {
    const std::uint32_t m = p.mark();
    if (p.at_kw(K("default"))) {
      p.start(NodeKind::CaseDefault);
      p.bump();
      p.eat_p(Punct::Colon);
      generate_body(p);
      p.finish();
    } else {
      p.start(NodeKind::CaseItem);
      while (expr::at_expr_start(p)) {
        expr::parse_expr_bp(p, 0);
        if (!p.eat_p(Punct::Comma)) break;
      }
      p.expect_p(Punct::Colon);
      generate_body(p);
      p.finish();
    }
    if (p.mark() == m) recover::recover(p, SyncSet::CaseItem, "a generate case item");
  }
  p.expect_kw(K("endcase"));
  p.finish();
}

}  // namespace quor_rtl_compiler::parse::module
