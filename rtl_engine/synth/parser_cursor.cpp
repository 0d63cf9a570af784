#include "base/num/checked.hpp"
#include "rtl_engine/synth/parser.hpp"

namespace quor_rtl_engine::synth {

bool Parser::peek_word(std::string_view text) const {
  const Token* t = peek();
  return t && t->is_word(text);
}

bool Parser::peek_identifier() const {
  const Token* t = peek();
  return t && t->kind == TokenKind::Identifier && is_supported_identifier(t->text);
}

bool Parser::peek_symbol(char c) const {
  const Token* t = peek();
  return t && t->is_symbol(c);
}

bool Parser::symbol_at(std::size_t index, char c) const {
  return index < tokens_.size() && tokens_[index].is_symbol(c);
}

// Operators made of several Symbols need one path, one line and consecutive columns.
bool Parser::adjacent(std::size_t first, std::size_t count) const {
  if (first + count > tokens_.size()) return false;
  for (std::size_t i = first + 1; i < first + count; ++i) {
    const Token& a = tokens_[i - 1];
    const Token& b = tokens_[i];
    if (*a.source != *b.source || a.line != b.line || b.column != a.column + 1) return false;
  }
  return true;
}

SynthStatus Parser::expect_word(std::string_view text) {
  if (peek_word(text)) {
    ++pos_;
    return {};
  }
  return std::unexpected(parse_here("expected `" + std::string(text) + "`"));
}

SynthStatus Parser::expect_symbol(char c) {
  if (peek_symbol(c)) {
    ++pos_;
    return {};
  }
  return std::unexpected(parse_here(std::string("expected `") + c + "`"));
}

SynthResult<std::string> Parser::take_identifier() {
  const Token* t = peek();
  if (!t) return std::unexpected(parse_here("expected identifier, reached end of input"));
  if (t->kind != TokenKind::Identifier) return std::unexpected(parse_here("expected identifier"));
  if (!is_supported_identifier(t->text)) {
    return std::unexpected(unsupported_at(*t, "reserved or invalid simple identifier `" + t->text + "`"));
  }
  ++pos_;
  return t->text;
}

SynthResult<std::uint64_t> Parser::take_usize_literal() {
  const Token* t = peek();
  if (!t || t->kind != TokenKind::Number) return std::unexpected(parse_here("expected non-negative decimal literal"));
  ++pos_;
  if (t->text.find('\'') != std::string::npos) {
    return std::unexpected(parse_at(*t, "range/index requires an unsized decimal literal"));
  }
  std::string digits;
  for (char c : t->text) {
    if (c != '_') digits.push_back(c);
  }
  std::string_view d = digits;
  if (!d.empty() && d.front() == '+') d.remove_prefix(1);
  auto overflow = [&] { return std::unexpected(parse_at(*t, "decimal literal exceeds host index range")); };
  if (d.empty()) return overflow();
  std::uint64_t value = 0;
  for (char c : d) {
    if (c < '0' || c > '9') return overflow();
    auto m = quor_base::num::mul<std::uint64_t>(value, 10);
    if (!m) return overflow();
    auto s = quor_base::num::add<std::uint64_t>(*m, static_cast<std::uint64_t>(c - '0'));
    if (!s) return overflow();
    value = *s;
  }
  return value;
}

bool Parser::consume_symbol_pair(char a, char b) {
  if (symbol_at(pos_, a) && symbol_at(pos_ + 1, b) && adjacent(pos_, 2)) {
    pos_ += 2;
    return true;
  }
  return false;
}

bool Parser::consume_symbol_triple(char a, char b, char c) {
  if (symbol_at(pos_, a) && symbol_at(pos_ + 1, b) && symbol_at(pos_ + 2, c) && adjacent(pos_, 3)) {
    pos_ += 3;
    return true;
  }
  return false;
}

bool Parser::consume_single_symbol(char c) {
  if (!symbol_at(pos_, c)) return false;
  static constexpr std::string_view kDoubled = "&*+-|";
  static constexpr std::string_view kBeforeEquals = "!<>";
  if (kDoubled.find(c) != std::string_view::npos && symbol_at(pos_ + 1, c) && adjacent(pos_, 2)) return false;
  if (kBeforeEquals.find(c) != std::string_view::npos && symbol_at(pos_ + 1, '=') && adjacent(pos_, 2)) return false;
  ++pos_;
  return true;
}

SynthError Parser::parse_here(std::string message) const {
  if (const Token* t = peek()) return SynthError::parse(t->location(), std::move(message));
  if (tokens_.empty()) return SynthError::parse({path_, 1, 1}, std::move(message));
  SourceLocation at = tokens_.back().location();
  at.column += 1;
  return SynthError::parse(at, std::move(message));
}

SynthError Parser::parse_at(const Token& token, std::string message) const {
  return SynthError::parse(token.location(), std::move(message));
}

SynthError Parser::unsupported_here(std::string message) const {
  if (const Token* t = peek()) return SynthError::unsupported(t->location(), std::move(message));
  if (tokens_.empty()) return SynthError::unsupported({path_, 1, 1}, std::move(message));
  return SynthError::unsupported({*tokens_.back().source, 1, 1}, std::move(message));
}

SynthError Parser::unsupported_at(const Token& token, std::string message) const {
  return SynthError::unsupported(token.location(), std::move(message));
}

SynthStatus Parser::check_expression_parse_depth(std::uint64_t depth) const {
  if (depth > kMaxExpressionDepth) {
    return std::unexpected(
        unsupported_here("expression depth exceeds native limit " + std::to_string(kMaxExpressionDepth)));
  }
  return {};
}

}  // namespace quor_rtl_engine::synth
