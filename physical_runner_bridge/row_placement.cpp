#include "physical_runner_bridge/row_placement.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "base/err/error.hpp"
#include "base/hash/sha256.hpp"
#include "base/num/checked.hpp"

namespace quor_physical_runner_bridge {

namespace ea = quor_eda_artifacts;
namespace lir = quor_eda_artifacts::layout_ir;
using K = PhysicalRunnerBridgeErrorKind;

namespace {

// The spans of one row, prepared for the first-overlap query. A sorted list
// answers it with two binary searches: the spans that start before the
// candidate's end form a prefix, and the first span in list order whose end
// passes the candidate's start is where the running maximum of ends first
// does. An unsorted list (no producer makes one) is scanned.
struct RowSpans {
  std::span<const BlockedSiteSpan> spans;
  std::vector<std::uint32_t> max_end;  // running maximum of ends; empty when unsorted
  bool sorted = true;

  explicit RowSpans(std::span<const BlockedSiteSpan> list) : spans(list) {
    for (std::size_t i = 1; i < spans.size(); ++i) {
      const auto& a = spans[i - 1];
      const auto& b = spans[i];
      if (b.start < a.start || (b.start == a.start && b.end < a.end)) {
        sorted = false;
        break;
      }
    }
    if (!sorted) return;
    max_end.reserve(spans.size());
    std::uint32_t m = 0;
    for (const auto& s : spans) {
      m = std::max(m, s.end);
      max_end.push_back(m);
    }
  }

  // The index of the first span in list order that overlaps [start, end), or
  // the list size when none does.
  std::size_t first_overlap(std::uint32_t start, std::uint32_t end) const {
    if (!sorted) {
      for (std::size_t i = 0; i < spans.size(); ++i) {
        if (start < spans[i].end && spans[i].start < end) return i;
      }
      return spans.size();
    }
    const auto starts_before_end = static_cast<std::size_t>(
        std::partition_point(spans.begin(), spans.end(), [&](const BlockedSiteSpan& s) { return s.start < end; }) -
        spans.begin());
    const auto first_past_start = static_cast<std::size_t>(
        std::partition_point(max_end.begin(), max_end.end(), [&](std::uint32_t m) { return m <= start; }) -
        max_end.begin());
    return first_past_start < starts_before_end ? first_past_start : spans.size();
  }
};

class WorkCounter {
 public:
  explicit WorkCounter(std::optional<std::uint64_t> budget) : budget_(budget) {}

  // Consumes n units at once: the outcome equals consuming them one by one,
  // each checked against the budget before it is spent.
  BridgeResult<void> consume(std::uint64_t n) {
    if (budget_ && (used_ > *budget_ || n > *budget_ - used_)) {
      PhysicalRunnerBridgeError e = PhysicalRunnerBridgeError::of(K::PlacementWorkLimitExceeded);
      e.limit = *budget_;
      return std::unexpected(std::move(e));
    }
    auto sum = quor_base::num::add<std::uint64_t>(used_, n);
    if (!sum) return bridge_fail(K::PlacementGeometryInvalid);
    used_ = *sum;
    return {};
  }

