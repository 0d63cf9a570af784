#pragma once
// The executors: envelope check, request digest, the engine's work, and the
// result envelope around what the engine returns. Each consumes its request
// and keeps no state.
#include "rtl_engine/mapping/direct_cell_map_report.hpp"
#include "rtl_engine/operation/envelope.hpp"
#include "rtl_engine/simulation/documents.hpp"
#include "rtl_engine/simulation_v2/admission.hpp"
#include "rtl_engine/simulation_v2/documents.hpp"
#include "rtl_engine/synth/synth_report.hpp"

namespace quor_rtl_engine::operation {

using SynthOperationResult = RtlOperationResultV1<synth::SynthRunResult>;
using MapOperationResult = RtlOperationResultV1<mapping::DirectCellMapReport>;
using SimulationOperationResult = RtlOperationResultV1<simulation::RtlSimulationReceiptV1>;
using SimulationRequest = RtlOperationRequestV1<simulation::RtlSimulationRequestV1>;
using SimulationV2OperationResult = RtlOperationResultV1<simulation_v2::RtlSimulationReceiptV2>;
using SimulationV2Request = RtlOperationRequestV1<simulation_v2::RtlSimulationRequestV2>;

[[nodiscard]] OperationResult<SynthOperationResult> execute_synth_v1(RtlOperationRequestV1<RtlSynthRequestV1> request);
[[nodiscard]] OperationResult<MapOperationResult> execute_map_v1(RtlOperationRequestV1<RtlMapRequestV1> request);

// Two-state simulation: admission and preflight return the simulator's
// documents as they are; only a run is wrapped in a result.
[[nodiscard]] OperationResult<simulation::RtlSimulationAdmissionV1> admit_simulation_v1(SimulationRequest request);
[[nodiscard]] OperationResult<simulation::RtlSimulationPreflightV1> preflight_simulation_v1(SimulationRequest request);
[[nodiscard]] OperationResult<SimulationOperationResult> execute_simulation_v1(SimulationRequest request);

// Four-state timed simulation, the same three steps with the v2 simulator.
[[nodiscard]] OperationResult<simulation_v2::RtlSimulationAdmissionV2> admit_simulation_v2(SimulationV2Request request);
[[nodiscard]] OperationResult<simulation_v2::RtlSimulationPreflightV2> preflight_simulation_v2(
    SimulationV2Request request);
[[nodiscard]] OperationResult<SimulationV2OperationResult> execute_simulation_v2(SimulationV2Request request);

}  // namespace quor_rtl_engine::operation
