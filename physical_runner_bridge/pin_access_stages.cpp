#include "physical_runner_bridge/pin_access_stages.hpp"

#include <array>
#include <vector>

#include "base/num/checked.hpp"
#include "eda_artifacts/physical_pin_access.hpp"
#include "eda_artifacts/physical_pin_track_access.hpp"
#include "physical_runner_bridge/placement_stages.hpp"

namespace quor_physical_runner_bridge {

namespace ec = quor_engine_contracts;
namespace ea = quor_eda_artifacts;
namespace lir = quor_eda_artifacts::layout_ir;
using K = PhysicalRunnerBridgeErrorKind;

namespace {

constexpr std::string_view kPinAccessArtifactId = "physical-placed-standard-cell-pin-access";
constexpr std::string_view kPinAccessRole = "placed_pin_access";
constexpr std::string_view kPinAccessPolicy = "physical-synthetic-standard-cell-pin-access-projection-exact.v0";
constexpr std::string_view kPinTrackArtifactId = "physical-placed-standard-cell-pin-track-access-qualification";
constexpr std::string_view kPinTrackRole = "pin_track_access_qualification";
constexpr std::string_view kPinTrackPolicy = "physical-synthetic-standard-cell-pin-track-access-qualification-exact.v0";

std::unexpected<PhysicalRunnerBridgeError> placed_fail(ea::PhysicalPlacedPinAccessErrorKind kind) {
  return bridge_fail_cause(K::PlacedPinAccess, ea::PhysicalPlacedPinAccessError{kind, {}, 0, 0, std::nullopt});
}

// The logic pins each cell has on some net, one bit per pin.
std::vector<std::uint16_t> connected_pins(const lir::LayoutIrV0& layout) {
  std::vector<std::uint16_t> pins(layout.instances.size() + layout.input_logic.cell_count, 0);
  for (const auto& net : layout.nets) {
    for (const auto& endpoint : net.endpoints) {
      const auto* pin = std::get_if<lir::layout_endpoint::InstancePin>(&endpoint);
      if (pin == nullptr || pin->logic_cell >= pins.size()) continue;
      pins[pin->logic_cell] |= static_cast<std::uint16_t>(1u << static_cast<unsigned>(pin->pin));
    }
  }
  return pins;
}

BridgeResult<std::int64_t> shifted(std::int64_t origin, std::int64_t local) {
  auto sum = quor_base::num::add<std::int64_t>(origin, local);
  if (!sum) return bridge_fail(K::PinAccessTranslationOverflow);
  return *sum;
}

// The master's connected pins moved to the instance's lower-left corner.
BridgeResult<std::vector<ea::PhysicalPlacedStandardCellPinAccessV0>> translate_pins(
    const ea::PhysicalSyntheticStandardCellMasterPinsV0& master, const lir::PlacedInstanceV0& inst,
    std::uint16_t connected) {
  const std::int64_t x0 = inst.bounds.x_min;
  const std::int64_t y0 = inst.bounds.y_min;
  std::vector<ea::PhysicalPlacedStandardCellPinAccessV0> pins;
  pins.reserve(master.pins.size());
  for (const auto& pin : master.pins) {
    if ((connected & (1u << static_cast<unsigned>(pin.logic_pin))) == 0) continue;
    ea::PhysicalPlacedStandardCellPinAccessV0 placed;
    placed.logic_pin = pin.logic_pin;
    placed.pin_name = pin.pin_name;
    placed.layer_id = pin.layer_id;
    auto x_min = shifted(x0, pin.rect.x_min);
    if (!x_min) return std::unexpected(std::move(x_min.error()));
    auto y_min = shifted(y0, pin.rect.y_min);
    if (!y_min) return std::unexpected(std::move(y_min.error()));
    auto x_max = shifted(x0, pin.rect.x_max);
    if (!x_max) return std::unexpected(std::move(x_max.error()));
    auto y_max = shifted(y0, pin.rect.y_max);
    if (!y_max) return std::unexpected(std::move(y_max.error()));
    auto ax = shifted(x0, pin.access_point.x);
    if (!ax) return std::unexpected(std::move(ax.error()));
    auto ay = shifted(y0, pin.access_point.y);
    if (!ay) return std::unexpected(std::move(ay.error()));
    placed.bounds = {*x_min, *y_min, *x_max, *y_max};
    placed.access_point = {*ax, *ay};
    pins.push_back(std::move(placed));
  }
  return pins;
}

PhysicalBridgeOutputV0 output(std::string bytes, std::string_view artifact_id, std::string_view role,
                              std::string_view schema, std::string_view policy) {
  PhysicalBridgeOutputV0 out;
  out.sha256 = sha256_hex(bytes);
  out.bytes = std::move(bytes);
  out.artifact_id = artifact_id;
  out.role = role;
  out.artifact_schema = schema;
  out.numeric_policy_id = policy;
  return out;
}

}  // namespace

BridgeResult<PhysicalPinAccessOutputsV0> execute_synthetic_standard_cell_pin_access_projection(
    const ec::EngineJobV1& job, const PhysicalImplementationInputBytes& inputs) {
  auto in = validate_synthetic_standard_cell_pin_access_projection_inputs(job, inputs);
  if (!in) return std::unexpected(std::move(in.error()));
  return execute_synthetic_standard_cell_pin_access_projection_validated(job.resources.memory_bytes,
                                                                        job.resources.cpu_slots, *in);
}

BridgeResult<PhysicalPinAccessOutputsV0> execute_synthetic_standard_cell_pin_access_projection_validated(
    std::uint64_t memory_bytes, std::uint32_t cpu_slots,
    const ValidatedPhysicalSyntheticStandardCellPinAccessProjectionInputsV0& in) {
  const ValidatedPhysicalSyntheticIoPadPlacementInputsV0 pad_inputs{in.request.clone(), in.logic_netlist.clone(),
                                                                    in.constraints.clone(), in.library.base.clone(),
                                                                    in.process_target.clone()};
  auto pad = execute_synthetic_io_pad_placement_validated(memory_bytes, cpu_slots, pad_inputs);
  if (!pad) return std::unexpected(std::move(pad.error()));
  auto layout = lir::LayoutIrV0::read_json(pad->bytes);
  if (!layout) return bridge_fail_cause(K::LayoutIrJson, std::move(layout.error()));

  const std::vector<std::uint16_t> connected = connected_pins(*layout);
  ea::PhysicalSyntheticPlacedStandardCellPinAccessV0 doc;
  doc.schema = std::string(ea::kPhysicalPlacedPinAccessSchemaV0);
  doc.producer = {"quor_physical_synthetic_standard_cell_pin_access_projection", "0.1.0",
                  "north_oriented_master_local_pin_access_translation", "0"};
  doc.deterministic_seed = in.request.deterministic_seed;
  doc.layout_ir_sha256 = pad->sha256;
  doc.logic_netlist_sha256 = in.logic_netlist.content_sha256();
  doc.constraints_sha256 = in.request.constraints.content_sha256;
  doc.source_library_sha256 = in.request.library.content_sha256;
  doc.process_target_sha256 = in.request.process_target.content_sha256;
  doc.instances.reserve(layout->instances.size());
  for (const lir::PlacedInstanceV0& inst : layout->instances) {
    if (inst.orientation != lir::InstanceOrientationV0::North) {
      return placed_fail(ea::PhysicalPlacedPinAccessErrorKind::UnsupportedOrientation);
    }
    if (inst.status != lir::InstancePlacementStatusV0::Legalized) {
      return placed_fail(ea::PhysicalPlacedPinAccessErrorKind::UnsupportedPlacementStatus);
    }
    const auto* master = in.library.find_master_pins(inst.master_id);
    if (master == nullptr) return placed_fail(ea::PhysicalPlacedPinAccessErrorKind::LayoutMismatch);
    const std::uint16_t mask = inst.logic_cell < connected.size() ? connected[inst.logic_cell] : 0;
    auto pins = translate_pins(*master, inst, mask);
    if (!pins) return std::unexpected(std::move(pins.error()));
    doc.instances.push_back({inst.logic_cell, inst.master_id, inst.bounds, lir::InstanceOrientationV0::North,
                             lir::InstancePlacementStatusV0::Legalized, std::move(*pins)});
  }
  if (auto ok = doc.validate_against_layout(*layout); !ok) {
    return bridge_fail_cause(K::PlacedPinAccess, std::move(ok.error()));
  }
  auto bytes = doc.canonical_json_bytes();
  if (!bytes) return bridge_fail_cause(K::PlacedPinAccess, std::move(bytes.error()));
  return PhysicalPinAccessOutputsV0{
      std::move(*pad), output(std::move(*bytes), kPinAccessArtifactId, kPinAccessRole,
                              ea::kPhysicalPlacedPinAccessSchemaV0, kPinAccessPolicy)};
}

BridgeResult<PhysicalPinTrackOutputsV0> execute_synthetic_standard_cell_pin_track_access_qualification(
    const ec::EngineJobV1& job, const PhysicalImplementationInputBytes& inputs) {
  auto in = validate_synthetic_standard_cell_pin_track_access_qualification_inputs(job, inputs);
  if (!in) return std::unexpected(std::move(in.error()));

  // The projection sees the routing layers the track-and-via target is built
  // on, so its request names that target instead.
  ea::PhysicalImplementationRequestV0 rebound = in->request.clone();
  auto routing_identity = in->process_target.base.content_sha256();
  if (!routing_identity) return bridge_fail_cause(K::Preflight, std::move(routing_identity.error()));
  rebound.process_target.artifact_schema = std::string(ea::preflight_schema::kRoutingLayerTarget);
  rebound.process_target.content_sha256 = std::move(*routing_identity);
  if (auto ok = rebound.validate(); !ok) return bridge_fail_cause(K::PhysicalRequest, std::move(ok.error()));

  const ValidatedPhysicalSyntheticStandardCellPinAccessProjectionInputsV0 projection_inputs{
      std::move(rebound), in->logic_netlist.clone(), in->constraints.clone(), in->library,
      in->process_target.base.clone()};
  auto projected = execute_synthetic_standard_cell_pin_access_projection_validated(
      job.resources.memory_bytes, job.resources.cpu_slots, projection_inputs);
  if (!projected) return std::unexpected(std::move(projected.error()));
  auto placed = ea::PhysicalSyntheticPlacedStandardCellPinAccessV0::read_json(projected->placed_pin_access.bytes);
  if (!placed) return bridge_fail_cause(K::PlacedPinAccessJson, std::move(placed.error()));
  auto qualified = ea::PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0::qualify(
      *placed, in->process_target,
      {"quor_physical_synthetic_standard_cell_pin_track_access_qualification", "0.1.0",
       "preferred_direction_orthogonal_exact_bounded_track_alignment", "0"});
  if (!qualified) return bridge_fail_cause(K::PinTrackAccessQualification, std::move(qualified.error()));
  auto bytes = qualified->canonical_json_bytes();
  if (!bytes) return bridge_fail_cause(K::PinTrackAccessQualification, std::move(bytes.error()));
  return PhysicalPinTrackOutputsV0{
      std::move(projected->layout_ir), std::move(projected->placed_pin_access),
      output(std::move(*bytes), kPinTrackArtifactId, kPinTrackRole,
             "physical-synthetic-placed-standard-cell-pin-track-access-qualification.v0", kPinTrackPolicy)};
}

}  // namespace quor_physical_runner_bridge
