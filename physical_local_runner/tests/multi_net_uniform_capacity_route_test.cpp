#include "physical_local_runner/multi_net_uniform_capacity_route.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/hash/sha256.hpp"
#include "physical_local_runner/multi_net_uniform_capacity_route_verification.hpp"

namespace pr = quor_physical_local_runner;
namespace json = quor_json;
using pr::DbuPointV0;
using pr::PhysicalMultiNetUniformCapacityRouteInputV0;
using pr::PhysicalMultiNetUniformCapacityRouteV0;
using pr::PhysicalMultiNetUniformCapacityRouteVerificationV0;
using pr::UnitEdge;
using Claim = pr::PhysicalMultiNetUniformCapacityRouteClaimedOutcomeV0;
using Error = pr::PhysicalTwoPinObstacleRouteError;
using Reason = pr::PhysicalMultiNetUniformCapacityRouteMismatchReasonV0;
using Occupancy = pr::PhysicalMultiNetUniformCapacityRouteEdgeOccupancyV0;
using Path = std::vector<DbuPointV0>;

namespace {

// Row 1 is cut in the middle, so "b" must share row 0's middle edges with "a".
PhysicalMultiNetUniformCapacityRouteInputV0 shared(std::uint64_t capacity) {
  return {{0, 0, 4, 1},
          {{{1, 1}, {2, 1}}, {{2, 1}, {3, 1}}},
          {{"b", {0, 1}, {4, 1}}, {"a", {0, 0}, {4, 0}}},
          capacity};
}

PhysicalMultiNetUniformCapacityRouteV0 route(PhysicalMultiNetUniformCapacityRouteInputV0 in) {
  auto doc = PhysicalMultiNetUniformCapacityRouteV0::derive(std::move(in));
  EXPECT_TRUE(doc.has_value()) << (doc ? "" : quor_base::enum_name(doc.error()));
  return doc ? *doc : PhysicalMultiNetUniformCapacityRouteV0{};
}

Claim canonical_claim(const PhysicalMultiNetUniformCapacityRouteInputV0& in) {
  return pr::claimed_outcome_from_result(route(in));
}

std::vector<UnitEdge> row_edges(std::int64_t n, std::int64_t y) {
  std::vector<UnitEdge> edges;
  for (std::int64_t i = 0; i < n; ++i) edges.push_back({{i, y}, {i + 1, y}});
  return edges;
}

}  // namespace

