#include "physical_local_runner/optimize_global_route.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/hash/sha256.hpp"
#include "base/json/value.hpp"

namespace pr = quor_physical_local_runner;
namespace json = quor_json;
namespace F = pr::global_route_failure;
using pr::PhysicalGlobalRouteEdgeV1;
using pr::PhysicalGlobalRoutePointV1;
using pr::PhysicalOptimizeGlobalRouteInputV1;
using pr::PhysicalOptimizeGlobalRouteV1;
using Input = PhysicalOptimizeGlobalRouteInputV1;
using Point = PhysicalGlobalRoutePointV1;
using Edge = PhysicalGlobalRouteEdgeV1;

namespace {

Point pt(int x, int y, int l) {
  return {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), static_cast<std::uint8_t>(l)};
}
Edge ed(Point a, Point b) { return {a, b}; }

// X x Y tracks on L layers, every capacity `cap` and every cost 1.
Input grid_input(int x, int y, int layers, int cap = 1) {
  Input in;
  in.grid = {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), static_cast<std::uint8_t>(layers)};
  for (int l = 0; l < layers; ++l) {
    const bool top = l + 1 == layers;
    in.layers.push_back({static_cast<std::uint8_t>(l), static_cast<std::uint16_t>(cap),
                         static_cast<std::uint16_t>(cap), 1, static_cast<std::uint16_t>(top ? 0 : cap),
                         top ? 0u : 1u});
  }
  in.negotiation = {4, 10, 1};
  return in;
}

Input two_nets(std::uint32_t penalty, std::uint32_t iterations) {
  Input in = grid_input(2, 2, 2);
  in.nets = {{"a", {pt(0, 0, 0), pt(1, 0, 0)}}, {"b", {pt(0, 0, 0), pt(1, 0, 0)}}};
  in.negotiation = {iterations, penalty, 1};
  return in;
}

PhysicalOptimizeGlobalRouteV1 derived(Input in, std::string_view version = "0.1.0") {
  auto r = PhysicalOptimizeGlobalRouteV1::derive(std::move(in), version);
  EXPECT_TRUE(r.has_value()) << (r ? 0 : int(r.error()));
  return r ? *r : PhysicalOptimizeGlobalRouteV1{};
}

int code(Input in) {
  auto r = PhysicalOptimizeGlobalRouteV1::derive(std::move(in), "0.1.0");
  return r ? -1 : r.error();
}

std::string bytes(const PhysicalOptimizeGlobalRouteV1& r) { return *r.canonical_json_bytes(); }

}  // namespace

TEST(GlobalRouteEdges, UnitStepsAndCanonicalForms) {
  EXPECT_TRUE(ed(pt(1, 0, 0), pt(2, 0, 0)).is_unit_step());
  EXPECT_EQ(ed(pt(2, 0, 0), pt(1, 0, 0)).canonical(), ed(pt(1, 0, 0), pt(2, 0, 0)));
  EXPECT_EQ(ed(pt(0, 0, 1), pt(0, 0, 0)).canonical(), ed(pt(0, 0, 0), pt(0, 0, 1)));
  for (const Edge& e : {ed(pt(0, 0, 0), pt(0, 0, 0)), ed(pt(0, 0, 0), pt(1, 1, 0)), ed(pt(0, 0, 0), pt(1, 0, 1)),
                        ed(pt(0, 0, 0), pt(2, 0, 0)), ed(pt(0, 0, 0), pt(65535, 2, 0))}) {
    EXPECT_FALSE(e.is_unit_step());
  }
  // Point order x, y, layer; edges from one start: via, vertical, horizontal.
  EXPECT_LT(pt(0, 5, 3), pt(1, 0, 0));
  EXPECT_LT(pt(2, 3, 1), pt(2, 4, 0));
  EXPECT_LT(ed(pt(0, 0, 0), pt(0, 0, 1)), ed(pt(0, 0, 0), pt(0, 1, 0)));
  EXPECT_LT(ed(pt(0, 0, 0), pt(0, 1, 0)), ed(pt(0, 0, 0), pt(1, 0, 0)));
  EXPECT_EQ(pr::display_name(pr::PhysicalGlobalRouteEdgeKindV1::Via), "Via");
}

