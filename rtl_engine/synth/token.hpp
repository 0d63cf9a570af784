#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl_engine/synth/error.hpp"

namespace quor_rtl_engine::synth {

inline constexpr std::uint64_t kMaxIdentifierBytes = 256;
inline constexpr std::uint64_t kMaxSourceTokens = 1048576;

enum class TokenKind : std::uint8_t { Identifier, Number, Symbol };

// One lexed token. Every token of one source shares one copy of its path.
struct Token {
  TokenKind kind = TokenKind::Symbol;
  std::string text;  // Identifier and Number only
  char symbol = 0;   // Symbol only
  std::shared_ptr<const std::string> source;
  std::uint64_t offset = 0;
  std::uint64_t line = 1;
  std::uint64_t column = 1;

  SourceLocation location() const { return {source ? *source : std::string(), line, column}; }
  bool is_word(std::string_view w) const { return kind == TokenKind::Identifier && text == w; }
  bool is_symbol(char c) const { return kind == TokenKind::Symbol && symbol == c; }
};

using TokenList = std::vector<Token>;

// A simple identifier the synthesiser accepts: 1..256 bytes, letter or '_'
// first, then letters, digits, '_' or '$', and not a reserved keyword.
bool is_supported_identifier(std::string_view text);

// Splits one source into tokens; comments and blanks emit nothing.
SynthResult<TokenList> lex(std::string_view path, std::string_view text);

// Appends one token, refusing the one past the per-source limit.
SynthStatus push_lex_token(TokenList& tokens, Token token, std::string_view path);

// The logic literal reader of full expressions: bits, least significant first.
SynthResult<std::vector<std::uint8_t>> parse_logic_literal(const Token& token);

}  // namespace quor_rtl_engine::synth
