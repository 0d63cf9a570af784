// Declarations and data types: lookahead predicates that decide whether a
// declaration starts, and builders for types, declarators and declarations.
#include <array>

#include "rtl_compiler/parse/grammar.hpp"

namespace quor_rtl_compiler::parse::decl {
namespace {

constexpr std::array kNetTypes{K("supply0"), K("supply1"), K("tri"),  K("tri0"), K("tri1"),
                               K("triand"),  K("trior"),   K("trireg"), K("uwire"), K("wand"),
                               K("wire"),    K("wor"),     K("interconnect")};
constexpr std::array kIntegerTypes{K("bit"),     K("byte"), K("int"),      K("integer"), K("logic"),
                                   K("longint"), K("reg"),  K("shortint"), K("time")};
constexpr std::array kOtherBuiltins{K("chandle"), K("event"),  K("real"), K("realtime"),
                                    K("shortreal"), K("string"), K("void")};
constexpr std::array kModifiers{K("const"), K("enum"),  K("genvar"), K("signed"), K("struct"),
                                K("type"),  K("union"), K("unsigned"), K("var")};

bool is_sign_kw(KeywordCode k) { return k == K("signed") || k == K("unsigned"); }

// Keyword classes as one flag byte per keyword code: the predicates run at
// nearly every token.
enum : std::uint8_t { kNet = 1, kInteger = 2, kOther = 4, kModifier = 8 };

constexpr std::array<std::uint8_t, lex::kNotKeyword + 1> make_classes() {
  std::array<std::uint8_t, lex::kNotKeyword + 1> t{};
  for (KeywordCode k : kNetTypes) t[k] |= kNet;
  for (KeywordCode k : kIntegerTypes) t[k] |= kInteger;
  for (KeywordCode k : kOtherBuiltins) t[k] |= kOther;
  for (KeywordCode k : kModifiers) t[k] |= kModifier;
  return t;
}
constexpr std::array<std::uint8_t, lex::kNotKeyword + 1> kClasses = make_classes();

bool has_class(KeywordCode k, std::uint8_t c) { return k <= lex::kNotKeyword && (kClasses[k] & c) != 0; }

void parse_signing_and_packed(Parser& p) {
  p.eat_kw(K("signed"));
  p.eat_kw(K("unsigned"));
  while (p.at_p(Punct::LBracket) && !p.budget_spent()) {
    p.start(NodeKind::PackedDim);
    expr::parse_bracketed_select(p);
    p.finish();
  }
}

void parse_enum(Parser& p) {
  p.start(NodeKind::EnumDecl);
  p.bump();
  if (!p.at_p(Punct::LBrace)) {
    if (at_any_type_start(p) || (p.at_ident() && (p.at_p_n(1, Punct::LBrace) || p.at_p_n(1, Punct::LBracket)))) {
      parse_data_type(p);
    }
  }
  const PSpan open = p.peek_span();
  if (!p.eat_p(Punct::LBrace)) p.err_unexpected("{");
  recover::comma_items(p, Punct::RBrace, "an enum member", [&] {
    p.start(NodeKind::EnumMember);
    if (!p.eat_ident()) p.err_unexpected("an identifier");
    parse_unpacked_dims(p);
    if (p.eat_p(Punct::Assign)) expr::parse_expr_bp(p, 0);
    p.finish();
  });
  p.expect_close(Punct::LBrace, Punct::RBrace, open);
  p.finish();
}

void parse_declarator_body(Parser& p) {
  p.start(NodeKind::VarDeclarator);
  p.bump();
  parse_unpacked_dims(p);
  if (p.eat_p(Punct::Assign)) expr::parse_expr_bp(p, 0);
  p.finish();
}

void parse_struct(Parser& p) {
  p.start(NodeKind::StructDecl);
  p.bump();
  // "tagged" belongs to the keyword ("union tagged packed"), before "packed".
  p.eat_kw(K("tagged"));
  p.eat_kw(K("packed"));
  p.eat_kw(K("signed"));
  p.eat_kw(K("unsigned"));
  const PSpan open = p.peek_span();
  if (!p.eat_p(Punct::LBrace)) p.err_unexpected("{");
  while (!p.done() && !p.at_p(Punct::RBrace)) {
    const std::uint32_t m = p.mark();
    p.start(NodeKind::StructMember);
    if (at_any_type_start(p)) parse_data_type(p);
    for (;;) {
      if (!p.at_ident()) {
        p.err_unexpected("an identifier");
        break;
      }
      parse_declarator_body(p);
      if (!p.eat_p(Punct::Comma) || p.budget_spent()) break;
    }
    if (!p.eat_p(Punct::Semi)) p.err_unexpected(";");
    p.finish();
    if (p.mark() == m) recover::recover(p, SyncSet::List, "a struct member");
  }
  p.expect_close(Punct::LBrace, Punct::RBrace, open);
  p.finish();
}

bool is_strength_kw(KeywordCode k) {
  static constexpr KeywordCode kStrengths[] = {K("supply0"), K("strong0"), K("pull0"), K("weak0"), K("highz0"),
                                               K("supply1"), K("strong1"), K("pull1"), K("weak1"), K("highz1"),
                                               K("small"),   K("medium"),  K("large")};
  for (KeywordCode s : kStrengths) {
    if (s == k) return true;
  }
  return false;
}

// The delay of a net declaration ("wire #(1:2:3) w;"): kept unmodelled.
void net_delay(Parser& p) {
  if (p.at_p(Punct::Hash)) {
    p.start(NodeKind::Unsupported);
    p.bump();
    if (p.at_p(Punct::LParen)) {
      recover::skip_balanced_checked(p);
    } else {
      expr::parse_delay_value(p);
    }
    p.finish();
  }
}

}  // namespace

bool is_net_type_kw(KeywordCode k) { return has_class(k, kNet); }
bool is_integer_type_kw(KeywordCode k) { return has_class(k, kInteger); }
bool is_builtin_type_kw(KeywordCode k) { return has_class(k, kInteger | kOther); }
bool is_data_type_start_kw(KeywordCode k) { return has_class(k, kNet | kInteger | kOther | kModifier); }

std::optional<std::uint32_t> skip_group_ahead(const Parser& p, std::uint32_t i) {
  const Token* t = p.peek_tok(i);
  if (!t) return std::nullopt;
  Punct open = t->punct();
  Punct close;
  switch (open) {
    case Punct::LParen: close = Punct::RParen; break;
    case Punct::LBracket: close = Punct::RBracket; break;
    case Punct::LBrace: close = Punct::RBrace; break;
    default: return i + 1;
  }
  std::uint32_t depth = 0;
  for (std::uint32_t j = i;; ++j) {
    const Token* u = p.peek_tok(j);
    if (!u) return std::nullopt;
    if (u->is(open)) ++depth;
    if (u->is(close) && --depth == 0) return j + 1;
  }
}

bool at_data_type_start(const Parser& p) {
  return is_data_type_start_kw(p.kw_n(0)) || p.at_p(Punct::LBracket);
}

bool at_user_type(const Parser& p) {
  return p.at_ident() && (p.at_ident_n(1) || p.at_p_n(1, Punct::ColonColon) || p.at_p_n(1, Punct::Hash));
}

// A user type name followed by packed dimensions ("word_t [3:0] w") starts a
// type as well: the name alone is not followed by a name there.
bool at_any_type_start(const Parser& p) {
  return at_data_type_start(p) || at_user_type(p) ||
         (p.at_ident() && p.at_p_n(1, Punct::LBracket) && at_user_type_decl(p));
}

bool at_user_type_decl(const Parser& p) {
  if (!p.at_ident()) return false;
  std::uint32_t i = 1;
  for (;;) {
    if (p.at_p_n(i, Punct::Hash) && p.at_p_n(i + 1, Punct::LParen)) {
      auto after = skip_group_ahead(p, i + 1);
      if (!after) return false;
      i = *after;
    }
    if (p.at_p_n(i, Punct::ColonColon)) {
      if (!p.at_ident_n(i + 1)) return false;
      i += 2;
      continue;
    }
    break;
  }
  while (p.at_p_n(i, Punct::LBracket)) {
    auto after = skip_group_ahead(p, i);
    if (!after) return false;
    i = *after;
  }
  return p.at_ident_n(i);
}

bool at_explicit_parameterized_class_type_decl(const Parser& p) {
  if (!at_user_type_decl(p)) return false;
  std::uint32_t i = 1;
  while (p.at_p_n(i, Punct::ColonColon) && p.at_ident_n(i + 1)) i += 2;
  if (!p.at_p_n(i, Punct::Hash) || !p.at_p_n(i + 1, Punct::LParen)) return false;
  auto j = skip_group_ahead(p, i + 1);
  if (!j) return false;
  while (p.at_p_n(*j, Punct::LBracket)) {
    j = skip_group_ahead(p, *j);
    if (!j) return false;
  }
  if (!p.at_ident_n(*j)) return false;
  std::uint32_t k = *j + 1;
  // Unpacked dimensions after the name: an array of handles, unless a port
  // connection list follows (an array of parameterised instances).
  while (p.at_p_n(k, Punct::LBracket)) {
    auto after = skip_group_ahead(p, k);
    if (!after) return false;
    k = *after;
  }
  return p.at_p_n(k, Punct::Semi) || p.at_p_n(k, Punct::Comma) || p.at_p_n(k, Punct::Assign);
}

std::optional<std::uint32_t> after_builtin_type_lookahead(const Parser& p) {
  const KeywordCode k0 = p.kw_n(0);
  if (!is_builtin_type_kw(k0) && !is_sign_kw(k0)) return std::nullopt;
  std::uint32_t n = is_sign_kw(p.kw_n(1)) ? 2 : 1;
  while (p.at_p_n(n, Punct::LBracket)) {
    auto after = skip_group_ahead(p, n);
    if (!after) return std::nullopt;
    n = *after;
  }
  return n;
}

bool at_type_cast_start(const Parser& p) {
  auto n = after_builtin_type_lookahead(p);
  if (!n) return false;
  return p.at_p_n(*n, Punct::Apostrophe) && (p.at_p_n(*n + 1, Punct::LParen) || p.at_p_n(*n + 1, Punct::LBrace));
}

bool at_lifetime_decl(const Parser& p) {
  if (!p.at_any_kw({K("static"), K("automatic")})) return false;
  const KeywordCode k1 = p.kw_n(1);
  if (is_net_type_kw(k1) || is_builtin_type_kw(k1)) return true;
  if (k1 == K("struct") || k1 == K("type") || k1 == K("union") || k1 == K("var") || k1 == K("const") ||
      k1 == K("enum")) {
    return true;
  }
  return p.at_ident_n(1) && (p.at_ident_n(2) || p.at_p_n(2, Punct::ColonColon) || p.at_p_n(2, Punct::Hash));
}

bool at_var_decl_start(const Parser& p) {
  if (at_lifetime_decl(p) || at_user_type_decl(p)) return true;
  if (!at_data_type_start(p)) return false;
  auto n = after_builtin_type_lookahead(p);
  if (!n) return true;
  return !(p.at_p_n(*n, Punct::Apostrophe) && (p.at_p_n(*n + 1, Punct::LParen) || p.at_p_n(*n + 1, Punct::LBrace)));
}

cst::NodeId parse_data_type(Parser& p) {
  DepthGuard guard(p);
  const cst::NodeId id = p.start(NodeKind::DataType);
  if (guard.too_deep()) {
    recover::skip_too_deep(p);
    p.finish();
    return id;
  }
  p.eat_kw(K("const"));
  p.eat_kw(K("var"));
  const KeywordCode k = p.kw_n(0);
  if (k == K("enum")) {
    parse_enum(p);
  } else if (k == K("struct") || k == K("union")) {
    parse_struct(p);
  } else if (is_net_type_kw(k)) {
    p.bump();
    if (p.at_p(Punct::LParen) && is_strength_kw(p.kw_n(1))) {
      // A drive or charge strength ("wire (strong0, weak1)"): not modelled.
      p.start(NodeKind::Unsupported);
      recover::skip_balanced_checked(p);
      p.finish();
    }
    p.eat_kw(K("vectored"));
    p.eat_kw(K("scalared"));
    if (is_integer_type_kw(p.kw_n(0))) p.bump();
  } else if (k == K("type") && p.at_p_n(1, Punct::LParen)) {
    // The type of an expression, "type(x)": not modelled.
    p.start(NodeKind::Unsupported);
    p.bump();
    recover::skip_balanced_checked(p);
    p.finish();
  } else if (is_builtin_type_kw(k) || k == K("genvar") || k == K("type")) {
    p.bump();
  } else if (p.at_ident()) {
    if (at_explicit_parameterized_class_type_decl(p)) {
      p.start(NodeKind::ClassTypeRef);
      p.bump();
      for (;;) {
        if (p.at_p(Punct::Hash) && p.at_p_n(1, Punct::LParen)) {
          module::parse_class_type_arg_list(p);
        } else if (p.at_p(Punct::ColonColon)) {
          p.bump();
          if (!p.eat_ident()) break;
        } else {
          break;
        }
        if (p.budget_spent()) break;
      }
      p.finish();
    } else {
      p.bump();
      for (;;) {
        if (p.at_p(Punct::Hash) && p.at_p_n(1, Punct::LParen)) {
          if (skip_group_ahead(p, 1)) {
            p.bump();
            recover::skip_balanced(p);
          } else {
            // An unclosed list would swallow the rest of the unit; the
            // argument-list parser stops at the next declaration instead.
            module::parse_class_type_arg_list(p);
          }
        } else if (p.at_p(Punct::ColonColon)) {
          p.bump();
          if (!p.eat_ident()) break;
        } else {
          break;
        }
        if (p.budget_spent()) break;
      }
    }
  }
  parse_signing_and_packed(p);
  p.finish();
  return id;
}

void parse_unpacked_dims(Parser& p) {
  while (!p.budget_spent() && p.at_p(Punct::LBracket)) {
    p.start(NodeKind::UnpackedDim);
    if (p.at_p_n(1, Punct::Star)) {
      p.start(NodeKind::Unsupported);
      recover::skip_balanced(p);
      p.finish();
    } else if (is_builtin_type_kw(p.kw_n(1)) &&
               (p.at_p_n(2, Punct::RBracket) || (is_sign_kw(p.kw_n(2)) && p.at_p_n(3, Punct::RBracket)))) {
      p.bump();
      parse_data_type(p);
      if (!p.eat_p(Punct::RBracket)) p.err_unexpected("]");
    } else {
      expr::parse_bracketed_select(p);
    }
    p.finish();
  }
}

bool parse_declarator(Parser& p) {
  if (!p.at_ident()) {
    p.err_unexpected("an identifier");
    return false;
  }
  parse_declarator_body(p);
  return true;
}

void parse_var_or_net_decl(Parser& p) {
  if (at_lifetime_decl(p)) {
    const bool net = is_net_type_kw(p.kw_n(1));
    p.start(NodeKind::VarDecl);
    if (net) p.retype_current(NodeKind::NetDecl);
    p.bump();
  } else {
    const bool net = is_net_type_kw(p.kw_n(0));
    p.start(NodeKind::VarDecl);
    if (net) p.retype_current(NodeKind::NetDecl);
  }
  if (at_any_type_start(p) || at_user_type_decl(p)) parse_data_type(p);
  net_delay(p);
  while (parse_declarator(p) && !p.budget_spent() && p.eat_p(Punct::Comma)) {
  }
  if (!p.eat_p(Punct::Semi)) p.err_unexpected(";");
  p.finish();
}

void parse_param_decl(Parser& p, bool in_port_list) {
  p.start(NodeKind::ParamDecl);
  p.bump();
  const bool is_type = p.at_kw(K("type"));
  if (!(p.at_ident() && (p.at_p_n(1, Punct::Assign) || p.at_p_n(1, Punct::Comma)))) {
    if (at_any_type_start(p)) parse_data_type(p);
  }
  for (;;) {
    p.start(NodeKind::ParamDeclItem);
    const bool named = p.eat_ident();
    if (!named) p.err_unexpected("an identifier");
    parse_unpacked_dims(p);
    if (p.eat_p(Punct::Assign)) {
      if (is_type && p.at_kw(K("virtual"))) {
        virtual_interface_type(p);
      } else if (is_type && (is_data_type_start_kw(p.kw_n(0)) || p.at_p(Punct::LBracket) || p.at_ident())) {
        parse_data_type(p);
      } else {
        expr::parse_expr_bp(p, 0);
      }
    }
    p.finish();
    // In a parameter port list a "," followed by anything but a name starts
    // the list's next item (a typed or type parameter), not another name of
    // this declaration.
    const bool next_item = in_port_list ? !p.at_ident_n(1) : p.at_any_kw_n(1, {K("parameter"), K("localparam")});
    if (named && p.at_p(Punct::Comma) && !next_item && !p.budget_spent()) {
      p.bump();
      continue;
    }
    break;
  }
  if (!in_port_list && !p.eat_p(Punct::Semi)) p.err_unexpected(";");
  p.finish();
}

void parse_typedef(Parser& p) {
  p.start(NodeKind::TypedefDecl);
  p.bump();
  if (p.eat_kw(K("class"))) {
    if (!p.eat_ident()) p.err_unexpected("an identifier");
  } else if (p.at_any_kw({K("enum"), K("struct"), K("union")}) && p.at_ident_n(1) && p.at_p_n(2, Punct::Semi)) {
    // A forward typedef of an enum, struct or union type.
    p.bump();
    p.bump();
  } else if (p.at_kw(K("interface")) && p.at_kw_n(1, K("class"))) {
    p.bump();
    p.bump();
    if (!p.eat_ident()) p.err_unexpected("an identifier");
  } else if (p.at_kw(K("virtual"))) {
    virtual_interface_type(p);
    if (p.eat_ident()) parse_unpacked_dims(p);
  } else {
    if (at_any_type_start(p)) parse_data_type(p);
    if (p.eat_ident()) parse_unpacked_dims(p);
  }
  if (!p.eat_p(Punct::Semi)) p.err_unexpected(";");
  p.finish();
}

void parse_genvar_decl(Parser& p) {
  p.start(NodeKind::VarDecl);
  parse_data_type(p);
  while (parse_declarator(p) && !p.budget_spent() && p.eat_p(Punct::Comma)) {
  }
  if (!p.eat_p(Punct::Semi)) p.err_unexpected(";");
  p.finish();
}

void virtual_interface_type(Parser& p) {
  p.start(NodeKind::Unsupported);
  p.bump();
  p.eat_kw(K("interface"));
  if (!p.eat_ident()) p.err_unexpected("an identifier");
  if (p.at_p(Punct::Hash) && p.at_p_n(1, Punct::LParen)) {
    p.bump();
    recover::skip_balanced_checked(p);
  }
  if (p.eat_p(Punct::Dot) && !p.eat_ident()) p.err_unexpected("an identifier");
  p.finish();
}

void parse_import(Parser& p) {
  p.start(NodeKind::ImportDecl);
  while (!p.done()) {
    const bool semi = p.at_p(Punct::Semi);
    p.bump();
    if (semi) break;
  }
  p.finish();
}

}  // namespace quor_rtl_compiler::parse::decl
