#include "base/num/checked.hpp"

#include <algorithm>

namespace quor_base::num {

std::string to_decimal(u128 v) {
  if (v == 0) return "0";
  std::string out;
  while (v != 0) {
    out.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

std::string to_decimal(i128 v) {
  if (v >= 0) return to_decimal(static_cast<u128>(v));
  // Negate in unsigned arithmetic so the minimum value does not overflow.
  u128 mag = static_cast<u128>(0) - static_cast<u128>(v);
  return "-" + to_decimal(mag);
}

std::optional<u128> parse_u128(std::string_view text) {
  if (text.empty()) return std::nullopt;
  u128 v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    u128 next;
    if (__builtin_mul_overflow(v, static_cast<u128>(10), &next)) return std::nullopt;
    if (__builtin_add_overflow(next, static_cast<u128>(c - '0'), &next)) return std::nullopt;
    v = next;
  }
  return v;
}

std::optional<i128> parse_i128(std::string_view text) {
  bool neg = !text.empty() && text.front() == '-';
  auto mag = parse_u128(neg ? text.substr(1) : text);
  if (!mag) return std::nullopt;
  const u128 max_pos = static_cast<u128>(std::numeric_limits<i128>::max());
  if (neg) {
    if (*mag > max_pos + 1) return std::nullopt;
    return static_cast<i128>(static_cast<u128>(0) - *mag);
  }
  if (*mag > max_pos) return std::nullopt;
  return static_cast<i128>(*mag);
}

}  // namespace quor_base::num
