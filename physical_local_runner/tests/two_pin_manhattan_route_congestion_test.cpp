#include "physical_local_runner/two_pin_manhattan_route_congestion.hpp"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "base/hash/sha256.hpp"

namespace pr = quor_physical_local_runner;
namespace json = quor_json;
using pr::PhysicalTwoPinManhattanRouteCongestionInputV0;
using pr::PhysicalTwoPinManhattanRouteCongestionV0;
using Error = pr::PhysicalTwoPinManhattanRouteCongestionError;
using Edge = pr::PhysicalTwoPinManhattanRouteCongestionUsedEdgeV0;

namespace {

PhysicalTwoPinManhattanRouteCongestionInputV0 input(std::vector<pr::PhysicalTwoPinManhattanRouteNetInputV0> nets,
                                                    std::uint64_t capacity, pr::DbuRectV0 bounds = {0, 0, 10, 10}) {
  return {{bounds, std::move(nets)}, capacity};
}

PhysicalTwoPinManhattanRouteCongestionV0 counted(PhysicalTwoPinManhattanRouteCongestionInputV0 in) {
  auto doc = PhysicalTwoPinManhattanRouteCongestionV0::materialize(std::move(in));
  EXPECT_TRUE(doc.has_value());
  return *doc;
}

}  // namespace

TEST(ManhattanRouteCongestion, CountsTwoNetsSharingEdges) {
  auto doc = counted(input({{"a", {1, 1}, {3, 2}}, {"b", {3, 1}, {1, 1}}}, 1));
  EXPECT_EQ(doc.used_edges, (std::vector<Edge>{{{1, 1}, {2, 1}, 2, 1, 1}, {{2, 1}, {3, 1}, 2, 1, 1},
                                               {{3, 1}, {3, 2}, 1, 1, 0}}));
  EXPECT_EQ(doc.used_edge_count, 3u);
  EXPECT_EQ(doc.total_unit_edge_visits, 5u);
  EXPECT_EQ(doc.max_occupancy, 2u);
  EXPECT_EQ(doc.total_overflow, 2u);
  EXPECT_EQ(doc.congested_edge_count, 2u);

  auto route = pr::PhysicalTwoPinManhattanRouteV0::materialize(doc.requested_input.route_request);
  ASSERT_TRUE(route.has_value());
  EXPECT_EQ(doc.route_identity.result_sha256, quor_base::hash::sha256_hex(route->to_json_bytes()));
  EXPECT_EQ(doc.route_identity.requested_input_sha256, route->requested_input_sha256);

  auto bytes = doc.canonical_json_bytes();
  ASSERT_TRUE(bytes.has_value());
  EXPECT_TRUE(bytes->starts_with(
      R"({"schema":"tessavirn.physical.local-two-pin-manhattan-route-congestion.v0","algorithm_id":"uniform_unit_grid_edge_occupancy","algorithm_version":"0","route_derivation_performed":true,"congestion_analysis_performed":true,"execution_scope":"local_route_derivation_then_uniform_unit_grid_edge_occupancy","capacity_model":"uniform_per_unit_grid_edge","edge_sort_order":"start_x_start_y_end_x_end_y_ascending","requested_input":{"route_request":{"grid_bounds":{"x_min":0,"y_min":0,"x_max":10,"y_max":10},"nets":[)"));
  EXPECT_NE(bytes->find(
                R"("used_edges":[{"start":{"x":1,"y":1},"end":{"x":2,"y":1},"occupancy":2,"capacity":1,"overflow":1},)"),
            std::string::npos);
  EXPECT_TRUE(bytes->ends_with(
      R"("used_edge_count":3,"total_unit_edge_visits":5,"max_occupancy":2,"total_overflow":2,"congested_edge_count":2,"authority":{"obstacle_avoidance_authority":false,"negotiated_routing_authority":false,"non_uniform_capacity_authority":false,"per_layer_capacity_authority":false,"via_capacity_authority":false,"layer_authority":false,"via_authority":false,"detailed_routing_authority":false,"drc_authority":false,"timing_authority":false,"signoff_authority":false,"external_tool_authority":false,"cloud_execution_authority":false,"publication_authority":false}})"));
  // The input digest covers exactly the bytes written under "requested_input".
  const std::string key = "\"requested_input\":";
  auto from = bytes->find(key) + key.size();
  auto to = bytes->find(",\"requested_input_sha256\"");
  EXPECT_EQ(doc.requested_input_sha256, quor_base::hash::sha256_hex(bytes->substr(from, to - from)));
  EXPECT_EQ(counted(doc.requested_input).canonical_json_bytes(), bytes);
}

