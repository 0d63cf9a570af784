#include <array>
#include <optional>
#include <string>
#include <vector>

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

// The functions on the recursion path of nested expressions keep their
// frames small: error texts and the less common branches live in separate
// functions that are not inlined, so 256 levels fit any thread's stack.
SynthError Parser::depth_error_here() const {
  return unsupported_here("expression depth exceeds native limit " + std::to_string(kMaxExpressionDepth));
}

SynthResult<Expr> Parser::parse_ternary(std::uint64_t depth) {
  if (depth > kMaxExpressionDepth) return std::unexpected(depth_error_here());
  SynthResult<Expr> cond = parse_binary(depth);
  if (!cond || !peek_symbol('?')) return cond;
  return parse_conditional_tail(depth, std::move(*cond));
}

SynthResult<Expr> Parser::parse_conditional_tail(std::uint64_t depth, Expr cond) {
  ++pos_;  // `?`
  SYNTH_TRY(when_true, parse_ternary(depth + 1));
  SYNTH_CHECK(expect_symbol(':'));
  SYNTH_TRY(when_false, parse_ternary(depth + 1));
  expr::Conditional c;
  c.condition = Box<Expr>(std::move(cond));
  c.when_true = Box<Expr>(std::move(when_true));
  c.when_false = Box<Expr>(std::move(when_false));
  return make(std::move(c));
}

namespace {

// Binary operators of the full grammar with their ladder level: 2 is the
// loosest (`||`), 11 the tightest (`*`, `%`, `/`).
enum class BinaryOp : std::uint8_t {
  LogicalOr, LogicalAnd, BitOr, Xnor, BitXor, BitAnd, Eq, Ne, Le, Ge, Lt, Gt,
  ShiftLeft, ShiftRight, ShiftLeftArith, ShiftRightArith, Add, Sub, Mul, Mod, Div,
};

Expr combine(BinaryOp op, Expr left, Expr right) {
  auto shift = [&](bool to_left, bool arithmetic) {
    expr::Shift s;
    s.left = Box<Expr>(std::move(left));
    s.right = Box<Expr>(std::move(right));
    s.to_left = to_left;
    s.arithmetic = arithmetic;
    return make(std::move(s));
  };
  switch (op) {
    case BinaryOp::LogicalOr: return make_binary<expr::LogicalOr>(std::move(left), std::move(right));
    case BinaryOp::LogicalAnd: return make_binary<expr::LogicalAnd>(std::move(left), std::move(right));
    case BinaryOp::BitOr: return make_binary<expr::BitOr>(std::move(left), std::move(right));
    case BinaryOp::Xnor: {
      expr::BitNot inv;
      inv.operand = Box<Expr>(make_binary<expr::BitXor>(std::move(left), std::move(right)));
      return make(std::move(inv));
    }
    case BinaryOp::BitXor: return make_binary<expr::BitXor>(std::move(left), std::move(right));
    case BinaryOp::BitAnd: return make_binary<expr::BitAnd>(std::move(left), std::move(right));
    case BinaryOp::Eq: return make_binary<expr::Eq>(std::move(left), std::move(right));
    case BinaryOp::Ne: return make_binary<expr::Ne>(std::move(left), std::move(right));
    case BinaryOp::Le: return make_binary<expr::Le>(std::move(left), std::move(right));
    case BinaryOp::Ge: return make_binary<expr::Ge>(std::move(left), std::move(right));
    case BinaryOp::Lt: return make_binary<expr::Lt>(std::move(left), std::move(right));
    case BinaryOp::Gt: return make_binary<expr::Gt>(std::move(left), std::move(right));
    case BinaryOp::ShiftLeft: return shift(true, false);
    case BinaryOp::ShiftRight: return shift(false, false);
    case BinaryOp::ShiftLeftArith: return shift(true, false);
    case BinaryOp::ShiftRightArith: return shift(false, true);
    case BinaryOp::Add: return make_binary<expr::Add>(std::move(left), std::move(right));
    case BinaryOp::Sub: return make_binary<expr::Sub>(std::move(left), std::move(right));
    case BinaryOp::Mul: return make_binary<expr::Mul>(std::move(left), std::move(right));
    case BinaryOp::Mod: return make_binary<expr::Mod>(std::move(left), std::move(right));
    case BinaryOp::Div: return make_binary<expr::Div>(std::move(left), std::move(right));
  }
  return left;
}

struct PendingBinary {
  BinaryOp op;
  unsigned level;
};

[[gnu::noinline]] void reduce_binary(std::vector<Expr>& operands, BinaryOp op) {
  Expr right = std::move(operands.back());
  operands.pop_back();
  Expr left = std::move(operands.back());
  operands.pop_back();
  operands.push_back(combine(op, std::move(left), std::move(right)));
}

}  // namespace

