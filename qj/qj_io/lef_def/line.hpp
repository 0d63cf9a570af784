#pragma once
// The common ASCII line layer of the LEF and DEF readers: admission of the
// input bytes, the line rule, the lexer and the value rules on tokens.
// Failures are plain located texts ("line L, column C: message"); callers
// pass them on or read the position back out of the prefix, so every
// wording here is part of the contract.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"

namespace qj_io::lef_def {

template <class T>
using LineResult = std::expected<T, std::string>;

inline constexpr std::uint64_t kMaxLineBytes = 1048576;
inline constexpr std::size_t kMaxWordBytes = 256;
inline constexpr std::size_t kMaxIdentifierBytes = 256;
inline constexpr std::int64_t kCoordinateBound = 1000000000000000;
inline constexpr double kDecimalBound = 1e15;

// One lexical item of a line. A quoted string and a word with the same
// bytes are the same token: keyword tests treat them alike.
struct Token {
  std::string_view text;  // borrowed from the line; quotes removed
  std::uint64_t line = 0;
  std::uint64_t column = 0;  // 1-based; the opening quote for a string

  // Whole-token keyword match, A to Z folded (callers pass upper case).
  bool is(std::string_view keyword) const;
  bool is_byte(char c) const { return text.size() == 1 && text[0] == c; }
};

// ASCII case-insensitive equality (only A to Z fold).
bool equals_folded(std::string_view a, std::string_view b);
// An upper-cased copy (only a to z change).
std::string upper_ascii(std::string_view s);

// Admits bytes holding only tab, line feed, carriage return and 0x20..0x7E,
// with no line over 1048576 bytes. The view is the input itself.
LineResult<std::string_view> bounded_ascii_source(quor_base::ByteView input, std::string_view format);

// The line rule: pieces between line feeds, numbered from 1, the last piece a
// line even when empty, one final carriage return removed.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text) {}
  // False after the last line.
  bool next(std::string_view& line, std::uint64_t& number);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::uint64_t number_ = 0;
  bool done_ = false;
};

// Cuts one line into tokens, appended to `out` (cleared first).
LineResult<void> lex_line_into(std::string_view line, std::uint64_t line_number, std::string_view format,
                               std::vector<Token>& out);
LineResult<std::vector<Token>> lex_line(std::string_view line, std::uint64_t line_number, std::string_view format);

std::string located_at(std::uint64_t line, std::uint64_t column, std::string_view message);
std::string located(const Token& token, std::string_view message);

LineResult<std::int64_t> parse_def_coordinate(const Token& token, std::string_view subject);
LineResult<double> parse_bounded_decimal(const Token& token, std::string_view subject);
LineResult<double> require_positive_decimal(const Token& token, std::string_view subject);
LineResult<std::uint64_t> parse_nonnegative_u64(const Token& token, std::string_view subject);
LineResult<std::uint64_t> parse_positive_u64(const Token& token, std::string_view subject);
LineResult<void> validate_identifier(const Token& token, std::string_view subject);
// `tokens` is never empty: its first token places the "missing" message.
LineResult<std::string> required_identifier(std::span<const Token> tokens, std::size_t index,
                                            std::string_view subject);
LineResult<void> require_token_count(std::span<const Token> tokens, std::size_t expected, std::string_view subject);
bool is_route_keyword(std::string_view text);
LineResult<void> check_declared_limit(std::uint64_t value, std::uint64_t limit, const Token& token,
                                      std::string_view subject);
LineResult<std::uint64_t> bounded_add(std::uint64_t current, std::uint64_t increment, std::uint64_t limit,
                                      std::string_view subject, const Token& token);

}  // namespace qj_io::lef_def
