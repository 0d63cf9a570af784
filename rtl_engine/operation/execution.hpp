#pragma once
// The executors: envelope check, request digest, the engine's work, and the
// result envelope around what the engine returns. Each consumes its request
// and keeps no state.
#include "rtl_engine/mapping/direct_cell_map_report.hpp"
#include "rtl_engine/operation/envelope.hpp"
#include "rtl_engine/synth/synth_report.hpp"

namespace quor_rtl_engine::operation {

using SynthOperationResult = RtlOperationResultV1<synth::SynthRunResult>;
using MapOperationResult = RtlOperationResultV1<mapping::DirectCellMapReport>;

[[nodiscard]] OperationResult<SynthOperationResult> execute_synth_v1(RtlOperationRequestV1<RtlSynthRequestV1> request);
[[nodiscard]] OperationResult<MapOperationResult> execute_map_v1(RtlOperationRequestV1<RtlMapRequestV1> request);

}  // namespace quor_rtl_engine::operation
