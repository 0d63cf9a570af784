#include "base/json/detail/text_source.hpp"

#include <charconv>
#include <cstring>
#include <system_error>

#include "base/text/text.hpp"

namespace quor_json::detail {

namespace {

// Bytes that end a plain run inside a string: quote, backslash, controls.
constexpr auto kStringStop = [] {
  struct T {
    bool v[256];
  } t{};
  for (int c = 0; c < 0x20; ++c) t.v[c] = true;
  t.v['"'] = true;
  t.v['\\'] = true;
  return t;
}();

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool valid_utf8_fast(const char* p, const char* end) {
  // Plain ASCII dominates; check eight bytes at a time before the full rules.
  const char* q = p;
  while (end - q >= 8) {
    std::uint64_t w;
    std::memcpy(&w, q, 8);
    if (w & 0x8080808080808080ULL) break;
    q += 8;
  }
  while (q < end && static_cast<unsigned char>(*q) < 0x80) ++q;
  if (q == end) return true;
  return quor_base::text::valid_utf8(std::string_view(q, static_cast<std::size_t>(end - q)));
}

}  // namespace

Position TextSource::position_of(std::size_t off) const {
  Position pos;
  const char* p = begin_;
  const char* stop = begin_ + off;
  const char* line_start = begin_;
  while (p < stop) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(stop - p));
    if (lf == nullptr) break;
    ++pos.line;
    p = static_cast<const char*>(lf) + 1;
    line_start = p;
  }
  pos.column = static_cast<std::uint64_t>(stop - line_start);
  return pos;
}

Result<void> TextSource::literal(std::string_view word) {
  // The first letter was seen by peek(); a wrong letter is consumed and
  // reported where it stands.
  ++p_;
  for (std::size_t k = 1; k < word.size(); ++k) {
    if (p_ == end_) return std::unexpected(cursor(ErrorKind::Eof, msg::kEofValue));
    if (*p_++ != word[k]) return std::unexpected(cursor(ErrorKind::Syntax, msg::kExpectedIdent));
  }
  return {};
}

Result<void> TextSource::read_null() { return literal("null"); }

Result<bool> TextSource::read_bool() {
  bool v = *p_ == 't';
  auto r = literal(v ? "true" : "false");
  if (!r) return std::unexpected(std::move(r.error()));
  return v;
}

Result<TextSource::Lexeme> TextSource::lex_number() {
  Lexeme lx{p_, false, false, false, 0};
  if (*p_ == '-') {
    lx.negative = true;
    ++p_;
  }
  if (p_ == end_) return std::unexpected(lookahead(ErrorKind::Syntax, msg::kInvalidNumber));
  if (*p_ == '0') {
    ++p_;
    if (p_ != end_ && is_digit(*p_)) return std::unexpected(lookahead(ErrorKind::Syntax, msg::kInvalidNumber));
  } else if (is_digit(*p_)) {
    std::uint64_t m = 0;
    bool over = false;
    for (; p_ != end_ && is_digit(*p_); ++p_) {
      unsigned d = static_cast<unsigned>(*p_ - '0');
      if (!over && (__builtin_mul_overflow(m, 10u, &m) || __builtin_add_overflow(m, d, &m))) over = true;
    }
    lx.magnitude = m;
    lx.overflow = over;
  } else {
    return std::unexpected(lookahead(ErrorKind::Syntax, msg::kInvalidNumber));
  }
  if (p_ != end_ && *p_ == '.') {
    lx.is_float = true;
    ++p_;
    if (p_ == end_) return std::unexpected(lookahead(ErrorKind::Eof, msg::kEofValue));
    if (!is_digit(*p_)) return std::unexpected(lookahead(ErrorKind::Syntax, msg::kInvalidNumber));
    while (p_ != end_ && is_digit(*p_)) ++p_;
  }
  if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
    lx.is_float = true;
    ++p_;
    if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (p_ == end_) return std::unexpected(lookahead(ErrorKind::Eof, msg::kEofValue));
    if (!is_digit(*p_)) return std::unexpected(lookahead(ErrorKind::Syntax, msg::kInvalidNumber));
    while (p_ != end_ && is_digit(*p_)) ++p_;
  }
  return lx;
}

