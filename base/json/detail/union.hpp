#pragma once
// Tagged unions over std::variant. The i-th alternative descriptor belongs to
// the i-th variant alternative.
#include <array>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "base/json/detail/record.hpp"
#include "base/json/detail/tree_codec.hpp"

namespace quor_json {

namespace detail {
enum class AltKind : std::uint8_t { Unit, Newtype, Struct };
}

struct UnitAlt {
  static constexpr detail::AltKind kKind = detail::AltKind::Unit;
  using Payload = void;
  std::string_view name;
};
template <class T>
struct NewtypeAlt {
  static constexpr detail::AltKind kKind = detail::AltKind::Newtype;
  using Payload = T;
  std::string_view name;
};
template <class R>
struct StructAlt {
  static constexpr detail::AltKind kKind = detail::AltKind::Struct;
  using Payload = R;
  std::string_view name;
  std::string_view variant;
};

// A variant without payload: written as its name.
constexpr UnitAlt unit(std::string_view name) { return {name}; }
// A variant holding one value of T.
template <class T>
constexpr NewtypeAlt<T> newtype(std::string_view name = {}) {
  return {name};
}
// A variant whose fields are those of record R, named "struct variant E::V".
template <class R>
constexpr StructAlt<R> alt(std::string_view name, std::string_view variant) {
  return {name, variant};
}

enum class Tagging : std::uint8_t { External, Internal, Adjacent, Untagged };

template <class V, class... A>
struct Union {
  std::string_view type_name;
  Tagging tagging;
  std::string_view tag;
  std::string_view content;
  std::tuple<A...> alts;
  bool index_in_content_ = false;
  bool object_only_ = false;
  // Internally tagged: refuses the array form.
  constexpr Union object_only() const { return detail::with_option(*this, &Union::object_only_, true); }
  // Buffered content may name the variant by its index.
  constexpr Union index_in_content() const { return detail::with_option(*this, &Union::index_in_content_, true); }
};

// "name" or {"name": payload}.
template <class V, class... A>
constexpr Union<V, A...> external(std::string_view type_name, A... alts) {
  static_assert(sizeof...(A) == std::variant_size_v<V>, "one descriptor per alternative");
  return {type_name, Tagging::External, {}, {}, std::tuple<A...>(alts...)};
}
// {"tag": "name", fields...}; the tag may stand anywhere.
template <class V, class... A>
constexpr Union<V, A...> internal(std::string_view type_name, std::string_view tag, A... alts) {
  static_assert(sizeof...(A) == std::variant_size_v<V>, "one descriptor per alternative");
  return {type_name, Tagging::Internal, tag, {}, std::tuple<A...>(alts...)};
}
// {"tag": "name", "content": payload}, either order, other members skipped.
template <class V, class... A>
constexpr Union<V, A...> adjacent(std::string_view type_name, std::string_view tag, std::string_view content,
                                  A... alts) {
  static_assert(sizeof...(A) == std::variant_size_v<V>, "one descriptor per alternative");
  return {type_name, Tagging::Adjacent, tag, content, std::tuple<A...>(alts...)};
}
// The first alternative that reads wins.
template <class V, class... A>
constexpr Union<V, A...> untagged(std::string_view type_name, A... alts) {
  static_assert(sizeof...(A) == std::variant_size_v<V>, "one descriptor per alternative");
  return {type_name, Tagging::Untagged, {}, {}, std::tuple<A...>(alts...)};
}

namespace detail {

template <class V, const auto& Desc>
struct UnionOps {
  static constexpr std::size_t N = std::variant_size_v<V>;
  template <std::size_t I>
  using AltT = std::remove_cvref_t<decltype(std::get<I>(Desc.alts))>;

  static constexpr auto names = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<std::string_view, N>{std::get<I>(Desc.alts).name...};
  }(std::make_index_sequence<N>{});
  static constexpr auto quoted = quoted_names<names>;
  static constexpr std::array<std::string_view, 2> tag_names{Desc.tag, Desc.content};
  static constexpr auto quoted_tags = quoted_names<tag_names>;
  static constexpr auto kinds = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<AltKind, N>{AltT<I>::kKind...};
  }(std::make_index_sequence<N>{});

