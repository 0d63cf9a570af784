#pragma once
// Codecs: one reader per C++ type, written once as a template over the
// source (text, Value tree or Content tree), and one writer over the event
// writer or the Value builder.
//
// A custom codec (Codec<T> specialisation, or a type given to
// field<...>().codec<C>()) provides:
//   static std::string expecting();                      // "{exp}" text
//   template <class Src> static Result<void> read(Src&, T&);
//   template <class W> static void write(W&, const T&);  // Writer events
// Sources offer, for every mode:
//   peek() -> Result<Kind>            kind of the next value (text: skips
//                                     whitespace, fails on EOF/bad byte)
//   read_null(), read_bool(), read_number(), read_string()   after peek()
//   begin_array(), next_element(first), end_array(), end_array_exact(n)
//   begin_object(), next_key(first, key), colon(), end_object()
//   skip_value(), invalid_type(exp), scalar_error(msg), here(err), fix(err)
// and Src::kText / Src::kContent tell the modes apart.
#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/err/error.hpp"
#include "base/json/error.hpp"
#include "base/json/number.hpp"
#include "base/json/detail/text_source.hpp"

#define QUOR_JSON_TRY(expr)                                              \
  do {                                                                   \
    auto quor_json_r_ = (expr);                                          \
    if (!quor_json_r_) return std::unexpected(std::move(quor_json_r_.error())); \
  } while (0)

