#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "base/json/json.hpp"

namespace json = quor_json;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Floats, FourStyles) {
  struct Case {
    double x;
    json::FloatStyle style;
    std::string expected;
  } cases[] = {
      {2.0, json::FloatStyle::Json, "2.0"},
      {1e6, json::FloatStyle::Json, "1000000.0"},
      {0.000123, json::FloatStyle::Json, "0.000123"},
      {1e15, json::FloatStyle::Json, "1000000000000000.0"},
      {1e16, json::FloatStyle::Json, "1e+16"},
      {1.5e-7, json::FloatStyle::Json, "1.5e-7"},
      {2.5e20, json::FloatStyle::Json, "2.5e+20"},
      {5e-324, json::FloatStyle::Json, "5e-324"},
      {1e-5, json::FloatStyle::Json, "0.00001"},
      {1e-6, json::FloatStyle::Json, "1e-6"},
      {0.1 + 0.2, json::FloatStyle::Json, "0.30000000000000004"},
      {DBL_MAX, json::FloatStyle::Json, "1.7976931348623157e+308"},
      {1.0 / 3.0, json::FloatStyle::Json, "0.3333333333333333"},
      {193.0, json::FloatStyle::Json, "193.0"},
      {0.0, json::FloatStyle::Json, "0.0"},
      {-0.0, json::FloatStyle::Json, "-0.0"},
      {-42.5, json::FloatStyle::Json, "-42.5"},
      {std::nan(""), json::FloatStyle::Json, "null"},
      {kInf, json::FloatStyle::Json, "null"},
      {1e-9, json::FloatStyle::Plain, "0.000000001"},
      {1.0, json::FloatStyle::Plain, "1"},
      {0.001, json::FloatStyle::Plain, "0.001"},
      {300.0, json::FloatStyle::Plain, "300"},
      {0.25, json::FloatStyle::Plain, "0.25"},
      {4.2, json::FloatStyle::Plain, "4.2"},
      {1e20, json::FloatStyle::Plain, "100000000000000000000"},
      {0.0, json::FloatStyle::Plain, "0"},
      {-0.0, json::FloatStyle::Plain, "-0"},
      {std::nan(""), json::FloatStyle::Plain, "NaN"},
      {kInf, json::FloatStyle::Plain, "inf"},
      {-kInf, json::FloatStyle::Plain, "-inf"},
      {1.0, json::FloatStyle::General, "1.0"},
      {1e-5, json::FloatStyle::General, "1e-5"},
      {1e-4, json::FloatStyle::General, "0.0001"},
      {2.5e16, json::FloatStyle::General, "2.5e16"},
      {123.5, json::FloatStyle::General, "123.5"},
      {0.0, json::FloatStyle::General, "0.0"},
      {-kInf, json::FloatStyle::General, "-inf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(json::format_double(c.x, c.style), c.expected);
  }
}

TEST(Floats, FixedDecimalsRoundTheExactBinaryValue) {
  struct Case {
    double x;
    int decimals;
    std::string expected;
  } cases[] = {
      {0.125, 2, "0.12"}, {2.5, 0, "2"},        {3.5, 0, "4"},       {1.0, 4, "1.0000"},
      {0.1, 6, "0.100000"}, {3.14159, 3, "3.142"}, {-0.0005, 3, "-0.001"}, {1e21, 1, "1000000000000000000000.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    std::string out;
    json::append_fixed(out, c.x, c.decimals);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(Floats, JsonStyleReadsBackBitForBit) {
  std::mt19937_64 rng(20261217);
  int checked = 0;
  for (int k = 0; k < 200000; ++k) {
    double x = std::bit_cast<double>(rng());
    if (!std::isfinite(x)) continue;
    std::string text = json::format_double(x, json::FloatStyle::Json);
    auto back = json::read<double>(text);
    ASSERT_TRUE(back) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(x)) << text;
    ++checked;
  }
  EXPECT_GT(checked, 190000);
}

TEST(Floats, F64FieldsTakeAnyNumber) {
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {"2", "2.0"},
      {"-7", "-7.0"},
      {"1e-400", "0.0"},
      {"1e400", "number out of range at line 1 column 5"},
      {"\"1\"", "invalid type: string \"1\", expected f64 at line 1 column 3"},
      {"null", "invalid type: null, expected f64 at line 1 column 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto r = json::read<double>(c.input);
    EXPECT_EQ(r ? json::to_compact(*r) : r.error().describe(), c.expected);
  }
}

}  // namespace
