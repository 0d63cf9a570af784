#pragma once
// Scanners over raw source text for the preprocessor: identifiers after a
// backtick, blanks between a directive and its arguments, the end of a
// directive's logical line and the actual arguments of a macro call. They
// report nothing; the preprocessor decides what an odd result means.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace quor_rtl_compiler::preproc::raw {

constexpr bool is_ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
constexpr bool is_ident_cont(char c) {
  return is_ident_start(c) || (c >= '0' && c <= '9') || c == '$';
}

// End of the identifier at p, or p when none starts there.
std::size_t ident_end(std::string_view text, std::size_t p);
// Skips spaces, tabs, carriage returns and whole block comments; stops at a
// line feed. The text length when a block comment is not closed.
std::size_t skip_inline_ws(std::string_view text, std::size_t p);
// The same, line feeds included: between a macro name and its argument list.
std::size_t skip_ws_lines(std::string_view text, std::size_t p);
// End of the string literal opened at `open` (after its closing quote), or
// npos when a line feed or the end comes first.
std::size_t string_end(std::string_view text, std::size_t open);
// The same, but an unclosed literal is an ordinary quote: just past it.
std::size_t string_or_quote_end(std::string_view text, std::size_t open);
// The line feed that ends the logical line from p (continuations, strings and
// comments considered), or the text length.
std::size_t logical_line_end(std::string_view text, std::size_t p);

struct SplitArgs {
  std::vector<std::string_view> args;   // raw, untrimmed
  std::size_t end = 0;                  // just after the closing ")"
};
// The arguments of the list opened by the "(" at `open`; absent when it is not
// closed before the text (or an unclosed comment) ends.
std::optional<SplitArgs> split_args(std::string_view text, std::size_t open);
// The same within a budget of bytes to scan, shared by the calls of one run:
// an unclosed list costs a scan to the end of the text, and many of them
// would otherwise cost time quadratic in the text. Past the budget the result
// is absent.
std::optional<SplitArgs> split_args(std::string_view text, std::size_t open, std::uint64_t* budget);

}  // namespace quor_rtl_compiler::preproc::raw
