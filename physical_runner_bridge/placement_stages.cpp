#include "physical_runner_bridge/placement_stages.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "base/err/error.hpp"
#include "base/hash/sha256.hpp"
#include "physical_runner_bridge/row_placement.hpp"

namespace quor_physical_runner_bridge {

namespace ec = quor_engine_contracts;
namespace ea = quor_eda_artifacts;
namespace lir = quor_eda_artifacts::layout_ir;
using K = PhysicalRunnerBridgeErrorKind;
using quor_base::ByteView;

namespace {

constexpr std::string_view kLayoutArtifactId = "physical-layout-ir";
constexpr std::string_view kLayoutRole = "layout_ir";
constexpr std::string_view kLayoutSchema = "layout-ir-0";
constexpr std::string_view kProducerVersion = "0.1.0";
constexpr std::uint32_t kMaxCpuThreads = 65535;

// What differs between the stages of the frame.
struct StageValues {
  std::string_view floorplan_label;
  std::string_view placement_label;  // empty for the floorplan stage, which places nothing
  std::string_view producer_id;
  std::string_view floorplan_algorithm;
  std::string_view placement_algorithm;
  std::string_view numeric_policy_id;
};

constexpr StageValues kFixedFloorplan{"physical-fixed-floorplan-stage-output.v0",
                                      "",
                                      "quor_physical_fixed_floorplan",
                                      "fixed_outline_row_site_projection",
                                      "",
                                      "physical-fixed-floorplan-exact.v0"};
constexpr StageValues kUnitSite{"physical-synthetic-unit-site-floorplan-stage-output.v0",
                                "physical-synthetic-unit-site-placement-stage-output.v0",
                                "quor_physical_synthetic_unit_site_placement",
                                "fixed_outline_row_site_projection",
                                "seeded_stable_cell_row_major_first_fit",
                                "physical-synthetic-unit-site-placement-exact.v0"};
constexpr StageValues kBlockageAware{"physical-blockage-aware-synthetic-unit-site-floorplan-stage-output.v0",
                                     "physical-blockage-aware-synthetic-unit-site-placement-stage-output.v0",
                                     "quor_physical_blockage_aware_synthetic_unit_site_placement",
                                     "fixed_outline_row_site_placement_blockage_projection",
                                     "seeded_stable_cell_row_major_first_fit_placement_blockage_aware",
                                     "physical-blockage-aware-synthetic-unit-site-placement-exact.v0"};
constexpr StageValues kMultiRowMacro{"physical-synthetic-multi-row-macro-floorplan-stage-output.v0",
                                     "physical-synthetic-multi-row-macro-placement-stage-output.v0",
                                     "quor_physical_synthetic_multi_row_macro_reservation_placement",
                                     "strict_multi_row_site_grid_fixed_macro_blockage_projection",
                                     "seeded_stable_cell_row_major_first_fit_fixed_reservation_aware",
                                     "physical-synthetic-multi-row-macro-reservation-placement-exact.v0"};
constexpr StageValues kIoEdge{"physical-synthetic-io-edge-reservation-floorplan-stage-output.v0",
                              "physical-synthetic-io-edge-reservation-placement-stage-output.v0",
                              "quor_physical_synthetic_io_edge_reservation_placement",
                              "strict_multi_row_site_grid_fixed_macro_blockage_io_edge_reservation_projection",
                              "seeded_stable_cell_row_major_first_fit_fixed_io_edge_reservation_aware",
                              "physical-synthetic-io-edge-reservation-placement-exact.v0"};
constexpr StageValues kIoTerminal{"physical-synthetic-io-terminal-floorplan-stage-output.v0",
                                  "physical-synthetic-io-terminal-placement-stage-output.v0",
                                  "quor_physical_synthetic_io_terminal_placement",
                                  "strict_multi_row_site_grid_fixed_macro_blockage_io_edge_terminal_projection",
                                  "seeded_stable_cell_row_major_first_fit_fixed_io_edge_reservation_aware",
                                  "physical-synthetic-io-terminal-placement-exact.v0"};
constexpr StageValues kIoPad{"physical-synthetic-io-pad-floorplan-stage-output.v0",
                             "physical-synthetic-io-pad-placement-stage-output.v0",
                             "quor_physical_synthetic_io_pad_placement",
                             "strict_multi_row_site_grid_fixed_macro_blockage_io_edge_terminal_pad_pin_layer_projection",
                             "seeded_stable_cell_row_major_first_fit_fixed_io_edge_reservation_aware",
                             "physical-synthetic-io-pad-placement-exact.v0"};

// The granted budget and the floorplan identity, computed before any stage
// work.
struct Frame {
  lir::PhysicalStageResourceBudgetV0 granted;
  std::string floorplan_identity;
};

template <class V>
BridgeResult<Frame> open_frame(const StageValues& values, std::uint64_t memory_bytes, std::uint32_t cpu_slots,
                               const V& in) {
  if (cpu_slots > kMaxCpuThreads) return bridge_fail(K::CpuSlotsOutOfRange);
  Frame frame;
  frame.granted = {static_cast<std::uint16_t>(cpu_slots), 0, memory_bytes};
  auto request = in.request.canonical_json_bytes();
  if (!request) return bridge_fail_cause(K::PhysicalRequest, std::move(request.error()));
  auto constraints = in.constraints.canonical_json_bytes();
  if (!constraints) return bridge_fail_cause(K::Preflight, std::move(constraints.error()));
  auto library = in.library.canonical_json_bytes();
  if (!library) return bridge_fail_cause(K::Preflight, std::move(library.error()));
  auto target = in.process_target.canonical_json_bytes();
  if (!target) return bridge_fail_cause(K::Preflight, std::move(target.error()));
  frame.floorplan_identity =
      stage_input_bundle_sha256(values.floorplan_label, *request, *constraints, *library, *target);
  return frame;
}

// What the stage work adds to the layout.
struct StageContent {
  std::vector<lir::LayoutBlockageV0> blockages;
  std::vector<lir::LayoutIoTerminalV0> io_terminals;
  std::vector<lir::RoutingLayerV0> routing_layers;
  std::vector<lir::PlacedInstanceV0> instances;
  std::string placement_digest;  // empty for the floorplan stage
};

lir::PhysicalStageEvidenceV0 evidence(const StageValues& values, lir::PhysicalImplementationStageV0 stage,
                                      std::string_view algorithm, std::string input, std::string output,
                                      std::uint64_t seed, const lir::PhysicalStageResourceBudgetV0& granted) {
  lir::PhysicalStageEvidenceV0 e;
  e.stage = stage;
  e.status = lir::PhysicalStageStatusV0::Completed;
  e.producer_id = std::string(values.producer_id);
  e.algorithm_id = std::string(algorithm);
  e.algorithm_version = "0";
  e.input_sha256 = std::move(input);
  e.output_sha256 = std::move(output);
  e.deterministic_seed = seed;
  e.granted = granted;
  return e;
}

// Assembles, seals and writes the layout IR.
BridgeResult<PhysicalBridgeOutputV0> close_frame(const StageValues& values,
                                                 const ea::PhysicalImplementationRequestV0& request,
                                                 const ea::LogicNetlist& netlist,
                                                 const ea::PhysicalFixedFloorplanConstraintsV0& floorplan,
                                                 Frame frame, StageContent content) {
  auto binding = lir::LogicNetlistBindingV0::from_logic_netlist(netlist);
  if (!binding) return bridge_fail_cause(K::LayoutIr, std::move(binding.error()));
  const bool places = !values.placement_label.empty();
  lir::LayoutIrV0 layout;
  layout.schema = std::string(lir::kLayoutIrSchemaV0);
  layout.producer = {std::string(values.producer_id), std::string(kProducerVersion)};
  layout.dbu_per_micron = floorplan.dbu_per_micron;
  layout.input_logic = std::move(*binding);
  layout.declared_capabilities.emplace_back(lir::kCapabilityIntegerDbu2d);
  if (places) layout.declared_capabilities.emplace_back(lir::kCapabilityPlacedInstances);
  layout.die = floorplan.die;
  layout.core = floorplan.core;
  layout.rows = floorplan.rows;
  layout.blockages = std::move(content.blockages);
  layout.io_terminals = std::move(content.io_terminals);
  layout.routing_layers = std::move(content.routing_layers);
  layout.instances = std::move(content.instances);
  layout.nets = build_unrouted_layout_nets(netlist);
  const std::uint64_t seed = request.deterministic_seed;
  layout.stage_evidence.push_back(evidence(values, lir::PhysicalImplementationStageV0::Floorplan,
                                           values.floorplan_algorithm, netlist.content_sha256(),
                                           frame.floorplan_identity, seed, frame.granted));
  if (places) {
    layout.stage_evidence.push_back(evidence(values, lir::PhysicalImplementationStageV0::Placement,
                                             values.placement_algorithm, frame.floorplan_identity,
                                             std::move(content.placement_digest), seed, frame.granted));
  }
  auto sealed = lir::LayoutIrV0::seal(std::move(layout), netlist);
  if (!sealed) return bridge_fail_cause(K::LayoutIr, std::move(sealed.error()));
  auto bytes = sealed->canonical_json_bytes();
  if (!bytes) return bridge_fail_cause(K::LayoutIr, std::move(bytes.error()));
  PhysicalBridgeOutputV0 out;
  out.sha256 = sha256_hex(*bytes);
  out.bytes = std::move(*bytes);
  out.artifact_id = kLayoutArtifactId;
  out.role = kLayoutRole;
  out.artifact_schema = kLayoutSchema;
  out.numeric_policy_id = values.numeric_policy_id;
  return out;
}

// A placement stage: frame, spans, kernel, digest, then the stage's layout
// additions (blockages, terminals, layers) and the layout.
template <class V, class Spans, class Additions>
BridgeResult<PhysicalBridgeOutputV0> run_placement_stage(const StageValues& values, std::uint64_t memory_bytes,
                                                         std::uint32_t cpu_slots, const V& in,
                                                         const ea::PhysicalFixedFloorplanConstraintsV0& floorplan,
                                                         const ea::PhysicalUnitSiteCellLibraryV0& library,
                                                         std::optional<std::uint64_t> budget, Spans spans,
                                                         Additions additions) {
  auto frame = open_frame(values, memory_bytes, cpu_slots, in);
  if (!frame) return std::unexpected(std::move(frame.error()));
  BridgeResult<BlockedSiteSpanLists> lists = spans();
  if (!lists) return std::unexpected(std::move(lists.error()));
  const std::uint64_t seed = in.request.deterministic_seed;
  auto instances = build_synthetic_unit_site_instances_with_blocked_spans(seed, in.logic_netlist.cells,
                                                                          floorplan.rows, library, *lists, budget);
  if (!instances) return std::unexpected(std::move(instances.error()));
  StageContent content;
  content.placement_digest = placement_digest(values.placement_label, frame->floorplan_identity, seed, *instances);
  content.instances = std::move(*instances);
  additions(content);
  return close_frame(values, in.request, in.logic_netlist, floorplan, std::move(*frame), std::move(content));
}

std::uint32_t cpu_slots_of(const ec::EngineJobV1& job) { return job.resources.cpu_slots; }

// Placement blockages, then IO edge reservations, then macros, each group in
// document order.
std::vector<lir::LayoutBlockageV0> reservation_blockages(
    const ea::PhysicalSyntheticMultiRowMacroPlacementConstraintsV0& macro,
    const std::vector<ea::PhysicalSyntheticIoEdgeReservationV0>* io_edge) {
  std::vector<lir::LayoutBlockageV0> out;
  out.reserve(macro.placement_blockages.size() + macro.fixed_macro_reservations.size() +
              (io_edge == nullptr ? 0 : io_edge->size()));
  for (const auto& b : macro.placement_blockages) {
    out.push_back({"blockage/" + b.id, lir::LayoutBlockageKindV0::Placement, b.bounds});
  }
  if (io_edge != nullptr) {
    for (const auto& r : *io_edge) out.push_back({"io/" + r.id, lir::LayoutBlockageKindV0::Placement, r.bounds});
  }
  for (const auto& m : macro.fixed_macro_reservations) {
    out.push_back({"macro/" + m.id, lir::LayoutBlockageKindV0::Placement, m.bounds});
  }
  return out;
}

// The core edge a reservation lies on: the first of left, right, bottom, top
// whose coordinate it shares with the core.
lir::LayoutIoTerminalEdgeV0 core_edge(const lir::DbuRectV0& core, const lir::DbuRectV0& r) {
  if (r.x_min == core.x_min) return lir::LayoutIoTerminalEdgeV0::Left;
  if (r.x_max == core.x_max) return lir::LayoutIoTerminalEdgeV0::Right;
  if (r.y_min == core.y_min) return lir::LayoutIoTerminalEdgeV0::Bottom;
  if (r.y_max == core.y_max) return lir::LayoutIoTerminalEdgeV0::Top;
  quor_base::internal_fault("C3D validation proved one exact core edge");
}

// One terminal per binding, paired with the reservation of its position.
std::vector<lir::LayoutIoTerminalV0> io_terminals(const ea::LogicNetlist& netlist,
                                                  const ea::PhysicalSyntheticIoTerminalPlacementConstraintsV0& c) {
  const auto& reservations = c.base.io_edge_reservations;
  const lir::DbuRectV0& core = c.base.base.base.core;
  const std::size_t n = std::min(c.bindings.size(), reservations.size());
  std::vector<lir::LayoutIoTerminalV0> out;
  out.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    const auto& binding = c.bindings[k];
    const auto& reservation = reservations[k];
    auto port = std::find_if(netlist.ports.begin(), netlist.ports.end(),
                             [&](const ea::LogicPort& p) { return p.name == binding.port_name; });
    if (port == netlist.ports.end()) quor_base::internal_fault("C3D validation proved every terminal port");
    if (binding.bit_index >= port->bits_lsb0.size()) {
      quor_base::internal_fault("C3D validation proved every terminal bit");
    }
    const auto net = ea::net_of(port->bits_lsb0[binding.bit_index]);
    if (!net) quor_base::internal_fault("C3D validation rejects constant top-port bits");
    lir::LayoutIoTerminalV0 t;
    t.reservation_id = binding.reservation_id;
    t.port_name = binding.port_name;
    t.bit_index = binding.bit_index;
    t.logic_net = *net;
    t.edge = core_edge(core, reservation.bounds);
    t.bounds = reservation.bounds;
    out.push_back(std::move(t));
  }
  return out;
}

// The input pins of a cell kind, in the order of its input slots.
std::array<lir::LogicPinV0, 3> input_pins(const ea::LogicCellKind& kind) {
  using P = lir::LogicPinV0;
  switch (kind.index()) {
    case 0:  // buf
    case 1:  // not
      return {P::A, P::A, P::A};
    case 2:  // and
    case 3:  // or
    case 4:  // xor
      return {P::A, P::B, P::B};
    case 5:  // mux
      return {P::Select, P::WhenFalse, P::WhenTrue};
    case 6:  // dff_posedge
      return {P::Clock, P::D, P::D};
    default:  // dff_posedge_async_reset
      return {P::Clock, P::D, P::Reset};
  }
}

}  // namespace

