// The route search problem: terminal domains from anchors, blockage order,
// the rules and limits in their order, agreement with the inputs and strict
// reading.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "eda_artifacts/tests/route_graph_fixture.hpp"

namespace {

using namespace route_graph_fixture;
using Problem = sp::PhysicalSyntheticRouteSearchProblemV0;
using Domain = sp::PhysicalSyntheticRouteSearchTerminalDomainV0;
using Pad = nt::net_terminal_geometry::TopPortPadPin;
using Access = nt::net_terminal_geometry::PinDemandAccess;
using Pin = lir::LogicPinV0;
using Dir = lir::RoutingDirectionV0;
using nd::pin_demand_endpoint;
using nd::top_port_endpoint;

constexpr std::int64_t kBound = 1000000000000000;

TEST(RouteSearchProblem, DerivedDomains) {
  const auto c = chain();
  const auto& p = c.problem;
  ASSERT_EQ(p.routing_blockages.size(), 1u);
  EXPECT_EQ(p.routing_blockages[0].id, "keepout");
  EXPECT_EQ(p.legal_via_transitions, c.track_graph.via_edges);
  ASSERT_EQ(p.commodities.size(), 4u);
  // Pads: every track crossing the pin, over its whole along-track extent.
  EXPECT_EQ(p.commodities[0].driver, (Domain{top_port_endpoint("a", 0), "m1", 0, 40, 1, 100, 104}));
  EXPECT_EQ(p.commodities[1].driver, (Domain{top_port_endpoint("b", 0), "m2", 1, 20, 1, 502, 510}));
  // Pins: one track at one point, along x on a horizontal layer, y on a vertical one.
  EXPECT_EQ(p.commodities[2].driver, (Domain{pin_demand_endpoint(0, 0, Pin::Output), "m1", 0, 15, 1, 120, 120}));
  EXPECT_EQ(p.commodities[2].sinks[0], (Domain{pin_demand_endpoint(4, 1, Pin::A), "m2", 1, 28, 1, 125, 125}));
  EXPECT_EQ(p.connection_count(), 4u);
  EXPECT_EQ(p.net_terminal_anchor_graph_sha256, *c.anchor_graph.content_sha256());
  auto bytes = p.canonical_json_bytes();
  ASSERT_TRUE(bytes);
  EXPECT_NE(bytes->find(
                R"("routing_blockages":[{"id":"keepout","kind":"routing","bounds":{"x_min":500,"y_min":800,"x_max":600,"y_max":850}}],"commodities":[{"logic_net":0,"driver":{"endpoint":{"kind":"top_port","port_name":"a","bit_index":0},"layer_id":"m1","layer_ordinal":0,"first_track_ordinal":40,"track_count":1,"along_track_min_dbu":100,"along_track_max_dbu":104})"),
            std::string::npos);
  auto back = Problem::read_json(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, p);
  EXPECT_EQ(back->write_json(), *bytes);
  EXPECT_EQ(describe(back->validate_against_inputs(c.layout, c.track_graph, c.commodity_graph, c.anchor_graph)),
            "<ok>");
}

TEST(RouteSearchProblem, PadPinTrackRuns) {
  auto g = chain().track_graph;
  g.track_patterns[0] = {"m1", 0, Dir::Horizontal, 0, 10, 100};  // tracks at y = 0, 10, ..., 990
  auto domain = [&](lir::DbuRectV0 r) {
    return sp::expected_terminal_domain(g, {top_port_endpoint("p", 0), Pad{"r", "pad/r", "P", "p", "m1", 0, r}});
  };
  struct Case {
    lir::DbuRectV0 pin;
    std::string expected;  // "first count" or the error
  };
  const Case cases[] = {
      {{7, 395, 9, 405}, "40 1"},    {{7, 400, 9, 400}, "40 1"},   {{7, 390, 9, 410}, "39 3"},
      {{7, 401, 9, 409}, "TerminalOutsideTracks"},                 {{7, -20, 9, -5}, "TerminalOutsideTracks"},
      {{7, -50, 9, 15}, "0 2"},      {{7, 985, 9, 5000}, "99 1"},  {{7, 991, 9, 5000}, "TerminalOutsideTracks"},
      {{7, 20, 9, 10}, "TerminalOutsideTracks"},
  };
  for (const auto& c : cases) {
    auto d = domain(c.pin);
    const std::string got = d ? std::to_string(d->first_track_ordinal) + " " + std::to_string(d->track_count)
                              : d.error().message();
    EXPECT_EQ(got, c.expected) << c.pin.y_min << ".." << c.pin.y_max;
    if (d) {
      EXPECT_EQ(d->along_track_min_dbu, 7);
      EXPECT_EQ(d->along_track_max_dbu, 9);
    }
  }
  // Exact arithmetic where 64 bits would overflow.
  g.track_patterns[0] = {"m1", 0, Dir::Vertical, std::numeric_limits<std::int64_t>::min(),
                         std::numeric_limits<std::uint64_t>::max(), 3};
  auto wide = domain({std::numeric_limits<std::int64_t>::max() - 1, 1, std::numeric_limits<std::int64_t>::max(), 2});
  ASSERT_TRUE(wide) << wide.error().message();
  EXPECT_EQ(wide->first_track_ordinal, 1u);
  EXPECT_EQ(wide->track_count, 1u);
  EXPECT_EQ(wide->along_track_min_dbu, 1);
  g.track_patterns[0].pitch_dbu = 0;
  EXPECT_EQ(describe(domain({0, 0, 1, 1})), "TerminalOutsideTracks");
  // Mismatched pairings and layers.
  EXPECT_EQ(describe(sp::expected_terminal_domain(g, {pin_demand_endpoint(0, 0, Pin::Output),
                                                      Pad{"r", "pad/r", "P", "p", "m1", 0, {0, 0, 1, 1}}})),
            "InputMismatch");
  EXPECT_EQ(describe(sp::expected_terminal_domain(g, {top_port_endpoint("p", 0), Access{"m1", 0, {0, 0}}})),
            "InputMismatch");
  EXPECT_EQ(describe(sp::expected_terminal_domain(
                g, {top_port_endpoint("p", 0), Pad{"r", "pad/r", "P", "p", "m2", 0, {0, 0, 1, 1}}})),
            "InputMismatch");
  auto c = chain();
  EXPECT_EQ(describe(sp::expected_terminal_domain(
                c.track_graph, {pin_demand_endpoint(0, 0, Pin::Output), Access{"m1", 0, {121, 150}}})),
            "InputMismatch");
}

TEST(RouteSearchProblem, RoutingBlockageOrder) {
  using K = lir::LayoutBlockageKindV0;
  const std::vector<lir::LayoutBlockageV0> layout = {
      {"b", K::Routing, {0, 0, 1, 1}}, {"ab", K::Routing, {0, 0, 2, 2}}, {"p", K::Placement, {0, 0, 1, 1}},
      {"B", K::Routing, {0, 0, 3, 3}}, {"a", K::Routing, {0, 0, 4, 4}},  {"b", K::Routing, {0, 0, 5, 5}},
  };
  const auto kept = sp::expected_routing_blockages(layout);
  ASSERT_EQ(kept.size(), 5u);
  EXPECT_EQ(kept[0].id, "B");
  EXPECT_EQ(kept[1].id, "a");
  EXPECT_EQ(kept[2].id, "ab");
  EXPECT_EQ(kept[3].bounds.x_max, 1);  // stable among equal ids
  EXPECT_EQ(kept[4].bounds.x_max, 5);
  Problem p = chain().problem;
  p.routing_blockages = kept;
  EXPECT_EQ(describe(p.validate()), "InvalidRoutingBlockage");
  p.routing_blockages.pop_back();
  EXPECT_EQ(describe(p.validate()), "<ok>");
}

TEST(RouteSearchProblem, RulesInOrder) {
  const auto base = chain().problem;
  auto port = [](Problem& p) -> Domain& { return p.commodities[0].driver; };
  auto pin = [](Problem& p) -> Domain& { return p.commodities[2].driver; };
  struct Case {
    const char* name;
    std::function<void(Problem&)> change;
    std::string expected;
  };
  const Case cases[] = {
      {"schema", [](Problem& p) { p.schema.clear(); }, "UnsupportedSchema"},
      {"producer 257 bytes", [](Problem& p) { p.producer.id = std::string(257, 'x'); }, "InvalidText(producer.id)"},
      {"producer 256 bytes", [](Problem& p) { p.producer.id = std::string(256, 'x'); }, "<ok>"},
      {"producer empty", [](Problem& p) { p.producer.version.clear(); }, "InvalidText(producer.version)"},
      {"anchor identity", [](Problem& p) { p.net_terminal_anchor_graph_sha256 = "0"; },
       "InvalidSha256(net_terminal_anchor_graph_sha256)"},
      {"via text", [](Problem& p) { p.legal_via_transitions[0].lower_layer_id = " m1"; },
       "InvalidText(legal_via_transitions.lower_layer_id)"},
      {"via rule twice", [](Problem& p) { p.legal_via_transitions[1].via_rule_id = "v12"; },
       "LegalViaTransitionsNotCanonical"},
      {"lower ordinals not increasing", [](Problem& p) { std::swap(p.legal_via_transitions[0], p.legal_via_transitions[1]); },
       "LegalViaTransitionsNotCanonical"},
      {"upper not lower + 1", [](Problem& p) { p.legal_via_transitions[1].upper_layer_ordinal = 3; },
       "InvalidLegalViaTransition"},
      {"same layer id", [](Problem& p) { p.legal_via_transitions[1].upper_layer_id = "m2"; },
       "InvalidLegalViaTransition"},
      {"upper ordinal 256",
       [](Problem& p) {
         p.legal_via_transitions.resize(1);
         p.legal_via_transitions[0].lower_layer_ordinal = 255;
         p.legal_via_transitions[0].upper_layer_ordinal = 256;
       },
       "InvalidLegalViaTransition"},
      {"blockage id", [](Problem& p) { p.routing_blockages[0].id = "k\n"; }, "InvalidText(routing_blockages.id)"},
      {"placement blockage", [](Problem& p) { p.routing_blockages[0].kind = lir::LayoutBlockageKindV0::Placement; },
       "InvalidRoutingBlockage"},
      {"empty blockage", [](Problem& p) { p.routing_blockages[0].bounds.y_max = 800; }, "InvalidRoutingBlockage"},
      {"blockage at the bound", [](Problem& p) { p.routing_blockages[0].bounds = {-kBound, -kBound, kBound, kBound}; },
       "<ok>"},
      {"blockage past the bound", [](Problem& p) { p.routing_blockages[0].bounds.x_min = INT64_MIN; },
       "InvalidRoutingBlockage"},
      {"logic nets with a gap", [](Problem& p) { p.commodities[2].logic_net = 3; }, "CommodityLogicNetMismatch"},
      {"driver also a sink", [](Problem& p) { p.commodities[3].sinks[0] = p.commodities[0].driver; },
       "DuplicateTerminalEndpoint"},
      {"sink on output",
       [](Problem& p) { p.commodities[2].sinks[0].endpoint = pin_demand_endpoint(4, 1, Pin::Output); },
       "InvalidTerminalDomain"},
      {"driver not on output", [&](Problem& p) { pin(p).endpoint = pin_demand_endpoint(0, 0, Pin::A); },
       "InvalidTerminalDomain"},
      {"demand ordinal 16384", [&](Problem& p) { pin(p).endpoint = pin_demand_endpoint(16384, 0, Pin::Output); },
       "InvalidTerminalDomain"},
      {"demand ordinal 16383", [&](Problem& p) { pin(p).endpoint = pin_demand_endpoint(16383, 0, Pin::Output); },
       "<ok>"},
      {"pin with two tracks", [&](Problem& p) { pin(p).track_count = 2; }, "InvalidTerminalDomain"},
      {"demand ordinal shared",
       [](Problem& p) { p.commodities[1].sinks[0].endpoint = pin_demand_endpoint(1, 5, Pin::A); },
       "InvalidTerminalDomain"},
      {"bit 65535", [&](Problem& p) { port(p).endpoint = top_port_endpoint("a", 65535); }, "<ok>"},
      {"bit 65536", [&](Problem& p) { port(p).endpoint = top_port_endpoint("a", 65536); }, "InvalidTerminalDomain"},
      {"port name", [&](Problem& p) { port(p).endpoint = top_port_endpoint("", 0); },
       "InvalidText(terminal_domain.endpoint.port_name)"},
      {"layer id", [&](Problem& p) { port(p).layer_id = "m1 "; }, "InvalidText(terminal_domain.layer_id)"},
      {"track range overflows 32 bits",
       [&](Problem& p) {
         port(p).first_track_ordinal = 4294967295u;
         port(p).track_count = 1;
       },
       "ArithmeticOverflow"},
      {"track range 2^20", [&](Problem& p) { port(p).first_track_ordinal = 1048575; }, "<ok>"},
      {"track range 2^20 + 1", [&](Problem& p) { port(p).first_track_ordinal = 1048576; }, "InvalidTerminalDomain"},
      {"no track", [&](Problem& p) { port(p).track_count = 0; }, "InvalidTerminalDomain"},
      {"layer 255", [&](Problem& p) { port(p).layer_ordinal = 255; }, "<ok>"},
      {"layer 256", [&](Problem& p) { port(p).layer_ordinal = 256; }, "InvalidTerminalDomain"},
      {"reversed interval", [&](Problem& p) { port(p).along_track_min_dbu = 105; }, "InvalidTerminalDomain"},
      {"interval at the bound",
       [&](Problem& p) {
         port(p).along_track_min_dbu = -kBound;
         port(p).along_track_max_dbu = kBound;
       },
       "<ok>"},
      {"interval past the bound", [&](Problem& p) { port(p).along_track_max_dbu = kBound + 1; },
       "InvalidTerminalDomain"},
      {"unsorted sinks",
       [](Problem& p) { p.commodities[1].sinks.insert(p.commodities[1].sinks.begin(), p.commodities[2].sinks[0]); },
       "SinksNotCanonical(1)"},
  };
  for (const auto& c : cases) {
    Problem p = base;
    c.change(p);
    const std::string got = describe(p.validate());
    if (std::string_view(c.expected) == "UnsupportedSchema") {
      EXPECT_EQ(got.rfind("UnsupportedSchema", 0), 0u) << c.name;
    } else {
      EXPECT_EQ(got, c.expected) << c.name;
    }
  }
}

TEST(RouteSearchProblem, CountLimits) {
  Problem p = chain().problem;
  const auto via = p.legal_via_transitions[0];
  p.legal_via_transitions.clear();
  for (std::uint16_t i = 0; i < 255; ++i) {
    p.legal_via_transitions.push_back({"v" + std::to_string(i), "L" + std::to_string(i), i,
                                       "L" + std::to_string(i + 1), static_cast<std::uint16_t>(i + 1)});
  }
  EXPECT_EQ(describe(p.validate()), "<ok>");
  p.legal_via_transitions.push_back(via);
  EXPECT_EQ(describe(p.validate()), "TooManyLegalViaTransitions");
  p.legal_via_transitions.clear();

  const auto blockage = p.routing_blockages[0];
  p.routing_blockages.clear();
  for (int i = 0; i < 4096; ++i) {
    auto b = blockage;
    b.id = "b" + std::string(4 - std::to_string(i).size(), '0') + std::to_string(i);
    p.routing_blockages.push_back(b);
  }
  EXPECT_EQ(describe(p.validate()), "<ok>");
  p.routing_blockages.push_back(blockage);
  EXPECT_EQ(describe(p.validate()), "TooManyRoutingBlockages");
  p.routing_blockages.clear();

  const Domain port = p.commodities[0].driver;
  auto domain = [&](std::uint32_t bit) {
    Domain d = port;
    d.endpoint = top_port_endpoint("q", bit);
    return d;
  };
  p.commodities.clear();
  for (std::uint32_t i = 0; i < 65536; ++i) p.commodities.push_back({i, domain(i), {}});
  EXPECT_EQ(describe(p.validate()), "<ok>");
  p.commodities.push_back({65536, domain(0), {}});
  EXPECT_EQ(describe(p.validate()), "TooManyCommodities");

  p.commodities.resize(4);
  for (std::size_t k = 0; k < 4; ++k) {
    for (std::uint32_t i = 0; i < 65535; ++i) {
      Domain d = port;
      d.endpoint = top_port_endpoint("r" + std::to_string(k), i);
      p.commodities[k].sinks.push_back(d);
    }
  }
  // 4 drivers and 4 x 65535 sinks: 262144 domains.
  EXPECT_EQ(describe(p.validate()), "<ok>");
  Domain extra = port;
  extra.endpoint = top_port_endpoint("z", 0);
  p.commodities[3].sinks.push_back(extra);
  EXPECT_EQ(describe(p.validate()), "TooManyTerminalDomains");
  EXPECT_EQ(p.connection_count(), 262141u);
}

TEST(RouteSearchProblem, AgainstTheInputs) {
  const auto c = chain();
  auto changed = [&](const std::function<void(Problem&)>& f) {
    Problem p = c.problem;
    f(p);
    return describe(p.validate_against_inputs(c.layout, c.track_graph, c.commodity_graph, c.anchor_graph));
  };
  EXPECT_EQ(changed([](Problem& p) { p.producer.algorithm_version = "1"; }), "<ok>");
  EXPECT_EQ(changed([](Problem& p) { p.deterministic_seed = 5; }), "InputMismatch");
  EXPECT_EQ(changed([](Problem& p) { p.layout_ir_sha256 = std::string(64, 'e'); }), "InputMismatch");
  EXPECT_EQ(changed([](Problem& p) { p.routing_blockages.clear(); }), "InputMismatch");
  EXPECT_EQ(changed([](Problem& p) { p.legal_via_transitions.pop_back(); }), "InputMismatch");
  EXPECT_EQ(changed([](Problem& p) { p.commodities[0].driver.along_track_max_dbu = 103; }), "InputMismatch");

  auto anchors = c.anchor_graph;
  anchors.producer.id = "";
  const auto failed = Problem::derive(c.layout, c.track_graph, c.commodity_graph, anchors, problem_producer());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "NetTerminalAnchorGraph(InvalidText(producer.id))");
}

