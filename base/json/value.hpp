#pragma once
// Generic JSON trees. Value keeps object members unique and sorted by key
// bytes (the form every sorted-key document is written in); Content keeps
// members in document order with duplicates (buffered input).
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "base/json/error.hpp"
#include "base/json/number.hpp"
#include "base/json/detail/text_source.hpp"

namespace quor_json {

namespace detail {

template <class Self>
class Tree {
 public:
  using Array = std::vector<Self>;
  using Member = std::pair<std::string, Self>;
  using Object = std::vector<Member>;

  Tree() = default;
  Tree(std::nullptr_t) {}
  Tree(bool b) : v_(b) {}
  Tree(Number n) : v_(n) {}
  // Numbers from C++ arithmetic types (never through bool).
  template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
  Tree(I v) {
    if constexpr (std::is_signed_v<I>) {
      v_ = Number::of_i64(static_cast<std::int64_t>(v));
    } else {
      v_ = Number::of_u64(static_cast<std::uint64_t>(v));
    }
  }
  template <class F>
    requires std::is_floating_point_v<F>
  Tree(F v) : v_(Number::of_f64(static_cast<double>(v))) {}
  Tree(std::string s) : v_(std::move(s)) {}
  Tree(std::string_view s) : v_(std::string(s)) {}
  Tree(const char* s) : v_(std::string(s)) {}
  Tree(Array a) : v_(std::move(a)) {}

  static Self u64(std::uint64_t v) { return Self(Number::of_u64(v)); }
  static Self i64(std::int64_t v) { return Self(Number::of_i64(v)); }
  static Self f64(double v) { return Self(Number::of_f64(v)); }
  static Self array() { return Self(Array{}); }
  static Self object() {
    Self s;
    s.v_ = Object{};
    return s;
  }

  Kind kind() const {
    switch (v_.index()) {
      case 0: return Kind::Null;
      case 1: return Kind::Bool;
      case 2: return Kind::Number;
      case 3: return Kind::String;
      case 4: return Kind::Array;
      default: return Kind::Object;
    }
  }
  bool is_null() const { return v_.index() == 0; }
  const bool* as_bool() const { return std::get_if<bool>(&v_); }
  const Number* as_number() const { return std::get_if<Number>(&v_); }
  const std::string* as_string() const { return std::get_if<std::string>(&v_); }
  const Array* as_array() const { return std::get_if<Array>(&v_); }
  Array* as_array() { return std::get_if<Array>(&v_); }
  const Object* as_object() const { return std::get_if<Object>(&v_); }
  Object* as_object() { return std::get_if<Object>(&v_); }

  // Turns this node into an empty array or object and returns it.
  Array& make_array() { return v_.template emplace<Array>(); }
  Object& make_object() { return v_.template emplace<Object>(); }

  // Appends to an array (a null becomes an empty array first).
  void push_back(Self v) {
    if (is_null()) v_ = Array{};
    if (auto* a = as_array()) a->push_back(std::move(v));
  }

  friend bool operator==(const Tree& a, const Tree& b) { return a.v_ == b.v_; }

 protected:
  std::variant<std::monostate, bool, Number, std::string, Array, Object> v_;
};

}  // namespace detail

class Value : public detail::Tree<Value> {
 public:
  using Tree::Tree;
  // Inserts or replaces a member, keeping keys sorted (a null becomes an
  // empty object first).
  void insert(std::string key, Value v);
  // A missing member, or any member of a non-object, reads as null.
  const Value& operator[](std::string_view key) const;
  const Value* find(std::string_view key) const;

  // Bulk building: append members in any order, then restore the sorted,
  // unique form once (the last of equal keys wins). Linear-logarithmic in
  // the member count, unlike repeated insert().
  void append_member(std::string key, Value v);
  void sort_members();
};

class Content : public detail::Tree<Content> {
 public:
  using Tree::Tree;
  // Appends a member in document order; duplicates are kept.
  void push_member(std::string key, Content v);
};

// Whole-input rules as read<T>: one value, depth at most 127 open, the last
// of duplicate keys wins.
Result<Value> parse_value(quor_base::ByteView text);

// Writes a Value: compact with keys in their (sorted) order.
std::string to_compact_value(const Value& v);

}  // namespace quor_json
