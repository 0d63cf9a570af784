#include "physical_local_runner/multi_net_congestion_cost_route_improvement.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "physical_local_runner/multi_net_congestion_cost_route_bounded_improvement.hpp"
#include "physical_local_runner/multi_net_congestion_cost_route_two_pass_improvement.hpp"
#include "physical_local_runner/verification_mismatch.hpp"

namespace pr = quor_physical_local_runner;
namespace json = quor_json;
using pr::DbuPointV0;
using pr::UnitEdge;
using Input = pr::PhysicalMultiNetCongestionCostRouteInputV0;
using Route = pr::PhysicalMultiNetCongestionCostRouteImprovementRouteV0;
using Doc = pr::PhysicalMultiNetCongestionCostRouteImprovementV0;
using TwoPass = pr::PhysicalMultiNetCongestionCostRouteTwoPassImprovementV0;
using Bounded = pr::PhysicalMultiNetCongestionCostRouteBoundedImprovementV0;
using BoundedInput = pr::PhysicalMultiNetCongestionCostRouteBoundedImprovementInputV0;
using Reason = pr::PhysicalMultiNetCongestionCostRouteBoundedImprovementTerminationReasonV0;
using Error = pr::PhysicalMultiNetCongestionCostRouteImprovementError;
using MismatchReason = pr::VerificationMismatchReasonV0;
using Path = std::vector<DbuPointV0>;

namespace {

Route route(std::string id, Path path, std::uint64_t bends = 0) {
  const std::uint64_t wl = path.empty() ? 0 : path.size() - 1;
  return {std::move(id), path.front(), path.back(), path, wl, bends, "x"};
}

// "a" fills the corridor that "b" must use; "a" has a detour over row 1.
Input corridor() {
  return {{0, 0, 3, 1}, {{{1, 0}, {1, 1}}, {{2, 0}, {2, 1}}}, {{"b", {1, 0}, {2, 0}}, {"a", {0, 0}, {3, 0}}}, 1, {}};
}

}  // namespace

TEST(RouteSetMaterialization, CountsEdgesEitherWayAndListsOnlyOverflow) {
  Input in{{0, 0, 5, 5}, {}, {}, 1, {{{1, 0}, {0, 0}, 3}, {{0, 0}, {1, 0}, 2}}};
  auto set = pr::materialize_route_set(
      in, {route("a", {{0, 0}, {1, 0}, {2, 0}}), route("b", {{2, 0}, {1, 0}, {0, 0}}), route("c", {{1, 0}, {2, 0}}),
           route("d", {{5, 5}}, 7)});
  ASSERT_TRUE(set.has_value());
  ASSERT_EQ(set->edge_occupancy.size(), 2U);
  // The later of two overrides of one edge counts.
  EXPECT_EQ(set->edge_occupancy[0].capacity, 2U);
  EXPECT_EQ(set->edge_occupancy[0].occupancy, 2U);
  ASSERT_EQ(set->edge_overflow.size(), 1U);
  EXPECT_EQ(set->edge_overflow[0].start, (DbuPointV0{1, 0}));
  EXPECT_EQ(set->edge_overflow[0].overflow_units, 2U);
  EXPECT_EQ(set->total_overflow_units, 2U);
  EXPECT_EQ(set->overflowing_edge_count, 1U);
  EXPECT_EQ(set->max_overflow_unit_edge, (UnitEdge{{1, 0}, {2, 0}}));
  // A one-point route adds no occupancy but its metrics count.
  EXPECT_EQ(set->total_unit_edge_wirelength, 5U);
  EXPECT_EQ(set->total_bend_count, 7U);
  EXPECT_EQ(set->routes[1].net_id, "b");

  // Equal largest overflow: the first edge in canonical order.
  Input flat{{-2, 0, 5, 5}, {}, {}, 1, {}};
  auto tie = pr::materialize_route_set(flat, {route("a", {{-1, 5}, {0, 5}}), route("b", {{0, 5}, {-1, 5}}),
                                              route("c", {{0, 0}, {0, 1}}), route("d", {{0, 1}, {0, 0}})});
  ASSERT_TRUE(tie.has_value());
  EXPECT_EQ(tie->max_overflow_unit_edge, (UnitEdge{{-1, 5}, {0, 5}}));
}

