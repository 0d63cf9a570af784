// The constraint ladder: each rule in its order with its field path, the
// netlist cross-checks, the pad fit against library and target, reading and
// canonical round trips.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "eda_artifacts/detail/preflight_common.hpp"
#include "eda_artifacts/physical_preflight.hpp"
#include "eda_artifacts/tests/physical_preflight_fixture.hpp"

namespace {

using namespace quor_eda_artifacts;
namespace fx = preflight_fixture;
using Edge = layout_ir::LayoutIoTerminalEdgeV0;

std::string describe(const PreflightResult<void>& r) { return r ? "<ok>" : r.error().message(); }

template <class Doc>
struct Case {
  const char* name;
  std::function<void(Doc&)> edit;
  std::string expected;
};

template <class Doc, class Check>
void run_cases(const Doc& valid, const std::vector<Case<Doc>>& cases, Check check) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d = valid;
    c.edit(d);
    EXPECT_EQ(describe(check(d)), c.expected);
  }
}

template <class Doc>
void expect_round_trip(const Doc& doc) {
  auto bytes = doc.canonical_json_bytes();
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto back = Doc::read_json(*bytes);
  ASSERT_TRUE(back) << back.error().describe();
  EXPECT_EQ(*back, doc);
  EXPECT_EQ(*back->canonical_json_bytes(), *bytes);
}

TEST(PhysicalPreflightConstraints, FixturesAreValidAndRoundTrip) {
  auto n = fx::netlist();
  EXPECT_EQ(describe(fx::floorplan().validate_against_logic_netlist(n)), "<ok>");
  EXPECT_EQ(describe(fx::macro().validate_against_logic_netlist(n)), "<ok>");
  EXPECT_EQ(describe(fx::io_edge().validate_against_logic_netlist(n)), "<ok>");
  EXPECT_EQ(describe(fx::io_terminal().validate_against_logic_netlist(n)), "<ok>");
  EXPECT_EQ(describe(fx::io_pad().validate_against_logic_netlist(n)), "<ok>");
  EXPECT_EQ(describe(fx::io_pad().validate_against_library_and_process_target(fx::io_pad_library(),
                                                                               fx::routing_target())),
            "<ok>");
  expect_round_trip(fx::floorplan());
  expect_round_trip(fx::macro());
  expect_round_trip(fx::io_edge());
  expect_round_trip(fx::io_terminal());
  expect_round_trip(fx::io_pad());
  auto copy = fx::io_pad().clone();
  EXPECT_EQ(copy, fx::io_pad());
}

TEST(PhysicalPreflightConstraints, LogicConstraintsAgainstTheNetlist) {
  auto n = fx::netlist();
  const std::vector<Case<PhysicalConstraintsV0>> cases = {
      {"schema", [](auto& c) { c.schema = "physical-constraints.v1"; },
       "SchemaMismatch(constraints: physical-constraints.v1)"},
      {"top", [](auto& c) { c.top = "t p"; }, "InvalidField(constraints.top)"},
      {"digest", [](auto& c) { c.logic_netlist_sha256 = "ab"; }, "InvalidSha256(constraints.logic_netlist_sha256)"},
      {"4096 cells", [](auto& c) { c.max_logic_cells = 4096; }, "<ok>"},
      {"4097 cells", [](auto& c) { c.max_logic_cells = 4097; }, "InvalidMaxLogicCells(4097)"},
      {"no cell", [](auto& c) { c.max_logic_cells = 0; }, "InvalidMaxLogicCells(0)"},
      {"exactly the netlist's cells", [](auto& c) { c.max_logic_cells = 2; }, "<ok>"},
      {"one cell fewer", [](auto& c) { c.max_logic_cells = 1; }, "TooManyLogicCells(2, 1)"},
      {"another top", [](auto& c) { c.top = "other"; }, "TopMismatch"},
      {"another netlist", [](auto& c) { c.logic_netlist_sha256 = std::string(64, 'f'); },
       "LogicNetlistSha256Mismatch"},
  };
  run_cases(fx::constraints(), cases, [&](const auto& c) { return c.validate_against_logic_netlist(n); });
  auto broken = n;
  broken.cells[1].id = 5;
  auto e = fx::constraints().validate_against_logic_netlist(broken);
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error(), PhysicalPreflightError::netlist(broken.validate().error()));
}

