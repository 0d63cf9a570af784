#include "physical_local_runner/multi_net_edge_capacity_route.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/hash/sha256.hpp"
#include "physical_local_runner/detail/multi_net.hpp"
#include "physical_local_runner/multi_net_edge_capacity_route_verification.hpp"

namespace pr = quor_physical_local_runner;
namespace json = quor_json;
using pr::DbuPointV0;
using pr::PhysicalMultiNetEdgeCapacityRouteInputV0;
using pr::PhysicalMultiNetEdgeCapacityRouteV0;
using pr::PhysicalMultiNetEdgeCapacityRouteVerificationV0;
using pr::UnitEdge;
using Claim = pr::PhysicalMultiNetEdgeCapacityRouteClaimedOutcomeV0;
using Error = pr::PhysicalTwoPinObstacleRouteError;
using Reason = pr::PhysicalMultiNetEdgeCapacityRouteMismatchReasonV0;
using Occupancy = pr::PhysicalMultiNetEdgeCapacityRouteEdgeOccupancyV0;
using Override = pr::PhysicalMultiNetEdgeCapacityRouteEdgeCapacityOverrideV0;
using Ratio = pr::PhysicalMultiNetEdgeCapacityRouteUtilizationRatioV0;
using Path = std::vector<DbuPointV0>;

namespace {

// Row 1 is cut in the middle, so "b" must share row 0's middle edges with "a".
PhysicalMultiNetEdgeCapacityRouteInputV0 shared(std::uint64_t capacity, std::vector<Override> overrides = {}) {
  return {{0, 0, 4, 1},
          {{{1, 1}, {2, 1}}, {{2, 1}, {3, 1}}},
          {{"b", {0, 1}, {4, 1}}, {"a", {0, 0}, {4, 0}}},
          capacity,
          std::move(overrides)};
}
// Capacity 1 everywhere but on the two shared middle edges.
PhysicalMultiNetEdgeCapacityRouteInputV0 rescued() {
  return shared(1, {{{3, 0}, {2, 0}, 2}, {{1, 0}, {2, 0}, 2}});
}

PhysicalMultiNetEdgeCapacityRouteV0 route(PhysicalMultiNetEdgeCapacityRouteInputV0 in) {
  auto doc = PhysicalMultiNetEdgeCapacityRouteV0::derive(std::move(in));
  EXPECT_TRUE(doc.has_value()) << (doc ? "" : quor_base::enum_name(doc.error()));
  return doc ? *doc : PhysicalMultiNetEdgeCapacityRouteV0{};
}

Claim canonical_claim(const PhysicalMultiNetEdgeCapacityRouteInputV0& in) {
  return pr::claimed_outcome_from_result(route(in));
}

std::vector<UnitEdge> row_edges(std::int64_t n, std::int64_t y) {
  std::vector<UnitEdge> edges;
  for (std::int64_t i = 0; i < n; ++i) edges.push_back({{i, y}, {i + 1, y}});
  return edges;
}

}  // namespace

