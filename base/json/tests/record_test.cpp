#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json/json.hpp"

namespace json = quor_json;

namespace {

struct P {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  friend bool operator==(const P&, const P&) = default;
};

struct Cancellation {
  std::string cancellation_id;
  std::optional<std::uint64_t> deadline_unix_ms;
  friend bool operator==(const Cancellation&, const Cancellation&) = default;
};

struct Net {
  std::uint32_t id = 0;
  std::optional<std::string> name;
  friend bool operator==(const Net&, const Net&) = default;
};

struct Row {
  std::string label;
  std::int32_t weight = 0;
  double scale = 0.0;
  friend bool operator==(const Row&, const Row&) = default;
};

struct Single {
  std::uint8_t v = 0;
};

struct Bag {
  std::string label;
  std::vector<std::uint32_t> items;
  std::uint32_t count = 0;
  friend bool operator==(const Bag&, const Bag&) = default;
};

enum class Color : std::uint8_t { Red, Green, Blue };
enum class Pair : std::uint8_t { On, Off };

struct Paint {
  Color color = Color::Red;
  std::vector<Color> extra;
  std::map<std::string, std::int64_t> counts;
  friend bool operator==(const Paint&, const Paint&) = default;
};

struct Widths {
  std::uint8_t a = 0;
  std::uint16_t b = 0;
  std::uint32_t c = 0;
  std::uint64_t d = 0;
  std::int32_t e = 0;
  std::int64_t f = 0;
  bool g = false;
  friend bool operator==(const Widths&, const Widths&) = default;
};

}  // namespace

template <>
struct quor_base::EnumTable<Color> {
  static constexpr std::array<EnumRow, 3> rows{{{"red", ""}, {"green", ""}, {"blue", ""}}};
};
template <>
struct quor_base::EnumTable<Pair> {
  static constexpr std::array<EnumRow, 2> rows{{{"on", ""}, {"off", ""}}};
};

template <>
struct quor_json::Describe<P> {
  static constexpr auto json = record<P>("P", field<&P::x>("x"), field<&P::y>("y"));
};
template <>
struct quor_json::Describe<Cancellation> {
  static constexpr auto json = record<Cancellation>("EngineCancellationV1", field<&Cancellation::cancellation_id>("cancellation_id"),
                                                    field<&Cancellation::deadline_unix_ms>("deadline_unix_ms"));
};
template <>
struct quor_json::Describe<Net> {
  static constexpr auto json = record<Net>("Net", field<&Net::id>("id"), field<&Net::name>("name").defaulted());
};
template <>
struct quor_json::Describe<Row> {
  static constexpr auto json = record<Row>("Row", field<&Row::label>("label"), field<&Row::weight>("weight").defaulted(7),
                                           field<&Row::scale>("scale").defaulted(1.5));
};
template <>
struct quor_json::Describe<Bag> {
  static constexpr auto json = record<Bag>("Bag", field<&Bag::label>("label"),
                                           field<&Bag::items>("items").defaulted().omit_empty(),
                                           field<&Bag::count>("count"));
};
template <>
struct quor_json::Describe<Single> {
  static constexpr auto json = record<Single>("ResultDiscriminator", field<&Single::v>("v"));
};
template <>
struct quor_json::Describe<Paint> {
  static constexpr auto json = record<Paint>("Paint", field<&Paint::color>("color"), field<&Paint::extra>("extra"),
                                             field<&Paint::counts>("counts"));
};
template <>
struct quor_json::Describe<Widths> {
  static constexpr auto json =
      record<Widths>("Widths", field<&Widths::a>("a"), field<&Widths::b>("b"), field<&Widths::c>("c"),
                     field<&Widths::d>("d"), field<&Widths::e>("e"), field<&Widths::f>("f"), field<&Widths::g>("g"));
};