// The binary levels of the ladder, parsed with explicit operand and operator
// stacks so that one frame serves all ten levels. Operators are tried in the
// order a level-per-function descent meets them (tightest level first), and
// each level keeps its own chain counter, restarted when a looser operator
// ends the chain, so the depth accounting is that of the descent.
SynthResult<Expr> Parser::parse_binary(std::uint64_t depth) {
  std::vector<Expr> operands;
  std::vector<PendingBinary> ops;
  std::array<std::uint64_t, 12> chain{};
  {
    SynthResult<Expr> first = parse_operand(depth);
    if (!first) return first;
    operands.push_back(std::move(*first));
  }
  while (true) {
    std::optional<PendingBinary> m;
    std::uint64_t weight = 1;
    if (consume_single_symbol('*')) {
      ++multiplication_count;
      m = PendingBinary{BinaryOp::Mul, 11};
    } else if (peek_symbol('%')) {
      ++pos_;
      ++modulo_count;
      m = PendingBinary{BinaryOp::Mod, 11};
    } else if (peek_symbol('/')) {
      ++pos_;
      ++division_count;
      m = PendingBinary{BinaryOp::Div, 11};
    } else if (consume_single_symbol('+')) {
      m = PendingBinary{BinaryOp::Add, 10};
    } else if (consume_single_symbol('-')) {
      m = PendingBinary{BinaryOp::Sub, 10};
    } else if (consume_symbol_triple('<', '<', '<')) {
      m = PendingBinary{BinaryOp::ShiftLeftArith, 9};
    } else if (consume_symbol_triple('>', '>', '>')) {
      m = PendingBinary{BinaryOp::ShiftRightArith, 9};
    } else if (consume_symbol_pair('<', '<')) {
      m = PendingBinary{BinaryOp::ShiftLeft, 9};
    } else if (consume_symbol_pair('>', '>')) {
      m = PendingBinary{BinaryOp::ShiftRight, 9};
    } else if (consume_symbol_pair('<', '=')) {
      m = PendingBinary{BinaryOp::Le, 8};
    } else if (consume_symbol_pair('>', '=')) {
      m = PendingBinary{BinaryOp::Ge, 8};
    } else if (consume_single_symbol('<')) {
      m = PendingBinary{BinaryOp::Lt, 8};
    } else if (consume_single_symbol('>')) {
      m = PendingBinary{BinaryOp::Gt, 8};
    } else if (consume_symbol_triple('=', '=', '=')) {
      ++case_equality_count;
      m = PendingBinary{BinaryOp::Eq, 7};
    } else if (consume_symbol_triple('!', '=', '=')) {
      ++case_equality_count;
      m = PendingBinary{BinaryOp::Ne, 7};
    } else if (consume_symbol_pair('=', '=')) {
      m = PendingBinary{BinaryOp::Eq, 7};
    } else if (consume_symbol_pair('!', '=')) {
      m = PendingBinary{BinaryOp::Ne, 7};
    } else if (consume_single_symbol('&')) {
      m = PendingBinary{BinaryOp::BitAnd, 6};
    } else if (consume_symbol_pair('~', '^') || consume_symbol_pair('^', '~')) {
      ++xnor_count;
      weight = 2;
      m = PendingBinary{BinaryOp::Xnor, 5};
    } else if (peek_symbol('^')) {
      ++pos_;
      m = PendingBinary{BinaryOp::BitXor, 5};
    } else if (consume_single_symbol('|')) {
      m = PendingBinary{BinaryOp::BitOr, 4};
    } else if (consume_symbol_pair('&', '&')) {
      m = PendingBinary{BinaryOp::LogicalAnd, 3};
    } else if (consume_symbol_pair('|', '|')) {
      m = PendingBinary{BinaryOp::LogicalOr, 2};
    }
    if (!m) break;
    if (m->op == BinaryOp::ShiftLeft || m->op == BinaryOp::ShiftRight || m->op == BinaryOp::ShiftLeftArith ||
        m->op == BinaryOp::ShiftRightArith) {
      ++shift_count;
    }
    while (!ops.empty() && ops.back().level >= m->level) reduce_binary(operands, ops.back().op), ops.pop_back();
    chain[m->level] += weight;
    for (unsigned l = m->level + 1; l < chain.size(); ++l) chain[l] = 0;
    if (depth + chain[m->level] > kMaxExpressionDepth) return std::unexpected(depth_error_here());
    ops.push_back(*m);
    SynthResult<Expr> next = m->op == BinaryOp::Div || m->op == BinaryOp::Mod ? parse_divisor_operand(depth)
                                                                              : parse_operand(depth);
    if (!next) return next;
    operands.push_back(std::move(*next));
  }
  while (!ops.empty()) reduce_binary(operands, ops.back().op), ops.pop_back();
  return std::move(operands.back());
}

SynthResult<Expr> Parser::parse_operand(std::uint64_t depth) {
  SYNTH_TRY(first, parse_unary(depth));
  return parse_power_tail(depth, std::move(first));
}

