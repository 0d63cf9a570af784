// The route tree: the merge of witness paths (the worked example and its
// failures), one net's structural rules, the document's rules and the
// cross-check by recomputation.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "eda_artifacts/physical_route_tree.hpp"
#include "eda_artifacts/tests/route_result_fixture.hpp"

namespace {

using namespace route_result_fixture;
namespace rt = quor_eda_artifacts::physical_route_tree;
using Tree = rt::PhysicalSyntheticRouteTreeV0;
using Net = rt::PhysicalSyntheticNetRouteTreeV0;
using Result = br::PhysicalSyntheticBoundedRouteSearchResultV0;
using Witness = br::PhysicalSyntheticRouteConnectionWitnessV0;
using Pin = lir::LogicPinV0;
namespace tr = br::route_search_transition;

rt::PhysicalRouteTreeProducerV0 tree_producer() {
  return {std::string(rt::kTreeProducerId), std::string(rt::kTreeProducerVersion), std::string(rt::kTreeAlgorithmId),
          std::string(rt::kTreeAlgorithmVersion)};
}

TEST(RouteTree, DerivedFromTheCompleteResult) {
  const auto c = chain();
  const Result r = complete_result(c);
  auto tree = Tree::derive(c.problem, c.policy, c.track_graph, r, tree_producer());
  ASSERT_TRUE(tree) << tree.error().message();
  ASSERT_EQ(tree->nets.size(), 4u);
  const Net& net2 = tree->nets[2];
  EXPECT_EQ(net2.logic_net, 2u);
  EXPECT_EQ(net2.driver, nd::pin_demand_endpoint(0, 0, Pin::Output));
  EXPECT_EQ(net2.nodes.size(), 11u);
  EXPECT_EQ(net2.edges.size(), 10u);
  // m1 sorts before m2: the root (m1, x=120) is node 0, the sink (m2, y=125) the first m2 node.
  EXPECT_EQ(net2.root_node_ordinal, 0u);
  ASSERT_EQ(net2.sink_attachments.size(), 1u);
  EXPECT_EQ(net2.nodes[net2.sink_attachments[0].node_ordinal].state, state("m2", 1, 28, 125));
  EXPECT_EQ(tree->bounded_route_search_result_sha256, *r.content_sha256());
  auto bytes = tree->canonical_json_bytes();
  ASSERT_TRUE(bytes);
  auto back = Tree::read_json(*bytes);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->equals(*tree));
  EXPECT_EQ(back->write_json(), *bytes);
  EXPECT_EQ(describe(back->validate_against_inputs(c.problem, c.policy, c.track_graph, r)), "<ok>");

  Tree other_producer = *tree;
  other_producer.producer.id = "elsewhere";
  EXPECT_EQ(describe(other_producer.validate_against_inputs(c.problem, c.policy, c.track_graph, r)), "<ok>");
  Tree seed = *tree;
  seed.deterministic_seed = 1;
  EXPECT_EQ(describe(seed.validate_against_inputs(c.problem, c.policy, c.track_graph, r)), "InputMismatch");
  Tree length = *tree;
  std::get<tr::WirePositive>(length.nets[2].edges[0].transition).length_dbu += 1;
  EXPECT_EQ(describe(length.validate_against_inputs(c.problem, c.policy, c.track_graph, r)), "InvalidEdge");

  Result incomplete = r;
  incomplete.connections.resize(3);
  incomplete.status = br::search_status::Incomplete{
      {3, c.problem.commodities[3].sinks[0].endpoint, br::incomplete_reason::NoPathUnderSyntheticTopology{}}};
  EXPECT_EQ(describe(Tree::derive(c.problem, c.policy, c.track_graph, incomplete, tree_producer())),
            "SearchIncomplete");
  EXPECT_EQ(describe(tree->validate_against_inputs(c.problem, c.policy, c.track_graph, incomplete)),
            "SearchIncomplete");
  Result broken = r;
  broken.deterministic_seed = 3;
  EXPECT_EQ(describe(Tree::derive(c.problem, c.policy, c.track_graph, broken, tree_producer())),
            "SearchResult(InputMismatch)");

  Result empty = r;
  empty.connections.clear();
  empty.total_expanded_states = 0;
  auto no_nets = rt::materialize_validated(c.problem, c.policy, c.track_graph, empty, tree_producer());
  ASSERT_TRUE(no_nets);
  EXPECT_TRUE(no_nets->nets.empty());
  EXPECT_EQ(describe(no_nets->validate()), "<ok>");
}

