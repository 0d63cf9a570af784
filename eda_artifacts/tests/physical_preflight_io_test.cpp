// IO edge reservations, IO terminal bindings and IO pad bindings: rules in
// order, the netlist's port bits, the pad fit against library and target,
// and the projection of the bindings onto layout IO terminals.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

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

std::string numbered(const char* prefix, std::size_t i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%05zu", prefix, i);
  return buf;
}

// Four rows of 2000 one-DBU sites: `io` one-site IO reservations along the
// bottom, `macros` one-site macros in rows 1 and 2, `blockages` in row 3.
PhysicalSyntheticIoEdgeReservationPlacementConstraintsV0 crowded(std::size_t io, std::size_t macros,
                                                                 std::size_t blockages) {
  auto e = fx::io_edge();
  auto& f = e.base.base;
  f.core = {0, 0, 2000, 40};
  f.die = {0, 0, 2000, 40};
  f.rows.clear();
  for (int i = 0; i < 4; ++i) f.rows.push_back({"r" + std::to_string(i), "unit", {0, 10 * i, 2000, 10 * i + 10}, 1, 2000});
  auto& m = e.base;
  m.fixed_macro_reservations.clear();
  for (std::size_t i = 0; i < macros; ++i) {
    const auto x = static_cast<std::int64_t>(i % 1999);
    const std::int64_t y = i < 1999 ? 10 : 20;
    m.fixed_macro_reservations.push_back({numbered("m", i), {x, y, x + 1, y + 10}});
  }
  m.placement_blockages.clear();
  for (std::size_t i = 0; i < blockages; ++i) {
    const auto x = static_cast<std::int64_t>(i);
    m.placement_blockages.push_back({numbered("b", i), {x, 30, x + 1, 40}});
  }
  e.io_edge_reservations.clear();
  for (std::size_t i = 0; i < io; ++i) {
    const auto x = static_cast<std::int64_t>(i);
    e.io_edge_reservations.push_back({numbered("io", i), {x, 0, x + 1, 10}});
  }
  return e;
}

TEST(PhysicalPreflightIo, IoEdgeReservationRules) {
  using D = PhysicalSyntheticIoEdgeReservationPlacementConstraintsV0;
  EXPECT_EQ(describe(crowded(1024, 1, 0).validate()), "<ok>");
  EXPECT_EQ(describe(crowded(1025, 1, 0).validate()), "InvalidIoEdgeReservation(io_edge_reservations.count)");
  EXPECT_EQ(describe(crowded(1024, 3000, 72).validate()), "<ok>");
  EXPECT_EQ(describe(crowded(1024, 3000, 73).validate()), "InvalidIoEdgeReservation(reservations.count)");
  const std::vector<Case<D>> cases = {
      {"schema", [](D& d) { d.schema = "x"; },
       "SchemaMismatch(synthetic_io_edge_reservation_placement_constraints: x)"},
      {"macro document first", [](D& d) { d.base.fixed_macro_reservations.clear(); },
       "InvalidMacroReservation(fixed_macro_reservations)"},
      {"none", [](D& d) { d.io_edge_reservations.clear(); }, "InvalidIoEdgeReservation(io_edge_reservations.count)"},
      {"id of 253 bytes", [](D& d) { d.io_edge_reservations[2].id = "io_y" + std::string(249, 'y'); }, "<ok>"},
      {"id of 254 bytes", [](D& d) { d.io_edge_reservations[2].id = "io_y" + std::string(250, 'y'); },
       "InvalidIoEdgeReservation(reservations.id)"},
      {"id with a space", [](D& d) { d.io_edge_reservations[0].id = "io a"; },
       "InvalidField(synthetic_multi_row_macro_placement_constraints.reservations.id)"},
      {"order", [](D& d) { std::swap(d.io_edge_reservations[0], d.io_edge_reservations[1]); },
       "InvalidIoEdgeReservation(io_edge_reservations.order)"},
      {"outside the core", [](D& d) { d.io_edge_reservations[0].bounds.x_min = 90; },
       "InvalidIoEdgeReservation(reservations.bounds)"},
      {"off the site grid", [](D& d) { d.io_edge_reservations[0].bounds.x_max = 115; },
       "InvalidIoEdgeReservation(reservations.site_grid)"},
      {"strictly inside the core", [](D& d) { d.io_edge_reservations[0].bounds = {200, 200, 220, 300}; },
       "InvalidIoEdgeReservation(io_edge_reservations.core_edge)"},
      {"in a corner", [](D& d) { d.io_edge_reservations[0].bounds = {100, 100, 120, 200}; }, "<ok>"},
      {"sharing its right side with a macro", [](D& d) { d.io_edge_reservations[1].bounds = {100, 400, 400, 500}; },
       "<ok>"},
      {"overlapping a blockage by one unit",
       [](D& d) { d.io_edge_reservations[2].bounds = {690, 400, 900, 500}; },
       "InvalidIoEdgeReservation(reservations.overlap)"},
      {"overlapping another IO", [](D& d) { d.io_edge_reservations[1].bounds = {100, 200, 130, 400}; },
       "InvalidIoEdgeReservation(reservations.overlap)"},
  };
  run_cases(fx::io_edge(), cases, [](const D& d) { return d.validate(); });
}

