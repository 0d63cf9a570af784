#pragma once
// A small valid layout and the netlist it implements, shared by the layout
// IR tests: an AND of two inputs feeding an inverter onto a two-bit output
// whose upper bit is constant; both cells placed on one row, three IO
// terminals, one with a pad.

#include <string>

#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "eda_artifacts/logic_netlist.hpp"

namespace layout_ir_fixture {

namespace lir = quor_eda_artifacts::layout_ir;
using quor_eda_artifacts::LogicNetlist;

inline LogicNetlist netlist() {
  using namespace quor_eda_artifacts;
  namespace cell = quor_eda_artifacts::logic_cell;
  LogicNetlist n;
  n.schema = "logic-netlist-2";
  n.top = "top";
  n.input_sha256 = std::string(64, 'a');
  n.ports = {
      {"a", LogicPortDirection::Input, {logic_net(0)}},
      {"b", LogicPortDirection::Input, {logic_net(1)}},
      {"y", LogicPortDirection::Output, {logic_net(3), logic_one()}},
  };
  n.nets = {{0, "a"}, {1, "b"}, {2, "x"}, {3, "y"}};
  n.cells = {
      {0, "u_and", 2, cell::And{logic_net(0), logic_net(1)}},
      {1, "u_not", 3, cell::Not{logic_net(2)}},
  };
  return n;
}

inline lir::LayoutIoTerminalV0 terminal(std::string reservation, std::string port, std::uint32_t net,
                                        lir::LayoutIoTerminalEdgeV0 edge, lir::DbuRectV0 bounds) {
  return {std::move(reservation), std::move(port), 0, net, edge, bounds, std::nullopt};
}

inline lir::PhysicalStageEvidenceV0 completed(lir::PhysicalImplementationStageV0 stage, std::string input,
                                              std::string output) {
  lir::PhysicalStageEvidenceV0 e;
  e.stage = stage;
  e.status = lir::PhysicalStageStatusV0::Completed;
  e.producer_id = "quor_physical_fixture";
  e.algorithm_id = "fixture";
  e.algorithm_version = "0.1.0";
  e.input_sha256 = std::move(input);
  e.output_sha256 = std::move(output);
  e.deterministic_seed = 7;
  e.granted = {1, 0, 1024};
  return e;
}

// Built but not sealed: both identities are empty strings.
inline lir::LayoutIrV0 built(const LogicNetlist& n) {
  using namespace lir;
  using E = LayoutIoTerminalEdgeV0;
  LayoutIrV0 d;
  d.schema = "layout-ir-0";
  d.producer = {"quor_physical_fixture", "0.1.0"};
  d.dbu_per_micron = 1000;
  d.input_logic = *LogicNetlistBindingV0::from_logic_netlist(n);
  d.declared_capabilities = {"integer_dbu_2d", "placed_instances"};
  d.die = {0, 0, 1000, 1000};
  d.core = {100, 100, 900, 900};
  d.rows = {{"r0", "unit", {100, 100, 900, 200}, 10, 80}, {"r1", "unit", {100, 200, 900, 300}, 10, 80}};
  d.blockages = {
      {"io/t_a", LayoutBlockageKindV0::Placement, {100, 400, 110, 410}},
      {"io/t_b", LayoutBlockageKindV0::Placement, {100, 500, 110, 510}},
      {"io/t_y", LayoutBlockageKindV0::Placement, {890, 400, 900, 410}},
      {"keepout", LayoutBlockageKindV0::Routing, {500, 800, 600, 850}},
  };
  d.io_terminals = {
      terminal("t_a", "a", 0, E::Left, {100, 400, 110, 410}),
      terminal("t_b", "b", 1, E::Left, {100, 500, 110, 510}),
      terminal("t_y", "y", 3, E::Right, {890, 400, 900, 410}),
  };
  d.io_terminals[2].physical_pad =
      LayoutIoPhysicalPadV0{"pad/t_y", "PAD", {890, 400, 900, 410}, {"P", "m1", {896, 402, 900, 408}}};
  d.routing_layers = {{"m1", 0, RoutingDirectionV0::Horizontal, 2, 2}, {"m2", 1, RoutingDirectionV0::Vertical, 2, 2}};
  d.instances = {
      {0, "AND2", {100, 100, 140, 200}, InstanceOrientationV0::North, InstancePlacementStatusV0::Legalized},
      {1, "INV", {140, 100, 160, 200}, InstanceOrientationV0::North, InstancePlacementStatusV0::Legalized},
  };
  using LP = LogicPinV0;
  d.nets = {
      {0, LayoutNetRoleV0::Signal, {top_port_endpoint("a", 0), instance_pin_endpoint(0, LP::A)}, {}},
      {1, LayoutNetRoleV0::Signal, {top_port_endpoint("b", 0), instance_pin_endpoint(0, LP::B)}, {}},
      {2, LayoutNetRoleV0::Signal, {instance_pin_endpoint(0, LP::Output), instance_pin_endpoint(1, LP::A)}, {}},
      {3, LayoutNetRoleV0::Signal, {top_port_endpoint("y", 0), instance_pin_endpoint(1, LP::Output)}, {}},
  };
  const std::string floorplan_out(64, '1');
  const std::string placement_out(64, '2');
  d.stage_evidence = {
      completed(PhysicalImplementationStageV0::Floorplan, d.input_logic.content_sha256, floorplan_out),
      completed(PhysicalImplementationStageV0::Placement, floorplan_out, placement_out),
  };
  return d;
}

}  // namespace layout_ir_fixture
