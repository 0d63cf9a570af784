#include "physical_local_runner/multi_net_obstacle_route_verification.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "physical_local_runner/multi_net_route_metrics.hpp"

namespace pr = quor_physical_local_runner;
namespace json = quor_json;
using pr::DbuPointV0;
using pr::PhysicalMultiNetObstacleRouteClaimedOutcomeV0;
using pr::PhysicalMultiNetObstacleRouteInputV0;
using pr::PhysicalMultiNetObstacleRouteVerificationV0;
using pr::UnitEdge;
using Claim = PhysicalMultiNetObstacleRouteClaimedOutcomeV0;
using Error = pr::PhysicalTwoPinObstacleRouteError;
using Reason = pr::PhysicalMultiNetObstacleRouteMismatchReasonV0;
using MetricsError = pr::PhysicalMultiNetRouteMetricsError;
using Path = std::vector<DbuPointV0>;

namespace {

PhysicalMultiNetObstacleRouteInputV0 crossing() {
  return {{0, 0, 4, 4}, {{{2, 2}, {1, 2}}}, {{"b", {2, 0}, {2, 4}}, {"a", {0, 2}, {4, 2}}}};
}
PhysicalMultiNetObstacleRouteInputV0 one_corridor() {
  return {{0, 0, 1, 1}, {{{0, 1}, {1, 1}}}, {{"a", {0, 0}, {1, 0}}, {"b", {0, 1}, {1, 1}}}};
}

Claim canonical_claim(const PhysicalMultiNetObstacleRouteInputV0& in) {
  return pr::claimed_outcome_from_result(*pr::PhysicalMultiNetObstacleRouteV0::derive(in));
}

PhysicalMultiNetObstacleRouteVerificationV0 verify(PhysicalMultiNetObstacleRouteInputV0 in, Claim claim) {
  auto doc = PhysicalMultiNetObstacleRouteVerificationV0::derive({std::move(in), std::move(claim)});
  EXPECT_TRUE(doc.has_value());
  return doc ? *doc : PhysicalMultiNetObstacleRouteVerificationV0{};
}

// The first net's breadth-first path takes every way out of the second
// net's source, although another path of the first would leave one free.
PhysicalMultiNetObstacleRouteInputV0 greedy_trap() {
  return {{0, 0, 2, 1}, {{{2, 0}, {2, 1}}}, {{"a", {0, 0}, {2, 1}}, {"b", {1, 1}, {2, 0}}}};
}

// A self-consistent success claim over the given paths.
Claim claim_from_paths(const std::vector<std::pair<std::string, Path>>& paths) {
  Claim c;
  c.routing_succeeded = true;
  for (const auto& [id, path] : paths) {
    pr::PhysicalMultiNetObstacleRouteNetResultV0 r{id, path.front(), path.back(), path, path.size() - 1,
                                                   pr::canonical_sha256(std::span<const DbuPointV0>(path)), ""};
    for (std::size_t i = 1; i < path.size(); ++i) {
      auto e = pr::normal_edge(path[i - 1], path[i]);
      c.used_unit_edges.push_back({e.start, e.end, id});
    }
    c.routes.push_back(std::move(r));
  }
  std::sort(c.used_unit_edges.begin(), c.used_unit_edges.end(), [](const auto& x, const auto& y) {
    return pr::UnitEdgeLess{}(UnitEdge{x.start, x.end}, UnitEdge{y.start, y.end});
  });
  c.provisional_route_count_before_failure = c.routes.size();
  c.provisional_used_unit_edge_count_before_failure = c.used_unit_edges.size();
  return c;
}

// Replaces a route's path and keeps its own length and identity consistent.
void set_path(pr::PhysicalMultiNetObstacleRouteNetResultV0& r, Path p) {
  r.path_points = std::move(p);
  r.manhattan_length_dbu = r.path_points.size() - 1;
  r.path_sha256 = pr::canonical_sha256(std::span<const DbuPointV0>(r.path_points));
}

}  // namespace