TEST(PhysicalPreflightIo, IoTerminalBindingRules) {
  using D = PhysicalSyntheticIoTerminalPlacementConstraintsV0;
  const std::vector<Case<D>> cases = {
      {"schema", [](D& d) { d.schema = "x"; }, "SchemaMismatch(synthetic_io_terminal_placement_constraints: x)"},
      {"one binding short", [](D& d) { d.bindings.pop_back(); }, "InvalidIoTerminalBinding(bindings.count)"},
      {"another order", [](D& d) { std::swap(d.bindings[1], d.bindings[2]); },
       "InvalidIoTerminalBinding(bindings.reservation_order)"},
      {"leading space", [](D& d) { d.bindings[0].port_name = " a"; }, "InvalidIoTerminalBinding(bindings.port_name)"},
      {"trailing tab", [](D& d) { d.bindings[0].port_name = "a\t"; }, "InvalidIoTerminalBinding(bindings.port_name)"},
      {"empty name", [](D& d) { d.bindings[0].port_name = ""; }, "InvalidIoTerminalBinding(bindings.port_name)"},
      {"257 bytes", [](D& d) { d.bindings[0].port_name = std::string(257, 'a'); },
       "InvalidIoTerminalBinding(bindings.port_name)"},
      {"non-ASCII letters", [](D& d) { d.bindings[0].port_name = "\xc3\xa9t\xc3\xa9"; }, "<ok>"},
      {"bit 65536", [](D& d) { d.bindings[0].bit_index = 65536; }, "InvalidIoTerminalBinding(bindings.bit_index)"},
      {"a port bit twice", [](D& d) { d.bindings[1].port_name = "a"; }, "InvalidIoTerminalBinding(bindings.port_key)"},
      {"a corner reservation",
       [](D& d) { d.base.io_edge_reservations[0].bounds = {100, 100, 120, 200}; },
       "InvalidIoTerminalBinding(bindings.core_edge)"},
      {"reservation id of 253 bytes",
       [](D& d) {
         d.base.io_edge_reservations[2].id = "io_y" + std::string(249, 'y');
         d.bindings[2].reservation_id = d.base.io_edge_reservations[2].id;
       },
       "<ok>"},
  };
  run_cases(fx::io_terminal(), cases, [](const D& d) { return d.validate(); });
}