TEST(GlobalRouteRecords, ReaderMessages) {
  struct Row {
    std::function<std::string()> read;
    std::string message;
  };
  auto point = [](std::string_view t) {
    auto r = json::read<Point>(t);
    return r ? std::string("ok") : r.error().describe();
  };
  auto edge_value = [](std::string_view t) {
    auto v = json::parse_value(t);
    auto r = json::read_value<Edge>(*v);
    return r ? std::string("ok") : r.error().describe();
  };
  auto kind_value = [](std::string_view t) {
    auto v = json::parse_value(t);
    auto r = json::read_value<pr::PhysicalGlobalRouteEdgeKindV1>(*v);
    return r ? std::string(pr::display_name(*r)) : r.error().describe();
  };
  auto input = [](std::string_view t) {
    auto r = json::read<Input>(t);
    return r ? std::string("ok") : r.error().describe();
  };
  const std::vector<std::pair<std::string, std::string>> rows{
      {point(R"({"layer":1,"x":3,"y":4})"), "ok"},
      {point("[3,4]"), "invalid length 2, expected struct PhysicalGlobalRoutePointV1 with 3 elements at line 1 column 5"},
      {point(R"({"x":3,"y":4,"layer":1,"z":0})"), "unknown field `z`, expected one of `x`, `y`, `layer` at line 1 column 26"},
      {point(R"({"x":65536,"y":0,"layer":0})"), "invalid value: integer `65536`, expected u16 at line 1 column 10"},
      {point(R"({"x":0,"y":0,"layer":256})"), "invalid value: integer `256`, expected u8 at line 1 column 24"},
      {edge_value(R"({"start":[0,0,0],"middle":1})"), "unknown field `middle`, expected `start` or `end`"},
      {edge_value("5"), "invalid type: integer `5`, expected struct PhysicalGlobalRouteEdgeV1"},
      {kind_value(R"("via")"), "Via"},
      {kind_value(R"({"via":null})"), "Via"},
      {kind_value(R"({"via":1})"), "invalid type: integer `1`, expected unit"},
      {kind_value("{}"), "invalid value: map, expected map with a single key"},
      {kind_value(R"("Via")"), "unknown variant `Via`, expected one of `horizontal`, `vertical`, `via`"},
      {kind_value("2"), "invalid type: integer `2`, expected string or map"},
      {input("{}"), "missing field `grid` at line 1 column 2"},
      {input(R"({"schema":1})"),
       "unknown field `schema`, expected one of `grid`, `layers`, `deterministic_seed`, `nets`, `obstacles`, "
       "`capacity_overrides`, `cost_overrides`, `negotiation`, `lef`, `def`, `drc_rules`, `detailed_geometry`, "
       "`timing_constraints`, `signal_integrity_constraints`, `antenna_rules`, `signoff_requested` at line 1 column 9"},
      {input(R"([[2,2,2],[],0,[],[],[],[],[1,1,1],null,null,[],null,[],[],[]])"),
       "invalid length 15, expected struct PhysicalOptimizeGlobalRouteInputV1 with 16 elements at line 1 column 61"},
      {input(R"({"deterministic_seed":-1})"), "invalid value: integer `-1`, expected u64 at line 1 column 24"},
      {input(R"({"drc_rules":null})"), "invalid type: null, expected a sequence at line 1 column 17"},
  };
  auto seventeen = json::parse_value(R"([[2,2,2],[],0,[],[],[],[],[1,1,1],null,null,[],null,[],[],[],false,1])");
  auto long_array = json::read_value<Input>(*seventeen);
  ASSERT_FALSE(long_array.has_value());
  EXPECT_EQ(long_array.error().message, "invalid length 17, expected fewer elements in array");
  for (const auto& [got, want] : rows) EXPECT_EQ(got, want);
}

