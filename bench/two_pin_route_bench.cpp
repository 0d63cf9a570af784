// The two-pin routing kernels on large inputs: the bend-aware search corner
// to corner, the breadth-first obstacle route flooding a grid among blocked
// edges, and the Manhattan route and its congestion count over many nets.
// Each series doubles its size, so the reported complexity shows whether the
// work grows as n log n (searches) or linearly (Manhattan).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "physical_local_runner/two_pin_manhattan_route_congestion.hpp"
#include "physical_local_runner/two_pin_obstacle_route.hpp"
#include "physical_local_runner/two_pin_obstacle_route_bend_aware.hpp"

namespace {

namespace pr = quor_physical_local_runner;

// Corner to corner on a side x side grid: every point is reached.
void BM_BendAwareCornerToCorner(benchmark::State& state) {
  const std::int64_t side = state.range(0);
  pr::PhysicalTwoPinObstacleRouteInputV0 in{{0, 0, side - 1, side - 1}, "n", {0, 0}, {side - 1, side - 1}, {}};
  for (auto _ : state) {
    auto doc = pr::PhysicalTwoPinObstacleRouteBendAwareV0::derive(in);
    if (!doc || !doc->routed) state.SkipWithError("corner to corner must route");
    benchmark::DoNotOptimize(doc);
  }
  state.SetComplexityN(side * side);
}
BENCHMARK(BM_BendAwareCornerToCorner)->Arg(71)->Arg(101)->Arg(143)->Arg(201)->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

// A 256-wide grid of `rows` rows whose sink is walled in, so the search
// floods every other point; 4094 further blocked edges stand in short
// vertical walls that leave every point reachable.
pr::PhysicalTwoPinObstacleRouteInputV0 flooded_grid(std::int64_t rows) {
  pr::PhysicalTwoPinObstacleRouteInputV0 in{{0, 0, 255, rows - 1}, "flood", {0, 0}, {255, rows - 1}, {}};
  in.blocked_unit_edges.push_back({{254, rows - 1}, {255, rows - 1}});
  in.blocked_unit_edges.push_back({{255, rows - 2}, {255, rows - 1}});
  for (std::int64_t x = 1; x < 255 && in.blocked_unit_edges.size() < 4096; x += 2) {
    for (std::int64_t y = 1; y + 1 < rows && in.blocked_unit_edges.size() < 4096; y += 4) {
      in.blocked_unit_edges.push_back({{x, y}, {x + 1, y}});
    }
  }
  return in;
}

void BM_ObstacleRouteFlood(benchmark::State& state) {
  const auto in = flooded_grid(state.range(0));
  std::uint64_t points = 0;
  for (auto _ : state) {
    auto doc = pr::PhysicalTwoPinObstacleRouteV0::materialize(in);
    if (!doc || doc->routed) state.SkipWithError("the walled sink must stay unroutable");
    points = doc ? doc->node_visit_count : 0;
    benchmark::DoNotOptimize(doc);
  }
  state.counters["points"] = static_cast<double>(points);
  state.SetComplexityN(static_cast<std::int64_t>(points));
}
BENCHMARK(BM_ObstacleRouteFlood)->Arg(64)->Arg(128)->Arg(256)->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

pr::PhysicalTwoPinManhattanRouteInputV0 many_nets(std::int64_t nets) {
  pr::PhysicalTwoPinManhattanRouteInputV0 in{{0, 0, 4096, 4096}, {}};
  for (std::int64_t i = 0; i < nets; ++i) {
    in.nets.push_back({"net_" + std::to_string(i), {i % 4000, i / 64}, {i % 4000 + 30, i / 64 + 30}});
  }
  return in;
}

void BM_ManhattanRoute(benchmark::State& state) {
  const auto in = many_nets(state.range(0));
  for (auto _ : state) {
    auto doc = pr::PhysicalTwoPinManhattanRouteV0::materialize(in);
    if (!doc || !doc->validate()) state.SkipWithError("the route must materialise");
    auto bytes = doc->to_json_bytes();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ManhattanRoute)->Arg(1024)->Arg(2048)->Arg(4096)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_ManhattanRouteCongestion(benchmark::State& state) {
  const pr::PhysicalTwoPinManhattanRouteCongestionInputV0 in{many_nets(state.range(0)), 2};
  for (auto _ : state) {
    auto doc = pr::PhysicalTwoPinManhattanRouteCongestionV0::materialize(in);
    if (!doc) state.SkipWithError("the congestion count must materialise");
    benchmark::DoNotOptimize(doc);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ManhattanRouteCongestion)->Arg(1024)->Arg(2048)->Arg(4096)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
