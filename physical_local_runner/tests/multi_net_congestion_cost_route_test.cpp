#include "physical_local_runner/multi_net_congestion_cost_route.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/hash/sha256.hpp"
#include "base/json/value.hpp"

namespace pr = quor_physical_local_runner;
namespace cc = quor_physical_local_runner::congestion_cost;
namespace json = quor_json;
using pr::DbuPointV0;
using pr::UnitEdge;
using Input = pr::PhysicalMultiNetCongestionCostRouteInputV0;
using Doc = pr::PhysicalMultiNetCongestionCostRouteV0;
using Error = pr::PhysicalMultiNetCongestionCostRouteError;
using Override = pr::PhysicalMultiNetCongestionCostRouteEdgeCapacityOverrideV0;
using Path = std::vector<DbuPointV0>;

namespace {

std::string sha(std::string_view s) { return quor_base::hash::sha256_hex(s); }

void erase(json::Value& v, std::string_view key) {
  auto* members = v.as_object();
  std::erase_if(*members, [&](const auto& m) { return m.first == key; });
}

Doc route(Input in) {
  auto doc = Doc::derive(std::move(in));
  EXPECT_TRUE(doc.has_value()) << (doc ? "" : quor_base::enum_name(doc.error()));
  return doc ? *doc : Doc{};
}

// Row 1 is cut between x 1 and 2, so "b" must cross row 0, which "a" fills.
Input cut_row(std::uint64_t capacity, std::vector<Override> overrides = {}) {
  return {{0, 0, 3, 1}, {{{2, 1}, {1, 1}}}, {{"b", {0, 1}, {3, 1}}, {"a", {0, 0}, {3, 0}}}, capacity, std::move(overrides)};
}

cc::RouteSearchResult search(const pr::DbuRectV0& bounds, DbuPointV0 s, DbuPointV0 t, const cc::EdgeStates& edges) {
  auto r = cc::search_route(bounds, s, t, edges);
  EXPECT_TRUE(r.has_value());
  return r ? *r : cc::RouteSearchResult{};
}

}  // namespace

TEST(CongestionCostSearch, TrivialAdjacentAndTiedNets) {
  const cc::EdgeStates free(1);
  const pr::DbuRectV0 grid{0, 0, 2, 2};
  auto same = search(grid, {1, 1}, {1, 1}, free);
  EXPECT_TRUE(same.routed);
  EXPECT_EQ(same.path_points, (Path{{1, 1}}));
  EXPECT_EQ(same.path_sha256, sha(R"([{"x":1,"y":1}])"));
  EXPECT_EQ(same.canonical_tie_key_sha256, sha("[]"));
  EXPECT_EQ(same.node_visit_count, 1U);
  EXPECT_EQ(same.expanded_state_count, 1U);
  EXPECT_EQ(same.edge_inspection_count + same.expanded_inspection_count, 0U);

  auto step = search(grid, {0, 0}, {1, 0}, free);
  EXPECT_EQ(step.path_points, (Path{{0, 0}, {1, 0}}));
  EXPECT_EQ(step.canonical_tie_key_sha256, sha("[0]"));
  EXPECT_EQ(step.unit_edge_wirelength, 1U);

  // East first wins among the equal one-bend paths.
  auto tie = search(grid, {0, 0}, {2, 2}, free);
  EXPECT_EQ(tie.path_points, (Path{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}));
  EXPECT_EQ(tie.canonical_tie_key_sha256, sha("[0,0,1,1]"));
  EXPECT_EQ(tie.bend_count, 1U);
  EXPECT_EQ(tie.new_overflow_units, 0U);

  auto west = search(grid, {2, 0}, {0, 0}, free);
  EXPECT_EQ(west.canonical_tie_key_sha256, sha("[2,2]"));
  EXPECT_EQ(west.bend_count, 0U);
}