namespace quor_json {

// Per type: specialise with `static constexpr auto json = record<T>(...)`
// (or an enum or union descriptor).
template <class T>
struct Describe;

template <class T>
concept Described = requires { Describe<T>::json; };

template <class T>
struct Codec;

namespace detail {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
inline constexpr bool is_optional_v = is_optional<T>::value;

template <class M>
struct member_traits;
template <class C, class M>
struct member_traits<M C::*> {
  using Class = C;
  using Type = M;
};

template <class T>
concept PlainInteger = std::is_integral_v<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                       !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t> &&
                       !std::same_as<T, wchar_t> && sizeof(T) <= 8;

template <class T>
constexpr std::string_view integer_name() {
  if constexpr (std::is_signed_v<T>) {
    if constexpr (sizeof(T) == 1) return "i8";
    if constexpr (sizeof(T) == 2) return "i16";
    if constexpr (sizeof(T) == 4) return "i32";
    if constexpr (sizeof(T) == 8) return "i64";
  } else {
    if constexpr (sizeof(T) == 1) return "u8";
    if constexpr (sizeof(T) == 2) return "u16";
    if constexpr (sizeof(T) == 4) return "u32";
    if constexpr (sizeof(T) == 8) return "u64";
  }
}

inline std::string invalid_value_integer(const Number& n, std::string_view expected) {
  std::string m = "invalid value: " + found_number(n) + ", expected ";
  m += expected;
  return m;
}

// Whether a codec reads text as it reads the same value from buffered
// content: whatever the text form accepts, the buffered form accepts too,
// with the same result. Tagged unions use it to read the members after a tag
// in place instead of buffering them first. A codec says so with
//   static consteval bool reads_as_buffered() { return true; }
// and any codec that does not is read through the buffer.
template <class C>
consteval bool codec_reads_as_buffered() {
  if constexpr (requires { C::reads_as_buffered(); }) {
    return C::reads_as_buffered();
  } else {
    return false;
  }
}

inline std::string invalid_type_text(std::string_view found, std::string_view expected) {
  std::string m = "invalid type: ";
  m += found;
  m += ", expected ";
  m += expected;
  return m;
}

}  // namespace detail

// ---------------------------------------------------------------- scalars

template <>
struct Codec<bool> {
  static std::string expecting() { return "a boolean"; }
  static consteval bool reads_as_buffered() { return true; }
  template <class Src>
  static Result<void> read(Src& s, bool& out) {
    auto k = s.peek();
    if (!k) return std::unexpected(std::move(k.error()));
    if (*k != Kind::Bool) return std::unexpected(s.invalid_type("a boolean"));
    auto b = s.read_bool();
    if (!b) return std::unexpected(std::move(b.error()));
    out = *b;
    return {};
  }
  template <class W>
  static void write(W& w, bool v) {
    w.boolean(v);
  }
};

template <>
struct Codec<std::string> {
  static std::string expecting() { return "a string"; }
  static consteval bool reads_as_buffered() { return true; }
  template <class Src>
  static Result<void> read(Src& s, std::string& out) {
    auto k = s.peek();
    if (!k) return std::unexpected(std::move(k.error()));
    if (*k != Kind::String) return std::unexpected(s.invalid_type("a string"));
    auto v = s.read_string();
    if (!v) return std::unexpected(std::move(v.error()));
    out.assign(v->data(), v->size());
    return {};
  }
  template <class W>
  static void write(W& w, const std::string& v) {
    w.string(v);
  }
};

template <detail::PlainInteger T>
struct Codec<T> {
  static std::string expecting() { return std::string(detail::integer_name<T>()); }
  static consteval bool reads_as_buffered() { return true; }
  template <class Src>
  QUOR_JSON_HOT static Result<void> read(Src& s, T& out) {
    constexpr std::string_view name = detail::integer_name<T>();
    auto k = s.peek();
    if (!k) return std::unexpected(std::move(k.error()));
    if (*k != Kind::Number) return std::unexpected(s.invalid_type(name));
    auto n = s.read_number();
    if (!n) return std::unexpected(std::move(n.error()));
    return from_number(s, *n, out);
  }
  template <class Src>
  QUOR_JSON_HOT static Result<void> from_number(Src& s, const Number& n, T& out) {
    constexpr std::string_view name = detail::integer_name<T>();
    switch (n.kind) {
      case Number::Kind::U64:
        if (std::in_range<T>(n.u)) {
          out = static_cast<T>(n.u);
          return {};
        }
        break;
      case Number::Kind::I64:
        if (std::in_range<T>(n.i)) {
          out = static_cast<T>(n.i);
          return {};
        }
        break;
      case Number::Kind::F64:
        return std::unexpected(s.scalar_error(detail::invalid_type_text(found_number(n), name)));
    }
    return std::unexpected(s.scalar_error(detail::invalid_value_integer(n, name)));
  }
  template <class W>
  static void write(W& w, T v) {
    if constexpr (std::is_signed_v<T>) {
      w.i64(static_cast<std::int64_t>(v));
    } else {
      w.u64(static_cast<std::uint64_t>(v));
    }
  }
};

template <std::floating_point T>
struct Codec<T> {
  static std::string expecting() { return sizeof(T) == 4 ? "f32" : "f64"; }
  static consteval bool reads_as_buffered() { return true; }
  template <class Src>
  static Result<void> read(Src& s, T& out) {
    auto k = s.peek();
    if (!k) return std::unexpected(std::move(k.error()));
    if (*k != Kind::Number) return std::unexpected(s.invalid_type(expecting()));
    auto n = s.read_number();
    if (!n) return std::unexpected(std::move(n.error()));
    switch (n->kind) {
      case Number::Kind::U64:
        out = static_cast<T>(n->u);
        break;
      case Number::Kind::I64:
        out = static_cast<T>(n->i);
        break;
      case Number::Kind::F64:
        out = static_cast<T>(n->f);
        break;
    }
    return {};
  }
  template <class W>
  static void write(W& w, T v) {
    w.f64(static_cast<double>(v));
  }
};

// An integer field that also reads -0 as 0 (for the documents whose readers
// accept it): field<&R::n>("n").codec<LenientInteger<std::uint32_t>>().
template <class T>
struct LenientInteger {
  static std::string expecting() { return Codec<T>::expecting(); }
  static consteval bool reads_as_buffered() { return detail::codec_reads_as_buffered<Codec<T>>(); }
  template <class Src>
  static Result<void> read(Src& s, T& out) {
    auto k = s.peek();
    if (!k) return std::unexpected(std::move(k.error()));
    if (*k != Kind::Number) return std::unexpected(s.invalid_type(detail::integer_name<T>()));
    auto n = s.read_number();
    if (!n) return std::unexpected(std::move(n.error()));
    if (n->kind == Number::Kind::F64 && n->f == 0.0 && std::signbit(n->f)) {
      out = 0;
      return {};
    }
    return Codec<T>::from_number(s, *n, out);
  }
  template <class W>
  static void write(W& w, T v) {
    Codec<T>::write(w, v);
  }
};

// ---------------------------------------------------------------- containers

template <class U>
struct Codec<std::optional<U>> {
  static std::string expecting() { return Codec<U>::expecting(); }
  static consteval bool reads_as_buffered() { return detail::codec_reads_as_buffered<Codec<U>>(); }
  template <class Src>
  static Result<void> read(Src& s, std::optional<U>& out) {
    auto k = s.peek();
    if (!k) return std::unexpected(std::move(k.error()));
    if (*k == Kind::Null) {
      QUOR_JSON_TRY(s.read_null());
      out.reset();
      return {};
    }
    if (!out) out.emplace();
    return Codec<U>::read(s, *out);
  }
  template <class W>
  static void write(W& w, const std::optional<U>& v) {
    if (v) {
      Codec<U>::write(w, *v);
    } else {
      w.null();
    }
  }
};

template <class U, class A>
struct Codec<std::vector<U, A>> {
  static std::string expecting() { return "a sequence"; }
  static consteval bool reads_as_buffered() { return detail::codec_reads_as_buffered<Codec<U>>(); }
  template <class Src>
  static Result<void> read(Src& s, std::vector<U, A>& out) {
    auto k = s.peek();
    if (!k) return std::unexpected(std::move(k.error()));
    if (*k != Kind::Array) return std::unexpected(s.invalid_type("a sequence"));
    auto r = body(s, out);
    if (!r) return std::unexpected(s.fix(std::move(r.error())));
    return {};
  }
  template <class Src>
  static Result<void> body(Src& s, std::vector<U, A>& out) {
    QUOR_JSON_TRY(s.begin_array());
    out.clear();
    // Grows as elements arrive: never sized from the input.
    for (bool first = true;; first = false) {
      auto m = s.next_element(first);
      if (!m) return std::unexpected(std::move(m.error()));
      if (!*m) break;
      out.emplace_back();
      QUOR_JSON_TRY(Codec<U>::read(s, out.back()));
    }
    s.end_array();
    return {};
  }
  template <class W>
  static void write(W& w, const std::vector<U, A>& v) {
    w.begin_array();
    for (const auto& e : v) Codec<U>::write(w, e);
    w.end_array();
  }
};

template <class U, std::size_t N>
struct Codec<std::array<U, N>> {
  static std::string expecting() { return what(); }
  // A surplus element is refused by both, with different messages.
  static consteval bool reads_as_buffered() { return detail::codec_reads_as_buffered<Codec<U>>(); }
  static std::string what() {
    std::string m = "an array of length ";
    append_u64(m, N);
    return m;
  }
  template <class Src>
  static Result<void> read(Src& s, std::array<U, N>& out) {
    auto k = s.peek();
    if (!k) return std::unexpected(std::move(k.error()));
    if (*k != Kind::Array) return std::unexpected(s.invalid_type(what()));
    auto r = body(s, out);
    if (!r) return std::unexpected(s.fix(std::move(r.error())));
    return {};
  }
  template <class Src>
  static Result<void> body(Src& s, std::array<U, N>& out) {
    QUOR_JSON_TRY(s.begin_array());
    for (std::size_t i = 0; i < N; ++i) {
      auto m = s.next_element(i == 0);
      if (!m) return std::unexpected(std::move(m.error()));
      if (!*m) return std::unexpected(invalid_length(i, what()));
      QUOR_JSON_TRY(Codec<U>::read(s, out[i]));
    }
    return s.end_array_exact(N);
  }
  template <class W>
  static void write(W& w, const std::array<U, N>& v) {
    w.begin_array();
    for (const auto& e : v) Codec<U>::write(w, e);
    w.end_array();
  }
};

// Name-keyed maps: ordered by key bytes; a repeated key keeps the later value.
// A string-keyed map whose values use their own codec, for maps of values
// with a custom form: field<&R::m>("m").codec<MapOf<M, ValueCodec>>(). A
// repeated key keeps the later value; keys are written in the map's order.
template <class M, class ValueCodec>
struct MapOf {
  static std::string expecting() { return "a map"; }
  static consteval bool reads_as_buffered() { return detail::codec_reads_as_buffered<ValueCodec>(); }
  template <class Src>
  static Result<void> read(Src& s, M& out) {
    auto k = s.peek();
    if (!k) return std::unexpected(std::move(k.error()));
    if (*k != Kind::Object) return std::unexpected(s.invalid_type("a map"));
    auto r = body(s, out);
    if (!r) return std::unexpected(s.fix(std::move(r.error())));
    return {};
  }
  template <class Src>
  static Result<void> body(Src& s, M& out) {
    QUOR_JSON_TRY(s.begin_object());
    out.clear();
    std::string_view key;
    for (bool first = true;; first = false) {
      auto m = s.next_key(first, key);
      if (!m) return std::unexpected(std::move(m.error()));
      if (!*m) break;
      std::string owned(key);
      QUOR_JSON_TRY(s.colon());
      typename M::mapped_type value{};
      QUOR_JSON_TRY(ValueCodec::read(s, value));
      out.insert_or_assign(std::move(owned), std::move(value));
    }
    s.end_object();
    return {};
  }
  template <class W>
  static void write(W& w, const M& v) {
    w.begin_object();
    for (const auto& [k, e] : v) {
      w.key(k);
      ValueCodec::write(w, e);
    }
    w.end_object();
  }
};

template <class U, class C, class A>
struct Codec<std::map<std::string, U, C, A>> : MapOf<std::map<std::string, U, C, A>, Codec<U>> {};

}  // namespace quor_json