TEST(ImprovementPass, BlocksWhatOtherNetsFillUpToTheLimit) {
  // "a" and "b" share the edge (0,0)-(1,0) of capacity 1; every other
  // blocked edge is a fixed one far away.
  auto input = [](std::size_t fixed) {
    Input in{{0, 0, 6000, 1}, {}, {{"a", {0, 0}, {1, 0}}, {"b", {0, 1}, {1, 1}}}, 1, {}};
    for (std::size_t i = 0; i < fixed; ++i) {
      const auto x = static_cast<std::int64_t>(10 + i);
      in.fixed_blocked_unit_edges.push_back({{x, 1}, {x, 0}});
    }
    return in;
  };
  auto set_for = [](const Input& in) {
    return *pr::materialize_route_set(
        in, {route("a", {{0, 0}, {1, 0}}), route("b", {{0, 1}, {0, 0}, {1, 0}, {1, 1}}, 2)});
  };
  const Input fits = input(4093);
  auto pass = pr::derive_canonical_congestion_cost_route_improvement_pass(fits, set_for(fits));
  ASSERT_TRUE(pass.has_value()) << quor_base::enum_name(pass.error());
  EXPECT_EQ(pass->selected_net_id, "a");
  EXPECT_EQ(pass->reroute_blocked_unit_edges.size(), 4096U);
  // The edge "b" fills is blocked (and stands first in edge order), the
  // edges only "a" uses are not; "a" cannot leave its row, so no candidate.
  EXPECT_EQ(pass->reroute_blocked_unit_edges.front(), (UnitEdge{{0, 0}, {0, 1}}));
  EXPECT_TRUE(pass->improvement_attempted);
  EXPECT_FALSE(pass->improvement_applied);
  EXPECT_EQ(pass->route_set.total_overflow_units, 1U);

  const Input over = input(4094);
  auto limit = pr::derive_canonical_congestion_cost_route_improvement_pass(over, set_for(over));
  ASSERT_FALSE(limit.has_value());
  EXPECT_EQ(limit.error(), Error::LimitExceeded);

  // No overflow: the pass is never asked, and refuses.
  Input calm{{0, 0, 3, 3}, {}, {{"a", {0, 0}, {1, 0}}}, 1, {}};
  auto none = pr::derive_canonical_congestion_cost_route_improvement_pass(
      calm, *pr::materialize_route_set(calm, {route("a", {{0, 0}, {1, 0}})}));
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), Error::NonCanonicalMaterialization);
}

TEST(ImprovementDocument, AppliedReroutesOnlyTheSelectedNet) {
  auto doc = Doc::derive(corridor());
  ASSERT_TRUE(doc.has_value());
  EXPECT_TRUE(doc->improvement_applied);
  EXPECT_EQ(doc->selected_net_id, "a");
  ASSERT_EQ(doc->routes.size(), 2U);
  EXPECT_EQ(doc->routes[0].net_id, "a");
  EXPECT_EQ(doc->routes[0].source, (DbuPointV0{0, 0}));
  EXPECT_EQ(doc->routes[0].unit_edge_wirelength, 5U);
  EXPECT_EQ(doc->routes[1].path_points, (Path{{1, 0}, {2, 0}}));
  EXPECT_EQ(doc->baseline_total_overflow_units, 1U);
  EXPECT_EQ(doc->total_overflow_units, 0U);
  EXPECT_TRUE(doc->edge_overflow.empty());
  EXPECT_TRUE(doc->validate().has_value());

  std::vector<std::function<void(Doc&)>> changes{
      [](Doc& d) { d.algorithm_version = "1"; },
      [](Doc& d) { d.reroute_blocked_unit_edge_limit = 4095; },
      [](Doc& d) { d.authority.drc_authority = true; },
      [](Doc& d) { std::swap(d.routes[0], d.routes[1]); },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    Doc changed = *doc;
    changes[i](changed);
    EXPECT_EQ(changed.validate().error(), Error::NonCanonicalMaterialization) << i;
  }
  Doc broken = *doc;
  broken.requested_input.nets.clear();
  EXPECT_EQ(broken.canonical_json_bytes().error(), Error::InvalidContract);
}

TEST(ImprovementDocument, ReadersCheckShapeWithTheirMessages) {
  const Doc doc = *Doc::derive(corridor());
  const json::Value value = json::to_value(doc);
  auto read_without = [&](std::vector<std::string> keys) {
    json::Value v = value;
    std::erase_if(*v.as_object(), [&](const auto& m) { return std::find(keys.begin(), keys.end(), m.first) != keys.end(); });
    return pr::read_multi_net_congestion_cost_route_improvement_json_value(v);
  };
  auto edge = read_without({"max_overflow_unit_edge"});
  ASSERT_TRUE(edge.has_value());
  EXPECT_EQ(*edge, doc);
  EXPECT_EQ(read_without({"routes", "schema"}).error().describe(), "missing field `schema`");

  auto short_authority = json::read<pr::PhysicalMultiNetCongestionCostRouteImprovementAuthorityV0>(
      "[true,true,false,false,false,false,false,false,false,false,false,false,false,false,false]");
  ASSERT_FALSE(short_authority.has_value());
  EXPECT_EQ(short_authority.error().describe().rfind(
                "invalid length 15, expected struct PhysicalMultiNetCongestionCostRouteImprovementAuthorityV0 with 16 "
                "elements",
                0),
            0U);
  auto text = json::read<Doc>(R"({"hotspot_unit_edge":null,"hotspot_unit_edge":null})");
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().describe().rfind("duplicate field `hotspot_unit_edge`", 0), 0U);
  auto negative = json::read<Route>(R"({"net_id":"a","source":[0,0],"sink":[1,0],"path_points":[],"unit_edge_wirelength":-1})");
  ASSERT_FALSE(negative.has_value());
  EXPECT_EQ(negative.error().describe().rfind("invalid value: integer `-1`, expected u64", 0), 0U);
}

