#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eda_artifacts/layout_ir/geometry.hpp"

namespace {

using quor_eda_artifacts::layout_ir::DbuPointV0;
using quor_eda_artifacts::layout_ir::DbuRectV0;

std::string point_message(std::string_view text) {
  auto r = quor_json::read<DbuPointV0>(text);
  return r ? "<ok>" : r.error().message;
}

TEST(LayoutGeometry, WritesCompactMembersInOrder) {
  EXPECT_EQ(quor_json::to_compact(DbuPointV0{3, -7}), R"({"x":3,"y":-7})");
  EXPECT_EQ(quor_json::to_compact(DbuRectV0{0, 0, 100, 50}), R"({"x_min":0,"y_min":0,"x_max":100,"y_max":50})");
  EXPECT_EQ(quor_json::to_compact(std::vector<DbuRectV0>{}), "[]");
}

TEST(LayoutGeometry, SmallestCoordinateRoundTrips) {
  const DbuPointV0 p{INT64_MIN, INT64_MAX};
  auto back = quor_json::read<DbuPointV0>(quor_json::to_compact(p));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, p);
}

TEST(LayoutGeometry, ReadsEitherFormAndRefusesMalformedPoints) {
  struct Case {
    const char* input;
    const char* message;
  };
  const Case cases[] = {
      {R"({"y":2,"x":1})", "<ok>"},
      {"[1,2]", "<ok>"},
      {"[1]", "invalid length 1, expected struct DbuPointV0 with 2 elements"},
      {"[1,2,3]", "trailing characters"},
      {R"({"x":1})", "missing field `y`"},
      {R"({"x":1,"y":2,"z":3})", "unknown field `z`, expected `x` or `y`"},
      {R"({"x":1.0,"y":2})", "invalid type: floating point `1.0`, expected i64"},
      {R"({"x":-0,"y":2})", "invalid type: floating point `-0.0`, expected i64"},
      {R"({"x":9223372036854775808,"y":2})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"x":1,"x":1,"y":2})", "duplicate field `x`"},
      {R"("p")", "invalid type: string \"p\", expected struct DbuPointV0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(point_message(c.input), c.message);
  }
}

TEST(LayoutGeometry, InvertedRectanglesReadAndValueTreesSortMembers) {
  auto r = quor_json::read<DbuRectV0>(R"({"x_min":10,"y_min":0,"x_max":5,"y_max":1})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->x_min, 10);
  const auto v = quor_json::to_value(DbuRectV0{1, 2, 3, 4});
  EXPECT_EQ(quor_json::to_compact(v), R"({"x_max":3,"x_min":1,"y_max":4,"y_min":2})");
  auto back = quor_json::read_value<DbuRectV0>(v);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, (DbuRectV0{1, 2, 3, 4}));
}

}  // namespace