TEST(MultiNetObstacleRouteVerification, VerifiesTheRoutersOwnOutcome) {
  for (const auto& in : {crossing(), one_corridor()}) {
    auto doc = verify(in, canonical_claim(in));
    EXPECT_TRUE(doc.verified);
    EXPECT_FALSE(doc.first_mismatch.has_value());
    EXPECT_EQ(doc.claimed_outcome_sha256, doc.canonical_outcome_sha256);
    EXPECT_TRUE(doc.validate().has_value());
  }
  auto failed = verify(one_corridor(), canonical_claim(one_corridor()));
  EXPECT_FALSE(failed.canonical_routing_succeeded);
  EXPECT_EQ(failed.canonical_first_unroutable_net_id, "b");
  auto bytes = failed.canonical_json_bytes();
  ASSERT_TRUE(bytes.has_value());
  EXPECT_TRUE(bytes->starts_with(
      R"({"schema":"tessavirn.physical.local-multi-net-obstacle-route-verification.v0","verifier_id":"exact_sequential_capacity_one_route_rematerialization","verifier_version":"0","neighbor_order":"east_north_west_south","verification_scope":"local_bounded_multi_net_obstacle_route_verification","verification_performed":true,"route_rematerialization_performed":true,"routing_execution_performed":false,"verified":true,"first_mismatch":null,"requested_input":{"original_input":{"grid_bounds":)"));
  EXPECT_NE(bytes->find(R"("canonical_routing_succeeded":false,"canonical_first_unroutable_net_id":"b","net_limit":256,)"),
            std::string::npos);
}

