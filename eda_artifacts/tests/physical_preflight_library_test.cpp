// The library ladder: cell library, unit-site library, IO pad library and
// standard-cell pin access library, with their cross-checks and lookups.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "eda_artifacts/physical_preflight.hpp"
#include "eda_artifacts/tests/physical_preflight_fixture.hpp"

namespace {

using namespace quor_eda_artifacts;
namespace fx = preflight_fixture;
using Edge = layout_ir::LayoutIoTerminalEdgeV0;
using Pin = layout_ir::LogicPinV0;
using Class = PhysicalLogicClassV0;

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

std::string id(const char* prefix, int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%s%04d", prefix, i);
  return buf;
}

TEST(PhysicalPreflightLibrary, FixturesAreValidAndRoundTrip) {
  auto n = fx::netlist();
  EXPECT_EQ(describe(fx::cell_library().validate_against_logic_netlist(n)), "<ok>");
  EXPECT_EQ(describe(fx::unit_site_library().validate_against_logic_netlist(n)), "<ok>");
  EXPECT_EQ(describe(fx::unit_site_library().validate_against_fixed_floorplan(fx::floorplan())), "<ok>");
  EXPECT_EQ(describe(fx::io_pad_library().validate_against_logic_netlist(n)), "<ok>");
  EXPECT_EQ(describe(fx::pin_access_library().validate_against_logic_netlist(n)), "<ok>");
  EXPECT_EQ(describe(fx::pin_access_library().validate_against_constraints_and_process_target(fx::io_pad(),
                                                                                             fx::routing_target())),
            "<ok>");
  expect_round_trip(fx::cell_library());
  expect_round_trip(fx::unit_site_library());
  expect_round_trip(fx::io_pad_library());
  expect_round_trip(fx::pin_access_library());
  EXPECT_EQ(*fx::cell_library().canonical_json_bytes(),
            R"({"schema":"physical-cell-library.v0","library_id":"lib","masters":[{"master_id":"AND2","logic_class":"and"},{"master_id":"INV","logic_class":"not"}],"cell_mappings":[{"logic_cell_id":0,"master_id":"AND2"},{"logic_cell_id":1,"master_id":"INV"}]})");
}

TEST(PhysicalPreflightLibrary, CellLibraryRules) {
  using L = PhysicalCellLibraryV0;
  auto masters = [](int count) {
    std::vector<PhysicalCellMasterV0> m;
    for (int i = 0; i < count; ++i) m.push_back({id("M", i), Class::Buf});
    return m;
  };
  const std::vector<Case<L>> cases = {
      {"schema", [](L& l) { l.schema = "physical-cell-library.v1"; },
       "SchemaMismatch(library: physical-cell-library.v1)"},
      {"library id", [](L& l) { l.library_id = "l b"; }, "InvalidField(library.library_id)"},
      {"one master and no mapping",
       [](L& l) {
         l.masters.resize(1);
         l.cell_mappings.clear();
       },
       "<ok>"},
      {"256 masters", [&](L& l) { l.masters = masters(256); l.cell_mappings.clear(); }, "<ok>"},
      {"257 masters", [&](L& l) { l.masters = masters(257); }, "InvalidMasterCount(257, 256)"},
      {"no master", [](L& l) { l.masters.clear(); }, "InvalidMasterCount(0, 256)"},
      {"4096 mappings",
       [](L& l) {
         l.cell_mappings.clear();
         for (std::uint32_t j = 0; j < 4096; ++j) l.cell_mappings.push_back({j, "INV"});
       },
       "<ok>"},
      {"4097 mappings", [](L& l) { l.cell_mappings.resize(4097); }, "TooManyCellMappings(4097, 4096)"},
      {"a then a", [](L& l) { l.masters[1].master_id = "AND2"; }, "MastersNotSorted"},
      {"ab then a", [](L& l) { l.masters = {{"ab", Class::And}, {"a", Class::Not}}; l.cell_mappings.clear(); },
       "MastersNotSorted"},
      {"a then ab", [](L& l) { l.masters = {{"a", Class::And}, {"ab", Class::Not}}; l.cell_mappings.clear(); },
       "<ok>"},
      {"master id of 257 bytes", [](L& l) { l.masters[1].master_id = std::string(257, 'Z'); },
       "InvalidField(library.masters.master_id)"},
      {"master id with a space", [](L& l) { l.masters[0].master_id = "AND 2"; },
       "InvalidField(library.masters.master_id)"},
      {"non-ASCII master id", [](L& l) { l.masters[1].master_id = "\xc3\x89NV"; },
       "InvalidField(library.masters.master_id)"},
      {"out of sequence before the master",
       [](L& l) {
         l.cell_mappings[1].logic_cell_id = 2;
         l.cell_mappings[1].master_id = "x y";
       },
       "CellMappingOutOfSequence"},
      {"mapping master id", [](L& l) { l.cell_mappings[1].master_id = ""; },
       "InvalidField(library.cell_mappings.master_id)"},
      {"absent master", [](L& l) { l.cell_mappings[1].master_id = "NAND2"; }, "UnknownMappedMaster(NAND2)"},
  };
  run_cases(fx::cell_library(), cases, [](const L& l) { return l.validate(); });
}

TEST(PhysicalPreflightLibrary, CellLibraryAgainstTheNetlist) {
  auto n = fx::netlist();
  auto none = fx::cell_library();
  none.cell_mappings.clear();
  EXPECT_EQ(describe(none.validate_against_logic_netlist(n)), "CellMappingCountMismatch(0, 2)");
  auto mux = fx::netlist();
  mux.cells[1].kind = logic_cell::Mux{logic_net(0), logic_net(1), logic_net(2)};
  auto lib = fx::cell_library();
  lib.cell_mappings[1].master_id = "AND2";
  EXPECT_EQ(describe(lib.validate_against_logic_netlist(mux)), "LogicClassMismatch(AND2, 1)");
  // Netlist cells carry dense ids once the netlist validates, so a cell
  // numbered apart from its position is the netlist's own error.
  auto sparse = fx::netlist();
  sparse.cells[1].id = 5;
  auto e = fx::cell_library().validate_against_logic_netlist(sparse);
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().kind, PhysicalPreflightErrorKind::LogicNetlist);
  // Each class is the kind of the same name.
  const std::array<std::string_view, 8> names{"buf", "not", "and", "or", "xor", "mux", "dff_posedge",
                                              "dff_posedge_async_reset"};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(quor_base::enum_name(static_cast<Class>(k)), names[k]);
  EXPECT_EQ(logic_class_of(logic_cell::DffPosedgeAsyncReset{}), Class::DffPosedgeAsyncReset);
  EXPECT_EQ(logic_class_of(logic_cell::Xor{}), Class::Xor);
}

