// The congestion-cost router with 64 nets on a 512 x 512 grid, each net
// spanning `span` units each way inside its own 64 x 64 cell, so that the
// counted expansions grow from about 10^4 to near the aggregate budget of
// about 10^6; then the verification of the same outcome, which re-routes
// once and replays the claim. The time per counted expansion should stay
// flat across the sizes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "physical_local_runner/multi_net_congestion_cost_route.hpp"
#include "physical_local_runner/multi_net_congestion_cost_route_verification.hpp"

namespace {

namespace pr = quor_physical_local_runner;

pr::PhysicalMultiNetCongestionCostRouteInputV0 cells(std::int64_t span) {
  pr::PhysicalMultiNetCongestionCostRouteInputV0 in;
  in.grid_bounds = {0, 0, 511, 511};
  in.default_edge_capacity = 1;
  for (std::int64_t i = 0; i < 64; ++i) {
    const std::int64_t cx = (i % 8) * 64 + 4;
    const std::int64_t cy = (i / 8) * 64 + 4;
    in.nets.push_back({"net" + std::to_string(i), {cx, cy}, {cx + span, cy + span}});
  }
  return in;
}

void report(benchmark::State& state, std::uint64_t expansions) {
  state.counters["expansions"] = static_cast<double>(expansions);
  state.counters["ns_per_expansion"] = benchmark::Counter(
      static_cast<double>(expansions), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetComplexityN(static_cast<std::int64_t>(expansions));
}

void BM_CongestionCostRoute(benchmark::State& state) {
  const auto in = cells(state.range(0));
  std::uint64_t expansions = 0;
  for (auto _ : state) {
    auto doc = pr::PhysicalMultiNetCongestionCostRouteV0::derive(in);
    if (!doc || !doc->routing_succeeded) {
      state.SkipWithError("every net must route");
      break;
    }
    expansions = doc->aggregate_expanded_state_count;
    benchmark::DoNotOptimize(doc);
  }
  report(state, expansions);
}
BENCHMARK(BM_CongestionCostRoute)->Arg(3)->Arg(7)->Arg(14)->Arg(21)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_CongestionCostRouteVerification(benchmark::State& state) {
  const auto in = cells(state.range(0));
  auto doc = pr::PhysicalMultiNetCongestionCostRouteV0::derive(in);
  if (!doc) {
    state.SkipWithError("the route must derive");
    return;
  }
  const pr::PhysicalMultiNetCongestionCostRouteVerificationInputV0 claim{in, pr::claimed_outcome_from_result(*doc)};
  for (auto _ : state) {
    auto v = pr::PhysicalMultiNetCongestionCostRouteVerificationV0::derive(claim);
    if (!v || !v->verified) {
      state.SkipWithError("the router's own outcome must verify");
      break;
    }
    benchmark::DoNotOptimize(v);
  }
  report(state, doc->aggregate_expanded_state_count);
}
BENCHMARK(BM_CongestionCostRouteVerification)->Arg(3)->Arg(7)->Arg(14)->Arg(21)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
