#include "physical_local_runner/two_pin_manhattan_route.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/hash/sha256.hpp"

namespace pr = quor_physical_local_runner;
namespace json = quor_json;
using pr::PhysicalTwoPinManhattanRouteError;
using pr::PhysicalTwoPinManhattanRouteInputV0;
using pr::PhysicalTwoPinManhattanRouteV0;
using Error = PhysicalTwoPinManhattanRouteError;

namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

PhysicalTwoPinManhattanRouteInputV0 grid(std::vector<pr::PhysicalTwoPinManhattanRouteNetInputV0> nets,
                                         pr::DbuRectV0 bounds = {0, 0, 10, 10}) {
  return {bounds, std::move(nets)};
}

PhysicalTwoPinManhattanRouteV0 routed(PhysicalTwoPinManhattanRouteInputV0 in) {
  auto doc = PhysicalTwoPinManhattanRouteV0::materialize(std::move(in));
  EXPECT_TRUE(doc.has_value());
  return *doc;
}

}  // namespace

TEST(TwoPinManhattanRoute, LaysHorizontalThenVerticalSegments) {
  auto doc = routed(grid({{"n1", {1, 2}, {4, 7}}, {"n2", {5, 5}, {2, 5}}, {"n3", {3, 1}, {3, 0}}, {"n4", {6, 6}, {6, 6}}}));
  ASSERT_EQ(doc.routes.size(), 4u);
  using Seg = pr::PhysicalTwoPinManhattanRouteSegmentV0;
  EXPECT_EQ(doc.routes[0].segments, (std::vector<Seg>{{{1, 2}, {4, 2}, 3}, {{4, 2}, {4, 7}, 5}}));
  EXPECT_EQ(doc.routes[0].manhattan_length_dbu, 8u);
  EXPECT_EQ(doc.routes[1].segments, (std::vector<Seg>{{{5, 5}, {2, 5}, 3}}));
  EXPECT_EQ(doc.routes[2].segments, (std::vector<Seg>{{{3, 1}, {3, 0}, 1}}));
  EXPECT_TRUE(doc.routes[3].segments.empty());
  EXPECT_EQ(doc.routes[3].manhattan_length_dbu, 0u);
  EXPECT_EQ(doc.total_manhattan_length_dbu, 12u);
  EXPECT_EQ(doc.requested_net_order, (std::vector<std::string>{"n1", "n2", "n3", "n4"}));
}

TEST(TwoPinManhattanRoute, WritesTheExactDocument) {
  auto doc = routed(grid({{"b", {1, 2}, {4, 7}}, {"a", {0, 0}, {0, 0}}}));
  const std::string input =
      R"({"grid_bounds":{"x_min":0,"y_min":0,"x_max":10,"y_max":10},"nets":[{"net_id":"b","source":{"x":1,"y":2},"sink":{"x":4,"y":7}},{"net_id":"a","source":{"x":0,"y":0},"sink":{"x":0,"y":0}}]})";
  const std::string flags_false =
      R"("obstacle_authority":false,"congestion_authority":false,"capacity_authority":false,"layer_authority":false,"via_authority":false,"multi_pin_authority":false,"detailed_routing_authority":false,"drc_authority":false,"timing_authority":false,"signoff_authority":false,"external_tool_authority":false,"cloud_execution_authority":false,"publication_authority":false)";
  const std::string expected =
      R"({"schema":"tessavirn.physical.local-two-pin-manhattan-route.v0","algorithm_id":"horizontal_then_vertical_two_pin_manhattan","algorithm_version":"0","execution_performed":true,"execution_scope":"local_in_process_two_pin_horizontal_then_vertical","authority":{)" +
      flags_false + R"(},"requested_input":)" + input + R"(,"requested_net_order":["b","a"],"requested_input_sha256":")" +
      quor_base::hash::sha256_hex(input) +
      R"(","routes":[{"net_id":"b","source":{"x":1,"y":2},"sink":{"x":4,"y":7},"segments":[{"start":{"x":1,"y":2},"end":{"x":4,"y":2},"length_dbu":3},{"start":{"x":4,"y":2},"end":{"x":4,"y":7},"length_dbu":5}],"manhattan_length_dbu":8},{"net_id":"a","source":{"x":0,"y":0},"sink":{"x":0,"y":0},"segments":[],"manhattan_length_dbu":0}],"total_manhattan_length_dbu":8})";
  EXPECT_EQ(doc.to_json_bytes(), expected);
  EXPECT_EQ(routed(doc.requested_input).to_json_bytes(), expected);
}