// ------------------------------------------------------------------- helpers

std::string stage_input_bundle_sha256(std::string_view label, ByteView part0, ByteView part1, ByteView part2,
                                      ByteView part3) {
  quor_base::hash::Sha256Stream h;
  h.update(label);
  for (ByteView part : {part0, part1, part2, part3}) {
    const std::uint64_t n = part.size();
    std::array<char, 8> len{};
    for (std::size_t i = 0; i < 8; ++i) len[i] = static_cast<char>(n >> (56 - 8 * i));
    h.update(std::string_view(len.data(), len.size()));
    h.update(part);
  }
  return h.finish_hex();
}

std::vector<lir::LayoutNetV0> build_unrouted_layout_nets(const ea::LogicNetlist& netlist) {
  std::vector<lir::LayoutNetV0> nets(netlist.nets.size());
  for (std::size_t i = 0; i < nets.size(); ++i) {
    nets[i].logic_net = netlist.nets[i].id;
    nets[i].role = lir::LayoutNetRoleV0::Signal;
  }
  auto add = [&](ea::LogicNetId net, lir::LayoutEndpointV0 endpoint) {
    if (net < nets.size()) nets[net].endpoints.push_back(std::move(endpoint));
  };
  for (const ea::LogicPort& port : netlist.ports) {
    for (std::size_t bit = 0; bit < port.bits_lsb0.size(); ++bit) {
      if (auto net = ea::net_of(port.bits_lsb0[bit])) {
        add(*net, lir::top_port_endpoint(port.name, static_cast<std::uint32_t>(bit)));
      }
    }
  }
  for (const ea::LogicCell& cell : netlist.cells) {
    add(cell.output, lir::instance_pin_endpoint(cell.id, lir::LogicPinV0::Output));
    const auto bits = ea::input_bits(cell.kind);
    const auto pins = input_pins(cell.kind);
    for (std::size_t slot = 0; slot < bits.size(); ++slot) {
      if (!bits[slot]) continue;
      if (auto net = ea::net_of(*bits[slot])) add(*net, lir::instance_pin_endpoint(cell.id, pins[slot]));
    }
  }
  return nets;
}

