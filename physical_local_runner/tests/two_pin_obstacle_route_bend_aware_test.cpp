#include "physical_local_runner/two_pin_obstacle_route_bend_aware.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "base/hash/sha256.hpp"

namespace pr = quor_physical_local_runner;
namespace json = quor_json;
using pr::DbuPointV0;
using pr::PhysicalTwoPinObstacleRouteBendAwareV0;
using pr::PhysicalTwoPinObstacleRouteInputV0;
using pr::UnitEdge;
using Error = pr::PhysicalTwoPinObstacleRouteError;
using Path = std::vector<DbuPointV0>;

namespace {

PhysicalTwoPinObstacleRouteInputV0 request(DbuPointV0 source, DbuPointV0 sink, std::vector<UnitEdge> blocked = {},
                                           pr::DbuRectV0 bounds = {0, 0, 3, 3}, std::string net = "n1") {
  return {bounds, std::move(net), source, sink, std::move(blocked)};
}

PhysicalTwoPinObstacleRouteBendAwareV0 route(PhysicalTwoPinObstacleRouteInputV0 in) {
  auto doc = PhysicalTwoPinObstacleRouteBendAwareV0::derive(std::move(in));
  EXPECT_TRUE(doc.has_value());
  return doc ? *doc : PhysicalTwoPinObstacleRouteBendAwareV0{};
}

std::string directions(const PhysicalTwoPinObstacleRouteBendAwareV0& doc) {
  std::string s;
  for (const auto& step : doc.canonical_tie_steps) {
    if (!s.empty()) s += ",";
    s += step.direction;
  }
  return s;
}

}  // namespace

