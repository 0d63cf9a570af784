#include <gtest/gtest.h>

#include "rtl_compiler/preproc/raw.hpp"

namespace raw = quor_rtl_compiler::preproc::raw;

TEST(RawScan, IdentEnd) {
  EXPECT_EQ(raw::ident_end("9abc", 0), 0u);
  EXPECT_EQ(raw::ident_end("a$b c", 0), 3u);
  EXPECT_EQ(raw::ident_end("_x1", 0), 3u);
  EXPECT_EQ(raw::ident_end("ab", 2), 2u);
}

TEST(RawScan, SkipInlineWhiteSpace) {
  EXPECT_EQ(raw::skip_inline_ws("  \t\r\nx", 0), 4u);
  EXPECT_EQ(raw::skip_inline_ws(" /* a\nb */ x", 0), 11u);
  EXPECT_EQ(raw::skip_inline_ws(" /* open", 0), 8u);
  EXPECT_EQ(raw::skip_ws_lines(" \n /**/\n(", 0), 8u);
}

TEST(RawScan, LogicalLineEnd) {
  struct Case {
    const char* name;
    std::string_view text;
    std::size_t want;
  };
  const Case cases[] = {
      {"plain line", "abc\ndef", 3},
      {"no line feed", "abc", 3},
      {"continuation", "a \\\nb\nc", 5},
      {"continuation with carriage return", "a \\\r\nb\nc", 6},
      {"backslash and lone carriage return", "a\\\rb\nc", 4},
      {"slashes inside a string", "\"//x\" y\nz", 7},
      {"unclosed string is an ordinary quote", "\"ab\ncd", 3},
      {"block comment across lines", "a /* x\ny */ b\nc", 13},
      {"unclosed block comment", "a /* x\ny", 8},
      {"line comment", "a // c\nd", 6},
      {"line comment ending in a backslash continues", "a // c\\\nd\ne", 9},
      {"line comment ending in backslash carriage return", "a // c\\\r\nd\ne", 10},
      {"line comment of a lone backslash continues", "//\\\nx", 5},
      {"line comment without a line feed", "a // c", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(raw::logical_line_end(c.text, 0), c.want);
  }
}

TEST(RawScan, SplitArgs) {
  std::string_view t = "(a, (b, c), \"x,y\") tail";
  auto r = raw::split_args(t, 0);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->args, (std::vector<std::string_view>{"a", " (b, c)", " \"x,y\""}));
  EXPECT_EQ(r->end, 18u);

  auto empty = raw::split_args("()", 0);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->args, (std::vector<std::string_view>{""}));

  auto commas = raw::split_args("(,,)", 0);
  ASSERT_TRUE(commas.has_value());
  EXPECT_EQ(commas->args.size(), 3u);

  auto nested = raw::split_args("([a,b], {c,d}, /* , */ e // ,\n)", 0);
  ASSERT_TRUE(nested.has_value());
  EXPECT_EQ(nested->args.size(), 3u);

  EXPECT_FALSE(raw::split_args("(a, b", 0).has_value());
  EXPECT_FALSE(raw::split_args("(", 0).has_value());
  EXPECT_FALSE(raw::split_args("(a /* x)", 0).has_value());
  EXPECT_FALSE(raw::split_args("(a // x)", 0).has_value());
  // A stray closer of another kind takes the depth below the list.
  EXPECT_FALSE(raw::split_args("(a ] b)", 0).has_value());
  auto esc = raw::split_args("(a\\,b)", 0);
  ASSERT_TRUE(esc.has_value());
  EXPECT_EQ(esc->args.size(), 1u);
}
