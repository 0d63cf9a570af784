// The route demand track graph: the derived document and its bytes, the
// rules in their order, agreement with the inputs and strict reading.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "eda_artifacts/tests/route_graph_fixture.hpp"

namespace {

using namespace route_graph_fixture;
using Graph = rd::PhysicalSyntheticRouteDemandTrackGraphV0;
using Pin = lir::LogicPinV0;
using Dir = lir::RoutingDirectionV0;

TEST(RouteDemandTrackGraph, DerivedDocumentAndItsBytes) {
  const auto c = chain();
  const auto& g = c.track_graph;
  EXPECT_EQ(g.deterministic_seed, 7u);
  ASSERT_EQ(g.via_edges.size(), 2u);
  EXPECT_EQ(g.via_edges[1], (rd::PhysicalSyntheticTrackGraphViaEdgeV0{"v23", "m2", 1, "m3", 2}));
  ASSERT_EQ(g.pin_demands.size(), 5u);
  EXPECT_EQ(g.pin_demands[2],
            (rd::PhysicalSyntheticPinRouteDemandV0{2, 0, Pin::B, "B", "m2", 1, Dir::Vertical, {110, 145}, 22, 110}));
  EXPECT_EQ(g.pin_demands[4].logic_cell, 1u);
  EXPECT_EQ(g.pin_demands[4].logic_pin, Pin::A);

  auto bytes = g.canonical_json_bytes();
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(bytes->starts_with(
      R"({"schema":"physical-synthetic-route-demand-track-graph.v0","producer":{"id":"quor_physical_route_demand_track_graph_projection","version":"0.1.0","algorithm_id":"qualified_pin_demand_track_graph_projection","algorithm_version":"0"},"deterministic_seed":7,"pin_track_access_qualification_sha256":")"));
  EXPECT_NE(bytes->find(R"("pin_demands":[{"demand_ordinal":0,"logic_cell":0,"logic_pin":"output","pin_name":"Y","layer_id":"m1","layer_ordinal":0,"preferred_direction":"horizontal","access_point":{"x":120,"y":150},"track_ordinal":15,"track_coordinate_dbu":150})"),
            std::string::npos);
  auto back = Graph::read_json(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, g);
  EXPECT_EQ(back->write_json(), *bytes);
  EXPECT_EQ(*back->content_sha256(), quor_eda_artifacts::hash_bytes(*bytes));
  EXPECT_EQ(describe(back->validate_against_inputs(c.qualification, c.target)), "<ok>");
}

TEST(RouteDemandTrackGraph, RulesInOrder) {
  const auto base = chain().track_graph;
  struct Case {
    const char* name;
    std::function<void(Graph&)> change;
    std::string expected;
  };
  const std::string id256(256, 'a');
  const Case cases[] = {
      {"schema with a trailing space", [](Graph& g) { g.schema += " "; },
       "UnsupportedSchema(physical-synthetic-route-demand-track-graph.v0 )"},
      {"schema before producer",
       [](Graph& g) {
         g.schema = "x";
         g.producer.id = "";
       },
       "UnsupportedSchema(x)"},
      {"producer id with a space", [](Graph& g) { g.producer.id = "a b"; }, "InvalidIdentifier(producer.id)"},
      {"producer version non-ASCII", [](Graph& g) { g.producer.version = "\xc3\xa9"; },
       "InvalidIdentifier(producer.version)"},
      {"identifier of 256 bytes passes", [&](Graph& g) { g.producer.algorithm_version = id256; }, "<ok>"},
      {"identifier of 257 bytes", [&](Graph& g) { g.producer.algorithm_version = id256 + "a"; },
       "InvalidIdentifier(producer.algorithm_version)"},
      {"every permitted punctuation", [](Graph& g) { g.producer.algorithm_id = "aZ09+-./:_"; }, "<ok>"},
      {"upper-case digest",
       [](Graph& g) { g.pin_track_access_qualification_sha256 = std::string(64, 'A'); },
       "InvalidSha256(pin_track_access_qualification_sha256)"},
      {"digest of 63", [](Graph& g) { g.track_via_process_target_sha256.pop_back(); },
       "InvalidSha256(track_via_process_target_sha256)"},
      {"no track pattern", [](Graph& g) { g.track_patterns.clear(); }, "TrackPatternCountOutOfRange"},
      {"pattern layer id", [](Graph& g) { g.track_patterns[1].layer_id = "m,2"; },
       "InvalidIdentifier(track_patterns.layer_id)"},
      {"pattern ordinal", [](Graph& g) { g.track_patterns[1].layer_ordinal = 2; }, "TrackPatternOrdinalMismatch"},
      {"duplicate pattern layer", [](Graph& g) { g.track_patterns[2].layer_id = "m1"; }, "DuplicateTrackPatternLayer"},
      {"origin beyond the bound", [](Graph& g) { g.track_patterns[2].origin_dbu = 1000000000000001; },
       "TrackPatternOutOfRange"},
      {"pitch zero", [](Graph& g) { g.track_patterns[0].pitch_dbu = 0; }, "TrackPatternOutOfRange"},
      {"count zero", [](Graph& g) { g.track_patterns[2].count = 0; }, "TrackPatternOutOfRange"},
      {"count 2^20 + 1", [](Graph& g) { g.track_patterns[2].count = (1u << 20) + 1; }, "TrackPatternOutOfRange"},
      {"last track beyond the bound",
       [](Graph& g) {
         g.track_patterns[2].origin_dbu = 1000000000000000;
         g.track_patterns[2].count = 2;
       },
       "ArithmeticOverflow"},
      {"count 1 has its last track at the origin",
       [](Graph& g) {
         g.track_patterns[2].origin_dbu = 1000000000000000;
         g.track_patterns[2].count = 1;
       },
       "<ok>"},
      {"more via edges than layers above the first",
       [](Graph& g) { g.via_edges.push_back({"v34", "m3", 2, "m4", 3}); }, "ViaEdgeCountOutOfRange"},
      {"via rule id", [](Graph& g) { g.via_edges[0].via_rule_id = ""; }, "InvalidIdentifier(via_edges.via_rule_id)"},
      {"via upper layer id", [](Graph& g) { g.via_edges[1].upper_layer_id = "m 3"; },
       "InvalidIdentifier(via_edges.upper_layer_id)"},
      {"repeated via rule", [](Graph& g) { g.via_edges[1].via_rule_id = "v12"; }, "ViaEdgeNotCanonical"},
      {"same lower layer twice", [](Graph& g) { g.via_edges[1] = g.via_edges[0], g.via_edges[1].via_rule_id = "w"; },
       "ViaEdgeNotCanonical"},
      {"via skipping a layer",
       [](Graph& g) {
         g.via_edges.pop_back();
         g.via_edges[0] = {"v13", "m1", 0, "m3", 2};
       },
       "ViaEdgeLayerMismatch"},
      {"via naming the wrong lower layer", [](Graph& g) { g.via_edges[0].lower_layer_id = "m3"; },
       "ViaEdgeLayerMismatch"},
      {"no pin demand", [](Graph& g) { g.pin_demands.clear(); }, "PinDemandCountOutOfRange"},
      {"demand ordinal off its position", [](Graph& g) { g.pin_demands[1].demand_ordinal = 7; },
       "PinDemandNotCanonical"},
      {"same cell pin twice", [](Graph& g) { g.pin_demands[2].logic_pin = Pin::A; }, "PinDemandNotCanonical"},
      {"clock before a", [](Graph& g) { g.pin_demands[1].logic_pin = Pin::Clock; }, "PinDemandNotCanonical"},
      {"pin name", [](Graph& g) { g.pin_demands[0].pin_name = "Y "; }, "InvalidIdentifier(pin_demands.pin_name)"},
      {"access point beyond the bound", [](Graph& g) { g.pin_demands[0].access_point.x = INT64_MIN; },
       "PinDemandTrackMismatch"},
      {"layer of another pattern", [](Graph& g) { g.pin_demands[0].layer_ordinal = 1; }, "PinDemandTrackMismatch"},
      {"layer ordinal past the patterns", [](Graph& g) { g.pin_demands[0].layer_ordinal = 3; },
       "PinDemandTrackMismatch"},
      {"direction", [](Graph& g) { g.pin_demands[0].preferred_direction = Dir::Vertical; }, "PinDemandTrackMismatch"},
      {"track ordinal equal to the count", [](Graph& g) { g.pin_demands[0].track_ordinal = 100; },
       "PinDemandTrackMismatch"},
      {"x compared on a horizontal layer",
       [](Graph& g) {
         g.pin_demands[0].track_coordinate_dbu = 120;
         g.pin_demands[0].track_ordinal = 12;
       },
       "PinDemandTrackMismatch"},
      {"coordinate of another track", [](Graph& g) { g.pin_demands[0].track_ordinal = 14; },
       "PinDemandTrackMismatch"},
  };
  for (const auto& c : cases) {
    Graph g = base;
    c.change(g);
    EXPECT_EQ(describe(g.validate()), c.expected) << c.name;
  }
}

TEST(RouteDemandTrackGraph, TrackTotalAndViaCountLimits) {
  Graph g = chain().track_graph;
  // 16 patterns of 2^20 tracks reach the total exactly; one more track fails.
  g.via_edges.clear();
  g.track_patterns.clear();
  for (std::uint16_t i = 0; i < 17; ++i) {
    g.track_patterns.push_back({"L" + std::to_string(i), i, Dir::Horizontal, 0, 1, i < 16 ? 1u << 20 : 1u});
  }
  for (auto& d : g.pin_demands) {
    d.layer_id = "L0", d.layer_ordinal = 0, d.preferred_direction = Dir::Horizontal;
    d.access_point = {0, 0}, d.track_ordinal = 0, d.track_coordinate_dbu = 0;
  }
  EXPECT_EQ(describe(g.validate()), "TrackPatternOutOfRange");
  g.track_patterns.pop_back();
  EXPECT_EQ(describe(g.validate()), "<ok>");
  // A single layer allows no via edge.
  Graph one = chain().track_graph;
  one.track_patterns.resize(1);
  one.via_edges.resize(1);
  EXPECT_EQ(describe(one.validate()), "ViaEdgeCountOutOfRange");
  one.via_edges.clear();
  one.pin_demands.resize(1);
  EXPECT_EQ(describe(one.validate()), "<ok>");
}

TEST(RouteDemandTrackGraph, AgainstTheInputs) {
  const auto c = chain();
  auto changed = [&](const std::function<void(Graph&)>& f) {
    Graph g = c.track_graph;
    f(g);
    return describe(g.validate_against_inputs(c.qualification, c.target));
  };
  EXPECT_EQ(changed([](Graph& g) { g.producer.id = "someone_else"; }), "<ok>");
  EXPECT_EQ(changed([](Graph& g) { g.deterministic_seed = 8; }), "InputMismatch");
  EXPECT_EQ(changed([](Graph& g) { g.routing_layer_process_target_sha256 = std::string(64, '0'); }), "InputMismatch");
  EXPECT_EQ(changed([](Graph& g) { g.pin_demands[3].pin_name = "Z"; }), "InputMismatch");
  EXPECT_EQ(changed([](Graph& g) { g.via_edges[0].via_rule_id = "v"; }), "InputMismatch");
  // The document's own failure keeps its own kind.
  EXPECT_EQ(changed([](Graph& g) { g.schema = "s"; }), "UnsupportedSchema(s)");

  auto other = c.target;
  other.dbu_per_micron = 2000;
  EXPECT_EQ(describe(Graph::derive(c.qualification, other, track_graph_producer())), "InputMismatch");
  auto broken = c.qualification;
  broken.instances.clear();
  EXPECT_TRUE(Graph::derive(broken, c.target, track_graph_producer()).error().qualification.has_value());
  auto bad_target = c.target;
  bad_target.schema = "t";
  EXPECT_TRUE(Graph::derive(c.qualification, bad_target, track_graph_producer()).error().preflight.has_value());
}

TEST(RouteDemandTrackGraph, ProjectionsFailOnUnknownLayers) {
  const auto c = chain();
  auto q = c.qualification;
  q.instances[0].pins[0].layer_id = "m9";
  EXPECT_EQ(describe(rd::expected_pin_demands(q)), "InputMismatch");
  auto t = c.target;
  t.via_rules[0].upper_layer_id = "m9";
  EXPECT_EQ(describe(rd::expected_via_edges(t)), "InputMismatch");
}

TEST(RouteDemandTrackGraph, StrictReading) {
  const auto bytes = *chain().track_graph.canonical_json_bytes();
  auto replace = [&](std::string_view from, std::string_view to) {
    std::string s = bytes;
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return s.replace(at, from.size(), to);
  };
  const std::string demand =
      R"({"demand_ordinal":0,"logic_cell":0,"logic_pin":"output","pin_name":"Y","layer_id":"m1","layer_ordinal":0,"preferred_direction":"horizontal","access_point":{"x":120,"y":150},"track_ordinal":15,"track_coordinate_dbu":150})";
  struct Case {
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {replace(demand, R"([0,0,"output","Y","m1",0,"horizontal",[120,150],15,150])"), true},
      {replace(demand, R"([0,0,"output","Y","m1",0,"horizontal",[120,150],15])"), false},
      {replace(demand, R"([0,0,"output","Y","m1",0,"horizontal",[120,150],15,150,1])"), false},
      {replace(R"("track_ordinal":15,)", R"("track_ordinal":15,"extra":1,)"), false},
      {replace(R"("x":120,"y":150)", R"("x":120,"y":150,"z":0)"), false},
      {replace(R"("algorithm_version":"0")", R"("algorithm_version":"0","more":"")"), false},
      {replace(R"("via_rule_id":"v12",)", R"("via_rule_id":"v12","w":1,)"), false},
      {replace(R"("count":100)", R"("count":100,"c":1)"), false},
      {replace(R"({"schema")", R"({"schema":"x","schema")"), false},
      {replace(R"("track_coordinate_dbu":150})", R"("track_coordinate_dbu":null})"), false},
      {replace(R"("track_coordinate_dbu":150)", R"("track_coordinate_dbu":-9223372036854775808)"), true},
      {replace(R"("track_coordinate_dbu":150)", R"("track_coordinate_dbu":-9223372036854775809)"), false},
      {replace(R"("layer_ordinal":0,"preferred)", R"("layer_ordinal":65535,"preferred)"), true},
      {replace(R"("layer_ordinal":0,"preferred)", R"("layer_ordinal":65536,"preferred)"), false},
      {replace(R"("demand_ordinal":0,)", R"("demand_ordinal":4294967295,)"), true},
      {replace(R"("demand_ordinal":0,)", R"("demand_ordinal":4294967296,)"), false},
      {replace(R"("deterministic_seed":7)", R"("deterministic_seed":18446744073709551615)"), true},
      {replace(R"("deterministic_seed":7)", R"("deterministic_seed":18446744073709551616)"), false},
      {replace(R"("demand_ordinal":0,)", R"("demand_ordinal":-0,)"), false},
      {replace(R"("demand_ordinal":0,)", R"("demand_ordinal":0.0,)"), false},
      {replace(R"("track_ordinal":15)", R"("track_ordinal":1e3)"), false},
      {replace(R"("track_ordinal":15)", R"("track_ordinal":"15")"), false},
      {replace(R"("preferred_direction":"horizontal","access)", R"("preferred_direction":"Horizontal","access)"),
       false},
      {replace(R"("preferred_direction":"horizontal","access)", R"("preferred_direction":{"vertical":null},"access)"),
       true},
      {bytes + " \n", true},
      {bytes + "x", false},
      {replace(R"({"schema")", R"({"sch\u0065ma")"), true},
  };
  for (const auto& c : cases) {
    auto r = Graph::read_json(c.text);
    EXPECT_EQ(r.has_value(), c.accepted) << c.text << "\n" << (r ? "" : r.error().describe());
  }
  // A document missing both producer and pin_demands names producer.
  auto missing = Graph::read_json(R"({"schema":"s","deterministic_seed":1})");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("missing field `producer`"), std::string::npos);
  // The nine-element array form reads like the object.
  auto arr = Graph::read_json(
      R"(["s",["a","b","c","d"],1,"x","y","z",[],[],[]])");
  ASSERT_TRUE(arr) << arr.error().describe();
  EXPECT_EQ(arr->write_json(),
            R"({"schema":"s","producer":{"id":"a","version":"b","algorithm_id":"c","algorithm_version":"d"},"deterministic_seed":1,"pin_track_access_qualification_sha256":"x","routing_layer_process_target_sha256":"y","track_via_process_target_sha256":"z","track_patterns":[],"via_edges":[],"pin_demands":[]})");
  // Reordered keys read to the same record but write back differently.
  const std::string head = R"("schema":"physical-synthetic-route-demand-track-graph.v0",)";
  std::string moved = replace(head, "");
  moved.insert(moved.size() - 1, "," + head.substr(0, head.size() - 1));
  auto reordered = Graph::read_json(moved);
  ASSERT_TRUE(reordered) << reordered.error().describe();
  EXPECT_EQ(reordered->write_json(), bytes);
  EXPECT_NE(moved, bytes);
}

}  // namespace