TEST(EdgeCapacityRoute, SharesEdgesUpToTheirCapacities) {
  auto two = route(shared(2));
  EXPECT_TRUE(two.routing_succeeded);
  EXPECT_EQ(two.max_utilization, (Occupancy{{0, 0}, {1, 0}, 2, 2}));

  auto one = route(shared(1));
  EXPECT_FALSE(one.routing_succeeded);
  EXPECT_EQ(one.first_unroutable_net_id, "b");
  EXPECT_EQ(one.route_attempt_count, 2u);
  EXPECT_EQ(one.provisional_route_count_before_failure, 1u);
  EXPECT_EQ(one.provisional_edge_occupancy_count_before_failure, 4u);
  EXPECT_TRUE(one.routes.empty());
  EXPECT_FALSE(one.max_utilization.has_value());
  EXPECT_EQ(one.routes_sha256, quor_base::hash::sha256_hex("[]"));
  EXPECT_EQ(one.edge_occupancy_sha256, quor_base::hash::sha256_hex("[]"));
  EXPECT_EQ(one.provisional_total_unit_edge_wirelength_before_failure, 4u);

  auto saved = route(rescued());
  ASSERT_TRUE(saved.routing_succeeded);
  EXPECT_EQ(saved.routes[1].path_points, (Path{{0, 1}, {1, 1}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {4, 1}}));
  EXPECT_EQ(saved.normalized_edge_capacity_overrides,
            (std::vector<Override>{{{1, 0}, {2, 0}, 2}, {{2, 0}, {3, 0}, 2}}));
  EXPECT_EQ(saved.edge_occupancy,
            (std::vector<Occupancy>{{{0, 0}, {1, 0}, 1, 1}, {{0, 1}, {1, 1}, 1, 1}, {{1, 0}, {1, 1}, 1, 1},
                                    {{1, 0}, {2, 0}, 2, 2}, {{2, 0}, {3, 0}, 2, 2}, {{3, 0}, {3, 1}, 1, 1},
                                    {{3, 0}, {4, 0}, 1, 1}, {{3, 1}, {4, 1}, 1, 1}}));
  // Every edge is full: the first of the tie is kept.
  EXPECT_EQ(saved.max_utilization, (Occupancy{{0, 0}, {1, 0}, 1, 1}));
  EXPECT_TRUE(saved.authority.per_edge_variable_capacity_authority);
  EXPECT_TRUE(saved.authority.non_uniform_capacity_authority);
  EXPECT_FALSE(saved.authority.overflow_authority);
  auto bytes = saved.canonical_json_bytes();
  ASSERT_TRUE(bytes.has_value());
  EXPECT_TRUE(bytes->ends_with(
      R"("authority":{"overflow_authority":false,"per_edge_variable_capacity_authority":true,"multi_net_global_optimization_authority":false,"rip_up_reroute_authority":false,"negotiated_congestion_authority":false,"congestion_optimization_authority":false,"non_uniform_capacity_authority":true,"per_layer_capacity_authority":false,"layer_authority":false,"via_authority":false,"detailed_routing_authority":false,"drc_authority":false,"timing_authority":false,"signoff_authority":false,"external_tool_authority":false,"cloud_execution_authority":false,"publication_authority":false}})"));
  const std::string semantic =
      R"({"grid_bounds":{"x_min":0,"y_min":0,"x_max":4,"y_max":1},"normalized_fixed_blocked_unit_edges":[{"start":{"x":1,"y":1},"end":{"x":2,"y":1}},{"start":{"x":2,"y":1},"end":{"x":3,"y":1}}],"normalized_edge_capacity_overrides":[{"start":{"x":1,"y":0},"end":{"x":2,"y":0},"capacity":2},{"start":{"x":2,"y":0},"end":{"x":3,"y":0},"capacity":2}],"normalized_nets":[{"net_id":"a","source":{"x":0,"y":0},"sink":{"x":4,"y":0}},{"net_id":"b","source":{"x":0,"y":1},"sink":{"x":4,"y":1}}],"default_edge_capacity":1,"objective_order":"unit_edge_wirelength_then_bend_count_then_canonical_tie_key","canonical_tie_policy":"east_north_west_south_then_next_point_then_predecessor_point"})";
  EXPECT_EQ(saved.semantic_request_sha256, quor_base::hash::sha256_hex(semantic));
}