TEST(GlobalRouteDerive, FailureCodesInTheirOrder) {
  struct Row {
    const char* name;
    std::function<void(Input&)> edit;
    int code;
  };
  const std::vector<Row> rows{
      {"lef", [](Input& in) { in.lef = "x"; }, F::kLefOrDef},
      {"geometry", [](Input& in) { in.detailed_geometry = ""; }, F::kDrcOrGeometry},
      {"timing", [](Input& in) { in.timing_constraints = {"t"}; }, F::kTiming},
      {"si", [](Input& in) { in.signal_integrity_constraints = {"s"}; }, F::kSignalIntegrity},
      {"antenna", [](Input& in) { in.antenna_rules = {"a"}; }, F::kAntenna},
      {"signoff before grid",
       [](Input& in) {
         in.signoff_requested = true;
         in.grid.x_tracks = 1;
       },
       F::kSignoff},
      {"x 17", [](Input& in) { in.grid.x_tracks = 17; }, F::kGrid},
      {"layers 5", [](Input& in) { in.grid.layer_count = 5; }, F::kGrid},
      {"layer twice", [](Input& in) { in.layers[1].layer = 0; }, F::kLayers},
      {"top via", [](Input& in) { in.layers[1].via_capacity_to_next = 1; }, F::kLayers},
      {"low via cost", [](Input& in) { in.layers[0].via_cost_to_next = 0; }, F::kLayers},
      {"planar cost", [](Input& in) { in.layers[0].planar_cost = 1000001; }, F::kLayers},
      {"no nets", [](Input& in) { in.nets.clear(); }, F::kNetCount},
      {"bad id", [](Input& in) { in.nets[0].net_id = "a b"; }, F::kNetId},
      {"long id", [](Input& in) { in.nets[0].net_id = std::string(129, 'a'); }, F::kNetId},
      {"same id", [](Input& in) { in.nets[1].net_id = "a"; }, F::kRepeatedNetId},
      {"one pin", [](Input& in) { in.nets[0].pins.resize(1); }, F::kPinCount},
      {"same pin apart",
       [](Input& in) { in.nets[0].pins = {pt(0, 0, 0), pt(1, 0, 0), pt(0, 0, 0)}; },
       F::kRepeatedPin},
      {"pin outside", [](Input& in) { in.nets[0].pins[1] = pt(0, 0, 2); }, F::kPinOutsideGrid},
      {"513 capacity overrides",
       [](Input& in) {
         in.capacity_overrides.assign(513, {ed(pt(0, 0, 0), pt(1, 0, 0)), 1});
       },
       F::kListOrOverride},
      {"capacity 17", [](Input& in) { in.capacity_overrides = {{ed(pt(0, 0, 0), pt(1, 0, 0)), 17}}; },
       F::kListOrOverride},
      {"iterations 17", [](Input& in) { in.negotiation.max_iterations = 17; }, F::kNegotiation},
      {"history 0", [](Input& in) { in.negotiation.history_increment = 0; }, F::kNegotiation},
      {"two-step obstacle", [](Input& in) { in.obstacles = {ed(pt(0, 0, 0), pt(1, 1, 0))}; },
       F::kEdgeOutsideCatalog},
      {"reversed twin obstacle",
       [](Input& in) { in.obstacles = {ed(pt(0, 0, 0), pt(1, 0, 0)), ed(pt(1, 0, 0), pt(0, 0, 0))}; },
       F::kRepeatedEdge},
      {"obstacle off the grid", [](Input& in) { in.obstacles = {ed(pt(1, 0, 0), pt(2, 0, 0))}; },
       F::kEdgeOutsideCatalog},
      {"override on a via above the top",
       [](Input& in) { in.cost_overrides = {{ed(pt(0, 0, 1), pt(0, 0, 2)), 5}}; }, F::kEdgeOutsideCatalog},
  };
  for (const Row& row : rows) {
    Input in = two_nets(10, 4);
    row.edit(in);
    EXPECT_EQ(code(std::move(in)), row.code) << row.name;
  }
  // Bounds that pass.
  Input edge = two_nets(10, 1);
  edge.nets[0].net_id = std::string(128, 'a');
  edge.nets[1].net_id = "Az09-./:_";
  edge.layers[0].planar_cost = 1000000;
  edge.capacity_overrides = {{ed(pt(1, 0, 0), pt(0, 0, 0)), 16}};
  edge.cost_overrides = {{ed(pt(0, 0, 0), pt(1, 0, 0)), 1000000}};
  edge.negotiation.max_iterations = 16;
  EXPECT_EQ(code(std::move(edge)), -1);
}

