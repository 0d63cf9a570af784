// Generic documents whose objects must not repeat a key.
#include <gtest/gtest.h>

#include "base/json/unique_keys.hpp"

namespace {

TEST(UniqueKeys, RepeatsAreRefusedAtAnyDepth) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // empty: accepted, and equal to parse_value's tree
  } cases[] = {
      {"distinct keys in any order", R"({"b":1,"a":[{"x":null,"y":true}],"c":"s"})", ""},
      {"the same key in sibling objects", R"([{"k":1},{"k":2}])", ""},
      {"a scalar", "  7 ", ""},
      {"a repeat with an equal value", R"({"a":1,"a":1})", "duplicate field `a`"},
      {"a repeat inside an array element", R"({"a":[{"n":1,"m":2,"n":3}]})", "duplicate field `n`"},
      {"a repeated escaped key", R"({"\u0061":1,"a":2})", "duplicate field `a`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = quor_json::parse_value_unique_keys(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(v.has_value()) << v.error().describe();
      auto plain = quor_json::parse_value(c.text);
      ASSERT_TRUE(plain.has_value());
      EXPECT_EQ(*v, *plain);
    } else {
      ASSERT_FALSE(v.has_value());
      EXPECT_EQ(v.error().describe(), c.error);
    }
  }
}

TEST(UniqueKeys, WholeInputRulesStayThoseOfTheReader) {
  auto plain = quor_json::parse_value("{} {}");
  auto unique = quor_json::parse_value_unique_keys("{} {}");
  ASSERT_FALSE(plain.has_value());
  ASSERT_FALSE(unique.has_value());
  EXPECT_EQ(unique.error().describe(), plain.error().describe());
}

}  // namespace
