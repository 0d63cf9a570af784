#pragma once
// One consistent set of physical input documents, shared by the preflight,
// pin access and benchmark code: a netlist of an AND feeding an inverter
// (ports a, b in, y out), a floorplan of eight stacked rows, one macro and one
// blockage, three IO edge reservations with their terminal and pad bindings,
// the library ladder up to pin access and the target ladder up to tracks and
// vias, each digest naming the document below it.
#include <string>

#include "eda_artifacts/logic_netlist.hpp"
#include "eda_artifacts/physical_preflight.hpp"

namespace preflight_fixture {

using namespace quor_eda_artifacts;
namespace lir = quor_eda_artifacts::layout_ir;

inline LogicNetlist netlist() {
  namespace cell = quor_eda_artifacts::logic_cell;
  LogicNetlist n;
  n.schema = "logic-netlist-2";
  n.top = "top";
  n.input_sha256 = std::string(64, 'a');
  n.ports = {
      {"a", LogicPortDirection::Input, {logic_net(0)}},
      {"b", LogicPortDirection::Input, {logic_net(1)}},
      {"y", LogicPortDirection::Output, {logic_net(3)}},
  };
  n.nets = {{0, "a"}, {1, "b"}, {2, "x"}, {3, "y"}};
  n.cells = {
      {0, "u_and", 2, cell::And{logic_net(0), logic_net(1)}},
      {1, "u_not", 3, cell::Not{logic_net(2)}},
  };
  return n;
}

inline PhysicalConstraintsV0 constraints() {
  return {"physical-constraints.v0", "top", netlist().content_sha256(), 16};
}

// Eight rows of 80 sites of 10 DBU, 100 DBU high, stacked from y 100 to 900.
inline PhysicalFixedFloorplanConstraintsV0 floorplan() {
  PhysicalFixedFloorplanConstraintsV0 f;
  f.schema = "physical-fixed-floorplan-constraints.v0";
  f.base = constraints();
  f.dbu_per_micron = 1000;
  f.die = {0, 0, 1000, 1000};
  f.core = {100, 100, 900, 900};
  for (int i = 0; i < 8; ++i) {
    f.rows.push_back({"r" + std::to_string(i), "unit", {100, 100 + 100 * i, 900, 200 + 100 * i}, 10, 80});
  }
  return f;
}

inline PhysicalSyntheticMultiRowMacroPlacementConstraintsV0 macro() {
  PhysicalSyntheticMultiRowMacroPlacementConstraintsV0 m;
  m.schema = "physical-synthetic-multi-row-macro-placement-constraints.v0";
  m.base = floorplan();
  m.fixed_macro_reservations = {{"m0", {400, 400, 500, 500}}};
  m.placement_blockages = {{"b0", {600, 400, 700, 500}}};
  m.max_placement_work_units = 1000;
  return m;
}

inline PhysicalSyntheticIoEdgeReservationPlacementConstraintsV0 io_edge() {
  PhysicalSyntheticIoEdgeReservationPlacementConstraintsV0 e;
  e.schema = "physical-synthetic-io-edge-reservation-placement-constraints.v0";
  e.base = macro();
  e.io_edge_reservations = {
      {"io_a", {100, 200, 120, 300}},
      {"io_b", {100, 300, 120, 400}},
      {"io_y", {880, 200, 900, 300}},
  };
  return e;
}

inline PhysicalSyntheticIoTerminalPlacementConstraintsV0 io_terminal() {
  PhysicalSyntheticIoTerminalPlacementConstraintsV0 t;
  t.schema = "physical-synthetic-io-terminal-placement-constraints.v0";
  t.base = io_edge();
  t.bindings = {{"io_a", "a", 0}, {"io_b", "b", 0}, {"io_y", "y", 0}};
  return t;
}

inline PhysicalSyntheticIoPadPlacementConstraintsV0 io_pad() {
  PhysicalSyntheticIoPadPlacementConstraintsV0 p;
  p.schema = "physical-synthetic-io-pad-placement-constraints.v0";
  p.base = io_terminal();
  p.routing_layer_budget = 2;
  p.pad_bindings = {{"io_a", "pad_left"}, {"io_b", "pad_left"}, {"io_y", "pad_right"}};
  return p;
}

inline PhysicalCellLibraryV0 cell_library() {
  return {"physical-cell-library.v0",
          "lib",
          {{"AND2", PhysicalLogicClassV0::And}, {"INV", PhysicalLogicClassV0::Not}},
          {{0, "AND2"}, {1, "INV"}}};
}

inline PhysicalUnitSiteCellLibraryV0 unit_site_library() {
  return {"physical-unit-site-cell-library.v0", cell_library(), "unit", 100, {{"AND2", 3}, {"INV", 2}}};
}

inline PhysicalSyntheticIoPadCellLibraryV0 io_pad_library() {
  using E = lir::LayoutIoTerminalEdgeV0;
  return {"physical-synthetic-io-pad-cell-library.v0",
          unit_site_library(),
          {
              {"pad_left", E::Left, {0, 0, 20, 100}, "P", "m1", {0, 40, 5, 60}},
              {"pad_right", E::Right, {0, 0, 20, 100}, "P", "m1", {15, 40, 20, 60}},
          }};
}

inline PhysicalSyntheticStandardCellPinAccessLibraryV0 pin_access_library() {
  using P = lir::LogicPinV0;
  return {"physical-synthetic-standard-cell-pin-access-library.v0",
          io_pad_library(),
          {
              {"AND2",
               {
                   {P::Output, "Y", "m1", {20, 40, 25, 60}, {20, 50}},
                   {P::A, "A", "m1", {0, 40, 5, 60}, {0, 50}},
                   {P::B, "B", "m2", {10, 40, 15, 60}, {10, 45}},
               }},
              {"INV",
               {
                   {P::Output, "Y", "m1", {15, 10, 20, 30}, {20, 20}},
                   {P::A, "A", "m2", {0, 10, 5, 30}, {0, 25}},
               }},
          }};
}

inline std::string identity(const auto& doc) {
  auto bytes = doc.canonical_json_bytes();
  return bytes ? hash_bytes(*bytes) : std::string("invalid");
}

inline PhysicalProcessTargetV0 process_target() {
  return {"physical-process-target.v0", "synthetic-target", PhysicalProcessTargetKindV0::Synthetic,
          identity(cell_library())};
}

inline PhysicalSyntheticRoutingLayerProcessTargetV0 routing_target() {
  using D = lir::RoutingDirectionV0;
  return {"physical-synthetic-routing-layer-process-target.v0",
          process_target(),
          identity(io_pad_library()),
          {{"m1", 0, D::Horizontal, 2, 2}, {"m2", 1, D::Vertical, 2, 2}, {"m3", 2, D::Horizontal, 2, 2}}};
}

inline PhysicalSyntheticTrackViaProcessTargetV0 track_via_target() {
  PhysicalSyntheticTrackViaProcessTargetV0 t;
  t.schema = "physical-synthetic-track-via-process-target.v0";
  t.base = routing_target();
  t.standard_cell_pin_access_library_sha256 = identity(pin_access_library());
  t.dbu_per_micron = 1000;
  t.track_patterns = {{"m1", 0, 10, 100}, {"m2", 0, 5, 200}, {"m3", 5, 10, 100}};
  t.via_rules = {{"v12", "m1", "m2", 2, 2, 2, 2, 1, 1, 1, 1}, {"v23", "m2", "m3", 2, 2, 2, 2, 1, 1, 1, 1}};
  return t;
}

}  // namespace preflight_fixture
