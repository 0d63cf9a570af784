#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace quor_base::num {

using i128 = __int128;
using u128 = unsigned __int128;

template <class T>
constexpr std::optional<T> add(T a, T b) {
  T r;
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}
template <class T>
constexpr std::optional<T> sub(T a, T b) {
  T r;
  if (__builtin_sub_overflow(a, b, &r)) return std::nullopt;
  return r;
}
template <class T>
constexpr std::optional<T> mul(T a, T b) {
  T r;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}
template <class T>
constexpr T add_saturating(T a, T b) {
  T r;
  if (__builtin_add_overflow(a, b, &r)) {
    if constexpr (std::is_signed_v<T>) {
      return b < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    } else {
      return std::numeric_limits<T>::max();
    }
  }
  return r;
}

template <class To, class From>
constexpr std::optional<To> narrow(From v) {
  if (!std::in_range<To>(v)) return std::nullopt;
  return static_cast<To>(v);
}

std::string to_decimal(i128 v);
std::string to_decimal(u128 v);
// Plain decimal digits only; nullopt on empty, non-digit or overflow.
std::optional<u128> parse_u128(std::string_view text);
// Optional '-' then digits; nullopt on empty, non-digit or out of range.
std::optional<i128> parse_i128(std::string_view text);

// Reserves capacity for n elements; false instead of an allocation failure.
template <class C>
bool try_reserve(C& c, std::size_t n) {
  try {
    c.reserve(n);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

}  // namespace quor_base::num