// -------------------------------------------------------------------- stages

BridgeResult<PhysicalBridgeOutputV0> execute_fixed_floorplan(const ec::EngineJobV1& job,
                                                             const PhysicalImplementationInputBytes& inputs) {
  auto in = validate_fixed_floorplan_inputs(job, inputs);
  if (!in) return std::unexpected(std::move(in.error()));
  auto frame = open_frame(kFixedFloorplan, job.resources.memory_bytes, cpu_slots_of(job), *in);
  if (!frame) return std::unexpected(std::move(frame.error()));
  return close_frame(kFixedFloorplan, in->request, in->logic_netlist, in->constraints, std::move(*frame), {});
}

BridgeResult<PhysicalBridgeOutputV0> execute_synthetic_unit_site_placement(
    const ec::EngineJobV1& job, const PhysicalImplementationInputBytes& inputs) {
  auto in = validate_synthetic_unit_site_placement_inputs(job, inputs);
  if (!in) return std::unexpected(std::move(in.error()));
  return run_placement_stage(
      kUnitSite, job.resources.memory_bytes, cpu_slots_of(job), *in, in->constraints, in->library, std::nullopt,
      []() -> BridgeResult<BlockedSiteSpanLists> { return BlockedSiteSpanLists{}; }, [](StageContent&) {});
}

