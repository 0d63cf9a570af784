#include "physical_local_runner/multi_net_obstacle_route.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hash/sha256.hpp"

namespace pr = quor_physical_local_runner;
namespace json = quor_json;
using pr::DbuPointV0;
using pr::PhysicalMultiNetObstacleRouteInputV0;
using pr::PhysicalMultiNetObstacleRouteV0;
using pr::UnitEdge;
using Error = pr::PhysicalTwoPinObstacleRouteError;
using Path = std::vector<DbuPointV0>;
using Used = pr::PhysicalMultiNetObstacleRouteUsedUnitEdgeV0;

namespace {

// "b" runs straight up column 2; "a" crosses it on row 3 after a blocked
// edge pushed it off row 2.
PhysicalMultiNetObstacleRouteInputV0 crossing() {
  return {{0, 0, 4, 4}, {{{2, 2}, {1, 2}}}, {{"b", {2, 0}, {2, 4}}, {"a", {0, 2}, {4, 2}}}};
}

// Two nets whose only connections share the edge (0,0)-(1,0).
PhysicalMultiNetObstacleRouteInputV0 one_corridor() {
  return {{0, 0, 1, 1}, {{{0, 1}, {1, 1}}}, {{"a", {0, 0}, {1, 0}}, {"b", {0, 1}, {1, 1}}}};
}

PhysicalMultiNetObstacleRouteV0 route(PhysicalMultiNetObstacleRouteInputV0 in) {
  auto doc = PhysicalMultiNetObstacleRouteV0::derive(std::move(in));
  EXPECT_TRUE(doc.has_value()) << (doc ? "" : quor_base::enum_name(doc.error()));
  return doc ? *doc : PhysicalMultiNetObstacleRouteV0{};
}

std::vector<UnitEdge> row_edges(std::int64_t n, std::int64_t y = 0) {
  std::vector<UnitEdge> edges;
  for (std::int64_t i = 0; i < n; ++i) edges.push_back({{i, y}, {i + 1, y}});
  return edges;
}

}  // namespace

