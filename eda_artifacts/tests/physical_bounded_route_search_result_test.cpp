// The bounded route search result: its rules in their order, the replay of
// witnesses against the inputs, the blockage index and strict reading.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "eda_artifacts/tests/route_result_fixture.hpp"

namespace {

using namespace route_result_fixture;
using Result = br::PhysicalSyntheticBoundedRouteSearchResultV0;
using Pin = lir::LogicPinV0;
using Dir = lir::RoutingDirectionV0;
namespace tr = br::route_search_transition;

std::string replay(const ResultChain& rc, const Result& r) {
  return describe(r.validate_against_inputs(rc.c.problem, rc.c.policy, rc.c.track_graph));
}

ResultChain result_chain() {
  ResultChain rc{chain(), {}};
  rc.result = complete_result(rc.c);
  return rc;
}

TEST(BoundedRouteSearchResult, CompleteResultReplaysAndRoundTrips) {
  const auto rc = result_chain();
  const auto& r = rc.result;
  EXPECT_EQ(describe(r.validate()), "<ok>");
  EXPECT_EQ(replay(rc, r), "<ok>");
  ASSERT_EQ(r.connections.size(), 4u);
  EXPECT_EQ(r.connections[2].path.states.size(), 11u);  // four wire steps, a via, five wire steps
  EXPECT_EQ(r.connections[2].path.wire_length_dbu, 45u);
  auto bytes = r.canonical_json_bytes();
  ASSERT_TRUE(bytes);
  EXPECT_NE(bytes->find(R"("total_expanded_states":)"), std::string::npos);
  EXPECT_NE(bytes->find(R"("status":{"kind":"complete"},"connections":[{"logic_net":0,"sink":{"kind":"pin_demand","demand_ordinal":1,"logic_cell":0,"logic_pin":"a"},)"),
            std::string::npos);
  EXPECT_NE(bytes->find(R"("transitions":[{"kind":"via_upper","via_rule_id":"v12"},{"kind":"wire_negative","length_dbu":5})"),
            std::string::npos);
  auto back = Result::read_json(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, r);
  EXPECT_EQ(back->write_json(), *bytes);
  EXPECT_EQ(*back->content_sha256(), quor_eda_artifacts::hash_bytes(*bytes));
}

TEST(BoundedRouteSearchResult, RulesInOrder) {
  const Result base = result_chain().result;
  auto path = [](Result& r) -> Path& { return r.connections[2].path; };
  struct Case {
    const char* name;
    std::function<void(Result&)> change;
    std::string expected;
  };
  const Case cases[] = {
      {"schema", [](Result& r) { r.schema = "s"; }, "SchemaMismatch(s)"},
      {"producer id trailing space", [](Result& r) { r.producer.id = "a "; }, "InvalidIdentifier(producer.id)"},
      {"producer id leading no-break space", [](Result& r) { r.producer.id = "\xc2\xa0" "a"; },
       "InvalidIdentifier(producer.id)"},
      {"producer id of 256 non-ASCII bytes",
       [](Result& r) {
         r.producer.id.clear();
         for (int i = 0; i < 128; ++i) r.producer.id += "\xc3\xa9";
       },
       "<ok>"},
      {"algorithm version 00", [](Result& r) { r.producer.algorithm_version = "00"; }, "ProducerMismatch"},
      {"policy identity", [](Result& r) { r.route_search_policy_sha256.pop_back(); },
       "InvalidSha256(route_search_policy_sha256)"},
      {"sink port name", [](Result& r) { r.connections[3].sink = nd::top_port_endpoint("", 0); },
       "InvalidIdentifier(connection.sink.port_name)"},
      {"equal keys", [](Result& r) { r.connections[1] = r.connections[0]; }, "ConnectionsOutOfOrder"},
      {"expanded 0", [](Result& r) { r.connections[0].expanded_states = 0; }, "InvalidExpandedStates"},
      {"expanded 1048577", [](Result& r) { r.connections[0].expanded_states = 1048577; }, "InvalidExpandedStates"},
      {"no states", [&](Result& r) { path(r) = {}; }, "InvalidPath"},
      {"layer 256", [&](Result& r) { path(r).states[0].layer_ordinal = 256; }, "InvalidPath"},
      {"track 1048576", [&](Result& r) { path(r).states[0].track_ordinal = 1048576; }, "InvalidPath"},
      {"along past 10^15", [&](Result& r) { path(r).states[0].along_coordinate_dbu = 1000000000000001; },
       "InvalidPath"},
      {"state layer text", [&](Result& r) { path(r).states[0].layer_id = ""; },
       "InvalidIdentifier(path.states.layer_id)"},
      {"wire changes track", [&](Result& r) { path(r).states[1].track_ordinal = 16; }, "InvalidPath"},
      {"wire without moving",
       [&](Result& r) {
         path(r).states[1].along_coordinate_dbu = 120;
         path(r).transitions[0] = tr::WirePositive{0};
       },
       "InvalidPath"},
      {"via rule text", [&](Result& r) { path(r).transitions[4] = tr::ViaUpper{" v12"}; },
       "InvalidIdentifier(path.transitions.via_rule_id)"},
      {"via lower from layer 0", [&](Result& r) { path(r).transitions[4] = tr::ViaLower{"v12"}; }, "InvalidPath"},
      {"wire length one too many", [&](Result& r) { path(r).wire_length_dbu += 1; }, "InvalidPath"},
      {"hop count", [&](Result& r) { path(r).hop_count = 0; }, "InvalidPath"},
      {"total below the sum", [](Result& r) { r.total_expanded_states -= 1; }, "InvalidExpandedStates"},
      {"total above the sum", [](Result& r) { r.total_expanded_states += 1; }, "<ok>"},
      {"failure sink port name",
       [](Result& r) {
         r.status = br::search_status::Incomplete{{3, nd::top_port_endpoint("", 0), br::incomplete_reason::ArithmeticOverflow{}}};
       },
       "InvalidIdentifier(connection.sink.port_name)"},
  };
  for (const auto& c : cases) {
    Result r = base;
    c.change(r);
    EXPECT_EQ(describe(r.validate()), c.expected) << c.name;
  }
  Result r = base;
  r.connections.clear();
  r.total_expanded_states = 12345;
  EXPECT_EQ(describe(r.validate()), "<ok>");
  EXPECT_EQ(describe(r.content_sha256()), "<ok>");
  r.schema.clear();
  EXPECT_EQ(describe(r.content_sha256()), "SchemaMismatch");
}

TEST(BoundedRouteSearchResult, ReplayAgainstTheInputs) {
  const auto rc = result_chain();
  auto changed = [&](const std::function<void(Result&)>& f) {
    Result r = rc.result;
    f(r);
    return replay(rc, r);
  };
  using Incomplete = br::search_status::Incomplete;
  const br::PhysicalBoundedRouteSearchIncompleteReasonV0 no_path = br::incomplete_reason::NoPathUnderSyntheticTopology{};
  const auto& sinks = rc.c.problem.commodities;
  EXPECT_EQ(changed([](Result& r) { r.deterministic_seed = 1; }), "InputMismatch");
  EXPECT_EQ(changed([](Result& r) { r.route_search_policy_sha256 = std::string(64, '0'); }), "InputMismatch");
  EXPECT_EQ(changed([](Result& r) {
              r.total_expanded_states -= r.connections[1].expanded_states;
              r.connections.erase(r.connections.begin() + 1);
            }),
            "InputMismatch");
  EXPECT_EQ(changed([&](Result& r) {
              r.connections.clear();
              r.status = Incomplete{{0, sinks[0].sinks[0].endpoint, no_path}};
            }),
            "<ok>");
  EXPECT_EQ(changed([&](Result& r) {
              r.connections.clear();
              r.status = Incomplete{{1, sinks[1].sinks[0].endpoint, no_path}};
            }),
            "InputMismatch");
  EXPECT_EQ(changed([&](Result& r) {
              r.connections.resize(2);
              r.status = Incomplete{{2, sinks[2].sinks[0].endpoint, no_path}};
            }),
            "<ok>");
  EXPECT_EQ(changed([&](Result& r) { r.status = Incomplete{{3, sinks[3].sinks[0].endpoint, no_path}}; }),
            "InputMismatch");
  EXPECT_EQ(changed([](Result& r) { r.total_expanded_states += 5; }), "InvalidExpandedStates");
  EXPECT_EQ(changed([](Result& r) {
              r.total_expanded_states -= r.connections[2].expanded_states - 10;
              r.connections[2].expanded_states = 10;  // eleven states
            }),
            "InvalidExpandedStates");

  // The start: at an along end of the driver domain, not inside it.
  Result inside = rc.result;
  auto& net0 = inside.connections[0].path;
  net0 = Walker(rc.c.track_graph, rc.c.problem.commodities[0].sinks[0], state("m1", 0, 40, 102))
             .walk_to(100)
             .via(true)
             .walk_to(150)
             .via(false)
             .done();
  EXPECT_EQ(replay(rc, inside), "InvalidPathStart");
  // Through the sink domain and out again.
  Result through = rc.result;
  auto& net2 = through.connections[2].path;
  net2 = Walker(rc.c.track_graph, rc.c.problem.commodities[2].sinks[0], state("m1", 0, 15, 120))
             .walk_to(140)
             .via(true)
             .walk_to(125)
             .walk_to(120)
             .walk_to(125)
             .done();
  through.connections[2].expanded_states = 100;
  through.total_expanded_states += 100;
  EXPECT_EQ(replay(rc, through), "InvalidPathEnd");
  // A wire step that skips an event.
  Result skip = rc.result;
  auto& p = skip.connections[2].path;
  p.states.erase(p.states.begin() + 1);
  p.transitions.erase(p.transitions.begin());
  p.transitions[0] = tr::WirePositive{10};
  p.hop_count -= 1;
  EXPECT_EQ(describe(skip.validate()), "<ok>");
  EXPECT_EQ(replay(rc, skip), "InvalidWireStep");
  // A via from between crossing tracks, or landing elsewhere.
  Result between = rc.result;
  between.connections[2].path.states[5].along_coordinate_dbu = 151;
  EXPECT_EQ(replay(rc, between), "InvalidPath");  // the wire before it no longer adds up
  Result landing = rc.result;
  landing.connections[2].path.states[5].track_ordinal = 27;
  EXPECT_EQ(describe(landing.validate()), "InvalidPath");
  Result wrong_rule = rc.result;
  wrong_rule.connections[2].path.transitions[4] = tr::ViaUpper{"v23"};
  EXPECT_EQ(replay(rc, wrong_rule), "InvalidViaStep");
  // A state past its pattern's tracks.
  Result off = rc.result;
  off.connections[0].path.states[0].layer_id = "m2";
  EXPECT_EQ(replay(rc, off), "StateOutsideTrackGraph");
}

TEST(BoundedRouteSearchResult, Blockages) {
  auto rc = result_chain();
  auto blocked = [&](lir::DbuRectV0 r) {
    ResultChain copy = rc;
    copy.c.layout.blockages.push_back({"zz", lir::LayoutBlockageKindV0::Routing, r});
    auto& p = copy.c.problem;
    p.routing_blockages.push_back({"zz", lir::LayoutBlockageKindV0::Routing, r});
    p.producer.id = "changed";  // keep the problem valid by itself; rebind the policy and result
    copy.c.policy = *po::PhysicalSyntheticRouteSearchPolicyV0::derive(p, po::materialization_producer(),
                                                                       *po::materialization_work_budget(4));
    copy.result.route_search_problem_sha256 = *p.content_sha256();
    copy.result.route_search_policy_sha256 = *copy.c.policy.content_sha256();
    return replay(copy, copy.result);
  };
  // net 2 runs along y=150 from x=120 to 140, then down x=140 to y=125.
  EXPECT_EQ(blocked({141, 0, 142, 1000}), "<ok>");
  EXPECT_EQ(blocked({130, 150, 131, 151}), "BlockedStep");     // on a wire
  EXPECT_EQ(blocked({140, 126, 141, 127}), "BlockedStep");     // a wire end touches the edge
  EXPECT_EQ(blocked({139, 149, 141, 151}), "BlockedStep");     // around the via point
  EXPECT_EQ(blocked({118, 148, 120, 152}), "InvalidPathStart");  // on the driver end
}

TEST(BoundedRouteSearchResult, WireEvents) {
  // A horizontal layer joined to a vertical one whose tracks are at x = 0, 100, 200.
  rd::PhysicalSyntheticRouteDemandTrackGraphV0 g;
  g.track_patterns = {{"h", 0, Dir::Horizontal, 0, 10, 10}, {"v", 1, Dir::Vertical, 0, 100, 3}};
  g.via_edges = {{"via", "h", 0, "v", 1}};
  const sp::PhysicalSyntheticRouteSearchTerminalDomainV0 elsewhere{nd::top_port_endpoint("s", 0), "v", 1, 0, 1, 0, 0};
  auto events = [&](std::int64_t along, const sp::PhysicalSyntheticRouteSearchTerminalDomainV0& sink) {
    auto e = br::wire_event_coordinates(g, state("h", 0, 1, along), sink);
    EXPECT_TRUE(e);
    return std::pair{e->lower.value_or(-1), e->upper.value_or(-1)};
  };
  EXPECT_EQ(events(100, elsewhere), (std::pair<std::int64_t, std::int64_t>{0, 200}));
  EXPECT_EQ(events(250, elsewhere), (std::pair<std::int64_t, std::int64_t>{200, -1}));
  EXPECT_EQ(events(-50, elsewhere), (std::pair<std::int64_t, std::int64_t>{-1, 0}));
  EXPECT_EQ(events(0, elsewhere), (std::pair<std::int64_t, std::int64_t>{-1, 100}));
  const sp::PhysicalSyntheticRouteSearchTerminalDomainV0 window{nd::top_port_endpoint("s", 0), "h", 0, 1, 1, 300, 320};
  EXPECT_EQ(events(250, window), (std::pair<std::int64_t, std::int64_t>{200, 300}));
  EXPECT_EQ(events(400, window), (std::pair<std::int64_t, std::int64_t>{320, -1}));
  EXPECT_EQ(events(310, window), (std::pair<std::int64_t, std::int64_t>{200, -1}));
  // Parallel layers add no crossing.
  g.track_patterns[1].preferred_direction = Dir::Horizontal;
  EXPECT_EQ(events(100, elsewhere), (std::pair<std::int64_t, std::int64_t>{-1, -1}));
}

TEST(BoundedRouteSearchResult, ViaStepTakesTheFirstEdgeFromItsLayer) {
  // Two via edges up from one layer cannot pass the graph's own validation,
  // so the via step is checked alone: the first edge's rule is the only one.
  rd::PhysicalSyntheticRouteDemandTrackGraphV0 g;
  g.track_patterns = {{"h", 0, Dir::Horizontal, 0, 10, 10}, {"v", 1, Dir::Vertical, 0, 10, 10}};
  g.via_edges = {{"first", "h", 0, "v", 1}, {"second", "h", 0, "v", 1}};
  const br::BlockageIndex none({});
  const State from = state("h", 0, 2, 30);
  const State to = state("v", 1, 3, 20);
  EXPECT_EQ(describe(br::validate_via_transition(none, g, from, to, "first", false)), "<ok>");
  EXPECT_EQ(describe(br::validate_via_transition(none, g, from, to, "second", false)), "InvalidViaStep");
  EXPECT_EQ(describe(br::validate_via_transition(none, g, state("h", 0, 2, 35), to, "first", false)),
            "InvalidViaStep");  // between crossing tracks
  EXPECT_EQ(describe(br::validate_via_transition(none, g, from, state("v", 1, 3, 30), "first", false)),
            "InvalidViaStep");  // lands elsewhere
  EXPECT_EQ(describe(br::validate_via_transition(none, g, to, from, "first", true)), "<ok>");
  const br::BlockageIndex under({{"b", lir::LayoutBlockageKindV0::Routing, {30, 20, 31, 21}}});
  EXPECT_EQ(describe(br::validate_via_transition(under, g, from, to, "first", false)), "BlockedStep");
  g.track_patterns[1].preferred_direction = Dir::Horizontal;
  EXPECT_EQ(describe(br::validate_via_transition(none, g, from, to, "first", false)), "InvalidViaStep");
}

TEST(BoundedRouteSearchResult, BlockageIndexAgreesWithAScan) {
  std::mt19937_64 rng(5);
  std::vector<lir::LayoutBlockageV0> blockages;
  for (int i = 0; i < 300; ++i) {
    const std::int64_t x = static_cast<std::int64_t>(rng() % 1000);
    const std::int64_t y = static_cast<std::int64_t>(rng() % 1000);
    blockages.push_back({"b", lir::LayoutBlockageKindV0::Routing,
                         {x, y, x + static_cast<std::int64_t>(rng() % 40), y + static_cast<std::int64_t>(rng() % 40)}});
  }
  const br::BlockageIndex index(blockages);
  for (int q = 0; q < 5000; ++q) {
    const std::int64_t x0 = static_cast<std::int64_t>(rng() % 1100) - 50;
    const std::int64_t y0 = static_cast<std::int64_t>(rng() % 1100) - 50;
    const std::int64_t x1 = q % 2 ? x0 : x0 + static_cast<std::int64_t>(rng() % 60);
    const std::int64_t y1 = q % 2 ? y0 + static_cast<std::int64_t>(rng() % 60) : y0;
    bool scan = false;
    for (const auto& b : blockages) {
      scan = scan || (b.bounds.x_min <= x1 && x0 <= b.bounds.x_max && b.bounds.y_min <= y1 && y0 <= b.bounds.y_max);
    }
    ASSERT_EQ(index.meets(x0, y0, x1, y1), scan) << x0 << "," << y0 << " " << x1 << "," << y1;
  }
  EXPECT_FALSE(br::BlockageIndex({}).meets(0, 0, 0, 0));
}

TEST(BoundedRouteSearchResult, Reading) {
  const std::string head =
      R"({"schema":"s","producer":["a","b","c","d"],"deterministic_seed":1,"route_search_problem_sha256":"p","route_search_policy_sha256":"q","route_demand_track_graph_sha256":"r","total_expanded_states":0,"connections":[],"status":)";
  struct Case {
    std::string status;
    std::string expected;  // "<ok>" or a piece of the reader's message
  };
  const Case cases[] = {
      {R"({"kind":"complete","extra":[1,{"x":null}]})", "<ok>"},
      {R"(["complete"])", "<ok>"},
      {R"(["complete",1])", "invalid length"},
      {R"({"kind":"incomplete","failure":{"logic_net":0,"sink":["top_port","p",0],"reason":{"kind":"no_path_under_synthetic_topology"}},"extra":1})",
       "unknown field `extra`"},
      {R"({"failure":1})", "missing field `kind`"},
      {R"({"kind":"complete","kind":"complete"})", "duplicate field `kind`"},
      {R"("complete")", "invalid type"},
      {R"({"kind":0})", "invalid type"},
      {R"(["incomplete",[7,["top_port","p",0],["frontier_budget_exceeded",262144]]])", "<ok>"},
      {R"({"kind":"incomplete","failure":{"logic_net":0,"sink":{"kind":1,"demand_ordinal":1,"logic_cell":0,"logic_pin":"a"},"reason":{"kind":2,"limit":9}}})",
       "<ok>"},
      {R"({"kind":"incomplete","failure":{"logic_net":0,"sink":["top_port","p",0],"reason":{"kind":6}}})",
       "expected variant index"},
      {R"({"kind":"incomplete","failure":{"logic_net":0,"sink":["top_port","p",0],"reason":{"kind":"arithmetic_overflow","limit":3}}})",
       "<ok>"},
      {R"({"kind":"incomplete","failure":{"logic_net":0,"sink":["top_port","p",0],"reason":{"kind":"frontier_budget_exceeded"}}})",
       "missing field `limit`"},
      {R"({"kind":"incomplete","failure":{"logic_net":0,"sink":["top_port","p",0],"reason":{"kind":"frontier_budget_exceeded","limit":1,"limit":1}}})",
       "duplicate field `limit`"},
      {R"({"kind":"incomplete","failure":{"logic_net":0,"sink":["top_port","p",0],"reason":{"kind":"frontier_budget_exceeded","limit":-1}}})",
       "expected u64"},
      {R"({"kind":"incomplete","failure":{"logic_net":4294967296,"sink":["top_port","p",0],"reason":["arithmetic_overflow"]}})",
       "expected u32"},
      {R"({"kind":"incomplete","failure":{"logic_net":0,"sink":["top_port","p",0],"reason":["unsupported_parallel_via_transition",65536,1]}})",
       "expected u16"},
      {R"({"kind":"Complete"})", "unknown variant"},
  };
  for (const auto& c : cases) {
    auto r = Result::read_json(head + c.status + "}");
    const std::string got = r ? "<ok>" : r.error().message;
    if (c.expected == "<ok>") {
      EXPECT_EQ(got, "<ok>") << c.status;
    } else {
      EXPECT_NE(got.find(c.expected), std::string::npos) << c.status << " -> " << got;
    }
  }
  auto incomplete = Result::read_json(head + cases[8].status + "}");
  ASSERT_TRUE(incomplete);
  EXPECT_NE(incomplete->write_json().find(
                R"("status":{"kind":"incomplete","failure":{"logic_net":7,"sink":{"kind":"top_port","port_name":"p","bit_index":0},"reason":{"kind":"frontier_budget_exceeded","limit":262144}}})"),
            std::string::npos);
  // Transitions: the tag anywhere, one payload key, exact case.
  auto transition = [](std::string t) {
    return Result::read_json(
        R"({"schema":"s","producer":["a","b","c","d"],"deterministic_seed":1,"route_search_problem_sha256":"p","route_search_policy_sha256":"q","route_demand_track_graph_sha256":"r","total_expanded_states":0,"status":["complete"],"connections":[[0,["top_port","p",0],1,[0,0,1,[["m",0,0,0],["m",0,0,0]],[)" +
        t + "]]]]}");
  };
  EXPECT_TRUE(transition(R"({"length_dbu":0,"kind":"wire_positive"})"));
  EXPECT_TRUE(transition(R"(["via_upper","v"])"));
  EXPECT_FALSE(transition(R"(["via_upper"])"));
  EXPECT_FALSE(transition(R"({"kind":"wire_positive","length_dbu":1,"via_rule_id":"v"})"));
  EXPECT_FALSE(transition(R"({"kind":1,"length_dbu":1})"));
  EXPECT_FALSE(transition(R"({"kind":"Wire_positive","length_dbu":1})"));
  EXPECT_FALSE(Result::read_json(head + R"(["complete"],"more":1})"));
}

}  // namespace
