#include <array>
#include <optional>
#include <string>
#include <vector>

#include "rtl_engine/synth/detail/try.hpp"
#include "rtl_engine/synth/parser.hpp"

namespace quor_rtl_engine::synth {

namespace {

template <class N>
LocalparamExpr make(N node) {
  return LocalparamExpr{LocalparamExpr::Node{std::move(node)}};
}

template <class N>
LocalparamExpr make_binary(LocalparamExpr left, LocalparamExpr right) {
  N n;
  n.left = Box<LocalparamExpr>(std::move(left));
  n.right = Box<LocalparamExpr>(std::move(right));
  return make(std::move(n));
}

std::string context_prefix(ConstantKind ctx) { return std::string(constant_kind_word(ctx)) + " initializer "; }

}  // namespace

SynthError constant_literal_error(const Token& token, ConstantKind ctx, std::string_view message) {
  return SynthError::unsupported(token.location(), context_prefix(ctx) + std::string(message));
}

SynthResult<LocalparamExpr> Parser::parse_localparam_ternary(std::uint64_t depth, ConstantKind ctx) {
  if (depth > kMaxExpressionDepth) return std::unexpected(depth_error_here());
  SynthResult<LocalparamExpr> cond = parse_localparam_binary(depth, ctx);
  if (!cond || !peek_symbol('?')) return cond;
  return parse_localparam_conditional_tail(depth, ctx, std::move(*cond));
}

SynthResult<LocalparamExpr> Parser::parse_localparam_conditional_tail(std::uint64_t depth, ConstantKind ctx,
                                                                      LocalparamExpr cond) {
  ++pos_;  // `?`
  SYNTH_TRY(when_true, parse_localparam_ternary(depth + 1, ctx));
  SYNTH_CHECK(expect_symbol(':'));
  SYNTH_TRY(when_false, parse_localparam_ternary(depth + 1, ctx));
  cexpr::Conditional c;
  c.condition = Box<LocalparamExpr>(std::move(cond));
  c.when_true = Box<LocalparamExpr>(std::move(when_true));
  c.when_false = Box<LocalparamExpr>(std::move(when_false));
  return make(std::move(c));
}

namespace {

enum class ConstantOp : std::uint8_t { LogicalOr, LogicalAnd, BitOr, BitXor, BitAnd, Eq, Ne, Le, Ge, Lt, Gt, Add, Sub };

LocalparamExpr combine(ConstantOp op, LocalparamExpr l, LocalparamExpr r) {
  switch (op) {
    case ConstantOp::LogicalOr: return make_binary<cexpr::LogicalOr>(std::move(l), std::move(r));
    case ConstantOp::LogicalAnd: return make_binary<cexpr::LogicalAnd>(std::move(l), std::move(r));
    case ConstantOp::BitOr: return make_binary<cexpr::BitOr>(std::move(l), std::move(r));
    case ConstantOp::BitXor: return make_binary<cexpr::BitXor>(std::move(l), std::move(r));
    case ConstantOp::BitAnd: return make_binary<cexpr::BitAnd>(std::move(l), std::move(r));
    case ConstantOp::Eq: return make_binary<cexpr::Eq>(std::move(l), std::move(r));
    case ConstantOp::Ne: return make_binary<cexpr::Ne>(std::move(l), std::move(r));
    case ConstantOp::Le: return make_binary<cexpr::Le>(std::move(l), std::move(r));
    case ConstantOp::Ge: return make_binary<cexpr::Ge>(std::move(l), std::move(r));
    case ConstantOp::Lt: return make_binary<cexpr::Lt>(std::move(l), std::move(r));
    case ConstantOp::Gt: return make_binary<cexpr::Gt>(std::move(l), std::move(r));
    case ConstantOp::Add: return make_binary<cexpr::Add>(std::move(l), std::move(r));
    case ConstantOp::Sub: return make_binary<cexpr::Sub>(std::move(l), std::move(r));
  }
  return l;
}

struct PendingConstant {
  ConstantOp op;
  unsigned level;
};

[[gnu::noinline]] void reduce_constant(std::vector<LocalparamExpr>& operands, ConstantOp op) {
  LocalparamExpr right = std::move(operands.back());
  operands.pop_back();
  LocalparamExpr left = std::move(operands.back());
  operands.pop_back();
  operands.push_back(combine(op, std::move(left), std::move(right)));
}

}  // namespace

// The binary levels of the constant ladder (2 `||` loosest to 9 `+`/`-`
// tightest) with explicit stacks and per-level chain counters, as the full
// grammar does.
SynthResult<LocalparamExpr> Parser::parse_localparam_binary(std::uint64_t depth, ConstantKind ctx) {
  std::vector<LocalparamExpr> operands;
  std::vector<PendingConstant> ops;
  std::array<std::uint64_t, 10> chain{};
  {
    SynthResult<LocalparamExpr> first = parse_localparam_unary(depth, ctx);
    if (!first) return first;
    operands.push_back(std::move(*first));
  }
  while (true) {
    std::optional<PendingConstant> m;
    if (peek_symbol('+') || peek_symbol('-')) {
      m = PendingConstant{peek_symbol('+') ? ConstantOp::Add : ConstantOp::Sub, 9};
      ++pos_;
    } else if (consume_symbol_pair('<', '=')) {
      m = PendingConstant{ConstantOp::Le, 8};
    } else if (consume_symbol_pair('>', '=')) {
      m = PendingConstant{ConstantOp::Ge, 8};
    } else if (consume_single_symbol('<')) {
      m = PendingConstant{ConstantOp::Lt, 8};
    } else if (consume_single_symbol('>')) {
      m = PendingConstant{ConstantOp::Gt, 8};
    } else if (consume_symbol_pair('=', '=')) {
      m = PendingConstant{ConstantOp::Eq, 7};
    } else if (consume_symbol_pair('!', '=')) {
      m = PendingConstant{ConstantOp::Ne, 7};
    } else if (consume_single_symbol('&')) {
      m = PendingConstant{ConstantOp::BitAnd, 6};
    } else if (consume_symbol_pair('~', '^') || consume_symbol_pair('^', '~')) {
      return std::unexpected(xnor_constant_error(ctx));
    } else if (peek_symbol('^')) {
      ++pos_;
      m = PendingConstant{ConstantOp::BitXor, 5};
    } else if (consume_single_symbol('|')) {
      m = PendingConstant{ConstantOp::BitOr, 4};
    } else if (consume_symbol_pair('&', '&')) {
      m = PendingConstant{ConstantOp::LogicalAnd, 3};
    } else if (consume_symbol_pair('|', '|')) {
      m = PendingConstant{ConstantOp::LogicalOr, 2};
    }
    if (!m) break;
    while (!ops.empty() && ops.back().level >= m->level) reduce_constant(operands, ops.back().op), ops.pop_back();
    chain[m->level] += 1;
    for (unsigned l = m->level + 1; l < chain.size(); ++l) chain[l] = 0;
    if (depth + chain[m->level] > kMaxExpressionDepth) return std::unexpected(depth_error_here());
    ops.push_back(*m);
    SynthResult<LocalparamExpr> operand = parse_localparam_unary(depth, ctx);
    if (!operand) return operand;
    operands.push_back(std::move(*operand));
  }
  while (!ops.empty()) reduce_constant(operands, ops.back().op), ops.pop_back();
  return std::move(operands.back());
}

SynthError Parser::xnor_constant_error(ConstantKind ctx) const {
  return unsupported_here(context_prefix(ctx) + "does not support binary XNOR operators");
}

SynthResult<LocalparamExpr> Parser::parse_localparam_unary(std::uint64_t depth, ConstantKind ctx) {
  if (depth > kMaxExpressionDepth) return std::unexpected(depth_error_here());
  if (peek_symbol('~')) {
    ++pos_;
    return parse_localparam_prefixed(false, depth, ctx);
  }
  if (consume_single_symbol('!')) return parse_localparam_prefixed(true, depth, ctx);
  if (peek_symbol('(')) return parse_localparam_parenthesized(depth, ctx);
  return parse_localparam_primary(depth, ctx);
}

SynthResult<LocalparamExpr> Parser::parse_localparam_prefixed(bool logical, std::uint64_t depth, ConstantKind ctx) {
  SYNTH_TRY(operand, parse_localparam_unary(depth + 1, ctx));
  if (logical) return make(cexpr::LogicalNot{Box<LocalparamExpr>(std::move(operand))});
  return make(cexpr::BitNot{Box<LocalparamExpr>(std::move(operand))});
}

SynthResult<LocalparamExpr> Parser::parse_localparam_parenthesized(std::uint64_t depth, ConstantKind ctx) {
  ++pos_;  // `(`
  SynthResult<LocalparamExpr> inner = parse_localparam_ternary(depth + 1, ctx);
  if (!inner) return inner;
  if (!peek_symbol(')')) return std::unexpected(expected_symbol_error(')'));
  ++pos_;
  return inner;
}

SynthResult<LocalparamExpr> Parser::parse_localparam_primary(std::uint64_t depth, ConstantKind ctx) {
  const Token* t = peek();
  if (!t) return std::unexpected(unsupported_here(context_prefix(ctx) + "requires a scalar constant expression"));
  if (t->kind == TokenKind::Identifier) {
    const Token& name_tok = *t;
    SYNTH_TRY(name, take_identifier());
    if (!peek_symbol('[')) return make(cexpr::Name{std::move(name)});
    ++pos_;
    SYNTH_CHECK(check_expression_parse_depth(depth + 1));
    SYNTH_TRY(msb, take_usize_literal());
    if (peek_symbol('+') || peek_symbol('-')) {
      return std::unexpected(unsupported_at(name_tok, "indexed constant part-selects are unsupported"));
    }
    std::uint64_t lsb = msb;
    if (peek_symbol(':')) {
      ++pos_;
      SYNTH_TRY(l, take_usize_literal());
      if (msb < l) return std::unexpected(unsupported_at(name_tok, "ascending constant part-selects are unsupported"));
      lsb = l;
    }
    SYNTH_CHECK(expect_symbol(']'));
    cexpr::Select s;
    s.base = Box<LocalparamExpr>(make(cexpr::Name{std::move(name)}));
    s.select = std::make_shared<const ConstantSelect>(
        ConstantSelect{name_tok.source, msb, lsb, name_tok.line, name_tok.column});
    return make(std::move(s));
  }
  if (t->kind == TokenKind::Number) {
    ++pos_;
    return parse_constant_literal(*t, ctx);
  }
  return std::unexpected(unsupported_at(
      *t, context_prefix(ctx) + "requires an exact literal, bare constant reference, or parenthesized expression"));
}

SynthResult<LocalparamExpr> Parser::parse_constant_literal(const Token& token, ConstantKind ctx) {
  auto fail = [&](std::string_view m) { return std::unexpected(constant_literal_error(token, ctx, m)); };
  const std::string& text = token.text;
  auto apostrophe = text.find('\'');
  if (apostrophe == std::string::npos) return fail("literal must have an explicit width and lowercase b/o/d/h base");
  if (apostrophe == 0 || text.find('\'', apostrophe + 1) != std::string::npos) {
    return fail("literal width/base spelling is invalid");
  }
  for (std::size_t i = 0; i < apostrophe; ++i) {
    if (text[i] < '0' || text[i] > '9') return fail("literal width/base spelling is invalid");
  }
  std::uint64_t width = 0;
  for (std::size_t i = 0; i < apostrophe; ++i) {
    auto digit = static_cast<std::uint64_t>(text[i] - '0');
    if (width > (UINT64_MAX - digit) / 10) return fail("literal width exceeds the host index range");
    width = width * 10 + digit;
  }
  if (width == 0) return fail("literal width must be positive");
  if (width > kMaxConstantWidth) {
    return std::unexpected(SynthError::resource_limit(
        SynthResourceKind::ConstantWidth,
        std::string(constant_kind_word(ctx)) + " initializer at `" + location_text(token.location()) + "`", width,
        kMaxConstantWidth));
  }
  constexpr std::string_view kBaseMessage = "literal requires a lowercase b/o/d/h base and digits";
  if (apostrophe + 1 >= text.size()) return fail(kBaseMessage);
  char base = text[apostrophe + 1];
  if (base == 's') return fail("signed constant literals are unsupported");
  if (base != 'b' && base != 'o' && base != 'd' && base != 'h') return fail(kBaseMessage);
  std::string_view digits = std::string_view(text).substr(apostrophe + 2);
  if (digits.empty()) return fail(kBaseMessage);
  if (digits.find_first_of("xXzZ?") != std::string_view::npos) {
    return fail("unknown x/z/? literal digits are unsupported");
  }
  if (digits.find('_') != std::string_view::npos) {
    return fail("underscore-separated constant literal digits are unsupported");
  }
  constexpr std::string_view kCountMessage = "literal digit count exceeds the bounded representation for its width";
  constexpr std::string_view kFitMessage = "constant literal value does not fit its explicit width";
  Bits bits;
  auto push = [&](unsigned value, unsigned count) {
    for (unsigned k = 0; k < count; ++k) bits.push_back(static_cast<std::uint8_t>((value >> k) & 1U));
  };
  switch (base) {
    case 'b':
      if (digits.size() > width) return fail(kCountMessage);
      for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '0' && *it != '1') return fail("invalid binary constant literal digit");
        push(static_cast<unsigned>(*it - '0'), 1);
      }
      break;
    case 'o':
      if (digits.size() > (width + 2) / 3) return fail(kCountMessage);
      for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it < '0' || *it > '7') return fail("invalid octal constant literal digit");
        push(static_cast<unsigned>(*it - '0'), 3);
      }
      break;
    case 'h':
      if (digits.size() > (width + 3) / 4) return fail(kCountMessage);
      for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        char d = *it;
        unsigned v;
        if (d >= '0' && d <= '9') v = static_cast<unsigned>(d - '0');
        else if (d >= 'a' && d <= 'f') v = static_cast<unsigned>(d - 'a' + 10);
        else if (d >= 'A' && d <= 'F') v = static_cast<unsigned>(d - 'A' + 10);
        else return fail("invalid hexadecimal constant literal digit");
        push(v, 4);
      }
      break;
    default: {
      if (digits.size() > 39) return fail(kCountMessage);
      unsigned __int128 value = 0;
      const unsigned __int128 max = ~static_cast<unsigned __int128>(0);
      for (char d : digits) {
        if (d < '0' || d > '9') return fail(kBaseMessage);
        auto digit = static_cast<unsigned>(d - '0');
        if (value > (max - digit) / 10) return fail("decimal constant literal exceeds the native 128-bit representation");
        value = value * 10 + digit;
      }
      if (width < 128 && (value >> width) != 0) return fail(kFitMessage);
      for (std::uint64_t k = 0; k < width && k < 128; ++k) bits.push_back(static_cast<std::uint8_t>((value >> k) & 1U));
      break;
    }
  }
  for (std::size_t k = width; k < bits.size(); ++k) {
    if (bits[k] != 0) return fail(kFitMessage);
  }
  bits.resize(width, 0);
  return make(cexpr::Literal{std::move(bits)});
}

}  // namespace quor_rtl_engine::synth