TEST(PhysicalPreflightLibrary, UnitSiteLibraryRules) {
  using U = PhysicalUnitSiteCellLibraryV0;
  const std::vector<Case<U>> cases = {
      {"schema", [](U& u) { u.schema = "x"; }, "SchemaMismatch(unit_site_library: x)"},
      {"base first", [](U& u) { u.base.library_id = ""; u.site_id = ""; }, "InvalidField(library.library_id)"},
      {"site id", [](U& u) { u.site_id = ""; }, "InvalidField(unit_site_library.site_id)"},
      {"a base without mappings", [](U& u) { u.base.cell_mappings.clear(); },
       "InvalidUnitSiteLibrary(base.cell_mappings)"},
      {"row height 0", [](U& u) { u.row_height_dbu = 0; }, "InvalidUnitSiteLibrary(row_height_dbu)"},
      {"row height 10^15", [](U& u) { u.row_height_dbu = 1000000000000000; }, "<ok>"},
      {"row height 10^15 + 1", [](U& u) { u.row_height_dbu = 1000000000000001; },
       "InvalidUnitSiteLibrary(row_height_dbu)"},
      {"one width short", [](U& u) { u.master_widths.pop_back(); }, "InvalidUnitSiteLibrary(master_widths)"},
      {"width master id", [](U& u) { u.master_widths[0].master_id = "A ND2"; },
       "InvalidField(unit_site_library.master_widths.master_id)"},
      {"widths in another order", [](U& u) { std::swap(u.master_widths[0], u.master_widths[1]); },
       "InvalidUnitSiteLibrary(master_widths.order)"},
      {"4096 sites", [](U& u) { u.master_widths[1].width_sites = 4096; }, "<ok>"},
      {"4097 sites", [](U& u) { u.master_widths[1].width_sites = 4097; },
       "InvalidUnitSiteLibrary(master_widths.width_sites)"},
      {"no site", [](U& u) { u.master_widths[1].width_sites = 0; },
       "InvalidUnitSiteLibrary(master_widths.width_sites)"},
  };
  run_cases(fx::unit_site_library(), cases, [](const U& u) { return u.validate(); });
  auto lib = fx::unit_site_library();
  EXPECT_EQ(lib.master_width_sites("INV"), std::optional<std::uint32_t>(2));
  EXPECT_EQ(lib.master_width_sites("AND2"), std::optional<std::uint32_t>(3));
  EXPECT_EQ(lib.master_width_sites("AND"), std::nullopt);
  EXPECT_EQ(lib.master_width_sites(""), std::nullopt);
}

