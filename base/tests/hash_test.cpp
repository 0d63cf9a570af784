#include <gtest/gtest.h>

#include <string>

#include "base/hash/sha256.hpp"

namespace h = quor_base::hash;

TEST(Sha256, MatchesStandardVectors) {
  struct Case {
    std::string input;
    const char* hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 20));
    EXPECT_EQ(h::sha256_hex(c.input), c.hex);
    h::Sha256Stream s;
    // Feed in uneven pieces: the stream must agree with the one-shot digest.
    for (std::size_t i = 0; i < c.input.size(); i += 7777) s.update(std::string_view(c.input).substr(i, 7777));
    EXPECT_EQ(s.finish_hex(), c.hex);
  }
}

TEST(Sha256, HexRulesAreLowercaseOnly) {
  EXPECT_EQ(h::hex_lower(std::string(32, '\0')), std::string(64, '0'));
  EXPECT_EQ(h::hex_lower("\xAB\x01"), "ab01");
  EXPECT_TRUE(h::is_lower_sha256_hex(std::string(64, 'a')));
  EXPECT_FALSE(h::is_lower_sha256_hex(std::string(64, 'A')));
  EXPECT_FALSE(h::is_lower_sha256_hex(std::string(63, 'a')));
  EXPECT_FALSE(h::is_lower_sha256_hex(std::string(65, 'a')));
  EXPECT_FALSE(h::is_lower_sha256_hex(std::string(63, 'a') + "g"));
}

TEST(Fnv1a64, KnownValues) {
  EXPECT_EQ(h::fnv1a64(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(h::fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(h::fnv1a64("foobar"), 0x85944171f73967e8ULL);
}

TEST(FramedSha256, LengthOrderChangesTheDigest) {
  h::FramedSha256 le(h::FramedSha256::Lengths::Little);
  le.field("a", "b");
  h::FramedSha256 be(h::FramedSha256::Lengths::Big);
  be.field("a", "b");
  std::string le_bytes = std::string("\x01\0\0\0\0\0\0\0", 8) + "a" + std::string("\x01\0\0\0\0\0\0\0", 8) + "b";
  std::string be_bytes = std::string("\0\0\0\0\0\0\0\x01", 8) + "a" + std::string("\0\0\0\0\0\0\0\x01", 8) + "b";
  EXPECT_EQ(le.finish_hex(), h::sha256_hex(le_bytes));
  EXPECT_EQ(be.finish_hex(), h::sha256_hex(be_bytes));
}
