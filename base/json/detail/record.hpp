#pragma once
// Record and unit-enum descriptors.
#include <array>
#include <bitset>
#include <cstring>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/json/detail/codec.hpp"

namespace quor_json {

// How an absent optional value is written: left out with its key, or null.
enum class Absent : std::uint8_t { Omit, Null };

namespace detail {
struct NoDefault {};
struct ValueInit {};

// A copy of a descriptor with one option changed: every fluent option of the
// descriptors is one, so that they stay constexpr values.
template <class D, class M>
constexpr D with_option(D d, M D::*option, std::type_identity_t<M> value) {
  d.*option = value;
  return d;
}
}  // namespace detail

template <auto Member, class C = void, class D = detail::NoDefault>
struct Field {
  using Owner = typename detail::member_traits<decltype(Member)>::Class;
  using Type = typename detail::member_traits<decltype(Member)>::Type;
  static constexpr auto kMember = Member;
  static constexpr bool kOptional = detail::is_optional_v<Type>;
  static constexpr bool kDefaulted = !std::is_same_v<D, detail::NoDefault>;
  static constexpr bool kCustomCodec = !std::is_void_v<C>;

  std::string_view name;
  std::optional<Absent> absent_policy{};
  D def{};
  bool omit_empty_ = false;

  // Absent key -> v; may be left off the end of the array form.
  template <class V>
  constexpr Field<Member, C, V> defaulted(V v) const {
    return {name, absent_policy, v, omit_empty_};
  }
  constexpr Field<Member, C, detail::ValueInit> defaulted() const { return {name, absent_policy, {}, omit_empty_}; }
  constexpr Field absent(Absent a) const { return detail::with_option(*this, &Field::absent_policy, a); }
  // An empty container is written like an absent value: key and value are
  // left out. Reading is unchanged (combine with defaulted() to read a
  // missing key as empty).
  constexpr Field omit_empty() const
    requires requires(const Type& t) { t.empty(); }
  {
    return detail::with_option(*this, &Field::omit_empty_, true);
  }
  template <class NC>
  constexpr Field<Member, NC, D> codec() const {
    return {name, absent_policy, def, omit_empty_};
  }
};

template <auto Member>
constexpr Field<Member> field(std::string_view name) {
  return Field<Member>{name, std::nullopt, {}, false};
}

template <class T, class... F>
struct Record {
  using Type = T;
  std::string_view type_name;
  std::tuple<F...> fields;
  bool skip_unknown_ = false;
  bool object_only_ = false;
  Absent absent_ = Absent::Omit;

