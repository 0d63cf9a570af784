// The net demand commodity graph: commodities from a netlist, the endpoint
// order and reading forms, the rules in their order, limits and agreement
// with the inputs.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "eda_artifacts/tests/route_graph_fixture.hpp"

namespace {

using namespace route_graph_fixture;
using namespace quor_eda_artifacts;
using Graph = nd::PhysicalSyntheticNetDemandCommodityGraphV0;
using Endpoint = nd::PhysicalSyntheticNetDemandEndpointV0;
using Pin = lir::LogicPinV0;
using nd::pin_demand_endpoint;
using nd::top_port_endpoint;

TEST(NetDemandCommodityGraph, CommoditiesOfTheNetlist) {
  const auto c = chain();
  const auto& g = c.commodity_graph;
  using Commodity = nd::PhysicalSyntheticNetDemandCommodityV0;
  const std::vector<Commodity> expected = {
      {0, top_port_endpoint("a", 0), {pin_demand_endpoint(1, 0, Pin::A)}},
      {1, top_port_endpoint("b", 0), {pin_demand_endpoint(2, 0, Pin::B)}},
      {2, pin_demand_endpoint(0, 0, Pin::Output), {pin_demand_endpoint(4, 1, Pin::A)}},
      {3, pin_demand_endpoint(3, 1, Pin::Output), {top_port_endpoint("y", 0)}},
  };
  EXPECT_EQ(g.commodities, expected);
  EXPECT_EQ(g.logic_netlist_sha256, c.netlist.content_sha256());
  EXPECT_EQ(g.route_demand_track_graph_sha256, *c.track_graph.content_sha256());
  auto bytes = g.canonical_json_bytes();
  ASSERT_TRUE(bytes);
  EXPECT_NE(bytes->find(
                R"("commodities":[{"logic_net":0,"driver":{"kind":"top_port","port_name":"a","bit_index":0},"sinks":[{"kind":"pin_demand","demand_ordinal":1,"logic_cell":0,"logic_pin":"a"}]})"),
            std::string::npos);
  auto back = Graph::read_json(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, g);
  EXPECT_EQ(back->write_json(), *bytes);
  EXPECT_EQ(describe(back->validate_against_inputs(c.netlist, c.track_graph)), "<ok>");
}

TEST(NetDemandCommodityGraph, ConstantBitsKeepTheirPositions) {
  auto n = chain().netlist;
  // An input port ("one" is refused on inputs by the netlist, so go
  // through the projection directly) and an output port read only by a port.
  n.ports[0].bits_lsb0 = {logic_one(), logic_net(0)};
  n.ports.push_back({"z", LogicPortDirection::Output, {logic_zero(), logic_net(1)}});
  auto commodities = nd::expected_commodities(n, chain().track_graph.pin_demands);
  ASSERT_TRUE(commodities) << commodities.error().message();
  EXPECT_EQ((*commodities)[0].driver, top_port_endpoint("a", 1));
  EXPECT_EQ((*commodities)[1].sinks, (std::vector<Endpoint>{top_port_endpoint("z", 1), pin_demand_endpoint(2, 0, Pin::B)}));
  // Constant cell inputs give no sink, but the cell still drives.
  auto m = chain().netlist;
  m.cells[1].kind = logic_cell::Not{logic_zero()};
  auto constant = nd::expected_commodities(m, chain().track_graph.pin_demands);
  ASSERT_TRUE(constant);
  EXPECT_TRUE((*constant)[2].sinks.empty());
  EXPECT_EQ((*constant)[3].driver, pin_demand_endpoint(3, 1, Pin::Output));
}

TEST(NetDemandCommodityGraph, ProjectionFailures) {
  const auto c = chain();
  auto two_drivers = c.netlist;
  two_drivers.ports[1].bits_lsb0 = {logic_net(0)};
  EXPECT_EQ(describe(nd::expected_commodities(two_drivers, c.track_graph.pin_demands)), "MultipleDrivers(0)");
  auto missing = c.netlist;
  missing.ports[2].bits_lsb0 = {logic_net(9)};
  EXPECT_EQ(describe(nd::expected_commodities(missing, c.track_graph.pin_demands)), "InvalidNet(9)");
  auto undriven = c.netlist;
  undriven.nets.push_back({4, "w"});
  EXPECT_EQ(describe(nd::expected_commodities(undriven, c.track_graph.pin_demands)), "InvalidNet(4)");
  auto no_demand = c.track_graph.pin_demands;
  no_demand.pop_back();
  EXPECT_EQ(describe(nd::expected_commodities(c.netlist, no_demand)), "PinDemandBindingMismatch");

  // The binding: every cell pin, constant-tied included, needs its demand.
  auto no_cells = c.netlist;
  no_cells.cells.clear();
  no_cells.ports = {{"a", LogicPortDirection::Input, {logic_net(0)}},
                    {"y", LogicPortDirection::Output, {logic_net(0)}}};
  no_cells.nets = {{0, "a"}};
  EXPECT_EQ(describe(nd::validate_source_binding(no_cells, c.track_graph)), "PinDemandBindingMismatch");
  auto extra_pin = c.netlist;
  extra_pin.cells[1].kind = logic_cell::And{logic_net(2), logic_zero()};
  EXPECT_EQ(describe(Graph::derive(extra_pin, c.track_graph, commodity_graph_producer())), "PinDemandBindingMismatch");
  auto bad_netlist = c.netlist;
  bad_netlist.schema = "n";
  EXPECT_TRUE(Graph::derive(bad_netlist, c.track_graph, commodity_graph_producer()).error().logic_netlist);
  auto bad_graph = c.track_graph;
  bad_graph.schema = "g";
  EXPECT_TRUE(Graph::derive(c.netlist, bad_graph, commodity_graph_producer()).error().route_demand_track_graph);
}

TEST(NetDemandCommodityGraph, EndpointOrder) {
  const Endpoint ordered[] = {
      top_port_endpoint("B", 9),  top_port_endpoint("a", 0),          top_port_endpoint("a", 1),
      top_port_endpoint("ab", 0), top_port_endpoint("\xc3\xa9", 0),   pin_demand_endpoint(0, 5, Pin::Reset),
      pin_demand_endpoint(1, 0, Pin::Output), pin_demand_endpoint(1, 1, Pin::Output), pin_demand_endpoint(1, 1, Pin::A),
  };
  for (std::size_t i = 0; i < std::size(ordered); ++i) {
    for (std::size_t j = 0; j < std::size(ordered); ++j) {
      EXPECT_EQ(nd::compare_endpoints(ordered[i], ordered[j]), i <=> j) << i << " " << j;
    }
  }
}

TEST(NetDemandCommodityGraph, EndpointReading) {
  struct Case {
    const char* text;
    std::string expected;  // "<ok>" or a piece of the reader's message
  };
  const Case cases[] = {
      {R"({"port_name":"p","bit_index":3,"kind":"top_port"})", "<ok>"},
      {R"(["top_port","p",3])", "<ok>"},
      {R"(["top_port","p",3,4])", "invalid length"},
      {R"([])", "missing field `kind`"},
      {R"({"kind":"top_port","kind":"top_port","port_name":"p","bit_index":3})", "duplicate field `kind`"},
      {R"({"port_name":"p","bit_index":3,"other":1})", "missing field `kind`"},
      {R"({"kind":"pin","port_name":"p","bit_index":3})", "unknown variant `pin`"},
      {R"({"kind":0,"port_name":"p","bit_index":3})", "invalid type"},
      {R"({"kind":"pin_demand","demand_ordinal":1,"logic_cell":2,"logic_pin":"a","bit_index":0})",
       "unknown field `bit_index`"},
      {R"({"kind":"top_port","port_name":"p","logic_cell":2})", "unknown field `logic_cell`"},
      {R"({"kind":"top_port","port_name":"p"})", "missing field `bit_index`"},
      {R"({"kind":"top_port","port_name":"p","bit_index":4294967296})", "expected u32"},
      {R"({"kind":"top_port","port_name":"p","bit_index":-0})", "floating point"},
      {R"({"kind":"pin_demand","demand_ordinal":1,"logic_cell":2,"logic_pin":"Output"})", "unknown variant"},
  };
  for (const auto& c : cases) {
    auto r = nd::read_endpoint_json(std::string_view(c.text));
    const std::string got = r ? "<ok>" : r.error().message;
    if (c.expected == "<ok>") {
      EXPECT_EQ(got, "<ok>") << c.text;
    } else {
      EXPECT_NE(got.find(c.expected), std::string::npos) << c.text << " -> " << got;
    }
  }
  // Written back with the tag first.
  quor_json::StringSink sink;
  nd::write_endpoint_json(*nd::read_endpoint_json(std::string_view(R"({"bit_index":3,"port_name":"p","kind":"top_port"})")),
                          sink);
  EXPECT_EQ(sink.out, R"({"kind":"top_port","port_name":"p","bit_index":3})");
  // From buffered content the tag may be the variant's position.
  auto pin_content = [](std::uint64_t kind) {
    quor_json::Content c;
    c.make_object();
    c.push_member("kind", quor_json::Content::u64(kind));
    c.push_member("demand_ordinal", quor_json::Content::u64(1));
    c.push_member("logic_cell", quor_json::Content::u64(2));
    c.push_member("logic_pin", quor_json::Content("a"));
    return c;
  };
  auto buffered = nd::read_endpoint_buffered_json(pin_content(1));
  ASSERT_TRUE(buffered) << buffered.error().describe();
  EXPECT_EQ(*buffered, pin_demand_endpoint(1, 2, Pin::A));
  EXPECT_FALSE(nd::read_endpoint_buffered_json(pin_content(0)));  // a top port has no demand_ordinal
  EXPECT_FALSE(nd::read_endpoint_buffered_json(pin_content(2)));
}

TEST(NetDemandCommodityGraph, RulesInOrder) {
  const auto base = chain().commodity_graph;
  struct Case {
    const char* name;
    std::function<void(Graph&)> change;
    std::string expected;
  };
  const Case cases[] = {
      {"schema", [](Graph& g) { g.schema = "x"; }, "UnsupportedSchema(x)"},
      {"producer id leading space", [](Graph& g) { g.producer.id = " a"; }, "InvalidText(producer.id)"},
      {"producer id with a tab", [](Graph& g) { g.producer.id = "a\tb"; }, "InvalidText(producer.id)"},
      {"empty producer version", [](Graph& g) { g.producer.version = ""; }, "InvalidText(producer.version)"},
      {"257 bytes", [](Graph& g) { g.producer.algorithm_id = std::string(257, 'a'); },
       "InvalidText(producer.algorithm_id)"},
      {"256 bytes", [](Graph& g) { g.producer.algorithm_id = std::string(256, 'a'); }, "<ok>"},
      {"no-break space inside", [](Graph& g) { g.producer.algorithm_version = "a\xc2\xa0" "b"; }, "<ok>"},
      {"no-break space at the end", [](Graph& g) { g.producer.algorithm_version = "ab\xc2\xa0"; },
       "InvalidText(producer.algorithm_version)"},
      {"both digests bad",
       [](Graph& g) {
         g.logic_netlist_sha256 = std::string(63, 'a');
         g.route_demand_track_graph_sha256 = "A";
       },
       "InvalidSha256(logic_netlist_sha256)"},
      {"upper-case digest", [](Graph& g) { g.route_demand_track_graph_sha256[0] = 'A'; },
       "InvalidSha256(route_demand_track_graph_sha256)"},
      {"first logic net 1", [](Graph& g) { g.commodities[0].logic_net = 1; }, "CommodityNotCanonical"},
      {"pin demand driver on a", [](Graph& g) { g.commodities[2].driver = pin_demand_endpoint(0, 0, Pin::A); },
       "InvalidPinDemandEndpoint"},
      {"pin demand sink on output",
       [](Graph& g) { g.commodities[2].sinks[0] = pin_demand_endpoint(4, 1, Pin::Output); },
       "InvalidPinDemandEndpoint"},
      {"demand ordinal 16384", [](Graph& g) { g.commodities[2].sinks[0] = pin_demand_endpoint(16384, 1, Pin::A); },
       "InvalidPinDemandEndpoint"},
      {"demand ordinal 16383", [](Graph& g) { g.commodities[2].sinks[0] = pin_demand_endpoint(16383, 1, Pin::A); },
       "<ok>"},
      {"port name", [](Graph& g) { g.commodities[0].driver = top_port_endpoint("a\x7f", 0); },
       "InvalidText(endpoint.port_name)"},
      {"two equal sinks (order before duplicates)",
       [](Graph& g) { g.commodities[2].sinks.push_back(g.commodities[2].sinks[0]); }, "SinksNotCanonical(2)"},
      {"pin demand before top port",
       [](Graph& g) { g.commodities[1].sinks.push_back(top_port_endpoint("q", 0)); }, "SinksNotCanonical(1)"},
      {"one sink in two commodities", [](Graph& g) { g.commodities[1].sinks = g.commodities[0].sinks; },
       "DuplicateEndpoint"},
      {"same demand ordinal, other cell",
       [](Graph& g) { g.commodities[1].sinks[0] = pin_demand_endpoint(1, 9, Pin::B); }, "DuplicateEndpoint"},
      {"same cell pin, other ordinal",
       [](Graph& g) { g.commodities[1].sinks[0] = pin_demand_endpoint(9, 0, Pin::A); }, "DuplicateEndpoint"},
      {"a port as driver and sink", [](Graph& g) { g.commodities[3].sinks[0] = top_port_endpoint("a", 0); },
       "DuplicateEndpoint"},
      {"no sinks", [](Graph& g) { g.commodities[3].sinks.clear(); }, "<ok>"},
  };
  for (const auto& c : cases) {
    Graph g = base;
    c.change(g);
    EXPECT_EQ(describe(g.validate()), c.expected) << c.name;
  }
}

TEST(NetDemandCommodityGraph, CountLimits) {
  Graph g = chain().commodity_graph;
  g.commodities.clear();
  for (std::uint32_t i = 0; i < 65536; ++i) g.commodities.push_back({i, top_port_endpoint("p", i), {}});
  EXPECT_EQ(describe(g.validate()), "<ok>");
  g.commodities.push_back({65536, top_port_endpoint("p", 65536), {}});
  EXPECT_EQ(describe(g.validate()), "TooManyCommodities");

  g.commodities.resize(1);
  for (std::uint32_t i = 0; i < 262143; ++i) g.commodities[0].sinks.push_back(top_port_endpoint("q", i));
  EXPECT_EQ(describe(g.validate()), "<ok>");
  g.commodities[0].sinks.push_back(top_port_endpoint("r", 0));
  EXPECT_EQ(describe(g.validate()), "TooManyEndpoints");
}

TEST(NetDemandCommodityGraph, DerivationEndpointLimit) {
  const auto c = chain();
  // The fixture has eight endpoints; an output port of net 0 adds one per bit.
  auto n = c.netlist;
  n.ports.push_back({"wide", LogicPortDirection::Output, std::vector<LogicBit>(262136, logic_net(0))});
  auto at_limit = Graph::derive(n, c.track_graph, commodity_graph_producer());
  ASSERT_TRUE(at_limit) << at_limit.error().message();
  EXPECT_EQ(at_limit->commodities[0].sinks.size(), 262137u);
  n.ports.back().bits_lsb0.push_back(logic_net(0));
  EXPECT_EQ(describe(Graph::derive(n, c.track_graph, commodity_graph_producer())), "TooManyEndpoints");
}

TEST(NetDemandCommodityGraph, AgainstTheInputs) {
  const auto c = chain();
  auto changed = [&](const std::function<void(Graph&)>& f) {
    Graph g = c.commodity_graph;
    f(g);
    return describe(g.validate_against_inputs(c.netlist, c.track_graph));
  };
  EXPECT_EQ(changed([](Graph& g) { g.producer.version = "9"; }), "<ok>");
  EXPECT_EQ(changed([](Graph& g) { g.deterministic_seed = 1; }), "InputMismatch");
  EXPECT_EQ(changed([](Graph& g) { g.logic_netlist_sha256 = std::string(64, 'f'); }), "InputMismatch");
  EXPECT_EQ(changed([](Graph& g) { g.route_demand_track_graph_sha256 = std::string(64, 'f'); }), "InputMismatch");
  EXPECT_EQ(changed([](Graph& g) { g.commodities[3].sinks.clear(); }), "InputMismatch");
  EXPECT_EQ(changed([](Graph& g) { g.producer.id = ""; }), "InvalidText(producer.id)");
}

TEST(NetDemandCommodityGraph, DocumentReading) {
  const auto bytes = *chain().commodity_graph.canonical_json_bytes();
  const Graph expected = chain().commodity_graph;
  auto as_array = Graph::read_json(std::string_view(R"(["s",["a","b","c","d"],18446744073709551615,"x","y",[[4294967295,["top_port","p",0],[]]]])"));
  ASSERT_TRUE(as_array) << as_array.error().describe();
  EXPECT_EQ(as_array->write_json(),
            R"({"schema":"s","producer":{"id":"a","version":"b","algorithm_id":"c","algorithm_version":"d"},"deterministic_seed":18446744073709551615,"logic_netlist_sha256":"x","route_demand_track_graph_sha256":"y","commodities":[{"logic_net":4294967295,"driver":{"kind":"top_port","port_name":"p","bit_index":0},"sinks":[]}]})");
  EXPECT_FALSE(Graph::read_json(std::string_view(R"(["s",["a","b","c","d"],1,"x","y",[],7])")));
  EXPECT_FALSE(Graph::read_json(std::string_view(R"({"schema":"s","Schema":"t"})")));
  auto dup = bytes;
  dup.insert(dup.size() - 1, R"(,"commodities":[])");
  EXPECT_FALSE(Graph::read_json(dup));
  auto null_driver = Graph::read_json(std::string_view(R"([ "s",["a","b","c","d"],1,"x","y",[[0,null,[]]]])"));
  EXPECT_FALSE(null_driver);
  auto missing = Graph::read_json(std::string_view(R"({"schema":"s"})"));
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("`producer`"), std::string::npos);
  auto no_sinks = Graph::read_json(std::string_view(R"(["s",["a","b","c","d"],1,"x","y",[{"logic_net":0,"driver":["top_port","p",0]}]])"));
  ASSERT_FALSE(no_sinks);
  EXPECT_NE(no_sinks.error().message.find("`sinks`"), std::string::npos);
  auto back = Graph::read_json(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, expected);
}

}  // namespace

namespace {

TEST(NetDemandCommodityGraph, EndpointSetGrowsAndRefusesRepeats) {
  std::vector<quor_eda_artifacts::physical_net_demand::PhysicalSyntheticNetDemandEndpointV0> endpoints;
  for (std::uint32_t i = 0; i < 1000; ++i) {
    endpoints.push_back(nd::top_port_endpoint("p" + std::to_string(i % 7), i));
    endpoints.push_back(nd::pin_demand_endpoint(i, i / 3, static_cast<lir::LogicPinV0>(i % 9)));
  }
  nd::EndpointSet set;  // no reserve: grows as it goes
  for (const auto& e : endpoints) EXPECT_TRUE(set.insert(nd::endpoint_key(e)));
  for (const auto& e : endpoints) EXPECT_FALSE(set.insert(nd::endpoint_key(e)));
  EXPECT_TRUE(set.insert(nd::endpoint_key(nd::top_port_endpoint("p0", 1))));  // name and bit differ in pairing
}

}  // namespace
