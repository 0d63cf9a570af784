#pragma once
#include <cstdint>
#include <expected>
#include <optional>

#include "base/bytes.hpp"
#include "engine_contracts/job.hpp"
#include "engine_contracts/result.hpp"
#include "physical_local_runner/worker_modes.hpp"

namespace quor_physical_local_runner {

// Why a stage produced no acceptable result from its worker. Each stage
// turns these into a failed engine result with its own failure codes.
enum class StageWorkerFailure : std::uint8_t {
  Input,     // the job is invalid or the workspace root is empty or too long
  Start,     // the worker could not be started
  Failed,    // the worker failed, or its reply was not acceptable
  WallTime,  // the job's wall time ran out
};

// Bounds of the workspace root the parent hands to its worker (inclusive).
inline constexpr std::size_t kWorkspaceRootMinBytes = 1;
inline constexpr std::size_t kWorkspaceRootMaxBytes = 4096;

// The parent side of one stage: re-executes `executable` with the stage's
// hidden word under the job's memory limit and wall time, and accepts the
// reply only as the canonical engine result of this job.
[[nodiscard]] std::expected<quor_engine_contracts::EngineResultV1, StageWorkerFailure> execute_stage_worker(
    WorkerStage stage, const quor_engine_contracts::EngineJobV1& job, const quor_base::Bytes& workspace_root,
    const quor_base::Bytes& executable);

// A worker reply is the result only when it is not empty, reads as an
// engine result, is byte-identical to its own canonical form and binds to
// the job.
[[nodiscard]] std::optional<quor_engine_contracts::EngineResultV1> accept_worker_reply(
    quor_base::ByteView reply, const quor_engine_contracts::EngineJobV1& job);

}  // namespace quor_physical_local_runner
