#pragma once
// A layout at the wire budget, and the netlist it implements: 4,096 mux
// cells on 64 rows, 65,536 nets and 262,144 endpoints (61,440 input bits,
// the cells' pins, 184,320 output bits), 4,096 small routing blockages away
// from the wires, and `segments` routed segments spread over the nets.

#include <cstdint>
#include <string>

#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "eda_artifacts/logic_netlist.hpp"

namespace layout_ir_corpus {

namespace lir = quor_eda_artifacts::layout_ir;
using quor_eda_artifacts::LogicNetlist;

constexpr std::uint32_t kCells = 4096;
constexpr std::uint32_t kInputNets = 61440;
constexpr std::uint32_t kNets = kInputNets + kCells;
constexpr std::uint32_t kOutputPorts = 3;

inline LogicNetlist netlist() {
  using namespace quor_eda_artifacts;
  LogicNetlist n;
  n.schema = "logic-netlist-2";
  n.top = "budget_top";
  n.input_sha256 = std::string(64, 'a');
  LogicPort in{"in", LogicPortDirection::Input, {}};
  for (std::uint32_t b = 0; b < kInputNets; ++b) in.bits_lsb0.push_back(logic_net(b));
  n.ports.push_back(std::move(in));
  for (std::uint32_t p = 0; p < kOutputPorts; ++p) {
    LogicPort out{"out" + std::to_string(p), LogicPortDirection::Output, {}};
    for (std::uint32_t b = 0; b < kInputNets; ++b) out.bits_lsb0.push_back(logic_net((b * 7 + p * 4096 + b / 15) % kNets));
    n.ports.push_back(std::move(out));
  }
  for (std::uint32_t i = 0; i < kNets; ++i) n.nets.push_back({i, std::nullopt});
  for (std::uint32_t c = 0; c < kCells; ++c) {
    const std::uint32_t base = (c * 15) % kInputNets;
    n.cells.push_back({c, "u" + std::to_string(c), kInputNets + c,
                       logic_cell::Mux{logic_net(base), logic_net((base + 1) % kInputNets),
                                       logic_net((base + 2) % kInputNets)}});
  }
  return n;
}

// The document as a stage builds it (identities empty, lists in order).
inline lir::LayoutIrV0 built(const LogicNetlist& n, std::uint32_t segments) {
  using namespace lir;
  LayoutIrV0 d;
  d.schema = "layout-ir-0";
  d.producer = {"quor_physical_bench", "0.1.0"};
  d.dbu_per_micron = 1000;
  d.input_logic = *LogicNetlistBindingV0::from_logic_netlist(n);
  d.declared_capabilities = {"integer_dbu_2d", "manhattan_routes", "placed_instances"};
  d.die = {0, 0, 1000000, 1000000};
  d.core = {1000, 1000, 3560, 7400};
  for (std::uint32_t r = 0; r < 64; ++r) {
    const std::int64_t y = 1000 + 100 * std::int64_t{r};
    d.rows.push_back({"row" + std::to_string(r), "unit", {1000, y, 3560, y + 100}, 10, 256});
  }
  for (std::uint32_t b = 0; b < 4096; ++b) {
    const std::int64_t x = 100000 + 100 * std::int64_t(b % 64), y = 100000 + 100 * std::int64_t(b / 64);
    d.blockages.push_back({"keepout" + std::to_string(b), LayoutBlockageKindV0::Routing, {x, y, x + 50, y + 50}});
  }
  d.routing_layers = {{"m1", 0, RoutingDirectionV0::Horizontal, 1, 1}, {"m2", 1, RoutingDirectionV0::Vertical, 1, 1}};
  for (std::uint32_t c = 0; c < kCells; ++c) {
    const std::int64_t x = 1000 + 40 * std::int64_t(c % 64), y = 1000 + 100 * std::int64_t(c / 64);
    d.instances.push_back({c, "MUX2", {x, y, x + 40, y + 100}, InstanceOrientationV0::North,
                           InstancePlacementStatusV0::Legalized});
  }
  d.nets.resize(kNets);
  for (std::uint32_t i = 0; i < kNets; ++i) d.nets[i].logic_net = i;
  for (const auto& port : n.ports) {
    for (std::uint32_t b = 0; b < port.bits_lsb0.size(); ++b) {
      d.nets[*quor_eda_artifacts::net_of(port.bits_lsb0[b])].endpoints.push_back(top_port_endpoint(port.name, b));
    }
  }
  for (const auto& cell : n.cells) {
    const auto& mux = std::get<quor_eda_artifacts::logic_cell::Mux>(cell.kind);
    d.nets[cell.output].endpoints.push_back(instance_pin_endpoint(cell.id, LogicPinV0::Output));
    d.nets[*quor_eda_artifacts::net_of(mux.select)].endpoints.push_back(instance_pin_endpoint(cell.id, LogicPinV0::Select));
    d.nets[*quor_eda_artifacts::net_of(mux.when_false)].endpoints.push_back(
        instance_pin_endpoint(cell.id, LogicPinV0::WhenFalse));
    d.nets[*quor_eda_artifacts::net_of(mux.when_true)].endpoints.push_back(
        instance_pin_endpoint(cell.id, LogicPinV0::WhenTrue));
  }
  for (auto& net : d.nets) std::stable_sort(net.endpoints.begin(), net.endpoints.end(), endpoint_less);
  for (std::uint32_t s = 0; s < segments; ++s) {
    const std::int64_t y = 10000 + std::int64_t(s % 40000) * 2, x = 10000 + std::int64_t(s / 40000) * 1000;
    d.nets[s % kNets].routed_segments.push_back({"m1", {x, y}, {x + 500, y}, 2});
  }
  const std::string netlist_id = d.input_logic.content_sha256;
  auto evidence = [](PhysicalImplementationStageV0 stage, std::string in, std::string out) {
    PhysicalStageEvidenceV0 e;
    e.stage = stage;
    e.status = PhysicalStageStatusV0::Completed;
    e.producer_id = "quor_physical_bench";
    e.algorithm_id = "bench";
    e.algorithm_version = "0.1.0";
    e.input_sha256 = std::move(in);
    e.output_sha256 = std::move(out);
    e.granted = {1, 0, 1 << 20};
    return e;
  };
  d.stage_evidence = {evidence(PhysicalImplementationStageV0::Floorplan, netlist_id, std::string(64, '1')),
                      evidence(PhysicalImplementationStageV0::Placement, std::string(64, '1'), std::string(64, '2')),
                      evidence(PhysicalImplementationStageV0::Routing, std::string(64, '2'), std::string(64, '3'))};
  return d;
}

}  // namespace layout_ir_corpus