TEST(EdgeCapacityRoute, KeepsTheEarlierOfEqualUtilisations) {
  // 1 of 2 on every default edge beats 1 of 4 on the overridden ones; the
  // first of the tied default edges is kept.
  auto doc = route({{0, 0, 5, 2},
                    {},
                    {{"a", {0, 0}, {2, 0}}, {"b", {3, 1}, {3, 2}}, {"c", {4, 2}, {4, 1}}},
                    2,
                    {{{3, 1}, {3, 2}, 4}, {{4, 1}, {4, 2}, 4}}});
  ASSERT_TRUE(doc.routing_succeeded);
  EXPECT_EQ(doc.max_utilization, (Occupancy{{0, 0}, {1, 0}, 1, 2}));
  // Compared exactly: 1/2 and 2/4 tie (the earlier stays), 2/3 beats 1/2.
  EXPECT_EQ(pr::multi_net::max_utilization_index(std::vector<Occupancy>{{{0, 0}, {1, 0}, 1, 2}, {{5, 0}, {6, 0}, 2, 4}}),
            0u);
  EXPECT_EQ(pr::multi_net::max_utilization_index(std::vector<Occupancy>{{{0, 0}, {1, 0}, 1, 2}, {{5, 0}, {6, 0}, 2, 3}}),
            1u);
}

TEST(EdgeCapacityRoute, RefusesInCheckOrder) {
  struct Case {
    const char* name;
    PhysicalMultiNetEdgeCapacityRouteInputV0 input;
    Error expected;
  };
  PhysicalMultiNetEdgeCapacityRouteInputV0 many{{0, 0, 600, 600}, {}, {}, 0, {}};
  for (int i = 0; i < 300; ++i) many.nets.push_back({"n" + std::to_string(i), {i, 0}, {i, 1}});
  auto many_ok = many;
  many_ok.default_edge_capacity = 1;
  auto bad_edge_among_many = shared(1);
  bad_edge_among_many.grid_bounds = {0, 0, 6000, 3};
  bad_edge_among_many.fixed_blocked_unit_edges = row_edges(5000, 3);
  bad_edge_among_many.fixed_blocked_unit_edges[10] = {{0, 3}, {0, 5}};
  auto full = shared(1, {{{0, 0}, {0, 1}, 1}});
  full.grid_bounds = {0, 0, 6000, 3};
  full.fixed_blocked_unit_edges = row_edges(4096, 3);
  const std::vector<Case> cases = {
      {"no nets", {{0, 0, 3, 3}, {}, {}, 1, {}}, Error::InvalidContract},
      {"capacity 17", shared(17), Error::InvalidContract},
      {"300 nets of capacity 0", many, Error::InvalidContract},
      {"300 nets", many_ok, Error::LimitExceeded},
      {"an id twice", {{0, 0, 3, 3}, {}, {{"n", {0, 0}, {1, 0}}, {"n", {2, 2}, {3, 2}}}, 1, {}}, Error::InvalidContract},
      {"a malformed edge among 5000", bad_edge_among_many, Error::InvalidContract},
      {"4096 fixed edges and one override", full, Error::LimitExceeded},
      {"override capacity 0", shared(1, {{{0, 0}, {1, 0}, 0}}), Error::InvalidContract},
      {"override capacity before geometry", shared(1, {{{0, 0}, {2, 0}, 17}}), Error::InvalidContract},
      {"override twice", shared(1, {{{0, 0}, {1, 0}, 2}, {{1, 0}, {0, 0}, 3}}), Error::InvalidContract},
      {"override on a fixed edge", shared(1, {{{2, 1}, {1, 1}, 2}}), Error::InvalidContract},
      {"override outside", shared(1, {{{4, 0}, {5, 0}, 2}}), Error::InvalidContract},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = PhysicalMultiNetEdgeCapacityRouteV0::derive(c.input);
    ASSERT_FALSE(doc.has_value());
    EXPECT_EQ(doc.error(), c.expected);
  }
  EXPECT_TRUE(route(shared(16, {{{0, 0}, {1, 0}, 16}})).routing_succeeded);
}

