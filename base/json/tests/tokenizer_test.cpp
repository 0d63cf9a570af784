#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/json/json.hpp"
#include "base/json/tests/mutated_documents.hpp"

namespace json = quor_json;

namespace {
struct Open {
  std::uint8_t a = 0;
};
}  // namespace

template <>
struct quor_json::Describe<Open> {
  static constexpr auto json = record<Open>("Open", field<&Open::a>("a")).skip_unknown();
};

namespace {

std::string outcome(std::string_view text) {
  auto r = json::parse_value(text);
  if (r) return "<ok>";
  return r.error().describe();
}

TEST(Tokenizer, MessagesAndPositions) {
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"\n\n", "EOF while parsing a value at line 3 column 0"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"\f{}", "expected value at line 1 column 1"},
      {"\n\n  x", "expected value at line 3 column 3"},
      {"+1", "expected value at line 1 column 1"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[\n1,\n]", "trailing comma at line 3 column 1"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\\x\"", "invalid escape at line 1 column 4"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\uD800x\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 5"},
      {"\"\\uD83D\\uDE00\xc3\xa9\\/\"", "<ok>"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1ex", "invalid number at line 1 column 3"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "invalid number at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 5"},
      {"1.7976931348623159e308", "number out of range at line 1 column 22"},
      {"1e-400", "<ok>"},
      {"-0", "<ok>"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"nul1", "expected ident at line 1 column 4"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{}\n{}", "trailing characters at line 2 column 1"},
      {"{} ,", "trailing characters at line 1 column 4"},
      {std::string(127, '[') + std::string(127, ']'), "<ok>"},
      {std::string(128, '[') + std::string(128, ']'), "recursion limit exceeded at line 1 column 128"},
      {std::string(127, '[') + "{}" + std::string(127, ']'), "recursion limit exceeded at line 1 column 128"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 40));
    EXPECT_EQ(outcome(c.input), c.expected);
  }
}

TEST(Tokenizer, ErrorKindsSeparateSyntaxEofAndData) {
  struct Case {
    std::string input;
    json::ErrorKind kind;
  } cases[] = {
      {"", json::ErrorKind::Eof},
      {"\"ab", json::ErrorKind::Eof},
      {"[1,", json::ErrorKind::Eof},
      {"[1,]", json::ErrorKind::Syntax},
      {"1 2", json::ErrorKind::Syntax},
      {std::string(128, '['), json::ErrorKind::Syntax},
      {"\"a\", 1", json::ErrorKind::Syntax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto r = json::parse_value(c.input);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, c.kind);
  }
  auto typed = json::read<std::uint8_t>("300");
  ASSERT_FALSE(typed);
  EXPECT_EQ(typed.error().kind, json::ErrorKind::Data);
  // A surplus array-form element counts as syntax.
  auto surplus = json::read<std::array<std::uint8_t, 1>>("[1,2]");
  ASSERT_FALSE(surplus);
  EXPECT_EQ(surplus.error().kind, json::ErrorKind::Syntax);
  EXPECT_EQ(surplus.error().describe(), "trailing characters at line 1 column 4");
}

TEST(Tokenizer, NumbersAreClassifiedLikeTheWholeSystem) {
  struct Case {
    std::string input;
    json::Number::Kind kind;
    std::string text;  // compact rewrite
  } cases[] = {
      {"0", json::Number::Kind::U64, "0"},
      {"18446744073709551615", json::Number::Kind::U64, "18446744073709551615"},
      {"18446744073709551616", json::Number::Kind::F64, "1.8446744073709552e+19"},
      {"-1", json::Number::Kind::I64, "-1"},
      {"-9223372036854775808", json::Number::Kind::I64, "-9223372036854775808"},
      {"-9223372036854775809", json::Number::Kind::F64, "-9.223372036854776e+18"},
      {"-0", json::Number::Kind::F64, "-0.0"},
      {"1.0", json::Number::Kind::F64, "1.0"},
      {"1e3", json::Number::Kind::F64, "1000.0"},
      {"1E-2", json::Number::Kind::F64, "0.01"},
      {"1e-400", json::Number::Kind::F64, "0.0"},
      {"-2.4e-324", json::Number::Kind::F64, "-0.0"},
      {"0.1e1", json::Number::Kind::F64, "1.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto r = json::parse_value(c.input);
    ASSERT_TRUE(r) << r.error().describe();
    ASSERT_NE(r->as_number(), nullptr);
    EXPECT_EQ(r->as_number()->kind, c.kind);
    EXPECT_EQ(json::to_compact_value(*r), c.text);
  }
}

TEST(Tokenizer, WideIntegersUseTheirOwnScanner) {
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {"-170141183460469231731687303715884105728", "-170141183460469231731687303715884105728"},
      {"170141183460469231731687303715884105727", "170141183460469231731687303715884105727"},
      {"-0", "0"},
      {"170141183460469231731687303715884105728", "number out of range at line 1 column 39"},
      {"\"1\"", "invalid number at line 1 column 1"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "invalid number at line 1 column 1"},
      {"1.5", "trailing characters at line 1 column 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto r = json::read<__int128>(c.input);
    EXPECT_EQ(r ? json::to_compact(*r) : r.error().describe(), c.expected);
  }
  auto u = json::read<unsigned __int128>("340282366920938463463374607431768211455");
  ASSERT_TRUE(u);
  EXPECT_EQ(json::to_compact(*u), "340282366920938463463374607431768211455");
  EXPECT_FALSE(json::read<unsigned __int128>("-1"));
}

TEST(Tokenizer, IgnoredValuesAreSkippedWithoutDepthLimitOrUtf8Check) {
  std::string deep = std::string(5000, '[') + std::string(5000, ']');
  EXPECT_EQ(outcome(deep), "recursion limit exceeded at line 1 column 128");
  std::string doc = "{\"skip\":" + deep + ",\"a\":7,\"bad\":\"\xff\",\"skip\":{\"k\":[1,{}]}}";
  auto r = json::read<Open>(doc);
  ASSERT_TRUE(r) << r.error().describe();
  EXPECT_EQ(r->a, 7);
  // Skipped values still follow the grammar, and escapes are checked.
  EXPECT_EQ(json::read<Open>("{\"a\":1,\"s\":[1,]}").error().describe(), "trailing comma at line 1 column 15");
  EXPECT_EQ(json::read<Open>("{\"a\":1,\"s\":\"\\q\"}").error().describe(), "invalid escape at line 1 column 14");
  EXPECT_EQ(json::read<Open>("{\"a\":1,\"s\":\"\x02\"}").error().describe(),
            "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 13");
  // A declared key seen twice still fails.
  EXPECT_EQ(json::read<Open>("{\"a\":1,\"a\":1}").error().describe(), "duplicate field `a` at line 1 column 10");
  // Numbers and keys under an ignored key: the syntax is checked, the value
  // is not converted, and keys are not checked for UTF-8.
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {R"({"s":1e400,"a":1})", "<ok>"},
      {R"({"s":[12345678901234567890123,-0,0.5,1E+2,7],"a":1})", "<ok>"},
      {"{\"s\":{\"\xff\":1,\"k\\u0041\":{}},\"a\":1}", "<ok>"},
      {R"({"s":01,"a":1})", "invalid number at line 1 column 7"},
      {R"({"s":1.,"a":1})", "invalid number at line 1 column 8"},
      {R"({"s":12x,"a":1})", "expected `,` or `}` at line 1 column 8"},
      {R"({"s":12)", "EOF while parsing an object at line 1 column 7"},
      {R"({"s":5])", "expected `,` or `}` at line 1 column 7"},
      {R"({"s":{"k":1 "a":1}})", "expected `,` or `}` at line 1 column 13"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto o = json::read<Open>(c.input);
    EXPECT_EQ(o ? "<ok>" : o.error().describe(), c.expected);
  }
}

}  // namespace

namespace {

// Random edits of valid documents: the reader never crashes, every failure
// has a position inside the input, and whatever it accepts rewrites to a
// fixed point.
TEST(Tokenizer, MutatedDocumentsFailCleanlyOrRoundTrip) {
  const std::string seeds[] = {
      R"({"a":[1,-2,3.5e-3,true,false,null],"b":{"c":"d\u00e9\n","e":[]},"f":-0,"g":18446744073709551616})",
      R"([{"op":"mux","s":{"net":1}},["x",1,{"y":[[[]]]}],"\ud83d\ude00",1e400])",
      "{\"k\":\"\xc3\xa9\",\"n\":[0.1,2E+3,-9223372036854775808]}",
  };
  const char alphabet[] = "{}[],:\"\\-+.eE0123456789tfnul \n\t\x01\xff\xc3";
  quor_json_test::MutatedDocuments docs(88172645463325252ULL, std::string_view(alphabet, sizeof alphabet - 1));
  int accepted = 0;
  for (int round = 0; round < 30000; ++round) {
    std::string doc = docs.next(seeds);
    auto v = json::parse_value(doc);
    if (!v) {
      ASSERT_TRUE(v.error().position) << doc;
      std::uint64_t lines = 1 + static_cast<std::uint64_t>(std::count(doc.begin(), doc.end(), '\n'));
      ASSERT_LE(v.error().position->line, lines) << doc;
      ASSERT_LE(v.error().position->column, doc.size()) << doc;
      continue;
    }
    ++accepted;
    std::string once = json::to_compact_value(*v);
    auto again = json::parse_value(once);
    ASSERT_TRUE(again) << once;
    ASSERT_EQ(json::to_compact_value(*again), once);
    auto content = json::read<json::Content>(doc);
    ASSERT_TRUE(content) << doc;
  }
  EXPECT_GT(accepted, 100);
}

}  // namespace
