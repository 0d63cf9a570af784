// The capacity-one multi-net routers on a 512 x 512 grid with up to 256
// nets, each net searching a neighbourhood of its own cell, so the whole run
// approaches the aggregate budget of 262144 node visits; then the
// verification of the same outcome, which re-routes once and walks the claim.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "physical_local_runner/multi_net_obstacle_route.hpp"
#include "physical_local_runner/multi_net_obstacle_route_bend_aware.hpp"
#include "physical_local_runner/multi_net_obstacle_route_bend_aware_verification.hpp"
#include "physical_local_runner/multi_net_obstacle_route_verification.hpp"

namespace {

namespace pr = quor_physical_local_runner;

// `nets` nets on a 16 x 16 array of 32 x 32 cells, each from one corner of
// its cell towards the other, 8 units each way (16 unit edges, so 256 routes fill the 4096-edge budget).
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

void BM_MultiNetObstacleRoute(benchmark::State& state) {
  const auto in = cells<pr::PhysicalMultiNetObstacleRouteInputV0>(state.range(0));
  std::uint64_t visits = 0;
  for (auto _ : state) {
    auto doc = pr::PhysicalMultiNetObstacleRouteV0::derive(in);
    if (!doc || !doc->routing_succeeded) state.SkipWithError("every net must route");
    visits = doc ? doc->aggregate_node_visit_count : 0;
    benchmark::DoNotOptimize(doc);
  }
  state.counters["node_visits"] = static_cast<double>(visits);
  state.SetComplexityN(static_cast<std::int64_t>(visits));
}
BENCHMARK(BM_MultiNetObstacleRoute)->Arg(64)->Arg(128)->Arg(256)->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

void BM_MultiNetObstacleRouteVerification(benchmark::State& state) {
  const auto in = cells<pr::PhysicalMultiNetObstacleRouteInputV0>(state.range(0));
  const auto claim = pr::claimed_outcome_from_result(*pr::PhysicalMultiNetObstacleRouteV0::derive(in));
  for (auto _ : state) {
    auto doc = pr::PhysicalMultiNetObstacleRouteVerificationV0::derive({in, claim});
    if (!doc || !doc->verified) state.SkipWithError("the router's own outcome must verify");
    benchmark::DoNotOptimize(doc);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MultiNetObstacleRouteVerification)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_MultiNetBendAwareRoute(benchmark::State& state) {
  const auto in = cells<pr::PhysicalMultiNetObstacleRouteBendAwareInputV0>(state.range(0));
  std::uint64_t work = 0;
  for (auto _ : state) {
    auto doc = pr::PhysicalMultiNetObstacleRouteBendAwareV0::derive(in);
    if (!doc || !doc->routing_succeeded) state.SkipWithError("every net must route");
    work = doc ? doc->aggregate_node_visit_count + doc->aggregate_expanded_state_count : 0;
    benchmark::DoNotOptimize(doc);
  }
  state.counters["kernel_work"] = static_cast<double>(work);
  state.SetComplexityN(static_cast<std::int64_t>(work));
}
BENCHMARK(BM_MultiNetBendAwareRoute)->Arg(64)->Arg(128)->Arg(256)->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

void BM_MultiNetBendAwareVerification(benchmark::State& state) {
  const auto in = cells<pr::PhysicalMultiNetObstacleRouteBendAwareInputV0>(state.range(0));
  const auto claim = pr::claimed_outcome_from_result(*pr::PhysicalMultiNetObstacleRouteBendAwareV0::derive(in));
  for (auto _ : state) {
    auto doc = pr::PhysicalMultiNetObstacleRouteBendAwareVerificationV0::derive({in, claim});
    if (!doc || !doc->verified) state.SkipWithError("the router's own outcome must verify");
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_MultiNetBendAwareVerification)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
