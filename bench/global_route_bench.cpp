// The negotiated-congestion global router on its largest legal input (16 x 16
// tracks, 4 layers, 32 nets of 8 pins, capacity 1 so that all 16 iterations
// stay congested) beside a 4 x 4 x 2 one. The "ns_per_expansion" counter
// should stay within a small factor between the two: the catalogue and the
// adjacency are built once, and no search copies usage or history.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "physical_local_runner/optimize_global_route.hpp"

namespace {

namespace pr = quor_physical_local_runner;

pr::PhysicalOptimizeGlobalRouteInputV1 congested(int side, int layers, int nets, int pins) {
  pr::PhysicalOptimizeGlobalRouteInputV1 in;
  in.grid = {static_cast<std::uint16_t>(side), static_cast<std::uint16_t>(side), static_cast<std::uint8_t>(layers)};
  for (int l = 0; l < layers; ++l) {
    const bool top = l + 1 == layers;
    in.layers.push_back({static_cast<std::uint8_t>(l), 1, 1, 1, static_cast<std::uint16_t>(top ? 0 : 1), top ? 0u : 2u});
  }
  in.deterministic_seed = 7;
  for (int n = 0; n < nets; ++n) {
    pr::PhysicalGlobalRouteNetV1 net{"net" + std::to_string(n), {}};
    for (int p = 0; p < pins; ++p) {
      pr::PhysicalGlobalRoutePointV1 pt{static_cast<std::uint16_t>((n * 5 + p * 7) % side),
                                        static_cast<std::uint16_t>((n * 3 + p * 11 + p * p) % side),
                                        static_cast<std::uint8_t>((n + p) % layers)};
      bool repeated = false;
      for (const auto& q : net.pins) repeated = repeated || q == pt;
      if (!repeated) net.pins.push_back(pt);
    }
    in.nets.push_back(std::move(net));
  }
  in.negotiation = {16, 1, 1};
  return in;
}

void run(benchmark::State& state, const pr::PhysicalOptimizeGlobalRouteInputV1& in) {
  std::uint64_t expansions = 0;
  std::uint64_t iterations = 0;
  for (auto _ : state) {
    auto r = pr::PhysicalOptimizeGlobalRouteV1::derive(in, "0.1.0");
    if (!r) {
      state.SkipWithError("the input must derive");
      break;
    }
    expansions = r->provenance.search_expansions;
    iterations = r->provenance.iterations_executed;
    benchmark::DoNotOptimize(r);
  }
  state.counters["expansions"] = static_cast<double>(expansions);
  state.counters["iterations"] = static_cast<double>(iterations);
  state.counters["ns_per_expansion"] = benchmark::Counter(
      static_cast<double>(expansions), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_GlobalRouteSmall(benchmark::State& state) { run(state, congested(4, 2, 6, 4)); }
BENCHMARK(BM_GlobalRouteSmall)->Unit(benchmark::kMillisecond);

void BM_GlobalRouteLargest(benchmark::State& state) { run(state, congested(16, 4, 32, 8)); }
BENCHMARK(BM_GlobalRouteLargest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
