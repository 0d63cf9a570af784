#include "physical_local_runner/two_pin_obstacle_route.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "base/hash/sha256.hpp"

namespace pr = quor_physical_local_runner;
namespace json = quor_json;
using pr::DbuPointV0;
using pr::PhysicalTwoPinObstacleRouteInputV0;
using pr::PhysicalTwoPinObstacleRouteV0;
using pr::UnitEdge;
using Error = pr::PhysicalTwoPinObstacleRouteError;
using Path = std::vector<DbuPointV0>;

namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

PhysicalTwoPinObstacleRouteInputV0 request(DbuPointV0 source, DbuPointV0 sink, std::vector<UnitEdge> blocked = {},
                                           pr::DbuRectV0 bounds = {0, 0, 3, 3}, std::string net = "clk") {
  return {bounds, std::move(net), source, sink, std::move(blocked)};
}

PhysicalTwoPinObstacleRouteV0 route(PhysicalTwoPinObstacleRouteInputV0 in) {
  auto doc = PhysicalTwoPinObstacleRouteV0::materialize(std::move(in));
  EXPECT_TRUE(doc.has_value());
  return doc ? *doc : PhysicalTwoPinObstacleRouteV0{};
}

std::vector<UnitEdge> grid_edges(std::int64_t n) {
  std::vector<UnitEdge> edges;
  for (std::int64_t i = 0; i < n; ++i) edges.push_back({{i, 0}, {i + 1, 0}});
  return edges;
}

}  // namespace

TEST(UnitEdges, NormaliseIntoAscendingOrder) {
  auto set = pr::normalize_blocked_edges(pr::DbuRectV0{0, 0, 10, 10},
                                         std::vector<UnitEdge>{{{1, 0}, {1, 1}}, {{0, 0}, {1, 0}}, {{0, 1}, {0, 0}},
                                                               {{4, 5}, {3, 5}}, {{2, 7}, {2, 6}}});
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(set->edges(), (std::vector<UnitEdge>{{{0, 0}, {0, 1}},
                                                 {{0, 0}, {1, 0}},
                                                 {{1, 0}, {1, 1}},
                                                 {{2, 6}, {2, 7}},
                                                 {{3, 5}, {4, 5}}}));
  EXPECT_TRUE(set->contains({{3, 5}, {4, 5}}));
  EXPECT_FALSE(set->contains({{4, 5}, {3, 5}}));
  EXPECT_TRUE(pr::normalize_blocked_edges(pr::DbuRectV0{0, 0, 1, 1}, std::vector<UnitEdge>{})->empty());
}

TEST(UnitEdges, RefuseBadEdgesByTheFirstFailingPosition) {
  struct Case {
    const char* name;
    pr::DbuRectV0 bounds;
    std::vector<UnitEdge> edges;
    Error expected;
  };
  const pr::DbuRectV0 b{0, 0, 10, 10};
  const pr::DbuRectV0 all{kMin, kMin, kMax, kMax};
  const std::vector<Case> cases = {
      {"repeat reversed", b, {{{0, 0}, {1, 0}}, {{1, 0}, {0, 0}}}, Error::InvalidContract},
      {"zero length", b, {{{2, 2}, {2, 2}}}, Error::InvalidContract},
      {"diagonal", b, {{{0, 0}, {1, 1}}}, Error::InvalidContract},
      {"two units", b, {{{0, 0}, {2, 0}}}, Error::InvalidContract},
      {"end beyond x_max", b, {{{10, 0}, {11, 0}}}, Error::InvalidContract},
      {"huge diagonal", all, {{{kMin, kMin}, {kMax, kMax}}}, Error::ArithmeticOverflow},
      {"overflow after a repeat", all, {{{0, 0}, {1, 0}}, {{0, 0}, {1, 0}}, {{kMin, kMin}, {0, 0}}},
       Error::InvalidContract},
      {"repeat after an overflow", all, {{{0, 0}, {1, 0}}, {{kMin, kMin}, {0, 0}}, {{0, 0}, {1, 0}}},
       Error::ArithmeticOverflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto set = pr::normalize_blocked_edges(c.bounds, c.edges);
    ASSERT_FALSE(set.has_value());
    EXPECT_EQ(set.error(), c.expected);
  }
  auto touching = pr::normalize_blocked_edges(b, std::vector<UnitEdge>{{{9, 10}, {10, 10}}});
  EXPECT_TRUE(touching.has_value());
}

TEST(UnitEdges, CheckPathLengths) {
  EXPECT_EQ(pr::checked_path_length(Path{{0, 0}, {1, 0}, {1, 1}}), 2u);
  EXPECT_EQ(pr::checked_path_length(Path{{5, 5}}), 0u);
  EXPECT_EQ(pr::checked_path_length(Path{}), 0u);
  EXPECT_EQ(pr::checked_path_length(Path{{0, 0}, {0, 0}}).error(), Error::NonCanonicalMaterialization);
  EXPECT_EQ(pr::checked_path_length(Path{{kMin, kMin}, {kMax, kMax}}).error(), Error::ArithmeticOverflow);
}

TEST(UnitEdges, ReadWithoutReordering) {
  auto e = json::read<UnitEdge>(R"([{"x":1,"y":0},{"x":0,"y":0}])");
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(*e, (UnitEdge{{1, 0}, {0, 0}}));
  EXPECT_EQ(json::to_compact(*e), R"({"start":{"x":1,"y":0},"end":{"x":0,"y":0}})");
  auto missing = json::read<UnitEdge>(R"({"start":[0,0]})");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "missing field `end`");
  auto tree = json::parse_value(R"([[0,0],[1,0],[2,0]])");
  auto longer = json::read_value<UnitEdge>(*tree);
  ASSERT_FALSE(longer.has_value());
  EXPECT_EQ(longer.error().message, "invalid length 3, expected fewer elements in array");
}