// The worked example on net 2: A=(M2,2,5,100), B=(M2,2,5,300),
// C=(M1,1,7,300), D=(M2,2,5,500); s1 via A, B, C and s2 via A, B, D.
struct Example {
  Chain c = chain();
  Result r;
  State a = state("M2", 2, 5, 100), b = state("M2", 2, 5, 300), c_ = state("M1", 1, 7, 300),
        d = state("M2", 2, 5, 500);

  Witness witness(nd::PhysicalSyntheticNetDemandEndpointV0 sink, std::vector<State> states,
                  std::vector<br::PhysicalSyntheticRouteSearchTransitionV0> transitions) {
    Path p;
    p.states = std::move(states);
    p.transitions = std::move(transitions);
    p.hop_count = static_cast<std::uint32_t>(p.transitions.size());
    for (const auto& t : p.transitions) {
      if (t.index() == 1) p.wire_length_dbu += std::get<tr::WirePositive>(t).length_dbu;
      if (t.index() >= 2) ++p.via_count;
    }
    return {2, std::move(sink), p.states.size(), std::move(p)};
  }

  Example() {
    r = complete_result(c);
    r.connections = {
        witness(nd::pin_demand_endpoint(1, 0, Pin::A), {a, b, c_}, {tr::WirePositive{200}, tr::ViaLower{"v"}}),
        witness(nd::pin_demand_endpoint(2, 0, Pin::B), {a, b, d}, {tr::WirePositive{200}, tr::WirePositive{200}}),
    };
  }

  std::string merged(rt::PhysicalSyntheticRouteTreeV0* out = nullptr) {
    auto t = rt::materialize_validated(c.problem, c.policy, c.track_graph, r, tree_producer());
    if (t && out) *out = *t;
    return describe(t);
  }
};

TEST(RouteTree, WorkedExample) {
  Example ex;
  Tree tree;
  ASSERT_EQ(ex.merged(&tree), "<ok>");
  ASSERT_EQ(tree.nets.size(), 1u);
  const Net& net = tree.nets[0];
  ASSERT_EQ(net.nodes.size(), 4u);
  EXPECT_EQ(net.nodes[0].state, ex.c_);
  EXPECT_EQ(net.nodes[1].state, ex.a);
  EXPECT_EQ(net.nodes[2].state, ex.b);
  EXPECT_EQ(net.nodes[3].state, ex.d);
  EXPECT_EQ(net.root_node_ordinal, 1u);
  ASSERT_EQ(net.edges.size(), 3u);
  EXPECT_EQ((std::pair{net.edges[0].parent_node_ordinal, net.edges[0].child_node_ordinal}), (std::pair{1u, 2u}));
  EXPECT_EQ((std::pair{net.edges[1].parent_node_ordinal, net.edges[1].child_node_ordinal}), (std::pair{2u, 0u}));
  EXPECT_EQ((std::pair{net.edges[2].parent_node_ordinal, net.edges[2].child_node_ordinal}), (std::pair{2u, 3u}));
  EXPECT_EQ(net.sink_attachments[0].node_ordinal, 0u);
  EXPECT_EQ(net.sink_attachments[1].node_ordinal, 3u);
}