TEST(CongestionCostSearch, PrefersNoOverflowThenFewestOverflowingSteps) {
  const pr::DbuRectV0 grid{0, 0, 2, 1};
  // The direct edge is full: a three-step path around it adds nothing.
  cc::EdgeStates full(1);
  ASSERT_TRUE(full.occupy({{0, 0}, {1, 0}}));
  auto around = search(grid, {0, 0}, {1, 0}, full);
  EXPECT_EQ(around.path_points, (Path{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  EXPECT_EQ(around.new_overflow_units, 0U);
  EXPECT_EQ(around.bend_count, 2U);
  // With capacity 2 the same occupancy is no overflow, so the step is direct.
  cc::EdgeStates roomy(2);
  ASSERT_TRUE(roomy.occupy({{0, 0}, {1, 0}}));
  EXPECT_EQ(search(grid, {0, 0}, {1, 0}, roomy).path_points, (Path{{0, 0}, {1, 0}}));
  // Every path must overflow once: the shortest of those wins.
  cc::EdgeStates walls(1);
  walls.block({{0, 0}, {0, 1}});
  ASSERT_TRUE(walls.occupy({{0, 0}, {1, 0}}));
  auto forced = search(grid, {0, 0}, {2, 1}, walls);
  EXPECT_EQ(forced.new_overflow_units, 1U);
  EXPECT_EQ(forced.unit_edge_wirelength, 3U);
  EXPECT_EQ(forced.path_points, (Path{{0, 0}, {1, 0}, {2, 0}, {2, 1}}));
}

TEST(CongestionCostSearch, UnreachableSinkIsNotAnErrorButAWalledSourceTripsALimit) {
  cc::EdgeStates walled(1);
  walled.block({{1, 0}, {1, 1}});
  walled.block({{0, 1}, {1, 1}});
  walled.block({{1, 1}, {2, 1}});
  walled.block({{1, 1}, {1, 2}});
  auto none = search({0, 0, 2, 2}, {0, 0}, {1, 1}, walled);
  EXPECT_FALSE(none.routed);
  EXPECT_TRUE(none.path_points.empty());
  EXPECT_EQ(none.path_sha256, sha("[]"));
  EXPECT_EQ(none.node_visit_count, 1U);
  EXPECT_EQ(none.expanded_state_count, 4U);
  EXPECT_EQ(none.edge_inspection_count, 4U);

  cc::EdgeStates source_walled(1);
  source_walled.block({{0, 0}, {1, 0}});
  source_walled.block({{0, 0}, {0, 1}});
  auto r = cc::search_route({0, 0, 1000, 1000}, {0, 0}, {500, 500}, source_walled);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), Error::LimitExceeded);
}

TEST(CongestionCostRoute, SharedEdgeOverflowsAndStaysInTheLists) {
  const Doc doc = route(cut_row(1));
  ASSERT_TRUE(doc.routing_succeeded);
  ASSERT_EQ(doc.routes.size(), 2U);
  EXPECT_EQ(doc.routes[0].net_id, "a");
  EXPECT_EQ(doc.routes[1].path_points, (Path{{0, 1}, {1, 1}, {1, 0}, {2, 0}, {2, 1}, {3, 1}}));
  EXPECT_EQ(doc.routes[1].new_overflow_units, 1U);
  EXPECT_EQ(doc.total_overflow_units, 1U);
  EXPECT_EQ(doc.overflowing_edge_count, 1U);
  EXPECT_EQ(doc.max_overflow_units, 1U);
  EXPECT_EQ(doc.max_overflow_unit_edge, (UnitEdge{{1, 0}, {2, 0}}));
  ASSERT_EQ(doc.edge_overflow.size(), doc.edge_occupancy.size());
  EXPECT_EQ(doc.edge_overflow.size(), 7U);
  EXPECT_EQ(doc.edge_overflow[0].overflow_units, 0U);  // used below capacity, still listed
  EXPECT_EQ(doc.total_unit_edge_wirelength, 8U);
  EXPECT_EQ(doc.provisional_total_overflow_units_before_failure, 1U);
  EXPECT_EQ(doc.route_attempt_count, 2U);
  EXPECT_EQ(doc.normalized_fixed_blocked_unit_edges, (std::vector<UnitEdge>{{{1, 1}, {2, 1}}}));
  EXPECT_EQ(doc.routes_sha256, quor_json::content_sha256(doc.routes));
  EXPECT_EQ(doc.edge_overflow_sha256, quor_json::content_sha256(doc.edge_overflow));
  EXPECT_TRUE(doc.authority.overflow_authority && doc.authority.local_incremental_congestion_cost_authority);
  EXPECT_FALSE(doc.authority.rip_up_reroute_authority);

  // An override of 2 on the shared edge takes the overflow away.
  const Doc roomy = route(cut_row(1, {{{2, 0}, {1, 0}, 2}}));
  EXPECT_EQ(roomy.total_overflow_units, 0U);
  EXPECT_FALSE(roomy.max_overflow_unit_edge.has_value());
  EXPECT_EQ(roomy.normalized_edge_capacity_overrides, (std::vector<Override>{{{1, 0}, {2, 0}, 2}}));
}

TEST(CongestionCostRoute, EqualLargestOverflowNamesTheSmallerEdge) {
  // Row 1 has no horizontal edge, so "b" runs over both edges of "a".
  Input in{{0, 0, 4, 1},
           {{{0, 1}, {1, 1}}, {{1, 1}, {2, 1}}, {{2, 1}, {3, 1}}, {{3, 1}, {4, 1}}},
           {{"a", {1, 0}, {3, 0}}, {"b", {0, 0}, {4, 0}}, {"c", {2, 1}, {2, 0}}},
           1,
           {}};
  const Doc doc = route(in);
  ASSERT_TRUE(doc.routing_succeeded);
  EXPECT_EQ(doc.max_overflow_units, 1U);
  EXPECT_EQ(doc.overflowing_edge_count, 2U);
  EXPECT_EQ(doc.max_overflow_unit_edge, (UnitEdge{{1, 0}, {2, 0}}));
}

TEST(CongestionCostRoute, AnUnroutableNetFailsAtomically) {
  // "b" ends in a walled point; "c" is never searched.
  Input in{{0, 0, 2, 2},
           {{{1, 0}, {1, 1}}, {{0, 1}, {1, 1}}, {{1, 1}, {2, 1}}, {{1, 1}, {1, 2}}},
           {{"c", {2, 0}, {2, 2}}, {"b", {0, 2}, {1, 1}}, {"a", {0, 0}, {1, 0}}},
           1,
           {}};
  const Doc doc = route(in);
  EXPECT_FALSE(doc.routing_succeeded);
  EXPECT_FALSE(doc.atomic_route_set_materialized);
  EXPECT_EQ(doc.first_unroutable_net_id, "b");
  EXPECT_TRUE(doc.routes.empty() && doc.edge_occupancy.empty() && doc.edge_overflow.empty());
  EXPECT_EQ(doc.routes_sha256, sha("[]"));
  EXPECT_EQ(doc.route_attempt_count, 2U);
  EXPECT_EQ(doc.provisional_route_count_before_failure, 1U);
  EXPECT_EQ(doc.provisional_edge_occupancy_count_before_failure, 1U);
  EXPECT_EQ(doc.provisional_total_unit_edge_wirelength_before_failure, 1U);
  EXPECT_EQ(doc.total_unit_edge_wirelength, 0U);
  EXPECT_EQ(doc.atomic_route_count, 0U);
  EXPECT_TRUE(doc.validate().has_value());
}

TEST(CongestionCostRoute, NetsRouteInByteOrderAndTrivialNetsTakeNoEdge) {
  Input in{{0, 0, 3, 3}, {}, {{"b", {0, 0}, {1, 0}}, {"A", {3, 3}, {3, 3}}, {"a", {0, 3}, {0, 2}}}, 1, {}};
  const Doc doc = route(in);
  ASSERT_EQ(doc.routes.size(), 3U);
  EXPECT_EQ(doc.routes[0].net_id, "A");
  EXPECT_EQ(doc.routes[1].net_id, "a");
  EXPECT_EQ(doc.routes[2].net_id, "b");
  EXPECT_EQ(doc.routes[0].path_points, (Path{{3, 3}}));
  EXPECT_EQ(doc.routes[0].unit_edge_wirelength, 0U);
  EXPECT_EQ(doc.edge_occupancy.size(), 2U);
  EXPECT_EQ(doc.normalized_nets[0].net_id, "A");
}

TEST(CongestionCostRoute, AdmissionRulesInOrder) {
  auto base = [] { return cut_row(1); };
  auto nets = [](std::size_t n) {
    Input in{{0, 0, 100, 100}, {}, {}, 1, {}};
    for (std::size_t i = 0; i < n; ++i) {
      const auto c = static_cast<std::int64_t>(i % 100);
      const auto r = static_cast<std::int64_t>(i / 100) * 2;
      in.nets.push_back({"n" + std::to_string(i), {c, r}, {c, r + 1}});
    }
    return in;
  };
  struct Case {
    const char* name;
    std::function<Input()> make;
    Error error;
  };
  const std::vector<Case> cases{
      {"no nets", [&] { auto in = base(); in.nets.clear(); return in; }, Error::InvalidContract},
      {"capacity 0", [&] { auto in = base(); in.default_edge_capacity = 0; return in; }, Error::InvalidContract},
      {"capacity 17", [&] { auto in = base(); in.default_edge_capacity = 17; return in; }, Error::InvalidContract},
      {"257 nets", [&] { return nets(257); }, Error::LimitExceeded},
      {"repeated id", [&] { auto in = base(); in.nets[1].net_id = "b"; return in; }, Error::InvalidContract},
      {"shared terminal", [&] { auto in = base(); in.nets[1].sink = {3, 1}; return in; }, Error::InvalidContract},
      {"bad id", [&] { auto in = base(); in.nets[0].net_id = "b c"; return in; }, Error::InvalidContract},
      {"flat grid", [&] { auto in = base(); in.grid_bounds.y_max = 0; return in; }, Error::InvalidContract},
      {"outside", [&] { auto in = base(); in.nets[0].sink = {4, 1}; return in; }, Error::InvalidContract},
      {"long blocked edge", [&] { auto in = base(); in.fixed_blocked_unit_edges.push_back({{0, 0}, {2, 0}}); return in; },
       Error::InvalidContract},
      {"override capacity", [&] { return cut_row(1, {{{0, 0}, {1, 0}, 0}}); }, Error::InvalidContract},
      {"override twice reversed", [&] { return cut_row(1, {{{0, 0}, {1, 0}, 2}, {{1, 0}, {0, 0}, 3}}); },
       Error::InvalidContract},
      {"override on blocked edge", [&] { return cut_row(1, {{{1, 1}, {2, 1}, 2}}); }, Error::InvalidContract},
  };
  for (const Case& c : cases) {
    auto doc = Doc::derive(c.make());
    ASSERT_FALSE(doc.has_value()) << c.name;
    EXPECT_EQ(doc.error(), c.error) << c.name;
  }
  EXPECT_TRUE(Doc::derive(nets(256)).has_value());
}

TEST(CongestionCostRoute, TrackedEdgesAreBounded) {
  // 4095 fixed blocked edges plus one override fill the budget before routing.
  Input in{{0, 0, 5000, 1}, {}, {{"a", {0, 0}, {0, 1}}}, 1, {}};
  for (std::int64_t x = 1; x < 4096; ++x) in.fixed_blocked_unit_edges.push_back({{x, 0}, {x, 1}});
  EXPECT_TRUE(Doc::derive(in).has_value());
  in.edge_capacity_overrides.push_back({{4097, 0}, {4098, 0}, 2});
  // The one-edge route then passes the budget after its commit.
  auto over = Doc::derive(in);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), Error::LimitExceeded);
  in.edge_capacity_overrides.push_back({{4098, 0}, {4099, 0}, 2});
  EXPECT_EQ(Doc::derive(in).error(), Error::LimitExceeded);
}