TEST(ManhattanRouteCongestion, OrdersEdgesBySignedKey) {
  auto doc = counted(input({{"a", {5, 5}, {2, 5}}, {"b", {-2, 0}, {-1, 1}}, {"c", {0, 3}, {1, 4}}}, 5, {-5, -5, 10, 10}));
  EXPECT_EQ(doc.used_edges,
            (std::vector<Edge>{{{-2, 0}, {-1, 0}, 1, 5, 0},
                               {{-1, 0}, {-1, 1}, 1, 5, 0},
                               {{0, 3}, {1, 3}, 1, 5, 0},
                               {{1, 3}, {1, 4}, 1, 5, 0},
                               {{2, 5}, {3, 5}, 1, 5, 0},
                               {{3, 5}, {4, 5}, 1, 5, 0},
                               {{4, 5}, {5, 5}, 1, 5, 0}}));
  // At one point the vertical edge (smaller end x) precedes the horizontal one.
  auto corner = counted(input({{"h", {0, 0}, {1, 0}}, {"v", {0, 0}, {0, 1}}}, 1));
  EXPECT_EQ(corner.used_edges, (std::vector<Edge>{{{0, 0}, {0, 1}, 1, 1, 0}, {{0, 0}, {1, 0}, 1, 1, 0}}));
}

TEST(ManhattanRouteCongestion, ComputesOverflowAgainstTheCapacity) {
  std::vector<pr::PhysicalTwoPinManhattanRouteNetInputV0> nets;
  for (int i = 0; i < 5; ++i) nets.push_back({"n" + std::to_string(i), {0, 0}, {1, 0}});
  auto two = counted(input(nets, 2));
  EXPECT_EQ(two.used_edges, (std::vector<Edge>{{{0, 0}, {1, 0}, 5, 2, 3}}));
  EXPECT_EQ(two.congested_edge_count, 1u);
  auto exact = counted(input(nets, 5));
  EXPECT_EQ(exact.total_overflow, 0u);
  EXPECT_EQ(exact.congested_edge_count, 0u);
  auto huge = counted(input(nets, std::numeric_limits<std::uint64_t>::max()));
  EXPECT_EQ(huge.used_edges[0].overflow, 0u);
  EXPECT_EQ(huge.max_occupancy, 5u);
  auto still = counted(input({{"a", {3, 3}, {3, 3}}}, 1));
  EXPECT_TRUE(still.used_edges.empty());
  EXPECT_EQ(still.used_edge_count + still.total_unit_edge_visits + still.max_occupancy + still.total_overflow +
                still.congested_edge_count,
            0u);
}

