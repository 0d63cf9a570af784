#include "base/det/det.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace det = quor_base::det;
namespace hash = quor_base::hash;

TEST(TotalOrder, SortsEveryClassOfDouble) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double denorm = std::numeric_limits<double>::denorm_min();
  std::vector<double> want{-nan, -inf, -1.5, -denorm, -0.0, 0.0, denorm, 1.5, inf, nan};
  std::vector<double> got{inf, 0.0, nan, -denorm, 1.5, -0.0, -nan, denorm, -inf, -1.5};
  std::sort(got.begin(), got.end(), det::total_order_less);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::signbit(got[i]), std::signbit(want[i]));
    if (std::isnan(want[i])) {
      EXPECT_TRUE(std::isnan(got[i]));
    } else {
      EXPECT_EQ(got[i], want[i]);
    }
  }
  EXPECT_FALSE(det::total_order_less(0.0, 0.0));
  EXPECT_FALSE(det::total_order_less(0.0, -0.0));
}

TEST(Fnv, SeedXorsTheBasis) {
  EXPECT_EQ(det::fnv1a64_seeded("abc", 0), hash::fnv1a64("abc"));
  EXPECT_EQ(det::fnv1a64_seeded("", 7), hash::kFnvOffsetBasis ^ 7);
  EXPECT_EQ(det::fnv1a64_seeded("a", 0), 0xaf63dc4c8601ec8cULL);
}

TEST(SplitMix64, KnownSequence) {
  // Reference outputs of the published generator for seed 1234567.
  det::SplitMix64 g(1234567);
  const std::uint64_t want[] = {6457827717110365317ULL, 3203168211198807973ULL, 9817491932198370423ULL,
                                4593380528125082431ULL, 16408922859458223821ULL};
  for (std::uint64_t w : want) EXPECT_EQ(g.next(), w);
}

TEST(SeededDigest, LittleEndianFieldsThenItem) {
  det::LeBytes b;
  b.u64(0x0102030405060708ULL).u32(9).raw("net");
  EXPECT_EQ(b.bytes(), std::string("\x08\x07\x06\x05\x04\x03\x02\x01\x09\x00\x00\x00net", 15));
  EXPECT_EQ(det::seeded_digest_hex(0x0102030405060708ULL, 9, "net"), hash::sha256_hex(b.bytes()));
  auto raw = det::seeded_digest(1, 2, "x");
  EXPECT_EQ(hash::hex_lower(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size())),
            det::seeded_digest_hex(1, 2, "x"));
}

TEST(Dir4, CodesStepsAndOpposites) {
  EXPECT_EQ(static_cast<int>(det::Dir4::East), 0);
  EXPECT_EQ(static_cast<int>(det::Dir4::South), 3);
  EXPECT_EQ(det::dir4_dx(det::Dir4::West), -1);
  EXPECT_EQ(det::dir4_dy(det::Dir4::North), 1);
  EXPECT_EQ(det::dir4_opposite(det::Dir4::East), det::Dir4::West);
  EXPECT_EQ(det::dir4_opposite(det::Dir4::South), det::Dir4::North);
}