SynthResult<Expr> Parser::parse_divisor_operand(std::uint64_t depth) {
  std::size_t start = pos_;
  SYNTH_TRY(divisor, parse_divisor_power(depth));
  return classify_divisor(start, std::move(divisor.first), divisor.second);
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

// Prefix operators, tried in this order: the inverted reductions (two
// adjacent Symbols), `&`, `|`, `^` reductions, `!`, `~`, unary `+` and `-`.
Parser::Prefix Parser::match_prefix() {
  if (consume_symbol_pair('~', '&')) return Prefix::NandReduce;
  if (consume_symbol_pair('~', '|')) return Prefix::NorReduce;
  if (consume_symbol_pair('~', '^') || consume_symbol_pair('^', '~')) return Prefix::XnorReduce;
  if (consume_single_symbol('&')) return Prefix::AndReduce;
  if (consume_single_symbol('|')) return Prefix::OrReduce;
  if (peek_symbol('^')) {
    ++pos_;
    return Prefix::XorReduce;
  }
  if (consume_single_symbol('!')) return Prefix::LogicalNot;
  if (peek_symbol('~')) {
    ++pos_;
    return Prefix::BitNot;
  }
  if (consume_single_symbol('+')) {
    ++unary_arithmetic_count;
    return Prefix::Plus;
  }
  if (consume_single_symbol('-')) {
    ++unary_arithmetic_count;
    return Prefix::Negate;
  }
  return Prefix::None;
}

SynthResult<Expr> Parser::parse_unary(std::uint64_t depth) {
  if (depth > kMaxExpressionDepth) return std::unexpected(depth_error_here());
  Prefix prefix = match_prefix();
  if (prefix == Prefix::None) return parse_primary(depth);
  return parse_prefixed(prefix, depth);
}

SynthResult<Expr> Parser::parse_prefixed(Prefix prefix, std::uint64_t depth) {
  SYNTH_TRY(operand, parse_unary(depth + 1));
  Box<Expr> box(std::move(operand));
  auto reduce = [&](expr::ReduceOp op, bool inverted) {
    expr::Reduce r;
    r.op = op;
    r.inverted = inverted;
    r.operand = std::move(box);
    return make(std::move(r));
  };
  switch (prefix) {
    case Prefix::NandReduce: return reduce(expr::ReduceOp::And, true);
    case Prefix::NorReduce: return reduce(expr::ReduceOp::Or, true);
    case Prefix::XnorReduce: return reduce(expr::ReduceOp::Xor, true);
    case Prefix::AndReduce: return reduce(expr::ReduceOp::And, false);
    case Prefix::OrReduce: return reduce(expr::ReduceOp::Or, false);
    case Prefix::XorReduce: return reduce(expr::ReduceOp::Xor, false);
    case Prefix::LogicalNot: {
      expr::LogicalNot n;
      n.operand = std::move(box);
      return make(std::move(n));
    }
    case Prefix::BitNot: return make(expr::BitNot{std::move(box)});
    case Prefix::Plus: return make(expr::UnaryPlus{std::move(box)});
    case Prefix::Negate: return make(expr::Negate{std::move(box)});
    case Prefix::None: break;
  }
  return std::unexpected(depth_error_here());  // not reached: None never gets here
}

SynthResult<Expr> Parser::parse_primary(std::uint64_t depth) {
  if (peek_symbol('(')) return parse_parenthesized(depth);
  return parse_primary_other(depth);
}

SynthResult<Expr> Parser::parse_parenthesized(std::uint64_t depth) {
  {
    auto parens = leading_parentheses(depth);
    if (!parens) return std::unexpected(std::move(parens).error());
    // Six or more parentheses around one atom read the atom directly.
    if (parens->first >= 6 && parens->second) return read_wrapped_atom(parens->first);
  }
  ++pos_;
  SynthResult<Expr> inner = parse_ternary(depth + 1);
  if (!inner) return inner;
  if (!peek_symbol(')')) return std::unexpected(expected_symbol_error(')'));
  ++pos_;
  return inner;
}

SynthResult<Expr> Parser::read_wrapped_atom(std::size_t parens) {
  const Token& atom = tokens_[pos_ + parens];
  pos_ += 2 * parens + 1;
  if (atom.kind == TokenKind::Number) {
    SYNTH_TRY(bits, parse_logic_literal(atom));
    return make(expr::Literal{std::move(bits)});
  }
  return make(expr::Ident{atom.text, std::nullopt});
}

SynthError Parser::expected_symbol_error(char c) const { return parse_here(std::string("expected `") + c + "`"); }

SynthResult<Expr> Parser::parse_primary_other(std::uint64_t depth) {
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
  if (t && t->kind == TokenKind::Number) {
    ++pos_;
    SYNTH_TRY(bits, parse_logic_literal(*t));
    return make(expr::Literal{std::move(bits)});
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
