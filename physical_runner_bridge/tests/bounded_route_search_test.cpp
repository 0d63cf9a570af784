#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "eda_artifacts/tests/route_graph_fixture.hpp"
#include "physical_runner_bridge/bounded_route_search.hpp"
#include "physical_runner_bridge/bounded_route_search_job.hpp"

namespace ec = quor_engine_contracts;
namespace br = quor_physical_runner_bridge;
namespace fx = route_graph_fixture;
namespace bs = br::bounded_route_search;
namespace brs = quor_eda_artifacts::physical_bounded_route_search_result;
namespace reason = brs::incomplete_reason;
namespace lir = quor_eda_artifacts::layout_ir;

namespace {

brs::PhysicalBoundedRouteSearchProducerV0 producer() {
  return {"quor_physical_bounded_route_search", "0.1.0", "bounded_synthetic_track_lattice_search", "0"};
}

// The chain's three search inputs; `with_budget` re-derives the policy after
// the problem changed.
struct Inputs {
  fx::Chain c = fx::chain();

  void with_budget(std::uint64_t frontier, std::uint64_t per_connection, std::uint64_t total = 8388608) {
    c.policy = fx::checked(fx::po::PhysicalSyntheticRouteSearchPolicyV0::derive(
                               c.problem, fx::po::materialization_producer(), {frontier, per_connection, total}),
                           "policy");
  }
  void rebudget() { with_budget(262144, 1048576); }

  auto search() const { return bs::execute_bounded_route_search(c.problem, c.policy, c.track_graph, producer()); }
};

const brs::PhysicalBoundedRouteSearchFailureV0* failure_of(const brs::PhysicalSyntheticBoundedRouteSearchResultV0& r) {
  const auto* incomplete = std::get_if<brs::search_status::Incomplete>(&r.status);
  return incomplete ? &incomplete->failure : nullptr;
}

lir::LayoutBlockageV0 blockage(std::string id, lir::DbuRectV0 bounds) {
  return {std::move(id), lir::LayoutBlockageKindV0::Routing, bounds};
}

}  // namespace

// Net 0 runs from the pad on m1 (y = 400, x 100..104) to the pin on m1
// (y = 150, x = 100): up to the m2 track at x = 100, 250 down it, and down
// again; 50 wire steps of 5 between the alternating m1 and m3 crossings.
TEST(BoundedRouteSearch, RoutesEveryConnectionOfTheChainAlongShortestPaths) {
  const Inputs in;
  auto r = in.search();
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_TRUE(r->is_complete());
  ASSERT_EQ(r->connections.size(), 4u);
  const auto& net0 = r->connections[0].path;
  EXPECT_EQ(net0.wire_length_dbu, 250u);
  EXPECT_EQ(net0.via_count, 2u);
  EXPECT_EQ(net0.hop_count, 52u);
  EXPECT_EQ(net0.states.front(), (brs::PhysicalSyntheticRouteSearchStateV0{"m1", 0, 40, 100}));
  EXPECT_EQ(net0.states[1], (brs::PhysicalSyntheticRouteSearchStateV0{"m2", 1, 20, 400}));
  EXPECT_EQ(net0.states.back(), (brs::PhysicalSyntheticRouteSearchStateV0{"m1", 0, 15, 100}));
  EXPECT_EQ(net0.transitions.front(), brs::PhysicalSyntheticRouteSearchTransitionV0{brs::route_search_transition::ViaUpper{"v12"}});
  EXPECT_EQ(net0.transitions[1], brs::PhysicalSyntheticRouteSearchTransitionV0{brs::route_search_transition::WireNegative{5}});
  std::uint64_t total = 0;
  for (const auto& w : r->connections) total += w.expanded_states;
  EXPECT_EQ(r->total_expanded_states, total);

  // Byte-identical on every run.
  auto again = in.search();
  ASSERT_TRUE(again);
  EXPECT_EQ(*again->canonical_json_bytes(), *r->canonical_json_bytes());
}