TEST(TwoPinObstacleRoute, RoutesAroundABlockedEdge) {
  auto open = route(request({0, 0}, {2, 1}));
  EXPECT_TRUE(open.routed);
  EXPECT_EQ(open.path_points, (Path{{0, 0}, {1, 0}, {2, 0}, {2, 1}}));
  EXPECT_EQ(open.manhattan_length_dbu, 3u);
  EXPECT_EQ(open.node_visit_count, 8u);
  EXPECT_EQ(open.edge_visit_count, 10u);

  auto blocked = route(request({0, 0}, {2, 1}, {{{2, 0}, {1, 0}}}));
  EXPECT_EQ(blocked.path_points, (Path{{0, 0}, {1, 0}, {1, 1}, {2, 1}}));
  EXPECT_EQ(blocked.manhattan_length_dbu, 3u);
  EXPECT_EQ(blocked.node_visit_count, 6u);
  EXPECT_EQ(blocked.edge_visit_count, 9u);
  EXPECT_EQ(blocked.normalized_blocked_unit_edges, (std::vector<UnitEdge>{{{1, 0}, {2, 0}}}));
}

TEST(TwoPinObstacleRoute, TakesAnLInNeighbourOrder) {
  auto north_west = route(request({3, 0}, {1, 2}));
  EXPECT_EQ(north_west.path_points, (Path{{3, 0}, {3, 1}, {3, 2}, {2, 2}, {1, 2}}));
  auto south_east = route(request({0, 3}, {2, 1}));
  EXPECT_EQ(south_east.path_points, (Path{{0, 3}, {1, 3}, {2, 3}, {2, 2}, {2, 1}}));
}

TEST(TwoPinObstacleRoute, WritesTheExactDocument) {
  auto doc = route(request({0, 0}, {2, 1}));
  const std::string semantic =
      R"({"grid_bounds":{"x_min":0,"y_min":0,"x_max":3,"y_max":3},"net_id":"clk","source":{"x":0,"y":0},"sink":{"x":2,"y":1},"normalized_blocked_unit_edges":[]})";
  const std::string input =
      R"({"grid_bounds":{"x_min":0,"y_min":0,"x_max":3,"y_max":3},"net_id":"clk","source":{"x":0,"y":0},"sink":{"x":2,"y":1},"blocked_unit_edges":[]})";
  const std::string path = R"([{"x":0,"y":0},{"x":1,"y":0},{"x":2,"y":0},{"x":2,"y":1}])";
  const std::string expected =
      R"({"schema":"tessavirn.physical.local-two-pin-obstacle-route.v0","algorithm_id":"deterministic_unit_grid_bfs_shortest_path","algorithm_version":"0","neighbor_order":"east_north_west_south","route_search_performed":true,"execution_scope":"local_single_two_pin_obstacle_aware_unit_grid_bfs","routed":true,"requested_input":)" +
      input + R"(,"requested_input_sha256":")" + quor_base::hash::sha256_hex(input) +
      R"(","normalized_blocked_unit_edges":[],"normalized_blocked_unit_edges_sha256":")" +
      quor_base::hash::sha256_hex("[]") + R"(","semantic_request_sha256":")" + quor_base::hash::sha256_hex(semantic) +
      R"(","path_points":)" + path + R"(,"path_sha256":")" + quor_base::hash::sha256_hex(path) +
      R"(","manhattan_length_dbu":3,"node_visit_limit":65536,"edge_visit_limit":262144,"node_visit_count":8,"edge_visit_count":10,"authority":{"multi_net_negotiation_authority":false,"congestion_optimization_authority":false,"non_uniform_capacity_authority":false,"per_layer_capacity_authority":false,"layer_authority":false,"via_authority":false,"detailed_routing_authority":false,"drc_authority":false,"timing_authority":false,"signoff_authority":false,"external_tool_authority":false,"cloud_execution_authority":false,"publication_authority":false}})";
  EXPECT_EQ(doc.canonical_json_bytes(), expected);
}