TEST(ManhattanRouteCongestion, RefusesInCheckOrder) {
  struct Case {
    const char* name;
    PhysicalTwoPinManhattanRouteCongestionInputV0 input;
    Error expected;
  };
  std::vector<pr::PhysicalTwoPinManhattanRouteNetInputV0> at_limit;
  std::vector<pr::PhysicalTwoPinManhattanRouteNetInputV0> past_limit;
  for (int i = 0; i < 256; ++i) {
    at_limit.push_back({"n" + std::to_string(i), {0, 0}, {1024, 0}});
    past_limit.push_back({"n" + std::to_string(i), {0, 0}, {1024, 0}});
  }
  past_limit.push_back({"last", {0, 0}, {0, 1}});
  const std::vector<Case> cases = {
      {"capacity 0 with bad request", input({}, 0, {0, 0, 0, 0}), Error::InvalidContract},
      {"no nets", input({}, 1), Error::RouteDerivation},
      {"outside", input({{"a", {0, 0}, {11, 0}}}, 1), Error::RouteDerivation},
      {"262145 visits", input(past_limit, 1, {0, 0, 2000, 10}), Error::LimitExceeded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = PhysicalTwoPinManhattanRouteCongestionV0::materialize(c.input);
    ASSERT_FALSE(doc.has_value());
    EXPECT_EQ(doc.error(), c.expected);
  }
  auto limit = counted(input(at_limit, 1, {0, 0, 2000, 10}));
  EXPECT_EQ(limit.total_unit_edge_visits, 262144u);
  EXPECT_EQ(limit.used_edge_count, 1024u);
  EXPECT_EQ(limit.max_occupancy, 256u);
}

TEST(ManhattanRouteCongestion, ValidateAndWriteDemandTheRematerialisation) {
  const auto good = counted(input({{"a", {1, 1}, {3, 2}}, {"b", {3, 1}, {1, 1}}}, 1));
  struct Case {
    const char* name;
    void (*mutate)(PhysicalTwoPinManhattanRouteCongestionV0&);
    Error expected;
  };
  const std::vector<Case> cases = {
      {"capacity model", [](auto& d) { d.capacity_model = "x"; }, Error::NonCanonicalMaterialization},
      {"flag", [](auto& d) { d.congestion_analysis_performed = false; }, Error::NonCanonicalMaterialization},
      {"authority", [](auto& d) { d.authority.drc_authority = true; }, Error::NonCanonicalMaterialization},
      {"used edge", [](auto& d) { d.used_edges[1].occupancy = 1; }, Error::NonCanonicalMaterialization},
      {"count", [](auto& d) { d.used_edge_count = 4; }, Error::NonCanonicalMaterialization},
      {"digest", [](auto& d) { d.route_identity.result_sha256[5] ^= 1; }, Error::NonCanonicalMaterialization},
      {"capacity 0", [](auto& d) { d.requested_input.uniform_edge_capacity = 0; }, Error::InvalidContract},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = good;
    c.mutate(doc);
    EXPECT_EQ(doc.validate().error(), c.expected);
    EXPECT_EQ(doc.canonical_json_bytes().error(), c.expected);
  }
}

TEST(ManhattanRouteCongestion, ReadsItsInput) {
  auto r = json::read<PhysicalTwoPinManhattanRouteCongestionInputV0>(
      R"([{"nets":[],"grid_bounds":[0,0,1,1]},0])");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->uniform_edge_capacity, 0u);
  auto shorter = json::read<PhysicalTwoPinManhattanRouteCongestionInputV0>(R"([{"nets":[],"grid_bounds":[0,0,1,1]}])");
  ASSERT_FALSE(shorter.has_value());
  EXPECT_EQ(shorter.error().message,
            "invalid length 1, expected struct PhysicalTwoPinManhattanRouteCongestionInputV0 with 2 elements");
  auto unknown = json::read<PhysicalTwoPinManhattanRouteCongestionInputV0>(R"({"capacity":1})");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().message, "unknown field `capacity`, expected `route_request` or `uniform_edge_capacity`");
}

TEST(ManhattanRouteCongestion, AgreesWithANaiveCountOnOverlappingRoutes) {
  // Nets crowd a small grid from many directions, so rows and columns open
  // and close at shared coordinates.
  std::uint64_t state = 12345;
  auto next = [&state](std::int64_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::int64_t>((state >> 33) % static_cast<std::uint64_t>(n)) - 3;
  };
  std::vector<pr::PhysicalTwoPinManhattanRouteNetInputV0> nets;
  for (int i = 0; i < 300; ++i) nets.push_back({"n" + std::to_string(i), {next(9), next(9)}, {next(9), next(9)}});
  auto doc = counted(input(nets, 3, {-3, -3, 5, 5}));
  std::map<std::array<std::int64_t, 4>, std::uint64_t> naive;
  for (const auto& n : nets) {
    for (std::int64_t x = std::min(n.source.x, n.sink.x); x < std::max(n.source.x, n.sink.x); ++x) {
      ++naive[{x, n.source.y, x + 1, n.source.y}];
    }
    for (std::int64_t y = std::min(n.source.y, n.sink.y); y < std::max(n.source.y, n.sink.y); ++y) {
      ++naive[{n.sink.x, y, n.sink.x, y + 1}];
    }
  }
  std::vector<Edge> expected;
  for (const auto& [k, o] : naive) expected.push_back({{k[0], k[1]}, {k[2], k[3]}, o, 3, o > 3 ? o - 3 : 0});
  EXPECT_EQ(doc.used_edges, expected);
}