TEST(UniformCapacityRoute, CapacityTwoLetsTwoNetsShareEdges) {
  auto doc = route(shared(2));
  ASSERT_TRUE(doc.routing_succeeded);
  EXPECT_EQ(doc.routes[0].path_points, (Path{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
  EXPECT_EQ(doc.routes[1].path_points, (Path{{0, 1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}}));
  EXPECT_EQ(doc.edge_occupancy,
            (std::vector<Occupancy>{{{0, 0}, {0, 1}, 1}, {{0, 0}, {1, 0}, 2}, {{1, 0}, {2, 0}, 2},
                                    {{2, 0}, {3, 0}, 2}, {{3, 0}, {4, 0}, 2}, {{4, 0}, {4, 1}, 1}}));
  EXPECT_EQ(doc.max_occupancy, 2u);
  EXPECT_EQ(doc.max_occupancy_unit_edge, (UnitEdge{{0, 0}, {1, 0}}));
  EXPECT_EQ(doc.capacity_per_unit_edge, 2u);
  EXPECT_EQ(doc.total_unit_edge_wirelength, 10u);
  EXPECT_EQ(doc.total_bend_count, 2u);
  EXPECT_EQ(doc.atomic_edge_occupancy_count, 6u);
  const std::string semantic =
      R"({"grid_bounds":{"x_min":0,"y_min":0,"x_max":4,"y_max":1},"normalized_fixed_blocked_unit_edges":[{"start":{"x":1,"y":1},"end":{"x":2,"y":1}},{"start":{"x":2,"y":1},"end":{"x":3,"y":1}}],"normalized_nets":[{"net_id":"a","source":{"x":0,"y":0},"sink":{"x":4,"y":0}},{"net_id":"b","source":{"x":0,"y":1},"sink":{"x":4,"y":1}}],"edge_capacity":2,"objective_order":"unit_edge_wirelength_then_bend_count_then_canonical_tie_key","canonical_tie_policy":"east_north_west_south_then_next_point_then_predecessor_point"})";
  EXPECT_EQ(doc.semantic_request_sha256, quor_base::hash::sha256_hex(semantic));
  auto bytes = doc.canonical_json_bytes();
  ASSERT_TRUE(bytes.has_value());
  EXPECT_NE(bytes->find(
                R"("total_unit_edge_wirelength":10,"total_bend_count":2,"max_occupancy":2,"max_occupancy_unit_edge":{"start":{"x":0,"y":0},"end":{"x":1,"y":0}},"provisional_total_unit_edge_wirelength_before_failure":10,)"),
            std::string::npos);
}

TEST(UniformCapacityRoute, CapacityOneFailsAtomically) {
  auto doc = route(shared(1));
  EXPECT_FALSE(doc.routing_succeeded);
  EXPECT_EQ(doc.first_unroutable_net_id, "b");
  EXPECT_EQ(doc.route_attempt_count, 2u);
  EXPECT_EQ(doc.provisional_route_count_before_failure, 1u);
  EXPECT_EQ(doc.provisional_edge_occupancy_count_before_failure, 4u);
  EXPECT_TRUE(doc.routes.empty());
  EXPECT_TRUE(doc.edge_occupancy.empty());
  EXPECT_EQ(doc.routes_sha256, doc.edge_occupancy_sha256);
  EXPECT_EQ(doc.max_occupancy, 0u);
  EXPECT_FALSE(doc.max_occupancy_unit_edge.has_value());
  EXPECT_EQ(doc.total_unit_edge_wirelength, 0u);
  EXPECT_EQ(doc.provisional_total_unit_edge_wirelength_before_failure, 4u);
  auto bytes = doc.canonical_json_bytes();
  ASSERT_TRUE(bytes.has_value());
  EXPECT_NE(bytes->find(R"("max_occupancy":0,"max_occupancy_unit_edge":null,)"), std::string::npos);
}

TEST(UniformCapacityRoute, RefusesInCheckOrder) {
  struct Case {
    const char* name;
    PhysicalMultiNetUniformCapacityRouteInputV0 input;
    Error expected;
  };
  PhysicalMultiNetUniformCapacityRouteInputV0 many{{0, 0, 600, 600}, {}, {}, 0};
  for (int i = 0; i < 257; ++i) many.nets.push_back({"n" + std::to_string(i), {i, 0}, {i, 1}});
  auto many_ok_capacity = many;
  many_ok_capacity.edge_capacity = 1;
  const std::vector<Case> cases = {
      {"no nets", {{0, 0, 3, 3}, {}, {}, 1}, Error::InvalidContract},
      {"capacity 0", {{0, 0, 3, 3}, {}, {{"n", {0, 0}, {1, 0}}}, 0}, Error::InvalidContract},
      {"capacity 17", {{0, 0, 3, 3}, {}, {{"n", {0, 0}, {1, 0}}}, 17}, Error::InvalidContract},
      {"capacity before the net count", many, Error::InvalidContract},
      {"257 nets", many_ok_capacity, Error::LimitExceeded},
      {"a sink that is another source", {{0, 0, 3, 3}, {}, {{"n", {0, 0}, {1, 0}}, {"m", {2, 2}, {0, 0}}}, 1},
       Error::InvalidContract},
      {"one column", {{0, 0, 0, 3}, {}, {{"n", {0, 0}, {0, 1}}}, 1}, Error::InvalidContract},
      {"id with #", {{0, 0, 3, 3}, {}, {{"n#", {0, 0}, {1, 0}}}, 1}, Error::InvalidContract},
      {"edge both ways", {{0, 0, 3, 3}, {{{0, 1}, {1, 1}}, {{1, 1}, {0, 1}}}, {{"n", {0, 0}, {1, 0}}}, 1},
       Error::InvalidContract},
      {"4097 fixed edges", {{0, 0, 6000, 3}, row_edges(4097, 3), {{"n", {0, 0}, {1, 0}}}, 1}, Error::LimitExceeded},
      {"4096 fixed edges and a route", {{0, 0, 6000, 3}, row_edges(4096, 3), {{"n", {0, 0}, {1, 0}}}, 1},
       Error::LimitExceeded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = PhysicalMultiNetUniformCapacityRouteV0::derive(c.input);
    ASSERT_FALSE(doc.has_value());
    EXPECT_EQ(doc.error(), c.expected);
  }
  auto trivial = route({{0, 0, 6000, 3}, row_edges(4096, 3), {{"n", {2, 2}, {2, 2}}}, 16});
  EXPECT_TRUE(trivial.routing_succeeded);
  EXPECT_EQ(trivial.routes[0].unit_edge_wirelength, 0u);
  EXPECT_TRUE(trivial.edge_occupancy.empty());
}

TEST(UniformCapacityRoute, ReorderingAndValidation) {
  auto a = route(shared(2));
  auto other = shared(2);
  std::swap(other.nets[0], other.nets[1]);
  auto b = route(other);
  EXPECT_NE(a.requested_input_sha256, b.requested_input_sha256);
  b.requested_input = a.requested_input;
  b.requested_input_sha256 = a.requested_input_sha256;
  EXPECT_EQ(a, b);
  auto bends = a;
  bends.total_bend_count = 3;
  EXPECT_EQ(bends.validate().error(), Error::NonCanonicalMaterialization);
  EXPECT_EQ(bends.canonical_json_bytes().error(), Error::NonCanonicalMaterialization);
  auto flag = a;
  flag.authority.overflow_authority = true;
  EXPECT_EQ(flag.validate().error(), Error::NonCanonicalMaterialization);
}

TEST(UniformCapacityRoute, ReadsItsRecords) {
  auto in = json::read<PhysicalMultiNetUniformCapacityRouteInputV0>("[[0,0,1,1],[],[],3]");
  ASSERT_TRUE(in.has_value());
  EXPECT_EQ(in->edge_capacity, 3u);
  for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
           {"[[0,0,1,1],[],[],-1]", "invalid value: integer `-1`, expected u64"},
           {"[[0,0,1,1],[],[],1.5]", "invalid type: floating point `1.5`, expected u64"},
           {R"({"grid_bounds":[0,0,1,1],"fixed_blocked_unit_edges":[],"nets":[]})", "missing field `edge_capacity`"},
           {"[[0,0,1,1],[],[]]",
            "invalid length 3, expected struct PhysicalMultiNetUniformCapacityRouteInputV0 with 4 elements"},
       }) {
    SCOPED_TRACE(text);
    auto r = json::read<PhysicalMultiNetUniformCapacityRouteInputV0>(text);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, message);
  }
  const auto doc = route(shared(1));
  std::string text = *doc.canonical_json_bytes();
  // An absent optional key reads as null.
  const std::string key = R"("max_occupancy_unit_edge":null,)";
  text.erase(text.find(key), key.size());
  auto back = pr::read_multi_net_uniform_capacity_route_json_value(*json::parse_value(text));
  ASSERT_TRUE(back.has_value()) << back.error().describe();
  EXPECT_EQ(*back, doc);
}

TEST(UniformCapacityVerification, VerifiesTheRoutersOwnOutcome) {
  for (std::uint64_t capacity : {1u, 2u}) {
    SCOPED_TRACE(capacity);
    auto doc = PhysicalMultiNetUniformCapacityRouteVerificationV0::derive({shared(capacity), canonical_claim(shared(capacity))});
    ASSERT_TRUE(doc.has_value());
    EXPECT_TRUE(doc->verified);
    EXPECT_EQ(doc->canonical_routing_succeeded, capacity == 2);
    auto bytes = doc->canonical_json_bytes();
    ASSERT_TRUE(bytes.has_value());
    EXPECT_NE(bytes->find(
                  R"("verification_scope":"local_bounded_multi_net_bend_aware_obstacle_route_verification","verification_performed":true,)"),
              std::string::npos);
  }
}

TEST(UniformCapacityVerification, NamesTheFirstMismatch) {
  struct Case {
    const char* name;
    std::uint64_t capacity;
    std::function<void(Claim&)> mutate;
    Reason reason;
    std::optional<std::string> net_id;
    std::optional<UnitEdge> expected_edge = std::nullopt;
    std::optional<UnitEdge> actual_edge = std::nullopt;
    std::optional<std::uint64_t> expected_metric = std::nullopt;
    std::optional<std::uint64_t> actual_metric = std::nullopt;
    std::optional<std::uint64_t> path_index = std::nullopt;
  };
  const UnitEdge first{{0, 0}, {0, 1}};
  const std::vector<Case> cases = {
      {"occupancy out of order", 2, [](Claim& c) { std::swap(c.edge_occupancy[0], c.edge_occupancy[1]); },
       Reason::OccupancyNotSortedUnique, std::nullopt},
      {"one count wrong", 2, [](Claim& c) { c.edge_occupancy[0].occupancy = 2; }, Reason::OccupancyCoverageMismatch,
       std::string(), first, first},
      {"last entry missing", 2,
       [](Claim& c) {
         c.edge_occupancy.pop_back();
         c.provisional_edge_occupancy_count_before_failure = 5;
       },
       Reason::OccupancyCoverageMismatch, std::string(), UnitEdge{{4, 0}, {4, 1}}, std::nullopt},
      {"max occupancy", 2, [](Claim& c) { c.max_occupancy = 1; }, Reason::MaxOccupancyMismatch, std::nullopt,
       std::nullopt, std::nullopt, 2, 1},
      {"max edge of a tie", 2, [](Claim& c) { c.max_occupancy_unit_edge = UnitEdge{{1, 0}, {2, 0}}; },
       Reason::MaxOccupancyEdgeMismatch, std::nullopt, UnitEdge{{0, 0}, {1, 0}}, UnitEdge{{1, 0}, {2, 0}}},
      {"a third route over a capacity-2 edge", 2,
       [](Claim& c) {
         auto extra = c.routes[0];
         extra.net_id = "c";
         c.routes.push_back(extra);
       },
       Reason::SuccessProvisionalRouteCountMismatch, std::nullopt},
      {"failure claim with an occupancy entry", 1, [](Claim& c) { c.edge_occupancy.push_back({{1, 0}, {0, 0}, 1}); },
       Reason::AtomicFailureContainsUsedEdges, std::string(), std::nullopt, UnitEdge{{1, 0}, {0, 0}}},
      {"failure claim with only a max edge", 1, [](Claim& c) { c.max_occupancy_unit_edge = UnitEdge{{0, 0}, {1, 0}}; },
       Reason::MaxOccupancyMismatch, "b", std::nullopt, std::nullopt, 0, 0},
      {"failure claim, wrong provisional bends", 1, [](Claim& c) { c.provisional_total_bend_count_before_failure = 9; },
       Reason::ProvisionalBendCountMismatch, "b", std::nullopt, std::nullopt, 0, 9},
      {"success claimed where capacity 1 fails", 1,
       [](Claim& c) { c = canonical_claim(shared(2)); }, Reason::EdgeOccupancyExceedsCapacity, "b", std::nullopt,
       UnitEdge{{0, 0}, {1, 0}}, std::nullopt, std::nullopt, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Claim claim = canonical_claim(shared(c.capacity));
    c.mutate(claim);
    auto doc = PhysicalMultiNetUniformCapacityRouteVerificationV0::derive({shared(c.capacity), claim});
    ASSERT_TRUE(doc.has_value());
    ASSERT_TRUE(doc->first_mismatch.has_value());
    const auto& m = *doc->first_mismatch;
    EXPECT_EQ(quor_base::enum_name(m.reason), quor_base::enum_name(c.reason));
    EXPECT_EQ(m.net_id, c.net_id);
    EXPECT_EQ(m.expected_unit_edge, c.expected_edge);
    EXPECT_EQ(m.actual_unit_edge, c.actual_edge);
    EXPECT_EQ(m.expected_metric, c.expected_metric);
    EXPECT_EQ(m.actual_metric, c.actual_metric);
    EXPECT_EQ(m.path_index, c.path_index);
  }
}

TEST(UniformCapacityVerification, ThirdRouteOverACapacityTwoEdgeIsAMismatch) {
  // Three nets, two shared middle edges: a self-consistent claim that puts
  // three routes over them breaks the capacity at the third route's step.
  PhysicalMultiNetUniformCapacityRouteInputV0 in{
      {0, 0, 4, 2}, {{{1, 1}, {2, 1}}, {{2, 1}, {3, 1}}, {{1, 2}, {2, 2}}, {{2, 2}, {3, 2}}},
      {{"a", {0, 0}, {4, 0}}, {"b", {0, 1}, {4, 1}}, {"c", {0, 2}, {4, 2}}}, 2};
  Claim claim;
  claim.routing_succeeded = true;
  const std::vector<Path> paths = {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}},
                                   {{0, 1}, {1, 1}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {4, 1}},
                                   {{0, 2}, {0, 1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {4, 2}}};
  const char* ids[] = {"a", "b", "c"};
  for (std::size_t i = 0; i < paths.size(); ++i) {
    claim.routes.push_back({ids[i], paths[i].front(), paths[i].back(), paths[i], paths[i].size() - 1, 0,
                            pr::canonical_sha256(std::span<const DbuPointV0>(paths[i])), ""});
  }
  claim.provisional_route_count_before_failure = 3;
  auto doc = PhysicalMultiNetUniformCapacityRouteVerificationV0::derive({in, claim});
  ASSERT_TRUE(doc.has_value());
  ASSERT_TRUE(doc->first_mismatch.has_value());
  // b's own bends are checked only after its walk, so the walk of b passes;
  // b's bend count (4, claimed 0) is the first mismatch.
  EXPECT_EQ(quor_base::enum_name(doc->first_mismatch->reason), "route_bend_count_mismatch");
  claim.routes[1].bend_count = 4;
  claim.routes[2].bend_count = 4;
  doc = PhysicalMultiNetUniformCapacityRouteVerificationV0::derive({in, claim});
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(quor_base::enum_name(doc->first_mismatch->reason), "edge_occupancy_exceeds_capacity");
  EXPECT_EQ(doc->first_mismatch->net_id, "c");
  EXPECT_EQ(doc->first_mismatch->path_index, 4u);
  EXPECT_EQ(doc->first_mismatch->actual_unit_edge, (UnitEdge{{1, 0}, {2, 0}}));
}

TEST(UniformCapacityVerification, BoundsTheClaimFirst) {
  auto invalid = shared(2);
  invalid.nets.clear();
  Claim many;
  many.edge_occupancy.resize(4097);
  EXPECT_EQ(PhysicalMultiNetUniformCapacityRouteVerificationV0::derive({invalid, many}).error(), Error::LimitExceeded);
  EXPECT_EQ(PhysicalMultiNetUniformCapacityRouteVerificationV0::derive({invalid, Claim{}}).error(),
            Error::InvalidContract);
  auto r = json::read<Claim>("[true,[],[],null,0,0,0,0,0,0,0,null]");
  ASSERT_TRUE(r.has_value());
  auto short_claim = json::read<Claim>("[true,[],[],null,0,0,0,0,0,0,0]");
  ASSERT_FALSE(short_claim.has_value());
  EXPECT_EQ(short_claim.error().message,
            "invalid length 11, expected struct PhysicalMultiNetUniformCapacityRouteClaimedOutcomeV0 with 12 elements");
}