TEST(PhysicalPreflightLibrary, UnitSiteLibraryAgainstTheFloorplan) {
  using F = PhysicalFixedFloorplanConstraintsV0;
  const std::vector<Case<F>> cases = {
      {"an invalid floorplan", [](F& f) { f.rows.clear(); }, "InvalidFloorplan(rows)"},
      {"another site", [](F& f) { f.rows[4].site_id = "big"; }, "FloorplanRowMismatch(rows.site_id)"},
      {"another site width", [](F& f) { f.rows[1].site_width_dbu = 20; f.rows[1].site_count = 40; },
       "FloorplanRowMismatch(rows.site_width_dbu)"},
      {"a row one unit taller", [](F& f) { f.rows[7].bounds.y_max = 900; f.rows[7].bounds.y_min = 799; },
       "FloorplanRowMismatch(rows.row_height_dbu)"},
  };
  auto lib = fx::unit_site_library();
  run_cases(fx::floorplan(), cases, [&](const F& f) { return lib.validate_against_fixed_floorplan(f); });
  auto bad = lib;
  bad.site_id = "";
  EXPECT_EQ(describe(bad.validate_against_fixed_floorplan(fx::floorplan())),
            "InvalidField(unit_site_library.site_id)");
}

TEST(PhysicalPreflightLibrary, IoPadLibraryRules) {
  using L = PhysicalSyntheticIoPadCellLibraryV0;
  constexpr std::int64_t B = 1000000000000000;
  auto pads = [](int count) {
    std::vector<PhysicalSyntheticIoPadMasterV0> m;
    for (int i = 0; i < count; ++i) m.push_back({id("p", i), Edge::Bottom, {0, 0, 10, 10}, "P", "m1", {2, 0, 4, 3}});
    return m;
  };
  const std::vector<Case<L>> cases = {
      {"schema", [](L& l) { l.schema = "x"; }, "SchemaMismatch(synthetic_io_pad_cell_library: x)"},
      {"the base before any pad master",
       [](L& l) {
         l.base.row_height_dbu = 0;
         l.pad_masters.clear();
       },
       "InvalidUnitSiteLibrary(row_height_dbu)"},
      {"no pad master", [](L& l) { l.pad_masters.clear(); }, "InvalidIoPadLibrary(pad_masters.count)"},
      {"one pad master", [](L& l) { l.pad_masters.resize(1); }, "<ok>"},
      {"256 pad masters", [&](L& l) { l.pad_masters = pads(256); }, "<ok>"},
      {"257 pad masters", [&](L& l) { l.pad_masters = pads(257); }, "InvalidIoPadLibrary(pad_masters.count)"},
      {"master id", [](L& l) { l.pad_masters[0].master_id = ""; },
       "InvalidField(synthetic_io_pad_cell_library.pad_masters.master_id)"},
      {"pin name", [](L& l) { l.pad_masters[0].pin_name = "p q"; },
       "InvalidField(synthetic_io_pad_cell_library.pad_masters.pin_name)"},
      {"pin layer before the geometry",
       [](L& l) {
         l.pad_masters[1].pin_layer_id = "m 1";
         l.pad_masters[1].outline = {1, 0, 2, 2};
       },
       "InvalidField(synthetic_io_pad_cell_library.pad_masters.pin_layer_id)"},
      {"equal ids", [](L& l) { l.pad_masters[1].master_id = "pad_left"; }, "InvalidIoPadLibrary(pad_masters.order)"},
      {"descending ids", [](L& l) { std::swap(l.pad_masters[0], l.pad_masters[1]); },
       "InvalidIoPadLibrary(pad_masters.order)"},
      {"empty outline", [](L& l) { l.pad_masters[0].outline = {0, 0, 0, 100}; },
       "InvalidIoPadLibrary(pad_masters.outline)"},
      {"outline corner at the bound", [&](L& l) { l.pad_masters[0].outline = {0, 0, 20, B}; }, "<ok>"},
      {"outline corner beyond the bound", [&](L& l) { l.pad_masters[0].outline = {0, 0, 20, B + 1}; },
       "InvalidIoPadLibrary(pad_masters.outline)"},
      {"empty pin", [](L& l) { l.pad_masters[0].pin_rect = {0, 40, 5, 40}; },
       "InvalidIoPadLibrary(pad_masters.pin_rect)"},
      {"outline from (1, 0)", [](L& l) { l.pad_masters[0].outline = {1, 0, 20, 100}; },
       "InvalidIoPadLibrary(pad_masters.geometry)"},
      {"pin one unit beyond the outline", [](L& l) { l.pad_masters[1].pin_rect.x_max = 21; },
       "InvalidIoPadLibrary(pad_masters.geometry)"},
      {"pin on the bottom for a bottom pad",
       [](L& l) {
         l.pad_masters[0].edge = Edge::Bottom;
         l.pad_masters[0].pin_rect = {5, 0, 10, 3};
       },
       "<ok>"},
      {"pin on the bottom for a top pad",
       [](L& l) {
         l.pad_masters[0].edge = Edge::Top;
         l.pad_masters[0].pin_rect = {5, 0, 10, 3};
       },
       "InvalidIoPadLibrary(pad_masters.pin_edge)"},
      {"pin in a corner", [](L& l) { l.pad_masters[0].pin_rect = {0, 0, 5, 5}; },
       "InvalidIoPadLibrary(pad_masters.pin_edge)"},
      {"pin touching no edge", [](L& l) { l.pad_masters[0].pin_rect = {5, 40, 10, 60}; },
       "InvalidIoPadLibrary(pad_masters.pin_edge)"},
      {"pin across the whole width", [](L& l) { l.pad_masters[0].pin_rect = {0, 40, 20, 60}; },
       "InvalidIoPadLibrary(pad_masters.pin_edge)"},
  };
  run_cases(fx::io_pad_library(), cases, [](const L& l) { return l.validate(); });

  auto lib = fx::io_pad_library();
  EXPECT_EQ(lib.pad_master("pad_right"), &lib.pad_masters[1]);
  EXPECT_EQ(lib.pad_master("pad"), nullptr);
  EXPECT_EQ(PhysicalSyntheticIoPadCellLibraryV0{}.pad_master("pad_left"), nullptr);
  const auto max = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(lib.pad_masters[0].translated_pin_bounds({max - 3, 0}), std::nullopt);
  EXPECT_EQ(lib.pad_masters[0].translated_pin_bounds({-1, -2}), (DbuRectV0{-1, 38, 4, 58}));
  auto copy = lib.clone();
  copy.pad_masters[0].pin_name = "Q";
  EXPECT_EQ(lib.pad_masters[0].pin_name, "P");
}

