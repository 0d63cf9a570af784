// The bounded route search on a 4-layer lattice of 1024 tracks per layer
// (horizontal and vertical alternating, the upper pair offset by half a
// pitch), 4096 routing blockages on a grid (every other one on a track
// crossing), and 256 connections, each searched under the budget that the
// policy stage gives 256 connections. Reported: expansions per second over
// the whole search call (preconditions, the searches and the result's own
// replay check). Each frontier operation is a binary heap step, each
// blockage query an index walk, so the rate should not depend on the
// number of blockages.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "eda_artifacts/physical_route_search_policy.hpp"
#include "physical_runner_bridge/bounded_route_search.hpp"

namespace {

namespace lir = quor_eda_artifacts::layout_ir;
namespace rd = quor_eda_artifacts::physical_route_demand;
namespace nd = quor_eda_artifacts::physical_net_demand;
namespace sp = quor_eda_artifacts::physical_route_search_problem;
namespace po = quor_eda_artifacts::physical_route_search_policy;
namespace brs = quor_eda_artifacts::physical_bounded_route_search_result;
namespace bs = quor_physical_runner_bridge::bounded_route_search;

const std::string kDigest(64, 'a');
constexpr std::int64_t kPitch = 10;
constexpr std::uint32_t kTracks = 1024;

struct Inputs {
  rd::PhysicalSyntheticRouteDemandTrackGraphV0 graph;
  sp::PhysicalSyntheticRouteSearchProblemV0 problem;
  po::PhysicalSyntheticRouteSearchPolicyV0 policy;
  std::string error;
};

// `reach`: how many pitches each sink lies from its driver in x and in y.
Inputs inputs(std::int64_t reach, std::size_t blockage_count) {
  Inputs in;
  auto& g = in.graph;
  g.schema = std::string(rd::kRouteDemandTrackGraphSchemaV0);
  g.producer = {"p", "0.1.0", "a", "0"};
  g.deterministic_seed = 7;
  g.pin_track_access_qualification_sha256 = g.routing_layer_process_target_sha256 = kDigest;
  g.track_via_process_target_sha256 = kDigest;
  using D = lir::RoutingDirectionV0;
  g.track_patterns = {{"m1", 0, D::Horizontal, 0, kPitch, kTracks},
                      {"m2", 1, D::Vertical, 0, kPitch, kTracks},
                      {"m3", 2, D::Horizontal, kPitch / 2, kPitch, kTracks},
                      {"m4", 3, D::Vertical, kPitch / 2, kPitch, kTracks}};
  g.via_edges = {{"v12", "m1", 0, "m2", 1}, {"v23", "m2", 1, "m3", 2}, {"v34", "m3", 2, "m4", 3}};
  g.pin_demands = {{0, 0, lir::LogicPinV0::Output, "Y", "m1", 0, D::Horizontal, {0, 0}, 0, 0}};

  auto& p = in.problem;
  p.schema = std::string(sp::kRouteSearchProblemSchemaV0);
  p.producer = {"p", "0.1.0", "a", "0"};
  p.deterministic_seed = 7;
  p.layout_ir_sha256 = p.net_demand_commodity_graph_sha256 = p.net_terminal_anchor_graph_sha256 = kDigest;
  auto graph_sha = g.content_sha256();
  if (!graph_sha) {
    in.error = graph_sha.error().message();
    return in;
  }
  p.route_demand_track_graph_sha256 = *graph_sha;
  p.legal_via_transitions = g.via_edges;
  // A 64 x 64 grid of blockages 160 apart: the even ones cover a crossing
  // of m1 and m2 tracks, the odd ones lie between all tracks.
  for (std::size_t i = 0; i < blockage_count; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "b%04zu", i);
    const std::int64_t x = static_cast<std::int64_t>(i % 64) * 160 + 90;
    const std::int64_t y = static_cast<std::int64_t>(i / 64) * 160 + 90;
    const lir::DbuRectV0 box = i % 2 ? lir::DbuRectV0{x + 2, y + 2, x + 4, y + 4} : lir::DbuRectV0{x - 1, y - 1, x + 1, y + 1};
    p.routing_blockages.push_back({id, lir::LayoutBlockageKindV0::Routing, box});
  }
  // 256 connections on a 16 x 16 grid of drivers, 600 apart.
  for (std::uint32_t i = 0; i < 256; ++i) {
    const std::uint32_t track = 20 + (i / 16) * 60;
    const std::int64_t along = 200 + static_cast<std::int64_t>(i % 16) * 600;
    const sp::PhysicalSyntheticRouteSearchTerminalDomainV0 driver{
        nd::top_port_endpoint("a", i), "m1", 0, track, 1, along, along};
    const sp::PhysicalSyntheticRouteSearchTerminalDomainV0 sink{nd::top_port_endpoint("b", i), "m1", 0,
                                                                track + static_cast<std::uint32_t>(reach), 1,
                                                                along + reach * kPitch, along + reach * kPitch};
    p.commodities.push_back({i, driver, {sink}});
  }
  auto policy = po::PhysicalSyntheticRouteSearchPolicyV0::derive(p, po::materialization_producer(),
                                                                  *po::materialization_work_budget(256));
  if (!policy) {
    in.error = policy.error().message();
    return in;
  }
  in.policy = std::move(*policy);
  return in;
}

void BM_BoundedRouteSearch(benchmark::State& state) {
  const Inputs in = inputs(state.range(0), static_cast<std::size_t>(state.range(1)));
  if (!in.error.empty()) {
    state.SkipWithError(in.error.c_str());
    return;
  }
  std::uint64_t expanded = 0;
  std::size_t routed = 0;
  for (auto _ : state) {
    auto r = bs::execute_bounded_route_search(in.problem, in.policy, in.graph,
                                              {std::string(brs::kSearchProducerId), std::string(brs::kSearchProducerVersion),
                                               std::string(brs::kSearchAlgorithmId),
                                               std::string(brs::kSearchAlgorithmVersion)});
    if (!r) {
      state.SkipWithError((r.error().text + (r.error().result ? r.error().result->message() : "")).c_str());
      return;
    }
    expanded += r->total_expanded_states;
    routed = r->connections.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["expansions"] = benchmark::Counter(static_cast<double>(expanded), benchmark::Counter::kIsRate);
  state.counters["routed"] = static_cast<double>(routed);
}

}  // namespace

// Sinks 8 and 12 pitches away in x and y; with and without the blockages.
BENCHMARK(BM_BoundedRouteSearch)->Args({8, 4096})->Args({12, 4096})->Args({12, 0})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