TEST(GlobalRouteDerive, OverridesReplaceLayerValuesAndObstaclesStayListed) {
  Input in = grid_input(2, 2, 2);
  in.nets = {{"n", {pt(0, 0, 0), pt(1, 1, 0)}}};
  in.obstacles = {ed(pt(1, 0, 0), pt(0, 0, 0))};
  in.capacity_overrides = {{ed(pt(0, 0, 0), pt(1, 0, 0)), 7}, {ed(pt(0, 0, 1), pt(0, 0, 0)), 16}};
  in.cost_overrides = {{ed(pt(0, 0, 0), pt(1, 0, 0)), 9}};
  auto r = derived(in);
  ASSERT_EQ(r.edge_usage.size(), 12u);
  const auto& via = r.edge_usage[0];
  EXPECT_EQ(via.edge, ed(pt(0, 0, 0), pt(0, 0, 1)));
  EXPECT_EQ(via.capacity, 16);
  const auto& blocked = r.edge_usage[2];
  EXPECT_EQ(blocked.edge, ed(pt(0, 0, 0), pt(1, 0, 0)));
  EXPECT_TRUE(blocked.obstacle);
  EXPECT_EQ(blocked.capacity, 7);
  EXPECT_EQ(blocked.base_cost, 9u);
  EXPECT_EQ(blocked.usage, 0u);
  // The stored input keeps the obstacle as given.
  EXPECT_EQ(r.input.obstacles[0], ed(pt(1, 0, 0), pt(0, 0, 0)));
  EXPECT_EQ(r.routes[0].edges, (std::vector<Edge>{ed(pt(0, 0, 0), pt(0, 1, 0)), ed(pt(0, 1, 0), pt(1, 1, 0))}));
  // Reordering an override list changes the identity and the input only.
  Input swapped = in;
  std::swap(swapped.capacity_overrides[0], swapped.capacity_overrides[1]);
  auto s = derived(swapped);
  EXPECT_NE(s.requested_input_sha256, r.requested_input_sha256);
  s.requested_input_sha256 = r.requested_input_sha256;
  s.input = r.input;
  EXPECT_EQ(s, r);
}

TEST(GlobalRouteDerive, NetOrderFollowsTheSeededKeys) {
  Input in = grid_input(4, 4, 2, 4);
  in.nets = {{"n2", {pt(0, 1, 0), pt(3, 1, 0)}}, {"n3", {pt(0, 2, 0), pt(3, 2, 0)}},
             {"n1", {pt(0, 0, 0), pt(3, 0, 0)}}};
  auto r = derived(in);
  ASSERT_EQ(r.iterations.size(), 1u);
  EXPECT_EQ(r.iterations[0].net_order, (std::vector<std::string>{"n1", "n3", "n2"}));
  EXPECT_EQ(r.input.nets[0].net_id, "n1");

  Input clocks = grid_input(4, 4, 2, 4);
  clocks.nets = {{"clk", {pt(0, 0, 0), pt(3, 0, 0)}}, {"rst", {pt(0, 1, 0), pt(3, 1, 0)}}};
  EXPECT_EQ(derived(clocks).iterations[0].net_order, (std::vector<std::string>{"rst", "clk"}));
  clocks.deterministic_seed = 1;
  EXPECT_EQ(derived(clocks).iterations[0].net_order, (std::vector<std::string>{"clk", "rst"}));
}

