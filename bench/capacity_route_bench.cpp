// The capacity routers with up to 256 nets of capacity 4 on a 512 x 512
// grid, each net searching a neighbourhood of its own cell so that the run
// approaches the aggregate search budgets; then the verification of the
// same outcome, which re-routes once and replays the claim.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "physical_local_runner/multi_net_edge_capacity_route.hpp"
#include "physical_local_runner/multi_net_edge_capacity_route_verification.hpp"
#include "physical_local_runner/multi_net_uniform_capacity_route.hpp"
#include "physical_local_runner/multi_net_uniform_capacity_route_verification.hpp"

namespace {

namespace pr = quor_physical_local_runner;

// `nets` nets on a 16 x 16 array of 32 x 32 cells, 8 units each way from a
// corner of their cell (16 unit edges each, 4096 over 256 nets).
template <class Input>
Input cells(std::int64_t nets) {
  Input in;
  in.grid_bounds = {0, 0, 511, 511};
  for (std::int64_t i = 0; i < nets; ++i) {
    const std::int64_t cx = (i % 16) * 32 + 2;
    const std::int64_t cy = (i / 16) * 32 + 2;
    in.nets.push_back({"net" + std::to_string(i), {cx, cy}, {cx + 8, cy + 8}});
  }
  return in;
}

pr::PhysicalMultiNetUniformCapacityRouteInputV0 uniform(std::int64_t nets) {
  auto in = cells<pr::PhysicalMultiNetUniformCapacityRouteInputV0>(nets);
  in.edge_capacity = 4;
  return in;
}

pr::PhysicalMultiNetEdgeCapacityRouteInputV0 per_edge(std::int64_t nets) {
  auto in = cells<pr::PhysicalMultiNetEdgeCapacityRouteInputV0>(nets);
  in.default_edge_capacity = 4;
  return in;
}

void BM_UniformCapacityRoute(benchmark::State& state) {
  const auto in = uniform(state.range(0));
  std::uint64_t work = 0;
  for (auto _ : state) {
    auto doc = pr::PhysicalMultiNetUniformCapacityRouteV0::derive(in);
    if (!doc || !doc->routing_succeeded) state.SkipWithError("every net must route");
    work = doc ? doc->aggregate_node_visit_count + doc->aggregate_expanded_state_count : 0;
    benchmark::DoNotOptimize(doc);
  }
  state.counters["kernel_work"] = static_cast<double>(work);
  state.SetComplexityN(static_cast<std::int64_t>(work));
}
BENCHMARK(BM_UniformCapacityRoute)->Arg(64)->Arg(128)->Arg(256)->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

void BM_UniformCapacityVerification(benchmark::State& state) {
  const auto in = uniform(state.range(0));
  auto route = pr::PhysicalMultiNetUniformCapacityRouteV0::derive(in);
  if (!route) {
    state.SkipWithError("the route must derive");
    return;
  }
  const auto claim = pr::claimed_outcome_from_result(*route);
  for (auto _ : state) {
    auto doc = pr::PhysicalMultiNetUniformCapacityRouteVerificationV0::derive({in, claim});
    if (!doc || !doc->verified) state.SkipWithError("the router's own outcome must verify");
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_UniformCapacityVerification)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_EdgeCapacityRoute(benchmark::State& state) {
  const auto in = per_edge(state.range(0));
  for (auto _ : state) {
    auto doc = pr::PhysicalMultiNetEdgeCapacityRouteV0::derive(in);
    if (!doc || !doc->routing_succeeded) state.SkipWithError("every net must route");
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_EdgeCapacityRoute)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_EdgeCapacityVerification(benchmark::State& state) {
  const auto in = per_edge(state.range(0));
  auto route = pr::PhysicalMultiNetEdgeCapacityRouteV0::derive(in);
  if (!route) {
    state.SkipWithError("the route must derive");
    return;
  }
  const auto claim = pr::claimed_outcome_from_result(*route);
  for (auto _ : state) {
    auto doc = pr::PhysicalMultiNetEdgeCapacityRouteVerificationV0::derive({in, claim});
    if (!doc || !doc->verified) state.SkipWithError("the router's own outcome must verify");
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_EdgeCapacityVerification)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
