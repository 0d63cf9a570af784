// The standard-cell local-search placer and the placement pipeline at their
// limits. Every placer evaluation recomputes the whole objective: one
// occupancy counter per site, and the two-pin route of every net derived,
// hashed and derived again to be checked. So one evaluation should cost time
// proportional to sites plus nets, and a run at the evaluation budget
// (50,000) proportional to the budget; the counter reports evaluations per
// second. The pipeline run materialises the manifest twice (once more inside
// its validation), each a seed grid and a legalization that probe every site
// per instance; its time should follow the probes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "physical_local_runner/optimize_placement.hpp"
#include "physical_local_runner/placement_pipeline_run.hpp"

namespace {

namespace pr = quor_physical_local_runner;
namespace ea = quor_eda_artifacts;

std::string numbered(const char* prefix, std::int64_t i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%04lld", prefix, static_cast<long long>(i));
  return buf;
}

// 128 unit cells on a square grid of `sites` sites, `nets` nets between
// cells spread by a fixed stride, and the evaluation budget.
pr::PhysicalOptimizePlacementInputV1 placer_input(std::int64_t sites, std::int64_t nets, std::uint32_t budget) {
  std::int64_t side = 1;
  while (side * side < sites) ++side;
  pr::PhysicalOptimizePlacementInputV1 in;
  in.core = {0, 0, side * 10, side * 10};
  in.site_width_dbu = 10;
  in.row_height_dbu = 10;
  in.deterministic_seed = 7;
  in.max_candidate_evaluations = budget;
  constexpr std::int64_t kCells = 128;
  for (std::int64_t i = 0; i < kCells; ++i) {
    in.cells.push_back({numbered("c", i), pr::PhysicalOptimizePlacementCellKindV1::StandardCell, 1, 1});
  }
  for (std::int64_t k = 0; k < nets; ++k) {
    const std::int64_t a = k % kCells;
    const std::int64_t b = (a + 1 + (k * 37) % (kCells - 1)) % kCells;
    in.nets.push_back({numbered("n", k), {numbered("c", a), numbered("c", b)}});
  }
  return in;
}

// Evaluations per second at a fixed budget, over grids of 1,024 and 4,096
// sites and 64 or 256 nets: the rate should fall in proportion to sites
// plus nets, never faster.
void BM_OptimizePlacementEvaluations(benchmark::State& state) {
  const auto in = placer_input(state.range(0), state.range(1), static_cast<std::uint32_t>(state.range(2)));
  std::uint64_t evaluations = 0;
  for (auto _ : state) {
    auto doc = pr::PhysicalOptimizePlacementV1::derive(in, "0.1.0");
    if (!doc) {
      state.SkipWithError(std::string(quor_base::enum_name(doc.error())).c_str());
      break;
    }
    evaluations += doc->candidate_evaluations;
    benchmark::DoNotOptimize(doc);
  }
  state.counters["evaluations_per_second"] =
      benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate);
  state.counters["evaluations_per_run"] =
      benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OptimizePlacementEvaluations)
    ->ArgNames({"sites", "nets", "budget"})
    ->Args({1024, 64, 5000})
    ->Args({1024, 256, 5000})
    ->Args({4096, 64, 5000})
    ->Args({4096, 256, 5000})
    ->Args({4096, 256, 50000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// `instances` single-site instances on 128 x 128 = 16,384 sites.
ea::PhysicalSyntheticPlacementSeedGridInputV0 pipeline_input(std::int64_t instances) {
  ea::PhysicalSyntheticPlacementSeedGridInputV0 in{{0, 0, 1280, 1280}, 10, 10, {}};
  for (std::int64_t i = 0; i < instances; ++i) in.instances.push_back({numbered("u", i), 1, 1});
  return in;
}

void BM_PlacementPipelineRun(benchmark::State& state) {
  const auto in = pipeline_input(state.range(0));
  const pr::PhysicalLocalPlacementPipelineProducerV0 producer{"quor_physical_local_runner", "0.1.0",
                                                              "seed_grid_then_seed_target_legalization", "0"};
  std::uint64_t probes = 0;
  for (auto _ : state) {
    auto run = pr::placement_pipeline_run::materialize(in, producer);
    if (!run) {
      state.SkipWithError("pipeline failed");
      break;
    }
    probes = run->seed_grid_artifact.search_work_units + run->legalization_artifact.search_work_units;
    benchmark::DoNotOptimize(run);
  }
  state.counters["probes"] = static_cast<double>(probes);
  state.SetComplexityN(static_cast<std::int64_t>(probes));
}
BENCHMARK(BM_PlacementPipelineRun)
    ->Arg(64)
    ->Arg(128)
    ->Arg(256)
    ->Arg(512)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