TEST(CongestionCostRoute, ValidationComparesEveryField) {
  const Doc doc = route(cut_row(1));
  ASSERT_TRUE(doc.validate().has_value());
  std::vector<std::function<void(Doc&)>> changes{
      [](Doc& d) { d.algorithm_version = "1"; },
      [](Doc& d) { d.net_limit = 257; },
      [](Doc& d) { d.authority.publication_authority = true; },
      [](Doc& d) { d.routes_sha256[0] = d.routes_sha256[0] == 'a' ? 'b' : 'a'; },
      [](Doc& d) { std::swap(d.edge_occupancy[0], d.edge_occupancy[1]); },
      [](Doc& d) { d.max_overflow_unit_edge.reset(); },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    Doc changed = doc;
    changes[i](changed);
    EXPECT_EQ(changed.validate().error(), Error::NonCanonicalMaterialization) << i;
  }
  Doc broken = doc;
  broken.requested_input.default_edge_capacity = 0;
  EXPECT_EQ(broken.validate().error(), Error::InvalidContract);
}

TEST(CongestionCostRoute, CanonicalBytesReadBackToTheSameDocument) {
  const Doc doc = route(cut_row(1));
  auto bytes = doc.canonical_json_bytes();
  ASSERT_TRUE(bytes.has_value());
  auto value = json::parse_value(*bytes);
  ASSERT_TRUE(value.has_value());
  auto back = pr::read_multi_net_congestion_cost_route_json_value(*value);
  ASSERT_TRUE(back.has_value()) << back.error().describe();
  EXPECT_EQ(*back, doc);
  EXPECT_EQ(*back->canonical_json_bytes(), *bytes);
  EXPECT_EQ(bytes->find("\"algorithm_version\":\"0\""), bytes->find("\"algorithm_version\""));
}

