#include "physical_local_runner/multi_net_congestion_cost_route_verification.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pr = quor_physical_local_runner;
using pr::DbuPointV0;
using pr::UnitEdge;
using Input = pr::PhysicalMultiNetCongestionCostRouteInputV0;
using Doc = pr::PhysicalMultiNetCongestionCostRouteV0;
using Verification = pr::PhysicalMultiNetCongestionCostRouteVerificationV0;
using VerificationInput = pr::PhysicalMultiNetCongestionCostRouteVerificationInputV0;
using Claim = pr::PhysicalMultiNetCongestionCostRouteClaimedOutcomeV0;
using Error = pr::PhysicalMultiNetCongestionCostRouteError;
using Reason = pr::PhysicalMultiNetCongestionCostRouteMismatchReasonV0;
using Override = pr::PhysicalMultiNetCongestionCostRouteEdgeCapacityOverrideV0;
using Path = std::vector<DbuPointV0>;

namespace {

// Row 1 is cut between x 1 and 2, so "b" crosses row 0, which "a" fills.
Input cut_row(std::vector<Override> overrides = {{{2, 0}, {3, 0}, 2}}) {
  return {{0, 0, 3, 1}, {{{2, 1}, {1, 1}}}, {{"b", {0, 1}, {3, 1}}, {"a", {0, 0}, {3, 0}}}, 1, std::move(overrides)};
}
// "b" ends in a walled point, after "a" was routed.
Input walled() {
  return {{0, 0, 2, 2},
          {{{1, 0}, {1, 1}}, {{0, 1}, {1, 1}}, {{1, 1}, {2, 1}}, {{1, 1}, {1, 2}}},
          {{"c", {2, 0}, {2, 2}}, {"b", {0, 2}, {1, 1}}, {"a", {0, 0}, {1, 0}}},
          1,
          {}};
}

Claim claim_for(const Input& in) {
  auto doc = Doc::derive(in);
  EXPECT_TRUE(doc.has_value());
  return doc ? pr::claimed_outcome_from_result(*doc) : Claim{};
}

Verification verify(const Input& in, Claim claim) {
  auto v = Verification::derive(VerificationInput{in, std::move(claim)});
  EXPECT_TRUE(v.has_value()) << (v ? "" : quor_base::enum_name(v.error()));
  return v ? *v : Verification{};
}

}  // namespace

TEST(CongestionCostVerification, TheRoutersOwnOutcomesVerify) {
  for (const Input& in : {cut_row(), walled()}) {
    const Verification v = verify(in, claim_for(in));
    EXPECT_TRUE(v.verified);
    EXPECT_FALSE(v.first_mismatch.has_value());
    EXPECT_EQ(v.claimed_outcome_sha256, v.canonical_outcome_sha256);
    EXPECT_TRUE(v.validate().has_value());
    EXPECT_FALSE(v.authority.overflow_authority);
  }
  const Verification failed = verify(walled(), claim_for(walled()));
  EXPECT_FALSE(failed.canonical_routing_succeeded);
  EXPECT_EQ(failed.canonical_first_unroutable_net_id, "b");
}