BridgeResult<PhysicalBridgeOutputV0> execute_blockage_aware_synthetic_unit_site_placement(
    const ec::EngineJobV1& job, const PhysicalImplementationInputBytes& inputs) {
  auto in = validate_blockage_aware_synthetic_unit_site_placement_inputs(job, inputs);
  if (!in) return std::unexpected(std::move(in.error()));
  const auto& c = in->constraints;
  return run_placement_stage(
      kBlockageAware, job.resources.memory_bytes, cpu_slots_of(job), *in, c.base, in->library, std::nullopt,
      [&] { return placement_blockage_site_spans(c); },
      [&](StageContent& content) {
        content.blockages.reserve(c.placement_blockages.size());
        for (const auto& b : c.placement_blockages) {
          content.blockages.push_back({b.id, lir::LayoutBlockageKindV0::Placement, b.bounds});
        }
      });
}

BridgeResult<PhysicalBridgeOutputV0> execute_synthetic_multi_row_macro_reservation_placement(
    const ec::EngineJobV1& job, const PhysicalImplementationInputBytes& inputs) {
  auto in = validate_synthetic_multi_row_macro_reservation_placement_inputs(job, inputs);
  if (!in) return std::unexpected(std::move(in.error()));
  const auto& c = in->constraints;
  return run_placement_stage(
      kMultiRowMacro, job.resources.memory_bytes, cpu_slots_of(job), *in, c.base, in->library,
      c.max_placement_work_units, [&] { return multi_row_reserved_site_spans(c); },
      [&](StageContent& content) { content.blockages = reservation_blockages(c, nullptr); });
}

