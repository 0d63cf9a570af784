#pragma once
// The placement stages from the fixed floorplan up to IO pads. Each validates
// its five inputs, names its floorplan by the stage input bundle identity,
// places the cells with the row placement kernel (all but the floorplan
// stage), and returns the sealed layout IR as canonical bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "eda_artifacts/logic_netlist.hpp"
#include "engine_contracts/job.hpp"
#include "physical_runner_bridge/implementation_inputs.hpp"
#include "physical_runner_bridge/placement_error.hpp"
#include "physical_runner_bridge/stage_operation.hpp"

namespace quor_physical_runner_bridge {

// The identity of what a stage's floorplan is made of: SHA-256 over the label
// (no length, no terminator) and then each of the four parts as a u64
// big-endian length followed by its bytes.
[[nodiscard]] std::string stage_input_bundle_sha256(std::string_view label, quor_base::ByteView part0,
                                                    quor_base::ByteView part1, quor_base::ByteView part2,
                                                    quor_base::ByteView part3);

// One "signal" net per logic net, in net order: port bits first (ports in
// order, bits least significant first), then each cell's output and inputs.
// Constant bits add nothing.
[[nodiscard]] std::vector<quor_eda_artifacts::layout_ir::LayoutNetV0> build_unrouted_layout_nets(
    const quor_eda_artifacts::LogicNetlist& netlist);

[[nodiscard]] BridgeResult<PhysicalBridgeOutputV0> execute_fixed_floorplan(
    const quor_engine_contracts::EngineJobV1& job, const PhysicalImplementationInputBytes& inputs);
[[nodiscard]] BridgeResult<PhysicalBridgeOutputV0> execute_synthetic_unit_site_placement(
    const quor_engine_contracts::EngineJobV1& job, const PhysicalImplementationInputBytes& inputs);
[[nodiscard]] BridgeResult<PhysicalBridgeOutputV0> execute_blockage_aware_synthetic_unit_site_placement(
    const quor_engine_contracts::EngineJobV1& job, const PhysicalImplementationInputBytes& inputs);
[[nodiscard]] BridgeResult<PhysicalBridgeOutputV0> execute_synthetic_multi_row_macro_reservation_placement(
    const quor_engine_contracts::EngineJobV1& job, const PhysicalImplementationInputBytes& inputs);
[[nodiscard]] BridgeResult<PhysicalBridgeOutputV0> execute_synthetic_io_edge_reservation_placement(
    const quor_engine_contracts::EngineJobV1& job, const PhysicalImplementationInputBytes& inputs);
[[nodiscard]] BridgeResult<PhysicalBridgeOutputV0> execute_synthetic_io_terminal_placement(
    const quor_engine_contracts::EngineJobV1& job, const PhysicalImplementationInputBytes& inputs);
[[nodiscard]] BridgeResult<PhysicalBridgeOutputV0> execute_synthetic_io_pad_placement(
    const quor_engine_contracts::EngineJobV1& job, const PhysicalImplementationInputBytes& inputs);
// The IO pad stage on decoded inputs; the pin access stages call it with
// inputs they assemble themselves.
[[nodiscard]] BridgeResult<PhysicalBridgeOutputV0> execute_synthetic_io_pad_placement_validated(
    std::uint64_t memory_bytes, std::uint32_t cpu_slots, const ValidatedPhysicalSyntheticIoPadPlacementInputsV0& inputs);

}  // namespace quor_physical_runner_bridge