namespace {

template <class T>
std::string error_of(std::string_view text) {
  auto r = json::read<T>(text);
  if (r) return "<ok>";
  return r.error().describe();
}

TEST(RecordReading, WorkedExamplesGiveMessageAndPosition) {
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"{\"x\":1,\"y\":2} x", "trailing characters at line 1 column 15"},
      {"{\"y\":2}", "missing field `x` at line 1 column 7"},
      {"[1]", "invalid length 1, expected struct P with 2 elements at line 1 column 3"},
      {"{\"z\":1}", "unknown field `z`, expected `x` or `y` at line 1 column 4"},
      {"{\"z\" :1}", "unknown field `z`, expected `x` or `y` at line 1 column 5"},
      {"{\"x\":\"1\"}", "invalid type: string \"1\", expected u32 at line 1 column 8"},
      {"{\"x\":4294967296}", "invalid value: integer `4294967296`, expected u32 at line 1 column 15"},
      {"{\"x\":}", "expected value at line 1 column 6"},
      {"{\"x\":1,\"x\":2}", "duplicate field `x` at line 1 column 10"},
      {"{\"x\":1.5}", "invalid type: floating point `1.5`, expected u32 at line 1 column 8"},
      {"{\"x\":-0}", "invalid type: floating point `-0.0`, expected u32 at line 1 column 7"},
      {"{\"x\":-1}", "invalid value: integer `-1`, expected u32 at line 1 column 7"},
      {"{\"x\":null}", "invalid type: null, expected u32 at line 1 column 9"},
      {"{\"x\":[1]}", "invalid type: sequence, expected u32 at line 1 column 5"},
      {"{\"x\":1,\"y\":2,}", "trailing comma at line 1 column 14"},
      {"{\"x\":1 \"y\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"x\" 1}", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"x\":1", "EOF while parsing an object at line 1 column 6"},
      {"[1,2,3]", "trailing characters at line 1 column 6"},
      {"[1,2,]", "trailing comma at line 1 column 6"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"\"P\"", "invalid type: string \"P\", expected struct P at line 1 column 3"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{\"x\":1,\"y\":2}{}", "trailing characters at line 1 column 14"},
      {"{\"x\":tru}", "expected ident at line 1 column 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(error_of<P>(c.input), c.expected);
  }
}

TEST(RecordReading, ObjectAndArrayFormsReadTheSameRecord) {
  for (std::string_view text : {"{\"x\":1,\"y\":2}", "{\"y\":2,\"x\":1}", " [ 1 , 2 ] ", "{\n  \"x\": 1,\n  \"y\": 2\n}\n"}) {
    SCOPED_TRACE(text);
    auto r = json::read<P>(text);
    ASSERT_TRUE(r) << r.error().describe();
    EXPECT_EQ(*r, (P{1, 2}));
  }
}

TEST(RecordReading, SingleFieldRecordSaysElement) {
  EXPECT_EQ(error_of<Single>("[]"), "invalid length 0, expected struct ResultDiscriminator with 1 element at line 1 column 2");
}

TEST(RecordReading, OptionalFieldsTakeNullAndAbsenceAlike) {
  auto a = json::read<Cancellation>(R"({"cancellation_id":"c","deadline_unix_ms":null})");
  auto b = json::read<Cancellation>(R"({"cancellation_id":"c"})");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  EXPECT_FALSE(a->deadline_unix_ms);
  // A repeated optional key fails even when the first value was null.
  EXPECT_EQ(error_of<Cancellation>(R"({"cancellation_id":"c","deadline_unix_ms":null,"deadline_unix_ms":1})"),
            "duplicate field `deadline_unix_ms` at line 1 column 65");
  // The array form still needs the element.
  EXPECT_EQ(error_of<Cancellation>(R"(["c"])"),
            "invalid length 1, expected struct EngineCancellationV1 with 2 elements at line 1 column 5");
  EXPECT_EQ(error_of<Cancellation>(R"({"deadline_unix_ms":null,"cancellation_id":null})"),
            "invalid type: null, expected a string at line 1 column 47");
}

TEST(RecordReading, DefaultedFieldsMayBeLeftOffTheEnd) {
  struct Case {
    std::string input;
    Row expected;
  } cases[] = {
      {R"({"label":"a"})", {"a", 7, 1.5}},
      {R"(["a"])", {"a", 7, 1.5}},
      {R"(["a",3])", {"a", 3, 1.5}},
      {R"(["a",3,2])", {"a", 3, 2.0}},
      {R"({"scale":4,"label":"b"})", {"b", 7, 4.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto r = json::read<Row>(c.input);
    ASSERT_TRUE(r) << r.error().describe();
    EXPECT_EQ(*r, c.expected);
  }
  auto net = json::read<Net>("[5]");
  ASSERT_TRUE(net);
  EXPECT_EQ(*net, (Net{5, std::nullopt}));
  EXPECT_EQ(error_of<Row>("[]"), "invalid length 0, expected struct Row with 3 elements at line 1 column 2");
}

TEST(Writing, EmptyListsMarkedOmitEmptyAreLeftOut) {
  const Bag empty{"a", {}, 2};
  EXPECT_EQ(json::to_compact(empty), R"({"label":"a","count":2})");
  EXPECT_EQ(json::to_compact(json::to_value(empty)), R"({"count":2,"label":"a"})");
  EXPECT_EQ(json::to_compact(Bag{"a", {4, 5}, 2}), R"({"label":"a","items":[4,5],"count":2})");
  // The missing key reads back as the empty list; null is still no list.
  auto back = json::read<Bag>(R"({"label":"a","count":2})");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, empty);
  auto listed = json::read<Bag>(R"({"label":"a","items":[],"count":2})");
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed, empty);
  EXPECT_EQ(error_of<Bag>(R"({"label":"a","items":null,"count":2})"),
            "invalid type: null, expected a sequence at line 1 column 25");
}

TEST(RecordReading, IntegerWidthsAreChecked) {
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {"[255,65535,4294967295,18446744073709551615,-2147483648,-9223372036854775808,true]", "<ok>"},
      {"[256,0,0,0,0,0,true]", "invalid value: integer `256`, expected u8 at line 1 column 4"},
      {"[0,65536,0,0,0,0,true]", "invalid value: integer `65536`, expected u16 at line 1 column 8"},
      {"[0,0,0,18446744073709551616,0,0,true]",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 27"},
      {"[0,0,0,0,2147483648,0,true]", "invalid value: integer `2147483648`, expected i32 at line 1 column 19"},
      {"[0,0,0,0,0,9223372036854775808,true]",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 30"},
      {"[0,0,0,0,0,-9223372036854775809,true]",
       "invalid type: floating point `-9.223372036854776e+18`, expected i64 at line 1 column 31"},
      {"[0,0,0,0,0,1e3,true]", "invalid type: floating point `1000.0`, expected i64 at line 1 column 14"},
      {"[0,0,0,0,0,0,1]", "invalid type: integer `1`, expected a boolean at line 1 column 14"},
      {"[0,0,0,0,0,0,nul]", "expected ident at line 1 column 17"},
      {"[01,0,0,0,0,0,true]", "invalid number at line 1 column 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(error_of<Widths>(c.input), c.expected);
  }
}

TEST(RecordReading, UnitEnumsReadStringsAndSingleMemberObjects) {
  auto ok = json::read<Paint>(R"({"color":{"blue":null},"extra":["red",{"green" : null}],"counts":{"b":2,"a":1,"b":3}})");
  ASSERT_TRUE(ok) << ok.error().describe();
  EXPECT_EQ(ok->color, Color::Blue);
  EXPECT_EQ(ok->extra, (std::vector<Color>{Color::Red, Color::Green}));
  EXPECT_EQ(ok->counts, (std::map<std::string, std::int64_t>{{"a", 1}, {"b", 3}}));
  EXPECT_EQ(json::to_compact(*ok), R"({"color":"blue","extra":["red","green"],"counts":{"a":1,"b":3}})");

  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {R"({"color":"Red","extra":[],"counts":{}})",
       "unknown variant `Red`, expected one of `red`, `green`, `blue` at line 1 column 14"},
      {R"({"color":{"red":null,"blue":null}})", "expected value at line 1 column 21"},
      {R"({"color":{}})", "expected value at line 1 column 11"},
      {R"({"color":3})", "expected value at line 1 column 10"},
      {R"({"color":null})", "expected value at line 1 column 10"},
      {R"({"color":{"red":1}})", "invalid type: integer `1`, expected unit at line 1 column 17"},
      {R"({"color":{"red":{}}})", "invalid type: map, expected unit at line 1 column 16"},
      {R"({"color":{5:null}})", "key must be a string at line 1 column 11"},
      {R"({"color":"red","extra":"red"})", "invalid type: string \"red\", expected a sequence at line 1 column 28"},
      {R"({"color":"red","extra":[],"counts":[]})", "invalid type: sequence, expected a map at line 1 column 35"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(error_of<Paint>(c.input), c.expected);
  }
}

TEST(RecordReading, TwoNameEnumListsUseOr) {
  EXPECT_EQ(error_of<Pair>("\"x\""), "unknown variant `x`, expected `on` or `off` at line 1 column 3");
}

TEST(RecordReading, ListsReportTheInnerElementType) {
  using Deep = std::vector<std::vector<std::vector<std::uint8_t>>>;
  EXPECT_EQ(error_of<Deep>("[[[[]]]]"), "invalid type: sequence, expected u8 at line 1 column 3");
}

TEST(Writing, CanonicalBytesAndIdentity) {
  Cancellation c{"job-1", std::nullopt};
  EXPECT_EQ(json::to_compact(c), R"({"cancellation_id":"job-1"})");
  c.deadline_unix_ms = 0;
  EXPECT_EQ(json::to_compact(c), R"({"cancellation_id":"job-1","deadline_unix_ms":0})");
  EXPECT_EQ(json::content_sha256(c), quor_base::hash::sha256_hex(json::to_compact(c)));

  auto from_null = json::read<Cancellation>("{\n  \"deadline_unix_ms\": null,\n  \"cancellation_id\": \"job-1\"\n}");
  ASSERT_TRUE(from_null);
  Cancellation bare{"job-1", std::nullopt};
  EXPECT_EQ(json::content_sha256(*from_null), json::content_sha256(bare));
  EXPECT_NE(json::content_sha256(bare), quor_base::hash::sha256_hex(json::to_compact(bare) + "\n"));
}

TEST(Writing, EscapesOnlyWhatTheCanonicalTableSays) {
  Cancellation c{std::string("a\x1f\x7f/\xc3\xa9\"\\\b\f\n\r\t\x0b\x00z", 16), std::nullopt};
  EXPECT_EQ(json::to_compact(c), std::string("{\"cancellation_id\":\"a\\u001f\x7f/\xc3\xa9\\\"\\\\\\b\\f\\n\\r\\t\\u000b\\u0000z\"}"));
  auto back = json::read<Cancellation>(json::to_compact(c));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, c);
}

TEST(Writing, IndentedLayout) {
  Paint p{Color::Green, {}, {{"k", -1}}};
  EXPECT_EQ(json::to_indented(p), "{\n  \"color\": \"green\",\n  \"extra\": [],\n  \"counts\": {\n    \"k\": -1\n  }\n}");
}

TEST(Identity, ReadExactRefusesAnythingButCanonicalBytes) {
  EXPECT_TRUE(json::read_exact<P>(R"({"x":1,"y":2})"));
  for (std::string_view text : {R"({"y":2,"x":1})", "{\"x\":1, \"y\":2}", "[1,2]", "{\"x\":1,\"y\":2}\n"}) {
    SCOPED_TRACE(text);
    auto r = json::read_exact<P>(text);
    ASSERT_FALSE(r);
    EXPECT_TRUE(std::holds_alternative<json::NotCanonical>(r.error()));
  }
}

TEST(RecordReading, EscapesDecodeInValuesAndKeys) {
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {R"("\u00e9\u00E9")", "\xc3\xa9\xc3\xa9"},
      {R"("\uD83D\uDE00")", "\xf0\x9f\x98\x80"},
      {R"("a\/b\"c\\d\b\f\n\r\t")", "a/b\"c\\d\b\f\n\r\t"},
      {R"("\u0000")", std::string(1, '\0')},
      {"\"\xe2\x82\xac plain\"", "\xe2\x82\xac plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto r = json::read<std::string>(c.input);
    ASSERT_TRUE(r) << r.error().describe();
    EXPECT_EQ(*r, c.expected);
  }
  // Keys are compared after unescaping.
  auto p = json::read<P>(R"({"\u0078":1,"y":2})");
  ASSERT_TRUE(p) << p.error().describe();
  EXPECT_EQ(*p, (P{1, 2}));
  EXPECT_EQ(error_of<P>(R"({"x":1,"\u0078":2})"), "duplicate field `x` at line 1 column 15");
  EXPECT_EQ(error_of<P>("{\"X\":1}"), "unknown field `X`, expected `x` or `y` at line 1 column 4");
  EXPECT_EQ(error_of<P>("{\"x\xff\":1}"), "invalid unicode code point at line 1 column 5");
}

}  // namespace
