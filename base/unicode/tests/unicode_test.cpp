#include <gtest/gtest.h>

#include "base/unicode/unicode.hpp"

namespace u = quor_base::unicode;

TEST(Unicode, NormalisationForms) {
  std::string out;
  // "e" + COMBINING ACUTE composes under NFC.
  EXPECT_FALSE(u::is_nfc("e\xCC\x81"));
  ASSERT_TRUE(u::to_nfc("e\xCC\x81", out));
  EXPECT_EQ(out, "\xC3\xA9");
  EXPECT_TRUE(u::is_nfc(out));
  // The "fi" ligature survives NFC but not NFKC.
  EXPECT_TRUE(u::is_nfc("\xEF\xAC\x81"));
  ASSERT_TRUE(u::to_nfkc("\xEF\xAC\x81", out));
  EXPECT_EQ(out, "fi");
  EXPECT_FALSE(u::is_nfc("\xC3"));
  EXPECT_FALSE(u::to_nfkc("\xC3", out));
}

TEST(Unicode, LowerCaseAndWhiteSpace) {
  std::string out;
  ASSERT_TRUE(u::lower_full("ABC\xC3\x89", out));
  EXPECT_EQ(out, "abc\xC3\xA9");
  // Capital I with dot lowers to i + combining dot in the full mapping.
  ASSERT_TRUE(u::lower_full("\xC4\xB0", out));
  EXPECT_EQ(out, "i\xCC\x87");
  EXPECT_TRUE(u::is_white_space(U' '));
  EXPECT_TRUE(u::is_white_space(U'\u00A0'));
  EXPECT_TRUE(u::is_white_space(U'\u2028'));
  EXPECT_FALSE(u::is_white_space(U'\u200B'));
  EXPECT_FALSE(u::is_white_space(U'x'));
}

TEST(Unicode, PrintableAndGraphemeExtend) {
  struct Case {
    char32_t c;
    bool printable;
    bool extend;
  };
  const Case cases[] = {
      {U'a', true, false},        {U' ', true, false},        {U'\t', false, false},
      {U'\u00A0', false, false},  {U'\u200B', false, false},  {U'\u0301', true, true},
      {U'\u2028', false, false},  {U'\uE000', false, false},  {U'\u00E9', true, false},
      {U'\U0010FFFF', false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.c));
    EXPECT_EQ(u::is_printable(c.c), c.printable);
    EXPECT_EQ(u::is_grapheme_extend(c.c), c.extend);
  }
}