TEST(TwoPinObstacleRoute, ReportsUnroutableAndTrivialNets) {
  auto walled = route(request({0, 0}, {1, 1}, {{{0, 0}, {1, 0}}, {{0, 1}, {0, 0}}}, {0, 0, 1, 1}));
  EXPECT_FALSE(walled.routed);
  EXPECT_TRUE(walled.path_points.empty());
  EXPECT_FALSE(walled.manhattan_length_dbu.has_value());
  EXPECT_EQ(walled.node_visit_count, 1u);
  EXPECT_EQ(walled.edge_visit_count, 2u);
  EXPECT_EQ(walled.path_sha256, quor_base::hash::sha256_hex("[]"));
  auto bytes = walled.canonical_json_bytes();
  ASSERT_TRUE(bytes.has_value());
  EXPECT_NE(bytes->find(R"("path_points":[],)"), std::string::npos);
  EXPECT_NE(bytes->find(R"("manhattan_length_dbu":null,)"), std::string::npos);

  auto still = route(request({2, 2}, {2, 2}));
  EXPECT_TRUE(still.routed);
  EXPECT_TRUE(still.route_search_performed);
  EXPECT_EQ(still.path_points, (Path{{2, 2}}));
  EXPECT_EQ(still.manhattan_length_dbu, 0u);
  EXPECT_EQ(still.node_visit_count, 1u);
  EXPECT_EQ(still.edge_visit_count, 0u);
}

