// Congestion-cost improvement on 128 nets in 64 one-unit corridors: in each
// corridor the long net takes the corridor that the short net needs, so the
// baseline overflows once per corridor and rerouting the long net over its
// detour removes one hotspot. Measured: the baseline route alone, the
// single-hotspot and two-pass improvements, and their verifiers.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "physical_local_runner/multi_net_congestion_cost_route.hpp"
#include "physical_local_runner/multi_net_congestion_cost_route_improvement_verification.hpp"
#include "physical_local_runner/multi_net_congestion_cost_route_two_pass_improvement_verification.hpp"

namespace {

namespace pr = quor_physical_local_runner;

pr::PhysicalMultiNetCongestionCostRouteInputV0 corridors() {
  pr::PhysicalMultiNetCongestionCostRouteInputV0 in;
  in.grid_bounds = {0, 0, 63, 63};
  in.default_edge_capacity = 1;
  for (std::int64_t i = 0; i < 64; ++i) {
    const std::int64_t ox = (i % 8) * 8;
    const std::int64_t oy = (i / 8) * 8 + 1;
    const std::string id = std::to_string(100 + i);
    in.nets.push_back({"a" + id, {ox, oy}, {ox + 3, oy}});
    in.nets.push_back({"b" + id, {ox + 1, oy}, {ox + 2, oy}});
    for (std::int64_t dx : {1, 2}) {
      in.fixed_blocked_unit_edges.push_back({{ox + dx, oy}, {ox + dx, oy + 1}});
      in.fixed_blocked_unit_edges.push_back({{ox + dx, oy - 1}, {ox + dx, oy}});
    }
  }
  return in;
}

template <class Doc>
void derive(benchmark::State& state) {
  const auto in = corridors();
  for (auto _ : state) {
    auto doc = Doc::derive(in);
    if (!doc) {
      state.SkipWithError("the corridors must derive");
      break;
    }
    benchmark::DoNotOptimize(doc);
  }
}

template <class Doc, class Verification, class VerificationInput>
void verify(benchmark::State& state) {
  const auto in = corridors();
  auto doc = Doc::derive(in);
  if (!doc) {
    state.SkipWithError("the corridors must derive");
    return;
  }
  const VerificationInput claim{in, *doc};
  for (auto _ : state) {
    auto v = Verification::derive(claim);
    if (!v || !v->verified) {
      state.SkipWithError("the derived document must verify");
      break;
    }
    benchmark::DoNotOptimize(v);
  }
}

void BM_BaselineRoute(benchmark::State& state) { derive<pr::PhysicalMultiNetCongestionCostRouteV0>(state); }
void BM_SingleHotspotImprovement(benchmark::State& state) {
  derive<pr::PhysicalMultiNetCongestionCostRouteImprovementV0>(state);
}
void BM_TwoPassImprovement(benchmark::State& state) {
  derive<pr::PhysicalMultiNetCongestionCostRouteTwoPassImprovementV0>(state);
}
void BM_SingleHotspotVerification(benchmark::State& state) {
  verify<pr::PhysicalMultiNetCongestionCostRouteImprovementV0, pr::PhysicalMultiNetCongestionCostRouteImprovementVerificationV0,
         pr::PhysicalMultiNetCongestionCostRouteImprovementVerificationInputV0>(state);
}
void BM_TwoPassVerification(benchmark::State& state) {
  verify<pr::PhysicalMultiNetCongestionCostRouteTwoPassImprovementV0,
         pr::PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationV0,
         pr::PhysicalMultiNetCongestionCostRouteTwoPassImprovementVerificationInputV0>(state);
}
BENCHMARK(BM_BaselineRoute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleHotspotImprovement)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoPassImprovement)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleHotspotVerification)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoPassVerification)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