TEST(PhysicalPreflightLibrary, PinAccessLibraryRules) {
  using L = PhysicalSyntheticStandardCellPinAccessLibraryV0;
  auto add_mux = [](L& l) {
    auto& cells = l.base.base.base;
    cells.masters.push_back({"MUX2", Class::Mux});
    l.base.base.master_widths.push_back({"MUX2", 4});
    l.master_pins.push_back({"MUX2",
                             {{Pin::Output, "Y", "m1", {0, 0, 5, 5}, {0, 0}},
                              {Pin::Select, "S", "m1", {10, 0, 15, 5}, {10, 0}},
                              {Pin::WhenFalse, "A", "m1", {20, 0, 25, 5}, {20, 0}},
                              {Pin::WhenTrue, "B", "m1", {30, 0, 35, 5}, {30, 0}}}});
  };
  const std::vector<Case<L>> cases = {
      {"schema", [](L& l) { l.schema = "x"; }, "SchemaMismatch(synthetic_standard_cell_pin_access_library: x)"},
      {"base", [](L& l) { l.base.pad_masters.clear(); }, "InvalidIoPadLibrary(pad_masters.count)"},
      {"one entry short", [](L& l) { l.master_pins.pop_back(); }, "InvalidPinAccessLibrary(master_pins.count)"},
      {"master id", [](L& l) { l.master_pins[0].master_id = "A ND2"; },
       "InvalidField(synthetic_standard_cell_pin_access_library.master_pins.master_id)"},
      {"another order", [](L& l) { std::swap(l.master_pins[0], l.master_pins[1]); },
       "InvalidPinAccessLibrary(master_pins.order)"},
      {"a mux master", [&](L& l) { add_mux(l); }, "<ok>"},
      {"mux inputs swapped",
       [&](L& l) {
         add_mux(l);
         std::swap(l.master_pins[2].pins[2].logic_pin, l.master_pins[2].pins[3].logic_pin);
       },
       "InvalidPinAccessLibrary(master_pins.pins.logic_pin_order)"},
      {"an inverter with three pins before any pin is looked at",
       [](L& l) {
         l.master_pins[1].pins.push_back(l.master_pins[1].pins[0]);
         l.master_pins[1].pins[0].pin_name = "";
       },
       "InvalidPinAccessLibrary(master_pins.pins.count)"},
      {"pin name", [](L& l) { l.master_pins[0].pins[1].pin_name = "A B"; },
       "InvalidField(synthetic_standard_cell_pin_access_library.master_pins.pins.pin_name)"},
      {"layer id", [](L& l) { l.master_pins[0].pins[1].layer_id = ""; },
       "InvalidField(synthetic_standard_cell_pin_access_library.master_pins.pins.layer_id)"},
      {"a repeated name in one master", [](L& l) { l.master_pins[0].pins[2].pin_name = "A"; },
       "InvalidPinAccessLibrary(master_pins.pins.pin_name_unique)"},
      {"the same names in two masters", [](L& l) { l.master_pins[1].pins[1].pin_name = "B"; }, "<ok>"},
      {"empty rectangle", [](L& l) { l.master_pins[0].pins[0].rect.x_max = 20; },
       "InvalidPinAccessLibrary(master_pins.pins.rect)"},
      {"negative rectangle", [](L& l) { l.master_pins[0].pins[0].rect.y_min = -1; },
       "InvalidPinAccessLibrary(master_pins.pins.rect)"},
      {"access point on a corner", [](L& l) { l.master_pins[0].pins[0].access_point = {25, 60}; }, "<ok>"},
      {"access point outside", [](L& l) { l.master_pins[0].pins[0].access_point = {26, 60}; },
       "InvalidPinAccessLibrary(master_pins.pins.access_point)"},
  };
  run_cases(fx::pin_access_library(), cases, [](const L& l) { return l.validate(); });

  // 256 masters of four pins: exactly 1024 pins.
  L full = fx::pin_access_library();
  auto& cells = full.base.base.base;
  cells.masters.clear();
  full.base.base.master_widths.clear();
  full.master_pins.clear();
  for (int i = 0; i < 256; ++i) {
    cells.masters.push_back({id("M", i), Class::DffPosedgeAsyncReset});
    full.base.base.master_widths.push_back({id("M", i), 1});
    full.master_pins.push_back({id("M", i),
                                {{Pin::Output, "Q", "m1", {0, 0, 1, 1}, {0, 0}},
                                 {Pin::Clock, "C", "m1", {0, 0, 1, 1}, {0, 0}},
                                 {Pin::D, "D", "m1", {0, 0, 1, 1}, {0, 0}},
                                 {Pin::Reset, "R", "m1", {0, 0, 1, 1}, {0, 0}}}});
  }
  cells.cell_mappings = {{0, id("M", 0)}};
  EXPECT_EQ(describe(full.validate()), "<ok>");
  EXPECT_EQ(full.find_master_pins(id("M", 255)), &full.master_pins[255]);
}

