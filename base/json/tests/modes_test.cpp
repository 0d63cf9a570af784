#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/json/json.hpp"

namespace json = quor_json;

namespace {

struct P {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  friend bool operator==(const P&, const P&) = default;
};
enum class Color : std::uint8_t { Red, Green, Blue };

}  // namespace

template <>
struct quor_base::EnumTable<Color> {
  static constexpr std::array<EnumRow, 3> rows{{{"red", ""}, {"green", ""}, {"blue", ""}}};
};
template <>
struct quor_json::Describe<P> {
  static constexpr auto json = record<P>("P", field<&P::x>("x"), field<&P::y>("y"));
};

namespace {

// Reads the same text three ways: straight from text, through a Value tree
// and through buffered content.
template <class T>
std::array<std::string, 3> three_ways(std::string_view text) {
  std::array<std::string, 3> out;
  auto t = json::read<T>(text);
  out[0] = t ? "<ok>" : t.error().describe();
  auto v = json::parse_value(text);
  if (!v) {
    out[1] = "<no value: " + v.error().describe() + ">";
  } else {
    auto r = json::read_value<T>(*v);
    out[1] = r ? "<ok>" : r.error().describe();
  }
  auto c = json::read<json::Content>(text);
  if (!c) {
    out[2] = "<no content: " + c.error().describe() + ">";
  } else {
    auto r = json::read_content<T>(*c);
    out[2] = r ? "<ok>" : r.error().describe();
  }
  return out;
}

struct Case {
  std::string input;
  std::string text, value, content;
};

void check(const Case& c, const std::array<std::string, 3>& got) {
  SCOPED_TRACE(c.input);
  EXPECT_EQ(got[0], c.text);
  EXPECT_EQ(got[1], c.value);
  EXPECT_EQ(got[2], c.content);
}

TEST(Modes, RecordsDifferWhereTheSourcesDiffer) {
  Case cases[] = {
      {"[1,2,3]", "trailing characters at line 1 column 6", "invalid length 3, expected fewer elements in array",
       "invalid length 3, expected 2 elements in sequence"},
      {"[1]", "invalid length 1, expected struct P with 2 elements at line 1 column 3",
       "invalid length 1, expected struct P with 2 elements", "invalid length 1, expected struct P with 2 elements"},
      // Duplicates: the tree keeps the last, buffered content keeps both.
      {R"({"x":1,"x":2,"y":3})", "duplicate field `x` at line 1 column 10", "<ok>", "duplicate field `x`"},
      // Visit order: sorted keys in the tree, document order elsewhere.
      {R"({"y":"a","x":"b"})", "invalid type: string \"a\", expected u32 at line 1 column 8",
       "invalid type: string \"b\", expected u32", "invalid type: string \"a\", expected u32"},
      {R"({"x":1,"y":2,"z":3})", "unknown field `z`, expected `x` or `y` at line 1 column 16",
       "unknown field `z`, expected `x` or `y`", "unknown field `z`, expected `x` or `y`"},
      {R"({"x":1})", "missing field `y` at line 1 column 7", "missing field `y`", "missing field `y`"},
  };
  for (const auto& c : cases) check(c, three_ways<P>(c.input));
}

TEST(Modes, UnitEnumsDifferWhereTheSourcesDiffer) {
  Case cases[] = {
      {R"({"red":{}})", "invalid type: map, expected unit at line 1 column 7", "invalid type: map, expected unit",
       "<ok>"},
      {"1", "expected value at line 1 column 1", "invalid type: integer `1`, expected string or map",
       "invalid type: integer `1`, expected string or map"},
      {R"({"red":null,"blue":null})", "expected value at line 1 column 12",
       "invalid value: map, expected map with a single key", "invalid value: map, expected map with a single key"},
      {"{}", "expected value at line 1 column 2", "invalid value: map, expected map with a single key",
       "invalid value: map, expected map with a single key"},
      {R"("pink")", "unknown variant `pink`, expected one of `red`, `green`, `blue` at line 1 column 6",
       "unknown variant `pink`, expected one of `red`, `green`, `blue`",
       "unknown variant `pink`, expected one of `red`, `green`, `blue`"},
  };
  for (const auto& c : cases) check(c, three_ways<Color>(c.input));
}

TEST(Modes, FixedArraysNameTheirLength) {
  using A = std::array<std::uint8_t, 2>;
  Case cases[] = {
      {"[1]", "invalid length 1, expected an array of length 2 at line 1 column 3",
       "invalid length 1, expected an array of length 2", "invalid length 1, expected an array of length 2"},
      {"[1,2,3]", "trailing characters at line 1 column 6", "invalid length 3, expected fewer elements in array",
       "invalid length 3, expected 2 elements in sequence"},
      {"{}", "invalid type: map, expected an array of length 2 at line 1 column 0",
       "invalid type: map, expected an array of length 2", "invalid type: map, expected an array of length 2"},
  };
  for (const auto& c : cases) check(c, three_ways<A>(c.input));
  using One = std::array<std::uint8_t, 1>;
  EXPECT_EQ(three_ways<One>("[1,2]")[2], "invalid length 2, expected 1 element in sequence");
}

TEST(Modes, ValueLookupAndEquality) {
  auto v = json::parse_value(R"({"b":[1,2.0,-3],"a":{"k":"v"},"b":[1]})");
  ASSERT_TRUE(v);
  EXPECT_EQ(json::to_compact_value(*v), R"({"a":{"k":"v"},"b":[1]})");
  EXPECT_EQ(*(*v)["a"]["k"].as_string(), "v");
  EXPECT_TRUE((*v)["missing"]["deeper"].is_null());
  EXPECT_TRUE((*v)["b"]["not an object"].is_null());
  // Many members in reverse order, each key twice: sorted, the later wins.
  std::string big = "{";
  for (int i = 999; i >= 0; --i) big += "\"k" + std::to_string(1000 + i) + "\":0,\"k" + std::to_string(1000 + i) + "\":" + std::to_string(i) + ",";
  big.back() = '}';
  auto many = json::parse_value(big);
  ASSERT_TRUE(many);
  ASSERT_EQ(many->as_object()->size(), 1000u);
  EXPECT_EQ(many->as_object()->front().first, "k1000");
  EXPECT_EQ((*many)["k1999"].as_number()->u, 999u);
  EXPECT_EQ((*many)["k1000"].as_number()->u, 0u);
  // 1 and 1.0 are different values.
  EXPECT_NE(*json::parse_value("1"), *json::parse_value("1.0"));
  EXPECT_EQ(*json::parse_value("[1,{\"a\":null}]"), *json::parse_value(" [ 1 , { \"a\" : null } ] "));
}

TEST(Modes, ValuesBuiltInCode) {
  json::Value v = json::Value::object();
  v.insert("id", 1);
  v.insert("neg", -2);
  v.insert("big", std::uint64_t{18446744073709551615u});
  v.insert("half", 0.5);
  v.insert("ok", true);
  v.insert("name", "x");
  json::Value list = json::Value::array();
  list.push_back(nullptr);
  list.push_back(json::Value::object());
  v.insert("list", std::move(list));
  EXPECT_EQ(json::to_compact(v),
            R"({"big":18446744073709551615,"half":0.5,"id":1,"list":[null,{}],"name":"x","neg":-2,"ok":true})");

  // Typed values inside a hand-built document.
  json::StringSink sink;
  {
    json::Writer w(sink, json::Layout::Compact);
    w.begin_object();
    w.key("point");
    json::write(w, P{1, 2});
    w.key("value");
    json::write(w, v["list"]);
    w.key("raw");
    w.raw("[1]");
    w.end_object();
  }
  EXPECT_EQ(sink.out, R"({"point":{"x":1,"y":2},"value":[null,{}],"raw":[1]})");
}

TEST(Modes, ToValueSortsKeysAndNullsNonFinite) {
  P p{3, 4};
  json::Value v = json::to_value(p);
  EXPECT_EQ(json::to_compact_value(v), R"({"x":3,"y":4})");
  auto back = json::read_value<P>(v);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, p);
  std::vector<double> d{1.0, std::nan(""), -std::numeric_limits<double>::infinity()};
  EXPECT_EQ(json::to_compact_value(json::to_value(d)), "[1.0,null,null]");
  json::Value m = json::Value::object();
  for (const char* k : {"z", "\xc3\xa9", "ab", "a", "B"}) m.insert(k, json::Value::u64(1));
  EXPECT_EQ(json::to_compact_value(m), "{\"B\":1,\"a\":1,\"ab\":1,\"z\":1,\"\xc3\xa9\":1}");
  m.insert("a", json::Value("x"));
  EXPECT_EQ(json::to_compact_value(m), "{\"B\":1,\"a\":\"x\",\"ab\":1,\"z\":1,\"\xc3\xa9\":1}");
}

}  // namespace