namespace {

// For an out-of-range conversion: does the first significant digit stand at
// a positive decimal power (overflow) rather than below (underflow)?
bool magnitude_overflows(const char* p, const char* end) {
  if (p < end && *p == '-') ++p;
  long long power = -1;  // power of the first significant digit, once found
  bool found = false;
  long long int_digits = 0;
  const char* q = p;
  for (; q < end && is_digit(*q); ++q) ++int_digits;
  long long idx = 0;
  for (const char* r = p; r < q; ++r, ++idx) {
    if (*r != '0') {
      power = int_digits - 1 - idx;
      found = true;
      break;
    }
  }
  if (q < end && *q == '.') {
    ++q;
    long long k = 0;
    for (; q < end && is_digit(*q); ++q) {
      ++k;
      if (!found && *q != '0') {
        power = -k;
        found = true;
      }
    }
  }
  long long e = 0;
  if (q < end && (*q == 'e' || *q == 'E')) {
    ++q;
    bool neg = false;
    if (q < end && (*q == '+' || *q == '-')) neg = *q++ == '-';
    for (; q < end && is_digit(*q); ++q) {
      if (e < 1'000'000'000LL) e = e * 10 + (*q - '0');
    }
    if (neg) e = -e;
  }
  return found && power + e > 0;
}

}  // namespace

Result<Number> TextSource::classify(const Lexeme& lx) {
  if (!lx.is_float && !lx.overflow) {
    if (!lx.negative) return Number::of_u64(lx.magnitude);
    if (lx.magnitude != 0 && lx.magnitude <= (std::uint64_t{1} << 63)) {
      // -2^63 wraps to itself in two's complement.
      return Number{Number::Kind::I64, 0, static_cast<std::int64_t>(0 - lx.magnitude), 0.0};
    }
    if (lx.magnitude == 0) return Number::of_f64(-0.0);
  }
  double d = 0.0;
  auto r = std::from_chars(lx.first, p_, d, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    if (magnitude_overflows(lx.first, p_)) return std::unexpected(cursor(ErrorKind::Syntax, msg::kNumberOutOfRange));
    return Number::of_f64(lx.negative ? -0.0 : 0.0);
  }
  if (r.ec != std::errc() || r.ptr != p_) return std::unexpected(cursor(ErrorKind::Syntax, msg::kInvalidNumber));
  return Number::of_f64(d);
}

Result<Number> TextSource::read_number_slow() {
  auto lx = lex_number();
  if (!lx) return std::unexpected(std::move(lx.error()));
  return classify(*lx);
}

Result<std::string_view> TextSource::read_integer_digits() {
  const char* first = p_;
  if (p_ != end_ && *p_ == '-') ++p_;
  if (p_ == end_) return std::unexpected(lookahead(ErrorKind::Syntax, msg::kInvalidNumber));
  if (*p_ == '0') {
    ++p_;
    if (p_ != end_ && is_digit(*p_)) return std::unexpected(lookahead(ErrorKind::Syntax, msg::kInvalidNumber));
  } else if (is_digit(*p_)) {
    while (p_ != end_ && is_digit(*p_)) ++p_;
  } else {
    return std::unexpected(lookahead(ErrorKind::Syntax, msg::kInvalidNumber));
  }
  return std::string_view(first, static_cast<std::size_t>(p_ - first));
}

template <bool Build, bool Utf8>
Result<std::string_view> TextSource::string_impl() {
  ++p_;  // opening quote
  const char* start = p_;
  const char* q = p_;
  while (q != end_ && !kStringStop.v[static_cast<unsigned char>(*q)]) ++q;
  if (q != end_ && *q == '"') {
    p_ = q + 1;
    if (Utf8 && !valid_utf8_fast(start, q)) return std::unexpected(cursor(ErrorKind::Syntax, msg::kInvalidCodePoint));
    return std::string_view(start, static_cast<std::size_t>(q - start));
  }
  if (Build) scratch_.assign(start, q);
  p_ = q;
  for (;;) {
    q = p_;
    while (q != end_ && !kStringStop.v[static_cast<unsigned char>(*q)]) ++q;
    if (Build) scratch_.append(p_, q);
    if (q == end_) {
      p_ = end_;
      return std::unexpected(cursor(ErrorKind::Eof, msg::kEofString));
    }
    char c = *q;
    p_ = q + 1;
    if (c == '"') {
      if (Utf8 && !valid_utf8_fast(start, q)) return std::unexpected(cursor(ErrorKind::Syntax, msg::kInvalidCodePoint));
      return std::string_view(scratch_);
    }
    if (c != '\\') return std::unexpected(cursor(ErrorKind::Syntax, msg::kControlCharacter));
    if (p_ == end_) return std::unexpected(cursor(ErrorKind::Eof, msg::kEofString));
    char e = *p_++;
    char out;
    switch (e) {
      case '"': out = '"'; break;
      case '\\': out = '\\'; break;
      case '/': out = '/'; break;
      case 'b': out = '\b'; break;
      case 'f': out = '\f'; break;
      case 'n': out = '\n'; break;
      case 'r': out = '\r'; break;
      case 't': out = '\t'; break;
      case 'u': {
        auto hex4 = [this]() -> Result<std::uint32_t> {
          std::uint32_t v = 0;
          for (int k = 0; k < 4; ++k) {
            if (p_ == end_) return std::unexpected(cursor(ErrorKind::Eof, msg::kEofString));
            int h = hex_value(*p_++);
            if (h < 0) return std::unexpected(cursor(ErrorKind::Syntax, msg::kInvalidEscape));
            v = v * 16 + static_cast<std::uint32_t>(h);
          }
          return v;
        };
        auto cp = hex4();
        if (!cp) return std::unexpected(std::move(cp.error()));
        std::uint32_t code = *cp;
        if (code >= 0xDC00 && code <= 0xDFFF) return std::unexpected(cursor(ErrorKind::Syntax, msg::kLoneSurrogate));
        if (code >= 0xD800 && code <= 0xDBFF) {
          for (char want : {'\\', 'u'}) {
            if (p_ == end_) return std::unexpected(cursor(ErrorKind::Eof, msg::kEofString));
            if (*p_++ != want) return std::unexpected(cursor(ErrorKind::Syntax, msg::kUnexpectedEndOfHexEscape));
          }
          auto low = hex4();
          if (!low) return std::unexpected(std::move(low.error()));
          if (*low < 0xDC00 || *low > 0xDFFF) return std::unexpected(cursor(ErrorKind::Syntax, msg::kLoneSurrogate));
          code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
        }
        if (Build) append_utf8(scratch_, code);
        continue;
      }
      default:
        return std::unexpected(cursor(ErrorKind::Syntax, msg::kInvalidEscape));
    }
    if (Build) scratch_ += out;
  }
}

Result<bool> TextSource::next_element_slow(bool first) {
  // Re-checks from the start of the element position for the exact error.
  skip_ws();
  if (p_ == end_) return std::unexpected(lookahead(ErrorKind::Eof, msg::kEofList));
  if (*p_ == ']') return false;
  if (!first) {
    if (*p_ != ',') return std::unexpected(lookahead(ErrorKind::Syntax, msg::kExpectedListComma));
    ++p_;
    skip_ws();
    if (p_ != end_ && *p_ == ']') return std::unexpected(lookahead(ErrorKind::Syntax, msg::kTrailingComma));
  }
  return true;
}

Result<void> TextSource::end_array_exact(std::size_t) {
  skip_ws();
  if (p_ == end_) return std::unexpected(lookahead(ErrorKind::Eof, msg::kEofList));
  if (*p_ == ']') {
    end_array();
    return {};
  }
  if (*p_ == ',') {
    ++p_;
    skip_ws();
    if (p_ != end_ && *p_ == ']') return std::unexpected(lookahead(ErrorKind::Syntax, msg::kTrailingComma));
  }
  return std::unexpected(lookahead(ErrorKind::Syntax, msg::kTrailingCharacters));
}

template <bool Utf8>
Result<bool> TextSource::next_key_impl(bool first, std::string_view& key) {
  skip_ws();
  if (p_ == end_) return std::unexpected(lookahead(ErrorKind::Eof, msg::kEofObject));
  if (*p_ == '}') return false;
  if (!first) {
    if (*p_ != ',') return std::unexpected(lookahead(ErrorKind::Syntax, msg::kExpectedObjectComma));
    ++p_;
    skip_ws();
    if (p_ == end_) return std::unexpected(lookahead(ErrorKind::Eof, msg::kEofValue));
    if (*p_ == '}') return std::unexpected(lookahead(ErrorKind::Syntax, msg::kTrailingComma));
  }
  if (*p_ != '"') return std::unexpected(lookahead(ErrorKind::Syntax, msg::kKeyMustBeString));
  auto s = string_impl<Utf8, Utf8>();
  if (!s) return std::unexpected(std::move(s.error()));
  key = *s;
  return true;
}

Result<void> TextSource::colon_slow() {
  skip_ws();
  if (p_ == end_) return std::unexpected(lookahead(ErrorKind::Eof, msg::kEofObject));
  if (*p_ != ':') return std::unexpected(lookahead(ErrorKind::Syntax, msg::kExpectedColon));
  ++p_;
  return {};
}

Result<void> TextSource::skip_value() {
  // One byte per open container; the inline part covers ordinary documents
  // without allocating.
  char inline_stack[64];
  std::string spill;
  std::size_t depth = 0;
  auto push = [&](char c) {
    if (depth < sizeof inline_stack) {
      inline_stack[depth] = c;
    } else {
      spill.push_back(c);
    }
    ++depth;
  };
  auto top = [&]() { return depth <= sizeof inline_stack ? inline_stack[depth - 1] : spill.back(); };
  auto pop = [&]() {
    if (depth > sizeof inline_stack) spill.pop_back();
    --depth;
  };
  std::string_view key;
  for (;;) {
    // One value starts here.
    auto k = peek();
    if (!k) return std::unexpected(std::move(k.error()));
    bool opened = false;
    switch (*k) {
      case Kind::Null:
      case Kind::Bool: {
        auto r = literal(*p_ == 'n' ? "null" : (*p_ == 't' ? "true" : "false"));
        if (!r) return r;
        break;
      }
      case Kind::Number: {
        // Plain integers are the common case: digits from 1 to 9 on, then
        // no fraction or exponent. Anything else goes to the lexer (which
        // checks the syntax only: a skipped 1e400 is no error).
        const char* q = p_;
        if (static_cast<unsigned>(*q - '1') < 9) {
          while (q != end_ && is_digit(*q)) ++q;
          if (q == end_ || !kNumberTail[static_cast<unsigned char>(*q)]) {
            p_ = q;
            break;
          }
        }
        auto r = lex_number();
        if (!r) return std::unexpected(std::move(r.error()));
        break;
      }
      case Kind::String: {
        // Plain ASCII needs neither escapes nor UTF-8 checks.
        const char* q = p_ + 1;
        while (q != end_ && kPlainAscii[static_cast<unsigned char>(*q)]) ++q;
        if (q != end_ && *q == '"') {
          p_ = q + 1;
          break;
        }
        auto r = string_impl<false, false>();
        if (!r) return std::unexpected(std::move(r.error()));
        break;
      }
      case Kind::Array: {
        ++p_;
        auto m = next_element(true);
        if (!m) return std::unexpected(std::move(m.error()));
        if (*m) {
          push('[');
          opened = true;
        } else {
          ++p_;
        }
        break;
      }
      case Kind::Object: {
        ++p_;
        auto m = next_key<false>(true, key);
        if (!m) return std::unexpected(std::move(m.error()));
        if (*m) {
          auto c = colon();
          if (!c) return c;
          push('{');
          opened = true;
        } else {
          ++p_;
        }
        break;
      }
    }
    if (opened) continue;
    // A value ended: close containers until one has another element.
    bool more = false;
    while (depth > 0 && !more) {
      if (top() == '[') {
        auto m = next_element(false);
        if (!m) return std::unexpected(std::move(m.error()));
        more = *m;
      } else {
        auto m = next_key<false>(false, key);
        if (!m) return std::unexpected(std::move(m.error()));
        more = *m;
        if (more) {
          auto c = colon();
          if (!c) return c;
        }
      }
      if (!more) {
        ++p_;
        pop();
      }
    }
    if (!more) return {};
  }
}

ReadError TextSource::invalid_type(std::string_view expecting) {
  auto k = peek();
  if (!k) return std::move(k.error());
  std::string found;
  switch (*k) {
    case Kind::Null: {
      auto r = read_null();
      if (!r) return std::move(r.error());
      found = msg::kFoundNull;
      break;
    }
    case Kind::Bool: {
      auto r = read_bool();
      if (!r) return std::move(r.error());
      found = *r ? "boolean `true`" : "boolean `false`";
      break;
    }
    case Kind::Number: {
      auto r = read_number();
      if (!r) return std::move(r.error());
      found = found_number(*r);
      break;
    }
    case Kind::String: {
      auto r = read_string();
      if (!r) return std::move(r.error());
      found = found_string(*r);
      break;
    }
    case Kind::Array:
      found = "sequence";
      break;
    case Kind::Object:
      found = "map";
      break;
  }
  std::string m = "invalid type: ";
  m += found;
  m += ", expected ";
  m += expecting;
  return cursor(ErrorKind::Data, m);
}

ReadError TextSource::fix(ReadError e) {
  if (e.position) return e;
  skip_ws();
  if (p_ != end_ && (*p_ == '}' || *p_ == ']')) ++p_;
  e.position = position_of(offset());
  return e;
}

template Result<std::string_view> TextSource::string_impl<true, true>();
template Result<bool> TextSource::next_key_impl<true>(bool, std::string_view&);

}  // namespace quor_json::detail