TEST(CongestionCostRoute, StoredDocumentReaderChecksShapeOnly) {
  const Doc doc = route(cut_row(1));
  const json::Value value = json::to_value(doc);
  json::Value without_nullable = value;
  erase(without_nullable, "first_unroutable_net_id");
  erase(without_nullable, "max_overflow_unit_edge");
  auto read = pr::read_multi_net_congestion_cost_route_json_value(without_nullable);
  ASSERT_TRUE(read.has_value());
  EXPECT_FALSE(read->max_overflow_unit_edge.has_value());
  struct Case {
    std::function<void(json::Value&)> change;
    std::string message;
  };
  const std::vector<Case> cases{
      {[](json::Value& v) { erase(v, "routes_sha256"); }, "missing field `routes_sha256`"},
      {[](json::Value& v) { erase(v, "schema"); erase(v, "authority"); }, "missing field `schema`"},
      {[](json::Value& v) { v = json::Value("x"); },
       "invalid type: string \"x\", expected struct PhysicalMultiNetCongestionCostRouteV0"},
  };
  for (const Case& c : cases) {
    json::Value v = value;
    c.change(v);
    auto r = pr::read_multi_net_congestion_cost_route_json_value(v);
    ASSERT_FALSE(r.has_value()) << c.message;
    EXPECT_EQ(r.error().describe(), c.message);
  }
  json::Value extra = value;
  extra.insert("zzz", json::Value(true));
  auto unknown = pr::read_multi_net_congestion_cost_route_json_value(extra);
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().describe().rfind("unknown field `zzz`, expected one of `schema`, `algorithm_id`", 0), 0U);
}