TEST(EdgeCapacityRoute, IdentitiesAndValidation) {
  auto a = route(rescued());
  auto other = rescued();
  std::swap(other.nets[0], other.nets[1]);
  std::swap(other.edge_capacity_overrides[0], other.edge_capacity_overrides[1]);
  auto b = route(other);
  EXPECT_EQ(a.semantic_request_sha256, b.semantic_request_sha256);
  EXPECT_NE(a.requested_input_sha256, b.requested_input_sha256);
  auto mutated = a;
  mutated.edge_occupancy[0].occupancy = 2;
  EXPECT_EQ(mutated.validate().error(), Error::NonCanonicalMaterialization);
  auto invalid = a;
  invalid.requested_input.default_edge_capacity = 0;
  EXPECT_EQ(invalid.canonical_json_bytes().error(), Error::InvalidContract);
  // Stored documents read back from value trees; two keys may be left out.
  std::string text = *a.canonical_json_bytes();
  text.erase(text.find(R"("first_unroutable_net_id":null,)"), 31);
  auto back = pr::read_multi_net_edge_capacity_route_json_value(*json::parse_value(text));
  ASSERT_TRUE(back.has_value()) << back.error().describe();
  EXPECT_EQ(*back, a);
  auto in = json::read<PhysicalMultiNetEdgeCapacityRouteInputV0>(
      R"({"grid_bounds":[0,0,1,1],"fixed_blocked_unit_edges":[],"nets":[],"default_edge_capacity":1,"edge_capacity_overrides":null})");
  ASSERT_FALSE(in.has_value());
  EXPECT_EQ(in.error().message, "invalid type: null, expected a sequence");
  auto huge = json::read<PhysicalMultiNetEdgeCapacityRouteInputV0>("[[0,0,1,1],[],[],18446744073709551615,[]]");
  ASSERT_TRUE(huge.has_value());
  EXPECT_EQ(PhysicalMultiNetEdgeCapacityRouteV0::derive(*huge).error(), Error::InvalidContract);
}

TEST(EdgeCapacityVerification, VerifiesTheRoutersOwnOutcome) {
  for (const auto& in : {shared(2), shared(1), rescued()}) {
    auto doc = PhysicalMultiNetEdgeCapacityRouteVerificationV0::derive({in, canonical_claim(in)});
    ASSERT_TRUE(doc.has_value());
    EXPECT_TRUE(doc->verified);
    EXPECT_EQ(doc->claimed_outcome_sha256, doc->canonical_outcome_sha256);
    EXPECT_TRUE(doc->validate().has_value());
  }
}

