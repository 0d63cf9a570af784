// The synthetic placement documents at their worst cases: the seed grid and
// the legalization of up to 512 single-site cells on a 128 x 128 grid (every
// cell probes every site: 8,388,608 probes at 512), and the nearest-pair
// clock tree of up to 256 sinks. materialize runs the algorithm once;
// derive sorts, checks, materializes and verifies by re-deriving, so it
// should cost about twice one materialize. The reported complexity shows
// time proportional to the probes (seed grid, legalization) and to the pair
// tests (clock tree, cubic in the sinks).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "eda_artifacts/physical_placement_legalization.hpp"
#include "eda_artifacts/physical_placement_seed_grid.hpp"
#include "eda_artifacts/physical_single_clock_tree.hpp"

namespace {

using namespace quor_eda_artifacts;

std::string numbered(const char* prefix, std::int64_t i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%04lld", prefix, static_cast<long long>(i));
  return buf;
}

// `cells` single-site instances on the full 128 x 128 grid.
PhysicalSyntheticPlacementSeedGridInputV0 unit_cells(std::int64_t cells) {
  PhysicalSyntheticPlacementSeedGridInputV0 in{{0, 0, 1280, 1280}, 10, 10, {}};
  for (std::int64_t i = 0; i < cells; ++i) in.instances.push_back({numbered("u", i), 1, 1});
  return in;
}

PhysicalPlacementSeedGridProducerV0 seed_producer() {
  return {"quor_physical_local_runner", "0.1.0", "bounded_center_out_grid_placement_seed", "0"};
}

void BM_SeedGridMaterialize(benchmark::State& state) {
  const auto in = unit_cells(state.range(0));
  std::uint64_t probes = 0;
  for (auto _ : state) {
    auto doc = physical_placement_seed_grid::materialize(in, seed_producer());
    if (!doc) state.SkipWithError(doc.error().message().c_str());
    probes = doc ? doc->search_work_units : 0;
    benchmark::DoNotOptimize(doc);
  }
  state.counters["probes"] = static_cast<double>(probes);
  state.SetComplexityN(static_cast<std::int64_t>(probes));
}

void BM_SeedGridDerive(benchmark::State& state) {
  const auto in = unit_cells(state.range(0));
  for (auto _ : state) {
    auto doc = PhysicalSyntheticPlacementSeedGridV0::derive(in, seed_producer());
    if (!doc) state.SkipWithError(doc.error().message().c_str());
    benchmark::DoNotOptimize(doc);
  }
  state.SetComplexityN(state.range(0));
}

PhysicalSyntheticPlacementLegalizationInputV0 legalization_input(std::int64_t cells) {
  PhysicalSyntheticPlacementLegalizationInputV0 in{unit_cells(cells), {}};
  for (std::int64_t i = 0; i < cells; ++i) in.targets.push_back({numbered("u", i), {(i * 37) % 1280, (i * 91) % 1280}});
  return in;
}

PhysicalPlacementLegalizationProducerV0 legalization_producer() {
  return {"quor_physical_local_runner", "0.1.0", "bounded_minimum_displacement_grid_legalization", "0"};
}

void BM_LegalizationMaterialize(benchmark::State& state) {
  const auto in = legalization_input(state.range(0));
  std::uint64_t probes = 0;
  for (auto _ : state) {
    auto doc = physical_placement_legalization::materialize(in, legalization_producer());
    if (!doc) state.SkipWithError(doc.error().message().c_str());
    probes = doc ? doc->search_work_units : 0;
    benchmark::DoNotOptimize(doc);
  }
  state.counters["probes"] = static_cast<double>(probes);
  state.SetComplexityN(static_cast<std::int64_t>(probes));
}

void BM_LegalizationDerive(benchmark::State& state) {
  const auto in = legalization_input(state.range(0));
  for (auto _ : state) {
    auto doc = PhysicalSyntheticPlacementLegalizationV0::derive(in, legalization_producer());
    if (!doc) state.SkipWithError(doc.error().message().c_str());
    benchmark::DoNotOptimize(doc);
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_SeedGridMaterialize)->RangeMultiplier(2)->Range(64, 512)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeedGridDerive)->RangeMultiplier(2)->Range(64, 512)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegalizationMaterialize)->RangeMultiplier(2)->Range(64, 512)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegalizationDerive)->RangeMultiplier(2)->Range(64, 512)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Sinks on a spread grid around the source.
std::vector<PhysicalSyntheticClockTerminalV0> sinks(std::int64_t count) {
  std::vector<PhysicalSyntheticClockTerminalV0> out;
  for (std::int64_t i = 0; i < count; ++i) out.push_back({numbered("k", i), {(i * 7919) % 10007, (i * 104729) % 9973}});
  return out;
}

PhysicalSingleClockTreeProducerV0 tree_producer() {
  return {"quor_physical_local_runner", "0.1.0", "bounded_nearest_pair_manhattan_clock_tree", "0"};
}

void BM_ClockTreeMaterialize(benchmark::State& state) {
  auto s = sinks(state.range(0));
  std::sort(s.begin(), s.end(), [](const auto& a, const auto& b) { return a.terminal_id < b.terminal_id; });
  for (auto _ : state) {
    auto doc = physical_single_clock_tree::materialize("clk", {"src", {5000, 5000}}, s, tree_producer());
    if (!doc) state.SkipWithError(doc.error().message().c_str());
    benchmark::DoNotOptimize(doc);
  }
  state.SetComplexityN(state.range(0));
}

void BM_ClockTreeDerive(benchmark::State& state) {
  const auto s = sinks(state.range(0));
  for (auto _ : state) {
    auto doc = PhysicalSyntheticSingleClockTreeV0::derive("clk", {"src", {5000, 5000}}, s, tree_producer());
    if (!doc) state.SkipWithError(doc.error().message().c_str());
    benchmark::DoNotOptimize(doc);
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_ClockTreeMaterialize)->RangeMultiplier(2)->Range(32, 256)->Complexity(benchmark::oNCubed)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClockTreeDerive)->RangeMultiplier(2)->Range(32, 256)->Complexity(benchmark::oNCubed)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