 private:
  std::optional<std::uint64_t> budget_;
  std::uint64_t used_ = 0;
};

constexpr std::uint64_t kMaxSignedProduct = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// The DBU x extent of sites [start, start + width) of a row.
BridgeResult<std::pair<std::int64_t, std::int64_t>> site_extent(const lir::PlacementRowV0& row, std::uint32_t start,
                                                                 std::uint32_t width) {
  auto offset = quor_base::num::mul<std::uint64_t>(start, row.site_width_dbu);
  auto extent = quor_base::num::mul<std::uint64_t>(width, row.site_width_dbu);
  if (!offset || !extent || *offset > kMaxSignedProduct || *extent > kMaxSignedProduct) {
    return bridge_fail(K::PlacementGeometryInvalid);
  }
  auto x_min = quor_base::num::add<std::int64_t>(row.bounds.x_min, static_cast<std::int64_t>(*offset));
  if (!x_min) return bridge_fail(K::PlacementGeometryInvalid);
  auto x_max = quor_base::num::add<std::int64_t>(*x_min, static_cast<std::int64_t>(*extent));
  if (!x_max) return bridge_fail(K::PlacementGeometryInvalid);
  return std::pair{*x_min, *x_max};
}

// The site index of x in a row, truncated, when it is not left of the row
// and fits 32 bits.
std::optional<std::uint32_t> site_index(std::int64_t x, const lir::PlacementRowV0& row) {
  auto diff = quor_base::num::sub<std::int64_t>(x, row.bounds.x_min);
  if (!diff || *diff < 0 || row.site_width_dbu == 0) return std::nullopt;
  const std::uint64_t q = static_cast<std::uint64_t>(*diff) / row.site_width_dbu;
  if (q > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(q);
}

BridgeResult<BlockedSiteSpan> span_of(const lir::DbuRectV0& bounds, const lir::PlacementRowV0& row) {
  auto start = site_index(bounds.x_min, row);
  if (!start) return bridge_fail(K::PlacementGeometryInvalid);
  auto end = site_index(bounds.x_max, row);
  if (!end) return bridge_fail(K::PlacementGeometryInvalid);
  return BlockedSiteSpan{*start, *end};
}

bool covers(const lir::DbuRectV0& r, const lir::PlacementRowV0& row) {
  return r.y_min <= row.bounds.y_min && row.bounds.y_max <= r.y_max;
}

// Appends the span of `bounds` to every row it wholly covers.
BridgeResult<void> add_covering(BlockedSiteSpanLists& lists, const std::vector<lir::PlacementRowV0>& rows,
                                const lir::DbuRectV0& bounds) {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (!covers(bounds, rows[r])) continue;
    auto span = span_of(bounds, rows[r]);
    if (!span) return std::unexpected(std::move(span.error()));
    lists[r].push_back(*span);
  }
  return {};
}

void sort_lists(BlockedSiteSpanLists& lists) {
  for (auto& list : lists) {
    std::stable_sort(list.begin(), list.end(), [](const BlockedSiteSpan& a, const BlockedSiteSpan& b) {
      return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
  }
}

template <class T>
void put_be(quor_base::hash::Sha256Stream& h, T value) {
  using U = std::make_unsigned_t<T>;
  const U u = static_cast<U>(value);
  std::array<char, sizeof(U)> out{};
  for (std::size_t i = 0; i < sizeof(U); ++i) out[i] = static_cast<char>(u >> (8 * (sizeof(U) - 1 - i)));
  h.update(std::string_view(out.data(), out.size()));
}

}  // namespace

BridgeResult<std::vector<lir::PlacedInstanceV0>> build_synthetic_unit_site_instances_with_blocked_spans(
    std::uint64_t seed, std::span<const ea::LogicCell> cells, std::span<const lir::PlacementRowV0> rows,
    const ea::PhysicalUnitSiteCellLibraryV0& library, std::span<const std::vector<BlockedSiteSpan>> spans,
    std::optional<std::uint64_t> work_budget) {
  std::vector<lir::PlacedInstanceV0> instances;
  const std::size_t n = cells.size();
  if (n == 0) return instances;
  instances.reserve(n);
  std::vector<RowSpans> row_spans;
  row_spans.reserve(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    row_spans.emplace_back(r < spans.size() ? std::span<const BlockedSiteSpan>(spans[r])
                                            : std::span<const BlockedSiteSpan>());
  }
  std::vector<std::uint32_t> cursor(rows.size(), 0);
  WorkCounter work(work_budget);
  const std::size_t offset = static_cast<std::size_t>(seed % n);
  const auto& mappings = library.base.cell_mappings;

  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t index = (k + offset) % n;
    const ea::LogicCell& cell = cells[index];
    if (index >= mappings.size()) quor_base::internal_fault("unit-site library validation proved every cell mapping");
    const ea::PhysicalCellMappingV0& mapping = mappings[index];
    const auto width = library.master_width_sites(mapping.master_id);
    if (!width) quor_base::internal_fault("unit-site library validation proved every master width");

    bool placed = false;
    for (std::size_t r = 0; r < rows.size() && !placed; ++r) {
      if (auto ok = work.consume(1); !ok) return std::unexpected(std::move(ok.error()));
      const lir::PlacementRowV0& row = rows[r];
      const RowSpans& blocked = row_spans[r];
      std::uint32_t start = cursor[r];
      for (;;) {
        if (auto ok = work.consume(1); !ok) return std::unexpected(std::move(ok.error()));
        auto end = quor_base::num::add<std::uint32_t>(start, *width);
        if (!end) return bridge_fail(K::PlacementGeometryInvalid);
        if (*end > row.site_count) break;
        const std::size_t hit = blocked.first_overlap(start, *end);
        const std::uint64_t compared = hit < blocked.spans.size() ? hit + 1 : blocked.spans.size();
        if (auto ok = work.consume(compared); !ok) return std::unexpected(std::move(ok.error()));
        if (hit < blocked.spans.size()) {
          start = blocked.spans[hit].end;
          continue;
        }
        cursor[r] = *end;
        auto x = site_extent(row, start, *width);
        if (!x) return std::unexpected(std::move(x.error()));
        instances.push_back({cell.id, mapping.master_id, {x->first, row.bounds.y_min, x->second, row.bounds.y_max},
                             lir::InstanceOrientationV0::North, lir::InstancePlacementStatusV0::Legalized});
        placed = true;
        break;
      }
    }
    if (!placed) {
      PhysicalRunnerBridgeError e = PhysicalRunnerBridgeError::of(K::UnitSiteCellDoesNotFit);
      e.actual = cell.id;
      return std::unexpected(std::move(e));
    }
  }
  std::stable_sort(instances.begin(), instances.end(),
                   [](const lir::PlacedInstanceV0& a, const lir::PlacedInstanceV0& b) {
                     return a.logic_cell < b.logic_cell;
                   });
  return instances;
}

BridgeResult<BlockedSiteSpanLists> placement_blockage_site_spans(
    const ea::PhysicalSyntheticPlacementBlockageConstraintsV0& constraints) {
  const auto& rows = constraints.base.rows;
  BlockedSiteSpanLists lists(rows.size());
  for (const auto& blockage : constraints.placement_blockages) {
    auto row = std::find_if(rows.begin(), rows.end(), [&](const lir::PlacementRowV0& r) {
      return r.bounds.y_min == blockage.bounds.y_min && r.bounds.y_max == blockage.bounds.y_max;
    });
    if (row == rows.end()) return bridge_fail(K::PlacementGeometryInvalid);
    auto span = span_of(blockage.bounds, *row);
    if (!span) return std::unexpected(std::move(span.error()));
    lists[static_cast<std::size_t>(row - rows.begin())].push_back(*span);
  }
  sort_lists(lists);
  return lists;
}

BridgeResult<BlockedSiteSpanLists> multi_row_reserved_site_spans(
    const ea::PhysicalSyntheticMultiRowMacroPlacementConstraintsV0& constraints) {
  const auto& rows = constraints.base.rows;
  BlockedSiteSpanLists lists(rows.size());
  for (const auto& macro : constraints.fixed_macro_reservations) {
    if (auto ok = add_covering(lists, rows, macro.bounds); !ok) return std::unexpected(std::move(ok.error()));
  }
  for (const auto& blockage : constraints.placement_blockages) {
    if (auto ok = add_covering(lists, rows, blockage.bounds); !ok) return std::unexpected(std::move(ok.error()));
  }
  sort_lists(lists);
  return lists;
}

BridgeResult<BlockedSiteSpanLists> io_edge_reserved_site_spans(
    const ea::PhysicalSyntheticIoEdgeReservationPlacementConstraintsV0& constraints) {
  auto lists = multi_row_reserved_site_spans(constraints.base);
  if (!lists) return lists;
  const auto& rows = constraints.base.base.rows;
  for (const auto& reservation : constraints.io_edge_reservations) {
    if (auto ok = add_covering(*lists, rows, reservation.bounds); !ok) return std::unexpected(std::move(ok.error()));
  }
  sort_lists(*lists);
  return lists;
}

std::string placement_digest(std::string_view domain, std::string_view floorplan_identity, std::uint64_t seed,
                             std::span<const lir::PlacedInstanceV0> instances) {
  quor_base::hash::Sha256Stream h;
  h.update(domain);
  h.update(floorplan_identity);
  put_be<std::uint64_t>(h, seed);
  put_be<std::uint64_t>(h, instances.size());
  for (const auto& inst : instances) {
    put_be<std::uint32_t>(h, inst.logic_cell);
    put_be<std::uint64_t>(h, inst.master_id.size());
    h.update(inst.master_id);
    put_be<std::int64_t>(h, inst.bounds.x_min);
    put_be<std::int64_t>(h, inst.bounds.y_min);
    put_be<std::int64_t>(h, inst.bounds.x_max);
    put_be<std::int64_t>(h, inst.bounds.y_max);
    h.update(std::string_view("\0", 1));
  }
  return h.finish_hex();
}

}  // namespace quor_physical_runner_bridge