TEST(TwoPassDocument, NoSecondPassWhenTheFirstLeavesNoOverflow) {
  auto doc = TwoPass::derive(corridor());
  ASSERT_TRUE(doc.has_value());
  EXPECT_TRUE(doc->first_pass_improvement_applied);
  EXPECT_FALSE(doc->second_improvement_attempted);
  EXPECT_FALSE(doc->second_hotspot_unit_edge.has_value());
  EXPECT_EQ(doc->routes_sha256, doc->first_pass_routes_sha256);
  EXPECT_EQ(doc->pass_limit, 2U);
  EXPECT_TRUE(doc->validate().has_value());
  TwoPass changed = *doc;
  changed.second_reroute_node_visit_count = 1;
  EXPECT_EQ(changed.validate().error(), Error::NonCanonicalMaterialization);
}

TEST(BoundedDocument, PassLimitIsCheckedBeforeAnyRouting) {
  Input invalid = corridor();
  invalid.nets.clear();
  EXPECT_EQ(Bounded::derive({invalid, 0}).error(), Error::InvalidContract);
  EXPECT_EQ(Bounded::derive({invalid, 9}).error(), Error::LimitExceeded);
  EXPECT_EQ(Bounded::derive({invalid, 8}).error(), Error::InvalidContract);
  for (std::uint64_t m : {1U, 8U}) {
    auto doc = Bounded::derive({corridor(), m});
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->termination_reason, Reason::ZeroOverflow);
    EXPECT_EQ(doc->executed_pass_count, 1U);
    EXPECT_TRUE(doc->validate().has_value());
  }
}

TEST(BoundedDocument, TerminationReasonReadsAsNameOrSingleKeyMap) {
  EXPECT_EQ(*json::read<Reason>(R"("no_strict_improvement")"), Reason::NoStrictImprovement);
  EXPECT_EQ(*json::read<Reason>(R"({"requested_pass_limit_reached":null})"), Reason::RequestedPassLimitReached);
  auto unknown = json::read<Reason>(R"("done")");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().describe().rfind(
                "unknown variant `done`, expected one of `zero_overflow`, `no_strict_improvement`, "
                "`requested_pass_limit_reached`",
                0),
            0U);
  EXPECT_EQ(json::to_compact(Reason::RequestedPassLimitReached), R"("requested_pass_limit_reached")");
}

TEST(FirstJsonMismatch, WalksSortedKeysAndIndexes) {
  auto v = [](const char* text) { return *json::parse_value(text); };
  struct Case {
    const char* expected;
    const char* actual;
    MismatchReason reason;
    const char* path;
    const char* expected_value;
    const char* actual_value;
  };
  const std::vector<Case> cases{
      {R"({"b":1,"a":[1,2]})", R"({"a":[1,2,3],"b":2})", MismatchReason::ArrayLengthMismatch, "$.a", "2", "3"},
      {R"({"a":{"x":1},"b":1})", R"({"b":1})", MismatchReason::MissingField, "$.a", R"({"x":1})", "null"},
      {R"({"b":1})", R"({"a":null,"b":1})", MismatchReason::UnexpectedField, "$.a", "null", "null"},
      {R"({"r":[{"p":[0,{"x":1}]}]})", R"({"r":[{"p":[0,{"x":-1}]}]})", MismatchReason::ValueMismatch,
       "$.r[0].p[1].x", "1", "-1"},
      {R"([1])", R"([1.5])", MismatchReason::ValueMismatch, "$[0]", "1", "1.5"},
      {R"({"e":{"end":1}})", R"({"e":null})", MismatchReason::ValueMismatch, "$.e", R"({"end":1})", "null"},
      {R"([])", R"({})", MismatchReason::ValueMismatch, "$", "[]", "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto m = pr::first_json_mismatch("$", v(c.expected), v(c.actual));
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->reason, c.reason);
    EXPECT_EQ(m->field_path, c.path);
    EXPECT_EQ(json::to_compact_value(m->expected_value), c.expected_value);
    EXPECT_EQ(json::to_compact_value(m->actual_value), c.actual_value);
  }
  EXPECT_FALSE(pr::first_json_mismatch("$", v(R"({"a":[],"b":[1.5,"x",true]})"), v(R"({"b":[1.5,"x",true],"a":[]})")));
}
