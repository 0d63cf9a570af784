#pragma once
// Tokens of one translation unit: fixed-size records over the unit text.
#include <cstdint>
#include <string_view>
#include <vector>

#include "rtl_compiler/lex/bulk_alloc.hpp"
#include "rtl_compiler/lex/keywords.hpp"
#include "rtl_compiler/lex/punct.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::lex {

using source::PSpan;
using source::UnitId;

using TokenId = std::uint32_t;

enum class TokenKind : std::uint8_t {
  Keyword,
  Ident,
  SysIdent,
  Number,
  Str,
  Punct,
  Directive,
  LineComment,
  BlockComment,
  Whitespace,
  Newline,
  Unknown,
  Eof,   // never stored: what lookahead sees past the last token
};

enum class NumberKind : std::uint8_t { Integer, Based, UnbasedUnsized, Real, Time };

// Comments, white space and line breaks: skipped by every parser decision,
// kept in the tree.
constexpr bool is_trivia(TokenKind k) {
  return k == TokenKind::LineComment || k == TokenKind::BlockComment ||
         k == TokenKind::Whitespace || k == TokenKind::Newline;
}

struct Token {
  TokenKind kind = TokenKind::Eof;
  std::uint8_t code8 = 0;        // punctuator code (Punct) or NumberKind (Number)
  KeywordCode keyword = kNotKeyword;
  PSpan span;

  Punct punct() const { return kind == TokenKind::Punct ? static_cast<Punct>(code8) : Punct::Error; }
  NumberKind number_kind() const { return static_cast<NumberKind>(code8); }
  bool is(Punct p) const { return kind == TokenKind::Punct && code8 == static_cast<std::uint8_t>(p); }
  bool is_kw(KeywordCode k) const { return kind == TokenKind::Keyword && keyword == k; }
  std::uint32_t length() const { return span.end - span.start; }
};
static_assert(sizeof(Token) == 16);

using TokenList = std::vector<Token, BulkAllocator<Token>>;

struct TokenStream {
  TokenList tokens;
  UnitId unit = 0;

  std::string_view text(const source::SourceMap& map, TokenId id) const;
  // The span lookahead reports past the last token.
  PSpan eof_span(const source::SourceMap& map) const;
};

}  // namespace quor_rtl_compiler::lex
