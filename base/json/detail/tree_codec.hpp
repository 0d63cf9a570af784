#pragma once
// Codecs of the generic trees, and the writer that builds a Value.
#include <cstdint>
#include <string>
#include <vector>

#include "base/json/detail/codec.hpp"
#include "base/json/detail/tree_source.hpp"
#include "base/json/value.hpp"
#include "base/num/checked.hpp"

namespace quor_json {

namespace detail {

template <class Node>
struct TreeCodec {
  static std::string expecting() { return "any valid JSON value"; }
  static consteval bool reads_as_buffered() { return true; }
  // Depth is bounded by the source: the text budget, or the tree read from.
  template <class Src>
  static Result<void> read(Src& s, Node& out) {
    auto k = s.peek();
    if (!k) return std::unexpected(std::move(k.error()));
    switch (*k) {
      case Kind::Null:
        QUOR_JSON_TRY(s.read_null());
        out = Node();
        return {};
      case Kind::Bool: {
        auto b = s.read_bool();
        if (!b) return std::unexpected(std::move(b.error()));
        out = Node(*b);
        return {};
      }
      case Kind::Number: {
        auto n = s.read_number();
        if (!n) return std::unexpected(std::move(n.error()));
        out = Node(*n);
        return {};
      }
      case Kind::String: {
        auto v = s.read_string();
        if (!v) return std::unexpected(std::move(v.error()));
        out = Node(std::string(*v));
        return {};
      }
      case Kind::Array: {
        QUOR_JSON_TRY(s.begin_array());
        auto& a = out.make_array();
        for (bool first = true;; first = false) {
          auto m = s.next_element(first);
          if (!m) return std::unexpected(std::move(m.error()));
          if (!*m) break;
          a.emplace_back();
          QUOR_JSON_TRY(read(s, a.back()));
        }
        s.end_array();
        return {};
      }
      case Kind::Object: {
        QUOR_JSON_TRY(s.begin_object());
        auto& o = out.make_object();
        std::string_view key;
        for (bool first = true;; first = false) {
          auto m = s.next_key(first, key);
          if (!m) return std::unexpected(std::move(m.error()));
          if (!*m) break;
          // Members are read in place; a Value restores key order once at
          // the end (the last of equal keys wins).
          o.emplace_back(std::string(key), Node());
          QUOR_JSON_TRY(s.colon());
          QUOR_JSON_TRY(read(s, o.back().second));
        }
        if constexpr (std::is_same_v<Node, Value>) out.sort_members();
        s.end_object();
        return {};
      }
    }
    return {};
  }

  template <class W>
  static void write(W& w, const Node& v) {
    switch (v.kind()) {
      case Kind::Null:
        w.null();
        return;
      case Kind::Bool:
        w.boolean(*v.as_bool());
        return;
      case Kind::Number: {
        const Number& n = *v.as_number();
        switch (n.kind) {
          case Number::Kind::U64:
            w.u64(n.u);
            return;
          case Number::Kind::I64:
            w.i64(n.i);
            return;
          case Number::Kind::F64:
            w.f64(n.f);
            return;
        }
        return;
      }
      case Kind::String:
        w.string(*v.as_string());
        return;
      case Kind::Array:
        w.begin_array();
        for (const auto& e : *v.as_array()) write(w, e);
        w.end_array();
        return;
      case Kind::Object:
        w.begin_object();
        for (const auto& [k, e] : *v.as_object()) {
          w.key(k);
          write(w, e);
        }
        w.end_object();
        return;
    }
  }
};

// Writer events into a Value: keys end up sorted, non-finite doubles null.
class ValueBuilder {
 public:
  Value result;

  void begin_object() { stack_.push_back(place(Value::object())); }
  void end_object() { stack_.pop_back(); }
  void begin_array() { stack_.push_back(place(Value::array())); }
  void end_array() { stack_.pop_back(); }
  void key(std::string_view k) { key_.assign(k); }
  void null() { place(Value()); }
  void boolean(bool b) { place(Value(b)); }
  void u64(std::uint64_t v) { place(Value::u64(v)); }
  void i64(std::int64_t v) { place(Value::i64(v)); }
  void i128(__int128 v) {
    if (v >= INT64_MIN && v <= INT64_MAX) {
      i64(static_cast<std::int64_t>(v));
    } else if (v > 0 && v <= static_cast<__int128>(UINT64_MAX)) {
      u64(static_cast<std::uint64_t>(v));
    } else {
      place(Value::f64(static_cast<double>(v)));
    }
  }
  void u128(unsigned __int128 v) {
    if (v <= UINT64_MAX) {
      u64(static_cast<std::uint64_t>(v));
    } else {
      place(Value::f64(static_cast<double>(v)));
    }
  }
  void f64(double v) {
    if (std::isfinite(v)) {
      place(Value::f64(v));
    } else {
      place(Value());
    }
  }
  void string(std::string_view s) { place(Value(s)); }

 private:
  Value* place(Value v);
  std::vector<Value*> stack_;
  std::string key_;
};

}  // namespace detail

template <>
struct Codec<Value> : detail::TreeCodec<Value> {};
template <>
struct Codec<Content> : detail::TreeCodec<Content> {};

}  // namespace quor_json