TEST(EdgeCapacityVerification, NamesTheFirstMismatch) {
  struct Case {
    const char* name;
    PhysicalMultiNetEdgeCapacityRouteInputV0 input;
    std::function<void(Claim&)> mutate;
    Reason reason;
    std::optional<std::string> net_id = std::nullopt;
    std::optional<std::uint64_t> path_index = std::nullopt;
    std::optional<UnitEdge> expected_edge = std::nullopt;
    std::optional<UnitEdge> actual_edge = std::nullopt;
    std::optional<std::uint64_t> expected_capacity = std::nullopt;
    std::optional<std::uint64_t> actual_capacity = std::nullopt;
    std::optional<Ratio> actual_utilization = std::nullopt;
  };
  const UnitEdge e10{{1, 0}, {2, 0}};
  const UnitEdge e20{{2, 0}, {3, 0}};
  const std::vector<Case> cases = {
      {"override end first", rescued(),
       [](Claim& c) { std::swap(c.normalized_edge_capacity_overrides[0].start, c.normalized_edge_capacity_overrides[0].end); },
       Reason::OverrideNotNormalizedUnitEdge, std::nullopt, 0, e10, UnitEdge{{2, 0}, {1, 0}}, 2, 2},
      {"override outside the grid", rescued(), [](Claim& c) { c.normalized_edge_capacity_overrides[1] = {{4, 0}, {5, 0}, 2}; },
       Reason::OverrideNotNormalizedUnitEdge, std::nullopt, 1, e20, UnitEdge{{4, 0}, {5, 0}}, 2, 2},
      {"override on a fixed edge", rescued(), [](Claim& c) { c.normalized_edge_capacity_overrides[1] = {{2, 1}, {3, 1}, 2}; },
       Reason::OverrideConflictsWithFixedBlocker, std::nullopt, 1, std::nullopt, UnitEdge{{2, 1}, {3, 1}}, std::nullopt, 2},
      {"override capacity 17", rescued(), [](Claim& c) { c.normalized_edge_capacity_overrides[1].capacity = 17; },
       Reason::OverrideCapacityMismatch, std::nullopt, 1, e20, e20, 2, 17},
      {"override twice", rescued(), [](Claim& c) { c.normalized_edge_capacity_overrides[1] = c.normalized_edge_capacity_overrides[0]; },
       Reason::OverridesNotSortedUnique, std::nullopt, 1, e20, e10, 2, 2},
      {"override capacity differs", rescued(), [](Claim& c) { c.normalized_edge_capacity_overrides[0].capacity = 3; },
       Reason::OverrideCapacityMismatch, std::nullopt, 0, e10, e10, 2, 3},
      {"an override missing", rescued(), [](Claim& c) { c.normalized_edge_capacity_overrides.pop_back(); },
       Reason::CanonicalOverridesMismatch, std::nullopt, 1, e20, std::nullopt, 2, std::nullopt},
      {"failure claim with a max utilisation", shared(1), [](Claim& c) { c.max_utilization = Occupancy{{0, 0}, {1, 0}, 1, 1}; },
       Reason::AtomicFailureHasMaxUtilization, "b", std::nullopt, std::nullopt, UnitEdge{{0, 0}, {1, 0}}, std::nullopt, 1,
       Ratio{1, 1}},
      {"failure claim with an occupancy record", shared(1), [](Claim& c) { c.edge_occupancy.push_back({{0, 0}, {1, 0}, 1, 1}); },
       Reason::AtomicFailureContainsUsedEdges, std::string(), std::nullopt, std::nullopt, UnitEdge{{0, 0}, {1, 0}}},
      {"another capacity on a record", rescued(), [](Claim& c) { c.edge_occupancy[3].capacity = 3; },
       Reason::OccupancyCapacityMismatch, std::string(), std::nullopt, e10, e10, 2, 3},
      {"another occupancy on a record", rescued(), [](Claim& c) { c.edge_occupancy[3].occupancy = 1; },
       Reason::OccupancyCoverageMismatch, std::string(), std::nullopt, e10, e10, 2, 2},
      {"max utilisation of the tie's other edge", rescued(), [](Claim& c) { c.max_utilization = c.edge_occupancy[3]; },
       Reason::MaxUtilizationMismatch, std::nullopt, std::nullopt, UnitEdge{{0, 0}, {1, 0}}, e10, 1, 2},
      {"no max utilisation although edges are used", rescued(), [](Claim& c) { c.max_utilization.reset(); },
       Reason::MaxUtilizationMismatch, std::nullopt, std::nullopt, UnitEdge{{0, 0}, {1, 0}}, std::nullopt, 1},
      {"success where capacity 1 fails", shared(1), [](Claim& c) { c = canonical_claim(shared(2)); },
       Reason::EdgeOccupancyExceedsCapacity, "b", 2, std::nullopt, UnitEdge{{0, 0}, {1, 0}}, std::nullopt, 1, Ratio{2, 1}},
      {"another search identity", rescued(), [](Claim& c) { c.routes[0].route_search_sha256 = "x"; },
       Reason::CanonicalRouteEvidenceMismatch, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Claim claim = canonical_claim(c.input);
    c.mutate(claim);
    auto doc = PhysicalMultiNetEdgeCapacityRouteVerificationV0::derive({c.input, claim});
    ASSERT_TRUE(doc.has_value());
    ASSERT_TRUE(doc->first_mismatch.has_value());
    const auto& m = *doc->first_mismatch;
    EXPECT_EQ(quor_base::enum_name(m.reason), quor_base::enum_name(c.reason));
    EXPECT_EQ(m.net_id, c.net_id);
    EXPECT_EQ(m.path_index, c.path_index);
    EXPECT_EQ(m.expected_unit_edge, c.expected_edge);
    EXPECT_EQ(m.actual_unit_edge, c.actual_edge);
    EXPECT_EQ(m.expected_capacity, c.expected_capacity);
    EXPECT_EQ(m.actual_capacity, c.actual_capacity);
    if (c.actual_utilization) {
      EXPECT_EQ(m.actual_utilization, c.actual_utilization);
    }
    EXPECT_TRUE(doc->validate().has_value());
  }
}

TEST(EdgeCapacityVerification, BoundsTheClaimFirst) {
  auto in = shared(1);
  in.fixed_blocked_unit_edges = row_edges(4000, 1);  // invalid as well: outside the grid
  Claim claim;
  claim.edge_occupancy.resize(97);
  EXPECT_EQ(PhysicalMultiNetEdgeCapacityRouteVerificationV0::derive({in, claim}).error(), Error::LimitExceeded);
  claim.edge_occupancy.resize(96);
  EXPECT_EQ(PhysicalMultiNetEdgeCapacityRouteVerificationV0::derive({in, claim}).error(), Error::InvalidContract);
  Claim routes;
  routes.routes.resize(257);
  EXPECT_EQ(PhysicalMultiNetEdgeCapacityRouteVerificationV0::derive({shared(1), routes}).error(), Error::LimitExceeded);
  auto r = json::read<Claim>(R"({"routing_succeeded":true,"normalized_edge_capacity_overrides":[],"routes":[],"edge_occupancy":[],"provisional_route_count_before_failure":0,"provisional_edge_occupancy_count_before_failure":0,"total_unit_edge_wirelength":0,"provisional_total_unit_edge_wirelength_before_failure":0,"provisional_total_bend_count_before_failure":0})");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "missing field `total_bend_count`");
}

