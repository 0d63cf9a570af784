#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base/io/io.hpp"
#include "base/num/checked.hpp"
#include "base/text/text.hpp"

namespace io = quor_base::io;
namespace num = quor_base::num;
namespace text = quor_base::text;

namespace {
// Writes bytes into a pipe and returns the read end.
int pipe_with(const std::string& bytes) {
  int p[2];
  EXPECT_EQ(pipe(p), 0);
  EXPECT_EQ(write(p[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(p[1]);
  return p[0];
}
}  // namespace

TEST(ReadFdBounded, LimitIsInclusive) {
  int fd = pipe_with("12345");
  auto ok = io::read_fd_bounded(fd, 5);
  close(fd);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, "12345");

  fd = pipe_with("123456");
  auto big = io::read_fd_bounded(fd, 5);
  close(fd);
  ASSERT_FALSE(big.has_value());
  EXPECT_EQ(big.error().fault, io::ReadFault::TooLarge);
}

TEST(ReadFdBounded, ReportsOsErrors) {
  auto r = io::read_fd_bounded(-1, 10);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().fault, io::ReadFault::Io);
  EXPECT_EQ(r.error().os_error, EBADF);
}

TEST(IsBlank, VerticalTabIsNotBlank) {
  EXPECT_TRUE(io::is_blank(""));
  EXPECT_TRUE(io::is_blank(" \t\r\n\f"));
  EXPECT_FALSE(io::is_blank("\v"));
  EXPECT_FALSE(io::is_blank(" x "));
}

TEST(Utf8, ValidityTable) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"ascii", "hello", true},
      {"two byte", "\xC3\xA9", true},
      {"max scalar", "\xF4\x8F\xBF\xBF", true},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above max", "\xF4\x90\x80\x80", false},
      {"truncated", "\xE2\x82", false},
      {"lone continuation", "\x80", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::valid_utf8(c.bytes), c.valid);
  }
}

TEST(Utf8, LossyReplacesEachMaximalSubpart) {
  EXPECT_EQ(text::lossy_utf8("a\xE2\x82z"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(text::lossy_utf8("\x80\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(text::lossy_utf8("\xC3\xA9"), "\xC3\xA9");
}

TEST(Utf8, DecodesOneCodePointAtATime) {
  struct Case {
    const char* bytes;
    char32_t value;
    std::size_t length;
  };
  const Case cases[] = {
      {"a", U'a', 1},
      {"\xC3\xA9x", U'\u00E9', 2},
      {"\xE2\x80\xA8", U'\u2028', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xE2\x82z", U'\uFFFD', 2},   // truncated: the maximal subpart
      {"\x80\x80", U'\uFFFD', 1},
      {"\xED\xA0\x80", U'\uFFFD', 1},   // a surrogate is never decoded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const text::CodePoint cp = text::decode_utf8_at(c.bytes, 0);
    EXPECT_EQ(cp.value, c.value);
    EXPECT_EQ(cp.length, c.length);
  }
}

TEST(Text, IdentifierAndPrintableRules) {
  EXPECT_TRUE(text::is_contract_identifier("job-1.a:b_c+d"));
  EXPECT_FALSE(text::is_contract_identifier(""));
  EXPECT_FALSE(text::is_contract_identifier("a b"));
  EXPECT_TRUE(text::is_contract_identifier(std::string(256, 'a')));
  EXPECT_FALSE(text::is_contract_identifier(std::string(257, 'a')));
  EXPECT_FALSE(text::is_contract_identifier("a+b", 128, "-._"));
  EXPECT_TRUE(text::is_printable_text("caf\xC3\xA9"));
  EXPECT_FALSE(text::is_printable_text("a\x7F"));
  EXPECT_FALSE(text::is_printable_text("a\tb"));
  EXPECT_EQ(text::utf16_units("a\xC3\xA9\xF0\x9F\x98\x80"), 4u);
}

TEST(Checked, OverflowIsReportedNotWrapped) {
  EXPECT_EQ(num::add<std::uint32_t>(4294967295u, 0u), 4294967295u);
  EXPECT_FALSE(num::add<std::uint32_t>(4294967295u, 1u).has_value());
  EXPECT_FALSE(num::mul<std::int64_t>(INT64_MAX, 2).has_value());
  EXPECT_EQ(num::add_saturating<std::int32_t>(INT32_MIN, -1), INT32_MIN);
  EXPECT_FALSE((num::narrow<std::uint8_t>(256).has_value()));
  EXPECT_EQ((num::narrow<std::uint8_t>(255)), 255);
}

TEST(Checked, Int128DecimalRoundTrip) {
  num::i128 min = static_cast<num::i128>(static_cast<num::u128>(1) << 127);
  EXPECT_EQ(num::to_decimal(min), "-170141183460469231731687303715884105728");
  EXPECT_EQ(num::parse_i128("-170141183460469231731687303715884105728"), min);
  EXPECT_FALSE(num::parse_i128("170141183460469231731687303715884105728").has_value());
  EXPECT_EQ(num::to_decimal(static_cast<num::u128>(0)), "0");
  EXPECT_FALSE(num::parse_u128("").has_value());
  EXPECT_FALSE(num::parse_u128("1x").has_value());
}