TEST(GlobalRouteDerive, WalledInPinRunsEveryIterationUnconnected) {
  Input in = two_nets(10, 3);
  // Every edge of (1,1,0) is an obstacle.
  in.nets[1].pins = {pt(0, 0, 0), pt(1, 1, 0)};
  in.obstacles = {ed(pt(0, 1, 0), pt(1, 1, 0)), ed(pt(1, 0, 0), pt(1, 1, 0)), ed(pt(1, 1, 0), pt(1, 1, 1))};
  auto r = derived(in);
  EXPECT_EQ(r.iterations.size(), 3u);
  EXPECT_EQ(r.provenance.iterations_executed, 3u);
  EXPECT_EQ(r.provenance.selected_iteration, 0u);  // equal objectives keep the earliest
  EXPECT_EQ(r.unrouted_net_ids, (std::vector<std::string>{"b"}));
  EXPECT_EQ(r.selected_objective.unrouted_net_count, 1u);
  EXPECT_FALSE(r.routes[1].connected);
  EXPECT_TRUE(r.routes[1].edges.empty());
  EXPECT_EQ(r.routes[1].route_sha256, quor_base::hash::sha256_hex("[]"));
  for (std::size_t i = 1; i < r.iterations.size(); ++i) {
    EXPECT_GE(r.iterations[i].search_expansions_after_iteration,
              r.iterations[i - 1].search_expansions_after_iteration);
  }
  EXPECT_EQ(r.iterations.back().search_expansions_after_iteration, r.provenance.search_expansions);
}

TEST(GlobalRouteDerive, PinOnTheTreeCostsNoSearch) {
  // Obstacles force the path from (0,1,0) to (0,0,0) round through (1,0,0),
  // which is the net's third pin: it is then joined without a search.
  Input two = grid_input(2, 2, 2);
  two.nets = {{"n", {pt(0, 0, 0), pt(0, 1, 0)}}};
  two.obstacles = {ed(pt(0, 0, 0), pt(0, 1, 0)), ed(pt(0, 0, 0), pt(0, 0, 1))};
  Input three = two;
  three.nets[0].pins.push_back(pt(1, 0, 0));
  auto a = derived(two);
  auto b = derived(three);
  EXPECT_TRUE(b.routes[0].connected);
  EXPECT_EQ(b.routes[0].edges, a.routes[0].edges);
  EXPECT_EQ(b.routes[0].edges.size(), 3u);
  EXPECT_EQ(b.provenance.search_expansions, a.provenance.search_expansions);
}

TEST(GlobalRouteDerive, CrosscheckCountsPlanarEdgesPerLayer) {
  // Only vias: no hash, count 0.
  Input vias = grid_input(2, 2, 2);
  vias.nets = {{"v", {pt(0, 0, 0), pt(0, 0, 1)}}};
  auto v = derived(vias);
  EXPECT_FALSE(v.provenance.planar_crosscheck_sha256.has_value());
  EXPECT_EQ(v.provenance.planar_crosscheck_edge_count, 0u);
  EXPECT_NE(bytes(v).find(R"("planar_crosscheck_sha256":null,"planar_crosscheck_edge_count":0)"), std::string::npos);

  std::vector<pr::PhysicalOptimizedGlobalNetRouteV1> routes(2);
  routes[0].edges = {ed(pt(1, 0, 0), pt(2, 0, 0))};
  routes[1].edges = {ed(pt(1, 0, 0), pt(2, 0, 0)), ed(pt(0, 0, 1), pt(0, 1, 1)), ed(pt(0, 0, 0), pt(0, 0, 1))};
  auto c = pr::planar_crosscheck(3, 2, routes);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->edge_count, 2u);
  // Same x/y step on two layers: two nets.
  routes[1].edges = {ed(pt(1, 0, 1), pt(2, 0, 1))};
  EXPECT_EQ(pr::planar_crosscheck(3, 2, routes)->edge_count, 2u);
}

