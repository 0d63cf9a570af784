// The nearest-pair clock tree and the alternating stripe plan: worked
// examples, input checks in order, limits and tampering.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "eda_artifacts/physical_pdn_stripe_plan.hpp"
#include "eda_artifacts/physical_single_clock_tree.hpp"

namespace {

using namespace quor_eda_artifacts;
using Tree = PhysicalSyntheticSingleClockTreeV0;
using Terminal = PhysicalSyntheticClockTerminalV0;
using NodeKind = PhysicalSyntheticClockTreeNodeKindV0;
using Edge = PhysicalSyntheticClockTreeEdgeV0;
using Plan = PhysicalSyntheticPdnStripePlanV0;
using PlanInput = PhysicalSyntheticPdnStripePlanInputV0;
using Dir = PhysicalSyntheticPdnStripeDirectionV0;
using Role = PhysicalSyntheticPdnNetRoleV0;

PhysicalSingleClockTreeProducerV0 tree_producer() {
  return {"quor_physical_local_runner", "0.1.0", "bounded_nearest_pair_manhattan_clock_tree", "0"};
}

std::expected<Tree, PhysicalSingleClockTreeError> tree(std::vector<Terminal> sinks, Terminal source = {"s", {5, 5}},
                                                       std::string clock = "clk") {
  return Tree::derive(std::move(clock), std::move(source), std::move(sinks), tree_producer());
}

template <class T, class E>
std::string describe(const std::expected<T, E>& r) {
  return r ? "<ok>" : r.error().message();
}

TEST(PhysicalSingleClockTree, WorkedExample) {
  auto t = tree({{"c", {0, 10}}, {"a", {0, 0}}, {"b", {10, 0}}});
  ASSERT_TRUE(t) << t.error().message();
  ASSERT_EQ(t->nodes.size(), 6u);
  EXPECT_EQ(t->nodes[3], (PhysicalSyntheticClockTreeNodeV0{3, NodeKind::Branch, std::nullopt, {5, 0}}));
  EXPECT_EQ(t->nodes[4].point, (DbuPointV0{2, 5}));
  EXPECT_EQ(t->nodes[5], (PhysicalSyntheticClockTreeNodeV0{5, NodeKind::Source, "s", {5, 5}}));
  const std::vector<Edge> edges = {
      {3, 0, std::nullopt, 5}, {3, 1, std::nullopt, 5}, {4, 2, DbuPointV0{0, 5}, 7},
      {4, 3, DbuPointV0{5, 5}, 8}, {5, 4, std::nullopt, 3},
  };
  EXPECT_EQ(t->edges, edges);
  EXPECT_EQ(t->root_node_ordinal, 5u);
  EXPECT_EQ(t->total_tree_edge_length_dbu, 28u);
  EXPECT_EQ(t->min_source_to_sink_length_dbu, 10u);
  EXPECT_EQ(t->max_source_to_sink_length_dbu, 16u);
  EXPECT_EQ(t->geometric_skew_dbu, 6u);
  auto bytes = t->canonical_json_bytes();
  ASSERT_TRUE(bytes);
  EXPECT_NE(bytes->find(R"({"node_ordinal":3,"kind":"branch","terminal_id":null,"point":{"x":5,"y":0}})"),
            std::string::npos);
  EXPECT_NE(bytes->find(R"({"parent_node_ordinal":3,"child_node_ordinal":0,"bend":null,"manhattan_length_dbu":5})"),
            std::string::npos);
  EXPECT_NE(bytes->find(R"("bend":{"x":0,"y":5})"), std::string::npos);
  // Sinks in any order give the same bytes.
  auto again = tree({{"a", {0, 0}}, {"b", {10, 0}}, {"c", {0, 10}}});
  EXPECT_EQ(*again->canonical_json_bytes(), *bytes);
  EXPECT_EQ(*again->content_sha256(), quor_base::hash::sha256_hex(*bytes));
}

TEST(PhysicalSingleClockTree, SmallTreesAndFlooredBranchPoints) {
  auto one = tree({{"k", {0, 0}}}, {"s", {3, 4}});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->nodes.size(), 2u);
  EXPECT_EQ(one->edges, (std::vector<Edge>{{1, 0, DbuPointV0{0, 4}, 7}}));
  EXPECT_EQ(one->root_node_ordinal, 1u);
  EXPECT_EQ(one->total_tree_edge_length_dbu, 7u);
  EXPECT_EQ(one->geometric_skew_dbu, 0u);
  auto at_source = tree({{"k", {3, 4}}}, {"s", {3, 4}});
  EXPECT_EQ(at_source->edges, (std::vector<Edge>{{1, 0, std::nullopt, 0}}));
  EXPECT_EQ(at_source->max_source_to_sink_length_dbu, 0u);
  auto same_point = tree({{"p", {7, 7}}, {"q", {7, 7}}});
  EXPECT_EQ(same_point->nodes[2].point, (DbuPointV0{7, 7}));
  EXPECT_EQ(same_point->edges[0], (Edge{2, 0, std::nullopt, 0}));
  struct Floor {
    std::int64_t a, b, mid;
  };
  for (const Floor& f : std::vector<Floor>{{-3, 0, -2}, {-1, 0, -1}, {1, 2, 1}}) {
    auto t = tree({{"a", {f.a, 0}}, {"b", {f.b, 0}}});
    EXPECT_EQ(t->nodes[2].point.x, f.mid);
  }
  // Equal distances: the pair met first is joined first.
  auto ties = tree({{"a", {0, 0}}, {"b", {2, 0}}, {"c", {1, 1}}});
  ASSERT_TRUE(ties);
  EXPECT_EQ(ties->nodes[3].point, (DbuPointV0{1, 0}));
  EXPECT_EQ(ties->nodes[4].point, (DbuPointV0{1, 0}));
  EXPECT_EQ(ties->edges[2], (Edge{4, 2, std::nullopt, 1}));
  EXPECT_EQ(ties->edges[3], (Edge{4, 3, std::nullopt, 0}));
}