  // Undeclared keys are read as any well-formed value and dropped.
  constexpr Record skip_unknown() const { return detail::with_option(*this, &Record::skip_unknown_, true); }
  // Refuses the array form.
  constexpr Record object_only() const { return detail::with_option(*this, &Record::object_only_, true); }
  // Write policy for absent optional values of every field without its own.
  constexpr Record absent(Absent a) const { return detail::with_option(*this, &Record::absent_, a); }
};

template <class T, class... F>
constexpr Record<T, F...> record(std::string_view type_name, F... fields) {
  static_assert((std::is_same_v<typename F::Owner, T> && ...) || sizeof...(F) == 0,
                "every field must be a member of the record type");
  return Record<T, F...>{type_name, std::tuple<F...>(fields...)};
}

namespace detail {

template <class F>
struct FieldCodec {
  using type = Codec<typename F::Type>;
};
template <auto M, class C, class D>
  requires(!std::is_void_v<C>)
struct FieldCodec<Field<M, C, D>> {
  using type = C;
};

inline bool equal_bytes(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Declared names as JSON string literals, built when compiling, so writers
// copy them instead of escaping them each time. A name that would need an
// escape gets an empty entry and is written the ordinary way.
template <std::size_t N, std::size_t Total>
struct QuotedNames {
  std::array<char, Total == 0 ? 1 : Total> bytes{};
  std::array<std::size_t, N + 1> start{};
  constexpr std::string_view operator[](std::size_t i) const {
    return std::string_view(bytes.data() + start[i], start[i + 1] - start[i]);
  }
};
constexpr bool needs_no_escape(std::string_view name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') return false;
  }
  return true;
}
template <std::size_t N>
constexpr std::size_t quoted_size(const std::array<std::string_view, N>& names) {
  std::size_t total = 0;
  for (std::string_view n : names) {
    if (needs_no_escape(n)) total += n.size() + 2;
  }
  return total;
}
template <std::size_t N, std::size_t Total>
constexpr QuotedNames<N, Total> quote_names(const std::array<std::string_view, N>& names) {
  QuotedNames<N, Total> q;
  std::size_t at = 0;
  for (std::size_t i = 0; i < N; ++i) {
    q.start[i] = at;
    if (!needs_no_escape(names[i])) continue;
    q.bytes[at++] = '"';
    for (char c : names[i]) q.bytes[at++] = c;
    q.bytes[at++] = '"';
  }
  q.start[N] = at;
  return q;
}
template <const auto& Names>
inline constexpr auto quoted_names = quote_names<Names.size(), quoted_size(Names)>(Names);

// A declared name as a key or a string value; `quoted` is its entry in a
// QuotedNames table. Writers without the quoted forms (the Value builder)
// take the plain name.
template <class W>
void write_key(W& w, std::string_view name, std::string_view quoted) {
  if constexpr (requires { w.quoted_key(quoted); }) {
    if (!quoted.empty()) {
      w.quoted_key(quoted);
      return;
    }
  }
  w.key(name);
}
template <class W>
void write_name(W& w, std::string_view name, std::string_view quoted) {
  if constexpr (requires { w.raw(quoted); }) {
    if (!quoted.empty()) {
      w.raw(quoted);
      return;
    }
  }
  w.string(name);
}

// Names are short: an inline byte loop beats a call to memcmp.
inline bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && equal_bytes(a.data(), b.data(), a.size());
}

template <class T, const auto& Desc>
struct RecordOps {
  using R = std::remove_cvref_t<decltype(Desc)>;
  static constexpr std::size_t N = std::tuple_size_v<decltype(Desc.fields)>;

  template <std::size_t I>
  using FieldT = std::remove_cvref_t<decltype(std::get<I>(Desc.fields))>;

