// The row placement kernel at its largest: 4,096 cells of one to four sites on
// rows of one-site blocked spans, under the largest work budget (2^24 units). The units a call consumes are found
// once per case (the smallest budget that succeeds) and reported with the
// time, which should grow no faster than the units.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "physical_runner_bridge/row_placement.hpp"

namespace {

namespace br = quor_physical_runner_bridge;
namespace ea = quor_eda_artifacts;
namespace lir = quor_eda_artifacts::layout_ir;

constexpr std::uint64_t kBudget = std::uint64_t{1} << 24;
constexpr std::size_t kCells = 4096;

struct Case {
  std::vector<ea::LogicCell> cells;
  std::vector<lir::PlacementRowV0> rows;
  ea::PhysicalUnitSiteCellLibraryV0 library;
  br::BlockedSiteSpanLists spans;
};

Case make_case(std::uint32_t spans_per_row, std::uint32_t sites, std::size_t row_count) {
  Case c;
  for (std::uint32_t w = 1; w <= 4; ++w) c.library.master_widths.push_back({"w" + std::to_string(w), w});
  for (std::uint32_t i = 0; i < kCells; ++i) {
    c.cells.push_back({i, "c" + std::to_string(i), 0, ea::logic_cell::Buf{ea::logic_net(0)}});
    c.library.base.cell_mappings.push_back({i, "w" + std::to_string(i % 4 + 1)});
  }
  for (std::size_t r = 0; r < row_count; ++r) {
    const auto y = static_cast<std::int64_t>(100 * r);
    c.rows.push_back({"r" + std::to_string(r), "unit", {0, y, 10 * static_cast<std::int64_t>(sites), y + 100}, 10, sites});
    std::vector<br::BlockedSiteSpan> list;
    for (std::uint32_t s = 0; s < spans_per_row; ++s) {
      const std::uint32_t at = (s + 1) * sites / (spans_per_row + 1);
      list.push_back({at, at + 1});
    }
    c.spans.push_back(std::move(list));
  }
  return c;
}

bool places(const Case& c, std::uint64_t budget) {
  return br::build_synthetic_unit_site_instances_with_blocked_spans(12345, c.cells, c.rows, c.library, c.spans,
                                                                    budget)
      .has_value();
}

// The smallest budget under which the call succeeds: the units it consumes.
std::uint64_t units_of(const Case& c) {
  std::uint64_t lo = 1;
  std::uint64_t hi = kBudget;
  if (!places(c, hi)) return 0;
  while (lo < hi) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    if (places(c, mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

void BM_RowPlacement(benchmark::State& state) {
  const Case c = make_case(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)),
                           static_cast<std::size_t>(state.range(2)));
  const std::uint64_t units = units_of(c);
  if (units == 0) {
    state.SkipWithError("the case does not fit its budget");
    return;
  }
  for (auto _ : state) {
    auto placed = br::build_synthetic_unit_site_instances_with_blocked_spans(12345, c.cells, c.rows, c.library,
                                                                             c.spans, kBudget);
    benchmark::DoNotOptimize(placed);
  }
  state.counters["units"] = static_cast<double>(units);
  state.counters["ns_per_unit"] = benchmark::Counter(static_cast<double>(units), benchmark::Counter::kIsIterationInvariantRate |
                                                                                   benchmark::Counter::kInvert);
  state.SetComplexityN(static_cast<benchmark::IterationCount>(units));
}
// {spans per row, sites per row, rows}: wide rows with more and more spans,
// then narrow crowded rows that every later cell visits before it fits.
BENCHMARK(BM_RowPlacement)
    ->Args({0, 512, 128})
    ->Args({4, 512, 128})
    ->Args({16, 512, 128})
    ->Args({64, 512, 128})
    ->Args({2, 24, 1024})
    ->Args({8, 48, 1024})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
