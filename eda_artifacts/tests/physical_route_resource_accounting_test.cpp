// The route resource accounting: the sweep (the worked example, abutting
// and overlapping wires, vias), its rules in their order and the
// cross-check against the route tree and track graph.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "eda_artifacts/physical_route_resource_accounting.hpp"
#include "eda_artifacts/tests/route_result_fixture.hpp"

namespace {

using namespace route_result_fixture;
namespace rt = quor_eda_artifacts::physical_route_tree;
namespace ra = quor_eda_artifacts::physical_route_resource_accounting;
using Accounting = ra::PhysicalSyntheticRouteResourceAccountingV0;
using Tree = rt::PhysicalSyntheticRouteTreeV0;
using Net = rt::PhysicalSyntheticNetRouteTreeV0;
using Wire = ra::PhysicalSyntheticWireResourceAccountingV0;
using Via = ra::PhysicalSyntheticViaResourceAccountingV0;
using Pin = lir::LogicPinV0;
namespace tr = br::route_search_transition;

ra::PhysicalRouteResourceAccountingProducerV0 accounting_producer() {
  return {std::string(ra::kAccountingProducerId), std::string(ra::kAccountingProducerVersion),
          std::string(ra::kAccountingAlgorithmId), std::string(ra::kAccountingAlgorithmVersion)};
}

struct Fixture {
  Chain c = chain();
  Tree tree;
  Fixture() {
    tree = *Tree::derive(c.problem, c.policy, c.track_graph, complete_result(c),
                         {"quor_physical_route_tree_materialization", "0.1.0",
                          "complete_witness_route_tree_materialization", "0"});
  }
  // A tree document over hand-made nets, still bound to the fixture graph.
  Tree with_nets(std::vector<Net> nets) const {
    Tree t = tree;
    t.nets = std::move(nets);
    return t;
  }
};

// A net that walks m1 track 3 (y = 30) through the x values in order, one
// wire edge per move, with its sink at the end: a valid one-path tree.
Net wires(std::uint32_t logic_net, std::vector<std::int64_t> walk) {
  Net n;
  n.logic_net = logic_net;
  n.driver = nd::top_port_endpoint("p" + std::to_string(logic_net), 0);
  std::vector<std::int64_t> xs = walk;
  std::sort(xs.begin(), xs.end());
  for (std::size_t i = 0; i < xs.size(); ++i) n.nodes.push_back({static_cast<std::uint32_t>(i), state("m1", 0, 3, xs[i])});
  auto at = [&](std::int64_t x) {
    return static_cast<std::uint32_t>(std::lower_bound(xs.begin(), xs.end(), x) - xs.begin());
  };
  n.root_node_ordinal = at(walk.front());
  for (std::size_t i = 1; i < walk.size(); ++i) {
    const std::int64_t a = walk[i - 1];
    const std::int64_t b = walk[i];
    if (b > a) {
      n.edges.push_back({at(a), at(b), tr::WirePositive{static_cast<std::uint64_t>(b - a)}});
    } else {
      n.edges.push_back({at(a), at(b), tr::WireNegative{static_cast<std::uint64_t>(a - b)}});
    }
  }
  std::sort(n.edges.begin(), n.edges.end(), [](const auto& x, const auto& y) {
    return std::pair{x.parent_node_ordinal, x.child_node_ordinal} < std::pair{y.parent_node_ordinal, y.child_node_ordinal};
  });
  n.sink_attachments = {{nd::pin_demand_endpoint(logic_net, logic_net, Pin::A), at(walk.back())}};
  return n;
}

std::vector<std::tuple<std::int64_t, std::int64_t, std::vector<std::uint32_t>>> spans_of(const Accounting& a) {
  std::vector<std::tuple<std::int64_t, std::int64_t, std::vector<std::uint32_t>>> out;
  for (const auto& w : a.wire_spans) out.emplace_back(w.along_start_dbu, w.along_end_dbu, w.occupying_logic_nets);
  return out;
}

TEST(RouteResourceAccounting, DerivedFromTheChainTree) {
  Fixture f;
  auto a = Accounting::derive(f.tree, f.c.track_graph, accounting_producer());
  ASSERT_TRUE(a) << a.error().message();
  EXPECT_FALSE(a->wire_spans.empty());
  EXPECT_EQ(a->via_sites.size(), 7u);  // two vias on nets 0, 1 and 3, one on net 2
  for (const auto& w : a->wire_spans) EXPECT_EQ(w.demand_count, 1u);
  EXPECT_EQ(a->route_tree_sha256, *f.tree.content_sha256());
  EXPECT_EQ(a->capacity_model_id, "synthetic-occupied-atomic-resource-unit-capacity.v0");
  auto bytes = a->canonical_json_bytes();
  ASSERT_TRUE(bytes);
  auto back = Accounting::read_json(*bytes);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->equals(*a));
  EXPECT_EQ(back->write_json(), *bytes);
  EXPECT_EQ(describe(back->validate_against_tree_and_graph(f.tree, f.c.track_graph)), "<ok>");
  auto other = *a;
  other.producer.id = "x";
  EXPECT_EQ(describe(other.validate_against_tree_and_graph(f.tree, f.c.track_graph)), "<ok>");
  other.deterministic_seed += 1;
  EXPECT_EQ(describe(other.validate_against_tree_and_graph(f.tree, f.c.track_graph)), "SourceMismatch");
}