TEST(GlobalRouteDerive, ReorderedInputsAndRederivationGiveTheSameBytes) {
  Input in = grid_input(4, 3, 3, 1);
  in.nets = {{"b", {pt(3, 2, 0), pt(0, 0, 0), pt(1, 2, 2)}}, {"a0", {pt(0, 2, 0), pt(3, 0, 0)}},
             {"a", {pt(0, 1, 0), pt(3, 1, 0)}}};
  in.obstacles = {ed(pt(2, 1, 0), pt(1, 1, 0)), ed(pt(0, 0, 0), pt(0, 1, 0))};
  in.negotiation = {6, 3, 2};
  auto r = derived(in);
  Input shuffled = in;
  std::reverse(shuffled.nets.begin(), shuffled.nets.end());
  std::reverse(shuffled.nets[0].pins.begin(), shuffled.nets[0].pins.end());
  std::reverse(shuffled.layers.begin(), shuffled.layers.end());
  std::reverse(shuffled.obstacles.begin(), shuffled.obstacles.end());
  EXPECT_EQ(bytes(derived(shuffled)), bytes(r));
  EXPECT_EQ(r.input.nets[0].net_id, "a");
  EXPECT_EQ(r.input.nets[1].net_id, "a0");
  // Deriving again from the result's own input gives the same bytes.
  EXPECT_EQ(bytes(derived(r.input.clone())), bytes(r));
  EXPECT_EQ(r.requested_input_sha256, quor_base::hash::sha256_hex(json::to_compact(r.input)));
  // Another engine version changes the provenance only.
  auto other = derived(in, "");
  EXPECT_EQ(other.provenance.engine_version, "");
  other.provenance.engine_version = "0.1.0";
  EXPECT_EQ(other, r);
}

TEST(GlobalRouteResult, ValueTreeRoundTripAndReaderErrors) {
  auto r = derived(two_nets(1, 4));
  auto tree = r.to_json_value();
  ASSERT_TRUE(tree.has_value());
  auto parsed = json::parse_value(bytes(r));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, *tree);
  auto back = PhysicalOptimizeGlobalRouteV1::read_json_value(*tree);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, r);
  EXPECT_EQ(bytes(*back), bytes(r));

  auto fails = [](std::string_view text) {
    auto v = json::parse_value(text);
    auto got = PhysicalOptimizeGlobalRouteV1::read_json_value(*v);
    return got ? std::string("ok") : got.error().message;
  };
  EXPECT_EQ(fails(R"("x")"), R"(invalid type: string "x", expected struct PhysicalOptimizeGlobalRouteV1)");
  EXPECT_EQ(fails("[1,2,3,4,5,6,7,8,9,10,11,12,13]").substr(0, 14), "invalid type: ");
  EXPECT_EQ(fails(R"({"identity":1})"),
            "unknown field `identity`, expected one of `schema`, `algorithm_id`, `algorithm_version`, `scope`, "
            "`objective_order`, `authority`, `requested_input_sha256`, `input`, `selected_objective`, "
            "`unrouted_net_ids`, `routes`, `edge_usage`, `iterations`, `provenance`");
  EXPECT_EQ(fails("{}"), "missing field `schema`");
  std::string without_hash = bytes(r);
  const auto at = without_hash.find(R"("planar_crosscheck_sha256":")");
  without_hash.erase(at, std::string(R"("planar_crosscheck_sha256":"")").size() + 64 + 1);
  auto reread = PhysicalOptimizeGlobalRouteV1::read_json_value(*json::parse_value(without_hash));
  ASSERT_TRUE(reread.has_value()) << reread.error().message;
  EXPECT_FALSE(reread->provenance.planar_crosscheck_sha256.has_value());
}

TEST(GlobalRouteDerive, LargestInputStaysWithinTheBudget) {
  Input in = grid_input(16, 16, 4, 1);
  for (int n = 0; n < 32; ++n) {
    pr::PhysicalGlobalRouteNetV1 net{"net" + std::to_string(n), {}};
    for (int p = 0; p < 8; ++p) net.pins.push_back(pt((n * 5 + p * 7) % 16, (n * 3 + p * 11) % 16, p % 4));
    in.nets.push_back(std::move(net));
  }
  in.negotiation = {16, 1, 1};
  auto r = derived(in);
  EXPECT_EQ(r.edge_usage.size(), 2688u);
  EXPECT_LE(r.provenance.search_expansions, pr::kGlobalRouteExpansionBudget);
  EXPECT_EQ(r.routes.size(), 32u);
}
