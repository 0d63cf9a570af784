#include "qj/qj_io/lef_def/line.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace qj_io::lef_def {
namespace {

constexpr char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
constexpr bool ends_word(char c) {
  return is_space(c) || c == '"' || c == '#' || c == '(' || c == ')' || c == '+' || c == ';';
}

std::string fail(const Token& t, std::string_view a, std::string_view b = {}) {
  std::string m(a);
  m += b;
  return located(t, m);
}

// Digits of an unsigned decimal that fits 64 bits; false otherwise.
bool digits_u64(std::string_view s, std::uint64_t& out) {
  if (s.empty()) return false;
  std::uint64_t v = 0;
  for (char c : s) {
    if (!is_digit(c)) return false;
    if (v > (std::numeric_limits<std::uint64_t>::max() - static_cast<std::uint64_t>(c - '0')) / 10) return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  out = v;
  return true;
}

// The decimal floating-point text form; `overflow` tells an exponent that
// leaves the double range upward from one that leaves it downward.
enum class DecimalRead : std::uint8_t { Ok, NotNumeric, OutOfRange };
DecimalRead read_decimal(std::string_view text, double& out) {
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (equals_folded(s, "inf") || equals_folded(s, "infinity") || equals_folded(s, "nan")) return DecimalRead::OutOfRange;
  std::size_t i = 0, int_digits = 0, frac_digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++int_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return DecimalRead::NotNumeric;
  const std::size_t mantissa_end = i;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return DecimalRead::NotNumeric;
  }
  if (i != s.size()) return DecimalRead::NotNumeric;
  double v = 0.0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Overflow when the first significant digit stands at a positive decimal
    // position; otherwise the value rounds to zero.
    std::int64_t position = 0;
    bool found = false;
    std::int64_t lead = 0;
    for (std::size_t k = 0; k < mantissa_end; ++k) {
      char c = s[k];
      if (c == '.') continue;
      if (c != '0') {
        found = true;
        break;
      }
      ++lead;
    }
    if (!found) {
      v = 0.0;
    } else {
      std::int64_t exponent = 0;
      if (mantissa_end < s.size()) {
        std::string_view e = s.substr(mantissa_end + 1);
        bool eneg = false;
        if (e[0] == '+' || e[0] == '-') {
          eneg = e[0] == '-';
          e.remove_prefix(1);
        }
        std::int64_t mag = 0;
        for (char c : e) mag = mag > 100000000 ? mag : mag * 10 + (c - '0');
        exponent = eneg ? -mag : mag;
      }
      position = static_cast<std::int64_t>(int_digits) - lead + exponent;
      if (position > 0) return DecimalRead::OutOfRange;
      v = 0.0;
    }
  } else if (ec != std::errc() || ptr != s.data() + s.size()) {
    return DecimalRead::NotNumeric;
  }
  out = negative ? -v : v;
  return DecimalRead::Ok;
}

}  // namespace

bool equals_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  }
  return out;
}

bool Token::is(std::string_view keyword) const { return equals_folded(text, keyword); }

LineResult<std::string_view> bounded_ascii_source(quor_base::ByteView input, std::string_view format) {
  std::uint64_t line = 1;
  std::uint64_t on_line = 0;
  for (char ch : input) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      ++line;
      on_line = 0;
      continue;
    }
    if (c == '\t' || c == '\r' || (c >= 0x20 && c <= 0x7E)) {
      if (on_line == kMaxLineBytes) {
        return std::unexpected(
            located_at(line, on_line + 1, std::string(format) + " line exceeds 1048576 bytes"));
      }
      ++on_line;
      continue;
    }
    return std::unexpected(located_at(line, on_line + 1, std::string(format) + " input must be bounded ASCII text"));
  }
  return std::string_view(input);
}

bool LineCursor::next(std::string_view& line, std::uint64_t& number) {
  if (done_) return false;
  std::size_t end = text_.find('\n', pos_);
  if (end == std::string_view::npos) {
    end = text_.size();
    done_ = true;
  }
  line = text_.substr(pos_, end - pos_);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  pos_ = end + 1;
  number = ++number_;
  return true;
}

LineResult<void> lex_line_into(std::string_view line, std::uint64_t line_number, std::string_view format,
                               std::vector<Token>& out) {
  out.clear();
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n) {
    const char c = line[i];
    if (is_space(c)) {
      ++i;
      continue;
    }
    if (c == '#') break;
    const std::uint64_t column = i + 1;
    if (c == '(' || c == ')' || c == '+' || c == ';' ||
        (c == '-' && !(i + 1 < n && (is_digit(line[i + 1]) || line[i + 1] == '.')))) {
      out.push_back(Token{line.substr(i, 1), line_number, column});
      ++i;
      continue;
    }
    if (c == '"') {
      std::size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) {
        out.clear();
        return std::unexpected(located_at(line_number, column, "unterminated " + std::string(format) + " quoted string"));
      }
      out.push_back(Token{line.substr(i + 1, close - i - 1), line_number, column});
      i = close + 1;
      continue;
    }
    std::size_t j = i + 1;
    while (j < n && !ends_word(line[j])) ++j;
    if (j - i > kMaxWordBytes) {
      out.clear();
      return std::unexpected(located_at(line_number, column, std::string(format) + " token exceeds 256 bytes"));
    }
    out.push_back(Token{line.substr(i, j - i), line_number, column});
    i = j;
  }
  return {};
}