TEST(RouteResourceAccounting, Sweep) {
  Fixture f;
  using Spans = std::vector<std::tuple<std::int64_t, std::int64_t, std::vector<std::uint32_t>>>;
  auto sweep = [&](std::vector<Net> nets) {
    auto a = ra::materialize_validated(f.with_nets(std::move(nets)), f.c.track_graph, accounting_producer());
    EXPECT_TRUE(a) << a.error().message();
    return a ? spans_of(*a) : Spans{};
  };
  // The worked example: net 7 over [0, 20) and [20, 30), net 9 over [10, 25).
  EXPECT_EQ(sweep({wires(7, {0, 20, 30}), wires(9, {10, 25})}),
            (Spans{{0, 10, {7}}, {10, 20, {7, 9}}, {20, 25, {7, 9}}, {25, 30, {7}}}));
  // One net twice over a stretch counts once; abutting wires are never merged.
  EXPECT_EQ(sweep({wires(1, {0, 20, 10})}), (Spans{{0, 10, {1}}, {10, 20, {1}}}));
  EXPECT_EQ(sweep({wires(1, {0, 10, 20})}), (Spans{{0, 10, {1}}, {10, 20, {1}}}));
  EXPECT_EQ(sweep({wires(1, {0, 10}), wires(2, {10, 20})}), (Spans{{0, 10, {1}}, {10, 20, {2}}}));
  EXPECT_EQ(sweep({wires(1, {0, 20}), wires(2, {10, 30})}),
            (Spans{{0, 10, {1}}, {10, 20, {1, 2}}, {20, 30, {2}}}));
  // Two nets over one stretch: demand 2, overflow 1.
  auto both = ra::materialize_validated(f.with_nets({wires(2, {0, 5}), wires(4, {5, 0})}), f.c.track_graph,
                                        accounting_producer());
  ASSERT_TRUE(both);
  EXPECT_EQ(both->wire_spans[0].occupying_logic_nets, (std::vector<std::uint32_t>{2, 4}));
  EXPECT_EQ(both->wire_spans[0].demand_count, 2u);
  EXPECT_EQ(both->wire_spans[0].overflow_count, 1u);

  ra::EventMap events;
  EXPECT_TRUE(ra::add_event(events, 20, 7, -1));
  EXPECT_TRUE(ra::add_event(events, 20, 7, 1));
  EXPECT_EQ(events.at(20).at(7), 0);  // a zero entry stays
  EXPECT_TRUE(ra::add_event(events, 0, 1, INT64_MIN));
  EXPECT_EQ(describe(ra::add_event(events, 0, 1, -1)), "ArithmeticOverflow");
}

