// The route evaluation documents at scale. The resource accounting of a
// route tree of a quarter million or a million wire edges on 1,000 tracks,
// two nets per track overlapping by half (sweeps one line's events at a
// time: n log n). The congestion summary of half a million or two million
// resource records, one in three overflowed (two linear walks and a
// bounded heap of 4096; the full 8,388,608-record case needs over a
// gigabyte of records and is left out on a shared machine). 4x input
// should cost about 4x time.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <string>
#include <vector>

#include "eda_artifacts/physical_route_congestion_summary.hpp"
#include "eda_artifacts/physical_route_resource_accounting.hpp"

namespace {

using namespace quor_eda_artifacts;
namespace lir = quor_eda_artifacts::layout_ir;
namespace rd = quor_eda_artifacts::physical_route_demand;
namespace nd = quor_eda_artifacts::physical_net_demand;
namespace rt = quor_eda_artifacts::physical_route_tree;
namespace ra = quor_eda_artifacts::physical_route_resource_accounting;
namespace cs = quor_eda_artifacts::physical_route_congestion_summary;
namespace tr = quor_eda_artifacts::physical_bounded_route_search_result::route_search_transition;

const std::string kDigest(64, 'a');
constexpr std::uint32_t kTracks = 1000;

rd::PhysicalSyntheticRouteDemandTrackGraphV0 graph() {
  rd::PhysicalSyntheticRouteDemandTrackGraphV0 g;
  g.schema = std::string(rd::kRouteDemandTrackGraphSchemaV0);
  g.producer = {"p", "0.1.0", "a", "0"};
  g.deterministic_seed = 7;
  g.pin_track_access_qualification_sha256 = g.routing_layer_process_target_sha256 = kDigest;
  g.track_via_process_target_sha256 = kDigest;
  g.track_patterns = {{"m1", 0, lir::RoutingDirectionV0::Horizontal, 0, 10, kTracks},
                      {"m2", 1, lir::RoutingDirectionV0::Vertical, 0, 10, 1u << 20}};
  g.via_edges = {{"v12", "m1", 0, "m2", 1}};
  g.pin_demands = {{0, 0, lir::LogicPinV0::Output, "Y", "m1", 0, lir::RoutingDirectionV0::Horizontal, {0, 0}, 0, 0}};
  return g;
}

// Two nets per track, each a chain of `per_net` wire edges of length 10;
// the second starts half way along the first.
rt::PhysicalSyntheticRouteTreeV0 tree(const rd::PhysicalSyntheticRouteDemandTrackGraphV0& g, std::int64_t edges) {
  rt::PhysicalSyntheticRouteTreeV0 t;
  t.schema = std::string(rt::kRouteTreeSchemaV0);
  t.producer = {"p", "0.1.0", std::string(rt::kTreeAlgorithmId), "0"};
  t.deterministic_seed = 7;
  t.route_search_problem_sha256 = t.route_search_policy_sha256 = t.bounded_route_search_result_sha256 = kDigest;
  t.route_demand_track_graph_sha256 = *g.content_sha256();
  const std::int64_t per_net = edges / (2 * kTracks);
  for (std::uint32_t net = 0; net < 2 * kTracks; ++net) {
    rt::PhysicalSyntheticNetRouteTreeV0 n;
    n.logic_net = net;
    n.driver = nd::top_port_endpoint("p", net);
    const std::uint32_t track = net / 2;
    const std::int64_t start = (net % 2) * per_net * 5;
    for (std::int64_t i = 0; i <= per_net; ++i) {
      n.nodes.push_back({static_cast<std::uint32_t>(i), {"m1", 0, track, start + 10 * i}});
      if (i > 0) n.edges.push_back({static_cast<std::uint32_t>(i - 1), static_cast<std::uint32_t>(i), tr::WirePositive{10}});
    }
    n.sink_attachments = {{nd::pin_demand_endpoint(net, net, lir::LogicPinV0::A), static_cast<std::uint32_t>(per_net)}};
    t.nets.push_back(std::move(n));
  }
  return t;
}

void BM_ResourceAccountingDerive(benchmark::State& state) {
  const auto g = graph();
  const auto t = tree(g, state.range(0));
  for (auto _ : state) {
    auto a = ra::PhysicalSyntheticRouteResourceAccountingV0::derive(
        t, g, {"quor_physical_route_resource_accounting", "0.1.0", std::string(ra::kAccountingAlgorithmId), "0"});
    if (!a) state.SkipWithError(a.error().message().c_str());
    benchmark::DoNotOptimize(a);
  }
  state.SetComplexityN(state.range(0));
}

void BM_CongestionSummaryDerive(benchmark::State& state) {
  ra::PhysicalSyntheticRouteResourceAccountingV0 a;
  a.schema = std::string(ra::kRouteResourceAccountingSchemaV0);
  a.producer = {"p", "0.1.0", std::string(ra::kAccountingAlgorithmId), "0"};
  a.route_tree_sha256 = a.route_demand_track_graph_sha256 = kDigest;
  a.capacity_model_id = std::string(ra::kCapacityModelId);
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    const std::uint32_t demand = i % 3 == 0 ? 1 + static_cast<std::uint32_t>(i % 7) : 1;
    ra::PhysicalSyntheticWireResourceAccountingV0 w{"m1", 0, static_cast<std::uint32_t>(i / 1000), (i % 1000) * 10,
                                                   (i % 1000) * 10 + 10, {}, demand, 1, demand - 1};
    for (std::uint32_t n = 0; n < demand; ++n) w.occupying_logic_nets.push_back(n);
    a.wire_spans.push_back(std::move(w));
  }
  for (auto _ : state) {
    auto s = cs::PhysicalSyntheticRouteCongestionSummaryV0::derive(
        a, {"quor_physical_route_congestion_summary", "0.1.0", std::string(cs::kSummaryAlgorithmId), "0"});
    if (!s) state.SkipWithError(s.error().message().c_str());
    benchmark::DoNotOptimize(s);
  }
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_ResourceAccountingDerive)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_CongestionSummaryDerive)->Arg(524288)->Arg(2097152)->Unit(benchmark::kMillisecond)->Complexity();

// One mmap threshold for both sizes (see route_graph_bench).
int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
