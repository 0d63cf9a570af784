#pragma once
// Reading from an in-memory tree (Value or Content). No positions: errors
// from trees carry none.
#include <string>
#include <string_view>
#include <vector>

#include "base/json/error.hpp"
#include "base/json/value.hpp"

namespace quor_json::detail {

std::string found_text(const Value& v);
std::string found_text(const Content& v);

template <class Node>
class TreeSource {
 public:
  static constexpr bool kText = false;
  static constexpr bool kContent = std::is_same_v<Node, Content>;

  explicit TreeSource(const Node& root) : cur_(&root) {}

  Result<Kind> peek() { return cur_->kind(); }
  Result<void> read_null() { return {}; }
  Result<bool> read_bool() { return *cur_->as_bool(); }
  Result<Number> read_number() { return *cur_->as_number(); }
  Result<std::string_view> read_string() { return std::string_view(*cur_->as_string()); }

  Result<void> begin_array() {
    stack_.push_back(Frame{cur_, 0});
    return {};
  }
  Result<bool> next_element(bool) {
    Frame& f = stack_.back();
    const auto& a = *f.node->as_array();
    if (f.index < a.size()) {
      cur_ = &a[f.index++];
      return true;
    }
    return false;
  }
  void end_array() { pop(); }
  Result<void> end_array_exact(std::size_t expected) {
    Frame f = stack_.back();
    std::size_t total = f.node->as_array()->size();
    pop();
    if (f.index >= total) return {};
    if constexpr (kContent) {
      std::string what;
      append_u64(what, expected);
      what += expected == 1 ? " element in sequence" : " elements in sequence";
      return std::unexpected(invalid_length(total, what));
    } else {
      return std::unexpected(invalid_length(total, "fewer elements in array"));
    }
  }

  Result<void> begin_object() {
    stack_.push_back(Frame{cur_, 0});
    return {};
  }
  Result<bool> next_key(bool, std::string_view& key) {
    Frame& f = stack_.back();
    const auto& o = *f.node->as_object();
    if (f.index < o.size()) {
      key = o[f.index].first;
      cur_ = &o[f.index].second;
      ++f.index;
      return true;
    }
    return false;
  }
  Result<void> colon() { return {}; }
  void end_object() { pop(); }
  Result<void> skip_value() { return {}; }

  // An enum object: exactly one member, entered.
  Result<void> single_key(std::string_view& key) {
    const auto& o = *cur_->as_object();
    if (o.size() != 1) return std::unexpected(data_error("invalid value: map, expected map with a single key"));
    stack_.push_back(Frame{cur_, 1});
    key = o[0].first;
    cur_ = &o[0].second;
    return {};
  }
  void end_single_key() { pop(); }
  bool accepts_empty_map_as_unit() const {
    if constexpr (kContent) {
      return cur_->as_object() != nullptr && cur_->as_object()->empty();
    } else {
      return false;
    }
  }

  ReadError invalid_type(std::string_view expecting) {
    std::string m = "invalid type: " + found_text(*cur_) + ", expected ";
    m += expecting;
    return data_error(std::move(m));
  }
  ReadError scalar_error(std::string message) { return data_error(std::move(message)); }
  ReadError here(ReadError e) const { return e; }
  ReadError fix(ReadError e) const { return e; }
  ReadError enum_shape_error() { return invalid_type("string or map"); }

  const Node& current_node() const { return *cur_; }

 private:
  struct Frame {
    const Node* node;
    std::size_t index;
  };
  void pop() {
    cur_ = stack_.back().node;
    stack_.pop_back();
  }
  const Node* cur_;
  std::vector<Frame> stack_;
};

using ValueSource = TreeSource<Value>;
using ContentSource = TreeSource<Content>;

}  // namespace quor_json::detail