TEST(RouteTree, MergeFailures) {
  {
    Example ex;  // one step with two transitions
    ex.r.connections[1].path.transitions[0] = tr::WirePositive{250};
    EXPECT_EQ(ex.merged(), "WitnessesNotATree(2)");
  }
  {
    Example ex;  // D reached from A directly as well: two parents
    ex.r.connections.push_back(ex.witness(nd::pin_demand_endpoint(3, 0, Pin::B), {ex.a, ex.d}, {tr::WirePositive{400}}));
    EXPECT_EQ(ex.merged(), "WitnessesNotATree(2)");
  }
  {
    Example ex;  // a path that starts elsewhere
    ex.r.connections[1].path.states[0].along_coordinate_dbu = 150;
    EXPECT_EQ(ex.merged(), "WitnessRootMismatch(2)");
  }
  {
    Example ex;  // the first witness without states
    ex.r.connections[0].path = {};
    EXPECT_EQ(ex.merged(), "WitnessesNotATree(2)");
  }
  {
    Example ex;  // a later witness without states
    ex.r.connections[1].path = {};
    EXPECT_EQ(ex.merged(), "WitnessRootMismatch(2)");
  }
  {
    Example ex;  // a path visiting a state twice
    ex.r.connections[1] = ex.witness(nd::pin_demand_endpoint(2, 0, Pin::B), {ex.a, ex.b, ex.a},
                                     {tr::WirePositive{200}, tr::WireNegative{200}});
    EXPECT_EQ(ex.merged(), "WitnessesNotATree(2)");
  }
  {
    Example ex;  // one step with two via rules
    ex.r.connections[1] = ex.witness(nd::pin_demand_endpoint(2, 0, Pin::B), {ex.a, ex.b, ex.c_},
                                     {tr::WirePositive{200}, tr::ViaLower{"w"}});
    EXPECT_EQ(ex.merged(), "WitnessesNotATree(2)");
  }
  {
    Example ex;  // a sink on an inner node: its path is a prefix of another's
    ex.r.connections[1] = ex.witness(nd::pin_demand_endpoint(2, 0, Pin::B), {ex.a, ex.b}, {tr::WirePositive{200}});
    Tree tree;
    ASSERT_EQ(ex.merged(&tree), "<ok>");
    EXPECT_EQ(tree.nets[0].sink_attachments[1].node_ordinal, 2u);
  }
  {
    Example ex;  // one state: driver and sink on the same lattice point
    ex.r.connections.resize(1);
    ex.r.connections[0] = ex.witness(nd::pin_demand_endpoint(1, 0, Pin::A), {ex.a}, {});
    Tree tree;
    ASSERT_EQ(ex.merged(&tree), "<ok>");
    EXPECT_EQ(tree.nets[0].nodes.size(), 1u);
    EXPECT_TRUE(tree.nets[0].edges.empty());
  }
  {
    Example ex;  // witnesses of a net the problem does not list
    ex.r.connections[1].logic_net = 9;
    EXPECT_EQ(ex.merged(), "InputMismatch");
  }
}

Net one_node() {
  Net n;
  n.logic_net = 0;
  n.driver = nd::top_port_endpoint("a", 0);
  n.nodes = {{0, state("m1", 0, 1, 0)}};
  n.sink_attachments = {{nd::pin_demand_endpoint(0, 0, Pin::A), 0}};
  return n;
}

// Root 0 at x=0 with children x=10 (wire) and the m2 via node.
Net small() {
  Net n = one_node();
  n.nodes = {{0, state("m1", 0, 1, 0)}, {1, state("m1", 0, 1, 10)}, {2, state("m2", 1, 0, 5)}};
  n.edges = {{0, 1, tr::WirePositive{10}}, {0, 2, tr::ViaUpper{"v"}}};
  n.sink_attachments = {{nd::top_port_endpoint("y", 0), 2}, {nd::pin_demand_endpoint(0, 0, Pin::A), 1}};
  return n;
}

