// The net terminal anchor graph: anchors from the layout, the rules in
// their order, the bindings between the inputs and strict reading.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "eda_artifacts/tests/route_graph_fixture.hpp"

namespace {

using namespace route_graph_fixture;
using Graph = nt::PhysicalSyntheticNetTerminalAnchorGraphV0;
using Anchor = nt::PhysicalSyntheticNetTerminalAnchorV0;
using Pad = nt::net_terminal_geometry::TopPortPadPin;
using Access = nt::net_terminal_geometry::PinDemandAccess;
using Pin = lir::LogicPinV0;
using nd::pin_demand_endpoint;
using nd::top_port_endpoint;

constexpr std::int64_t kBound = 1000000000000000;

TEST(NetTerminalAnchorGraph, AnchorsOfTheLayout) {
  const auto c = chain();
  const auto& g = c.anchor_graph;
  ASSERT_EQ(g.commodities.size(), 4u);
  EXPECT_EQ(g.commodities[0].driver,
            (Anchor{top_port_endpoint("a", 0), Pad{"t_a", "pad/t_a", "PAD", "P", "m1", 0, {100, 400, 104, 408}}}));
  EXPECT_EQ(g.commodities[1].driver.geometry,
            nt::PhysicalSyntheticNetTerminalGeometryV0(Pad{"t_b", "pad/t_b", "PAD", "P", "m2", 1, {100, 502, 104, 510}}));
  EXPECT_EQ(g.commodities[2].sinks[0], (Anchor{pin_demand_endpoint(4, 1, Pin::A), Access{"m2", 1, {140, 125}}}));
  EXPECT_EQ(g.layout_ir_sha256, *c.layout.content_sha256());
  EXPECT_EQ(g.net_demand_commodity_graph_sha256, *c.commodity_graph.content_sha256());
  auto bytes = g.canonical_json_bytes();
  ASSERT_TRUE(bytes);
  EXPECT_NE(bytes->find(
                R"({"endpoint":{"kind":"pin_demand","demand_ordinal":4,"logic_cell":1,"logic_pin":"a"},"geometry":{"kind":"pin_demand_access","layer_id":"m2","layer_ordinal":1,"access_point":{"x":140,"y":125}}})"),
            std::string::npos);
  EXPECT_NE(bytes->find(
                R"("geometry":{"kind":"top_port_pad_pin","reservation_id":"t_a","pad_id":"pad/t_a","pad_master_id":"PAD","pin_name":"P","layer_id":"m1","layer_ordinal":0,"pin_bounds":{"x_min":100,"y_min":400,"x_max":104,"y_max":408}})"),
            std::string::npos);
  auto back = Graph::read_json(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, g);
  EXPECT_EQ(back->write_json(), *bytes);
  EXPECT_EQ(describe(back->validate_against_inputs(c.layout, c.track_graph, c.commodity_graph)), "<ok>");
}

TEST(NetTerminalAnchorGraph, RulesInOrder) {
  const auto base = chain().anchor_graph;
  auto pad = [](Graph& g) -> Pad& { return std::get<Pad>(g.commodities[0].driver.geometry); };
  auto access = [](Graph& g) -> Access& { return std::get<Access>(g.commodities[2].driver.geometry); };
  struct Case {
    const char* name;
    std::function<void(Graph&)> change;
    std::string expected;
  };
  const Case cases[] = {
      {"schema", [](Graph& g) { g.schema = "physical-synthetic-net-terminal-anchor-graph.v1"; },
       "UnsupportedSchema(physical-synthetic-net-terminal-anchor-graph.v1)"},
      {"producer trailing space", [](Graph& g) { g.producer.algorithm_id = "a "; },
       "InvalidText(producer.algorithm_id)"},
      {"upper-case identity", [](Graph& g) { g.layout_ir_sha256[5] = 'F'; }, "InvalidSha256(layout_ir_sha256)"},
      {"commodity identity", [](Graph& g) { g.net_demand_commodity_graph_sha256 += "0"; },
       "InvalidSha256(net_demand_commodity_graph_sha256)"},
      {"logic nets 0, 2", [](Graph& g) { g.commodities[1].logic_net = 2; }, "CommodityNotCanonical"},
      {"no commodities", [](Graph& g) { g.commodities.clear(); }, "<ok>"},
      {"no sinks", [](Graph& g) { g.commodities[0].sinks.clear(); }, "<ok>"},
      {"two equal sinks", [](Graph& g) { g.commodities[0].sinks.push_back(g.commodities[0].sinks[0]); },
       "SinksNotCanonical(0)"},
      {"pin demand sink before a top port sink",
       [&](Graph& g) { g.commodities[0].sinks.push_back(base.commodities[3].sinks[0]); }, "SinksNotCanonical(0)"},
      {"driver of one is sink of another",
       [](Graph& g) { g.commodities[3].sinks[0] = g.commodities[0].driver; }, "DuplicateEndpoint"},
      {"two endpoints share a demand ordinal",
       [](Graph& g) { g.commodities[1].sinks[0].endpoint = pin_demand_endpoint(1, 7, Pin::B); },
       "InvalidAnchorGeometry"},
      {"pin demand driver not output",
       [](Graph& g) { g.commodities[2].driver.endpoint = pin_demand_endpoint(0, 0, Pin::A); },
       "InvalidAnchorGeometry"},
      {"pin demand sink on output",
       [](Graph& g) { g.commodities[2].sinks[0].endpoint = pin_demand_endpoint(4, 1, Pin::Output); },
       "InvalidAnchorGeometry"},
      {"top port with access geometry and bad texts",
       [&](Graph& g) {
         g.commodities[0].driver.endpoint = top_port_endpoint(" a", 0);
         g.commodities[0].driver.geometry = Access{" m1", 0, {0, 0}};
       },
       "InvalidAnchorGeometry"},
      {"access layer text", [&](Graph& g) { access(g).layer_id = "m1\t"; }, "InvalidText(geometry.layer_id)"},
      {"demand ordinal 16384",
       [](Graph& g) { g.commodities[2].driver.endpoint = pin_demand_endpoint(16384, 0, Pin::Output); },
       "InvalidAnchorGeometry"},
      {"access layer ordinal 256", [&](Graph& g) { access(g).layer_ordinal = 256; }, "InvalidAnchorGeometry"},
      {"access at +10^15", [&](Graph& g) { access(g).access_point = {kBound, -kBound}; }, "<ok>"},
      {"access beyond 10^15", [&](Graph& g) { access(g).access_point.y = kBound + 1; }, "InvalidAnchorGeometry"},
      {"access at the most negative value", [&](Graph& g) { access(g).access_point.x = INT64_MIN; },
       "InvalidAnchorGeometry"},
      {"port name with DEL", [](Graph& g) { g.commodities[0].driver.endpoint = top_port_endpoint("a\x7f", 0); },
       "InvalidText(endpoint.port_name)"},
      {"non-ASCII texts pass",
       [&](Graph& g) {
         pad(g).pad_master_id = "P\xc3\xa9";
         pad(g).pin_name = "\xce\xb1";
       },
       "<ok>"},
      {"reservation id of 257 bytes", [&](Graph& g) { pad(g).reservation_id = std::string(257, 'r'); },
       "InvalidText(geometry.reservation_id)"},
      {"pad id text", [&](Graph& g) { pad(g).pad_id = ""; }, "InvalidText(geometry.pad_id)"},
      {"pad layer text", [&](Graph& g) { pad(g).layer_id = " m1"; }, "InvalidText(geometry.layer_id)"},
      {"bit index 65536", [](Graph& g) { g.commodities[0].driver.endpoint = top_port_endpoint("a", 65536); },
       "InvalidAnchorGeometry"},
      {"bit index 65535", [](Graph& g) { g.commodities[0].driver.endpoint = top_port_endpoint("a", 65535); }, "<ok>"},
      {"pad layer ordinal 256", [&](Graph& g) { pad(g).layer_ordinal = 256; }, "InvalidAnchorGeometry"},
      {"degenerate pin", [&](Graph& g) { pad(g).pin_bounds.x_max = pad(g).pin_bounds.x_min; },
       "InvalidAnchorGeometry"},
      {"pin at the bound", [&](Graph& g) { pad(g).pin_bounds = {-kBound, -kBound, kBound, kBound}; }, "<ok>"},
      {"pin beyond the bound", [&](Graph& g) { pad(g).pin_bounds.x_max = kBound + 1; }, "InvalidAnchorGeometry"},
      {"pad id of another reservation", [&](Graph& g) { pad(g).pad_id = "pad/t_b"; }, "InvalidAnchorGeometry"},
  };
  for (const auto& c : cases) {
    Graph g = base;
    c.change(g);
    EXPECT_EQ(describe(g.validate()), c.expected) << c.name;
  }
}

TEST(NetTerminalAnchorGraph, AnchorLimit) {
  Graph g = chain().anchor_graph;
  g.commodities.resize(1);
  auto& sinks = g.commodities[0].sinks;
  sinks.clear();
  const Pad geometry{"t", "pad/t", "PAD", "P", "m1", 0, {0, 0, 1, 1}};
  for (std::uint32_t i = 0; i < 262143; ++i) sinks.push_back({top_port_endpoint("s" + std::to_string(i / 60000), i % 60000), geometry});
  EXPECT_EQ(describe(g.validate()), "<ok>");
  sinks.push_back({top_port_endpoint("t", 0), geometry});
  EXPECT_EQ(describe(g.validate()), "TooManyAnchors");
  // The 262145th anchor's own failure comes first.
  sinks.back().endpoint = top_port_endpoint("t", 70000);
  EXPECT_EQ(describe(g.validate()), "InvalidAnchorGeometry");
}

TEST(NetTerminalAnchorGraph, Bindings) {
  const auto c = chain();
  // Routing layers in another order still bind; an ordinal naming another id does not.
  auto layers = c.layout.routing_layers;
  std::swap(layers[0], layers[2]);
  EXPECT_EQ(describe(nt::validate_layer_binding(layers, c.track_graph.track_patterns)), "<ok>");
  layers.insert(layers.begin(), {"zz", 0, lir::RoutingDirectionV0::Horizontal, 2, 2});
  layers.pop_back();
  EXPECT_EQ(describe(nt::validate_layer_binding(layers, c.track_graph.track_patterns)), "InputMismatch");
  auto turned = c.layout.routing_layers;
  turned[1].preferred_direction = lir::RoutingDirectionV0::Horizontal;
  EXPECT_EQ(describe(nt::validate_layer_binding(turned, c.track_graph.track_patterns)), "InputMismatch");

  // Endpoints in another order bind; one listed twice does not.
  auto nets = c.layout.nets;
  std::swap(nets[0].endpoints[0], nets[0].endpoints[1]);
  std::swap(nets[0], nets[3]);
  EXPECT_EQ(describe(nt::validate_connectivity_binding(nets, c.commodity_graph.commodities)), "<ok>");
  nets[0].endpoints[1] = nets[0].endpoints[0];
  EXPECT_EQ(describe(nt::validate_connectivity_binding(nets, c.commodity_graph.commodities)), "InputMismatch");
  nets.pop_back();
  EXPECT_EQ(describe(nt::validate_connectivity_binding(nets, c.commodity_graph.commodities)), "InputMismatch");

  // Inputs that fail their own rules keep their errors.
  auto graph = c.track_graph;
  graph.schema = "g";
  EXPECT_TRUE(Graph::derive(c.layout, graph, c.commodity_graph, anchor_graph_producer()).error().route_demand_track_graph);
  EXPECT_EQ(describe(nt::validate_source_binding(c.layout, graph, c.commodity_graph)),
            "RouteDemandTrackGraph(UnsupportedSchema(g))");
  graph = c.track_graph;
  graph.deterministic_seed = 99;  // valid by itself, no longer the commodity graph's
  EXPECT_EQ(describe(nt::validate_source_binding(c.layout, graph, c.commodity_graph)), "InputMismatch");
  auto bad_layout = c.layout;
  bad_layout.schema = "l";
  EXPECT_TRUE(Graph::derive(bad_layout, c.track_graph, c.commodity_graph, anchor_graph_producer()).error().layout_ir);
  auto other_seed = c.commodity_graph;
  other_seed.deterministic_seed = 8;
  EXPECT_EQ(describe(Graph::derive(c.layout, c.track_graph, other_seed, anchor_graph_producer())), "InputMismatch");
}

TEST(NetTerminalAnchorGraph, ExpectedAnchors) {
  const auto c = chain();
  auto layout = c.layout;
  // A first matching terminal without a pad hides a later one with a pad.
  auto first = layout.io_terminals[2];
  first.physical_pad.reset();
  first.reservation_id = "t_y0";
  layout.io_terminals.insert(layout.io_terminals.begin(), first);
  EXPECT_EQ(describe(nt::expected_anchor(layout, c.track_graph, 3, top_port_endpoint("y", 0))),
            "TopPortPadNotFound(3)");
  EXPECT_EQ(describe(nt::expected_anchor(c.layout, c.track_graph, 2, top_port_endpoint("y", 0))),
            "TopPortPadNotFound(2)");
  // A pad pin on a layer the layout does not have.
  auto unknown_layer = c.layout;
  unknown_layer.io_terminals[2].physical_pad->pin.layer_id = "m7";
  EXPECT_EQ(describe(nt::expected_anchor(unknown_layer, c.track_graph, 3, top_port_endpoint("y", 0))),
            "InputMismatch");
  // Access points on the die boundary are inside; one unit out is not.
  auto graph = c.track_graph;
  graph.pin_demands[4].access_point = {0, 1000};
  EXPECT_EQ(describe(nt::expected_anchor(c.layout, graph, 2, pin_demand_endpoint(4, 1, Pin::A))), "<ok>");
  graph.pin_demands[4].access_point = {-1, 1000};
  EXPECT_EQ(describe(nt::expected_anchor(c.layout, graph, 2, pin_demand_endpoint(4, 1, Pin::A))),
            "InvalidAnchorGeometry");
  EXPECT_EQ(describe(nt::expected_anchor(c.layout, c.track_graph, 2, pin_demand_endpoint(5, 1, Pin::A))),
            "InputMismatch");
  EXPECT_EQ(describe(nt::expected_anchor(c.layout, c.track_graph, 2, pin_demand_endpoint(4, 1, Pin::B))),
            "InputMismatch");
}

TEST(NetTerminalAnchorGraph, AgainstTheInputs) {
  const auto c = chain();
  auto changed = [&](const std::function<void(Graph&)>& f) {
    Graph g = c.anchor_graph;
    f(g);
    return describe(g.validate_against_inputs(c.layout, c.track_graph, c.commodity_graph));
  };
  Graph producer_only = c.anchor_graph;
  producer_only.producer.id = "elsewhere";
  EXPECT_NE(*producer_only.content_sha256(), *c.anchor_graph.content_sha256());
  EXPECT_EQ(changed([](Graph& g) { g.producer.id = "elsewhere"; }), "<ok>");
  EXPECT_EQ(changed([](Graph& g) { g.deterministic_seed = 0; }), "InputMismatch");
  EXPECT_EQ(changed([](Graph& g) { g.layout_ir_sha256 = std::string(64, '0'); }), "InputMismatch");
  EXPECT_EQ(changed([](Graph& g) { std::get<Pad>(g.commodities[3].sinks[0].geometry).pin_name = "Q"; }),
            "InputMismatch");
}

TEST(NetTerminalAnchorGraph, Reading) {
  const std::string access = R"({"layer_id":"m2","layer_ordinal":1,"access_point":{"x":140,"y":125},"kind":"pin_demand_access"})";
  auto doc = [](const std::string& geometry) {
    return R"(["s",["a","b","c","d"],7,"x","y","z",[[0,[{"kind":"pin_demand","demand_ordinal":0,"logic_cell":0,"logic_pin":"output"},)" +
           geometry + "],[]]]]";
  };
  struct Case {
    std::string geometry;
    std::string expected;
  };
  const Case cases[] = {
      {access, "<ok>"},
      {R"(["pin_demand_access","m2",1,[140,125]])", "<ok>"},
      {R"(["top_port_pad_pin","r","pad/r","P","p","m1",0,[0,0,1,1]])", "<ok>"},
      {R"(["top_port_pad_pin","r","pad/r","P","p","m1",0])", "invalid length"},
      {R"([])", "missing field `kind`"},
      {R"({"kind":"pin_demand_access","layer_id":"m2","layer_ordinal":1,"access_point":[1,2],"pad_id":"p"})",
       "unknown field `pad_id`"},
      {R"({"kind":"top_port_pad_pin","reservation_id":"r","pad_id":"pad/r","pad_master_id":"P","pin_name":"p","layer_id":"m1","layer_ordinal":0})",
       "missing field `pin_bounds`"},
      {R"({"kind":"pin_demand_access","kind":"pin_demand_access","layer_id":"m2","layer_ordinal":1,"access_point":[1,2]})",
       "duplicate field `kind`"},
      {R"({"layer_id":"m2","layer_ordinal":1,"access_point":[1,2]})", "missing field `kind`"},
      {R"({"kind":1,"layer_id":"m2","layer_ordinal":1,"access_point":[1,2]})", "invalid type"},
      {R"({"kind":"pin_demand_access","layer_id":"m2","layer_ordinal":65536,"access_point":[1,2]})", "expected u16"},
      {R"({"kind":"pin_demand_access","layer_id":"m2","layer_ordinal":-1,"access_point":[1,2]})", "expected u16"},
      {R"({"kind":"pin_demand_access","layer_id":"m2","layer_ordinal":1.0,"access_point":[1,2]})", "floating point"},
      {R"({"kind":"pin_demand_access","layer_id":"m2","layer_ordinal":1,"access_point":{"x":1,"y":2,"z":3}})",
       "unknown field `z`"},
  };
  for (const auto& c : cases) {
    auto r = Graph::read_json(doc(c.geometry));
    const std::string got = r ? "<ok>" : r.error().message;
    if (c.expected == "<ok>") {
      EXPECT_EQ(got, "<ok>") << c.geometry;
    } else {
      EXPECT_NE(got.find(c.expected), std::string::npos) << c.geometry << " -> " << got;
    }
  }
  auto kind_last = Graph::read_json(doc(access));
  ASSERT_TRUE(kind_last);
  EXPECT_NE(kind_last->write_json().find(R"("geometry":{"kind":"pin_demand_access","layer_id")"), std::string::npos);
  EXPECT_FALSE(Graph::read_json(std::string_view(R"(["s",["a","b","c","d"],7,"x","y",[]])")));
  EXPECT_FALSE(Graph::read_json(std::string_view(R"(["s",["a","b","c","d"],7,"x","y","z",[],1])")));
  EXPECT_TRUE(Graph::read_json(std::string_view(R"(["s",["a","b","c","d"],18446744073709551615,"x","y","z",[]])")));
  EXPECT_FALSE(Graph::read_json(std::string_view(R"(["s",["a","b","c","d"],18446744073709551616,"x","y","z",[]])")));
}

}  // namespace