TEST(TwoPinManhattanRoute, RefusesInputsInCheckOrder) {
  struct Case {
    const char* name;
    PhysicalTwoPinManhattanRouteInputV0 input;
    Error expected;
  };
  std::vector<pr::PhysicalTwoPinManhattanRouteNetInputV0> too_many;
  for (int i = 0; i < 4097; ++i) too_many.push_back({"n" + std::to_string(i), {0, 0}, {1, 1}});
  const std::vector<Case> cases = {
      {"flat grid and no nets", grid({}, {0, 0, 0, 10}), Error::InvalidGridBounds},
      {"one row", grid({{"a", {0, 0}, {1, 0}}}, {0, 5, 10, 5}), Error::InvalidGridBounds},
      {"inverted", grid({{"a", {0, 0}, {1, 0}}}, {10, 0, 0, 10}), Error::InvalidGridBounds},
      {"no nets", grid({}), Error::NetCountOutOfRange},
      {"4097 nets", grid(too_many), Error::NetCountOutOfRange},
      {"empty id", grid({{"", {0, 0}, {1, 0}}}), Error::InvalidNetId},
      {"space", grid({{"a b", {0, 0}, {1, 0}}}), Error::InvalidNetId},
      {"hash", grid({{"a#", {0, 0}, {1, 0}}}), Error::InvalidNetId},
      {"non-ascii", grid({{"\xc3\xa9", {0, 0}, {1, 0}}}), Error::InvalidNetId},
      {"257 bytes", grid({{std::string(257, 'a'), {0, 0}, {1, 0}}}), Error::InvalidNetId},
      {"bad id before outside point", grid({{"#", {-1, 0}, {1, 0}}}), Error::InvalidNetId},
      {"duplicate", grid({{"clk", {0, 0}, {1, 0}}, {"clk", {0, 0}, {1, 0}}}), Error::DuplicateNetId},
      {"duplicate before outside point", grid({{"c", {0, 0}, {1, 0}}, {"c", {99, 0}, {1, 0}}}), Error::DuplicateNetId},
      {"x below", grid({{"a", {-1, 0}, {1, 0}}}), Error::PointOutsideGrid},
      {"y above", grid({{"a", {0, 0}, {1, 11}}}), Error::PointOutsideGrid},
      {"diagonal overflow",
       grid({{"a", {kMin, kMin}, {kMax, kMax}}}, {kMin, kMin, kMax, kMax}), Error::ArithmeticOverflow},
      {"total overflow",
       grid({{"a", {kMin, 0}, {kMax, 0}}, {"b", {kMin, 0}, {kMax, 0}}}, {kMin, kMin, kMax, kMax}),
       Error::ArithmeticOverflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = PhysicalTwoPinManhattanRouteV0::materialize(c.input);
    ASSERT_FALSE(doc.has_value());
    EXPECT_EQ(doc.error(), c.expected);
  }
}

TEST(TwoPinManhattanRoute, AcceptsTheLimits) {
  std::vector<pr::PhysicalTwoPinManhattanRouteNetInputV0> nets;
  for (int i = 0; i < 4096; ++i) nets.push_back({"n" + std::to_string(i), {0, 0}, {10, 10}});
  EXPECT_EQ(routed(grid(nets)).routes.size(), 4096u);

  const std::string id = std::string(250, 'a') + "+-./:_";
  auto edge = routed(grid({{id, {0, 0}, {10, 0}}, {"clk", {0, 0}, {0, 0}}, {"CLK", {10, 10}, {0, 10}}}));
  EXPECT_EQ(edge.routes[0].net_id.size(), 256u);

  auto wide = routed(grid({{"a", {kMin, 0}, {kMax, 0}}}, {kMin, kMin, kMax, kMax}));
  EXPECT_EQ(wide.total_manhattan_length_dbu, std::numeric_limits<std::uint64_t>::max());
}

TEST(TwoPinManhattanRoute, ValidateDemandsTheRematerialisation) {
  const auto good = routed(grid({{"a", {0, 0}, {3, 4}}, {"b", {5, 5}, {2, 1}}}));
  EXPECT_TRUE(good.validate().has_value());
  struct Case {
    const char* name;
    void (*mutate)(PhysicalTwoPinManhattanRouteV0&);
    Error expected;
  };
  const std::vector<Case> cases = {
      {"authority flag", [](auto& d) { d.authority.signoff_authority = true; }, Error::NonCanonicalMaterialization},
      {"algorithm version", [](auto& d) { d.algorithm_version = "1"; }, Error::NonCanonicalMaterialization},
      {"swapped routes", [](auto& d) { std::swap(d.routes[0], d.routes[1]); }, Error::NonCanonicalMaterialization},
      {"digest digit",
       [](auto& d) { d.requested_input_sha256[0] = d.requested_input_sha256[0] == '0' ? '1' : '0'; },
       Error::NonCanonicalMaterialization},
      {"execution flag", [](auto& d) { d.execution_performed = false; }, Error::NonCanonicalMaterialization},
      {"total", [](auto& d) { d.total_manhattan_length_dbu += 1; }, Error::NonCanonicalMaterialization},
      {"no nets", [](auto& d) { d.requested_input.nets.clear(); }, Error::NetCountOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = good;
    c.mutate(doc);
    auto r = doc.validate();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.expected);
  }
}

TEST(TwoPinManhattanRoute, InputDigestIsTheDigestOfTheWrittenInput) {
  auto doc = routed(grid({{"a/b", {0, 0}, {3, 4}}}));
  const std::string bytes = doc.to_json_bytes();
  const std::string key = "\"requested_input\":";
  auto from = bytes.find(key) + key.size();
  auto to = bytes.find(",\"requested_net_order\"");
  EXPECT_EQ(doc.requested_input_sha256, quor_base::hash::sha256_hex(bytes.substr(from, to - from)));
  EXPECT_NE(bytes.find("\"a/b\""), std::string::npos);
}

TEST(TwoPinManhattanRouteReading, ReadsBothFormsFromText) {
  auto object = json::read<PhysicalTwoPinManhattanRouteInputV0>(
      R"({"nets":[{"sink":{"x":4,"y":7},"net_id":"n","source":[1,2]}],"grid_bounds":[0,0,10,10]})");
  auto array = json::read<PhysicalTwoPinManhattanRouteInputV0>(
      R"( [{"x_min":0,"y_min":0,"x_max":10,"y_max":10},[["n",{"x":1,"y":2},[4,7]]]] )");
  ASSERT_TRUE(object.has_value()) << object.error().describe();
  ASSERT_TRUE(array.has_value()) << array.error().describe();
  EXPECT_EQ(*object, *array);
  auto empty = json::read<PhysicalTwoPinManhattanRouteInputV0>(R"({"grid_bounds":[0,0,1,1],"nets":[]})");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->nets.empty());
}

