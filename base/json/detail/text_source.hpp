#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json/error.hpp"
#include "base/json/number.hpp"

namespace quor_json {

// The JSON kind of the next value.
enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

namespace detail {

#define QUOR_JSON_HOT [[gnu::always_inline]] inline

// Opening a container with one unit left fails: at most 127 are open.
inline constexpr int kDepthBudget = 128;

// Reads JSON text in one pass over contiguous bytes. Positions are computed
// only when an error is made. Look-ahead errors point at the byte being
// looked at; cursor errors at the last byte consumed.
class TextSource {
 public:
  static constexpr bool kText = true;
  static constexpr bool kContent = false;

  explicit TextSource(std::string_view text)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  // Skips whitespace; fails on the end of input or a byte no value starts with.
  QUOR_JSON_HOT Result<Kind> peek() {
    skip_ws();
    if (p_ != end_) {
      Kind k = kStart[static_cast<unsigned char>(*p_)];
      if (k != kNone) return k;
      return std::unexpected(lookahead(ErrorKind::Syntax, msg::kExpectedValue));
    }
    return std::unexpected(lookahead(ErrorKind::Eof, msg::kEofValue));
  }

  // Scalars: call only when peek() gave the matching kind.
  Result<void> read_null();
  Result<bool> read_bool();
  QUOR_JSON_HOT Result<Number> read_number() {
    // Fast path: a plain unsigned integer of at most 19 digits.
    const char* q = p_;
    if (static_cast<unsigned>(*q - '1') < 9) {
      std::uint64_t m = 0;
      const char* stop = end_ - q > 19 ? q + 19 : end_;
      while (q != stop && static_cast<unsigned>(*q - '0') < 10) m = m * 10 + static_cast<unsigned>(*q++ - '0');
      if (q == end_ || !kNumberTail[static_cast<unsigned char>(*q)]) {
        p_ = q;
        return Number::of_u64(m);
      }
    }
    return read_number_slow();
  }
  // The view lives until the next string is read.
  QUOR_JSON_HOT Result<std::string_view> read_string() {
    // Fast path: printable ASCII up to the closing quote.
    const char* q = p_ + 1;
    while (q != end_ && kPlainAscii[static_cast<unsigned char>(*q)]) ++q;
    if (q != end_ && *q == '"') {
      const char* start = p_ + 1;
      p_ = q + 1;
      return std::string_view(start, static_cast<std::size_t>(q - start));
    }
    return string_impl<true, true>();
  }
  // Integer digits for 128-bit values: optional '-', then 0 or [1-9][0-9]*.
  // Stops at the first non-digit.
  Result<std::string_view> read_integer_digits();

  QUOR_JSON_HOT Result<void> begin_array() {
    if (budget_ == 1) [[unlikely]] return std::unexpected(recursion_limit());
    --budget_;
    ++p_;
    return {};
  }
  // False at "]" (not consumed: end_array consumes it).
  QUOR_JSON_HOT Result<bool> next_element(bool first) {
    skip_ws();
    if (p_ != end_) {
      if (*p_ == ']') return false;
      if (first) return true;
      if (*p_ == ',') {
        const char* q = p_ + 1;
        while (q != end_ && kWs[static_cast<unsigned char>(*q)]) ++q;
        if (q != end_ && *q != ']') {
          p_ = q;
          return true;
        }
      }
    }
    return next_element_slow(first);
  }
  void end_array() {
    ++p_;
    ++budget_;
  }
  // After the last expected element of a fixed-length array.
  Result<void> end_array_exact(std::size_t expected);

  QUOR_JSON_HOT Result<void> begin_object() {
    if (budget_ == 1) [[unlikely]] return std::unexpected(recursion_limit());
    --budget_;
    ++p_;
    return {};
  }
  // False at "}" (not consumed). The key view lives until the next string.
  // Utf8 = false only for skipping, which does not check UTF-8.
  template <bool Utf8 = true>
  QUOR_JSON_HOT Result<bool> next_key(bool first, std::string_view& key) {
    // Fast path: the closing "}", or `"plain ascii"` next (after a comma
    // unless first).
    const char* q = p_;
    while (q != end_ && kWs[static_cast<unsigned char>(*q)]) ++q;
    if (q != end_ && *q == '}') {
      p_ = q;
      return false;
    }
    if (!first && q != end_ && *q == ',') {
      ++q;
      while (q != end_ && kWs[static_cast<unsigned char>(*q)]) ++q;
    } else if (!first) {
      q = end_;
    }
    if (q != end_ && *q == '"') {
      const char* start = q + 1;
      const char* r = start;
      while (r != end_ && kPlainAscii[static_cast<unsigned char>(*r)]) ++r;
      if (r != end_ && *r == '"') {
        p_ = r + 1;
        key = std::string_view(start, static_cast<std::size_t>(r - start));
        return true;
      }
    }
    return next_key_impl<Utf8>(first, key);
  }
  QUOR_JSON_HOT Result<void> colon() {
    skip_ws();
    if (p_ != end_ && *p_ == ':') {
      ++p_;
      return {};
    }
    return colon_slow();
  }
  void end_object() {
    ++p_;
    ++budget_;
  }

