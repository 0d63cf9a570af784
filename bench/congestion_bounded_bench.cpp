// The bounded congestion-cost improvement on 64 corridors of the two-hotspot
// kind (two stacked one-unit corridors, each overflowing once in the
// baseline) with a pass limit of 8: the chain runs eight applied passes.
// Measured beside one single-hotspot improvement on the same input, and the
// verification of the chain.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "physical_local_runner/multi_net_congestion_cost_route_bounded_improvement_verification.hpp"

namespace {

namespace pr = quor_physical_local_runner;

pr::PhysicalMultiNetCongestionCostRouteInputV0 corridors() {
  pr::PhysicalMultiNetCongestionCostRouteInputV0 in;
  in.grid_bounds = {0, 0, 63, 127};
  in.default_edge_capacity = 1;
  for (std::int64_t i = 0; i < 64; ++i) {
    const std::int64_t ox = (i % 8) * 8;
    for (std::int64_t level : {0, 1}) {
      const std::int64_t oy = (i / 8) * 16 + 1 + level * 4;
      const std::string id = std::to_string(100 + i) + (level == 0 ? "x" : "y");
      in.nets.push_back({"a" + id, {ox, oy}, {ox + 3, oy}});
      in.nets.push_back({"b" + id, {ox + 1, oy}, {ox + 2, oy}});
      for (std::int64_t dx : {1, 2}) {
        in.fixed_blocked_unit_edges.push_back({{ox + dx, oy}, {ox + dx, oy + 1}});
        in.fixed_blocked_unit_edges.push_back({{ox + dx, oy - 1}, {ox + dx, oy}});
      }
    }
  }
  return in;
}

void BM_SingleHotspotImprovement(benchmark::State& state) {
  const auto in = corridors();
  for (auto _ : state) {
    auto doc = pr::PhysicalMultiNetCongestionCostRouteImprovementV0::derive(in);
    if (!doc) {
      state.SkipWithError("the corridors must derive");
      break;
    }
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_SingleHotspotImprovement)->Unit(benchmark::kMillisecond);

void BM_BoundedChain(benchmark::State& state) {
  const pr::PhysicalMultiNetCongestionCostRouteBoundedImprovementInputV0 in{corridors(), 8};
  std::uint64_t applied = 0;
  for (auto _ : state) {
    auto doc = pr::PhysicalMultiNetCongestionCostRouteBoundedImprovementV0::derive(in);
    if (!doc) {
      state.SkipWithError("the chain must derive");
      break;
    }
    applied = doc->applied_pass_count;
    benchmark::DoNotOptimize(doc);
  }
  state.counters["applied_passes"] = static_cast<double>(applied);
}
BENCHMARK(BM_BoundedChain)->Unit(benchmark::kMillisecond);

void BM_BoundedVerification(benchmark::State& state) {
  const auto route = corridors();
  auto doc = pr::PhysicalMultiNetCongestionCostRouteBoundedImprovementV0::derive({route, 8});
  if (!doc) {
    state.SkipWithError("the chain must derive");
    return;
  }
  const pr::PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationInputV0 claim{route, 8, *doc};
  for (auto _ : state) {
    auto v = pr::PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationV0::derive(claim);
    if (!v || !v->verified) {
      state.SkipWithError("the chain must verify");
      break;
    }
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_BoundedVerification)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
