#include "physical_local_runner/multi_net_obstacle_route_bend_aware.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/hash/sha256.hpp"
#include "physical_local_runner/multi_net_obstacle_route_bend_aware_verification.hpp"

namespace pr = quor_physical_local_runner;
namespace json = quor_json;
using pr::DbuPointV0;
using pr::PhysicalMultiNetObstacleRouteBendAwareInputV0;
using pr::PhysicalMultiNetObstacleRouteBendAwareV0;
using pr::PhysicalMultiNetObstacleRouteBendAwareVerificationV0;
using pr::UnitEdge;
using Claim = pr::PhysicalMultiNetObstacleRouteBendAwareClaimedOutcomeV0;
using Error = pr::PhysicalTwoPinObstacleRouteError;
using Reason = pr::PhysicalMultiNetObstacleRouteBendAwareMismatchReasonV0;
using Path = std::vector<DbuPointV0>;

namespace {

PhysicalMultiNetObstacleRouteBendAwareInputV0 crossing() {
  return {{0, 0, 4, 4}, {{{2, 2}, {1, 2}}}, {{"b", {2, 0}, {2, 4}}, {"a", {0, 2}, {4, 2}}}};
}
PhysicalMultiNetObstacleRouteBendAwareInputV0 one_corridor() {
  return {{0, 0, 1, 1}, {{{0, 1}, {1, 1}}}, {{"a", {0, 0}, {1, 0}}, {"b", {0, 1}, {1, 1}}}};
}

PhysicalMultiNetObstacleRouteBendAwareV0 route(PhysicalMultiNetObstacleRouteBendAwareInputV0 in) {
  auto doc = PhysicalMultiNetObstacleRouteBendAwareV0::derive(std::move(in));
  EXPECT_TRUE(doc.has_value()) << (doc ? "" : quor_base::enum_name(doc.error()));
  return doc ? *doc : PhysicalMultiNetObstacleRouteBendAwareV0{};
}

Claim canonical_claim(const PhysicalMultiNetObstacleRouteBendAwareInputV0& in) {
  return pr::claimed_outcome_from_result(route(in));
}

// A self-consistent success claim over the given paths.
Claim claim_from_paths(const std::vector<std::pair<std::string, Path>>& paths) {
  Claim c;
  c.routing_succeeded = true;
  for (const auto& [id, path] : paths) {
    const std::uint64_t bends = [&] {
      std::uint64_t n = 0;
      for (std::size_t i = 2; i < path.size(); ++i) {
        if ((path[i].x - path[i - 1].x) != (path[i - 1].x - path[i - 2].x) ||
            (path[i].y - path[i - 1].y) != (path[i - 1].y - path[i - 2].y)) {
          ++n;
        }
      }
      return n;
    }();
    c.routes.push_back({id, path.front(), path.back(), path, path.size() - 1, bends,
                        pr::canonical_sha256(std::span<const DbuPointV0>(path)), ""});
    c.total_unit_edge_wirelength += path.size() - 1;
    c.total_bend_count += bends;
    for (std::size_t i = 1; i < path.size(); ++i) {
      auto e = pr::normal_edge(path[i - 1], path[i]);
      c.used_unit_edges.push_back({e.start, e.end, id});
    }
  }
  std::sort(c.used_unit_edges.begin(), c.used_unit_edges.end(), [](const auto& x, const auto& y) {
    return pr::UnitEdgeLess{}(UnitEdge{x.start, x.end}, UnitEdge{y.start, y.end});
  });
  c.provisional_route_count_before_failure = c.routes.size();
  c.provisional_used_unit_edge_count_before_failure = c.used_unit_edges.size();
  c.provisional_total_unit_edge_wirelength_before_failure = c.total_unit_edge_wirelength;
  c.provisional_total_bend_count_before_failure = c.total_bend_count;
  return c;
}

std::vector<UnitEdge> row_edges(std::int64_t n, std::int64_t y) {
  std::vector<UnitEdge> edges;
  for (std::int64_t i = 0; i < n; ++i) edges.push_back({{i, y}, {i + 1, y}});
  return edges;
}

}  // namespace

