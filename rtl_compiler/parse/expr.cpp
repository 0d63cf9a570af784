// Expressions: a Pratt parser over binding powers, with primaries, postfix
// selections, calls, casts, concatenations and the class-only forms.
#include <array>

#include "rtl_compiler/parse/grammar.hpp"

namespace quor_rtl_compiler::parse::expr {
namespace {

struct Power {
  std::uint8_t left;
  std::uint8_t right;
};

// "**" applies at every minimum.
constexpr std::uint8_t kAlways = 255;

std::optional<Power> binary_power(const Token* t) {
  if (!t || t->kind != TokenKind::Punct) return std::nullopt;
  switch (t->punct()) {
    case Punct::Arrow:
    case Punct::Equivalence: return Power{2, 1};
    case Punct::OrOr: return Power{5, 6};
    case Punct::AndAnd: return Power{7, 8};
    case Punct::Pipe: return Power{9, 10};
    case Punct::Caret:
    case Punct::TildeCaret:
    case Punct::CaretTilde: return Power{11, 12};
    case Punct::Amp: return Power{13, 14};
    case Punct::EqEq:
    case Punct::NotEq:
    case Punct::CaseEq:
    case Punct::CaseNotEq:
    case Punct::WildEq:
    case Punct::WildNotEq: return Power{15, 16};
    case Punct::Lt:
    case Punct::Gt:
    case Punct::Le:
    case Punct::Ge: return Power{17, 18};
    case Punct::Shl:
    case Punct::Shr:
    case Punct::AShl:
    case Punct::AShr: return Power{19, 20};
    case Punct::Plus:
    case Punct::Minus: return Power{21, 22};
    case Punct::Star:
    case Punct::Slash:
    case Punct::Percent: return Power{23, 24};
    case Punct::StarStar: return Power{kAlways, 25};
    default: return std::nullopt;
  }
}

bool is_unary_op(const Token* t) {
  if (!t || t->kind != TokenKind::Punct) return false;
  switch (t->punct()) {
    case Punct::Plus:
    case Punct::Minus:
    case Punct::Amp:
    case Punct::Pipe:
    case Punct::Caret:
    case Punct::Tilde:
    case Punct::TildeAmp:
    case Punct::TildePipe:
    case Punct::TildeCaret:
    case Punct::CaretTilde:
    case Punct::Bang: return true;
    default: return false;
  }
}

constexpr std::array<bool, lex::kNotKeyword + 1> make_expr_start_kws() {
  std::array<bool, lex::kNotKeyword + 1> t{};
  for (KeywordCode k : {K("bit"), K("byte"), K("default"), K("int"), K("integer"), K("logic"), K("longint"),
                        K("new"), K("null"), K("real"), K("realtime"), K("shortint"), K("shortreal"), K("signed"),
                        K("string"), K("super"), K("this"), K("time"), K("type"), K("unsigned"), K("void"),
                        K("tagged")}) {
    t[k] = true;
  }
  return t;
}
constexpr std::array<bool, lex::kNotKeyword + 1> kExprStartKws = make_expr_start_kws();

bool is_expr_start_kw(KeywordCode k) { return k <= lex::kNotKeyword && kExprStartKws[k]; }

bool is_update_op(const Parser& p, std::uint32_t n = 0) {
  return p.at_p_n(n, Punct::PlusPlus) || p.at_p_n(n, Punct::MinusMinus);
}

void parse_inside_set(Parser& p) {
  p.start(NodeKind::InsideSet);
  const PSpan open = p.peek_span();
  if (!p.eat_p(Punct::LBrace)) p.err_unexpected("{");
  recover::comma_items(p, Punct::RBrace, "an inside value or range", [&] {
    if (p.at_p(Punct::LBracket)) {
      parse_bracketed_select(p);
    } else if (at_expr_start(p)) {
      parse_expr_bp(p, 0);
    }
  });
  p.expect_close(Punct::LBrace, Punct::RBrace, open);
  p.finish();
}

// An Error node that holds only the report of what was missing.
void empty_error(Parser& p, std::string_view expected) {
  p.start(NodeKind::Error);
  p.err_unexpected(expected);
  p.finish();
}

bool is_assign_op_tok(const Token* t) {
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

// "const'(x)": a cast to a constant.
bool at_const_cast(const Parser& p) { return p.at_kw(K("const")) && p.at_p_n(1, Punct::Apostrophe); }

// "&&&" of a conditional predicate: the lexer splits it into "&&" and a
// "&" written right after it.
bool at_triple_and(const Parser& p) {
  const Token* a = p.peek_tok(0);
  const Token* b = p.peek_tok(1);
  return a && b && a->is(Punct::AndAnd) && b->is(Punct::Amp) && a->span.end == b->span.start;
}

void tagged_expr(Parser& p) {
  p.start(NodeKind::Unsupported);
  p.bump();
  if (!p.eat_ident()) p.err_unexpected("an identifier");
  if (at_expr_start(p)) parse_unary(p);
  p.finish();
}

}  // namespace

// A pattern of a "matches" test or a "case ... matches" item.
void parse_pattern(Parser& p) {
  DepthGuard guard(p);
  if (guard.too_deep()) {
    recover::skip_too_deep(p);
    return;
  }
  if (p.at_p(Punct::DotStar)) {
    p.bump();
  } else if (p.at_p(Punct::Dot)) {
    p.bump();
    if (!p.eat_ident()) p.err_unexpected("an identifier");
  } else if (p.at_kw(K("tagged"))) {
    p.bump();
    if (!p.eat_ident()) p.err_unexpected("an identifier");
    if (p.at_p(Punct::Dot) || p.at_p(Punct::DotStar) || (p.at_p(Punct::Apostrophe) && p.at_p_n(1, Punct::LBrace)) ||
        p.at_kw(K("tagged")) || (at_expr_start(p) && !p.at_p(Punct::LParen))) {
      parse_pattern(p);
    } else if (p.at_p(Punct::LParen)) {
      const PSpan open = p.peek_span();
      p.bump();
      parse_pattern(p);
      p.expect_close(Punct::LParen, Punct::RParen, open);
    }
  } else if (p.at_p(Punct::Apostrophe) && p.at_p_n(1, Punct::LBrace)) {
    p.bump();
    const PSpan open = p.peek_span();
    p.bump();
    recover::comma_items(p, Punct::RBrace, "a pattern", [&] {
      if (p.at_ident() && p.at_p_n(1, Punct::Colon)) {
        p.bump();
        p.bump();
      }
      parse_pattern(p);
    });
    p.expect_close(Punct::LBrace, Punct::RBrace, open);
  } else {
    parse_expr_bp(p, 0);
  }
}

void parse_delay_value(Parser& p) { parse_postfix_inner(p, false, false, 2, false); }

namespace {

void parse_primary(Parser& p) {
  const Token* t = p.peek_tok(0);
  if (!t) {
    recover::recover(p, SyncSet::List, "an expression");
    return;
  }
  switch (t->kind) {
    case TokenKind::Keyword:
      if (t->keyword == K("tagged")) {
        tagged_expr(p);
        return;
      }
      if (is_expr_start_kw(t->keyword) || at_const_cast(p)) {
        p.start(NodeKind::NameRef);
        p.bump();
        p.finish();
      } else {
        recover::recover(p, SyncSet::List, "an expression");
      }
      return;
    case TokenKind::Ident:
    case TokenKind::SysIdent:
      p.start(NodeKind::NameRef);
      p.bump();
      p.finish();
      return;
    case TokenKind::Number:
    case TokenKind::Str:
      p.start(NodeKind::Literal);
      p.bump();
      p.finish();
      return;
    case TokenKind::Punct:
      if (t->is(Punct::LParen)) {
        p.start(NodeKind::ParenExpr);
        const PSpan open = t->span;
        p.bump();
        if (p.at_p(Punct::RParen)) {
          empty_error(p, "an expression");
        } else {
          parse_expr_bp(p, 0);
          if (p.at_p(Punct::Colon)) {
            // min:typ:max
            p.retype_current(NodeKind::Unsupported);
            while (p.eat_p(Punct::Colon) && !p.budget_spent()) parse_expr_bp(p, 0);
          } else if (is_assign_op_tok(p.peek_tok(0))) {
            // An assignment used as an expression ("(a += 1)").
            p.retype_current(NodeKind::Unsupported);
            p.bump();
            parse_expr_bp(p, 0);
          }
        }
        p.expect_close(Punct::LParen, Punct::RParen, open);
        p.finish();
        return;
      }
      if (t->is(Punct::LBrace)) {
        parse_braced(p, false);
        return;
      }
      if (t->is(Punct::Apostrophe) && p.at_p_n(1, Punct::LBrace)) {
        p.start(NodeKind::AssignPattern);
        p.bump();
        parse_braced(p, true);
        p.finish();
        return;
      }
      if (t->is(Punct::Apostrophe) || t->is(Punct::Dollar)) {
        p.start(NodeKind::Literal);
        p.bump();
        p.finish();
        return;
      }
      recover::recover(p, SyncSet::List, "an expression");
      return;
    default: recover::recover(p, SyncSet::List, "an expression"); return;
  }
}

void parse_with_clause(Parser& p, std::uint32_t cp, std::uint8_t with_kind, bool randomize) {
  if ((with_kind == 0 || with_kind == 1) && p.at_p_n(1, Punct::LParen)) {
    if (with_kind == 1) {
      p.start_node_at(cp, NodeKind::CallExpr);
      p.finish();
    }
    p.start_node_at(cp, NodeKind::WithExpr);
    p.bump();
    const PSpan open = p.peek_span();
    p.bump();
    if (p.at_p(Punct::RParen)) {
      empty_error(p, "a with predicate");
    } else {
      parse_expr_bp(p, 0);
    }
    p.expect_close(Punct::LParen, Punct::RParen, open);
    p.finish();
    return;
  }
  if (randomize && p.at_p_n(1, Punct::LBrace)) {
    p.start_node_at(cp, NodeKind::RandomizeWithExpr);
    p.bump();
    p.start(NodeKind::ConstraintSet);
    recover::skip_balanced(p);
    p.finish();
    p.finish();
    return;
  }
  p.start_node_at(cp, NodeKind::Unsupported);
  p.bump();
  recover::skip_balanced(p);
  p.finish();
}

bool is_name_token(const Parser& p, std::uint32_t n) {
  const TokenKind k = p.peek_n(n);
  return k == TokenKind::Ident || k == TokenKind::Keyword;
}

}  // namespace

bool at_expr_start(const Parser& p) {
  const Token* t = p.peek_tok(0);
  if (!t) return false;
  switch (t->kind) {
    case TokenKind::Ident:
    case TokenKind::SysIdent:
    case TokenKind::Number:
    case TokenKind::Str: return true;
    case TokenKind::Keyword: return is_expr_start_kw(t->keyword) || at_const_cast(p);
    case TokenKind::Punct:
      switch (t->punct()) {
        case Punct::LParen:
        case Punct::LBrace:
        case Punct::Dollar:
        case Punct::Apostrophe:
        case Punct::PlusPlus:
        case Punct::MinusMinus: return true;
        default: return is_unary_op(t);
      }
    default: return false;
  }
}

void parse_expr_bp(Parser& p, std::uint8_t min_bp) {
  DepthGuard guard(p);
  if (guard.too_deep()) {
    recover::skip_too_deep(p);
    return;
  }
  const std::uint32_t cp = p.checkpoint();
  parse_unary(p);
  while (!p.done()) {
    const Token* t = p.peek_tok(0);
    if (t->is(Punct::Question) && min_bp <= 3) {
      p.start_node_at(cp, NodeKind::TernaryExpr);
      p.bump();
      parse_expr_bp(p, 0);
      if (!p.eat_p(Punct::Colon)) p.err_unexpected(":");
      parse_expr_bp(p, 3);
      p.finish();
      continue;
    }
    if (t->is_kw(K("matches")) && min_bp == 0) {
      // "expr matches pattern [&&& expr ...]": a pattern match, unmodelled.
      p.start_node_at(cp, NodeKind::Unsupported);
      p.bump();
      parse_pattern(p);
      while (at_triple_and(p) && !p.budget_spent()) {
        p.bump();
        p.bump();
        parse_expr_bp(p, 0);
      }
      p.finish();
      continue;
    }
    if (at_triple_and(p) && min_bp == 0) {
      p.start_node_at(cp, NodeKind::Unsupported);
      p.bump();
      p.bump();
      parse_expr_bp(p, 0);
      p.finish();
      continue;
    }
    if (t->is_kw(K("inside")) && min_bp <= 17) {
      p.start_node_at(cp, NodeKind::BinaryExpr);
      p.bump();
      if (p.at_p(Punct::LBrace)) {
        parse_inside_set(p);
      } else {
        parse_expr_bp(p, 18);
      }
      p.finish();
      continue;
    }
    const std::optional<Power> pw = binary_power(t);
    if (pw && (pw->left == kAlways || pw->left >= min_bp)) {
      p.start_node_at(cp, NodeKind::BinaryExpr);
      p.bump();
      parse_expr_bp(p, pw->right);
      p.finish();
      continue;
    }
    break;
  }
}

void parse_unary(Parser& p) {
  DepthGuard guard(p);
  if (guard.too_deep()) {
    recover::skip_too_deep(p);
    return;
  }
  const Token* t = p.peek_tok(0);
  if (is_unary_op(t)) {
    p.start(NodeKind::UnaryExpr);
    p.bump();
    parse_unary(p);
    p.finish();
    return;
  }
  if (is_update_op(p)) {
    NodeKind kind = NodeKind::Unsupported;
    if (p.class_context) {
      if (auto after = class_lvalue_end(p, 1)) {
        const TokenKind k = p.peek_n(*after);
        const bool bad = k == TokenKind::Ident || k == TokenKind::SysIdent || p.at_p_n(*after, Punct::Hash) ||
                         p.at_p_n(*after, Punct::Apostrophe) || is_update_op(p, *after) ||
                         p.at_p_n(*after, Punct::LParen);
        if (!bad) kind = NodeKind::UpdateExpr;
      }
    }
    p.start(kind);
    p.bump();
    parse_postfix_inner(p, false, false, 2, false);
    p.finish();
    return;
  }
  if (!p.class_context) {
    parse_postfix_inner(p, true, false, 2, false);
    return;
  }
  bool lvalue = false;
  if (auto after = class_lvalue_end(p, 0)) lvalue = is_update_op(p, *after);
  const std::uint8_t kind = class_with_method_kind(p, Punct::LParen, true, false);
  const bool randomize = class_with_method_kind(p, Punct::LBrace, false, true) != 2;
  parse_postfix_inner(p, true, lvalue, kind, randomize);
}

void parse_postfix_inner(Parser& p, bool updates, bool class_lvalue, std::uint8_t with_kind, bool randomize) {
  DepthGuard guard(p);
  if (guard.too_deep()) {
    recover::skip_too_deep(p);
    return;
  }
  const std::uint32_t cp = p.checkpoint();
  const std::optional<std::uint32_t> n = decl::after_builtin_type_lookahead(p);
  if (n && *n > 1 && p.at_p_n(*n, Punct::Apostrophe) &&
      (p.at_p_n(*n + 1, Punct::LParen) || p.at_p_n(*n + 1, Punct::LBrace))) {
    decl::parse_data_type(p);
  } else {
    parse_primary(p);
  }
  while (!p.done()) {
    const Token* t = p.peek_tok(0);
    if (t->is(Punct::LBracket)) {
      if (p.at_p_n(1, Punct::Star) || p.at_p_n(1, Punct::Arrow) || p.at_p_n(1, Punct::Assign) ||
          (p.at_p_n(1, Punct::Plus) && p.at_p_n(2, Punct::RBracket))) {
        break;
      }
      p.start_node_at(cp, NodeKind::SelectExpr);
      parse_bracketed_select(p);
      p.finish();
    } else if (t->is(Punct::Dot) &&
               (p.at_ident_n(1) || p.at_any_kw_n(1, {K("and"), K("new"), K("or"), K("unique"), K("xor")}))) {
      p.start_node_at(cp, NodeKind::MemberExpr);
      p.bump();
      p.bump();
      p.finish();
    } else if (t->is(Punct::ColonColon)) {
      p.start_node_at(cp, NodeKind::ScopedName);
      p.bump();
      if (!p.eat_ident()) p.err_unexpected("an identifier after '::'");
      p.finish();
    } else if (t->is(Punct::Hash) && p.at_p_n(1, Punct::LParen)) {
      p.start_node_at(cp, NodeKind::ScopedName);
      module::parse_class_type_arg_list(p);
      p.finish();
    } else if (t->is(Punct::LParen)) {
      p.start_node_at(cp, NodeKind::CallExpr);
      parse_arg_list(p);
      p.finish();
    } else if (t->is(Punct::Apostrophe) && p.at_p_n(1, Punct::LParen)) {
      p.start_node_at(cp, NodeKind::CastExpr);
      p.bump();
      const PSpan open = p.peek_span();
      p.bump();
      if (!p.at_p(Punct::RParen)) parse_expr_bp(p, 0);
      p.expect_close(Punct::LParen, Punct::RParen, open);
      p.finish();
    } else if (t->is(Punct::Apostrophe) && p.at_p_n(1, Punct::LBrace)) {
      p.start_node_at(cp, NodeKind::AssignPattern);
      p.bump();
      parse_braced(p, true);
      p.finish();
    } else if (updates && is_update_op(p)) {
      p.start_node_at(cp, class_lvalue ? NodeKind::UpdateExpr : NodeKind::Unsupported);
      p.bump();
      p.finish();
      break;
    } else if (t->is_kw(K("with")) && (p.at_p_n(1, Punct::LParen) || p.at_p_n(1, Punct::LBrace))) {
      parse_with_clause(p, cp, with_kind, randomize);
    } else {
      break;
    }
  }
}

void parse_bracketed_select(Parser& p) {
  const PSpan open = p.peek_span();
  if (!p.eat_p(Punct::LBracket)) p.err_unexpected("[");
  if (p.eat_p(Punct::RBracket)) return;
  const std::uint32_t cp = p.checkpoint();
  if (at_expr_start(p)) parse_expr_bp(p, 0);
  if (p.at_p(Punct::Colon) || p.at_p(Punct::PlusColon) || p.at_p(Punct::MinusColon)) {
    p.start_node_at(cp, NodeKind::RangeSelect);
    p.bump();
    if (at_expr_start(p)) parse_expr_bp(p, 0);
    p.finish();
  }
  p.expect_close(Punct::LBracket, Punct::RBracket, open);
}

void parse_arg_list(Parser& p) {
  p.start(NodeKind::ArgList);
  const PSpan open = p.peek_span();
  if (!p.eat_p(Punct::LParen)) p.err_unexpected("(");
  while (!p.at_p(Punct::RParen) && !p.done()) {
    const std::uint32_t m = p.mark();
    if (p.at_p(Punct::Dot) && p.at_ident_n(1)) {
      p.bump();
      p.bump();
      if (p.at_p(Punct::LParen)) {
        const PSpan inner = p.peek_span();
        p.bump();
        if (!p.at_p(Punct::RParen)) parse_expr_bp(p, 0);
        p.expect_close(Punct::LParen, Punct::RParen, inner);
      }
    } else if (at_expr_start(p)) {
      parse_expr_bp(p, 0);
    }
    if (p.mark() == m) {
      if (p.eat_p(Punct::Comma)) continue;
      recover::recover(p, SyncSet::List, "an argument");
    }
    if (!p.eat_p(Punct::Comma)) break;
  }
  p.expect_close(Punct::LParen, Punct::RParen, open);
  p.finish();
}

void parse_braced(Parser& p, bool pattern) {
  DepthGuard guard(p);
  if (guard.too_deep()) {
    recover::skip_too_deep(p);
    return;
  }
  p.start(pattern ? NodeKind::AssignPattern : NodeKind::ConcatExpr);
  const PSpan open = p.peek_span();
  if (!p.eat_p(Punct::LBrace)) p.err_unexpected("{");
  if (p.at_p(Punct::Shl) || p.at_p(Punct::Shr)) {
    if (p.class_context || p.subroutine_context) {
      p.retype_current(NodeKind::StreamingConcatExpr);
      p.bump();
      if (!p.at_p(Punct::LBrace)) {
        if (at_expr_start(p)) {
          parse_expr_bp(p, 0);
        } else {
          empty_error(p, "a streaming slice size or concatenation");
        }
      }
      if (p.at_p(Punct::LBrace)) {
        parse_braced(p, false);
      } else {
        empty_error(p, "a streaming concatenation body");
      }
      p.expect_close(Punct::LBrace, Punct::RBrace, open);
      p.finish();
      return;
    }
    p.retype_current(NodeKind::Unsupported);
    std::uint32_t depth = 1;
    while (!p.done()) {
      const bool o = p.at_p(Punct::LBrace);
      const bool c = p.at_p(Punct::RBrace);
      p.bump();
      if (o) ++depth;
      if (c && --depth == 0) break;
    }
    p.finish();
    return;
  }
  if (p.eat_p(Punct::RBrace)) {
    p.finish();
    return;
  }
  const std::uint32_t m = p.mark();
  if (at_expr_start(p)) parse_expr_bp(p, 0);
  if (p.mark() == m) {
    p.retype_current(NodeKind::Error);
    recover::recover(p, SyncSet::List, "an expression");
  } else if (p.at_p(Punct::LBrace)) {
    p.retype_current(NodeKind::ReplExpr);
    parse_braced(p, false);
  } else if (p.at_p(Punct::Colon)) {
    p.retype_current(NodeKind::AssignPattern);
    p.bump();
    parse_expr_bp(p, 0);
    while (p.eat_p(Punct::Comma)) {
      if (p.at_p(Punct::RBrace) || p.done()) break;
      const std::uint32_t r = p.mark();
      parse_expr_bp(p, 0);
      if (!p.eat_p(Punct::Colon)) p.err_unexpected(":");
      parse_expr_bp(p, 0);
      if (p.mark() == r) break;
    }
  } else {
    while (p.eat_p(Punct::Comma) && at_expr_start(p)) parse_expr_bp(p, 0);
  }
  p.expect_close(Punct::LBrace, Punct::RBrace, open);
  p.finish();
}

bool class_array_method_name(std::string_view name) {
  static constexpr std::array<std::string_view, 14> kNames{
      "min",       "max",        "find",       "sort",         "rsort",           "unique",
      "reverse",   "shuffle",    "find_last",  "find_index",   "find_first",      "unique_index",
      "find_last_index", "find_first_index"};
  for (std::string_view n : kNames) {
    if (n == name) return true;
  }
  return false;
}

std::uint8_t class_with_method_kind(const Parser& p, Punct open, bool name_required, bool randomize_name) {
  auto predicate = [&](std::uint32_t n) {
    const std::string_view name = p.text_n(n);
    return randomize_name ? name == "randomize" : class_array_method_name(name);
  };
  // Without a "with" ahead the answer is 2; most operands end here.
  const std::optional<std::uint32_t> with_at = p.distance_to_with();
  if (!with_at || *with_at >= kMaxClassLookahead) return 2;
  std::vector<Punct> stack;
  std::optional<std::uint32_t> last_open;
  std::optional<std::uint32_t> last_close;
  for (std::uint32_t i = 0;; ++i) {
    const Token* t = p.peek_tok(i);
    if (!t || i >= kMaxClassLookahead) return 2;
    if (t->is(Punct::LParen) || t->is(Punct::LBracket) || t->is(Punct::LBrace)) {
      if (stack.empty() && t->is(Punct::LParen)) {
        last_open = i;
        last_close.reset();
      }
      stack.push_back(t->is(Punct::LParen) ? Punct::RParen : t->is(Punct::LBracket) ? Punct::RBracket : Punct::RBrace);
      continue;
    }
    if (t->is(Punct::RParen) || t->is(Punct::RBracket) || t->is(Punct::RBrace)) {
      if (stack.empty() || !t->is(stack.back())) return 2;
      stack.pop_back();
      if (stack.empty() && t->is(Punct::RParen)) last_close = i;
      continue;
    }
    if (!stack.empty()) continue;
    if (t->is(Punct::Semi) || t->is(Punct::Comma) || t->is(Punct::Colon) || t->is(Punct::Question) ||
        t->is(Punct::Le) || t->is(Punct::Assign)) {
      return 2;
    }
    if (t->is_kw(K("with"))) {
      if (!p.at_p_n(i + 1, open)) return 2;
      if (last_close && *last_close + 1 == i && last_open && *last_open >= 2 &&
          p.at_p_n(*last_open - 2, Punct::Dot) && is_name_token(p, *last_open - 1)) {
        return predicate(*last_open - 1) ? 0 : 2;
      }
      if (name_required && i >= 3 && p.at_p_n(i - 2, Punct::Dot) && is_name_token(p, i - 1)) {
        return predicate(i - 1) ? 1 : 2;
      }
      return 2;
    }
  }
}

std::optional<std::uint32_t> class_lvalue_end(const Parser& p, std::uint32_t n) {
  const Token* head = p.peek_tok(n);
  if (!head) return std::nullopt;
  bool plain = false;
  if (head->kind == TokenKind::Ident) {
    plain = true;
  } else if (head->is_kw(K("this")) || head->is_kw(K("super")) ||
             (head->kind == TokenKind::SysIdent && p.text_n(n) == "$root")) {
    plain = false;
  } else {
    return std::nullopt;
  }
  bool valid = plain;
  bool member_or_index = false;
  std::uint32_t i = n + 1;
  for (;;) {
    if (p.at_p_n(i, Punct::Dot) && p.at_ident_n(i + 1)) {
      valid = true;
      member_or_index = true;
      i += 2;
    } else if (p.at_p_n(i, Punct::ColonColon) && p.at_ident_n(i + 1)) {
      if (!plain || member_or_index) return std::nullopt;
      i += 2;
    } else if (p.at_p_n(i, Punct::LBracket) && valid) {
      if (p.at_p_n(i + 1, Punct::RBracket)) break;
      std::uint32_t depth = 0;
      std::uint32_t j = i;
      bool closed = false;
      for (;; ++j) {
        const Token* t = p.peek_tok(j);
        if (!t || j - n >= kMaxClassLookahead) return std::nullopt;
        if (t->is(Punct::LBracket) || t->is(Punct::LParen) || t->is(Punct::LBrace)) {
          ++depth;
        } else if (t->is(Punct::RBracket) || t->is(Punct::RParen) || t->is(Punct::RBrace)) {
          if (--depth == 0) {
            closed = t->is(Punct::RBracket);
            break;
          }
        } else if (depth == 1 && t->is(Punct::Comma)) {
          return std::nullopt;
        }
      }
      if (!closed) return std::nullopt;
      member_or_index = true;
      i = j + 1;
    } else {
      break;
    }
  }
  if (!valid) return std::nullopt;
  return i;
}

}  // namespace quor_rtl_compiler::parse::expr