  // Skips one well-formed value of any depth with its own stack. Escapes
  // and control characters are checked, UTF-8 is not.
  Result<void> skip_value();

  // "invalid type: {found}, expected {exp}" at the cursor after consuming a
  // scalar; containers are named but not entered. A syntax error met while
  // reading the scalar wins.
  ReadError invalid_type(std::string_view expecting);
  // A data error about the scalar just read.
  ReadError scalar_error(std::string message) { return at(ErrorKind::Data, std::move(message), offset()); }
  // Places an error raised about the scalar just read at the cursor.
  ReadError here(ReadError e) const {
    if (!e.position) e.position = position_of(offset());
    return e;
  }
  // Errors raised by a record or list reader get their position after the
  // reader tried to close: whitespace skipped, a closing bracket consumed.
  ReadError fix(ReadError e);
  ReadError at_lookahead(ErrorKind kind, std::string_view message) { return lookahead(kind, message); }
  // An enum that is neither a string nor an object.
  ReadError enum_shape_error() { return lookahead(ErrorKind::Syntax, msg::kExpectedValue); }

  // A saved read position: the cursor and the depth budget. Rewinding to it
  // lets a reader try a faster way first and fall back to the exact one.
  struct Mark {
    const char* p;
    int budget;
  };
  Mark mark() const { return {p_, budget_}; }
  void rewind(Mark m) {
    p_ = m.p;
    budget_ = m.budget;
  }

  QUOR_JSON_HOT void skip_ws() {
    while (p_ != end_ && kWs[static_cast<unsigned char>(*p_)]) ++p_;
  }
  bool at_end() const { return p_ == end_; }
  char current() const { return *p_; }
  std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }
  // The position of a byte offset (exposed for tests and callers that report
  // their own errors against the same text).
  Position position_of(std::size_t offset) const;

 private:
  static constexpr Kind kNone = static_cast<Kind>(255);
  static constexpr auto kStart = [] {
    struct T {
      Kind v[256];
      constexpr Kind operator[](unsigned char c) const { return v[c]; }
    } t{};
    for (auto& k : t.v) k = kNone;
    t.v['n'] = Kind::Null;
    t.v['t'] = Kind::Bool;
    t.v['f'] = Kind::Bool;
    t.v['-'] = Kind::Number;
    for (int c = '0'; c <= '9'; ++c) t.v[c] = Kind::Number;
    t.v['"'] = Kind::String;
    t.v['['] = Kind::Array;
    t.v['{'] = Kind::Object;
    return t;
  }();
  static constexpr auto kWs = [] {
    struct T {
      bool v[256];
      constexpr bool operator[](unsigned char c) const { return v[c]; }
    } t{};
    t.v[' '] = t.v['\t'] = t.v['\n'] = t.v['\r'] = true;
    return t;
  }();

  struct Lexeme {
    const char* first;
    bool negative;
    bool is_float;
    bool overflow;  // integer digits beyond u64
    std::uint64_t magnitude;
  };
  // Out of line, so the hot container openers stay small.
  [[gnu::cold, gnu::noinline]] ReadError recursion_limit() const {
    return lookahead(ErrorKind::Syntax, msg::kRecursionLimit);
  }
  Result<Lexeme> lex_number();
  Result<Number> read_number_slow();
  Result<bool> next_element_slow(bool first);
  Result<void> colon_slow();
  // Bytes after digits that make a number more than a plain integer.
  static constexpr auto kNumberTail = [] {
    struct T {
      bool v[256];
      constexpr bool operator[](unsigned char c) const { return v[c]; }
    } t{};
    for (int c = '0'; c <= '9'; ++c) t.v[c] = true;
    t.v['.'] = t.v['e'] = t.v['E'] = true;
    return t;
  }();
  // String bytes that need no escape handling or UTF-8 check.
  static constexpr auto kPlainAscii = [] {
    struct T {
      bool v[256];
      constexpr bool operator[](unsigned char c) const { return v[c]; }
    } t{};
    for (int c = 0x20; c < 0x80; ++c) t.v[c] = true;
    t.v['"'] = t.v['\\'] = false;
    return t;
  }();
  Result<Number> classify(const Lexeme& lx);
  template <bool Build, bool Utf8>
  Result<std::string_view> string_impl();
  template <bool Utf8>
  Result<bool> next_key_impl(bool first, std::string_view& key);
  Result<void> literal(std::string_view word);

  ReadError at(ErrorKind kind, std::string message, std::size_t off) const {
    return ReadError{kind, std::move(message), position_of(off)};
  }
  ReadError lookahead(ErrorKind kind, std::string_view message) const {
    std::size_t i = offset();
    std::size_t len = static_cast<std::size_t>(end_ - begin_);
    return at(kind, std::string(message), i + 1 < len ? i + 1 : len);
  }
  ReadError cursor(ErrorKind kind, std::string_view message) const {
    return at(kind, std::string(message), offset());
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  int budget_ = kDepthBudget;
  std::string scratch_;
};

}  // namespace detail
}  // namespace quor_json