  template <std::size_t I>
  static consteval bool payload_reads_as_buffered() {
    if constexpr (AltT<I>::kKind == AltKind::Unit) {
      return true;
    } else {
      return detail::codec_reads_as_buffered<Codec<typename AltT<I>::Payload>>();
    }
  }
  // Internally tagged and untagged unions read text by capturing it, except
  // where the in-place reading below is proven equal; the adjacent form skips
  // unknown members without the checks of a capture.
  static consteval bool reads_as_buffered() {
    switch (Desc.tagging) {
      case Tagging::External:
        return []<std::size_t... I>(std::index_sequence<I...>) {
          return (payload_reads_as_buffered<I>() && ...);
        }(std::make_index_sequence<N>{});
      case Tagging::Internal:
      case Tagging::Untagged:
        return true;
      case Tagging::Adjacent:
        return false;
    }
    return false;
  }

  static std::string expecting() {
    std::string m;
    switch (Desc.tagging) {
      case Tagging::Internal:
        m = "internally tagged enum ";
        break;
      case Tagging::Adjacent:
        m = "adjacently tagged enum ";
        break;
      case Tagging::External:
      case Tagging::Untagged:
        m = "enum ";
        break;
    }
    m += Desc.type_name;
    return m;
  }

  template <std::size_t I>
  static std::string struct_what() {
    std::string m = "struct variant ";
    m += Desc.type_name;
    m += "::";
    if constexpr (AltT<I>::kKind == AltKind::Struct) m += std::get<I>(Desc.alts).variant;
    return m;
  }

  static std::size_t find(std::string_view name) {
    for (std::size_t i = 0; i < N; ++i) {
      if (same_name(names[i], name)) return i;
    }
    return N;
  }

  // The tag value: a string naming an alternative.
  template <class Src>
  static Result<std::size_t> read_variant_id(Src& s) {
    auto k = s.peek();
    if (!k) return std::unexpected(std::move(k.error()));
    if constexpr (Src::kContent) {
      if (Desc.index_in_content_ && *k == Kind::Number) return read_variant_index(s, N);
    }
    if (*k != Kind::String) return std::unexpected(s.invalid_type("variant identifier"));
    auto v = s.read_string();
    if (!v) return std::unexpected(std::move(v.error()));
    std::size_t i = find(*v);
    if (i == N) return std::unexpected(s.here(unknown_variant(*v, names.data(), N)));
    return i;
  }

  // The value of a tag member, after its key. A second tag member fails
  // before its value is read; `which` is N until the first one.
  template <class Src>
  static Result<void> read_tag_member(Src& s, std::size_t& which) {
    if (which != N) return std::unexpected(duplicate_field(Desc.tag));
    QUOR_JSON_TRY(s.colon());
    auto id = read_variant_id(s);
    if (!id) return std::unexpected(std::move(id.error()));
    which = *id;
    return {};
  }

  // ---- payload readers, one per alternative