TEST(TwoPinManhattanRouteReading, ReportsTextErrors) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const std::string b = R"("grid_bounds":[0,0,1,1])";
  const std::vector<Case> cases = {
      {"schema key", "{\"schema\":\"x\"," + b + ",\"nets\":[]}", "unknown field `schema`, expected `grid_bounds` or `nets`"},
      {"nets twice", "{\"nets\":[]," + b + ",\"nets\":[]}", "duplicate field `nets`"},
      {"missing bounds", R"({"nets":[]})", "missing field `grid_bounds`"},
      {"short net", "{" + b + R"(,"nets":[["n",[0,0]]]})",
       "invalid length 2, expected struct PhysicalTwoPinManhattanRouteNetInputV0 with 3 elements"},
      {"long net", "{" + b + R"(,"nets":[["n",[0,0],[1,1],1]]})", "trailing characters"},
      {"fraction", R"({"grid_bounds":[0,0,1.0,1],"nets":[]})", "invalid type: floating point `1.0`, expected i64"},
      {"exponent", R"({"grid_bounds":[0,0,1e3,1],"nets":[]})", "invalid type: floating point `1000.0`, expected i64"},
      {"quoted", R"({"grid_bounds":[0,0,"1",1],"nets":[]})", "invalid type: string \"1\", expected i64"},
      {"too big", R"({"grid_bounds":[0,0,9223372036854775808,1],"nets":[]})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"trailing text", "{" + b + R"(,"nets":[]} x)", "trailing characters"},
      {"null bounds", R"({"grid_bounds":null,"nets":[]})", "invalid type: null, expected struct DbuRectV0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = json::read<PhysicalTwoPinManhattanRouteInputV0>(c.text);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_TRUE(r.error().position.has_value());
  }
}

TEST(TwoPinManhattanRouteReading, ReadsTheExtremesOfTheIntegerFields) {
  auto r = json::read<pr::PhysicalTwoPinManhattanRouteSegmentV0>(
      R"({"start":[-9223372036854775808,9223372036854775807],"end":[0,0],"length_dbu":18446744073709551615})");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->start.x, kMin);
  EXPECT_EQ(r->length_dbu, std::numeric_limits<std::uint64_t>::max());
  auto neg = json::read<pr::PhysicalTwoPinManhattanRouteSegmentV0>(R"({"start":[0,0],"end":[0,0],"length_dbu":-1})");
  ASSERT_FALSE(neg.has_value());
  EXPECT_EQ(neg.error().message, "invalid value: integer `-1`, expected u64");
}

TEST(TwoPinManhattanRouteReading, ReadsAStoredDocumentFromAValueTree) {
  auto doc = routed(grid({{"a", {0, 0}, {3, 4}}}));
  auto tree = json::parse_value(doc.to_json_bytes());
  ASSERT_TRUE(tree.has_value());
  auto back = json::read_value<PhysicalTwoPinManhattanRouteV0>(*tree);
  ASSERT_TRUE(back.has_value()) << back.error().describe();
  EXPECT_TRUE(PhysicalTwoPinManhattanRouteV0::equals(*back, doc));

  auto other_schema = doc;
  other_schema.schema = "something else";
  auto read_back = json::read<PhysicalTwoPinManhattanRouteV0>(other_schema.to_json_bytes());
  ASSERT_TRUE(read_back.has_value());
  EXPECT_EQ(read_back->validate().error(), Error::NonCanonicalMaterialization);
}