  static constexpr auto names = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<std::string_view, N>{std::get<I>(Desc.fields).name...};
  }(std::make_index_sequence<N>{});
  static constexpr auto quoted = quoted_names<names>;
  static constexpr auto required = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<bool, N>{(!FieldT<I>::kOptional && !FieldT<I>::kDefaulted)...};
  }(std::make_index_sequence<N>{});
  static constexpr auto may_end_early = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<bool, N>{FieldT<I>::kDefaulted...};
  }(std::make_index_sequence<N>{});

  // Skipped members are not checked as buffering checks them (UTF-8,
  // depth), so a record that skips unknown keys is always read buffered.
  static consteval bool reads_as_buffered() {
    if (Desc.skip_unknown_) return false;
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return (codec_reads_as_buffered<typename FieldCodec<FieldT<I>>::type>() && ...);
    }(std::make_index_sequence<N>{});
  }
  static consteval bool has_field(std::string_view name) {
    for (std::string_view n : names) {
      if (n == name) return true;
    }
    return false;
  }

  static std::string expecting() {
    std::string m = "struct ";
    m += Desc.type_name;
    return m;
  }

  template <std::size_t I, class Src>
  static Result<void> read_field(Src& s, T& t) {
    using F = FieldT<I>;
    return FieldCodec<F>::type::read(s, t.*(F::kMember));
  }
  template <std::size_t I>
  static void set_absent(T& t) {
    using F = FieldT<I>;
    if constexpr (F::kDefaulted) {
      using D = std::remove_cvref_t<decltype(std::get<I>(Desc.fields).def)>;
      if constexpr (std::is_same_v<D, ValueInit>) {
        t.*(F::kMember) = typename F::Type{};
      } else {
        t.*(F::kMember) = typename F::Type(std::get<I>(Desc.fields).def);
      }
    } else if constexpr (F::kOptional) {
      (t.*(F::kMember)).reset();
    }
  }

  // A chain of index tests, so field readers can be inlined.
  template <std::size_t I = 0, class Src>
  static Result<void> dispatch(std::size_t i, Src& s, T& out) {
    if constexpr (I + 1 < N) {
      if (i == I) return read_field<I>(s, out);
      return dispatch<I + 1>(i, s, out);
    } else {
      return read_field<I>(s, out);
    }
  }
  using AbsentFn = void (*)(T&);
  static constexpr auto absent_setters = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<AbsentFn, N>{&set_absent<I>...};
  }(std::make_index_sequence<N>{});

  static std::size_t find(std::string_view key, std::size_t hint) {
    // Canonical input names the fields in declaration order: try the next
    // one first, then search.
    for (std::size_t k = 0; k < N; ++k) {
      std::size_t i = hint + k < N ? hint + k : hint + k - N;
      if (names[i].size() == key.size() && equal_bytes(names[i].data(), key.data(), key.size())) return i;
    }
    return N;
  }

  template <class Src>
  static Result<void> read(Src& s, T& out) {
    return read_named(s, out, expecting());
  }

  // `what` names the record in messages: "struct R" or "struct variant E::V".
  template <class Src>
  static Result<void> read_named(Src& s, T& out, std::string_view what) {
    auto k = s.peek();
    if (!k) return std::unexpected(std::move(k.error()));
    // Each branch returns its own result: no Result is assigned on the way.
    if (*k == Kind::Object) {
      auto r = read_object(s, out, what);
      if (!r) return std::unexpected(s.fix(std::move(r.error())));
      return {};
    }
    if (*k == Kind::Array && !Desc.object_only_) {
      QUOR_JSON_TRY(s.begin_array());
      auto r = read_elements(s, out, what);
      if (!r) return std::unexpected(s.fix(std::move(r.error())));
      return {};
    }
    return std::unexpected(s.invalid_type(what));
  }

  template <class Src>
  static Result<void> read_object(Src& s, T& out, std::string_view) {
    QUOR_JSON_TRY(s.begin_object());
    QUOR_JSON_TRY(read_members(s, out));
    s.end_object();
    return {};
  }

  // The members of an entered object up to its "}" (not consumed).
  template <class Src>
  static Result<void> read_members(Src& s, T& out) {
    return read_members_impl<false>(s, out, {}, false);
  }

  // The members of an internally tagged object read as this record, in
  // place: the tag member `tag` is passed over. With `tag_read` the cursor
  // stands just after the tag's value, else just after the "{" and the tag
  // comes later. A second tag is refused (the caller then reads the object
  // the buffered way, which reports it).
  template <class Src>
  static Result<void> read_members_around_tag(Src& s, T& out, std::string_view tag, bool tag_read) {
    return read_members_impl<true>(s, out, tag, tag_read);
  }

  template <bool kTagged, class Src>
  static Result<void> read_members_impl(Src& s, T& out, std::string_view tag, bool tag_read) {
    std::bitset<N == 0 ? 1 : N> seen;
    std::size_t hint = 0;
    std::string_view key;
    for (bool first = !tag_read;; first = false) {
      auto m = s.next_key(first, key);
      if (!m) return std::unexpected(std::move(m.error()));
      if (!*m) break;
      if constexpr (kTagged) {
        if (same_name(key, tag)) {
          if (tag_read) return std::unexpected(duplicate_field(tag));
          tag_read = true;
          QUOR_JSON_TRY(s.colon());
          QUOR_JSON_TRY(s.skip_value());
          continue;
        }
      }
      std::size_t i = find(key, hint);
      if (i == N) {
        if (Desc.skip_unknown_) {
          QUOR_JSON_TRY(s.colon());
          QUOR_JSON_TRY(s.skip_value());
          continue;
        }
        return std::unexpected(unknown_field(key, names.data(), N));
      }
      if (seen[i]) return std::unexpected(duplicate_field(names[i]));
      seen[i] = true;
      hint = i + 1;
      QUOR_JSON_TRY(s.colon());
      QUOR_JSON_TRY(dispatch(i, s, out));
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (!seen[i] && required[i]) return std::unexpected(missing_field(names[i]));
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (!seen[i]) absent_setters[i](out);
    }
    return {};
  }

  // The fields of an entered array. Consumes the closing "]".
  template <class Src>
  static Result<void> read_elements(Src& s, T& out, std::string_view what) {
    for (std::size_t i = 0; i < N; ++i) {
      auto m = s.next_element(i == 0);
      if (!m) return std::unexpected(std::move(m.error()));
      if (!*m) {
        // Only defaulted fields may be left off the end.
        for (std::size_t j = i; j < N; ++j) {
          if (!may_end_early[j]) return std::unexpected(invalid_length(j, with_elements(what, N)));
          absent_setters[j](out);
        }
        s.end_array();
        return {};
      }
      QUOR_JSON_TRY(dispatch(i, s, out));
    }
    return s.end_array_exact(N);
  }

  template <std::size_t I, class W>
  static void write_field(W& w, const T& t) {
    using F = FieldT<I>;
    const auto& f = std::get<I>(Desc.fields);
    const auto& v = t.*(F::kMember);
    if constexpr (F::kOptional && !F::kCustomCodec) {
      if (!v) {
        Absent policy = f.absent_policy ? *f.absent_policy : Desc.absent_;
        if (policy == Absent::Null) {
          write_key(w, f.name, quoted[I]);
          w.null();
        }
        return;
      }
    }
    if constexpr (requires { v.empty(); }) {
      if (f.omit_empty_ && v.empty()) return;
    }
    write_key(w, f.name, quoted[I]);
    FieldCodec<F>::type::write(w, v);
  }

  template <class W>
  static void write_members(W& w, const T& t) {
    [&]<std::size_t... I>(std::index_sequence<I...>) { (write_field<I>(w, t), ...); }(std::make_index_sequence<N>{});
  }
  template <class W>
  static void write(W& w, const T& t) {
    w.begin_object();
    write_members(w, t);
    w.end_object();
  }
};