TEST(BoundedRouteSearch, IncompleteOutcomes) {
  struct Case {
    const char* name;
    std::function<void(Inputs&)> change;
    std::optional<brs::PhysicalBoundedRouteSearchIncompleteReasonV0> reason;  // none: complete
    std::size_t witnesses;
    std::optional<std::uint64_t> total;
  };
  const std::vector<Case> cases = {
      {"no commodities",
       [](Inputs& in) {
         in.c.problem.commodities.clear();
         in.rebudget();
       },
       std::nullopt, 0, 0},
      {"every seed in a blockage",
       [](Inputs& in) {
         in.c.problem.routing_blockages.insert(in.c.problem.routing_blockages.begin(),
                                               blockage("cover", {100, 395, 104, 405}));
         in.rebudget();
       },
       reason::NoPathUnderSyntheticTopology{}, 0, 0},
      {"frontier below the seed count", [](Inputs& in) { in.with_budget(1, 1048576); },
       reason::FrontierBudgetExceeded{1}, 0, 0},
      {"connection budget", [](Inputs& in) { in.with_budget(262144, 5); }, reason::ConnectionExpansionBudgetExceeded{5},
       0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Inputs in;
    c.change(in);
    auto r = in.search();
    ASSERT_TRUE(r) << r.error().text << (r.error().result ? r.error().result->message() : "");
    if (c.reason) {
      const auto* f = failure_of(*r);
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->reason, *c.reason);
      EXPECT_EQ(f->logic_net, in.c.problem.commodities[0].logic_net);
      EXPECT_EQ(f->sink, in.c.problem.commodities[0].sinks[0].endpoint);
    } else {
      EXPECT_TRUE(r->is_complete());
    }
    EXPECT_EQ(r->connections.size(), c.witnesses);
    if (c.total) EXPECT_EQ(r->total_expanded_states, *c.total);
  }
}

// The goal test comes before the budget test: a budget of exactly the first
// connection's expansions still routes it; the next one stops, and the
// witness found before stays.
TEST(BoundedRouteSearch, GoalOnTheLastAllowedExpansionIsAWitness) {
  Inputs in;
  auto full = in.search();
  ASSERT_TRUE(full);
  const std::uint64_t first = full->connections[0].expanded_states;
  ASSERT_GT(full->connections[1].expanded_states, first);
  in.with_budget(262144, first);
  auto r = in.search();
  ASSERT_TRUE(r);
  ASSERT_EQ(r->connections.size(), 1u);
  EXPECT_EQ(r->connections[0], full->connections[0]);
  const auto* f = failure_of(*r);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->logic_net, in.c.problem.commodities[1].logic_net);
  EXPECT_EQ(f->reason, brs::PhysicalBoundedRouteSearchIncompleteReasonV0{reason::ConnectionExpansionBudgetExceeded{first}});
  EXPECT_EQ(r->total_expanded_states, 2 * first);
}

TEST(BoundedRouteSearch, PreconditionsRefuseInputsThatDoNotBelongTogether) {
  using K = bs::PhysicalBoundedRouteSearchExecutionErrorKind;
  {
    Inputs in;
    in.c.policy.work_budget.max_frontier_states = 0;
    auto r = in.search();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, K::Policy);
  }
  {
    Inputs in;
    in.c.problem.deterministic_seed = 8;
    in.rebudget();
    auto r = in.search();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, K::InputMismatch);
  }
  {
    Inputs in;
    in.c.problem.route_demand_track_graph_sha256 = std::string(64, 'a');
    in.rebudget();
    auto r = in.search();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, K::InputMismatch);
  }
}

TEST(BoundedRouteSearch, FrontierPopsByCostThenLayerTrackAndSignedAlong) {
  bs::Frontier f;
  const std::vector<bs::FrontierEntry> pushed = {
      {{10, 0, 0}, {0, 0, 0}}, {{5, 1, 0}, {2, 0, 0}}, {{5, 0, 2}, {1, 3, 7}},  {{5, 0, 2}, {1, 3, -7}},
      {{5, 0, 2}, {1, 2, 9}},  {{5, 0, 1}, {9, 9, 9}}, {{5, 0, 2}, {0, 99, 99}},
  };
  for (const auto& e : pushed) f.push(e);
  std::vector<bs::FrontierEntry> popped;
  while (!f.empty()) popped.push_back(f.pop());
  const std::vector<bs::FrontierEntry> want = {
      {{5, 0, 1}, {9, 9, 9}}, {{5, 0, 2}, {0, 99, 99}}, {{5, 0, 2}, {1, 2, 9}}, {{5, 0, 2}, {1, 3, -7}},
      {{5, 0, 2}, {1, 3, 7}}, {{5, 1, 0}, {2, 0, 0}},   {{10, 0, 0}, {0, 0, 0}},
  };
  EXPECT_EQ(popped, want);
}