TEST(MultiNetBendAwareRoute, RoutesADetourWithFewestBends) {
  auto doc = route(crossing());
  ASSERT_TRUE(doc.routing_succeeded);
  ASSERT_EQ(doc.routes.size(), 2u);
  EXPECT_EQ(doc.routes[0].path_points, (Path{{0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {4, 2}}));
  EXPECT_EQ(doc.routes[0].bend_count, 2u);
  EXPECT_EQ(doc.routes[1].bend_count, 0u);
  EXPECT_EQ(doc.total_unit_edge_wirelength, 10u);
  EXPECT_EQ(doc.total_bend_count, 2u);
  EXPECT_EQ(doc.provisional_total_unit_edge_wirelength_before_failure, 10u);
  EXPECT_EQ(doc.used_unit_edges.size(), 10u);
  EXPECT_EQ(doc.atomic_route_count, doc.route_attempt_count);
  const std::string semantic =
      R"({"grid_bounds":{"x_min":0,"y_min":0,"x_max":4,"y_max":4},"normalized_fixed_blocked_unit_edges":[{"start":{"x":1,"y":2},"end":{"x":2,"y":2}}],"normalized_nets":[{"net_id":"a","source":{"x":0,"y":2},"sink":{"x":4,"y":2}},{"net_id":"b","source":{"x":2,"y":0},"sink":{"x":2,"y":4}}],"capacity_per_unit_edge":1,"objective_order":"unit_edge_wirelength_then_bend_count_then_canonical_tie_key","canonical_tie_policy":"east_north_west_south_then_next_point_then_predecessor_point"})";
  EXPECT_EQ(doc.semantic_request_sha256, quor_base::hash::sha256_hex(semantic));
  auto bytes = doc.canonical_json_bytes();
  ASSERT_TRUE(bytes.has_value());
  EXPECT_TRUE(bytes->starts_with(
      R"({"schema":"tessavirn.physical.local-multi-net-obstacle-route-bend-aware.v0","algorithm_id":"lexicographic_sequential_capacity_one_shortest_path_then_minimum_bends_distance_dag","algorithm_version":"0","neighbor_order":"east_north_west_south","objective_order":"unit_edge_wirelength_then_bend_count_then_canonical_tie_key","canonical_tie_policy":"east_north_west_south_then_next_point_then_predecessor_point","execution_scope":"local_bounded_atomic_greedy_multi_net_bend_aware_obstacle_route","route_search_performed":true,"atomic_route_set_materialized":true,"routing_succeeded":true,"capacity_per_unit_edge":1,)"));
  EXPECT_NE(bytes->find(
                R"("net_limit":256,"fixed_blocked_unit_edge_limit":4096,"committed_unit_edge_limit":4096,"per_net_node_visit_limit":65536,"per_net_edge_inspection_limit":262144,"per_net_expanded_state_limit":262144,"per_net_expanded_inspection_limit":1048576,"aggregate_node_visit_limit":262144,"aggregate_edge_inspection_limit":1048576,"aggregate_expanded_state_limit":1048576,"aggregate_expanded_inspection_limit":4194304,)"),
            std::string::npos);
}

TEST(MultiNetBendAwareRoute, RoutesATrivialNetAndLeavesAtomicFailures) {
  auto trivial = route({{0, 0, 3, 3}, {}, {{"p", {1, 1}, {1, 1}}, {"q", {0, 0}, {3, 0}}}});
  ASSERT_TRUE(trivial.routing_succeeded);
  EXPECT_EQ(trivial.routes[0].path_points, (Path{{1, 1}}));
  EXPECT_EQ(trivial.routes[0].unit_edge_wirelength, 0u);
  EXPECT_EQ(trivial.used_unit_edges.size(), 3u);

  auto failed = route(one_corridor());
  EXPECT_FALSE(failed.routing_succeeded);
  EXPECT_EQ(failed.first_unroutable_net_id, "b");
  EXPECT_EQ(failed.route_attempt_count, 2u);
  EXPECT_EQ(failed.provisional_route_count_before_failure, 1u);
  EXPECT_EQ(failed.provisional_used_unit_edge_count_before_failure, 1u);
  EXPECT_EQ(failed.total_unit_edge_wirelength, 0u);
  EXPECT_EQ(failed.provisional_total_unit_edge_wirelength_before_failure, 1u);
  EXPECT_EQ(failed.routes_sha256, quor_base::hash::sha256_hex("[]"));
  EXPECT_EQ(failed.used_unit_edges_sha256, quor_base::hash::sha256_hex("[]"));
  EXPECT_TRUE(failed.validate().has_value());
}

TEST(MultiNetBendAwareRoute, ReorderingChangesOnlyTheRequestRecord) {
  auto a = route(crossing());
  auto other = crossing();
  std::swap(other.nets[0], other.nets[1]);
  other.fixed_blocked_unit_edges[0] = {{1, 2}, {2, 2}};
  auto b = route(other);
  EXPECT_NE(a.requested_input_sha256, b.requested_input_sha256);
  b.requested_input = a.requested_input;
  b.requested_input_sha256 = a.requested_input_sha256;
  EXPECT_EQ(a, b);
}

TEST(MultiNetBendAwareRoute, RefusesBrokenContractsAndLimits) {
  struct Case {
    const char* name;
    PhysicalMultiNetObstacleRouteBendAwareInputV0 input;
    Error expected;
  };
  PhysicalMultiNetObstacleRouteBendAwareInputV0 too_many{{0, 0, 600, 600}, {}, {}};
  for (int i = 0; i < 257; ++i) too_many.nets.push_back({"n" + std::to_string(i), {i, 0}, {i, 1}});
  const std::vector<Case> cases = {
      {"no nets", {{0, 0, 3, 3}, {}, {}}, Error::InvalidContract},
      {"257 nets", too_many, Error::LimitExceeded},
      {"shared terminal", {{0, 0, 3, 3}, {}, {{"n", {0, 0}, {1, 0}}, {"m", {2, 2}, {1, 0}}}}, Error::InvalidContract},
      {"flat grid", {{0, 0, 3, 0}, {}, {{"n", {0, 0}, {1, 0}}}}, Error::InvalidContract},
      {"two-unit fixed edge", {{0, 0, 3, 3}, {{{0, 2}, {2, 2}}}, {{"n", {0, 0}, {1, 0}}}}, Error::InvalidContract},
      {"4097 fixed edges", {{0, 0, 6000, 3}, row_edges(4097, 3), {{"n", {0, 0}, {1, 0}}}}, Error::LimitExceeded},
      {"4096 fixed edges and a route", {{0, 0, 6000, 3}, row_edges(4096, 3), {{"n", {0, 0}, {1, 0}}}},
       Error::LimitExceeded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = PhysicalMultiNetObstacleRouteBendAwareV0::derive(c.input);
    ASSERT_FALSE(doc.has_value());
    EXPECT_EQ(doc.error(), c.expected);
  }
  EXPECT_TRUE(route({{0, 0, 6000, 3}, row_edges(4096, 3), {{"n", {0, 0}, {0, 0}}}}).routing_succeeded);
  auto mutated = route(crossing());
  mutated.authority.via_authority = true;
  EXPECT_EQ(mutated.canonical_json_bytes().error(), Error::NonCanonicalMaterialization);
  auto duplicate = route(crossing());
  duplicate.requested_input.nets.push_back(duplicate.requested_input.nets[0]);
  EXPECT_EQ(duplicate.canonical_json_bytes().error(), Error::InvalidContract);
}

TEST(MultiNetBendAwareRoute, ReadsStoredDocumentsFromValueTrees) {
  const auto doc = route(crossing());
  auto back = pr::read_multi_net_obstacle_route_bend_aware_json_value(*json::parse_value(*doc.canonical_json_bytes()));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, doc);
  std::string text = *doc.canonical_json_bytes();
  text.replace(text.find(R"("algorithm_version":"0")"), 23, R"("algorithm_version":0)");
  EXPECT_EQ(pr::read_multi_net_obstacle_route_bend_aware_json_value(*json::parse_value(text)).error().message,
            "invalid type: integer `0`, expected a string");
  auto rect = json::read_value<pr::DbuRectV0>(*json::parse_value(R"({"x_min":9223372036854775808,"y_min":0,"x_max":0,"y_max":0})"));
  ASSERT_FALSE(rect.has_value());
  EXPECT_EQ(rect.error().message, "invalid value: integer `9223372036854775808`, expected i64");
  EXPECT_TRUE(json::read_value<pr::DbuRectV0>(*json::parse_value("[5,0,1,1]")).has_value());
  auto result = json::read<pr::PhysicalMultiNetObstacleRouteBendAwareNetResultV0>(R"({"manhattan_length_dbu":1})");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message,
            "unknown field `manhattan_length_dbu`, expected one of `net_id`, `source`, `sink`, `path_points`, "
            "`unit_edge_wirelength`, `bend_count`, `path_sha256`, `route_search_sha256`");
}

