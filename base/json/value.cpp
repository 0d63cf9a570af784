#include "base/json/value.hpp"

#include <algorithm>

#include "base/json/detail/read_whole.hpp"
#include "base/json/detail/tree_codec.hpp"
#include "base/json/detail/tree_source.hpp"
#include "base/json/writer.hpp"

namespace quor_json {

namespace {
const Value kNull;

template <class O>
auto lower(O& o, std::string_view key) {
  return std::lower_bound(o.begin(), o.end(), key,
                          [](const auto& m, std::string_view k) { return std::string_view(m.first) < k; });
}
}  // namespace

void Value::insert(std::string key, Value v) {
  if (is_null()) v_ = Object{};
  Object* o = as_object();
  if (o == nullptr) return;
  auto it = lower(*o, key);
  if (it != o->end() && it->first == key) {
    it->second = std::move(v);
  } else {
    o->emplace(it, std::move(key), std::move(v));
  }
}

void Value::append_member(std::string key, Value v) {
  if (is_null()) v_ = Object{};
  if (Object* o = as_object()) o->emplace_back(std::move(key), std::move(v));
}

void Value::sort_members() {
  Object* o = as_object();
  if (o == nullptr || o->size() < 2) return;
  auto less = [](const Member& a, const Member& b) { return a.first < b.first; };
  if (!std::is_sorted(o->begin(), o->end(), less)) {
    // Order indices, then move each member once.
    std::vector<std::size_t> order(o->size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [o](std::size_t a, std::size_t b) { return (*o)[a].first < (*o)[b].first; });
    Object sorted;
    sorted.reserve(o->size());
    for (std::size_t i : order) sorted.push_back(std::move((*o)[i]));
    *o = std::move(sorted);
  }
  // Keep the last of each run of equal keys.
  std::size_t out = 0;
  for (std::size_t i = 0; i < o->size(); ++i) {
    if (i + 1 < o->size() && (*o)[i + 1].first == (*o)[i].first) continue;
    if (out != i) (*o)[out] = std::move((*o)[i]);
    ++out;
  }
  o->erase(o->begin() + static_cast<std::ptrdiff_t>(out), o->end());
}

const Value* Value::find(std::string_view key) const {
  const Object* o = as_object();
  if (o == nullptr) return nullptr;
  auto it = lower(*o, key);
  if (it != o->end() && it->first == key) return &it->second;
  return nullptr;
}

const Value& Value::operator[](std::string_view key) const {
  const Value* v = find(key);
  return v != nullptr ? *v : kNull;
}

void Content::push_member(std::string key, Content v) {
  if (is_null()) v_ = Object{};
  if (Object* o = as_object()) o->emplace_back(std::move(key), std::move(v));
}

Result<Value> parse_value(quor_base::ByteView text) {
  return detail::read_whole<Value, detail::TextSource>(text);
}

std::string to_compact_value(const Value& v) {
  StringSink sink;
  {
    Writer w(sink, Layout::Compact);
    Codec<Value>::write(w, v);
  }
  return std::move(sink.out);
}

namespace detail {

template <class Node>
std::string found_of(const Node& v) {
  switch (v.kind()) {
    case Kind::Null:
      return std::string(msg::kFoundNull);
    case Kind::Bool:
      return *v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::Number:
      return found_number(*v.as_number());
    case Kind::String:
      return found_string(*v.as_string());
    case Kind::Array:
      return "sequence";
    case Kind::Object:
      return "map";
  }
  return {};
}

std::string found_text(const Value& v) { return found_of(v); }
std::string found_text(const Content& v) { return found_of(v); }

Value* ValueBuilder::place(Value v) {
  if (stack_.empty()) {
    result = std::move(v);
    return &result;
  }
  Value* top = stack_.back();
  if (auto* a = top->as_array()) {
    a->push_back(std::move(v));
    return &a->back();
  }
  top->insert(key_, std::move(v));
  return const_cast<Value*>(top->find(key_));
}

}  // namespace detail
}  // namespace quor_json