TEST(MultiNetObstacleRouteVerification, NamesTheFirstMismatch) {
  struct Case {
    const char* name;
    PhysicalMultiNetObstacleRouteInputV0 input;
    std::function<void(Claim&)> mutate;
    Reason reason;
    std::optional<std::string> net_id;
    std::optional<std::uint64_t> path_index = std::nullopt;
    std::optional<DbuPointV0> expected_point = std::nullopt;
    std::optional<DbuPointV0> actual_point = std::nullopt;
    std::optional<UnitEdge> expected_edge = std::nullopt;
    std::optional<UnitEdge> actual_edge = std::nullopt;
  };
  const std::vector<Case> cases = {
      {"success naming an unroutable net", crossing(), [](Claim& c) { c.first_unroutable_net_id = "a"; },
       Reason::SuccessClaimHasUnroutableNet, "a"},
      {"provisional route count", crossing(), [](Claim& c) { c.provisional_route_count_before_failure = 1; },
       Reason::SuccessProvisionalRouteCountMismatch, std::nullopt},
      {"routes out of order", crossing(), [](Claim& c) { std::swap(c.routes[0], c.routes[1]); },
       Reason::RoutesNotSortedUnique, std::nullopt},
      {"a net left out", crossing(),
       [](Claim& c) {
         c.routes.erase(c.routes.begin());
         c.provisional_route_count_before_failure = 1;
       },
       Reason::NetCoverageMismatch, "b"},
      {"last net left out", crossing(),
       [](Claim& c) {
         c.routes.pop_back();
         c.provisional_route_count_before_failure = 1;
       },
       Reason::NetCoverageMismatch, "b"},
      {"sink differs from the net's", crossing(), [](Claim& c) { c.routes[1].sink = {3, 4}; },
       Reason::RouteEndpointMismatch, "b", 0, DbuPointV0{2, 0}, DbuPointV0{2, 0}},
      {"path ends short", crossing(), [](Claim& c) { set_path(c.routes[1], {{2, 0}, {2, 1}, {2, 2}, {2, 3}}); },
       Reason::RouteEndpointMismatch, "b", 3, DbuPointV0{2, 4}, DbuPointV0{2, 3}},
      {"empty path", crossing(), [](Claim& c) { c.routes[1].path_points.clear(); }, Reason::RoutePathEmpty, "b"},
      {"step outside the grid", crossing(),
       [](Claim& c) { set_path(c.routes[1], {{2, 0}, {3, 0}, {4, 0}, {5, 0}, {4, 0}, {4, 4}, {2, 4}}); },
       Reason::RoutePointOutOfBounds, "b", 3, std::nullopt, DbuPointV0{5, 0}},
      {"diagonal step", crossing(), [](Claim& c) { set_path(c.routes[1], {{2, 0}, {3, 1}, {2, 4}}); },
       Reason::RouteStepIsNotAxisAlignedUnitEdge, "b", 1, std::nullopt, std::nullopt, std::nullopt,
       UnitEdge{{2, 0}, {3, 1}}},
      {"over the fixed edge", crossing(),
       [](Claim& c) { set_path(c.routes[0], {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}); },
       Reason::RouteTraversesFixedBlockedEdge, "a", 2, std::nullopt, std::nullopt, UnitEdge{{1, 2}, {2, 2}},
       UnitEdge{{1, 2}, {2, 2}}},
      {"back and forth", crossing(),
       [](Claim& c) { set_path(c.routes[1], {{2, 0}, {2, 1}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}); },
       Reason::RouteRepeatsUnitEdge, "b", 2, std::nullopt, std::nullopt, std::nullopt, UnitEdge{{2, 0}, {2, 1}}},
      {"back to a point", crossing(),
       [](Claim& c) {
         set_path(c.routes[1], {{2, 0}, {2, 1}, {3, 1}, {3, 0}, {2, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {2, 3}, {2, 4}});
       },
       Reason::RouteRepeatsNode, "b", 4, std::nullopt, DbuPointV0{2, 0}},
      {"two nets on one edge", crossing(),
       [](Claim& c) { set_path(c.routes[1], {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {3, 3}, {3, 4}, {2, 4}}); },
       Reason::CrossNetCapacityOneConflict, "a", 4, std::nullopt, std::nullopt, std::nullopt,
       UnitEdge{{2, 3}, {3, 3}}},
      {"length", crossing(), [](Claim& c) { c.routes[0].manhattan_length_dbu = 7; },
       Reason::RouteManhattanLengthMismatch, "a"},
      {"upper-case digest", crossing(),
       [](Claim& c) {
         for (char& ch : c.routes[0].path_sha256) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
       },
       Reason::RoutePathSha256Mismatch, "a"},
      {"used edges out of order", crossing(), [](Claim& c) { std::swap(c.used_unit_edges[0], c.used_unit_edges[1]); },
       Reason::UsedEdgesNotSortedUnique, std::nullopt},
      {"used edge written end first", crossing(), [](Claim& c) { std::swap(c.used_unit_edges[0].start, c.used_unit_edges[0].end); },
       Reason::UsedEdgeCoverageMismatch, "a", std::nullopt, std::nullopt, std::nullopt, UnitEdge{{0, 2}, {1, 2}},
       UnitEdge{{1, 2}, {0, 2}}},
      {"another valid path", crossing(),
       [](Claim& c) {
         c = claim_from_paths({{"a", {{0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {4, 2}}},
                               {"b", {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}}});
       },
       Reason::CanonicalRoutePathMismatch, "a", 1, DbuPointV0{1, 2}, DbuPointV0{0, 3}},
      {"another search identity", crossing(), [](Claim& c) { c.routes[1].route_search_sha256 = "x"; },
       Reason::CanonicalRouteEvidenceMismatch, "b"},
      {"success claim where routing fails", greedy_trap(),
       [](Claim& c) { c = claim_from_paths({{"a", {{0, 0}, {0, 1}, {1, 1}, {2, 1}}}, {"b", {{1, 1}, {1, 0}, {2, 0}}}}); },
       Reason::ClaimedRoutingStatusMismatch, std::nullopt},
      {"failure claim without a net", one_corridor(), [](Claim& c) { c.first_unroutable_net_id.reset(); },
       Reason::FailureClaimMissingUnroutableNet, std::nullopt},
      {"failure claim with a route", one_corridor(),
       [](Claim& c) { c.routes.push_back({"z", {0, 0}, {1, 0}, {}, 0, "", ""}); }, Reason::AtomicFailureContainsRoutes,
       "z"},
      {"failure claim with a used edge", one_corridor(),
       [](Claim& c) { c.used_unit_edges.push_back({{1, 0}, {0, 0}, "q"}); }, Reason::AtomicFailureContainsUsedEdges,
       "q", std::nullopt, std::nullopt, std::nullopt, std::nullopt, UnitEdge{{1, 0}, {0, 0}}},
      {"failure claim where routing succeeds", crossing(),
       [](Claim& c) { c = Claim{false, {}, {}, std::string("a"), 0, 0}; }, Reason::ClaimedRoutingStatusMismatch, "a"},
      {"another unroutable net", one_corridor(), [](Claim& c) { c.first_unroutable_net_id = "a"; },
       Reason::FirstUnroutableNetMismatch, "a"},
      {"another provisional count", one_corridor(), [](Claim& c) { c.provisional_route_count_before_failure = 0; },
       Reason::ProvisionalRouteCountMismatch, "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Claim claim = canonical_claim(c.input);
    c.mutate(claim);
    auto doc = verify(c.input, claim);
    EXPECT_FALSE(doc.verified);
    ASSERT_TRUE(doc.first_mismatch.has_value());
    const auto& m = *doc.first_mismatch;
    EXPECT_EQ(quor_base::enum_name(m.reason), quor_base::enum_name(c.reason));
    EXPECT_EQ(m.net_id, c.net_id);
    EXPECT_EQ(m.path_index, c.path_index);
    EXPECT_EQ(m.expected_point, c.expected_point);
    EXPECT_EQ(m.actual_point, c.actual_point);
    EXPECT_EQ(m.expected_unit_edge, c.expected_edge);
    EXPECT_EQ(m.actual_unit_edge, c.actual_edge);
    EXPECT_TRUE(doc.validate().has_value());
  }
}

TEST(MultiNetObstacleRouteVerification, BoundsTheClaimBeforeAnyWork) {
  auto invalid = crossing();
  invalid.nets.clear();  // the router would refuse it: the bounds come first
  struct Case {
    const char* name;
    std::function<void(Claim&)> grow;
  };
  const std::vector<Case> cases = {
      {"257 routes", [](Claim& c) { c.routes.resize(257); }},
      {"4097 used edges", [](Claim& c) { c.used_unit_edges.resize(4097); }},
      {"65537 points", [](Claim& c) { c.routes.resize(1); c.routes[0].path_points.resize(65537); }},
      {"4097 steps", [](Claim& c) {
         c.routes.resize(2);
         c.routes[0].path_points.resize(2049);
         c.routes[1].path_points.resize(2050);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Claim claim;
    c.grow(claim);
    EXPECT_EQ(PhysicalMultiNetObstacleRouteVerificationV0::derive({invalid, claim}).error(), Error::LimitExceeded);
  }
  Claim at_limit;
  at_limit.routes.resize(2);
  at_limit.routes[0].path_points.resize(2049);
  at_limit.routes[1].path_points.resize(2049);
  EXPECT_EQ(PhysicalMultiNetObstacleRouteVerificationV0::derive({invalid, at_limit}).error(), Error::InvalidContract);
}

TEST(MultiNetObstacleRouteVerification, IdentifiesTheClaimIndependentlyOfTheVerdict) {
  auto in = crossing();
  auto reordered = crossing();
  std::swap(reordered.nets[0], reordered.nets[1]);
  auto a = verify(in, canonical_claim(in));
  auto b = verify(reordered, canonical_claim(in));
  EXPECT_EQ(a.verification_identity_sha256, b.verification_identity_sha256);
  EXPECT_NE(a.requested_input_sha256, b.requested_input_sha256);
  auto flipped = a;
  flipped.verified = false;
  EXPECT_EQ(flipped.validate().error(), Error::NonCanonicalMaterialization);
}

TEST(MultiNetObstacleRouteVerification, ReadsItsInputStrictly) {
  const std::string claim_five = R"([true,[],[],null,0])";
  auto short_claim = json::read<Claim>(claim_five);
  ASSERT_FALSE(short_claim.has_value());
  EXPECT_EQ(short_claim.error().message,
            "invalid length 5, expected struct PhysicalMultiNetObstacleRouteClaimedOutcomeV0 with 6 elements");
  auto no_net = json::read<Claim>(R"({"routing_succeeded":true,"routes":[],"used_unit_edges":[],"provisional_route_count_before_failure":0,"provisional_used_unit_edge_count_before_failure":0})");
  ASSERT_TRUE(no_net.has_value());
  EXPECT_FALSE(no_net->first_unroutable_net_id.has_value());
  auto schema = json::read<pr::PhysicalMultiNetObstacleRouteVerificationInputV0>(R"({"schema":"x"})");
  ASSERT_FALSE(schema.has_value());
  EXPECT_EQ(schema.error().message, "unknown field `schema`, expected `original_input` or `claimed_outcome`");
  auto edge = json::read<pr::PhysicalMultiNetObstacleRouteUsedUnitEdgeV0>(R"([[0,0],[1,0],"n"])");
  ASSERT_TRUE(edge.has_value());
  auto id_first = json::read<pr::PhysicalMultiNetObstacleRouteUsedUnitEdgeV0>(R"(["n",[0,0],[1,0]])");
  ASSERT_FALSE(id_first.has_value());
  EXPECT_EQ(id_first.error().message, "invalid type: string \"n\", expected struct DbuPointV0");
  struct Case {
    std::string text;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {R"({"net_id":"n","source":[0,0],"sink":[1,0],"path_points":[],"manhattan_length_dbu":-1})",
            "invalid value: integer `-1`, expected u64"},
           {R"({"net_id":"n","source":[0,0],"sink":[1,0],"path_points":[],"manhattan_length_dbu":3.0})",
            "invalid type: floating point `3.0`, expected u64"},
           {R"({"net_id":"n","source":[0,0],"sink":[1,0],"path_points":[],"manhattan_length_dbu":18446744073709551615})",
            "missing field `path_sha256`"},
       }) {
    SCOPED_TRACE(c.text);
    auto r = json::read<pr::PhysicalMultiNetObstacleRouteNetResultV0>(c.text);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, c.message);
  }
}

TEST(MultiNetRouteMetrics, MeasuresAVerifiedSuccessfulRoute) {
  auto in = crossing();
  auto doc = pr::PhysicalMultiNetRouteMetricsV0::derive({in, canonical_claim(in)});
  ASSERT_TRUE(doc.has_value());
  ASSERT_EQ(doc->per_net_metrics.size(), 2u);
  const auto& a = doc->per_net_metrics[0];
  EXPECT_EQ(a.net_id, "a");
  EXPECT_EQ(a.unit_edge_wirelength, 6u);
  EXPECT_EQ(a.bend_count, 3u);
  EXPECT_EQ(a.manhattan_lower_bound, 4u);
  EXPECT_EQ(a.detour_unit_edges, 2u);
  EXPECT_EQ(a.path_bounds, (pr::PhysicalMultiNetRoutePathBoundsV0{0, 2, 4, 3}));
  const auto& b = doc->per_net_metrics[1];
  EXPECT_EQ(b.bend_count, 0u);
  EXPECT_EQ(b.detour_unit_edges, 0u);
  EXPECT_EQ(doc->aggregate_metrics,
            (pr::PhysicalMultiNetRouteAggregateMetricsV0{2, 10, 3, 2, 6, "a", 10}));
  auto verification = verify(in, canonical_claim(in));
  EXPECT_EQ(doc->source_verification_identity_sha256, verification.verification_identity_sha256);
  EXPECT_EQ(doc->source_semantic_request_sha256, verification.original_semantic_request_sha256);
  EXPECT_EQ(doc->source_claimed_outcome_sha256, verification.claimed_outcome_sha256);
  EXPECT_EQ(doc->per_net_metrics_sha256, json::content_sha256(doc->per_net_metrics));
  auto bytes = doc->canonical_json_bytes();
  ASSERT_TRUE(bytes.has_value());
  EXPECT_TRUE(bytes->starts_with(
      R"({"schema":"tessavirn.physical.local-multi-net-route-metrics.v0","algorithm_id":"validated_unit_edge_wirelength_bend_detour_metrics","algorithm_version":"0","analysis_scope":"local_read_only_validated_multi_net_route_metrics","route_validation_performed":true,"canonical_route_comparison_performed":true,"metrics_analysis_performed":true,"routing_execution_performed":false,"requested_input":{)"));
  auto changed = *doc;
  changed.aggregate_metrics.total_bend_count = 5;
  EXPECT_EQ(changed.validate().error(), MetricsError::NonCanonicalMaterialization);
}

TEST(MultiNetRouteMetrics, KeepsTheEarlierOfEqualLongestRoutes) {
  PhysicalMultiNetObstacleRouteInputV0 in{{0, 0, 9, 9}, {}, {{"z", {0, 0}, {3, 0}}, {"m", {0, 5}, {3, 5}}}};
  auto doc = pr::PhysicalMultiNetRouteMetricsV0::derive({in, canonical_claim(in)});
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(doc->aggregate_metrics.max_unit_edge_wirelength, 3u);
  EXPECT_EQ(doc->aggregate_metrics.max_unit_edge_wirelength_net_id, "m");
}

TEST(MultiNetRouteMetrics, RefusesAnythingButAnExactSuccessfulClaim) {
  EXPECT_EQ(pr::PhysicalMultiNetRouteMetricsV0::derive({one_corridor(), canonical_claim(one_corridor())}).error(),
            MetricsError::RouteMismatch);
  Claim wrong = canonical_claim(crossing());
  wrong.routes[0].path_points[1] = {0, 3};
  EXPECT_EQ(pr::PhysicalMultiNetRouteMetricsV0::derive({crossing(), wrong}).error(), MetricsError::RouteMismatch);
  Claim many;
  many.routes.resize(257);
  EXPECT_EQ(pr::PhysicalMultiNetRouteMetricsV0::derive({crossing(), many}).error(), MetricsError::LimitExceeded);
  auto empty = crossing();
  empty.nets.clear();
  EXPECT_EQ(pr::PhysicalMultiNetRouteMetricsV0::derive({empty, Claim{}}).error(), MetricsError::InvalidContract);
  EXPECT_EQ(quor_base::enum_name(MetricsError::RouteMismatch), "RouteMismatch");
}

TEST(MultiNetObstacleRouteVerification, ClaimsAtTheIntegerExtremesAreMismatches) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  PhysicalMultiNetObstacleRouteInputV0 in{{kMin, kMin, kMax, kMax}, {}, {{"n", {kMin, kMin}, {kMin + 1, kMin}}}};
  Claim claim = canonical_claim(in);
  ASSERT_TRUE(claim.routing_succeeded);
  set_path(claim.routes[0], {{kMin, kMin}, {kMax, kMax}, {kMin + 1, kMin}});
  auto doc = verify(in, claim);
  ASSERT_TRUE(doc.first_mismatch.has_value());
  EXPECT_EQ(doc.first_mismatch->reason, Reason::RouteStepIsNotAxisAlignedUnitEdge);
  EXPECT_EQ(doc.first_mismatch->actual_unit_edge, (UnitEdge{{kMin, kMin}, {kMax, kMax}}));
  EXPECT_EQ(pr::PhysicalMultiNetRouteMetricsV0::derive({in, claim}).error(), MetricsError::RouteMismatch);
  EXPECT_TRUE(pr::PhysicalMultiNetRouteMetricsV0::derive({in, canonical_claim(in)}).has_value());
}