TEST(EdgeCapacityVerification, WritesMismatchesWithEmptyNetIdsAndNulls) {
  Claim claim = canonical_claim(shared(1));
  claim.edge_occupancy.push_back({{0, 0}, {1, 0}, 1, 1});
  auto doc = PhysicalMultiNetEdgeCapacityRouteVerificationV0::derive({shared(1), claim});
  ASSERT_TRUE(doc.has_value());
  EXPECT_NE(doc->canonical_json_bytes()->find(
                R"("first_mismatch":{"reason":"atomic_failure_contains_used_edges","net_id":"","path_index":null,"expected_point":null,"actual_point":null,"expected_unit_edge":null,"actual_unit_edge":{"start":{"x":0,"y":0},"end":{"x":1,"y":0}},"expected_capacity":null,"actual_capacity":null,"expected_occupancy":null,"actual_occupancy":null,"expected_utilization":null,"actual_utilization":null,"expected_metric":null,"actual_metric":null},)"),
            std::string::npos);
}

TEST(EdgeCapacityRoute, AUsedOverrideCountsTwiceAmongTrackedEdges) {
  // 4094 fixed edges and one override leave room for one used edge that is
  // not the override: a route over the override and one more edge is over.
  auto over = shared(2, {{{0, 0}, {1, 0}, 3}});
  over.grid_bounds = {0, 0, 6000, 5};
  over.fixed_blocked_unit_edges = row_edges(4094, 5);
  over.nets = {{"a", {0, 0}, {2, 0}}};
  EXPECT_EQ(PhysicalMultiNetEdgeCapacityRouteV0::derive(over).error(), Error::LimitExceeded);
  over.nets = {{"a", {0, 0}, {1, 0}}};
  EXPECT_TRUE(route(over).routing_succeeded);
}