TEST(MultiNetObstacleRoute, RoutesADetourThatCrossesAnotherNet) {
  auto doc = route(crossing());
  EXPECT_TRUE(doc.routing_succeeded);
  EXPECT_TRUE(doc.atomic_route_set_materialized);
  ASSERT_EQ(doc.routes.size(), 2u);
  EXPECT_EQ(doc.routes[0].net_id, "a");
  EXPECT_EQ(doc.routes[0].path_points, (Path{{0, 2}, {1, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {4, 2}}));
  EXPECT_EQ(doc.routes[0].manhattan_length_dbu, 6u);
  EXPECT_EQ(doc.routes[1].path_points, (Path{{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}));
  EXPECT_EQ(doc.routes[1].path_sha256, pr::canonical_sha256(std::span<const DbuPointV0>(doc.routes[1].path_points)));
  // The crossing point (2,3) is shared; no unit edge is.
  EXPECT_EQ(doc.used_unit_edges.size(), 10u);
  EXPECT_EQ(doc.used_unit_edges.front(), (Used{{0, 2}, {1, 2}, "a"}));
  EXPECT_EQ(doc.atomic_used_unit_edge_count, 10u);
  EXPECT_EQ(doc.provisional_used_unit_edge_count_before_failure, 10u);
  EXPECT_EQ(doc.route_attempt_count, 2u);
  EXPECT_EQ(doc.normalized_fixed_blocked_unit_edges, (std::vector<UnitEdge>{{{1, 2}, {2, 2}}}));
  EXPECT_FALSE(doc.first_unroutable_net_id.has_value());
  EXPECT_EQ(doc.routes_sha256, json::content_sha256(doc.routes));
  EXPECT_EQ(doc.requested_input_sha256, json::content_sha256(doc.requested_input));
  const std::string semantic =
      R"({"grid_bounds":{"x_min":0,"y_min":0,"x_max":4,"y_max":4},"normalized_fixed_blocked_unit_edges":[{"start":{"x":1,"y":2},"end":{"x":2,"y":2}}],"normalized_nets":[{"net_id":"a","source":{"x":0,"y":2},"sink":{"x":4,"y":2}},{"net_id":"b","source":{"x":2,"y":0},"sink":{"x":2,"y":4}}],"capacity_per_unit_edge":1})";
  EXPECT_EQ(doc.semantic_request_sha256, quor_base::hash::sha256_hex(semantic));
  // "b" searched with a's edges blocked: its search identity names them.
  pr::PhysicalTwoPinObstacleRouteInputV0 b_search{{0, 0, 4, 4}, "b", {2, 0}, {2, 4}, {{{1, 2}, {2, 2}}}};
  for (const auto& u : doc.used_unit_edges) {
    if (u.net_id == "a") b_search.blocked_unit_edges.push_back({u.start, u.end});
  }
  EXPECT_EQ(doc.routes[1].route_search_sha256,
            pr::PhysicalTwoPinObstacleRouteV0::materialize(b_search)->semantic_request_sha256);
}

TEST(MultiNetObstacleRoute, ReorderingTheRequestChangesOnlyItsRecord) {
  auto a = route(crossing());
  auto reordered_input = crossing();
  std::swap(reordered_input.nets[0], reordered_input.nets[1]);
  reordered_input.fixed_blocked_unit_edges[0] = {{1, 2}, {2, 2}};
  auto b = route(reordered_input);
  EXPECT_NE(a.requested_input_sha256, b.requested_input_sha256);
  b.requested_input = a.requested_input;
  b.requested_input_sha256 = a.requested_input_sha256;
  EXPECT_EQ(a, b);
}

TEST(MultiNetObstacleRoute, AnUnroutableNetLeavesAnAtomicFailure) {
  auto doc = route(one_corridor());
  EXPECT_FALSE(doc.routing_succeeded);
  EXPECT_FALSE(doc.atomic_route_set_materialized);
  EXPECT_EQ(doc.first_unroutable_net_id, "b");
  EXPECT_TRUE(doc.routes.empty());
  EXPECT_TRUE(doc.used_unit_edges.empty());
  EXPECT_EQ(doc.routes_sha256, quor_base::hash::sha256_hex("[]"));
  EXPECT_EQ(doc.used_unit_edges_sha256, quor_base::hash::sha256_hex("[]"));
  EXPECT_EQ(doc.route_attempt_count, 2u);
  EXPECT_EQ(doc.atomic_route_count, 0u);
  EXPECT_EQ(doc.provisional_route_count_before_failure, 1u);
  EXPECT_EQ(doc.atomic_used_unit_edge_count, 0u);
  EXPECT_EQ(doc.provisional_used_unit_edge_count_before_failure, 1u);
  // The failed search counts: a reaches its sink at its first step (2
  // points), b is walled in after 2 points and 4 steps.
  EXPECT_EQ(doc.aggregate_node_visit_count, 4u);
  EXPECT_EQ(doc.aggregate_edge_inspection_count, 5u);
  auto bytes = doc.canonical_json_bytes();
  ASSERT_TRUE(bytes.has_value());
  EXPECT_NE(bytes->find(R"("routes":[],)"), std::string::npos);
  EXPECT_NE(bytes->find(R"("first_unroutable_net_id":"b",)"), std::string::npos);
}

TEST(MultiNetObstacleRoute, RoutesNetsInByteOrderOfTheirIds) {
  PhysicalMultiNetObstacleRouteInputV0 in{{0, 0, 9, 9}, {}, {}};
  const char* ids[] = {"net2", "a", "net10", "B", "net1"};
  std::int64_t x = 0;
  for (const char* id : ids) {
    in.nets.push_back({id, {x, 0}, {x, 9}});
    x += 2;
  }
  auto doc = route(in);
  std::vector<std::string> order;
  for (const auto& n : doc.normalized_nets) order.push_back(n.net_id);
  EXPECT_EQ(order, (std::vector<std::string>{"B", "a", "net1", "net10", "net2"}));
  ASSERT_EQ(doc.routes.size(), 5u);
  EXPECT_EQ(doc.routes[0].net_id, "B");
}

TEST(MultiNetObstacleRoute, RefusesBrokenContractsAndLimits) {
  struct Case {
    const char* name;
    PhysicalMultiNetObstacleRouteInputV0 input;
    Error expected;
  };
  PhysicalMultiNetObstacleRouteInputV0 too_many{{0, 0, 600, 600}, {}, {}};
  for (int i = 0; i < 257; ++i) too_many.nets.push_back({"", {i, 0}, {i, 1}});  // invalid ids as well
  PhysicalMultiNetObstacleRouteInputV0 bad_net_many_edges{{0, 0, 6000, 3}, row_edges(5000, 2), {{"a b", {0, 0}, {1, 0}}}};
  const std::vector<Case> cases = {
      {"no nets", {{0, 0, 3, 3}, {}, {}}, Error::InvalidContract},
      {"257 nets", too_many, Error::LimitExceeded},
      {"same id apart", {{0, 0, 9, 9}, {}, {{"n", {0, 0}, {1, 0}}, {"m", {5, 5}, {6, 5}}, {"n", {3, 3}, {4, 3}}}},
       Error::InvalidContract},
      {"source is sink", {{0, 0, 3, 3}, {}, {{"n", {1, 1}, {1, 1}}}}, Error::InvalidContract},
      {"sink is another source", {{0, 0, 3, 3}, {}, {{"n", {0, 0}, {1, 0}}, {"m", {1, 0}, {2, 0}}}},
       Error::InvalidContract},
      {"257-byte id", {{0, 0, 3, 3}, {}, {{std::string(257, 'n'), {0, 0}, {1, 0}}}}, Error::InvalidContract},
      {"flat grid", {{0, 0, 0, 3}, {}, {{"n", {0, 0}, {0, 1}}}}, Error::InvalidContract},
      {"terminal outside", {{0, 0, 3, 3}, {}, {{"n", {0, 0}, {4, 0}}}}, Error::InvalidContract},
      {"edge twice", {{0, 0, 3, 3}, {{{0, 1}, {1, 1}}, {{1, 1}, {0, 1}}}, {{"n", {0, 0}, {1, 0}}}},
       Error::InvalidContract},
      {"diagonal edge", {{0, 0, 3, 3}, {{{0, 1}, {1, 2}}}, {{"n", {0, 0}, {1, 0}}}}, Error::InvalidContract},
      {"4097 fixed edges", {{0, 0, 6000, 3}, row_edges(4097, 2), {{"n", {0, 0}, {1, 0}}}}, Error::LimitExceeded},
      {"nets checked before edges", bad_net_many_edges, Error::InvalidContract},
      {"4096 fixed edges leave no room to commit", {{0, 0, 6000, 3}, row_edges(4096, 2), {{"n", {0, 0}, {1, 0}}}},
       Error::LimitExceeded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = PhysicalMultiNetObstacleRouteV0::derive(c.input);
    ASSERT_FALSE(doc.has_value());
    EXPECT_EQ(doc.error(), c.expected);
  }
  // With 4096 fixed edges an unroutable first net still yields its document.
  auto walled = row_edges(4094, 3);
  walled.push_back({{0, 0}, {1, 0}});
  walled.push_back({{0, 0}, {0, 1}});
  auto failed = route({{0, 0, 6000, 3}, walled, {{"n", {0, 0}, {1, 1}}}});
  EXPECT_FALSE(failed.routing_succeeded);
  // 4090 fixed edges leave room for six committed ones in all.
  EXPECT_TRUE(route({{0, 0, 6000, 3}, row_edges(4090, 3), {{"a", {0, 0}, {3, 0}}, {"b", {0, 1}, {3, 1}}}})
                  .routing_succeeded);
  EXPECT_EQ(PhysicalMultiNetObstacleRouteV0::derive(
                {{0, 0, 6000, 3}, row_edges(4090, 3), {{"a", {0, 0}, {3, 0}}, {"b", {0, 1}, {4, 1}}}})
                .error(),
            Error::LimitExceeded);
}

TEST(MultiNetObstacleRoute, BoundsTheSearchEffortOverAllNets) {
  // Every search floods most of a 256 x 256 grid: four fit under the
  // aggregate budget of 262144 points, the fifth does not.
  PhysicalMultiNetObstacleRouteInputV0 in{{0, 0, 255, 255}, {}, {}};
  for (int i = 0; i < 5; ++i) in.nets.push_back({"n" + std::to_string(i), {0, 50 * i}, {255, 255 - 50 * i}});
  auto doc = PhysicalMultiNetObstacleRouteV0::derive(in);
  ASSERT_FALSE(doc.has_value());
  EXPECT_EQ(doc.error(), Error::LimitExceeded);
}

TEST(MultiNetObstacleRoute, ValidateDemandsTheRederivation) {
  const auto good = route(crossing());
  EXPECT_TRUE(good.validate().has_value());
  struct Case {
    const char* name;
    void (*mutate)(PhysicalMultiNetObstacleRouteV0&);
    Error expected;
  };
  const std::vector<Case> cases = {
      {"routes digest", [](auto& d) { d.routes_sha256[0] ^= 1; }, Error::NonCanonicalMaterialization},
      {"authority", [](auto& d) { d.authority.drc_authority = true; }, Error::NonCanonicalMaterialization},
      {"limit", [](auto& d) { d.net_limit = 255; }, Error::NonCanonicalMaterialization},
      {"used edge owner", [](auto& d) { d.used_unit_edges[0].net_id = "b"; }, Error::NonCanonicalMaterialization},
      {"invalid request", [](auto& d) { d.requested_input.nets.clear(); }, Error::InvalidContract},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = good;
    c.mutate(doc);
    EXPECT_EQ(doc.validate().error(), c.expected);
    EXPECT_EQ(doc.canonical_json_bytes().error(), c.expected);
  }
}

TEST(MultiNetObstacleRouteReading, ReadsInputsFromText) {
  auto array = json::read<PhysicalMultiNetObstacleRouteInputV0>("[[0,0,10,10],[],[]]");
  ASSERT_TRUE(array.has_value());
  EXPECT_EQ(array->grid_bounds, (pr::DbuRectV0{0, 0, 10, 10}));
  EXPECT_TRUE(array->nets.empty());
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"four elements", "[[0,0,1,1],[],[],1]", "trailing characters at line 1 column 18"},
      {"no fixed edges key", R"({"grid_bounds":[0,0,1,1],"nets":[]})", "missing field `fixed_blocked_unit_edges` at line 1 column 35"},
      {"nets twice", R"({"nets":[],"grid_bounds":[0,0,1,1],"fixed_blocked_unit_edges":[],"nets":[]})",
       "duplicate field `nets` at line 1 column 71"},
      {"net id twice", R"([[0,0,1,1],[],[{"net_id":"a","net_id":"a","source":[0,0],"sink":[1,1]}]])",
       "duplicate field `net_id` at line 1 column 37"},
      {"net id in another case", R"([[0,0,1,1],[],[{"Net_id":"a"}]])",
       "unknown field `Net_id`, expected one of `net_id`, `source`, `sink` at line 1 column 24"},
      {"coordinate 1.0", "[[0,0,1.0,1],[],[]]", "invalid type: floating point `1.0`, expected i64 at line 1 column 9"},
      {"blank", "  \n", "EOF while parsing a value at line 2 column 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = json::read<PhysicalMultiNetObstacleRouteInputV0>(c.text);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().describe(), c.message);
  }
}

TEST(MultiNetObstacleRouteReading, ReadsStoredDocumentsFromValueTrees) {
  const auto failed = route(one_corridor());
  std::string text = *failed.canonical_json_bytes();
  auto tree = json::parse_value(text);
  auto back = pr::read_multi_net_obstacle_route_json_value(*tree);
  ASSERT_TRUE(back.has_value()) << back.error().describe();
  EXPECT_EQ(*back, failed);

  const auto good = route(crossing());
  std::string success = *good.canonical_json_bytes();
  const std::string null_key = R"("first_unroutable_net_id":null,)";
  success.erase(success.find(null_key), null_key.size());
  auto without = pr::read_multi_net_obstacle_route_json_value(*json::parse_value(success));
  ASSERT_TRUE(without.has_value());
  EXPECT_EQ(*without, good);

  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  std::string broken = *good.canonical_json_bytes();
  broken.replace(broken.find(R"("routes":[)"), 10, R"("routes":"x","zzz":[)");
  broken.erase(broken.find(R"("drc_authority":false,)"), 22);
  std::string only_routes = *good.canonical_json_bytes();
  const auto routes_at = only_routes.find(R"("routes":[)") + 9;
  only_routes.replace(routes_at, only_routes.find(R"(,"routes_sha256")") - routes_at, R"("x")");
  auto array_of = [](int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += i == 0 ? "0" : ",0";
    return s + "]";
  };
  const std::vector<Case> cases = {
      {"authority sorts before routes", broken, "missing field `drc_authority`"},
      {"routes a string", only_routes, "invalid type: string \"x\", expected a sequence"},
      {"34 elements", array_of(34), "invalid type: integer `0`, expected a string"},
      {"a number", "7", "invalid type: integer `7`, expected struct PhysicalMultiNetObstacleRouteV0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = pr::read_multi_net_obstacle_route_json_value(*json::parse_value(c.text));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().describe(), c.message);
  }
  // The array form of a whole document: 35 values, no more, no fewer.
  auto as_array = [&](std::size_t drop, bool extra) {
    std::string s = "[";
    const json::Value tree = *json::parse_value(*good.canonical_json_bytes());
    std::vector<std::string> parts;
    // Rebuild the values in declaration order from the canonical bytes.
    for (const char* key :
         {"schema", "algorithm_id", "algorithm_version", "neighbor_order", "execution_scope", "route_search_performed",
          "atomic_route_set_materialized", "routing_succeeded", "capacity_per_unit_edge", "requested_input",
          "requested_input_sha256", "normalized_nets", "normalized_fixed_blocked_unit_edges",
          "normalized_fixed_blocked_unit_edges_sha256", "semantic_request_sha256", "routes", "routes_sha256",
          "used_unit_edges", "used_unit_edges_sha256", "first_unroutable_net_id", "route_attempt_count",
          "atomic_route_count", "provisional_route_count_before_failure", "atomic_used_unit_edge_count",
          "provisional_used_unit_edge_count_before_failure", "net_limit", "fixed_blocked_unit_edge_limit",
          "committed_unit_edge_limit", "per_net_node_visit_limit", "per_net_edge_inspection_limit",
          "aggregate_node_visit_limit", "aggregate_edge_inspection_limit", "aggregate_node_visit_count",
          "aggregate_edge_inspection_count", "authority"}) {
      parts.push_back(json::to_compact_value(*tree.find(key)));
    }
    parts.resize(parts.size() - drop);
    if (extra) parts.push_back("0");
    for (std::size_t i = 0; i < parts.size(); ++i) s += (i ? "," : "") + parts[i];
    return s + "]";
  };
  auto whole = pr::read_multi_net_obstacle_route_json_value(*json::parse_value(as_array(0, false)));
  ASSERT_TRUE(whole.has_value()) << whole.error().describe();
  EXPECT_EQ(*whole, good);
  EXPECT_EQ(pr::read_multi_net_obstacle_route_json_value(*json::parse_value(as_array(0, true))).error().describe(),
            "invalid length 36, expected fewer elements in array");
  EXPECT_EQ(pr::read_multi_net_obstacle_route_json_value(*json::parse_value(as_array(1, false))).error().describe(),
            "invalid length 34, expected struct PhysicalMultiNetObstacleRouteV0 with 35 elements");
}

TEST(MultiNetObstacleRoute, AnUnroutableSearchStillCountsTowardsTheBudget) {
  // Four searches flood most of a 256 x 256 grid; the fifth net's sink is
  // walled in, so its search floods too and crosses the aggregate budget:
  // that is a hard limit, not an unroutable document.
  PhysicalMultiNetObstacleRouteInputV0 in{{0, 0, 255, 255}, {{{200, 100}, {201, 100}}, {{200, 100}, {200, 101}},
                                                             {{199, 100}, {200, 100}}, {{200, 99}, {200, 100}}},
                                          {}};
  for (int i = 0; i < 4; ++i) in.nets.push_back({"n" + std::to_string(i), {0, 50 * i}, {255, 255 - 50 * i}});
  in.nets.push_back({"z", {10, 10}, {200, 100}});
  auto doc = PhysicalMultiNetObstacleRouteV0::derive(in);
  ASSERT_FALSE(doc.has_value());
  EXPECT_EQ(doc.error(), Error::LimitExceeded);
  in.nets.erase(in.nets.begin() + 1, in.nets.begin() + 4);
  auto failed = route(in);
  EXPECT_FALSE(failed.routing_succeeded);
  EXPECT_EQ(failed.first_unroutable_net_id, "z");
}
