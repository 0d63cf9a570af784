#include <string>

#include "rtl_engine/synth/detail/try.hpp"
#include "rtl_engine/synth/expr_predicates.hpp"
#include "rtl_engine/synth/parser.hpp"

namespace quor_rtl_engine::synth {

namespace {

template <class N>
Expr make(N node) {
  return Expr{Expr::Node{std::move(node)}};
}

template <class N>
Expr make_binary(Expr left, Expr right) {
  N n;
  n.left = Box<Expr>(std::move(left));
  n.right = Box<Expr>(std::move(right));
  return make(std::move(n));
}

std::string depth_message() { return "expression depth exceeds native limit " + std::to_string(kMaxExpressionDepth); }

}  // namespace

SynthStatus Parser::chain_depth(std::uint64_t depth, std::uint64_t k) const {
  if (depth + k > kMaxExpressionDepth) return std::unexpected(unsupported_here(depth_message()));
  return {};
}

SynthResult<Expr> Parser::parse_ternary(std::uint64_t depth) {
  SYNTH_CHECK(check_expression_parse_depth(depth));
  SYNTH_TRY(cond, parse_logical_or(depth));
  if (!peek_symbol('?')) return cond;
  ++pos_;
  SYNTH_TRY(when_true, parse_ternary(depth + 1));
  SYNTH_CHECK(expect_symbol(':'));
  SYNTH_TRY(when_false, parse_ternary(depth + 1));
  expr::Conditional c;
  c.condition = Box<Expr>(std::move(cond));
  c.when_true = Box<Expr>(std::move(when_true));
  c.when_false = Box<Expr>(std::move(when_false));
  return make(std::move(c));
}

SynthResult<Expr> Parser::parse_logical_or(std::uint64_t depth) {
  SYNTH_TRY(left, parse_logical_and(depth));
  std::uint64_t k = 0;
  while (consume_symbol_pair('|', '|')) {
    SYNTH_CHECK(chain_depth(depth, ++k));
    SYNTH_TRY(right, parse_logical_and(depth));
    left = make_binary<expr::LogicalOr>(std::move(left), std::move(right));
  }
  return left;
}

SynthResult<Expr> Parser::parse_logical_and(std::uint64_t depth) {
  SYNTH_TRY(left, parse_or(depth));
  std::uint64_t k = 0;
  while (consume_symbol_pair('&', '&')) {
    SYNTH_CHECK(chain_depth(depth, ++k));
    SYNTH_TRY(right, parse_or(depth));
    left = make_binary<expr::LogicalAnd>(std::move(left), std::move(right));
  }
  return left;
}

SynthResult<Expr> Parser::parse_or(std::uint64_t depth) {
  SYNTH_TRY(left, parse_xor(depth));
  std::uint64_t k = 0;
  while (consume_single_symbol('|')) {
    SYNTH_CHECK(chain_depth(depth, ++k));
    SYNTH_TRY(right, parse_xor(depth));
    left = make_binary<expr::BitOr>(std::move(left), std::move(right));
  }
  return left;
}

SynthResult<Expr> Parser::parse_xor(std::uint64_t depth) {
  SYNTH_TRY(left, parse_and(depth));
  std::uint64_t k = 0;
  while (true) {
    if (consume_symbol_pair('~', '^') || consume_symbol_pair('^', '~')) {
      k += 2;
      ++xnor_count;
      SYNTH_CHECK(chain_depth(depth, k));
      SYNTH_TRY(right, parse_and(depth));
      expr::BitNot inv;
      inv.operand = Box<Expr>(make_binary<expr::BitXor>(std::move(left), std::move(right)));
      left = make(std::move(inv));
    } else if (peek_symbol('^')) {
      ++pos_;
      SYNTH_CHECK(chain_depth(depth, ++k));
      SYNTH_TRY(right, parse_and(depth));
      left = make_binary<expr::BitXor>(std::move(left), std::move(right));
    } else {
      return left;
    }
  }
}

SynthResult<Expr> Parser::parse_and(std::uint64_t depth) {
  SYNTH_TRY(left, parse_equality(depth));
  std::uint64_t k = 0;
  while (consume_single_symbol('&')) {
    SYNTH_CHECK(chain_depth(depth, ++k));
    SYNTH_TRY(right, parse_equality(depth));
    left = make_binary<expr::BitAnd>(std::move(left), std::move(right));
  }
  return left;
}

SynthResult<Expr> Parser::parse_equality(std::uint64_t depth) {
  SYNTH_TRY(left, parse_relational(depth));
  std::uint64_t k = 0;
  while (true) {
    bool eq;
    if (consume_symbol_triple('=', '=', '=')) {
      eq = true;
      ++case_equality_count;
    } else if (consume_symbol_triple('!', '=', '=')) {
      eq = false;
      ++case_equality_count;
    } else if (consume_symbol_pair('=', '=')) {
      eq = true;
    } else if (consume_symbol_pair('!', '=')) {
      eq = false;
    } else {
      return left;
    }
    SYNTH_CHECK(chain_depth(depth, ++k));
    SYNTH_TRY(right, parse_relational(depth));
    left = eq ? make_binary<expr::Eq>(std::move(left), std::move(right))
              : make_binary<expr::Ne>(std::move(left), std::move(right));
  }
}

SynthResult<Expr> Parser::parse_relational(std::uint64_t depth) {
  SYNTH_TRY(left, parse_shift(depth));
  std::uint64_t k = 0;
  while (true) {
    int op;
    if (consume_symbol_pair('<', '=')) op = 0;
    else if (consume_symbol_pair('>', '=')) op = 1;
    else if (consume_single_symbol('<')) op = 2;
    else if (consume_single_symbol('>')) op = 3;
    else return left;
    SYNTH_CHECK(chain_depth(depth, ++k));
    SYNTH_TRY(right, parse_shift(depth));
    switch (op) {
      case 0: left = make_binary<expr::Le>(std::move(left), std::move(right)); break;
      case 1: left = make_binary<expr::Ge>(std::move(left), std::move(right)); break;
      case 2: left = make_binary<expr::Lt>(std::move(left), std::move(right)); break;
      default: left = make_binary<expr::Gt>(std::move(left), std::move(right)); break;
    }
  }
}

SynthResult<Expr> Parser::parse_shift(std::uint64_t depth) {
  SYNTH_TRY(left, parse_additive(depth));
  std::uint64_t k = 0;
  while (true) {
    bool to_left;
    bool arithmetic = false;
    if (consume_symbol_triple('<', '<', '<')) {
      to_left = true;
    } else if (consume_symbol_triple('>', '>', '>')) {
      to_left = false;
      arithmetic = true;
    } else if (consume_symbol_pair('<', '<')) {
      to_left = true;
    } else if (consume_symbol_pair('>', '>')) {
      to_left = false;
    } else {
      return left;
    }
    ++shift_count;
    SYNTH_CHECK(chain_depth(depth, ++k));
    SYNTH_TRY(right, parse_additive(depth));
    expr::Shift s;
    s.left = Box<Expr>(std::move(left));
    s.right = Box<Expr>(std::move(right));
    s.to_left = to_left;
    s.arithmetic = arithmetic;
    left = make(std::move(s));
  }
}

SynthResult<Expr> Parser::parse_additive(std::uint64_t depth) {
  SYNTH_TRY(left, parse_multiplicative(depth));
  std::uint64_t k = 0;
  while (true) {
    bool add;
    if (consume_single_symbol('+')) add = true;
    else if (consume_single_symbol('-')) add = false;
    else return left;
    SYNTH_CHECK(chain_depth(depth, ++k));
    SYNTH_TRY(right, parse_multiplicative(depth));
    left = add ? make_binary<expr::Add>(std::move(left), std::move(right))
               : make_binary<expr::Sub>(std::move(left), std::move(right));
  }
}

SynthResult<Expr> Parser::parse_multiplicative(std::uint64_t depth) {
  SYNTH_TRY(first, parse_unary(depth));
  SYNTH_TRY(left, parse_power_tail(depth, std::move(first)));
  std::uint64_t k = 0;
  while (true) {
    if (consume_single_symbol('*')) {
      ++multiplication_count;
      SYNTH_CHECK(chain_depth(depth, ++k));
      SYNTH_TRY(operand, parse_unary(depth));
      SYNTH_TRY(right, parse_power_tail(depth, std::move(operand)));
      left = make_binary<expr::Mul>(std::move(left), std::move(right));
      continue;
    }
    bool modulo;
    if (peek_symbol('%')) modulo = true;
    else if (peek_symbol('/')) modulo = false;
    else return left;
    ++pos_;
    if (modulo) ++modulo_count;
    else ++division_count;
    SYNTH_CHECK(chain_depth(depth, ++k));
    std::size_t start = pos_;
    SYNTH_TRY(divisor, parse_divisor_power(depth));
    SYNTH_TRY(right, classify_divisor(start, std::move(divisor.first), divisor.second));
    left = modulo ? make_binary<expr::Mod>(std::move(left), std::move(right))
                  : make_binary<expr::Div>(std::move(left), std::move(right));
  }
}

SynthResult<Expr> Parser::classify_divisor(std::size_t start, Expr divisor, bool skipped) {
  SourceLocation where;
  if (const Token* t = peek()) where = t->location();
  else if (!tokens_.empty()) where = {*tokens_.back().source, 1, 1};
  else where = {path_, 1, 1};
  // An atom wrapped in zero or more matching parenthesis pairs.
  auto wrapped_atom = [&](TokenKind kind) {
    std::size_t len = pos_ - start;
    if (len % 2 == 0) return false;
    std::size_t m = len / 2;
    for (std::size_t i = 0; i < m; ++i) {
      if (!tokens_[start + i].is_symbol('(') || !tokens_[start + m + 1 + i].is_symbol(')')) return false;
    }
    return tokens_[start + m].kind == kind;
  };
  if (!skipped && divisor.is<expr::Literal>() && wrapped_atom(TokenKind::Number)) return divisor;
  if (!skipped && wrapped_atom(TokenKind::Identifier)) {
    if (const auto* id = divisor.as<expr::Ident>(); id && !id->bit) {
      return make(expr::BareConstantDivisor{id->name, where, stream_index_, pos_});
    }
  }
  expr::RejectedDivisor r;
  r.divisor = Box<Expr>(std::move(divisor));
  r.location = where;
  r.stream = stream_index_;
  r.token = pos_;
  return make(std::move(r));
}

SynthResult<std::pair<std::size_t, bool>> Parser::leading_parentheses(std::uint64_t depth) {
  std::size_t limit = depth > kMaxExpressionDepth ? 0 : kMaxExpressionDepth - depth + 1;
  std::size_t k = 0;
  while (k < limit && symbol_at(pos_ + k, '(')) ++k;
  if (k >= 6 && k > kMaxExpressionDepth - depth) {
    std::size_t beyond = pos_ + (kMaxExpressionDepth - depth) + 1;
    if (beyond < tokens_.size()) return std::unexpected(unsupported_at(tokens_[beyond], depth_message()));
    std::size_t saved = pos_;
    pos_ = tokens_.size();
    SynthError e = unsupported_here(depth_message());
    pos_ = saved;
    return std::unexpected(e);
  }
  bool atom = false;
  if (k >= 6 && pos_ + 2 * k + 1 <= tokens_.size()) {
    const Token& a = tokens_[pos_ + k];
    atom = a.kind == TokenKind::Number || (a.kind == TokenKind::Identifier && is_supported_identifier(a.text));
    for (std::size_t i = 0; atom && i < k; ++i) atom = tokens_[pos_ + k + 1 + i].is_symbol(')');
  }
  return std::pair{k, atom};
}

SynthResult<std::pair<Expr, bool>> Parser::parse_divisor_power(std::uint64_t depth) {
  SYNTH_TRY(parens, leading_parentheses(depth));
  Expr operand;
  bool skipped = false;
  if (parens.first < 6 || parens.second) {
    SYNTH_TRY(e, parse_unary(depth));
    operand = std::move(e);
  } else {
    // A long run of parentheses around anything but one atom can only become
    // a refused divisor: scan past it instead of parsing it.
    std::size_t i = pos_ + 1;
    std::uint64_t nesting = 0;
    while (true) {
      if (i >= tokens_.size()) {
        pos_ = tokens_.size();
        return std::unexpected(parse_here("expected `)`"));
      }
      const Token& t = tokens_[i];
      if (t.is_symbol('(')) {
        ++nesting;
        if (depth + nesting > kMaxExpressionDepth) return std::unexpected(unsupported_at(t, depth_message()));
      } else if (t.is_symbol(')')) {
        if (nesting == 0) break;
        --nesting;
      } else if (t.is_symbol(';') || t.is_word("endmodule")) {
        return std::unexpected(parse_at(t, "expected `)`"));
      }
      ++i;
    }
    pos_ = i + 1;
    operand = make(expr::Literal{{0}});
    skipped = true;
  }
  if (symbol_at(pos_, '*') && symbol_at(pos_ + 1, '*') && adjacent(pos_, 2)) {
    if (depth + 1 > kMaxExpressionDepth) return std::unexpected(unsupported_here(depth_message()));
    pos_ += 2;
    SYNTH_TRY(exponent, parse_divisor_power(depth + 1));
    skipped = skipped || exponent.second;
    operand = make_binary<expr::Pow>(std::move(operand), std::move(exponent.first));
  }
  return std::pair{std::move(operand), skipped};
}

SynthResult<Expr> Parser::parse_power_tail(std::uint64_t depth, Expr base) {
  if (!(symbol_at(pos_, '*') && symbol_at(pos_ + 1, '*') && adjacent(pos_, 2))) return base;
  pos_ += 2;
  if (depth + 1 > kMaxExpressionDepth) return std::unexpected(unsupported_here(depth_message()));
  SYNTH_TRY(operand, parse_unary(depth + 1));
  SYNTH_TRY(exponent, parse_power_tail(depth + 1, std::move(operand)));
  return make_binary<expr::Pow>(std::move(base), std::move(exponent));
}

SynthResult<Expr> Parser::parse_unary(std::uint64_t depth) {
  SYNTH_CHECK(check_expression_parse_depth(depth));
  auto reduce = [&](expr::ReduceOp op, bool inverted) -> SynthResult<Expr> {
    SYNTH_TRY(operand, parse_unary(depth + 1));
    expr::Reduce r;
    r.op = op;
    r.inverted = inverted;
    r.operand = Box<Expr>(std::move(operand));
    return make(std::move(r));
  };
  if (consume_symbol_pair('~', '&')) return reduce(expr::ReduceOp::And, true);
  if (consume_symbol_pair('~', '|')) return reduce(expr::ReduceOp::Or, true);
  if (consume_symbol_pair('~', '^') || consume_symbol_pair('^', '~')) return reduce(expr::ReduceOp::Xor, true);
  if (consume_single_symbol('&')) return reduce(expr::ReduceOp::And, false);
  if (consume_single_symbol('|')) return reduce(expr::ReduceOp::Or, false);
  if (peek_symbol('^')) {
    ++pos_;
    return reduce(expr::ReduceOp::Xor, false);
  }
  if (consume_single_symbol('!')) {
    SYNTH_TRY(operand, parse_unary(depth + 1));
    expr::LogicalNot n;
    n.operand = Box<Expr>(std::move(operand));
    return make(std::move(n));
  }
  if (peek_symbol('~')) {
    ++pos_;
    SYNTH_TRY(operand, parse_unary(depth + 1));
    expr::BitNot n;
    n.operand = Box<Expr>(std::move(operand));
    return make(std::move(n));
  }
  if (consume_single_symbol('+')) {
    ++unary_arithmetic_count;
    SYNTH_TRY(operand, parse_unary(depth + 1));
    expr::UnaryPlus n;
    n.operand = Box<Expr>(std::move(operand));
    return make(std::move(n));
  }
  if (consume_single_symbol('-')) {
    ++unary_arithmetic_count;
    SYNTH_TRY(operand, parse_unary(depth + 1));
    expr::Negate n;
    n.operand = Box<Expr>(std::move(operand));
    return make(std::move(n));
  }
  return parse_primary(depth);
}

SynthResult<Expr> Parser::parse_primary(std::uint64_t depth) {
  const Token* t = peek();
  if (t && (t->is_word("$signed") || t->is_word("$unsigned"))) {
    if (depth > kMaxCastDepth) {
      return std::unexpected(
          unsupported_at(*t, "cast parse depth exceeds native limit " + std::to_string(kMaxCastDepth)));
    }
    bool to_unsigned = t->is_word("$unsigned");
    ++pos_;
    SYNTH_CHECK(expect_symbol('('));
    SYNTH_TRY(inner, parse_ternary(depth + 1));
    SYNTH_CHECK(expect_symbol(')'));
    expr::Cast c;
    c.operand = Box<Expr>(std::move(inner));
    c.to_unsigned = to_unsigned;
    return make(std::move(c));
  }
  SYNTH_TRY(parens, leading_parentheses(depth));
  if (parens.first >= 6 && parens.second) {
    const Token& atom = tokens_[pos_ + parens.first];
    pos_ += 2 * parens.first + 1;
    if (atom.kind == TokenKind::Number) {
      SYNTH_TRY(bits, parse_logic_literal(atom));
      return make(expr::Literal{std::move(bits)});
    }
    return make(expr::Ident{atom.text, std::nullopt});
  }
  t = peek();
  if (t && t->kind == TokenKind::Number) {
    ++pos_;
    SYNTH_TRY(bits, parse_logic_literal(*t));
    return make(expr::Literal{std::move(bits)});
  }
  if (t && t->is_symbol('(')) {
    ++pos_;
    SYNTH_TRY(inner, parse_ternary(depth + 1));
    SYNTH_CHECK(expect_symbol(')'));
    return inner;
  }
  if (t && t->is_symbol('{')) {
    const Token* count_tok = peek(1);
    if (count_tok && count_tok->kind == TokenKind::Number && count_tok->text.find('\'') == std::string::npos &&
        symbol_at(pos_ + 2, '{')) {
      std::uint64_t count = 0;
      bool fits = true;
      bool any = false;
      for (char c : count_tok->text) {
        if (c == '_') continue;
        any = true;
        if (c < '0' || c > '9' || count > (UINT64_MAX - static_cast<std::uint64_t>(c - '0')) / 10) {
          fits = false;
          break;
        }
        count = count * 10 + static_cast<std::uint64_t>(c - '0');
      }
      if (!fits || !any) return std::unexpected(unsupported_at(*count_tok, "replication count exceeds native limit"));
      if (count == 0 || count > kMaxReplicationCount) {
        return std::unexpected(unsupported_at(
            *count_tok, "replication count must be between 1 and " + std::to_string(kMaxReplicationCount)));
      }
      pos_ += 3;
      std::vector<Expr> elements;
      while (true) {
        SYNTH_TRY(element, parse_ternary(depth + 1));
        elements.push_back(std::move(element));
        if (!peek_symbol(',')) break;
        ++pos_;
      }
      SYNTH_CHECK(expect_symbol('}'));
      SYNTH_CHECK(expect_symbol('}'));
      expr::Replicate r;
      r.count = count;
      if (elements.size() == 1) {
        r.value = Box<Expr>(std::move(elements.front()));
      } else {
        r.value = Box<Expr>(make(expr::Concat{std::move(elements), {}}));
      }
      return make(std::move(r));
    }
    ++pos_;
    std::vector<Expr> parts;
    while (true) {
      SYNTH_TRY(part, parse_ternary(depth + 1));
      parts.push_back(std::move(part));
      if (!peek_symbol(',')) break;
      ++pos_;
    }
    SYNTH_CHECK(expect_symbol('}'));
    return make(expr::Concat{std::move(parts), {}});
  }
  SYNTH_TRY(name, take_identifier());
  if (!peek_symbol('[')) return make(expr::Ident{std::move(name), std::nullopt});
  ++pos_;
  if (peek_identifier()) {
    std::string index = peek()->text;
    ++pos_;
    SYNTH_CHECK(expect_symbol(']'));
    return make(expr::IdentIndexSelect{std::move(name), std::move(index)});
  }
  SYNTH_TRY(n, take_usize_literal());
  if (peek_symbol('+') || peek_symbol('-')) {
    bool descending = peek_symbol('-');
    ++pos_;
    SYNTH_CHECK(expect_symbol(':'));
    SYNTH_TRY(w, take_usize_literal());
    SYNTH_CHECK(expect_symbol(']'));
    expr::IndexedPartSelect s;
    s.name = std::move(name);
    s.base = n;
    s.width = w;
    s.descending = descending;
    return make(std::move(s));
  }
  if (peek_symbol(':')) {
    ++pos_;
    SYNTH_TRY(l, take_usize_literal());
    SYNTH_CHECK(expect_symbol(']'));
    expr::PartSelect s;
    s.name = std::move(name);
    s.msb = n;
    s.lsb = l;
    return make(std::move(s));
  }
  SYNTH_CHECK(expect_symbol(']'));
  return make(expr::Ident{std::move(name), n});
}

}  // namespace quor_rtl_engine::synth