TEST(RouteSearchProblem, AlreadyRoutedLayout) {
  const auto c = chain();
  auto routed = unsealed_layout(c.netlist);
  routed.declared_capabilities = {"integer_dbu_2d", "manhattan_routes", "placed_instances"};
  routed.nets[2].routed_segments.push_back({"m1", {120, 150}, {140, 150}, 2});
  routed.stage_evidence.push_back(layout_ir_fixture::completed(lir::PhysicalImplementationStageV0::Routing,
                                                               std::string(64, '2'), std::string(64, '3')));
  auto sealed_routed = lir::LayoutIrV0::seal(routed, c.netlist);
  ASSERT_TRUE(sealed_routed) << sealed_routed.error().message();
  EXPECT_EQ(describe(nt::validate_source_binding(*sealed_routed, c.track_graph, c.commodity_graph)),
            "LayoutIrAlreadyRouted");
  EXPECT_EQ(describe(Problem::derive(*sealed_routed, c.track_graph, c.commodity_graph, c.anchor_graph,
                                     problem_producer())),
            "LayoutIrAlreadyRouted");
}

TEST(RouteSearchProblem, Reading) {
  const std::string ten = R"(["s",["a","b","c","d"],1,"l","t","c","n",[],[],[]])";
  auto ok = Problem::read_json(ten);
  ASSERT_TRUE(ok) << ok.error().describe();
  EXPECT_EQ(ok->write_json(),
            R"({"schema":"s","producer":{"id":"a","version":"b","algorithm_id":"c","algorithm_version":"d"},"deterministic_seed":1,"layout_ir_sha256":"l","route_demand_track_graph_sha256":"t","net_demand_commodity_graph_sha256":"c","net_terminal_anchor_graph_sha256":"n","legal_via_transitions":[],"routing_blockages":[],"commodities":[]})");
  auto nine = Problem::read_json(std::string_view(R"(["s",["a","b","c","d"],1,"l","t","c","n",[],[]])"));
  ASSERT_FALSE(nine);
  EXPECT_NE(nine.error().message.find("invalid length 9"), std::string::npos) << nine.error().message;
  auto eleven = Problem::read_json(std::string_view(R"(["s",["a","b","c","d"],1,"l","t","c","n",[],[],[],1])"));
  ASSERT_FALSE(eleven);
  EXPECT_NE(eleven.error().message.find("trailing"), std::string::npos) << eleven.error().message;

  const auto bytes = *chain().problem.canonical_json_bytes();
  auto replace = [&](std::string_view from, std::string_view to) {
    std::string s = bytes;
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return s.replace(at, from.size(), to);
  };
  struct Case {
    std::string text;
    bool accepted;
  };
  const std::string first = R"("first_track_ordinal":40,"track_count":1,"along_track_min_dbu":100)";
  const Case cases[] = {
      {replace(R"({"schema")", R"({"Schema":"x","schema")"), false},
      {replace(R"("layer_id":"m1","layer_ordinal":0,"first)", R"("layer":"m1","layer_ordinal":0,"first)"), false},
      {replace(R"("commodities":[)", R"("commodities":[],"commodities":[)"), false},
      {replace(R"("driver":{"endpoint")", R"("driver":null,"x":{"endpoint")"), false},
      {replace(R"("layer_ordinal":0,"first)", R"("layer_ordinal":65535,"first)"), true},
      {replace(R"("layer_ordinal":0,"first)", R"("layer_ordinal":65536,"first)"), false},
      {replace(first, R"("first_track_ordinal":40,"track_count":4294967295,"along_track_min_dbu":100)"), true},
      {replace(first, R"("first_track_ordinal":40,"track_count":4294967296,"along_track_min_dbu":100)"), false},
      {replace(first, R"("first_track_ordinal":40,"track_count":-1,"along_track_min_dbu":100)"), false},
      {replace(first, R"("first_track_ordinal":40,"track_count":1,"along_track_min_dbu":-9223372036854775808)"), true},
      {replace(R"("deterministic_seed":7)", R"("deterministic_seed":18446744073709551615)"), true},
      {replace(R"("deterministic_seed":7)", R"("deterministic_seed":18446744073709551616)"), false},
      {replace(R"("logic_net":0)", R"("logic_net":4294967295)"), true},
      {replace(R"("logic_net":0)", R"("logic_net":-0)"), false},
      {replace(R"("logic_net":0)", R"("logic_net":1e0)"), false},
      {replace(R"("logic_net":0)", R"("logic_net":"0")"), false},
  };
  for (const auto& c : cases) {
    auto r = Problem::read_json(c.text);
    EXPECT_EQ(r.has_value(), c.accepted) << c.text.substr(0, 300);
    if (r && c.accepted) EXPECT_EQ(r->write_json(), c.text);
  }
}

}  // namespace