TEST(BendAwareSearch, CountsItsWorkExactly) {
  struct Case {
    const char* name;
    PhysicalTwoPinObstacleRouteInputV0 input;
    Path path;
    std::string dirs;
    std::uint64_t bends;
    std::uint64_t nodes, edges, states, inspections;
  };
  const std::vector<Case> cases = {
      {"open", request({0, 0}, {2, 1}), {{0, 0}, {1, 0}, {2, 0}, {2, 1}}, "east,east,north", 1, 15, 33, 44, 130},
      {"one blocked edge", request({0, 0}, {2, 1}, {{{2, 0}, {1, 0}}}), {{0, 0}, {0, 1}, {1, 1}, {2, 1}},
       "north,east,east", 1, 15, 33, 44, 130},
      {"neighbours", request({0, 0}, {1, 0}), {{0, 0}, {1, 0}}, "east", 0, 4, 3, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = route(c.input);
    EXPECT_TRUE(doc.routed);
    EXPECT_EQ(doc.path_points, c.path);
    EXPECT_EQ(directions(doc), c.dirs);
    ASSERT_TRUE(doc.objective.has_value());
    EXPECT_EQ(doc.objective->unit_edge_wirelength, c.path.size() - 1);
    EXPECT_EQ(doc.objective->bend_count, c.bends);
    EXPECT_EQ(doc.node_visit_count, c.nodes);
    EXPECT_EQ(doc.edge_inspection_count, c.edges);
    EXPECT_EQ(doc.expanded_state_count, c.states);
    EXPECT_EQ(doc.expanded_inspection_count, c.inspections);
  }
}

TEST(BendAwareSearch, PrefersFewerBendsThenLowerDirectionRanks) {
  struct Case {
    const char* name;
    PhysicalTwoPinObstacleRouteInputV0 input;
    std::string dirs;
    std::uint64_t bends;
  };
  const std::vector<Case> cases = {
      {"first step avoids the blocked edge", request({0, 0}, {1, 1}, {{{0, 0}, {1, 0}}}, {0, 0, 2, 2}), "north,east", 1},
      {"square", request({0, 0}, {2, 2}, {}, {0, 0, 4, 4}), "east,east,north,north", 1},
      {"two bends by first rank", request({0, 0}, {2, 2}, {{{1, 0}, {2, 0}}, {{0, 1}, {0, 2}}}, {0, 0, 4, 4}),
       "east,north,north,east", 2},
      {"straight", request({0, 0}, {3, 0}), "east,east,east", 0},
      {"towards the south-west", request({3, 3}, {1, 0}), "west,west,south,south,south", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = route(c.input);
    EXPECT_EQ(directions(doc), c.dirs);
    EXPECT_EQ(doc.objective->bend_count, c.bends);
  }
}

TEST(BendAwareSearch, WritesTieStepsAndIdentities) {
  auto doc = route(request({0, 0}, {2, 1}));
  const std::string steps =
      R"([{"direction":"east","direction_rank":0,"predecessor":{"x":0,"y":0},"point":{"x":1,"y":0}},{"direction":"east","direction_rank":0,"predecessor":{"x":1,"y":0},"point":{"x":2,"y":0}},{"direction":"north","direction_rank":1,"predecessor":{"x":2,"y":0},"point":{"x":2,"y":1}}])";
  EXPECT_EQ(json::to_compact(doc.canonical_tie_steps), steps);
  EXPECT_EQ(doc.canonical_tie_key_sha256, quor_base::hash::sha256_hex(steps));
  EXPECT_EQ(doc.objective->canonical_tie_key_sha256, doc.canonical_tie_key_sha256);
  const std::string semantic =
      R"({"grid_bounds":{"x_min":0,"y_min":0,"x_max":3,"y_max":3},"net_id":"n1","source":{"x":0,"y":0},"sink":{"x":2,"y":1},"normalized_blocked_unit_edges":[],"objective_order":"unit_edge_wirelength_then_bend_count_then_canonical_tie_key","canonical_tie_policy":"east_north_west_south_then_next_point_then_predecessor_point"})";
  EXPECT_EQ(doc.semantic_request_sha256, quor_base::hash::sha256_hex(semantic));

  auto bytes = doc.canonical_json_bytes();
  ASSERT_TRUE(bytes.has_value());
  EXPECT_TRUE(bytes->starts_with(
      R"({"schema":"tessavirn.physical.local-two-pin-obstacle-route-bend-aware.v0","algorithm_id":"shortest_path_then_minimum_bends_distance_dag","algorithm_version":"0","objective_order":"unit_edge_wirelength_then_bend_count_then_canonical_tie_key","neighbor_order":"east_north_west_south","canonical_tie_policy":"east_north_west_south_then_next_point_then_predecessor_point","execution_scope":"local_single_two_pin_lexicographic_bend_aware_route","route_search_performed":true,"routed":true,"requested_input":{)"));
  EXPECT_NE(bytes->find(R"(,"objective":{"unit_edge_wirelength":3,"bend_count":1,"canonical_tie_key_sha256":")" +
                        doc.canonical_tie_key_sha256 +
                        R"("},"node_visit_limit":65536,"edge_inspection_limit":262144,"expanded_state_limit":262144,"expanded_inspection_limit":1048576,"node_visit_count":15,"edge_inspection_count":33,"expanded_state_count":44,"expanded_inspection_count":130,"authority":{"multi_net_global_optimization_authority":false,"rip_up_reroute_authority":false,)"),
            std::string::npos);
}

TEST(BendAwareSearch, HandlesTrivialAndUnroutableNets) {
  auto still = route(request({1, 1}, {1, 1}));
  EXPECT_TRUE(still.routed);
  EXPECT_EQ(still.path_points, (Path{{1, 1}}));
  EXPECT_TRUE(still.canonical_tie_steps.empty());
  ASSERT_TRUE(still.objective.has_value());
  EXPECT_EQ(still.objective->unit_edge_wirelength, 0u);
  EXPECT_EQ(still.objective->bend_count, 0u);
  EXPECT_EQ(still.objective->canonical_tie_key_sha256, quor_base::hash::sha256_hex("[]"));
  EXPECT_EQ(still.node_visit_count + still.edge_inspection_count + still.expanded_state_count +
                still.expanded_inspection_count,
            1u);

  auto walled = route(request({0, 0}, {1, 1}, {{{0, 0}, {1, 0}}, {{0, 1}, {0, 0}}}, {0, 0, 1, 1}));
  EXPECT_FALSE(walled.routed);
  EXPECT_FALSE(walled.objective.has_value());
  EXPECT_TRUE(walled.path_points.empty());
  EXPECT_EQ(walled.node_visit_count, 3u);
  EXPECT_EQ(walled.edge_inspection_count, 6u);
  EXPECT_EQ(walled.expanded_state_count, 0u);
  EXPECT_EQ(walled.expanded_inspection_count, 0u);
  EXPECT_NE(walled.canonical_json_bytes()->find(R"("objective":null,)"), std::string::npos);
}

TEST(BendAwareSearch, RoutesCornerToCornerWithinTheLimits) {
  auto doc = route(request({0, 0}, {200, 200}, {}, {0, 0, 200, 200}));
  EXPECT_EQ(doc.objective->unit_edge_wirelength, 400u);
  EXPECT_EQ(doc.objective->bend_count, 1u);
  EXPECT_EQ(doc.node_visit_count, 40401u);
  auto too_far = PhysicalTwoPinObstacleRouteBendAwareV0::derive(request({0, 0}, {1000, 1000}, {}, {0, 0, 1000, 1000}));
  ASSERT_FALSE(too_far.has_value());
  EXPECT_EQ(too_far.error(), Error::LimitExceeded);
}

TEST(BendAwareSearch, SharesTheObstacleRouteInputChecks) {
  std::vector<UnitEdge> many;
  for (std::int64_t i = 0; i < 4097; ++i) many.push_back({{i, 0}, {i + 1, 0}});
  for (const auto& in : {request({0, 0}, {1, 0}, {}, {0, 0, 0, 3}),
                         request({0, 0}, {1, 0}, {}, {0, 0, 3, 3}, std::string(257, 'a')),
                         request({0, 0}, {1, 1}, many, {0, 0, 5000, 3})}) {
    auto doc = PhysicalTwoPinObstacleRouteBendAwareV0::derive(in);
    ASSERT_FALSE(doc.has_value());
    EXPECT_EQ(doc.error(), Error::InvalidContract);
  }
}

TEST(BendAwareSearch, IdentifiesTheRequestIndependentlyOfEdgeOrder) {
  auto a = route(request({0, 0}, {3, 3}, {{{1, 0}, {2, 0}}, {{1, 2}, {1, 1}}}));
  auto b = route(request({0, 0}, {3, 3}, {{{1, 1}, {1, 2}}, {{2, 0}, {1, 0}}}));
  EXPECT_EQ(a.path_points, b.path_points);
  EXPECT_EQ(a.canonical_tie_steps, b.canonical_tie_steps);
  EXPECT_EQ(a.semantic_request_sha256, b.semantic_request_sha256);
  EXPECT_NE(a.requested_input_sha256, b.requested_input_sha256);
  auto bfs = pr::PhysicalTwoPinObstacleRouteV0::materialize(a.requested_input);
  EXPECT_NE(bfs->semantic_request_sha256, a.semantic_request_sha256);
}

TEST(BendAwareSearch, ValidateDemandsTheRederivation) {
  const auto good = route(request({0, 0}, {2, 1}));
  EXPECT_TRUE(good.validate().has_value());
  auto bends = good;
  bends.objective->bend_count = 0;
  EXPECT_EQ(bends.validate().error(), Error::NonCanonicalMaterialization);
  auto step = good;
  step.canonical_tie_steps[2].direction_rank = 0;
  EXPECT_EQ(step.canonical_json_bytes().error(), Error::NonCanonicalMaterialization);
  auto flag = good;
  flag.authority.publication_authority = true;
  EXPECT_EQ(flag.validate().error(), Error::NonCanonicalMaterialization);
}

TEST(BendAwareSearch, RoutesAtTheEdgesOfTheIntegerRange) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  auto doc = route(request({kMax, kMin}, {kMax - 1, kMin + 1}, {}, {kMax - 2, kMin, kMax, kMin + 2}));
  EXPECT_EQ(doc.path_points, (Path{{kMax, kMin}, {kMax, kMin + 1}, {kMax - 1, kMin + 1}}));
  auto whole = route(request({kMin, kMin}, {kMin + 1, kMin}, {}, {kMin, kMin, kMax, kMax}));
  EXPECT_EQ(whole.objective->unit_edge_wirelength, 1u);
}