TEST(CongestionCostVerification, NamesTheFirstMismatchInCheckOrder) {
  struct Case {
    const char* name;
    std::function<Input()> input;
    std::function<void(Claim&)> change;
    Reason reason;
    std::function<void(const pr::PhysicalMultiNetCongestionCostRouteFirstMismatchV0&)> more = nullptr;
  };
  const std::vector<Case> cases{
      {"override capacity 0", [] { return cut_row(); },
       [](Claim& c) { c.normalized_edge_capacity_overrides[0].capacity = 0; }, Reason::OverrideCapacityMismatch,
       [](const auto& m) {
         EXPECT_EQ(m.path_index, 0U);
         EXPECT_EQ(m.actual_capacity, 0U);
         EXPECT_EQ(m.expected_capacity, 2U);
       }},
      {"override end first", [] { return cut_row(); },
       [](Claim& c) { std::swap(c.normalized_edge_capacity_overrides[0].start, c.normalized_edge_capacity_overrides[0].end); },
       Reason::OverrideNotNormalizedUnitEdge},
      {"override listed twice", [] { return cut_row(); },
       [](Claim& c) { c.normalized_edge_capacity_overrides.push_back(c.normalized_edge_capacity_overrides[0]); },
       Reason::OverridesNotSortedUnique},
      {"override missing", [] { return cut_row(); }, [](Claim& c) { c.normalized_edge_capacity_overrides.clear(); },
       Reason::CanonicalOverridesMismatch,
       [](const auto& m) {
         EXPECT_EQ(m.path_index, 0U);
         EXPECT_TRUE(m.expected_unit_edge.has_value());
         EXPECT_FALSE(m.actual_unit_edge.has_value());
       }},
      {"override other capacity", [] { return cut_row(); },
       [](Claim& c) { c.normalized_edge_capacity_overrides[0].capacity = 3; }, Reason::OverrideCapacityMismatch},
      {"success naming a net", [] { return cut_row(); }, [](Claim& c) { c.first_unroutable_net_id = "a"; },
       Reason::SuccessClaimHasUnroutableNet},
      {"routes out of order", [] { return cut_row(); }, [](Claim& c) { std::swap(c.routes[0], c.routes[1]); },
       Reason::RoutesNotSortedUnique},
      {"route missing", [] { return cut_row(); },
       [](Claim& c) {
         c.routes.pop_back();
         c.provisional_route_count_before_failure = 1;
       },
       Reason::NetCoverageMismatch, [](const auto& m) { EXPECT_EQ(m.net_id, "b"); }},
      {"sink moved", [] { return cut_row(); }, [](Claim& c) { c.routes[1].sink = {3, 0}; },
       Reason::RouteEndpointMismatch,
       [](const auto& m) {
         EXPECT_EQ(m.path_index, 0U);
         EXPECT_EQ(m.expected_point, (DbuPointV0{0, 1}));
       }},
      {"step back", [] { return cut_row(); },
       [](Claim& c) { c.routes[0].path_points = {{0, 0}, {1, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}}; },
       Reason::RouteRepeatsUnitEdge, [](const auto& m) { EXPECT_EQ(m.path_index, 2U); }},
      {"diagonal", [] { return cut_row(); }, [](Claim& c) { c.routes[0].path_points = {{0, 0}, {1, 1}, {2, 0}, {3, 0}}; },
       Reason::RouteStepIsNotAxisAlignedUnitEdge},
      {"blocked edge", [] { return cut_row(); },
       [](Claim& c) { c.routes[1].path_points = {{0, 1}, {1, 1}, {2, 1}, {3, 1}}; }, Reason::RouteTraversesFixedBlockedEdge},
      {"overflow claimed away", [] { return cut_row(); }, [](Claim& c) { c.routes[1].new_overflow_units = 0; },
       Reason::RouteNewOverflowMismatch,
       [](const auto& m) {
         EXPECT_EQ(m.expected_metric, 1U);
         EXPECT_EQ(m.actual_metric, 0U);
       }},
      {"tie key", [] { return cut_row(); }, [](Claim& c) { c.routes[0].canonical_tie_key_sha256 = "x"; },
       Reason::RouteCanonicalTieKeySha256Mismatch},
      {"search digest", [] { return cut_row(); }, [](Claim& c) { c.routes[1].route_search_sha256 = "x"; },
       Reason::RouteSearchSha256Mismatch},
      {"zero overflow record dropped", [] { return cut_row(); },
       [](Claim& c) { c.edge_overflow.erase(c.edge_overflow.begin()); }, Reason::OverflowCoverageMismatch},
      {"overflowing count", [] { return cut_row(); }, [](Claim& c) { c.overflowing_edge_count = 2; },
       Reason::OverflowingEdgeCountMismatch},
      {"max edge", [] { return cut_row(); }, [](Claim& c) { c.max_overflow_unit_edge.reset(); },
       Reason::MaxOverflowEdgeMismatch},
      {"occupancy value", [] { return cut_row(); }, [](Claim& c) { c.edge_occupancy[0].occupancy = 2; },
       Reason::OccupancyValueMismatch},
      {"success for an unroutable input", [] { return walled(); },
       [](Claim& c) {
         c.routing_succeeded = true;
         c.first_unroutable_net_id.reset();
         c.provisional_route_count_before_failure = 0;
         c.provisional_edge_occupancy_count_before_failure = 0;
         c.provisional_total_unit_edge_wirelength_before_failure = 0;
       },
       Reason::NetCoverageMismatch},
      {"failure with routes", [] { return walled(); }, [](Claim& c) { c.routes = claim_for(cut_row()).routes; },
       Reason::AtomicFailureContainsRoutes},
      {"failure naming another net", [] { return walled(); }, [](Claim& c) { c.first_unroutable_net_id = "c"; },
       Reason::FirstUnroutableNetMismatch, [](const auto& m) { EXPECT_EQ(m.net_id, "c"); }},
      {"failure with another provisional count", [] { return walled(); },
       [](Claim& c) { c.provisional_route_count_before_failure = 2; }, Reason::ProvisionalRouteCountMismatch,
       [](const auto& m) { EXPECT_EQ(m.net_id, "b"); }},
      {"failure for a routable input", [] { return cut_row(); },
       [](Claim& c) {
         auto overrides = c.normalized_edge_capacity_overrides;
         c = claim_for(walled());
         c.normalized_edge_capacity_overrides = overrides;
       },
       Reason::ClaimedRoutingStatusMismatch,
       [](const auto& m) { EXPECT_EQ(m.net_id, "b"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Input in = c.input();
    Claim claim = claim_for(in);
    c.change(claim);
    const Verification v = verify(in, claim);
    EXPECT_FALSE(v.verified);
    ASSERT_TRUE(v.first_mismatch.has_value());
    EXPECT_EQ(v.first_mismatch->reason, c.reason) << quor_base::enum_name(v.first_mismatch->reason);
    if (c.more) c.more(*v.first_mismatch);
    EXPECT_TRUE(v.canonical_json_bytes().has_value());
  }
}

TEST(CongestionCostVerification, AnEqualCostRouteIsConsistentButNotCanonical) {
  // One net on a 1 x 1 square: north-then-east has the cost of east-then-north.
  const Input in{{0, 0, 1, 1}, {}, {{"n", {0, 0}, {1, 1}}}, 1, {}};
  Claim claim = claim_for(in);
  ASSERT_EQ(claim.routes[0].path_points, (Path{{0, 0}, {1, 0}, {1, 1}}));
  const Input other{{0, 0, 1, 1}, {{{0, 0}, {1, 0}}}, {{"n", {0, 0}, {1, 1}}}, 1, {}};
  // The route of the same net where east is blocked, with every identity
  // recomputed for the open grid.
  Claim north = claim_for(other);
  Doc open = *Doc::derive(in);
  north.routes[0].route_search_sha256 = open.routes[0].route_search_sha256;
  const Verification v = verify(in, north);
  ASSERT_TRUE(v.first_mismatch.has_value());
  EXPECT_EQ(v.first_mismatch->reason, Reason::CanonicalRoutePathMismatch);
  EXPECT_EQ(v.first_mismatch->path_index, 1U);
  EXPECT_EQ(v.first_mismatch->expected_point, (DbuPointV0{1, 0}));
  EXPECT_EQ(v.first_mismatch->actual_point, (DbuPointV0{0, 1}));
}

TEST(CongestionCostVerification, ClaimsAreBoundedBeforeRouting) {
  const Input in = cut_row();
  Claim many = claim_for(in);
  many.routes.resize(257);
  EXPECT_EQ(Verification::derive({in, many}).error(), Error::LimitExceeded);
  Claim long_path = claim_for(in);
  long_path.routes[0].path_points.assign(65537, DbuPointV0{0, 0});
  EXPECT_EQ(Verification::derive({in, long_path}).error(), Error::LimitExceeded);
  Claim steps = claim_for(in);
  steps.routes[0].path_points.assign(4097, DbuPointV0{0, 0});  // 4096 steps, plus the 5 of "b"
  EXPECT_EQ(Verification::derive({in, steps}).error(), Error::LimitExceeded);
  steps.routes[1].path_points = {{0, 1}};
  EXPECT_TRUE(Verification::derive({in, steps}).has_value());
  Claim tracked = claim_for(in);
  tracked.edge_occupancy.resize(4096 - 1 - 1);
  EXPECT_TRUE(Verification::derive({in, tracked}).has_value());
  tracked.edge_occupancy.emplace_back();
  EXPECT_EQ(Verification::derive({in, tracked}).error(), Error::LimitExceeded);
  Input empty = in;
  empty.nets.clear();
  EXPECT_EQ(Verification::derive({empty, claim_for(in)}).error(), Error::InvalidContract);
}

TEST(CongestionCostVerification, IdentityNamesTheProblemNotTheBytes) {
  const Input in = cut_row();
  Input reordered = in;
  std::swap(reordered.nets[0], reordered.nets[1]);
  const Verification a = verify(in, claim_for(in));
  const Verification b = verify(reordered, claim_for(in));
  EXPECT_TRUE(b.verified);
  EXPECT_NE(a.requested_input_sha256, b.requested_input_sha256);
  EXPECT_EQ(a.original_semantic_request_sha256, b.original_semantic_request_sha256);
  EXPECT_EQ(a.verification_identity_sha256, b.verification_identity_sha256);

  Verification changed = a;
  changed.per_net_node_visit_limit = 1;
  EXPECT_EQ(changed.validate().error(), Error::NonCanonicalMaterialization);
  changed = a;
  changed.authority.publication_authority = true;
  EXPECT_EQ(changed.canonical_json_bytes().error(), Error::NonCanonicalMaterialization);
}