TEST(PhysicalPreflightConstraints, FixedFloorplanRules) {
  constexpr std::int64_t B = 1000000000000000;
  using F = PhysicalFixedFloorplanConstraintsV0;
  const std::vector<Case<F>> cases = {
      {"schema", [](F& f) { f.schema = "x"; }, "SchemaMismatch(fixed_floorplan_constraints: x)"},
      {"base before geometry",
       [](F& f) {
         f.base.schema = "y";
         f.die = {0, 0, 0, 0};
       },
       "SchemaMismatch(constraints: y)"},
      {"1000000 DBU per micron", [](F& f) { f.dbu_per_micron = 1000000; }, "<ok>"},
      {"1000001 DBU per micron", [](F& f) { f.dbu_per_micron = 1000001; }, "InvalidFloorplan(dbu_per_micron)"},
      {"0 DBU per micron", [](F& f) { f.dbu_per_micron = 0; }, "InvalidFloorplan(dbu_per_micron)"},
      {"die at the bound", [&](F& f) { f.die = {-B, -B, B, B}; }, "<ok>"},
      {"die beyond the bound", [&](F& f) { f.die = {-B, -B, B + 1, B}; }, "InvalidFloorplan(die)"},
      {"die of zero width", [](F& f) { f.die = {0, 0, 0, 1000}; }, "InvalidFloorplan(die)"},
      {"core equal to the die", [](F& f) { f.die = f.core; }, "<ok>"},
      {"core wider than the die", [](F& f) { f.die = {100, 0, 899, 1000}; }, "InvalidFloorplan(core)"},
      {"no row", [](F& f) { f.rows.clear(); }, "InvalidFloorplan(rows)"},
      {"4097 rows", [](F& f) { f.rows.resize(4097, f.rows[0]); }, "InvalidFloorplan(rows)"},
      {"row id", [](F& f) { f.rows[2].id = ""; }, "InvalidField(fixed_floorplan.rows.id)"},
      {"site id", [](F& f) { f.rows[2].site_id = "u nit"; }, "InvalidField(fixed_floorplan.rows.site_id)"},
      {"byte order, not numeric order",
       [](F& f) {
         f.rows[0].id = "r9";
         f.rows[1].id = "r10";
       },
       "InvalidFloorplan(rows.order)"},
      {"equal ids", [](F& f) { f.rows[1].id = "r0"; }, "InvalidFloorplan(rows.order)"},
      {"row equal to the core", [](F& f) { f.rows = {{"r", "unit", f.core, 10, 80}}; }, "<ok>"},
      {"row one unit above the core", [](F& f) { f.rows[7].bounds.y_max = 901; }, "InvalidFloorplan(rows.bounds)"},
      {"overlapping rows", [](F& f) { f.rows[1].bounds = f.rows[0].bounds; }, "<ok>"},
      {"five sites of 200", [](F& f) { f.rows[0] = {"r0", "unit", {100, 100, 900, 200}, 200, 5}; },
       "InvalidFloorplan(rows.site_count)"},
      {"four sites", [](F& f) { f.rows[0] = {"r0", "unit", {100, 100, 900, 200}, 200, 3}; },
       "InvalidFloorplan(rows.site_count)"},
      {"exact sites", [](F& f) { f.rows[0] = {"r0", "unit", {100, 100, 900, 200}, 200, 4}; }, "<ok>"},
      {"one site too many", [](F& f) { f.rows[0].site_count = 81; }, "InvalidFloorplan(rows.site_count)"},
      {"no site", [](F& f) { f.rows[0].site_count = 0; }, "InvalidFloorplan(rows.site_count)"},
      {"site width beyond the bound", [](F& f) { f.rows[0].site_width_dbu = 1000000000000001; },
       "InvalidFloorplan(rows.site_count)"},
      {"overflowing product", [](F& f) { f.rows[0].site_width_dbu = 1000000000000000; f.rows[0].site_count = 4000000; },
       "InvalidFloorplan(rows.site_count)"},
  };
  run_cases(fx::floorplan(), cases, [](const F& f) { return f.validate(); });
  auto bad = fx::floorplan();
  bad.rows.clear();
  EXPECT_EQ(bad.canonical_json_bytes().error().message(), "InvalidFloorplan(rows)");
}

