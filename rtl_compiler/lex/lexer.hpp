#pragma once
// The lexer: the preprocessed text of one unit becomes a lossless token
// stream; every byte belongs to exactly one token, trivia included.
#include <cstdint>
#include <optional>
#include <string_view>

#include "rtl_compiler/diag.hpp"
#include "rtl_compiler/lex/token.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::lex {

struct NumberMatch {
  NumberKind kind = NumberKind::Integer;
  std::uint32_t length = 0;
};

// The numeric literal at the start of the text, if one starts there.
std::optional<NumberMatch> number_at(std::string_view text);
// The literal that starts at the apostrophe at `offset`; its length counts
// from the apostrophe.
std::optional<NumberMatch> apostrophe_at(std::string_view text, std::size_t offset);

[[nodiscard]] TokenStream lex(const source::SourceMap& map, source::UnitId unit,
                              diag::DiagSink& sink);
// Lexes a text that is not in a map (the findings are dropped); for tools and
// tests that only need the tokens.
[[nodiscard]] TokenStream lex_text(std::string_view text, source::UnitId unit = 0);

struct Lexer {
  // Withholds the finding when the span lies in a suppressed region;
  // otherwise lowers it with its expansion trace and include chain.
  static void report(const source::SourceMap& map, diag::DiagSink& sink, diag::RuleId rule,
                     source::PSpan span);
};

}  // namespace quor_rtl_compiler::lex