// relax keeps the first predecessor at a cost; stale entries count towards
// the frontier bound.
TEST(BoundedRouteSearch, RelaxImprovesOnlyOnAStrictlySmallerCost) {
  bs::Frontier f;
  bs::ReachedMap reached;
  const bs::StateKey to{0, 1, 5};
  const bs::Step step{bs::StepKind::WirePositive, 5, 0};
  EXPECT_EQ(bs::relax(to, {0, 1, 0}, step, {5, 0, 1}, 2, f, reached), bs::RelaxOutcome::Continue);
  EXPECT_EQ(bs::relax(to, {0, 1, 10}, step, {5, 0, 1}, 2, f, reached), bs::RelaxOutcome::Continue);
  EXPECT_EQ(reached.find(to)->predecessor->first, (bs::StateKey{0, 1, 0}));
  EXPECT_EQ(f.size(), 1u);
  EXPECT_EQ(bs::relax(to, {1, 0, 5}, step, {4, 0, 0}, 2, f, reached), bs::RelaxOutcome::Continue);
  EXPECT_EQ(reached.find(to)->predecessor->first, (bs::StateKey{1, 0, 5}));
  EXPECT_EQ(f.size(), 2u);  // the old entry stays, stale
  EXPECT_EQ(bs::relax(to, {1, 0, 5}, step, {3, 0, 0}, 2, f, reached), bs::RelaxOutcome::FrontierBudgetExceeded);
  EXPECT_EQ(reached.find(to)->cost, (bs::PathCost{4, 0, 0}));
}

TEST(BoundedRouteSearch, ViaDestinationKeepsThePoint) {
  const Inputs in;
  const auto& g = in.c.track_graph;  // m1 horizontal pitch 10; m2 vertical pitch 5; m3 horizontal origin 5 pitch 10
  const bs::Layers layers(g.track_patterns);
  // (m1, track 40 at y = 400, x = 100) up to m2 track 20 (x = 100) at y = 400.
  EXPECT_EQ(bs::via_destination(layers, {0, 40, 100}, g.via_edges[0], false), (bs::StateKey{1, 20, 400}));
  // x = 102 is between m2 tracks.
  EXPECT_EQ(bs::via_destination(layers, {0, 40, 102}, g.via_edges[0], false), std::nullopt);
  // (m2, track 20 at x = 100, y = 400) up to m3: y = 400 is no m3 track (5, 15, ...).
  EXPECT_EQ(bs::via_destination(layers, {1, 20, 400}, g.via_edges[1], false), std::nullopt);
  EXPECT_EQ(bs::via_destination(layers, {1, 20, 395}, g.via_edges[1], false), (bs::StateKey{2, 39, 100}));
  // Below the origin, and past the last track.
  EXPECT_EQ(bs::via_destination(layers, {1, 20, 0}, g.via_edges[1], false), std::nullopt);
  EXPECT_EQ(bs::via_destination(layers, {0, 3, 1000}, g.via_edges[0], false), std::nullopt);
}

TEST(BoundedRouteSearch, WireBlockedUsesClosedBounds) {
  const Inputs in;
  const bs::Layers layers(in.c.track_graph.track_patterns);
  const bs::BlockageIndex none(std::vector<lir::LayoutBlockageV0>{});
  EXPECT_FALSE(bs::wire_blocked(none, layers, {0, 40, 100}, {0, 40, 200}));
  const bs::BlockageIndex index(std::vector<lir::LayoutBlockageV0>{blockage("b", {200, 390, 210, 400})});
  // m1 track 40 at y = 400 from x = 100: touching x = 200 blocks; 199 is free.
  EXPECT_TRUE(bs::wire_blocked(index, layers, {0, 40, 100}, {0, 40, 200}));
  EXPECT_FALSE(bs::wire_blocked(index, layers, {0, 40, 100}, {0, 40, 199}));
  EXPECT_TRUE(bs::wire_blocked(index, layers, {0, 40, 300}, {0, 40, 205}));
  // m2 track 40 at x = 200 from y = 500 down to y = 400: touches the top edge.
  EXPECT_TRUE(bs::wire_blocked(index, layers, {1, 40, 500}, {1, 40, 400}));
  EXPECT_FALSE(bs::wire_blocked(index, layers, {1, 40, 500}, {1, 40, 401}));
}

