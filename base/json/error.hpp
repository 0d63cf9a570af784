#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quor_json {

// Line counts LF bytes before the offending offset; column is the 1-based
// column of the byte just before it (0 at the start of a line).
struct Position {
  std::uint64_t line = 1;
  std::uint64_t column = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// Runners map Data to an invalid document and Syntax/Eof to invalid JSON.
enum class ErrorKind : std::uint8_t { Syntax, Eof, Data };

struct ReadError {
  ErrorKind kind = ErrorKind::Data;
  std::string message;
  std::optional<Position> position;

  // message, then " at line L column C" when the error has a position.
  std::string describe() const;
};

template <class T>
using Result = std::expected<T, ReadError>;

// Fixed message texts: every reader uses these, none types them twice.
namespace msg {
inline constexpr std::string_view kEofValue = "EOF while parsing a value";
inline constexpr std::string_view kEofList = "EOF while parsing a list";
inline constexpr std::string_view kEofObject = "EOF while parsing an object";
inline constexpr std::string_view kEofString = "EOF while parsing a string";
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedListComma = "expected `,` or `]`";
inline constexpr std::string_view kExpectedObjectComma = "expected `,` or `}`";
inline constexpr std::string_view kKeyMustBeString = "key must be a string";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kExpectedIdent = "expected ident";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";
inline constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kRecursionLimit = "recursion limit exceeded";
// The one word for a found JSON null (some documents once said "unit value").
inline constexpr std::string_view kFoundNull = "null";
}  // namespace msg

// Name lists in messages: `a`; `a` or `b`; one of `a`, `b`, `c`.
std::string name_list(const std::string_view* names, std::size_t count);

// Escaping used inside found texts: string "..." with \" \\ \n \r \t \0 and
// \u{hex} for other control characters.
std::string found_string(std::string_view s);

ReadError data_error(std::string message);
ReadError unknown_field(std::string_view key, const std::string_view* names, std::size_t count);
ReadError duplicate_field(std::string_view key);
ReadError missing_field(std::string_view key);
ReadError unknown_variant(std::string_view v, const std::string_view* names, std::size_t count);
// "invalid length {n}, expected {what}"
ReadError invalid_length(std::uint64_t n, std::string_view what);
// "struct R with N elements" / "... with 1 element"
std::string with_elements(std::string_view prefix, std::uint64_t n);

}  // namespace quor_json
