#include "physical_runner_bridge/row_placement.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "physical_runner_bridge/tests/placement_fixture.hpp"

namespace br = quor_physical_runner_bridge;
namespace ea = quor_eda_artifacts;
namespace lir = quor_eda_artifacts::layout_ir;
using K = br::PhysicalRunnerBridgeErrorKind;
using br::BlockedSiteSpan;

namespace {

// Rows of `sites` sites of 10 DBU starting at x 0, 100 DBU high, stacked.
std::vector<lir::PlacementRowV0> rows(std::size_t count, std::uint32_t sites) {
  std::vector<lir::PlacementRowV0> out;
  for (std::size_t i = 0; i < count; ++i) {
    const auto y = static_cast<std::int64_t>(100 * i);
    out.push_back({"r" + std::to_string(i), "unit", {0, y, 10 * static_cast<std::int64_t>(sites), y + 100}, 10, sites});
  }
  return out;
}

std::string master_of(std::uint32_t width) {
  char name[8];
  std::snprintf(name, sizeof name, "w%04u", width);
  return name;
}

// Cells with ids first_id, first_id + 1, ... of the given widths, and a
// library mapping each to a master of its width.
struct Cells {
  std::vector<ea::LogicCell> cells;
  ea::PhysicalUnitSiteCellLibraryV0 library;
};
Cells cells(std::vector<std::uint32_t> widths, std::uint32_t first_id = 0) {
  Cells c;
  std::vector<std::uint32_t> sorted = widths;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (std::uint32_t w : sorted) c.library.master_widths.push_back({master_of(w), w});
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const std::uint32_t id = first_id + static_cast<std::uint32_t>(i);
    c.cells.push_back({id, "c" + std::to_string(id), 0, ea::logic_cell::Buf{ea::logic_net(0)}});
    c.library.base.cell_mappings.push_back({id, master_of(widths[i])});
  }
  return c;
}

br::BridgeResult<std::vector<lir::PlacedInstanceV0>> place(const Cells& c, const std::vector<lir::PlacementRowV0>& r,
                                                           const br::BlockedSiteSpanLists& spans = {},
                                                           std::uint64_t seed = 0,
                                                           std::optional<std::uint64_t> budget = std::nullopt) {
  return br::build_synthetic_unit_site_instances_with_blocked_spans(seed, c.cells, r, c.library, spans, budget);
}

// (row, first site, end site) of every instance, in returned order.
struct Spot {
  std::int64_t row;
  std::int64_t start;
  std::int64_t end;
  friend bool operator==(const Spot&, const Spot&) = default;
};
std::vector<Spot> spots(const std::vector<lir::PlacedInstanceV0>& placed) {
  std::vector<Spot> out;
  for (const auto& p : placed) out.push_back({p.bounds.y_min / 100, p.bounds.x_min / 10, p.bounds.x_max / 10});
  return out;
}

}  // namespace