  // Reads the payload of alternative I from the source (external and
  // adjacent forms, and untagged tries).
  template <std::size_t I, class Src>
  static Result<void> read_payload(Src& s, V& out) {
    using A = AltT<I>;
    if constexpr (A::kKind == AltKind::Unit) {
      out.template emplace<I>();
      return read_unit_value(s);
    } else if constexpr (A::kKind == AltKind::Newtype) {
      auto& p = out.template emplace<I>();
      return Codec<typename A::Payload>::read(s, p);
    } else {
      auto& p = out.template emplace<I>();
      return Codec<typename A::Payload>::read_named(s, p, struct_what<I>());
    }
  }
  // A chain of index tests, so payload readers can be inlined.
  template <std::size_t I = 0, class Src>
  static Result<void> read_payload_at(std::size_t i, Src& s, V& out) {
    if constexpr (I + 1 < N) {
      if (i == I) return read_payload<I>(s, out);
      return read_payload_at<I + 1>(i, s, out);
    } else {
      return read_payload<I>(s, out);
    }
  }
  template <class Src>
  using PayloadFn = Result<void> (*)(Src&, V&);
  template <class Src>
  static constexpr auto payload_readers = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<PayloadFn<Src>, N>{&read_payload<I, Src>...};
  }(std::make_index_sequence<N>{});

  // Internal form: the remainder object (buffered) read as alternative I.
  template <std::size_t I>
  static Result<void> read_remainder(const Content& rest, V& out) {
    using A = AltT<I>;
    ContentSource cs(rest);
    if constexpr (A::kKind == AltKind::Unit) {
      // A tag-only variant ignores the other members.
      out.template emplace<I>();
      return {};
    } else if constexpr (A::kKind == AltKind::Newtype) {
      auto& p = out.template emplace<I>();
      return Codec<typename A::Payload>::read(cs, p);
    } else {
      auto& p = out.template emplace<I>();
      return Codec<typename A::Payload>::read_named(cs, p, struct_what<I>());
    }
  }
  using RemainderFn = Result<void> (*)(const Content&, V&);
  static constexpr auto remainder_readers = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<RemainderFn, N>{&read_remainder<I>...};
  }(std::make_index_sequence<N>{});

  // Internal array form: the elements after the tag are held back like the
  // members of the object form, and read as buffered content (a sequence)
  // once the array has closed.
  template <std::size_t I>
  static Result<void> read_tail(const Content& rest, V& out) {
    using A = AltT<I>;
    ContentSource cs(rest);
    QUOR_JSON_TRY(cs.begin_array());
    if constexpr (A::kKind == AltKind::Unit) {
      // Nothing may follow the tag of a tag-only variant.
      QUOR_JSON_TRY(cs.end_array_exact(0));
      out.template emplace<I>();
      return {};
    } else {
      auto& p = out.template emplace<I>();
      using P = typename A::Payload;
      std::string what = A::kKind == AltKind::Struct ? struct_what<I>() : Codec<P>::expecting();
      return Codec<P>::read_elements(cs, p, what);
    }
  }
  // A template, so only unions read in the array form instantiate it.
  template <class = void>
  static constexpr auto tail_readers = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<RemainderFn, N>{&read_tail<I>...};
  }(std::make_index_sequence<N>{});

  // ---- the four forms

  template <class Src>
  static Result<void> read(Src& s, V& out) {
    if constexpr (Desc.tagging == Tagging::External) {
      return read_external(s, out);
    } else if constexpr (Desc.tagging == Tagging::Internal) {
      auto k = s.peek();
      if (!k) return std::unexpected(std::move(k.error()));
      if (*k == Kind::Object) {
        auto r = read_internal_object(s, out);
        if (!r) return std::unexpected(s.fix(std::move(r.error())));
        return {};
      }
      if (*k == Kind::Array && !Desc.object_only_) {
        auto r = read_internal_array(s, out);
        if (!r) return std::unexpected(s.fix(std::move(r.error())));
        return {};
      }
      return std::unexpected(s.invalid_type(expecting()));
    } else if constexpr (Desc.tagging == Tagging::Adjacent) {
      auto k = s.peek();
      if (!k) return std::unexpected(std::move(k.error()));
      if (*k != Kind::Object) return std::unexpected(s.invalid_type(expecting()));
      auto r = read_adjacent(s, out);
      if (!r) return std::unexpected(s.fix(std::move(r.error())));
      return {};
    } else {
      return read_untagged(s, out);
    }
  }

  template <class Src>
  static Result<void> read_external(Src& s, V& out) {
    auto k = s.peek();
    if (!k) return std::unexpected(std::move(k.error()));
    if (*k == Kind::String) {
      auto v = s.read_string();
      if (!v) return std::unexpected(std::move(v.error()));
      std::size_t i = find(*v);
      if (i == N) return std::unexpected(s.here(unknown_variant(*v, names.data(), N)));
      if (kinds[i] == AltKind::Newtype) return std::unexpected(data_error("invalid type: unit variant, expected newtype variant"));
      if (kinds[i] == AltKind::Struct) return std::unexpected(data_error("invalid type: unit variant, expected struct variant"));
      return set_unit(i, out);
    }
    if (*k != Kind::Object) return std::unexpected(s.enum_shape_error());
    if constexpr (Src::kText) {
      QUOR_JSON_TRY(s.begin_object());
      std::string_view key;
      auto m = s.next_key(true, key);
      if (!m) return std::unexpected(std::move(m.error()));
      if (!*m) return std::unexpected(s.at_lookahead(ErrorKind::Syntax, msg::kExpectedValue));
      std::size_t i = find(key);
      if (i == N) return std::unexpected(s.here(unknown_variant(key, names.data(), N)));
      QUOR_JSON_TRY(s.colon());
      QUOR_JSON_TRY(read_payload_at(i, s, out));
      s.skip_ws();
      if (s.at_end()) return std::unexpected(s.at_lookahead(ErrorKind::Eof, msg::kEofObject));
      if (s.current() != '}') return std::unexpected(s.at_lookahead(ErrorKind::Syntax, msg::kExpectedValue));
      s.end_object();
      return {};
    } else {
      std::string_view key;
      QUOR_JSON_TRY(s.single_key(key));
      std::size_t i = find(key);
      if (i == N) return std::unexpected(unknown_variant(key, names.data(), N));
      QUOR_JSON_TRY(payload_readers<Src>[i](s, out));
      s.end_single_key();
      return {};
    }
  }

  static Result<void> set_unit(std::size_t i, V& out) {
    bool done = false;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((i == I ? (emplace_if_unit<I>(out), done = true) : false), ...);
    }(std::make_index_sequence<N>{});
    (void)done;
    return {};
  }
  template <std::size_t I>
  static void emplace_if_unit(V& out) {
    if constexpr (AltT<I>::kKind == AltKind::Unit) out.template emplace<I>();
  }

  // ---- the object form read in place

  // A struct variant whose record reads text as it reads buffered content,
  // and which has no field of the tag's name, can be read straight from the
  // members around its tag.
  template <std::size_t I>
  static consteval bool reads_in_place() {
    if constexpr (AltT<I>::kKind == AltKind::Struct) {
      using C = Codec<typename AltT<I>::Payload>;
      return detail::codec_reads_as_buffered<C>() && !C::has_field(Desc.tag);
    } else {
      return false;
    }
  }
  static constexpr auto in_place = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<bool, N>{reads_in_place<I>()...};
  }(std::make_index_sequence<N>{});
  static constexpr bool any_in_place = [] {
    for (bool b : in_place) {
      if (b) return true;
    }
    return false;
  }();

  template <std::size_t I>
  static Result<void> read_in_place(TextSource& s, V& out, bool tag_read) {
    if constexpr (reads_in_place<I>()) {
      auto& p = out.template emplace<I>();
      return Codec<typename AltT<I>::Payload>::read_members_around_tag(s, p, Desc.tag, tag_read);
    } else {
      return std::unexpected(data_error(std::string()));  // never called: in_place[I] is false
    }
  }
  template <std::size_t I = 0>
  static Result<void> read_in_place_at(std::size_t i, TextSource& s, V& out, bool tag_read) {
    if constexpr (I + 1 < N) {
      if (i == I) return read_in_place<I>(s, out, tag_read);
      return read_in_place_at<I + 1>(i, s, out, tag_read);
    } else {
      return read_in_place<I>(s, out, tag_read);
    }
  }

  // Finds the tag (skipping the members before it), then reads the variant's
  // fields where they stand: no member is copied. Succeeds only where the
  // buffered reading succeeds with the same value; any failure, and any
  // variant not read in place, leaves the object to the buffered reading,
  // which alone decides the error and its position.
  static Result<void> read_internal_in_place(TextSource& s, V& out) {
    QUOR_JSON_TRY(s.begin_object());
    const auto after_open = s.mark();
    std::string_view key;
    bool first = true;
    for (;; first = false) {
      auto m = s.next_key(first, key);
      if (!m) return std::unexpected(std::move(m.error()));
      if (!*m) return std::unexpected(missing_field(Desc.tag));
      bool is_tag = same_name(key, Desc.tag);
      QUOR_JSON_TRY(s.colon());
      if (is_tag) break;
      QUOR_JSON_TRY(s.skip_value());
    }
    auto id = read_variant_id(s);
    if (!id) return std::unexpected(std::move(id.error()));
    if (!in_place[*id]) return std::unexpected(data_error(std::string()));
    // The tag first (the written form): go on after it. Otherwise read the
    // members from the start and pass over the tag.
    if (!first) s.rewind(after_open);
    QUOR_JSON_TRY(read_in_place_at(*id, s, out, first));
    s.end_object();
    return {};
  }

  template <class Src>
  static Result<void> read_internal_object(Src& s, V& out) {
    if constexpr (Src::kText && any_in_place) {
      const auto start = s.mark();
      if (read_internal_in_place(s, out)) return {};
      s.rewind(start);
    }
    QUOR_JSON_TRY(s.begin_object());
    Content rest = Content::object();
    std::size_t which = N;
    std::string_view key;
    for (bool first = true;; first = false) {
      auto m = s.next_key(first, key);
      if (!m) return std::unexpected(std::move(m.error()));
      if (!*m) break;
      if (key == Desc.tag) {
        QUOR_JSON_TRY(read_tag_member(s, which));
        continue;
      }
      std::string owned(key);
      QUOR_JSON_TRY(s.colon());
      Content c;
      QUOR_JSON_TRY(Codec<Content>::read(s, c));
      rest.push_member(std::move(owned), std::move(c));
    }
    if (which == N) return std::unexpected(missing_field(Desc.tag));
    s.end_object();
    // Errors of the remainder surface after the object closed.
    return remainder_readers[which](rest, out);
  }

  template <class Src>
  static Result<void> read_internal_array(Src& s, V& out) {
    QUOR_JSON_TRY(s.begin_array());
    auto m = s.next_element(true);
    if (!m) return std::unexpected(std::move(m.error()));
    if (!*m) return std::unexpected(missing_field(Desc.tag));
    auto id = read_variant_id(s);
    if (!id) return std::unexpected(std::move(id.error()));
    Content rest = Content::array();
    auto& elements = *rest.as_array();
    for (;;) {
      auto more = s.next_element(false);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      elements.emplace_back();
      QUOR_JSON_TRY(Codec<Content>::read(s, elements.back()));
    }
    s.end_array();
    // Errors of the held-back elements surface after the array closed.
    return tail_readers<>[*id](rest, out);
  }

  template <class Src>
  static Result<void> read_adjacent(Src& s, V& out) {
    QUOR_JSON_TRY(s.begin_object());
    std::size_t which = N;
    bool content_seen = false;
    bool content_read = false;
    Content buffered;
    std::string_view key;
    for (bool first = true;; first = false) {
      auto m = s.next_key(first, key);
      if (!m) return std::unexpected(std::move(m.error()));
      if (!*m) break;
      if (key == Desc.tag) {
        QUOR_JSON_TRY(read_tag_member(s, which));
      } else if (key == Desc.content) {
        if (content_seen) return std::unexpected(duplicate_field(Desc.content));
        content_seen = true;
        QUOR_JSON_TRY(s.colon());
        if (which != N) {
          QUOR_JSON_TRY(payload_readers<Src>[which](s, out));
          content_read = true;
        } else {
          QUOR_JSON_TRY(Codec<Content>::read(s, buffered));
        }
      } else {
        QUOR_JSON_TRY(s.colon());
        QUOR_JSON_TRY(s.skip_value());
      }
    }
    if (which == N) return std::unexpected(missing_field(Desc.tag));
    if (!content_read) {
      if (content_seen) {
        ContentSource cs(buffered);
        QUOR_JSON_TRY(payload_readers<ContentSource>[which](cs, out));
      } else if (kinds[which] == AltKind::Unit) {
        QUOR_JSON_TRY(set_unit(which, out));
      } else {
        return std::unexpected(missing_field(Desc.content));
      }
    }
    s.end_object();
    return {};
  }

  template <class Src>
  static Result<void> read_untagged(Src& s, V& out) {
    Content captured;
    QUOR_JSON_TRY(Codec<Content>::read(s, captured));
    for (std::size_t i = 0; i < N; ++i) {
      ContentSource cs(captured);
      V candidate;
      if (payload_readers<ContentSource>[i](cs, candidate)) {
        out = std::move(candidate);
        return {};
      }
    }
    std::string m = "data did not match any variant of untagged enum ";
    m += Desc.type_name;
    return std::unexpected(data_error(std::move(m)));
  }

  // ---- writing

  template <std::size_t I, class W>
  static void write_alt(W& w, const V& v) {
    using A = AltT<I>;
    const auto& a = std::get<I>(Desc.alts);
    if constexpr (Desc.tagging == Tagging::Untagged) {
      if constexpr (A::kKind == AltKind::Unit) {
        w.null();
      } else {
        Codec<typename A::Payload>::write(w, std::get<I>(v));
      }
    } else if constexpr (Desc.tagging == Tagging::External) {
      if constexpr (A::kKind == AltKind::Unit) {
        write_name(w, a.name, quoted[I]);
      } else {
        w.begin_object();
        write_key(w, a.name, quoted[I]);
        Codec<typename A::Payload>::write(w, std::get<I>(v));
        w.end_object();
      }
    } else if constexpr (Desc.tagging == Tagging::Internal) {
      w.begin_object();
      write_key(w, Desc.tag, quoted_tags[0]);
      write_name(w, a.name, quoted[I]);
      if constexpr (A::kKind != AltKind::Unit) Codec<typename A::Payload>::write_members(w, std::get<I>(v));
      w.end_object();
    } else {
      w.begin_object();
      write_key(w, Desc.tag, quoted_tags[0]);
      write_name(w, a.name, quoted[I]);
      if constexpr (A::kKind != AltKind::Unit) {
        write_key(w, Desc.content, quoted_tags[1]);
        Codec<typename A::Payload>::write(w, std::get<I>(v));
      }
      w.end_object();
    }
  }

  template <class W>
  static void write(W& w, const V& v) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((v.index() == I ? (write_alt<I>(w, v), true) : false) || ...);
    }(std::make_index_sequence<N>{});
  }
};

template <class V, class... A>
struct DescribedCodec<V, Union<V, A...>> : UnionOps<V, Describe<V>::json> {};

}  // namespace detail
}  // namespace quor_json
