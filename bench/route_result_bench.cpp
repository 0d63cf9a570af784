// The route result documents on long witnesses: one connection whose path
// walks a quarter million or a million states along a track, crossing a
// perpendicular track at every step, beside 4096 routing blockages that
// lie close above and below the track but never touch it. The replay
// (validate_against_inputs) tests every step against the blockages through
// their index; the route tree derivation replays, then merges the path
// into a tree in ordered containers. Both should stay near n log n
// (4x states, at most about 5x time).

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "eda_artifacts/physical_bounded_route_search_result.hpp"
#include "eda_artifacts/physical_route_tree.hpp"

namespace {

using namespace quor_eda_artifacts;
namespace lir = quor_eda_artifacts::layout_ir;
namespace rd = quor_eda_artifacts::physical_route_demand;
namespace nd = quor_eda_artifacts::physical_net_demand;
namespace sp = quor_eda_artifacts::physical_route_search_problem;
namespace po = quor_eda_artifacts::physical_route_search_policy;
namespace br = quor_eda_artifacts::physical_bounded_route_search_result;
namespace rt = quor_eda_artifacts::physical_route_tree;

const std::string kDigest(64, 'a');
constexpr std::int64_t kPitch = 10;

struct Inputs {
  rd::PhysicalSyntheticRouteDemandTrackGraphV0 graph;
  sp::PhysicalSyntheticRouteSearchProblemV0 problem;
  po::PhysicalSyntheticRouteSearchPolicyV0 policy;
  br::PhysicalSyntheticBoundedRouteSearchResultV0 result;
};

Inputs inputs(std::int64_t states) {
  Inputs in;
  auto& g = in.graph;
  g.schema = std::string(rd::kRouteDemandTrackGraphSchemaV0);
  g.producer = {"p", "0.1.0", "a", "0"};
  g.deterministic_seed = 7;
  g.pin_track_access_qualification_sha256 = g.routing_layer_process_target_sha256 = kDigest;
  g.track_via_process_target_sha256 = kDigest;
  g.track_patterns = {{"m1", 0, lir::RoutingDirectionV0::Horizontal, 0, kPitch, 1},
                      {"m2", 1, lir::RoutingDirectionV0::Vertical, 0, kPitch, 1u << 20}};
  g.via_edges = {{"v12", "m1", 0, "m2", 1}};
  g.pin_demands = {{0, 0, lir::LogicPinV0::Output, "Y", "m1", 0, lir::RoutingDirectionV0::Horizontal, {0, 0}, 0, 0}};

  const std::int64_t end = (states - 1) * kPitch;
  auto& p = in.problem;
  p.schema = std::string(sp::kRouteSearchProblemSchemaV0);
  p.producer = {"p", "0.1.0", "a", "0"};
  p.deterministic_seed = 7;
  p.layout_ir_sha256 = p.net_demand_commodity_graph_sha256 = p.net_terminal_anchor_graph_sha256 = kDigest;
  p.route_demand_track_graph_sha256 = *g.content_sha256();
  p.legal_via_transitions = g.via_edges;
  // Alternately just above and just below the track, spread along it.
  for (int i = 0; i < 4096; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "b%04d", i);
    const std::int64_t x = end / 4096 * i;
    const std::int64_t y = i % 2 ? 3 : -9;
    p.routing_blockages.push_back({id, lir::LayoutBlockageKindV0::Routing, {x, y, x + end / 8192 + 1, y + 6}});
  }
  const sp::PhysicalSyntheticRouteSearchTerminalDomainV0 driver{nd::top_port_endpoint("a", 0), "m1", 0, 0, 1, 0, 0};
  const sp::PhysicalSyntheticRouteSearchTerminalDomainV0 sink{nd::top_port_endpoint("b", 0), "m1", 0, 0, 1, end, end};
  p.commodities = {{0, driver, {sink}}};

  in.policy = *po::PhysicalSyntheticRouteSearchPolicyV0::derive(p, po::materialization_producer(),
                                                                 *po::materialization_work_budget(1));
  auto& r = in.result;
  r.schema = std::string(br::kBoundedRouteSearchResultSchemaV0);
  r.producer = {std::string(br::kSearchProducerId), std::string(br::kSearchProducerVersion),
                std::string(br::kSearchAlgorithmId), std::string(br::kSearchAlgorithmVersion)};
  r.deterministic_seed = 7;
  r.route_search_problem_sha256 = *p.content_sha256();
  r.route_search_policy_sha256 = *in.policy.content_sha256();
  r.route_demand_track_graph_sha256 = p.route_demand_track_graph_sha256;
  br::PhysicalSyntheticRouteSearchPathV0 path;
  for (std::int64_t i = 0; i < states; ++i) {
    path.states.push_back({"m1", 0, 0, i * kPitch});
    if (i > 0) path.transitions.push_back(br::route_search_transition::WirePositive{kPitch});
  }
  path.wire_length_dbu = static_cast<std::uint64_t>(end);
  path.hop_count = static_cast<std::uint32_t>(states - 1);
  r.connections.push_back({0, nd::top_port_endpoint("b", 0), static_cast<std::uint64_t>(states), std::move(path)});
  r.total_expanded_states = static_cast<std::uint64_t>(states);
  r.status = br::search_status::Complete{};
  return in;
}

void BM_ReplayAgainstBlockages(benchmark::State& state) {
  const Inputs in = inputs(state.range(0));
  for (auto _ : state) {
    auto v = in.result.validate_against_inputs(in.problem, in.policy, in.graph);
    if (!v) state.SkipWithError(v.error().message().c_str());
    benchmark::DoNotOptimize(v);
  }
  state.SetComplexityN(state.range(0));
}

void BM_RouteTreeDerive(benchmark::State& state) {
  const Inputs in = inputs(state.range(0));
  for (auto _ : state) {
    auto tree = rt::PhysicalSyntheticRouteTreeV0::derive(
        in.problem, in.policy, in.graph, in.result,
        {"quor_physical_route_tree_materialization", "0.1.0", "complete_witness_route_tree_materialization", "0"});
    if (!tree) state.SkipWithError(tree.error().message().c_str());
    benchmark::DoNotOptimize(tree);
  }
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_ReplayAgainstBlockages)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_RouteTreeDerive)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();

// One mmap threshold for both sizes, so the larger one is not charged a
// page fault per 4 KiB of every fresh buffer (see route_graph_bench).
int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