TEST(RouteTree, NetRulesInOrder) {
  struct Case {
    const char* name;
    Net net;
    std::function<void(Net&)> change;
    std::string expected;
  };
  const Case cases[] = {
      {"one node", one_node(), [](Net&) {}, "<ok>"},
      {"small", small(), [](Net&) {}, "<ok>"},
      {"no sink", one_node(), [](Net& n) { n.sink_attachments.clear(); }, "InvalidTreeShape"},
      {"sink on node 1", one_node(), [](Net& n) { n.sink_attachments[0].node_ordinal = 1; }, "InvalidSinkAttachment"},
      {"root past the nodes", one_node(), [](Net& n) { n.root_node_ordinal = 1; }, "InvalidTreeShape"},
      {"ordinal off its position", small(), [](Net& n) { n.nodes[1].node_ordinal = 2; }, "NodesOutOfOrder"},
      {"equal states", small(), [](Net& n) { n.nodes[1].state = n.nodes[0].state; }, "NodesOutOfOrder"},
      {"layer id text", one_node(), [](Net& n) { n.nodes[0].state.layer_id = "m1\t"; },
       "InvalidIdentifier(nodes.state.layer_id)"},
      {"layer 256", one_node(), [](Net& n) { n.nodes[0].state.layer_ordinal = 256; }, "StateOutOfRange"},
      {"track 2^20", one_node(), [](Net& n) { n.nodes[0].state.track_ordinal = 1 << 20; }, "StateOutOfRange"},
      {"along below -10^15", one_node(), [](Net& n) { n.nodes[0].state.along_coordinate_dbu = -1000000000000001; },
       "StateOutOfRange"},
      {"edges out of order", small(), [](Net& n) { std::swap(n.edges[0], n.edges[1]); }, "EdgesOutOfOrder"},
      {"self edge", small(), [](Net& n) { n.edges[1] = {1, 1, tr::WirePositive{0}}; }, "InvalidEdge"},
      {"length off by one", small(), [](Net& n) { n.edges[0].transition = tr::WirePositive{11}; }, "InvalidEdge"},
      {"wrong direction", small(), [](Net& n) { n.edges[0].transition = tr::WireNegative{10}; }, "InvalidEdge"},
      {"via rule text", small(), [](Net& n) { n.edges[1].transition = tr::ViaUpper{""}; },
       "InvalidIdentifier(edges.transition.via_rule_id)"},
      {"via lower from layer 0", small(), [](Net& n) { n.edges[1].transition = tr::ViaLower{"v"}; }, "InvalidEdge"},
      {"two parents",
       small(),
       [](Net& n) {
         n.edges = {{0, 2, tr::ViaUpper{"v"}}, {1, 2, tr::ViaUpper{"v"}}};
       },
       "InvalidTreeShape"},
      {"a leaf without a sink", small(), [](Net& n) { n.sink_attachments.pop_back(); }, "InvalidSinkAttachment"},
      {"sinks out of order", small(), [](Net& n) { std::swap(n.sink_attachments[0], n.sink_attachments[1]); },
       "SinkAttachmentsOutOfOrder"},
      {"two sinks on one node", small(),
       [](Net& n) { n.sink_attachments.insert(n.sink_attachments.begin(), {nd::top_port_endpoint("x", 0), 2}); },
       "<ok>"},
      {"sink port name", small(), [](Net& n) { n.sink_attachments[0].sink = nd::top_port_endpoint(" y", 0); },
       "InvalidIdentifier(endpoint.port_name)"},
  };
  for (const auto& c : cases) {
    Net n = c.net;
    c.change(n);
    EXPECT_EQ(describe(rt::validate_net_tree(n)), c.expected) << c.name;
  }
}

TEST(RouteTree, DocumentRules) {
  const auto c = chain();
  const Tree base = *Tree::derive(c.problem, c.policy, c.track_graph, complete_result(c), tree_producer());
  auto changed = [&](const std::function<void(Tree&)>& f) {
    Tree t = base;
    f(t);
    return describe(t.validate());
  };
  EXPECT_EQ(changed([](Tree& t) { t.schema = "x"; }), "SchemaMismatch(x)");
  EXPECT_EQ(changed([](Tree& t) { t.producer.id = "x "; }), "InvalidIdentifier(producer.id)");
  EXPECT_EQ(changed([](Tree& t) { t.producer.algorithm_version = "1"; }), "ProducerMismatch");
  EXPECT_EQ(changed([](Tree& t) { t.bounded_route_search_result_sha256[0] = 'G'; }),
            "InvalidSha256(bounded_route_search_result_sha256)");
  EXPECT_EQ(changed([](Tree& t) { t.nets[1].logic_net = 0; }), "NetsOutOfOrder");
  EXPECT_EQ(changed([](Tree& t) { t.nets[0].driver = nd::top_port_endpoint("", 0); }),
            "InvalidIdentifier(endpoint.port_name)");
  EXPECT_EQ(changed([](Tree& t) { t.nets.clear(); }), "<ok>");
  EXPECT_EQ(changed([](Tree& t) { t.nets.assign(65537, t.nets[0]); }), "LimitExceeded");
  Tree invalid = base;
  invalid.schema.clear();
  EXPECT_EQ(describe(invalid.content_sha256()), "SchemaMismatch");
  auto short_net = Tree::read_json(std::string_view(
      R"(["s",["a","b","c","d"],0,"p","q","r","t",[[0,["top_port","a",0],0,[],[]]]])"));
  ASSERT_FALSE(short_net);
  EXPECT_NE(short_net.error().message.find("struct PhysicalSyntheticNetRouteTreeV0 with 6 elements"),
            std::string::npos)
      << short_net.error().message;
}

}  // namespace