BridgeResult<PhysicalBridgeOutputV0> execute_synthetic_io_edge_reservation_placement(
    const ec::EngineJobV1& job, const PhysicalImplementationInputBytes& inputs) {
  auto in = validate_synthetic_io_edge_reservation_placement_inputs(job, inputs);
  if (!in) return std::unexpected(std::move(in.error()));
  const auto& c = in->constraints;
  return run_placement_stage(
      kIoEdge, job.resources.memory_bytes, cpu_slots_of(job), *in, c.base.base, in->library,
      c.base.max_placement_work_units, [&] { return io_edge_reserved_site_spans(c); },
      [&](StageContent& content) { content.blockages = reservation_blockages(c.base, &c.io_edge_reservations); });
}

BridgeResult<PhysicalBridgeOutputV0> execute_synthetic_io_terminal_placement(
    const ec::EngineJobV1& job, const PhysicalImplementationInputBytes& inputs) {
  auto in = validate_synthetic_io_terminal_placement_inputs(job, inputs);
  if (!in) return std::unexpected(std::move(in.error()));
  const auto& c = in->constraints;
  const auto& edge = c.base;
  return run_placement_stage(
      kIoTerminal, job.resources.memory_bytes, cpu_slots_of(job), *in, edge.base.base, in->library,
      edge.base.max_placement_work_units, [&] { return io_edge_reserved_site_spans(edge); },
      [&](StageContent& content) {
        content.blockages = reservation_blockages(edge.base, &edge.io_edge_reservations);
        content.io_terminals = io_terminals(in->logic_netlist, c);
      });
}