template <class T, class D>
struct DescribedCodec;

template <class T, class... F>
struct DescribedCodec<T, Record<T, F...>> : RecordOps<T, Describe<T>::json> {};

// ---------------------------------------------------------------- unit enums

template <class E>
concept TableEnum = std::is_enum_v<E> && requires { quor_base::EnumTable<E>::rows; };

// A unit value: null. Buffered content also takes {}, and so does every
// source when `empty_map` is set.
template <class Src>
Result<void> read_unit_value(Src& s, bool empty_map = false) {
  auto k = s.peek();
  if (!k) return std::unexpected(std::move(k.error()));
  if (*k == Kind::Null) return s.read_null();
  if (*k == Kind::Object) {
    if constexpr (Src::kText) {
      if (empty_map) {
        QUOR_JSON_TRY(s.begin_object());
        std::string_view key;
        auto m = s.next_key(true, key);
        if (!m) return std::unexpected(std::move(m.error()));
        if (!*m) {
          s.end_object();
          return {};
        }
        return std::unexpected(s.at_lookahead(ErrorKind::Syntax, msg::kExpectedValue));
      }
    } else {
      if (s.accepts_empty_map_as_unit() ||
          (empty_map && s.current_node().as_object() != nullptr && s.current_node().as_object()->empty())) {
        return {};
      }
    }
  }
  return std::unexpected(s.invalid_type("unit"));
}

// "invalid value: integer `n`, expected variant index 0 <= i < M"
inline ReadError variant_index_error(const Number& n, std::size_t m) {
  std::string text = "invalid value: " + found_number(n) + ", expected variant index 0 <= i < ";
  append_u64(text, m);
  return data_error(std::move(text));
}

// An integer naming a variant by position (accepted from buffered content
// where a document says so).
template <class Src>
Result<std::size_t> read_variant_index(Src& s, std::size_t m) {
  auto n = s.read_number();
  if (!n) return std::unexpected(std::move(n.error()));
  if (n->kind == Number::Kind::U64 && n->u < m) return static_cast<std::size_t>(n->u);
  if (n->kind == Number::Kind::F64) return std::unexpected(s.invalid_type("variant index"));
  return std::unexpected(variant_index_error(*n, m));
}

// Options of a unit enumeration (spellings come from its EnumTable):
//   template <> struct Describe<E> { static constexpr auto json = unit_enum<E>().index_in_content(); };
template <class E>
struct UnitEnum {
  bool index_in_content_ = false;
  bool empty_map_as_unit_ = false;
  // Buffered content may name the value by its index.
  constexpr UnitEnum index_in_content() const {
    return detail::with_option(*this, &UnitEnum::index_in_content_, true);
  }
  // {"name": {}} reads like {"name": null} from every source.
  constexpr UnitEnum empty_map_as_unit() const {
    return detail::with_option(*this, &UnitEnum::empty_map_as_unit_, true);
  }
};
template <class E>
constexpr UnitEnum<E> unit_enum() {
  return {};
}