PhysicalSyntheticPlacementBlockageConstraintsV0 blockage_doc() {
  return {"physical-synthetic-placement-blockage-constraints.v0", fx::floorplan(), {{"b0", {100, 100, 200, 200}}}};
}

TEST(PhysicalPreflightConstraints, PlacementBlockageRules) {
  using D = PhysicalSyntheticPlacementBlockageConstraintsV0;
  EXPECT_EQ(describe(blockage_doc().validate_against_logic_netlist(fx::netlist())), "<ok>");
  expect_round_trip(blockage_doc());
  const std::vector<Case<D>> cases = {
      {"schema", [](D& d) { d.schema = "x"; }, "SchemaMismatch(synthetic_placement_blockage_constraints: x)"},
      {"base", [](D& d) { d.base.rows.clear(); }, "InvalidFloorplan(rows)"},
      {"none", [](D& d) { d.placement_blockages.clear(); }, "InvalidPlacementBlockage(placement_blockages)"},
      {"4097", [](D& d) { d.placement_blockages.resize(4097, d.placement_blockages[0]); },
       "InvalidPlacementBlockage(placement_blockages)"},
      {"id", [](D& d) { d.placement_blockages[0].id = "b 0"; },
       "InvalidField(synthetic_placement_blockage_constraints.placement_blockages.id)"},
      {"order", [](D& d) { d.placement_blockages.push_back({"a", {100, 100, 200, 200}}); },
       "InvalidPlacementBlockage(placement_blockages.order)"},
      {"inverted", [](D& d) { d.placement_blockages[0].bounds = {200, 100, 100, 200}; },
       "InvalidPlacementBlockage(placement_blockages.bounds)"},
      {"outside the die", [](D& d) { d.placement_blockages[0].bounds = {-10, 100, 200, 200}; },
       "InvalidPlacementBlockage(placement_blockages.die)"},
      {"outside the core", [](D& d) { d.placement_blockages[0].bounds = {50, 100, 200, 200}; },
       "InvalidPlacementBlockage(placement_blockages.core)"},
      {"two rows", [](D& d) { d.placement_blockages[0].bounds = {100, 100, 200, 300}; },
       "InvalidPlacementBlockage(placement_blockages.rows)"},
      {"shifted by one unit", [](D& d) { d.placement_blockages[0].bounds = {101, 100, 201, 200}; },
       "InvalidPlacementBlockage(placement_blockages.site_grid)"},
      {"overlapping blockages",
       [](D& d) { d.placement_blockages.push_back({"b1", {150, 100, 250, 200}}); }, "<ok>"},
      {"the first row of a span decides",
       [](D& d) {
         d.base.rows[0] = {"r0", "unit", {100, 100, 500, 200}, 10, 40};
         d.base.rows.insert(d.base.rows.begin() + 1, {"r0b", "unit", {500, 100, 900, 200}, 10, 40});
         d.placement_blockages[0].bounds = {600, 100, 700, 200};
       },
       "InvalidPlacementBlockage(placement_blockages.rows)"},
  };
  run_cases(blockage_doc(), cases, [](const D& d) { return d.validate(); });
}