BridgeResult<PhysicalBridgeOutputV0> execute_synthetic_io_pad_placement(
    const ec::EngineJobV1& job, const PhysicalImplementationInputBytes& inputs) {
  auto in = validate_synthetic_io_pad_placement_inputs(job, inputs);
  if (!in) return std::unexpected(std::move(in.error()));
  return execute_synthetic_io_pad_placement_validated(job.resources.memory_bytes, cpu_slots_of(job), *in);
}

BridgeResult<PhysicalBridgeOutputV0> execute_synthetic_io_pad_placement_validated(
    std::uint64_t memory_bytes, std::uint32_t cpu_slots, const ValidatedPhysicalSyntheticIoPadPlacementInputsV0& in) {
  const auto& c = in.constraints;
  const auto& edge = c.base.base;
  return run_placement_stage(
      kIoPad, memory_bytes, cpu_slots, in, edge.base.base, in.library.base, edge.base.max_placement_work_units,
      [&] { return io_edge_reserved_site_spans(edge); },
      [&](StageContent& content) {
        content.blockages = reservation_blockages(edge.base, &edge.io_edge_reservations);
        auto terminals = ea::build_io_pad_terminals(in.logic_netlist, c, in.library);
        if (!terminals) quor_base::internal_fault(terminals.error().message);
        content.io_terminals = std::move(*terminals);
        const auto& layers = in.process_target.routing_layers;
        if (c.routing_layer_budget > layers.size()) {
          quor_base::internal_fault("C3D-b validation proved the routing layer budget");
        }
        content.routing_layers.assign(layers.begin(), layers.begin() + c.routing_layer_budget);
      });
}

}  // namespace quor_physical_runner_bridge