template <class E, bool IndexInContent = false, bool EmptyMapAsUnit = false>
struct UnitEnumOps {
  static constexpr std::size_t N = quor_base::EnumTable<E>::rows.size();
  static constexpr auto names = [] {
    std::array<std::string_view, N> a{};
    for (std::size_t i = 0; i < N; ++i) a[i] = quor_base::EnumTable<E>::rows[i].name;
    return a;
  }();
  static constexpr auto quoted = quoted_names<names>;

  static std::size_t find(std::string_view v) {
    for (std::size_t i = 0; i < N; ++i) {
      if (same_name(names[i], v)) return i;
    }
    return N;
  }
  static std::string expecting() { return "unit variant"; }
  static consteval bool reads_as_buffered() { return true; }

  template <class Src>
  static Result<void> read(Src& s, E& out) {
    auto k = s.peek();
    if (!k) return std::unexpected(std::move(k.error()));
    if (*k == Kind::String) {
      auto v = s.read_string();
      if (!v) return std::unexpected(std::move(v.error()));
      std::size_t i = find(*v);
      if (i == N) return std::unexpected(s.here(unknown_variant(*v, names.data(), N)));
      out = static_cast<E>(i);
      return {};
    }
    if constexpr (IndexInContent && Src::kContent) {
      if (*k == Kind::Number) {
        auto i = read_variant_index(s, N);
        if (!i) return std::unexpected(std::move(i.error()));
        out = static_cast<E>(*i);
        return {};
      }
    }
    if (*k != Kind::Object) return std::unexpected(s.enum_shape_error());
    return read_object(s, out);
  }

  // {"name": null}: exactly one member whose value is null.
  template <class Src>
  static Result<void> read_object(Src& s, E& out) {
    if constexpr (Src::kText) {
      QUOR_JSON_TRY(s.begin_object());
      std::string_view key;
      auto m = s.next_key(true, key);
      if (!m) return std::unexpected(std::move(m.error()));
      if (!*m) return std::unexpected(s.at_lookahead(ErrorKind::Syntax, msg::kExpectedValue));
      std::size_t i = find(key);
      if (i == N) return std::unexpected(s.here(unknown_variant(key, names.data(), N)));
      QUOR_JSON_TRY(s.colon());
      QUOR_JSON_TRY(read_unit_value(s, EmptyMapAsUnit));
      s.skip_ws();
      if (s.at_end()) return std::unexpected(s.at_lookahead(ErrorKind::Eof, msg::kEofObject));
      if (s.current() != '}') return std::unexpected(s.at_lookahead(ErrorKind::Syntax, msg::kExpectedValue));
      s.end_object();
      out = static_cast<E>(i);
      return {};
    } else {
      std::string_view key;
      auto single = s.single_key(key);
      if (!single) return std::unexpected(std::move(single.error()));
      std::size_t i = find(key);
      if (i == N) return std::unexpected(unknown_variant(key, names.data(), N));
      QUOR_JSON_TRY(read_unit_value(s, EmptyMapAsUnit));
      s.end_single_key();
      out = static_cast<E>(i);
      return {};
    }
  }

  template <class W>
  static void write(W& w, E e) {
    auto i = static_cast<std::size_t>(e);
    if (i < N) {
      write_name(w, names[i], quoted[i]);
    } else {
      w.string(std::string_view());
    }
  }
};

}  // namespace detail

template <class T>
  requires Described<T>
struct Codec<T> : detail::DescribedCodec<T, std::remove_cvref_t<decltype(Describe<T>::json)>> {};

template <class E>
  requires(detail::TableEnum<E> && !Described<E>)
struct Codec<E> : detail::UnitEnumOps<E> {};

namespace detail {
template <class E>
struct DescribedCodec<E, UnitEnum<E>>
    : UnitEnumOps<E, Describe<E>::json.index_in_content_, Describe<E>::json.empty_map_as_unit_> {};
}  // namespace detail

using detail::unit_enum;

}  // namespace quor_json