TEST(PhysicalSingleClockTree, InputChecksInOrder) {
  constexpr std::int64_t B = 1000000000000000;
  struct Case {
    const char* name;
    std::function<void(std::string&, Terminal&, std::vector<Terminal>&, PhysicalSingleClockTreeProducerV0&)> edit;
    std::string expected;
  };
  std::vector<Terminal> many;
  for (int i = 0; i < 257; ++i) {
    char id[8];
    std::snprintf(id, sizeof id, "k%03d", i);
    many.push_back({id, {i, -i}});
  }
  const std::vector<Case> cases = {
      {"clock id of 128 bytes", [](auto& c, auto&, auto&, auto&) { c = std::string(128, 'c'); }, "<ok>"},
      {"clock id of 129 bytes", [](auto& c, auto&, auto&, auto&) { c = std::string(129, 'c'); },
       "InvalidField(clock_id)"},
      {"empty clock id", [](auto& c, auto&, auto&, auto&) { c = ""; }, "InvalidField(clock_id)"},
      {"non-ASCII clock id", [](auto& c, auto&, auto&, auto&) { c = "\xc3\xa9"; }, "InvalidField(clock_id)"},
      {"producer version", [](auto&, auto&, auto&, auto& p) { p.version = "v 1"; }, "InvalidField(producer.version)"},
      {"algorithm version 1", [](auto&, auto&, auto&, auto& p) { p.algorithm_version = "1"; }, "ProducerMismatch"},
      {"algorithm id with a space", [](auto&, auto&, auto&, auto& p) { p.algorithm_id += " "; },
       "ProducerMismatch"},
      {"source id", [](auto&, auto& s, auto&, auto&) { s.terminal_id = "s+"; }, "InvalidField(source)"},
      {"source at the bound", [&](auto&, auto& s, auto&, auto&) { s.point = {B, -B}; }, "<ok>"},
      {"source beyond the bound", [&](auto&, auto& s, auto&, auto&) { s.point.y = B + 1; },
       "CoordinateOutOfRange(source)"},
      {"no sink", [](auto&, auto&, auto& k, auto&) { k.clear(); }, "EmptySinks"},
      {"256 sinks", [&](auto&, auto&, auto& k, auto&) { k.assign(many.begin(), many.begin() + 256); }, "<ok>"},
      {"257 sinks", [&](auto&, auto&, auto& k, auto&) { k = many; }, "TooManySinks"},
      {"sink id", [](auto&, auto&, auto& k, auto&) { k[0].terminal_id = ""; }, "InvalidField(sink)"},
      {"most negative coordinate",
       [](auto&, auto&, auto& k, auto&) { k[0].point.x = std::numeric_limits<std::int64_t>::min(); },
       "CoordinateOutOfRange(sink)"},
      {"a sink named like the source", [](auto&, auto&, auto& k, auto&) { k[1].terminal_id = "s"; },
       "DuplicateTerminalId(s)"},
      {"two clashes report the smallest id",
       [](auto&, auto&, auto& k, auto&) {
         k.push_back({"s", {0, 0}});
         k.push_back({"a", {1, 1}});
       },
       "DuplicateTerminalId(a)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string clock = "clk";
    Terminal source{"s", {0, 0}};
    std::vector<Terminal> sinks{{"a", {0, 0}}, {"b", {4, 4}}};
    auto p = tree_producer();
    c.edit(clock, source, sinks, p);
    EXPECT_EQ(describe(Tree::derive(clock, source, sinks, p)), c.expected);
  }
}

TEST(PhysicalSingleClockTree, TamperingFailsValidation) {
  auto t = *tree({{"c", {0, 10}}, {"a", {0, 0}}, {"b", {10, 0}}});
  struct Case {
    const char* name;
    std::function<void(Tree&)> edit;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"the skew", [](Tree& x) { x.geometric_skew_dbu = 5; }, "DerivationMismatch"},
      {"a bend removed", [](Tree& x) { x.edges[2].bend.reset(); }, "DerivationMismatch"},
      {"an edge moved", [](Tree& x) { x.edges[4].child_node_ordinal = 3; }, "DerivationMismatch"},
      {"sinks out of order", [](Tree& x) { std::swap(x.sinks[0], x.sinks[1]); }, "UnsortedSinks"},
      {"the schema", [](Tree& x) { x.schema = ""; }, "SchemaMismatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto x = t;
    c.edit(x);
    auto v = x.validate();
    EXPECT_EQ(v ? std::string("<ok>") : v.error().message(), c.expected);
    EXPECT_FALSE(x.canonical_json_bytes());
    EXPECT_FALSE(x.content_sha256());
  }
  // Edges that are no tree.
  using physical_single_clock_tree::source_to_sink_distances;
  EXPECT_EQ(describe(source_to_sink_distances(2, 2, 3, {{2, 0, std::nullopt, 1}})), "DerivationMismatch");
  EXPECT_EQ(describe(source_to_sink_distances(2, 2, 3, {{2, 0, std::nullopt, 1}, {2, 1, std::nullopt, 1}, {2, 1, std::nullopt, 1}})),
            "DerivationMismatch");
  EXPECT_EQ(describe(source_to_sink_distances(2, 2, 3, {{2, 7, std::nullopt, 1}})), "ArithmeticOverflow");
  auto fine = source_to_sink_distances(2, 2, 3, {{2, 0, std::nullopt, 1}, {2, 1, std::nullopt, 4}});
  ASSERT_TRUE(fine);
  EXPECT_EQ(*fine, (std::vector<std::uint64_t>{1, 4}));
}

PhysicalPdnStripePlanProducerV0 plan_producer() {
  return {"quor_physical_local_runner", "0.1.0", "bounded_alternating_core_stripes", "0"};
}

PlanInput plan_input() {
  return {{0, 0, 100, 50}, 2, Dir::Horizontal, 4, 10, 3, Role::Power, "PWR", "GND"};
}

TEST(PhysicalPdnStripePlan, WorkedExample) {
  auto p = Plan::derive(plan_input(), plan_producer());
  ASSERT_TRUE(p) << p.error().message();
  ASSERT_EQ(p->stripes.size(), 5u);
  EXPECT_EQ(p->stripes[1], (PhysicalSyntheticPdnStripeV0{1, Role::Ground, "GND", 2, {0, 13, 100, 17}}));
  EXPECT_EQ(p->stripes[4].bounds, (DbuRectV0{0, 43, 100, 47}));
  EXPECT_EQ(p->power_stripe_count, 3u);
  EXPECT_EQ(p->ground_stripe_count, 2u);
  EXPECT_EQ(p->covered_cross_axis_dbu, 20u);
  EXPECT_EQ(p->total_stripe_length_dbu, 500u);
  EXPECT_EQ(*p->canonical_json_bytes(),
            R"({"schema":"physical-synthetic-pdn-stripe-plan.v0","producer":{"id":"quor_physical_local_runner","version":"0.1.0","algorithm_id":"bounded_alternating_core_stripes","algorithm_version":"0"},)"
            R"("input":{"core":{"x_min":0,"y_min":0,"x_max":100,"y_max":50},"layer_ordinal":2,"direction":"horizontal","stripe_width_dbu":4,"stripe_pitch_dbu":10,"first_stripe_offset_dbu":3,"first_net_role":"power","power_net_id":"PWR","ground_net_id":"GND"},)"
            R"("stripes":[{"stripe_ordinal":0,"net_role":"power","net_id":"PWR","layer_ordinal":2,"bounds":{"x_min":0,"y_min":3,"x_max":100,"y_max":7}},)"
            R"({"stripe_ordinal":1,"net_role":"ground","net_id":"GND","layer_ordinal":2,"bounds":{"x_min":0,"y_min":13,"x_max":100,"y_max":17}},)"
            R"({"stripe_ordinal":2,"net_role":"power","net_id":"PWR","layer_ordinal":2,"bounds":{"x_min":0,"y_min":23,"x_max":100,"y_max":27}},)"
            R"({"stripe_ordinal":3,"net_role":"ground","net_id":"GND","layer_ordinal":2,"bounds":{"x_min":0,"y_min":33,"x_max":100,"y_max":37}},)"
            R"({"stripe_ordinal":4,"net_role":"power","net_id":"PWR","layer_ordinal":2,"bounds":{"x_min":0,"y_min":43,"x_max":100,"y_max":47}}],)"
            R"("power_stripe_count":3,"ground_stripe_count":2,"covered_cross_axis_dbu":20,"total_stripe_length_dbu":500})");
  auto vertical = plan_input();
  vertical.direction = Dir::Vertical;
  vertical.core = {0, 0, 50, 100};
  auto v = Plan::derive(vertical, plan_producer());
  ASSERT_TRUE(v);
  EXPECT_EQ(v->stripes[1].bounds, (DbuRectV0{13, 0, 17, 100}));
  EXPECT_EQ(v->total_stripe_length_dbu, 500u);
}

TEST(PhysicalPdnStripePlan, LayoutCasesAndChecksInOrder) {
  struct Case {
    const char* name;
    std::function<void(PlanInput&, PhysicalPdnStripePlanProducerV0&)> edit;
    std::string expected;
    std::size_t stripes = 0;
  };
  constexpr std::int64_t B = 1000000000000000;
  const std::vector<Case> cases = {
      {"a stripe ending on the edge", [](auto& in, auto&) { in.first_stripe_offset_dbu = 6; }, "<ok>", 5},
      {"touching stripes", [](auto& in, auto&) { in.stripe_width_dbu = 10; in.first_stripe_offset_dbu = 0; }, "<ok>", 5},
      {"no stripe fits",
       [](auto& in, auto&) {
         in.core.y_max = 10;
         in.first_stripe_offset_dbu = 8;
       },
       "NoStripeFits"},
      {"exactly 4096 stripes",
       [](auto& in, auto&) {
         in.core.y_max = 4096;
         in.stripe_width_dbu = 1;
         in.stripe_pitch_dbu = 1;
         in.first_stripe_offset_dbu = 0;
       },
       "<ok>", 4096},
      {"a 4097th stripe",
       [](auto& in, auto&) {
         in.core.y_max = 4097;
         in.stripe_width_dbu = 1;
         in.stripe_pitch_dbu = 1;
         in.first_stripe_offset_dbu = 0;
       },
       "TooManyStripes"},
      {"zero width", [](auto& in, auto&) { in.stripe_width_dbu = 0; }, "InvalidStripeGeometry"},
      {"width above the pitch", [](auto& in, auto&) { in.stripe_width_dbu = 11; }, "InvalidStripeGeometry"},
      {"pitch beyond 10^15", [](auto& in, auto&) { in.stripe_pitch_dbu = 1000000000000001; }, "InvalidStripeGeometry"},
      {"pitch of 10^15", [](auto& in, auto&) { in.stripe_pitch_dbu = 1000000000000000; }, "<ok>", 1},
      {"offset equal to the pitch", [](auto& in, auto&) { in.first_stripe_offset_dbu = 10; }, "InvalidStripeGeometry"},
      {"flat core", [](auto& in, auto&) { in.core.x_max = 0; }, "InvalidCore"},
      {"core beyond the bound", [&](auto& in, auto&) { in.core.x_max = B + 1; }, "InvalidCore"},
      {"core at the bound",
       [&](auto& in, auto&) {
         in.core = {-B, -B, B, B};
         in.stripe_pitch_dbu = B;
       },
       "<ok>", 2},
      {"equal nets", [](auto& in, auto&) { in.ground_net_id = "PWR"; }, "DuplicateNetId"},
      {"empty power net", [](auto& in, auto&) { in.power_net_id = ""; }, "InvalidField(power_net_id)"},
      {"129-byte ground net", [](auto& in, auto&) { in.ground_net_id = std::string(129, 'g'); },
       "InvalidField(ground_net_id)"},
      {"producer before nets", [](auto& in, auto& p) { in.power_net_id = ""; p.algorithm_version = "00"; },
       "ProducerMismatch"},
      {"layer 65535", [](auto& in, auto&) { in.layer_ordinal = 65535; }, "<ok>", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto in = plan_input();
    auto p = plan_producer();
    c.edit(in, p);
    auto plan = Plan::derive(in, p);
    EXPECT_EQ(describe(plan), c.expected);
    if (plan) EXPECT_EQ(plan->stripes.size(), c.stripes);
  }
  auto ground_first = plan_input();
  ground_first.first_net_role = Role::Ground;
  auto g = Plan::derive(ground_first, plan_producer());
  EXPECT_EQ(g->ground_stripe_count, 3u);
  EXPECT_EQ(g->stripes[0].net_id, "GND");
}

TEST(PhysicalPdnStripePlan, TamperingAndReading) {
  auto p = *Plan::derive(plan_input(), plan_producer());
  for (auto edit : std::vector<std::function<void(Plan&)>>{
           [](Plan& x) { x.power_stripe_count = 2; },
           [](Plan& x) { x.stripes[1].net_id = "PWR"; },
           [](Plan& x) { x.stripes.pop_back(); },
       }) {
    auto x = p;
    edit(x);
    EXPECT_EQ(x.validate().error().kind, PhysicalPdnStripePlanErrorKind::DerivationMismatch);
    EXPECT_FALSE(x.canonical_json_bytes());
  }
  auto read = PlanInput::read_json(R"([[0,0,100,50],2,{"horizontal":null},4,10,3,"power","PWR","GND"])");
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, plan_input());
  EXPECT_EQ(PlanInput::read_json(R"([[0,0,1,1],65536,"vertical",1,1,0,"power","a","b"])").error().message,
            "invalid value: integer `65536`, expected u16");
  EXPECT_EQ(PlanInput::read_json(R"([[0,0,1,1],1,"diagonal",1,1,0,"power","a","b"])").error().message,
            "unknown variant `diagonal`, expected `horizontal` or `vertical`");
  EXPECT_EQ(PlanInput::read_json(R"([[0,0,1,1],1,"vertical",1,1,0])").error().message,
            "invalid length 6, expected struct PhysicalSyntheticPdnStripePlanInputV0 with 9 elements");
}

}  // namespace