TEST(PhysicalPreflightLibrary, PinAccessAgainstConstraintsAndTarget) {
  using L = PhysicalSyntheticStandardCellPinAccessLibraryV0;
  struct PinCase {
    const char* name;
    std::function<void(L&, PhysicalSyntheticIoPadPlacementConstraintsV0&, PhysicalSyntheticRoutingLayerProcessTargetV0&)>
        edit;
    std::string expected;
  };
  const std::vector<PinCase> cases = {
      {"valid", [](L&, auto&, auto&) {}, "<ok>"},
      {"the constraints' own check", [](L&, auto& c, auto&) { c.routing_layer_budget = 4; },
       "InvalidIoPadBinding(routing_layer_budget)"},
      {"a pin ending at the master's width", [](L& l, auto&, auto&) { l.master_pins[0].pins[0].rect.x_max = 30; },
       "<ok>"},
      {"a pin one unit wider than the master", [](L& l, auto&, auto&) { l.master_pins[0].pins[0].rect.x_max = 31; },
       "InvalidPinAccessLibrary(master_pins.pins.rect)"},
      {"a pin above the row", [](L& l, auto&, auto&) { l.master_pins[1].pins[0].rect.y_max = 101; },
       "InvalidPinAccessLibrary(master_pins.pins.rect)"},
      {"a layer the target lacks", [](L& l, auto&, auto&) { l.master_pins[1].pins[1].layer_id = "m4"; },
       "InvalidPinAccessLibrary(master_pins.pins.layer)"},
      {"a layer at the budget", [](L& l, auto&, auto&) { l.master_pins[1].pins[1].layer_id = "m3"; },
       "InvalidPinAccessLibrary(master_pins.pins.layer_budget)"},
      {"exactly the minimum width", [](L&, auto&, auto& t) { t.routing_layers[0].minimum_width_dbu = 5; }, "<ok>"},
      {"below the minimum width", [](L&, auto&, auto& t) { t.routing_layers[0].minimum_width_dbu = 6; },
       "InvalidIoPadBinding(pad_bindings.pin_minimum_width)"},
      {"below the minimum width on m2", [](L&, auto&, auto& t) { t.routing_layers[1].minimum_width_dbu = 6; },
       "InvalidPinAccessLibrary(master_pins.pins.minimum_width)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto l = fx::pin_access_library();
    auto constraints = fx::io_pad();
    auto t = fx::routing_target();
    c.edit(l, constraints, t);
    t.io_pad_library_sha256 = fx::identity(l.base);
    EXPECT_EQ(describe(l.validate_against_constraints_and_process_target(constraints, t)), c.expected);
  }
  // Sites of 10^12 DBU: a master of 4096 sites is wider than 10^15 DBU.
  constexpr std::int64_t k = 100000000000;
  auto wide = fx::pin_access_library();
  auto constraints = fx::io_pad();
  auto scale = [&](DbuRectV0& r) {
    r.x_min *= k;
    r.x_max *= k;
  };
  auto& floorplan = constraints.base.base.base.base;
  scale(floorplan.die);
  scale(floorplan.core);
  for (auto& row : floorplan.rows) {
    scale(row.bounds);
    row.site_width_dbu *= k;
  }
  for (auto& r : constraints.base.base.base.fixed_macro_reservations) scale(r.bounds);
  for (auto& r : constraints.base.base.base.placement_blockages) scale(r.bounds);
  for (auto& r : constraints.base.base.io_edge_reservations) scale(r.bounds);
  for (auto& m : wide.base.pad_masters) {
    scale(m.outline);
    scale(m.pin_rect);
  }
  auto t = fx::routing_target();
  t.io_pad_library_sha256 = fx::identity(wide.base);
  EXPECT_EQ(describe(wide.validate_against_constraints_and_process_target(constraints, t)), "<ok>");
  wide.base.base.master_widths[0].width_sites = 4096;
  t.io_pad_library_sha256 = fx::identity(wide.base);
  EXPECT_EQ(describe(wide.validate_against_constraints_and_process_target(constraints, t)),
            "InvalidPinAccessLibrary(master_width)");
}

TEST(PhysicalPreflightLibrary, PinAccessLookupAndIdentity) {
  auto lib = fx::pin_access_library();
  EXPECT_EQ(lib.find_master_pins("AND2"), &lib.master_pins[0]);
  EXPECT_EQ(lib.find_master_pins("INV"), &lib.master_pins[1]);
  EXPECT_EQ(lib.find_master_pins("AND"), nullptr);
  EXPECT_EQ(lib.find_master_pins(""), nullptr);
  EXPECT_EQ(lib.find_master_pins("IN"), nullptr);
  auto before = lib.content_sha256();
  ASSERT_TRUE(before);
  EXPECT_EQ(*before, hash_bytes(*lib.canonical_json_bytes()));
  lib.master_pins[0].pins[0].rect.y_min = 41;
  EXPECT_NE(*lib.content_sha256(), *before);
  auto broken = lib;
  broken.schema = "";
  EXPECT_EQ(broken.content_sha256().error().message(),
            "SchemaMismatch(synthetic_standard_cell_pin_access_library: )");
}

TEST(PhysicalPreflightLibrary, ReadersTakeEveryFormAndRefuseBadShapes) {
  struct ReadCase {
    const char* name;
    std::string input;
    std::string expected;
  };
  const std::vector<ReadCase> cases = {
      {"keys in reverse order",
       R"({"cell_mappings":[],"masters":[{"logic_class":"or","master_id":"m"}],"library_id":"l","schema":"s"})", "<ok>"},
      {"array form", R"(["s","l",[["m","dff_posedge_async_reset"]],[[0,"m"]]])", "<ok>"},
      {"class as an object", R"(["s","l",[["m",{"or":null}]],[]])", "<ok>"},
      {"three values", R"(["s","l",[]])",
       "invalid length 3, expected struct PhysicalCellLibraryV0 with 4 elements at line 1 column 12"},
      {"five values", R"(["s","l",[],[],1])", "trailing characters at line 1 column 16"},
      {"empty object", "{}", "missing field `schema` at line 1 column 2"},
      {"schema and masters only", R"({"schema":"s","masters":[]})", "missing field `library_id` at line 1 column 27"},
      {"an extra master key", R"(["s","l",[{"master_id":"m","logic_class":"or","x":1}],[]])",
       "unknown field `x`, expected `master_id` or `logic_class` at line 1 column 49"},
      {"a repeated master key", R"(["s","l",[{"master_id":"m","master_id":"m"}],[]])",
       "duplicate field `master_id` at line 1 column 38"},
      {"capital class", R"(["s","l",[["m","AND"]],[]])",
       "unknown variant `AND`, expected one of `buf`, `not`, `and`, `or`, `xor`, `mux`, `dff_posedge`, "
       "`dff_posedge_async_reset` at line 1 column 20"},
      {"shortened class", R"(["s","l",[["m","dff"]],[]])",
       "unknown variant `dff`, expected one of `buf`, `not`, `and`, `or`, `xor`, `mux`, `dff_posedge`, "
       "`dff_posedge_async_reset` at line 1 column 20"},
      {"cell id beyond u32", R"(["s","l",[],[[4294967296,"m"]]])",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 24"},
      {"null list", R"(["s","l",null,[]])", "invalid type: null, expected a sequence at line 1 column 13"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = PhysicalCellLibraryV0::read_json(c.input);
    EXPECT_EQ(r ? std::string("<ok>") : r.error().describe(), c.expected);
  }
  auto deep = fx::pin_access_library();
  auto text = quor_json::to_compact(deep);
  auto at = text.find(R"(,"cell_mappings":)");
  auto end = text.find("]", text.find("[", at));
  text.erase(at, end + 1 - at);
  auto missing = PhysicalSyntheticStandardCellPinAccessLibraryV0::read_json(text);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "missing field `cell_mappings`");
  auto height = PhysicalUnitSiteCellLibraryV0::read_json(R"(["s",["s","l",[],[]],"u",18446744073709551615,[]])");
  EXPECT_TRUE(height);
  auto negative = PhysicalUnitSiteCellLibraryV0::read_json(R"(["s",["s","l",[],[]],"u",-1,[]])");
  EXPECT_EQ(negative.error().message, "invalid value: integer `-1`, expected u64");
  auto edge = quor_json::read<PhysicalSyntheticIoPadMasterV0>(R"(["p","north",[0,0,1,1],"P","m",[0,0,1,1]])");
  EXPECT_EQ(edge.error().message, "unknown variant `north`, expected one of `left`, `right`, `bottom`, `top`");
}

}  // namespace
