#include "rtl_engine/mapping/liberty_area.hpp"

#include <optional>

#include "base/err/error.hpp"
#include "base/unicode/unicode.hpp"

namespace quor_rtl_engine::mapping {

namespace {

using quor_base::num::u128;

// One UTF-8 sequence at the front of `s`: its code point and length, or
// nothing for a malformed sequence (which is never white space).
std::optional<std::pair<char32_t, std::size_t>> decode_front(std::string_view s) {
  auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return std::pair{static_cast<char32_t>(b0), std::size_t{1}};
  std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  if (len == 0 || len > s.size() || b0 > 0xF4) return std::nullopt;
  char32_t cp = b0 & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  return std::pair{cp, len};
}

bool white_space_at(std::string_view s) {
  auto d = decode_front(s);
  return d && d->second == s.size() && quor_base::unicode::is_white_space(d->first);
}

// Removes characters with the Unicode White_Space property from both ends,
// without copying: areas may arrive as long quoted strings.
std::string_view trim_white_space(std::string_view s) {
  for (;;) {
    if (s.empty()) return s;
    auto d = decode_front(s);
    if (!d || !quor_base::unicode::is_white_space(d->first)) break;
    s.remove_prefix(d->second);
  }
  for (;;) {
    // The last character starts at most three continuation bytes back.
    std::size_t start = s.size() - 1;
    while (start > 0 && s.size() - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    if (!white_space_at(s.substr(start))) return s;
    s.remove_suffix(s.size() - start);
    if (s.empty()) return s;
  }
}

bool all_ascii_digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// An optional sign then one or more ASCII digits, within the signed 32-bit range.
std::optional<std::int64_t> parse_exponent(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || !all_ascii_digits(s)) return std::nullopt;
  std::int64_t magnitude = 0;
  for (char c : s) {
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > 2'147'483'648LL) return std::nullopt;
  }
  if (!negative && magnitude > 2'147'483'647LL) return std::nullopt;
  return negative ? -magnitude : magnitude;
}

void normalise(u128& units, std::uint32_t& scale) {
  while (scale > 0 && units % 10 == 0) {
    units /= 10;
    --scale;
  }
}

}  // namespace

std::expected<u128, DirectCellMapError> scale_units(u128 units, std::uint32_t exponent) {
  u128 power = 1;
  for (std::uint32_t i = 0; i < exponent; ++i) {
    auto next = quor_base::num::mul<u128>(power, 10);
    if (!next) return std::unexpected(DirectCellMapError::area_overflow());
    power = *next;
  }
  auto scaled = quor_base::num::mul<u128>(units, power);
  if (!scaled) return std::unexpected(DirectCellMapError::area_overflow());
  return *scaled;
}

std::expected<LibertyArea, DirectCellMapError> LibertyArea::parse(std::string_view text) {
  std::string_view s = trim_white_space(text);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  auto reject = [&] { return std::unexpected(DirectCellMapError::invalid_area(std::string(s))); };
  if (s.empty() || s[0] == '-') return reject();

  std::string_view mantissa = s;
  std::int64_t exponent = 0;
  if (std::size_t e = s.find_first_of("eE"); e != std::string_view::npos) {
    auto exp = parse_exponent(s.substr(e + 1));
    if (!exp) return reject();
    exponent = *exp;
    mantissa = s.substr(0, e);
  }

  std::string_view integer = mantissa;
  std::string_view fraction;
  if (std::size_t dot = mantissa.find('.'); dot != std::string_view::npos) {
    integer = mantissa.substr(0, dot);
    fraction = mantissa.substr(dot + 1);
    if (fraction.find('.') != std::string_view::npos) return reject();
  }
  if (integer.empty() || !all_ascii_digits(integer) || !all_ascii_digits(fraction)) return reject();
  while (integer.size() > 1 && integer[0] == '0') integer.remove_prefix(1);

  // The bounds look at the digits as written, before trailing zeros go.
  const auto fraction_digits = static_cast<std::int64_t>(fraction.size());
  const auto integer_digits = static_cast<std::int64_t>(integer.size());
  if (fraction_digits - exponent > static_cast<std::int64_t>(kMaxAreaScale)) return reject();
  if (integer_digits + exponent > kMaxAreaIntegerDigits) return reject();

  // At most 30 digits remain here, so the value fits 128 bits.
  std::int64_t scale = fraction_digits - exponent;
  u128 units = 0;
  for (char c : integer) units = units * 10 + static_cast<u128>(c - '0');
  for (char c : fraction) units = units * 10 + static_cast<u128>(c - '0');
  for (; scale < 0; ++scale) units *= 10;

  auto out_scale = static_cast<std::uint32_t>(scale);
  normalise(units, out_scale);
  if (units == 0) return reject();
  return LibertyArea{units, out_scale};
}

std::expected<LibertyArea, DirectCellMapError> LibertyArea::checked_add(const LibertyArea& a,
                                                                       const LibertyArea& b) {
  const std::uint32_t scale = std::max(a.scale, b.scale);
  auto left = scale_units(a.units, scale - a.scale);
  if (!left) return std::unexpected(left.error());
  auto right = scale_units(b.units, scale - b.scale);
  if (!right) return std::unexpected(right.error());
  auto sum = quor_base::num::add<u128>(*left, *right);
  if (!sum) return std::unexpected(DirectCellMapError::area_overflow());
  LibertyArea out{*sum, scale};
  normalise(out.units, out.scale);
  return out;
}

std::expected<LibertyArea, DirectCellMapError> LibertyArea::checked_mul_count(std::uint64_t count) const {
  auto product = quor_base::num::mul<u128>(units, static_cast<u128>(count));
  if (!product) return std::unexpected(DirectCellMapError::area_overflow());
  LibertyArea out{*product, scale};
  normalise(out.units, out.scale);
  return out;
}

std::string LibertyArea::canonical() const {
  std::string digits = quor_base::num::to_decimal(units);
  if (scale == 0) return digits + ".0";
  if (digits.size() <= scale) digits.insert(0, scale - digits.size() + 1, '0');
  digits.insert(digits.size() - scale, 1, '.');
  return digits;
}

std::strong_ordering LibertyArea::compare(const LibertyArea& a, const LibertyArea& b) {
  const std::uint32_t scale = std::max(a.scale, b.scale);
  auto left = scale_units(a.units, scale - a.scale);
  auto right = scale_units(b.units, scale - b.scale);
  if (!left || !right) quor_base::internal_fault("validated area fits u128");
  return *left <=> *right;
}

}  // namespace quor_rtl_engine::mapping