TEST(RowPlacement, FirstFitFromTheFirstRowForEveryCell) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> widths;
    std::size_t row_count;
    br::BlockedSiteSpanLists spans;
    std::uint64_t seed;
    std::vector<Spot> want;
  };
  const std::vector<Case> cases = {
      {"three of four on rows of ten", {4, 4, 4}, 2, {}, 0, {{0, 0, 4}, {0, 4, 8}, {1, 0, 4}}},
      {"seed one starts with the second cell", {4, 4, 4}, 2, {}, 1, {{1, 0, 4}, {0, 0, 4}, {0, 4, 8}}},
      {"seed n places as seed zero", {4, 4, 4}, 2, {}, 3, {{0, 0, 4}, {0, 4, 8}, {1, 0, 4}}},
      {"a later cell still tries row zero", {8, 8, 2}, 2, {}, 0, {{0, 0, 8}, {1, 0, 8}, {0, 8, 10}}},
      {"exactly as wide as the gap before a span", {3}, 1, {{{3, 5}}}, 0, {{0, 0, 3}}},
      {"a span moves the candidate to its end", {4}, 1, {{{3, 5}}}, 0, {{0, 5, 9}}},
      {"touching spans act as one", {2}, 1, {{{1, 3}, {3, 5}}}, 0, {{0, 5, 7}}},
      {"an empty span blocks a candidate across its boundary", {2}, 1, {{{1, 1}}}, 0, {{0, 1, 3}}},
      {"the gap left before a span is never reused", {4, 2}, 1, {{{3, 4}}}, 0, {{0, 4, 8}, {0, 8, 10}}},
      {"a blocked row passes the cell on", {4}, 2, {{{0, 10}}}, 0, {{1, 0, 4}}},
      {"spans of a later row only", {4}, 2, {{}, {{0, 2}}}, 0, {{0, 0, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto placed = place(cells(c.widths), rows(c.row_count, 10), c.spans, c.seed);
    ASSERT_TRUE(placed);
    EXPECT_EQ(spots(*placed), c.want);
    for (std::size_t i = 0; i < placed->size(); ++i) {
      EXPECT_EQ((*placed)[i].logic_cell, i);
      EXPECT_EQ((*placed)[i].orientation, lir::InstanceOrientationV0::North);
      EXPECT_EQ((*placed)[i].status, lir::InstancePlacementStatusV0::Legalized);
      EXPECT_EQ((*placed)[i].master_id, master_of(c.widths[i]));
    }
  }
}

TEST(RowPlacement, ACellThatFitsNowhereFailsTheWholeCall) {
  auto placed = place(cells({2, 11, 2}, 5), rows(3, 10));
  ASSERT_FALSE(placed);
  EXPECT_EQ(placed.error().kind, K::UnitSiteCellDoesNotFit);
  EXPECT_EQ(placed.error().actual, 6u);
  // With no rows the first cell of the rotated order is the one reported.
  placed = place(cells({1, 1}, 10), {}, {}, 1);
  ASSERT_FALSE(placed);
  EXPECT_EQ(placed.error().actual, 11u);
}

TEST(RowPlacement, TheBudgetStopsTheUnitThatWouldExceedIt) {
  // One row visit, one candidate and three span comparisons.
  const br::BlockedSiteSpanLists spans{{{5, 6}, {7, 8}, {9, 10}}};
  const Cells one = cells({2});
  EXPECT_TRUE(place(one, rows(1, 10), spans, 0, 5));
  for (std::uint64_t budget : {4u, 1u}) {
    auto placed = place(one, rows(1, 10), spans, 0, budget);
    ASSERT_FALSE(placed);
    EXPECT_EQ(placed.error().kind, K::PlacementWorkLimitExceeded);
    EXPECT_EQ(placed.error().limit, budget);
  }
  // A moved candidate compares again from the first span: visit, then
  // candidate [0, 4) and one comparison, [1, 5) and two, [3, 7) and three.
  const br::BlockedSiteSpanLists moving{{{0, 1}, {1, 3}, {8, 9}}};
  const Cells moved = cells({4});
  EXPECT_TRUE(place(moved, rows(1, 10), moving, 0, 10));
  EXPECT_FALSE(place(moved, rows(1, 10), moving, 0, 9));
  // A row left because the cell runs past its end costs a visit and a candidate.
  const Cells wide = cells({10, 10});
  EXPECT_TRUE(place(wide, rows(2, 10), {}, 0, 6));
  EXPECT_FALSE(place(wide, rows(2, 10), {}, 0, 5));
}

TEST(RowPlacement, GeometryOutOfRangeIsRefused) {
  auto far = rows(1, 10);
  far[0].bounds.x_min = std::numeric_limits<std::int64_t>::max() - 15;
  auto placed = place(cells({2}), far, {{{0, 1}}});
  ASSERT_FALSE(placed);
  EXPECT_EQ(placed.error().kind, K::PlacementGeometryInvalid);
  auto wide_sites = rows(1, 10);
  wide_sites[0].site_width_dbu = std::uint64_t{1} << 62;
  placed = place(cells({2}), wide_sites);
  ASSERT_FALSE(placed);
  EXPECT_EQ(placed.error().kind, K::PlacementGeometryInvalid);
}

TEST(RowPlacement, ReservationsBlockEveryRowTheyCover) {
  auto m = preflight_fixture::macro();
  m.base.rows.resize(3);
  // Rows 1 and 2 (y 200 to 400) under one macro, a blockage on row 1 first.
  m.fixed_macro_reservations = {{"m1", {300, 200, 350, 400}}};
  m.placement_blockages = {{"b1", {150, 200, 200, 300}}};
  auto lists = br::multi_row_reserved_site_spans(m);
  ASSERT_TRUE(lists);
  const br::BlockedSiteSpanLists want{{}, {{5, 10}, {20, 25}}, {{20, 25}}};
  EXPECT_EQ(*lists, want);

  auto e = preflight_fixture::io_edge();
  e.base = m;
  e.io_edge_reservations = {{"io0", {100, 100, 130, 400}}};
  lists = br::io_edge_reserved_site_spans(e);
  ASSERT_TRUE(lists);
  const br::BlockedSiteSpanLists with_io{{{0, 3}}, {{0, 3}, {5, 10}, {20, 25}}, {{0, 3}, {20, 25}}};
  EXPECT_EQ(*lists, with_io);

  m.base.rows.clear();
  EXPECT_EQ(br::multi_row_reserved_site_spans(m).value(), br::BlockedSiteSpanLists{});
  m.base.rows = preflight_fixture::floorplan().rows;
  m.fixed_macro_reservations = {{"m1", {50, 200, 150, 300}}};  // left of the rows
  EXPECT_EQ(br::multi_row_reserved_site_spans(m).error().kind, K::PlacementGeometryInvalid);
}

TEST(RowPlacement, BlockagesGoToTheFirstRowOfTheirHeight) {
  auto b = placement_fixture::blockage_constraints();
  b.placement_blockages = {{"b0", {600, 200, 700, 300}}, {"b1", {120, 200, 150, 300}}};
  auto lists = br::placement_blockage_site_spans(b);
  ASSERT_TRUE(lists);
  ASSERT_EQ(lists->size(), 8u);
  EXPECT_EQ((*lists)[1], (std::vector<BlockedSiteSpan>{{2, 5}, {50, 60}}));
  b.placement_blockages = {{"b0", {600, 150, 700, 250}}};
  EXPECT_EQ(br::placement_blockage_site_spans(b).error().kind, K::PlacementGeometryInvalid);
  b.base.rows.clear();
  b.placement_blockages = {{"b0", {600, 100, 700, 200}}};
  EXPECT_EQ(br::placement_blockage_site_spans(b).error().kind, K::PlacementGeometryInvalid);
}

TEST(RowPlacement, TheDigestCoversSeedIdentityAndEveryInstance) {
  const Cells c = cells({4, 4, 4});
  const auto at0 = place(c, rows(2, 10), {}, 0).value();
  const auto at3 = place(c, rows(2, 10), {}, 3).value();
  ASSERT_EQ(at0, at3);
  const std::string id(64, 'a');
  const std::string d0 = br::placement_digest("domain", id, 0, at0);
  EXPECT_EQ(d0.size(), 64u);
  EXPECT_NE(d0, br::placement_digest("domain", id, 3, at3));
  EXPECT_NE(d0, br::placement_digest("domain", std::string(64, 'b'), 0, at0));
  EXPECT_NE(d0, br::placement_digest("domaim", id, 0, at0));
  auto moved = at0;
  moved[2].bounds.x_max += 1;
  EXPECT_NE(d0, br::placement_digest("domain", id, 0, moved));
  // The bytes, spelled out for one instance.
  const std::vector<lir::PlacedInstanceV0> one{{7, "AB", {1, -2, 3, 4}, {}, {}}};
  std::string stream = "d" + id;
  stream += std::string(7, '\0') + '\x05' + std::string(7, '\0') + '\x01';
  stream += std::string(3, '\0') + '\x07' + std::string(7, '\0') + '\x02' + "AB";
  stream += std::string(7, '\0') + '\x01' + std::string(7, '\xff') + '\xfe';
  stream += std::string(7, '\0') + '\x03' + std::string(7, '\0') + '\x04' + std::string(1, '\0');
  EXPECT_EQ(br::placement_digest("d", id, 5, one), quor_base::hash::sha256_hex(stream));
}