TEST(RouteResourceAccounting, ViaSites) {
  Fixture f;
  auto via_net = [](std::uint32_t logic_net, const char* rule) {
    Net n;
    n.logic_net = logic_net;
    n.driver = nd::top_port_endpoint("v" + std::to_string(logic_net), 0);
    // m1 track 3 at x=40 is (40, 30); m2 track 8 at y=30 is the same point.
    n.nodes = {{0, state("m1", 0, 3, 40)}, {1, state("m2", 1, 8, 30)}};
    n.edges = {{0, 1, tr::ViaUpper{rule}}};
    n.sink_attachments = {{nd::pin_demand_endpoint(logic_net, logic_net, Pin::A), 1}};
    return n;
  };
  auto a = ra::materialize_validated(f.with_nets({via_net(1, "v12"), via_net(3, "v12")}), f.c.track_graph,
                                     accounting_producer());
  ASSERT_TRUE(a) << a.error().message();
  ASSERT_EQ(a->via_sites.size(), 1u);
  EXPECT_EQ(a->via_sites[0], (Via{"v12", 0, 1, 40, 30, {1, 3}, 2, 1, 1}));
  EXPECT_EQ(describe(ra::materialize_validated(f.with_nets({via_net(1, "v23")}), f.c.track_graph,
                                               accounting_producer())),
            "InvalidViaEdge");
  auto apart = via_net(1, "v12");
  apart.nodes[1].state.along_coordinate_dbu = 40;
  EXPECT_EQ(describe(ra::materialize_validated(f.with_nets({apart}), f.c.track_graph, accounting_producer())),
            "InvalidViaEdge");
  auto off = wires(1, {0, 10});
  off.nodes[0].state.layer_id = "m2";
  EXPECT_EQ(describe(ra::materialize_validated(f.with_nets({off}), f.c.track_graph, accounting_producer())),
            "StateOutsideTrackGraph");
  auto empty = ra::materialize_validated(f.with_nets({}), f.c.track_graph, accounting_producer());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->wire_spans.empty());
  EXPECT_TRUE(empty->via_sites.empty());
  EXPECT_EQ(describe(empty->validate()), "<ok>");
}

TEST(RouteResourceAccounting, StatePoints) {
  Fixture f;
  auto patterns = f.c.track_graph.track_patterns;
  auto point = [&](const State& s) { return ra::state_point(s, patterns); };
  EXPECT_EQ(*point(state("m1", 0, 3, 40)), (ra::StatePoint{40, 30}));
  EXPECT_EQ(*point(state("m2", 1, 8, 30)), (ra::StatePoint{40, 30}));
  EXPECT_EQ(describe(point(state("m1", 0, 100, 0))), "StateOutsideTrackGraph");
  EXPECT_EQ(describe(point(state("m1", 3, 0, 0))), "StateOutsideTrackGraph");
  patterns[0].origin_dbu = 1000000000000000 - 30;
  EXPECT_EQ(describe(point(state("m1", 0, 3, 0))), "<ok>");
  EXPECT_EQ(describe(point(state("m1", 0, 4, 0))), "ArithmeticOverflow");
}

