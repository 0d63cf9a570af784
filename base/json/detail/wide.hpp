#pragma once
// 128-bit integers: their own digit scanner, written in full.
#include <string>

#include "base/json/detail/codec.hpp"
#include "base/num/checked.hpp"

namespace quor_json {

namespace detail {

template <class T>
struct WideCodec {
  static constexpr bool kSigned = std::is_same_v<T, __int128>;
  static std::string expecting() { return kSigned ? "i128" : "u128"; }
  // The text scanner takes the full 128-bit range; a buffered number beyond
  // 64 bits is already a float and refused.
  static consteval bool reads_as_buffered() { return false; }

  template <class Src>
  static Result<void> read(Src& s, T& out) {
    if constexpr (Src::kText) {
      // Anything that is not digits (a string included) is "invalid number";
      // the scanner stops at the first non-digit and leaves it to the
      // container.
      s.skip_ws();
      if (s.at_end()) return std::unexpected(s.at_lookahead(ErrorKind::Eof, msg::kEofValue));
      auto digits = s.read_integer_digits();
      if (!digits) return std::unexpected(std::move(digits.error()));
      return convert(s, *digits, out);
    } else {
      auto k = s.peek();
      if (!k) return std::unexpected(std::move(k.error()));
      if (*k != Kind::Number) return std::unexpected(data_error(std::string(msg::kInvalidNumber)));
      auto n = s.read_number();
      if (!n) return std::unexpected(std::move(n.error()));
      std::string text;
      switch (n->kind) {
        case Number::Kind::U64:
          append_u64(text, n->u);
          break;
        case Number::Kind::I64:
          append_i64(text, n->i);
          break;
        case Number::Kind::F64:
          if (n->f != 0.0) return std::unexpected(data_error(std::string(msg::kInvalidNumber)));
          text = "0";  // -0 reads as 0
          break;
      }
      return convert(s, text, out);
    }
  }

  template <class Src>
  static Result<void> convert(Src& s, std::string_view digits, T& out) {
    if constexpr (kSigned) {
      auto v = quor_base::num::parse_i128(digits);
      if (!v) return std::unexpected(s.scalar_error(std::string(msg::kNumberOutOfRange)));
      out = *v;
    } else {
      std::string_view d = digits;
      if (d == "-0") d = "0";
      if (!d.empty() && d.front() == '-') return std::unexpected(s.scalar_error(std::string(msg::kNumberOutOfRange)));
      auto v = quor_base::num::parse_u128(d);
      if (!v) return std::unexpected(s.scalar_error(std::string(msg::kNumberOutOfRange)));
      out = *v;
    }
    return {};
  }

  template <class W>
  static void write(W& w, T v) {
    if constexpr (kSigned) {
      w.i128(v);
    } else {
      w.u128(v);
    }
  }
};

}  // namespace detail

template <>
struct Codec<__int128> : detail::WideCodec<__int128> {};
template <>
struct Codec<unsigned __int128> : detail::WideCodec<unsigned __int128> {};

}  // namespace quor_json