LineResult<std::vector<Token>> lex_line(std::string_view line, std::uint64_t line_number, std::string_view format) {
  std::vector<Token> out;
  auto r = lex_line_into(line, line_number, format, out);
  if (!r) return std::unexpected(std::move(r.error()));
  return out;
}

std::string located_at(std::uint64_t line, std::uint64_t column, std::string_view message) {
  std::string out = "line ";
  out += std::to_string(line);
  out += ", column ";
  out += std::to_string(column);
  out += ": ";
  out += message;
  return out;
}

std::string located(const Token& token, std::string_view message) {
  return located_at(token.line, token.column, message);
}

LineResult<std::int64_t> parse_def_coordinate(const Token& token, std::string_view subject) {
  std::string_view s = token.text;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  std::uint64_t magnitude = 0;
  if (!digits_u64(s, magnitude) || magnitude > (negative ? 9223372036854775808ULL : 9223372036854775807ULL))
    return std::unexpected(fail(token, subject, " must be an integer"));
  if (magnitude > static_cast<std::uint64_t>(kCoordinateBound))
    return std::unexpected(fail(token, subject, " exceeds LayoutIR coordinate bound 1000000000000000"));
  const auto v = static_cast<std::int64_t>(magnitude);
  return negative ? -v : v;
}

LineResult<double> parse_bounded_decimal(const Token& token, std::string_view subject) {
  double v = 0.0;
  switch (read_decimal(token.text, v)) {
    case DecimalRead::NotNumeric:
      return std::unexpected(fail(token, subject, " must be numeric"));
    case DecimalRead::OutOfRange:
      return std::unexpected(fail(token, subject, " exceeds the bounded numeric range"));
    case DecimalRead::Ok:
      break;
  }
  if (!std::isfinite(v) || std::fabs(v) > kDecimalBound)
    return std::unexpected(fail(token, subject, " exceeds the bounded numeric range"));
  return v;
}

LineResult<double> require_positive_decimal(const Token& token, std::string_view subject) {
  auto v = parse_bounded_decimal(token, subject);
  if (!v) return v;
  if (!(*v > 0.0)) return std::unexpected(fail(token, subject, " must be positive"));
  return v;
}

LineResult<std::uint64_t> parse_nonnegative_u64(const Token& token, std::string_view subject) {
  std::string_view s = token.text;
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  std::uint64_t v = 0;
  if (!digits_u64(s, v)) return std::unexpected(fail(token, subject, " must be a non-negative integer"));
  return v;
}

LineResult<std::uint64_t> parse_positive_u64(const Token& token, std::string_view subject) {
  auto v = parse_nonnegative_u64(token, subject);
  if (!v) return v;
  if (*v == 0) return std::unexpected(fail(token, subject, " must be positive"));
  return v;
}

LineResult<void> validate_identifier(const Token& token, std::string_view subject) {
  const std::string_view t = token.text;
  if (t.empty() || t.size() > kMaxIdentifierBytes)
    return std::unexpected(fail(token, subject, " must contain 1 to 256 ASCII bytes"));
  if (t.size() == 1 && (t[0] == ';' || t[0] == '+' || t[0] == '-' || t[0] == '(' || t[0] == ')'))
    return std::unexpected(fail(token, subject, " is not an identifier"));
  return {};
}

LineResult<std::string> required_identifier(std::span<const Token> tokens, std::size_t index,
                                            std::string_view subject) {
  if (index >= tokens.size()) return std::unexpected(fail(tokens[0], "missing ", subject));
  auto v = validate_identifier(tokens[index], subject);
  if (!v) return std::unexpected(std::move(v.error()));
  return std::string(tokens[index].text);
}

LineResult<void> require_token_count(std::span<const Token> tokens, std::size_t expected, std::string_view subject) {
  if (tokens.size() == expected) return {};
  std::string m(subject);
  m += " requires ";
  m += std::to_string(expected);
  m += " tokens, found ";
  m += std::to_string(tokens.size());
  return std::unexpected(located(tokens[0], m));
}

bool is_route_keyword(std::string_view text) {
  return equals_folded(text, "NEW") || equals_folded(text, "COVER") || equals_folded(text, "FIXED") ||
         equals_folded(text, "ROUTED");
}

LineResult<void> check_declared_limit(std::uint64_t value, std::uint64_t limit, const Token& token,
                                      std::string_view subject) {
  if (value <= limit) return {};
  std::string m = "DEF ";
  m += subject;
  m += " count ";
  m += std::to_string(value);
  m += " exceeds bounded limit ";
  m += std::to_string(limit);
  return std::unexpected(located(token, m));
}

LineResult<std::uint64_t> bounded_add(std::uint64_t current, std::uint64_t increment, std::uint64_t limit,
                                      std::string_view subject, const Token& token) {
  if (increment > std::numeric_limits<std::uint64_t>::max() - current)
    return std::unexpected(fail(token, subject, " overflow"));
  const std::uint64_t sum = current + increment;
  if (sum > limit) return std::unexpected(fail(token, subject, " exceeds bounded limit " + std::to_string(limit)));
  return sum;
}

}  // namespace qj_io::lef_def