TEST(BoundedRouteSearch, ParallelViaEdgeStopsBeforeAnySearch) {
  Inputs in;
  in.c.track_graph.track_patterns[2].preferred_direction = lir::RoutingDirectionV0::Vertical;
  auto graph_sha = in.c.track_graph.content_sha256();
  ASSERT_TRUE(graph_sha);
  in.c.problem.route_demand_track_graph_sha256 = *graph_sha;
  in.rebudget();
  auto r = in.search();
  ASSERT_TRUE(r) << r.error().text << (r.error().result ? r.error().result->message() : "");
  const auto* f = failure_of(*r);
  ASSERT_NE(f, nullptr);
  const brs::PhysicalBoundedRouteSearchIncompleteReasonV0 parallel = reason::UnsupportedParallelViaTransition{1, 2};
  EXPECT_EQ(f->reason, parallel);
  EXPECT_EQ(f->logic_net, in.c.problem.commodities[0].logic_net);
  EXPECT_EQ(r->total_expanded_states, 0u);
  EXPECT_TRUE(r->connections.empty());
}

namespace {

template <class T>
std::string bytes_of(const T& doc) {
  auto b = doc.canonical_json_bytes();
  EXPECT_TRUE(b);
  return b ? *b : std::string{};
}

ec::EngineJobV1 search_job(const std::string& problem, const std::string& policy, const std::string& graph) {
  ec::EngineJobV1 j;
  j.schema = std::string(ec::kEngineJobSchema);
  j.job_id = "job-1";
  j.operation = br::bounded_route_search_job::physical_bounded_route_search_operation_v0();
  j.execution_placement = ec::ExecutionPlacementV1::Local;
  j.device_preference = {ec::DeviceClassV1::Cpu, ec::DeviceFallbackPolicyV1::Deny};
  j.resources = {1, 536870912, 0, 0, 60000};
  j.inputs = {{"p", "route_search_problem", "physical-synthetic-route-search-problem.v0", "workspace://inputs/p.json",
               br::sha256_hex(problem)},
              {"q", "route_search_policy", "physical-synthetic-route-search-policy.v0", "workspace://inputs/q.json",
               br::sha256_hex(policy)},
              {"g", "route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0",
               "workspace://inputs/g.json", br::sha256_hex(graph)}};
  j.cancellation = {"cancel-1", std::nullopt};
  return j;
}

}  // namespace

TEST(BoundedRouteSearchStage, ReturnsTheCanonicalResultWithItsIdentity) {
  const Inputs in;
  const std::string problem = bytes_of(in.c.problem);
  const std::string policy = bytes_of(in.c.policy);
  const std::string graph = bytes_of(in.c.track_graph);
  auto out = br::bounded_route_search_job::execute_physical_bounded_route_search_job(search_job(problem, policy, graph),
                                                                                     problem, policy, graph);
  ASSERT_TRUE(out);
  auto direct = in.search();
  ASSERT_TRUE(direct);
  EXPECT_EQ(out->bytes, bytes_of(*direct));
  EXPECT_EQ(out->sha256, br::sha256_hex(out->bytes));
  EXPECT_EQ(out->artifact_id, "physical-bounded-route-search-result");
  EXPECT_EQ(out->role, "route_search_result");
  EXPECT_EQ(out->artifact_schema, "physical-synthetic-bounded-route-search-result.v0");
  EXPECT_EQ(out->numeric_policy_id, "physical-bounded-synthetic-track-lattice-search-exact.v0");
}