TEST(PhysicalPreflightIo, IoTerminalBindingsAgainstThePortBits) {
  auto doc = fx::io_terminal();
  struct NetCase {
    const char* name;
    std::function<void(LogicNetlist&, PhysicalSyntheticIoTerminalPlacementConstraintsV0&)> edit;
    std::string expected;
  };
  const std::vector<NetCase> cases = {
      {"an unbound constant output bit",
       [](LogicNetlist& n, auto&) { n.ports[2].bits_lsb0.push_back(logic_one()); },
       "InvalidIoTerminalBinding(bindings.constant_port_bit)"},
      {"one port bit more",
       [](LogicNetlist& n, auto&) {
         n.ports[2].bits_lsb0.push_back(logic_net(2));
       },
       "InvalidIoTerminalBinding(bindings.port_bit_count)"},
      {"a bit beyond its port", [](LogicNetlist&, auto& d) { d.bindings[2].bit_index = 1; },
       "InvalidIoTerminalBinding(bindings.unknown_port_bit)"},
      {"an unknown port", [](LogicNetlist&, auto& d) { d.bindings[2].port_name = "z"; },
       "InvalidIoTerminalBinding(bindings.unknown_port_bit)"},
      {"another top", [](LogicNetlist& n, auto&) { n.top = "other"; }, "TopMismatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto n = fx::netlist();
    auto d = doc;
    c.edit(n, d);
    // The constraints name the netlist they were made for.
    d.base.base.base.base.logic_netlist_sha256 = n.content_sha256();
    EXPECT_EQ(describe(d.validate_against_logic_netlist(n)), c.expected);
  }
}

// Checks the pad document against a library and a routing-layer target
// that names that library.
PreflightResult<void> pad_check(const PhysicalSyntheticIoPadPlacementConstraintsV0& d,
                                const PhysicalSyntheticIoPadCellLibraryV0& library,
                                PhysicalSyntheticRoutingLayerProcessTargetV0 target = fx::routing_target()) {
  target.io_pad_library_sha256 = fx::identity(library);
  return d.validate_against_library_and_process_target(library, target);
}

TEST(PhysicalPreflightIo, IoPadBindingRules) {
  using D = PhysicalSyntheticIoPadPlacementConstraintsV0;
  const std::vector<Case<D>> cases = {
      {"schema", [](D& d) { d.schema = "x"; }, "SchemaMismatch(synthetic_io_pad_placement_constraints: x)"},
      {"no routing layer", [](D& d) { d.routing_layer_budget = 0; }, "InvalidIoPadBinding(routing_layer_budget)"},
      {"257 routing layers", [](D& d) { d.routing_layer_budget = 257; }, "InvalidIoPadBinding(routing_layer_budget)"},
      {"one pad short", [](D& d) { d.pad_bindings.pop_back(); }, "InvalidIoPadBinding(pad_bindings.count)"},
      {"another order", [](D& d) { std::swap(d.pad_bindings[0], d.pad_bindings[2]); },
       "InvalidIoPadBinding(pad_bindings.reservation_order)"},
      {"pad master id", [](D& d) { d.pad_bindings[0].pad_master_id = ""; },
       "InvalidField(synthetic_io_pad_placement_constraints.pad_bindings.pad_master_id)"},
      {"reservation id of 253 bytes",
       [](D& d) {
         d.base.base.io_edge_reservations[2].id = "io_y" + std::string(249, 'y');
         d.base.bindings[2].reservation_id = d.base.base.io_edge_reservations[2].id;
         d.pad_bindings[2].reservation_id = d.base.base.io_edge_reservations[2].id;
       },
       "InvalidIoPadBinding(pad_bindings.reservation_id)"},
  };
  run_cases(fx::io_pad(), cases, [](const D& d) { return d.validate(); });
}

TEST(PhysicalPreflightIo, IoPadBindingsAgainstLibraryAndTarget) {
  using D = PhysicalSyntheticIoPadPlacementConstraintsV0;
  using L = PhysicalSyntheticIoPadCellLibraryV0;
  struct PadCase {
    const char* name;
    std::function<void(D&, L&, PhysicalSyntheticRoutingLayerProcessTargetV0&)> edit;
    std::string expected;
  };
  auto top_master = [](L& l) {
    l.pad_masters.push_back({"pad_top", Edge::Top, {0, 0, 20, 100}, "P", "m1", {5, 95, 15, 100}});
  };
  const std::vector<PadCase> cases = {
      {"valid", [](D&, L&, auto&) {}, "<ok>"},
      {"an invalid library", [](D&, L& l, auto&) { l.pad_masters.clear(); }, "InvalidIoPadLibrary(pad_masters.count)"},
      {"rows of another site", [](D&, L& l, auto&) { l.base.site_id = "other"; },
       "FloorplanRowMismatch(rows.site_id)"},
      {"a target of another cell library", [](D&, L&, auto& t) { t.base.cell_library_sha256 = std::string(64, 'e'); },
       "CellLibrarySha256Mismatch"},
      {"budget of 4 for 3 layers", [](D& d, L&, auto&) { d.routing_layer_budget = 4; },
       "InvalidIoPadBinding(routing_layer_budget)"},
      {"a well-formed absent master", [](D& d, L&, auto&) { d.pad_bindings[1].pad_master_id = "pad_gone"; },
       "UnknownPadMaster(pad_gone)"},
      {"outline one unit narrower", [](D&, L& l, auto&) { l.pad_masters[0].outline.x_max = 19; },
       "InvalidIoPadBinding(pad_bindings.master_outline)"},
      {"a top master on the left edge",
       [&](D& d, L& l, auto&) {
         top_master(l);
         d.pad_bindings[0].pad_master_id = "pad_top";
       },
       "InvalidIoPadBinding(pad_bindings.master_edge)"},
      {"a pin layer the target lacks", [](D&, L& l, auto&) { l.pad_masters[0].pin_layer_id = "m9"; },
       "InvalidIoPadBinding(pad_bindings.pin_layer)"},
      {"a pin layer at the budget", [](D&, L& l, auto&) { l.pad_masters[0].pin_layer_id = "m3"; },
       "InvalidIoPadBinding(pad_bindings.pin_layer_budget)"},
      {"a pin layer below the budget", [](D&, L& l, auto&) { l.pad_masters[0].pin_layer_id = "m2"; }, "<ok>"},
      {"a pin one unit narrower than the layer",
       [](D&, L&, auto& t) { t.routing_layers[0].minimum_width_dbu = 6; },
       "InvalidIoPadBinding(pad_bindings.pin_minimum_width)"},
      {"a pin exactly as wide as the layer", [](D&, L&, auto& t) { t.routing_layers[0].minimum_width_dbu = 5; },
       "<ok>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = fx::io_pad();
    auto l = fx::io_pad_library();
    auto t = fx::routing_target();
    c.edit(d, l, t);
    EXPECT_EQ(describe(pad_check(d, l, t)), c.expected);
  }
  // The pad chain against the netlist runs through the terminal bindings.
  auto d = fx::io_pad();
  d.base.bindings[0].port_name = "q";
  EXPECT_EQ(describe(d.validate_against_logic_netlist(fx::netlist())),
            "InvalidIoTerminalBinding(bindings.unknown_port_bit)");
}

TEST(PhysicalPreflightIo, ReaderTakesEveryFormAtEveryDepth) {
  auto doc = fx::io_pad();
  auto value = quor_json::to_value(doc);
  // Sorted keys at every depth: another key order than the canonical one.
  auto sorted = quor_json::to_compact(value);
  auto read = PhysicalSyntheticIoPadPlacementConstraintsV0::read_json(sorted);
  ASSERT_TRUE(read) << read.error().describe();
  EXPECT_EQ(*read, doc);

  struct ReadCase {
    const char* name;
    std::string input;
    std::string expected;
  };
  const std::vector<ReadCase> cases = {
      {"unknown key", R"({"schema":"x","extra":1})",
       "unknown field `extra`, expected one of `schema`, `base`, `routing_layer_budget`, `pad_bindings` at line 1 "
       "column 21"},
      {"first missing key", R"({"schema":"x","base":[]})",
       "invalid length 0, expected struct PhysicalSyntheticIoTerminalPlacementConstraintsV0 with 3 elements at line 1 "
       "column 23"},
      {"budget beyond u16", R"(["x",null,65536,[]])",
       "invalid type: null, expected struct PhysicalSyntheticIoTerminalPlacementConstraintsV0 at line 1 column 9"},
      {"a terminal binding of two values", R"(["r","p"])",
       "invalid length 2, expected struct PhysicalSyntheticIoTerminalBindingV0 with 3 elements at line 1 column 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string got;
    if (std::string(c.name) == "a terminal binding of two values") {
      auto r = quor_json::read<PhysicalSyntheticIoTerminalBindingV0>(c.input);
      got = r ? "<ok>" : r.error().describe();
    } else {
      auto r = PhysicalSyntheticIoPadPlacementConstraintsV0::read_json(c.input);
      got = r ? "<ok>" : r.error().describe();
    }
    EXPECT_EQ(got, c.expected);
  }
  auto budget = quor_json::read<PhysicalSyntheticIoPadBindingV0>(R"({"reservation_id":"r"})");
  EXPECT_EQ(budget.error().message, "missing field `pad_master_id`");
  // Content is never refused while reading: a zero budget and empty lists read.
  auto canonical = *doc.canonical_json_bytes();
  auto zero = canonical;
  zero.replace(zero.find("\"routing_layer_budget\":2"), 24, "\"routing_layer_budget\":0");
  EXPECT_TRUE(PhysicalSyntheticIoPadPlacementConstraintsV0::read_json(zero));
  auto too_big = canonical;
  too_big.replace(too_big.find("\"routing_layer_budget\":2"), 24, "\"routing_layer_budget\":65536");
  auto refused = PhysicalSyntheticIoPadPlacementConstraintsV0::read_json(too_big);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "invalid value: integer `65536`, expected u16");
}

TEST(PhysicalPreflightIo, PadTerminalsFromValidatedBindings) {
  auto n = fx::netlist();
  auto terminals = build_io_pad_terminals(n, fx::io_pad(), fx::io_pad_library());
  ASSERT_TRUE(terminals);
  ASSERT_EQ(terminals->size(), 3u);
  const auto& t = (*terminals)[2];
  EXPECT_EQ(t.reservation_id, "io_y");
  EXPECT_EQ(t.port_name, "y");
  EXPECT_EQ(t.logic_net, 3u);
  EXPECT_EQ(t.edge, Edge::Right);
  EXPECT_EQ(t.bounds, (DbuRectV0{880, 200, 900, 300}));
  ASSERT_TRUE(t.physical_pad.has_value());
  EXPECT_EQ(t.physical_pad->id, "pad/io_y");
  EXPECT_EQ(t.physical_pad->master_id, "pad_right");
  EXPECT_EQ(t.physical_pad->bounds, t.bounds);
  EXPECT_EQ(t.physical_pad->pin, (layout_ir::LayoutPhysicalPinRectV0{"P", "m1", {895, 240, 900, 260}}));
  // Two bindings on one master: same master, pins placed on their own reservations.
  EXPECT_EQ((*terminals)[0].physical_pad->master_id, (*terminals)[1].physical_pad->master_id);
  EXPECT_EQ((*terminals)[1].physical_pad->pin.bounds, (DbuRectV0{100, 340, 105, 360}));
}

TEST(PhysicalPreflightIo, PadTerminalProjectionCases) {
  // A three-bit port "data" beside a port "d": bits select nets by position,
  // and only the port whose whole name matches is taken.
  LogicNetlist n = fx::netlist();
  n.ports = {{"d", LogicPortDirection::Input, {logic_net(0)}},
             {"data", LogicPortDirection::Input, {logic_net(5), logic_net(6), logic_net(7)}}};
  auto doc = fx::io_pad();
  doc.base.bindings = {{"io_a", "data", 2}, {"io_b", "data", 0}, {"io_y", "d", 0}};
  auto library = fx::io_pad_library();
  library.pad_masters[0].pin_rect = {2, 3, 6, 9};
  doc.base.base.io_edge_reservations[0].bounds = {100, 200, 140, 260};
  doc.base.base.io_edge_reservations[1].bounds = {-50, -20, -10, 20};
  auto terminals = build_io_pad_terminals(n, doc, library);
  ASSERT_TRUE(terminals);
  EXPECT_EQ((*terminals)[0].logic_net, 7u);
  EXPECT_EQ((*terminals)[1].logic_net, 5u);
  EXPECT_EQ((*terminals)[2].logic_net, 0u);
  EXPECT_EQ((*terminals)[0].physical_pad->pin.bounds, (DbuRectV0{102, 203, 106, 209}));
  EXPECT_EQ((*terminals)[0].physical_pad->bounds, (DbuRectV0{100, 200, 140, 260}));
  EXPECT_EQ((*terminals)[1].physical_pad->pin.bounds, (DbuRectV0{-48, -17, -44, -11}));
  EXPECT_EQ((*terminals)[0].physical_pad->id, "pad/io_a");
  // The edge is the master's, wherever the reservation lies.
  EXPECT_EQ((*terminals)[1].edge, Edge::Left);

  // Lists of unequal length give as many terminals as the shortest.
  auto shorter = doc;
  shorter.pad_bindings.pop_back();
  EXPECT_EQ(build_io_pad_terminals(n, shorter, library)->size(), 2u);
  shorter.pad_bindings.clear();
  EXPECT_TRUE(build_io_pad_terminals(n, shorter, library)->empty());

  struct Broken {
    const char* name;
    std::function<void(LogicNetlist&, PhysicalSyntheticIoPadPlacementConstraintsV0&, PhysicalSyntheticIoPadCellLibraryV0&)>
        edit;
    std::string message;
  };
  const std::vector<Broken> broken = {
      {"port", [](auto&, auto& d, auto&) { d.base.bindings[1].port_name = "dat"; },
       "C3D-b validation proved every terminal port"},
      {"bit", [](auto&, auto& d, auto&) { d.base.bindings[1].bit_index = 3; },
       "C3D-b validation proved every terminal bit"},
      {"constant", [](auto& net, auto&, auto&) { net.ports[1].bits_lsb0[0] = logic_zero(); },
       "internal error: entered unreachable code: C3D-b validation rejects constant top-port bits"},
      {"master", [](auto&, auto& d, auto&) { d.pad_bindings[2].pad_master_id = "nope"; },
       "C3D-b validation proved every pad master"},
      {"translation",
       [](auto&, auto& d, auto&) {
         d.base.base.io_edge_reservations[0].bounds.x_min = std::numeric_limits<std::int64_t>::max() - 1;
       },
       "C3D-b validation proved pin translation"},
      {"first broken position wins",
       [](auto&, auto& d, auto&) {
         d.base.bindings[2].port_name = "zz";
         d.base.bindings[1].bit_index = 9;
       },
       "C3D-b validation proved every terminal bit"},
  };
  for (const auto& b : broken) {
    SCOPED_TRACE(b.name);
    auto net = n;
    auto d = doc;
    auto l = library;
    b.edit(net, d, l);
    auto r = build_io_pad_terminals(net, d, l);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, b.message);
  }
}

}  // namespace
