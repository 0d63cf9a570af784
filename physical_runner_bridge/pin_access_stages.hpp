#pragma once
// The two last placement stages. The pin access projection runs the IO pad
// stage, reads its layout back and moves every connected master pin of the
// pin access library onto its placed instance; the pin-track qualification
// runs the projection against the routing layers inside its track-and-via
// target and puts every placed pin on an exact track.
#include <cstdint>
#include <utility>

#include "engine_contracts/job.hpp"
#include "physical_runner_bridge/implementation_inputs.hpp"
#include "physical_runner_bridge/placement_error.hpp"
#include "physical_runner_bridge/stage_operation.hpp"

namespace quor_physical_runner_bridge {

// The layout IR of the IO pad stage and the placed pin access, in this order.
struct PhysicalPinAccessOutputsV0 {
  PhysicalBridgeOutputV0 layout_ir;
  PhysicalBridgeOutputV0 placed_pin_access;
};

// The same two, then the pin-track access qualification.
struct PhysicalPinTrackOutputsV0 {
  PhysicalBridgeOutputV0 layout_ir;
  PhysicalBridgeOutputV0 placed_pin_access;
  PhysicalBridgeOutputV0 pin_track_access_qualification;
};

[[nodiscard]] BridgeResult<PhysicalPinAccessOutputsV0> execute_synthetic_standard_cell_pin_access_projection(
    const quor_engine_contracts::EngineJobV1& job, const PhysicalImplementationInputBytes& inputs);
[[nodiscard]] BridgeResult<PhysicalPinAccessOutputsV0> execute_synthetic_standard_cell_pin_access_projection_validated(
    std::uint64_t memory_bytes, std::uint32_t cpu_slots,
    const ValidatedPhysicalSyntheticStandardCellPinAccessProjectionInputsV0& inputs);
[[nodiscard]] BridgeResult<PhysicalPinTrackOutputsV0> execute_synthetic_standard_cell_pin_track_access_qualification(
    const quor_engine_contracts::EngineJobV1& job, const PhysicalImplementationInputBytes& inputs);

}  // namespace quor_physical_runner_bridge