TEST(BoundedRouteSearchStage, RefusesInOrder) {
  using K = br::bounded_route_search_job::PhysicalBoundedRouteSearchJobError::Kind;
  const Inputs in;
  const std::string problem = bytes_of(in.c.problem);
  const std::string policy = bytes_of(in.c.policy);
  const std::string graph = bytes_of(in.c.track_graph);
  auto foreign = in.c.policy;
  foreign.route_search_problem_sha256 = std::string(64, 'b');
  const std::string foreign_policy = quor_json::to_compact(foreign);
  auto bad_graph = in.c.track_graph;
  bad_graph.schema = "physical-synthetic-route-demand-track-graph.v9";
  const std::string invalid_graph = quor_json::to_compact(bad_graph);
  const std::string spaced_graph = " " + graph;

  struct Case {
    const char* name;
    std::string problem, policy, graph;
    K kind;
  };
  const std::vector<Case> cases = {
      {"an empty input", "", policy, graph, K::InputSize},
      {"malformed problem, policy digest checked first", "{", policy, graph, K::InputDigest},
      {"malformed problem", "{", policy, graph, K::MalformedInput},
      {"the policy of another problem", problem, foreign_policy, graph, K::PolicyInput},
      {"a policy with a blank", problem, " " + policy, graph, K::NoncanonicalInput},
      {"an invalid graph", problem, policy, invalid_graph, K::GraphInput},
      {"a graph with a blank", problem, policy, spaced_graph, K::NoncanonicalInput},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ec::EngineJobV1 job = search_job(c.problem, c.policy, c.graph);
    if (std::string_view(c.name).starts_with("malformed problem, policy")) job.inputs[1].sha256 = std::string(64, 'c');
    auto r = br::bounded_route_search_job::execute_physical_bounded_route_search_job(job, c.problem, c.policy, c.graph);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, c.kind);
  }
}

// The index answers as a scan of every closed rectangle would.
TEST(BoundedRouteSearch, BlockageIndexAgreesWithAScan) {
  std::vector<lir::LayoutBlockageV0> blockages;
  std::uint64_t seed = 12345;
  auto next = [&seed](std::int64_t range) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::int64_t>((seed >> 33) % static_cast<std::uint64_t>(range));
  };
  for (int i = 0; i < 300; ++i) {
    const std::int64_t x = next(1000) - 500;
    const std::int64_t y = next(1000) - 500;
    blockages.push_back(blockage("b" + std::to_string(i), {x, y, x + 1 + next(40), y + 1 + next(40)}));
  }
  const bs::BlockageIndex index(blockages);
  for (int q = 0; q < 3000; ++q) {
    const std::int64_t x0 = next(1100) - 550;
    const std::int64_t y0 = next(1100) - 550;
    const bool horizontal = q % 2 == 0;
    const std::int64_t x1 = horizontal ? x0 + next(60) : x0;
    const std::int64_t y1 = horizontal ? y0 : y0 + next(60);
    bool scan = false;
    for (const auto& b : blockages) {
      const auto& r = b.bounds;
      scan = scan || (r.x_min <= x1 && x0 <= r.x_max && r.y_min <= y1 && y0 <= r.y_max);
    }
    ASSERT_EQ(index.meets(x0, y0, x1, y1), scan) << x0 << "," << y0 << " " << x1 << "," << y1;
  }
}

// A sink window that holds a seed is reached by that seed's own pop: one
// state, no transitions, cost zero, one expansion (the smaller seed in key
// order comes first).
TEST(BoundedRouteSearch, SeedInsideTheSinkIsAWitnessOfOneState) {
  Inputs in;
  auto& commodity = in.c.problem.commodities[0];
  const auto endpoint = commodity.sinks[0].endpoint;
  commodity.sinks[0] = commodity.driver;
  commodity.sinks[0].endpoint = endpoint;
  in.rebudget();
  auto r = in.search();
  ASSERT_TRUE(r) << r.error().text << (r.error().result ? r.error().result->message() : "");
  ASSERT_FALSE(r->connections.empty());
  const auto& w = r->connections[0];
  EXPECT_EQ(w.expanded_states, 1u);
  EXPECT_EQ(w.path.states, (std::vector<brs::PhysicalSyntheticRouteSearchStateV0>{{"m1", 0, 40, 100}}));
  EXPECT_TRUE(w.path.transitions.empty());
  EXPECT_EQ(w.path.wire_length_dbu, 0u);
  EXPECT_EQ(w.path.hop_count, 0u);
}