TEST(MultiNetBendAwareVerification, VerifiesTheRoutersOwnOutcome) {
  for (const auto& in : {crossing(), one_corridor()}) {
    auto doc = PhysicalMultiNetObstacleRouteBendAwareVerificationV0::derive({in, canonical_claim(in)});
    ASSERT_TRUE(doc.has_value());
    EXPECT_TRUE(doc->verified);
    EXPECT_EQ(doc->claimed_outcome_sha256, doc->canonical_outcome_sha256);
    auto bytes = doc->canonical_json_bytes();
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(bytes->starts_with(
        R"({"schema":"tessavirn.physical.local-multi-net-obstacle-route-bend-aware-verification.v0","verifier_id":"exact_greedy_capacity_one_bend_aware_route_rematerialization","verifier_version":"0","neighbor_order":"east_north_west_south","objective_order":"unit_edge_wirelength_then_bend_count_then_canonical_tie_key","canonical_tie_policy":"east_north_west_south_then_next_point_then_predecessor_point","verification_scope":"local_bounded_multi_net_bend_aware_obstacle_route_verification",)"));
  }
}

TEST(MultiNetBendAwareVerification, NamesTheFirstMismatch) {
  struct Case {
    const char* name;
    PhysicalMultiNetObstacleRouteBendAwareInputV0 input;
    std::function<void(Claim&)> mutate;
    Reason reason;
    std::optional<std::string> net_id;
    std::optional<std::uint64_t> expected_metric = std::nullopt;
    std::optional<std::uint64_t> actual_metric = std::nullopt;
    std::optional<std::uint64_t> path_index = std::nullopt;
  };
  const std::vector<Case> cases = {
      {"provisional wirelength", crossing(),
       [](Claim& c) { c.provisional_total_unit_edge_wirelength_before_failure = 9; },
       Reason::SuccessProvisionalWirelengthMismatch, std::nullopt, 10, 9},
      {"provisional bends", crossing(), [](Claim& c) { c.provisional_total_bend_count_before_failure = 7; },
       Reason::SuccessProvisionalBendCountMismatch, std::nullopt, 2, 7},
      {"route wirelength", crossing(), [](Claim& c) { c.routes[0].unit_edge_wirelength = 5; },
       Reason::RouteWirelengthMismatch, "a", 6, 5},
      {"route bends", crossing(), [](Claim& c) { c.routes[1].bend_count = 1; }, Reason::RouteBendCountMismatch, "b", 0,
       1},
      {"total wirelength", crossing(),
       [](Claim& c) {
         c.total_unit_edge_wirelength = 11;
         c.provisional_total_unit_edge_wirelength_before_failure = 11;
       },
       Reason::AggregateWirelengthMismatch, std::nullopt, 10, 11},
      {"two nets on one edge", crossing(),
       [](Claim& c) {
         c = claim_from_paths({{"a", {{0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {4, 2}}},
                               {"b", {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {3, 3}, {3, 4}, {2, 4}}}});
       },
       Reason::CrossNetCapacityOneConflict, "a", std::nullopt, std::nullopt, 4},
      {"another path of equal length and bends", crossing(),
       [](Claim& c) {
         auto b = c.routes[1];
         c = claim_from_paths({{"a", {{0, 2}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}}}, {"b", b.path_points}});
       },
       Reason::CanonicalRoutePathMismatch, "a", std::nullopt, std::nullopt, 1},
      {"failure claim with a wirelength", one_corridor(), [](Claim& c) { c.total_unit_edge_wirelength = 1; },
       Reason::AtomicFailureHasNonzeroWirelength, "b", 0, 1},
      {"failure claim with bends", one_corridor(), [](Claim& c) { c.total_bend_count = 2; },
       Reason::AtomicFailureHasNonzeroBends, "b", 0, 2},
      {"failure claim with another provisional wirelength", one_corridor(),
       [](Claim& c) { c.provisional_total_unit_edge_wirelength_before_failure = 3; },
       Reason::ProvisionalWirelengthMismatch, "b", 1, 3},
      {"failure claim where routing succeeds", crossing(),
       [](Claim& c) {
         c = Claim{};
         c.first_unroutable_net_id = "a";
       },
       Reason::ClaimedRoutingStatusMismatch, "a"},
      {"used edge end first", crossing(), [](Claim& c) { std::swap(c.used_unit_edges[0].start, c.used_unit_edges[0].end); },
       Reason::UsedEdgeCoverageMismatch, "a"},
      {"routes of one net twice", crossing(), [](Claim& c) { c.routes[1] = c.routes[0]; }, Reason::RoutesNotSortedUnique,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Claim claim = canonical_claim(c.input);
    c.mutate(claim);
    auto doc = PhysicalMultiNetObstacleRouteBendAwareVerificationV0::derive({c.input, claim});
    ASSERT_TRUE(doc.has_value());
    EXPECT_FALSE(doc->verified);
    ASSERT_TRUE(doc->first_mismatch.has_value());
    const auto& m = *doc->first_mismatch;
    EXPECT_EQ(quor_base::enum_name(m.reason), quor_base::enum_name(c.reason));
    EXPECT_EQ(m.net_id, c.net_id);
    EXPECT_EQ(m.expected_metric, c.expected_metric);
    EXPECT_EQ(m.actual_metric, c.actual_metric);
    EXPECT_EQ(m.path_index, c.path_index);
    EXPECT_TRUE(doc->validate().has_value());
  }
}

TEST(MultiNetBendAwareVerification, WritesAMismatchWithItsNulls) {
  Claim claim = canonical_claim(crossing());
  claim.first_unroutable_net_id = "x";
  auto doc = PhysicalMultiNetObstacleRouteBendAwareVerificationV0::derive({crossing(), claim});
  ASSERT_TRUE(doc.has_value());
  EXPECT_NE(doc->canonical_json_bytes()->find(
                R"("verified":false,"first_mismatch":{"reason":"success_claim_has_unroutable_net","net_id":"x","path_index":null,"expected_point":null,"actual_point":null,"expected_unit_edge":null,"actual_unit_edge":null,"expected_metric":null,"actual_metric":null},)"),
            std::string::npos);
  Claim many;
  many.used_unit_edges.resize(4097);
  EXPECT_EQ(PhysicalMultiNetObstacleRouteBendAwareVerificationV0::derive({crossing(), many}).error(),
            Error::LimitExceeded);
  auto nine = json::read<Claim>("[true,[],[],null,0,0,0,0,0]");
  ASSERT_FALSE(nine.has_value());
  EXPECT_EQ(nine.error().message,
            "invalid length 9, expected struct PhysicalMultiNetObstacleRouteBendAwareClaimedOutcomeV0 with 10 elements");
  auto missing = json::read<pr::PhysicalMultiNetObstacleRouteBendAwareVerificationInputV0>("{}");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "missing field `original_input`");
}