TEST(TwoPinObstacleRoute, RefusesBrokenContractsAndSearchesPastTheLimits) {
  struct Case {
    const char* name;
    PhysicalTwoPinObstacleRouteInputV0 input;
    Error expected;
  };
  const std::vector<Case> cases = {
      {"flat", request({0, 0}, {1, 0}, {}, {0, 0, 0, 3}), Error::InvalidContract},
      {"257-byte id", request({0, 0}, {1, 0}, {}, {0, 0, 3, 3}, std::string(257, 'n')), Error::InvalidContract},
      {"empty id", request({0, 0}, {1, 0}, {}, {0, 0, 3, 3}, ""), Error::InvalidContract},
      {"space in id", request({0, 0}, {1, 0}, {}, {0, 0, 3, 3}, "a b"), Error::InvalidContract},
      {"non-ascii id", request({0, 0}, {1, 0}, {}, {0, 0, 3, 3}, "\xff"), Error::InvalidContract},
      {"sink outside", request({0, 0}, {4, 0}), Error::InvalidContract},
      {"4097 edges", request({0, 0}, {1, 1}, grid_edges(4097), {0, 0, 5000, 5}), Error::InvalidContract},
      {"bad blocked edge", request({0, 0}, {1, 1}, {{{0, 0}, {0, 2}}}), Error::InvalidContract},
      {"too many points", request({0, 0}, {1000, 1000}, {}, {0, 0, 1000, 1000}), Error::LimitExceeded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = PhysicalTwoPinObstacleRouteV0::materialize(c.input);
    ASSERT_FALSE(doc.has_value());
    EXPECT_EQ(doc.error(), c.expected);
  }
  EXPECT_TRUE(route(request({0, 1}, {1, 1}, grid_edges(4096), {0, 0, 5000, 5})).routed);
  EXPECT_EQ(route(request({0, 0}, {1, 0}, {}, {0, 0, 3, 3}, std::string(256, 'n'))).path_points.size(), 2u);
}

TEST(TwoPinObstacleRoute, RoutesAtTheEdgesOfTheIntegerRange) {
  auto doc = route(request({kMax, kMin}, {kMax - 1, kMin + 1}, {}, {kMax - 2, kMin, kMax, kMin + 2}));
  EXPECT_EQ(doc.path_points, (Path{{kMax, kMin}, {kMax, kMin + 1}, {kMax - 1, kMin + 1}}));
}

TEST(TwoPinObstacleRoute, IdentifiesTheRequestIndependentlyOfEdgeOrder) {
  auto a = route(request({0, 0}, {3, 3}, {{{1, 0}, {2, 0}}, {{1, 2}, {1, 1}}}));
  auto b = route(request({0, 0}, {3, 3}, {{{1, 1}, {1, 2}}, {{2, 0}, {1, 0}}}));
  EXPECT_EQ(a.normalized_blocked_unit_edges, b.normalized_blocked_unit_edges);
  EXPECT_EQ(a.normalized_blocked_unit_edges_sha256, b.normalized_blocked_unit_edges_sha256);
  EXPECT_EQ(a.semantic_request_sha256, b.semantic_request_sha256);
  EXPECT_NE(a.requested_input_sha256, b.requested_input_sha256);
  auto other_net = route(request({0, 0}, {3, 3}, {{{1, 0}, {2, 0}}, {{1, 2}, {1, 1}}}, {0, 0, 3, 3}, "d"));
  EXPECT_NE(a.semantic_request_sha256, other_net.semantic_request_sha256);
}

TEST(TwoPinObstacleRoute, ValidateDemandsTheRematerialisation) {
  const auto good = route(request({0, 0}, {2, 1}));
  EXPECT_TRUE(good.validate().has_value());
  auto visits = good;
  visits.edge_visit_count = 11;
  EXPECT_EQ(visits.validate().error(), Error::NonCanonicalMaterialization);
  auto flag = good;
  flag.authority.timing_authority = true;
  EXPECT_EQ(flag.canonical_json_bytes().error(), Error::NonCanonicalMaterialization);
  auto invalid = good;
  invalid.requested_input.sink = {9, 9};
  EXPECT_EQ(invalid.validate().error(), Error::InvalidContract);
}

TEST(TwoPinObstacleRoute, ReadsStoredDocumentsFromValueTrees) {
  const auto unroutable = route(request({0, 0}, {1, 1}, {{{0, 0}, {1, 0}}, {{0, 1}, {0, 0}}}, {0, 0, 1, 1}));
  auto text = *unroutable.canonical_json_bytes();
  auto without = json::parse_value(text);
  ASSERT_TRUE(without.has_value());
  // Drop "manhattan_length_dbu": an absent key reads as null.
  std::string cut = text;
  const std::string key = R"("manhattan_length_dbu":null,)";
  cut.erase(cut.find(key), key.size());
  auto tree = json::parse_value(cut);
  auto doc = json::read_value<PhysicalTwoPinObstacleRouteV0>(*tree);
  ASSERT_TRUE(doc.has_value()) << doc.error().describe();
  EXPECT_TRUE(doc->validate().has_value());

  const auto routed = route(request({0, 0}, {2, 1}));
  std::string routed_cut = *routed.canonical_json_bytes();
  const std::string length = R"("manhattan_length_dbu":3,)";
  routed_cut.erase(routed_cut.find(length), length.size());
  auto routed_doc = json::read_value<PhysicalTwoPinObstacleRouteV0>(*json::parse_value(routed_cut));
  ASSERT_TRUE(routed_doc.has_value());
  EXPECT_EQ(routed_doc->validate().error(), Error::NonCanonicalMaterialization);

  auto unknown = json::read_value<PhysicalTwoPinObstacleRouteV0>(*json::parse_value(R"({"route":1})"));
  ASSERT_FALSE(unknown.has_value());
  EXPECT_TRUE(unknown.error().message.starts_with("unknown field `route`, expected one of `schema`, `algorithm_id`"));
}

TEST(TwoPinObstacleRoute, ReadsItsInputStrictly) {
  auto r = json::read<PhysicalTwoPinObstacleRouteInputV0>(
      R"([[0,0,3,3],"n",[0,0],{"y":1,"x":2},[[[1,0],[2,0]],{"end":[0,1],"start":[0,0]}]])");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->blocked_unit_edges.size(), 2u);
  auto extra = json::read<PhysicalTwoPinObstacleRouteInputV0>(R"({"schema":1})");
  ASSERT_FALSE(extra.has_value());
  EXPECT_EQ(extra.error().message,
            "unknown field `schema`, expected one of `grid_bounds`, `net_id`, `source`, `sink`, `blocked_unit_edges`");
}
