#pragma once
// The site grid shared by the seed grid and the legalization: its
// dimensions, the occupancy map and the exhaustive candidate scan with its
// exact probe count. Each document keeps its own cost, order and errors.
#include <algorithm>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "base/num/checked.hpp"
#include "eda_artifacts/detail/physical_rules.hpp"
#include "eda_artifacts/physical_placement_seed_grid.hpp"

namespace quor_eda_artifacts::detail {

inline constexpr std::uint64_t kMaxGridSites = 16384;
inline constexpr std::uint64_t kMaxSearchWorkUnits = 8388608;  // 512 instances x 16,384 sites
inline constexpr std::size_t kMaxPlacementInstances = 512;

enum class GridFailure : std::uint8_t { InvalidSiteGeometry, GridTooLarge, ArithmeticOverflow };

struct GridDimensions {
  std::uint64_t site_count = 0;
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
};

// Whole sites from the core's lower-left corner. Site sizes are non-zero.
inline std::expected<GridDimensions, GridFailure> grid_dimensions(const PhysicalSyntheticPlacementSeedGridInputV0& in) {
  using quor_base::num::i128;
  const i128 width = i128{in.core.x_max} - in.core.x_min;
  const i128 height = i128{in.core.y_max} - in.core.y_min;
  if (width < 0 || height < 0) return std::unexpected(GridFailure::ArithmeticOverflow);
  const auto uw = static_cast<unsigned __int128>(width);
  const auto uh = static_cast<unsigned __int128>(height);
  const unsigned __int128 columns = uw / in.site_width_dbu;
  const unsigned __int128 rows = uh / in.row_height_dbu;
  if (uw < in.site_width_dbu || uh < in.row_height_dbu) return std::unexpected(GridFailure::InvalidSiteGeometry);
  const unsigned __int128 sites = columns * rows;  // both below 2^64: no 128-bit overflow
  if (sites > UINT64_MAX) return std::unexpected(GridFailure::ArithmeticOverflow);
  if (sites > kMaxGridSites) return std::unexpected(GridFailure::GridTooLarge);
  if (columns > UINT32_MAX || rows > UINT32_MAX) return std::unexpected(GridFailure::ArithmeticOverflow);
  return GridDimensions{static_cast<std::uint64_t>(sites), static_cast<std::uint32_t>(columns),
                        static_cast<std::uint32_t>(rows)};
}

enum class ScanFailure : std::uint8_t { NotPlaceable, WorkExceeded, Overflow };

struct GridPosition {
  std::uint32_t column = 0;
  std::uint32_t row = 0;
  std::uint64_t cost = 0;
};

// The cost of a position is separable: a term of its column plus a term of
// its row, each computed once per footprint instead of once per candidate.
// Terms are exact (128-bit); a sum beyond u64 fails only where a free
// candidate needs it.
using CostTerm = unsigned __int128;

// Scans every position of a w x h footprint, rows outer and columns inner
// from the lower-left, probing its sites row by row and stopping at the
// first occupied one. Every probe counts one work unit, over the whole run;
// a count beyond the budget fails. Keeps the first free position of least
// cost (column_cost[i] + row_cost[j]) and marks it occupied.
inline std::expected<GridPosition, ScanFailure> place_on_grid(std::vector<std::uint8_t>& occupied,
                                                              std::uint32_t columns, std::uint32_t rows,
                                                              std::uint32_t w, std::uint32_t h, std::uint64_t& work,
                                                              std::span<const CostTerm> column_cost,
                                                              std::span<const CostTerm> row_cost) {
  if (h > rows || w > columns) return std::unexpected(ScanFailure::NotPlaceable);
  bool found = false;
  GridPosition best;
  CostTerm best_cost = 0;
  const std::uint8_t* map = occupied.data();
  std::uint64_t probes = work;
  for (std::uint32_t j = 0; j + h <= rows; ++j) {
    const CostTerm row_term = row_cost[j];
    for (std::uint32_t i = 0; i + w <= columns; ++i) {
      bool free = true;
      for (std::uint32_t r = j; r < j + h && free; ++r) {
        const std::uint8_t* site = map + std::size_t{r} * columns + i;
        for (std::uint32_t c = 0; c < w; ++c) {
          if (++probes > kMaxSearchWorkUnits) {
            work = probes;
            return std::unexpected(ScanFailure::WorkExceeded);
          }
          if (site[c] != 0) {
            free = false;
            break;
          }
        }
      }
      if (!free) continue;
      const CostTerm d = column_cost[i] + row_term;
      if (d > UINT64_MAX) {
        work = probes;
        return std::unexpected(ScanFailure::Overflow);
      }
      // Row-major scan: only a strictly smaller cost replaces the kept one.
      if (!found || d < best_cost) {
        found = true;
        best_cost = d;
        best = GridPosition{i, j, static_cast<std::uint64_t>(d)};
      }
    }
  }
  work = probes;
  if (!found) return std::unexpected(ScanFailure::NotPlaceable);
  for (std::uint32_t r = best.row; r < best.row + h; ++r) {
    for (std::uint32_t c = best.column; c < best.column + w; ++c) occupied[std::size_t{r} * columns + c] = 1;
  }
  return best;
}

// The rectangle of a footprint at (column, row), or nothing outside i64.
inline std::optional<DbuRectV0> footprint_bounds(const PhysicalSyntheticPlacementSeedGridInputV0& in,
                                                 std::uint32_t column, std::uint32_t row, std::uint32_t w,
                                                 std::uint32_t h) {
  using quor_base::num::i128;
  const i128 x_min = i128{in.core.x_min} + i128{column} * in.site_width_dbu;
  const i128 y_min = i128{in.core.y_min} + i128{row} * in.row_height_dbu;
  const i128 x_max = x_min + i128{w} * in.site_width_dbu;
  const i128 y_max = y_min + i128{h} * in.row_height_dbu;
  auto fits = [](i128 v) { return v >= INT64_MIN && v <= INT64_MAX; };
  if (!fits(x_min) || !fits(y_min) || !fits(x_max) || !fits(y_max)) return std::nullopt;
  return DbuRectV0{static_cast<std::int64_t>(x_min), static_cast<std::int64_t>(y_min),
                   static_cast<std::int64_t>(x_max), static_cast<std::int64_t>(y_max)};
}

// The least x_min and y_min and the greatest x_max and y_max; nothing for
// an empty list.
template <class Placement>
std::optional<DbuRectV0> enclosing(std::span<const Placement> placements) {
  if (placements.empty()) return std::nullopt;
  DbuRectV0 r = placements.front().bounds;
  for (const auto& p : placements) {
    r.x_min = std::min(r.x_min, p.bounds.x_min);
    r.y_min = std::min(r.y_min, p.bounds.y_min);
    r.x_max = std::max(r.x_max, p.bounds.x_max);
    r.y_max = std::max(r.y_max, p.bounds.y_max);
  }
  return r;
}

// floor(occupied * 10^6 / sites), within u32.
inline std::optional<std::uint32_t> utilization_ppm(std::uint64_t occupied, std::uint64_t sites) {
  const auto product = quor_base::num::mul<std::uint64_t>(occupied, 1000000);
  if (!product || sites == 0) return std::nullopt;
  return quor_base::num::narrow<std::uint32_t>(*product / sites);
}

}  // namespace quor_eda_artifacts::detail
