#include "base/json/unique_keys.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/json/detail/read_whole.hpp"
#include "base/json/detail/text_source.hpp"
#include "base/json/detail/tree_codec.hpp"

namespace quor_json {

namespace {

// Depth is already bounded by the reader that built the content.
Result<Value> convert(const Content& c) {
  if (const auto* object = c.as_object()) {
    std::vector<std::string_view> keys;
    keys.reserve(object->size());
    for (const auto& member : *object) keys.push_back(member.first);
    std::sort(keys.begin(), keys.end());
    if (auto repeat = std::adjacent_find(keys.begin(), keys.end()); repeat != keys.end())
      return std::unexpected(duplicate_field(*repeat));
    Value out = Value::object();
    for (const auto& [key, member] : *object) {
      auto v = convert(member);
      if (!v) return v;
      out.append_member(key, std::move(*v));
    }
    out.sort_members();
    return out;
  }
  if (const auto* array = c.as_array()) {
    Value out = Value::array();
    for (const auto& element : *array) {
      auto v = convert(element);
      if (!v) return v;
      out.push_back(std::move(*v));
    }
    return out;
  }
  if (const auto* b = c.as_bool()) return Value(*b);
  if (const auto* n = c.as_number()) return Value(*n);
  if (const auto* s = c.as_string()) return Value(*s);
  return Value(nullptr);
}

}  // namespace

Result<Value> unique_keys_value(const Content& content) {
  return detail::guard_memory([&]() -> Result<Value> { return convert(content); });
}

Result<Value> parse_value_unique_keys(quor_base::ByteView text) {
  auto content = detail::read_whole<Content, detail::TextSource>(text);
  if (!content) return std::unexpected(std::move(content.error()));
  return unique_keys_value(*content);
}

}  // namespace quor_json