TEST(PhysicalPreflightConstraints, MultiRowMacroRules) {
  using D = PhysicalSyntheticMultiRowMacroPlacementConstraintsV0;
  const std::vector<Case<D>> cases = {
      {"schema", [](D& d) { d.schema = "x"; }, "SchemaMismatch(synthetic_multi_row_macro_placement_constraints: x)"},
      {"one row", [](D& d) { d.base.rows.resize(1); }, "InvalidMacroReservation(base.rows)"},
      {"a gap between rows", [](D& d) { d.base.rows[1].bounds.y_min += 1; d.base.rows[1].bounds.y_max += 1; },
       "InvalidMacroReservation(base.rows.strict_grid)"},
      {"another site id", [](D& d) { d.base.rows[3].site_id = "other"; },
       "InvalidMacroReservation(base.rows.strict_grid)"},
      {"no reservation", [](D& d) { d.fixed_macro_reservations.clear(); },
       "InvalidMacroReservation(fixed_macro_reservations)"},
      {"no blockage", [](D& d) { d.placement_blockages.clear(); }, "<ok>"},
      {"4000 reservations and 97 blockages",
       [](D& d) {
         d.fixed_macro_reservations.resize(4000, d.fixed_macro_reservations[0]);
         d.placement_blockages.resize(97, d.placement_blockages[0]);
       },
       "InvalidMacroReservation(reservations.count)"},
      {"2^24 work units", [](D& d) { d.max_placement_work_units = 16777216; }, "<ok>"},
      {"2^24 + 1 work units", [](D& d) { d.max_placement_work_units = 16777217; },
       "InvalidMacroReservation(max_placement_work_units)"},
      {"no work", [](D& d) { d.max_placement_work_units = 0; }, "InvalidMacroReservation(max_placement_work_units)"},
      {"reservation id of 250 bytes", [](D& d) { d.fixed_macro_reservations[0].id = std::string(250, 'm'); }, "<ok>"},
      {"reservation id of 251 bytes", [](D& d) { d.fixed_macro_reservations[0].id = std::string(251, 'm'); },
       "InvalidMacroReservation(reservations.id)"},
      {"blockage id of 248 bytes", [](D& d) { d.placement_blockages[0].id = std::string(248, 'b'); },
       "InvalidMacroReservation(reservations.id)"},
      {"reservation id with a space", [](D& d) { d.fixed_macro_reservations[0].id = "m 0"; },
       "InvalidField(synthetic_multi_row_macro_placement_constraints.reservations.id)"},
      {"equal reservation ids", [](D& d) { d.fixed_macro_reservations.push_back({"m0", {100, 100, 110, 200}}); },
       "InvalidMacroReservation(fixed_macro_reservations.order)"},
      {"equal blockage ids", [](D& d) { d.placement_blockages.push_back({"b0", {100, 100, 110, 200}}); },
       "InvalidMacroReservation(placement_blockages.order)"},
      {"starts inside a row", [](D& d) { d.fixed_macro_reservations[0].bounds.y_min = 450; },
       "InvalidMacroReservation(reservations.site_grid)"},
      {"off the site grid", [](D& d) { d.fixed_macro_reservations[0].bounds.x_min = 405; },
       "InvalidMacroReservation(reservations.site_grid)"},
      {"past the row grid inside the core",
       [](D& d) {
         for (auto& r : d.base.rows) {
           r.bounds.x_max = 800;
           r.site_count = 70;
         }
         d.fixed_macro_reservations[0].bounds = {700, 100, 850, 200};
       },
       "InvalidMacroReservation(reservations.rows)"},
      {"outside the core", [](D& d) { d.fixed_macro_reservations[0].bounds = {400, 400, 950, 500}; },
       "InvalidMacroReservation(reservations.bounds)"},
      {"spanning two rows", [](D& d) { d.placement_blockages[0].bounds = {600, 400, 700, 600}; }, "<ok>"},
      {"reservation and blockage share an edge", [](D& d) { d.placement_blockages[0].bounds = {500, 400, 600, 500}; },
       "<ok>"},
      {"overlapping blockages", [](D& d) { d.placement_blockages.push_back({"b1", {650, 400, 750, 500}}); },
       "InvalidMacroReservation(reservations.overlap)"},
  };
  run_cases(fx::macro(), cases, [](const D& d) { return d.validate(); });
}

TEST(PhysicalPreflightConstraints, OverlapReportsTheFirstPairWhateverTheSweep) {
  // Pairs (0, 4), (1, 3) and (2, 3) overlap; sweeping from the left meets
  // the last two first, yet (0, 4) is the first pair in index order.
  const std::vector<DbuRectV0> rects = {
      {500, 0, 600, 10}, {0, 0, 100, 10}, {0, 20, 50, 30}, {40, 5, 60, 25}, {550, 5, 560, 6},
  };
  auto pair = detail::first_overlapping_pair(rects);
  ASSERT_TRUE(pair.has_value());
  EXPECT_EQ(pair->first, 0u);
  EXPECT_EQ(pair->second, 4u);
  // Shared edges and corners are no overlap.
  EXPECT_FALSE(detail::first_overlapping_pair({{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 10, 20, 20}, {0, 10, 10, 20}}));
  auto later = detail::first_overlapping_pair({{0, 0, 10, 10}, {20, 0, 30, 10}, {25, 5, 26, 6}, {5, 5, 6, 6}});
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(later->first, 0u);
  EXPECT_EQ(later->second, 3u);
}

}  // namespace