TEST(RouteResourceAccounting, RulesInOrder) {
  Fixture f;
  Accounting base = *ra::materialize_validated(
      f.with_nets({wires(1, {0, 20}), wires(2, {10, 30})}), f.c.track_graph, accounting_producer());
  base.via_sites = {{"v12", 0, 1, 40, 30, {1}, 1, 1, 0}, {"v12", 0, 1, 50, 30, {2, 3}, 2, 1, 1}};
  ASSERT_EQ(describe(base.validate()), "<ok>");
  struct Case {
    const char* name;
    std::function<void(Accounting&)> change;
    std::string expected;
  };
  const Case cases[] = {
      {"schema", [](Accounting& a) { a.schema = "s"; }, "SchemaMismatch(s)"},
      {"free producer id", [](Accounting& a) { a.producer.id = "x", a.producer.version = "9"; }, "<ok>"},
      {"empty producer version", [](Accounting& a) { a.producer.version.clear(); },
       "InvalidIdentifier(producer.version)"},
      {"algorithm version 0.0", [](Accounting& a) { a.producer.algorithm_version = "0.0"; }, "ProducerMismatch"},
      {"tree identity of 65", [](Accounting& a) { a.route_tree_sha256 += "0"; }, "InvalidSha256(route_tree_sha256)"},
      {"capacity model", [](Accounting& a) { a.capacity_model_id += "x"; }, "CapacityModelMismatch"},
      {"layer id with a space", [](Accounting& a) { a.wire_spans[0].layer_id = "m 1"; },
       "InvalidIdentifier(wire_spans.layer_id)"},
      {"layer id of 256", [](Accounting& a) {
         for (auto& w : a.wire_spans) w.layer_id = std::string(256, 'm');
       },
       "<ok>"},
      {"empty span", [](Accounting& a) { a.wire_spans[0].along_end_dbu = a.wire_spans[0].along_start_dbu; },
       "InvalidResourceRecord"},
      {"start at -10^15", [](Accounting& a) { a.wire_spans[0].along_start_dbu = -1000000000000000; }, "<ok>"},
      {"start below -10^15", [](Accounting& a) { a.wire_spans[0].along_start_dbu = -1000000000000001; },
       "InvalidResourceRecord"},
      {"bad coordinates before the order",
       [](Accounting& a) {
         a.wire_spans[1] = a.wire_spans[0];
         a.wire_spans[1].along_end_dbu = INT64_MIN;
       },
       "InvalidResourceRecord"},
      {"equal keys", [](Accounting& a) { a.wire_spans[1] = a.wire_spans[0]; }, "RecordsOutOfOrder"},
      {"order before counts",
       [](Accounting& a) {
         a.wire_spans[1] = a.wire_spans[0];
         a.wire_spans[1].demand_count = 7;
       },
       "RecordsOutOfOrder"},
      {"overlapping spans pass", [](Accounting& a) { a.wire_spans[1].along_start_dbu = 5; }, "<ok>"},
      {"nets [3, 3]",
       [](Accounting& a) { a.wire_spans[1].occupying_logic_nets = {3, 3}; }, "InvalidResourceRecord"},
      {"overflow 0 with demand 2", [](Accounting& a) { a.wire_spans[1].overflow_count = 0; }, "InvalidResourceRecord"},
      {"capacity 2", [](Accounting& a) { a.wire_spans[1].capacity_count = 2; }, "InvalidResourceRecord"},
      {"via rule id", [](Accounting& a) { a.via_sites[0].via_rule_id = "v\xc3\xa9"; },
       "InvalidIdentifier(via_sites.via_rule_id)"},
      {"via from 65535", [](Accounting& a) { a.via_sites[0].lower_layer_ordinal = 65535, a.via_sites[0].upper_layer_ordinal = 0; },
       "InvalidResourceRecord"},
      {"via over two layers", [](Accounting& a) { a.via_sites[0].upper_layer_ordinal = 2; }, "InvalidResourceRecord"},
      {"via x past the bound", [](Accounting& a) { a.via_sites[0].x_dbu = INT64_MIN; }, "InvalidResourceRecord"},
      {"vias out of order", [](Accounting& a) { std::swap(a.via_sites[0], a.via_sites[1]); }, "RecordsOutOfOrder"},
      {"via demand 3 with two nets", [](Accounting& a) { a.via_sites[1].demand_count = 3; }, "InvalidResourceRecord"},
  };
  for (const auto& c : cases) {
    Accounting a = base;
    c.change(a);
    EXPECT_EQ(describe(a.validate()), c.expected) << c.name;
  }
}

TEST(RouteResourceAccounting, OutputLimits) {
  // The net entry limit; the record limit is the same comparison on the
  // list lengths (a million records would only cost memory here).
  std::vector<Wire> one(1);
  one[0].occupying_logic_nets.assign(ra::kRecordLimit, 0);
  EXPECT_EQ(describe(ra::validate_output_limits(one, {})), "<ok>");
  one[0].occupying_logic_nets.push_back(0);
  EXPECT_EQ(describe(ra::validate_output_limits(one, {})), "LimitExceeded");
}

TEST(RouteResourceAccounting, SourceBinding) {
  Fixture f;
  auto graph = f.c.track_graph;
  graph.deterministic_seed += 1;
  EXPECT_EQ(describe(Accounting::derive(f.tree, graph, accounting_producer())), "SourceMismatch");
  Tree broken = f.tree;
  broken.schema = "t";
  EXPECT_EQ(describe(Accounting::derive(broken, f.c.track_graph, accounting_producer())),
            "RouteTree(SchemaMismatch(t))");
  auto producer = accounting_producer();
  producer.algorithm_id = "other";
  EXPECT_EQ(describe(Accounting::derive(f.tree, f.c.track_graph, producer)), "ProducerMismatch");
  auto reading = Accounting::read_json(std::string_view(R"(["s",["a","b","c","d"],0,"t","g","m",[],[["v",0,65536,0,0,[],0,0,0]]])"));
  EXPECT_FALSE(reading);
  auto short_span = Accounting::read_json(std::string_view(R"(["s",["a","b","c","d"],0,"t","g","m",[["m",0,0,0,1,[1],1,1]],[]])"));
  ASSERT_FALSE(short_span);
  EXPECT_NE(short_span.error().message.find("struct PhysicalSyntheticWireResourceAccountingV0 with 9 elements"),
            std::string::npos)
      << short_span.error().message;
}

}  // namespace
