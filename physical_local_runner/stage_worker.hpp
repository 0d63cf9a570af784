#pragma once
// The two sides of a worker stage. The parent re-executes the runner with
// the stage's hidden word under the job's memory limit and wall time and
// never fails: whatever happens becomes one engine result. The worker runs
// the stage's executor against the pinned workspace root.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "engine_contracts/job.hpp"
#include "engine_contracts/result.hpp"
#include "physical_local_runner/worker_modes.hpp"

namespace quor_physical_local_runner {

// Why a stage produced no acceptable result from its worker.
enum class StageWorkerFailure : std::uint8_t {
  Input,     // the stage's job check failed, the job has no canonical form, or the root is empty or too long
  Start,     // the worker could not be started
  Failed,    // the worker failed, or its reply was not acceptable
  WallTime,  // the job's wall time ran out
};

// Bounds of the workspace root the parent hands to its worker (inclusive).
inline constexpr std::size_t kWorkspaceRootMinBytes = 1;
inline constexpr std::size_t kWorkspaceRootMaxBytes = 4096;

// Supervises one worker and accepts its reply only as the canonical engine
// result of this job.
[[nodiscard]] std::expected<quor_engine_contracts::EngineResultV1, StageWorkerFailure> execute_stage_worker(
    WorkerStage stage, const quor_engine_contracts::EngineJobV1& job, const quor_base::Bytes& workspace_root,
    const quor_base::Bytes& executable);

// The parent side: the worker's result, or the failed result with the
// stage's code ("physical.local_runner.<key>_worker_input", "_start",
// "_failed", or "physical.local_runner.max_wall_time"), attempted.
[[nodiscard]] quor_engine_contracts::EngineResultV1 execute_worker_stage(WorkerStage stage,
                                                                         const quor_engine_contracts::EngineJobV1& job,
                                                                         const quor_base::Bytes& workspace_root,
                                                                         const quor_base::Bytes& executable);

// The failure code of a stage for a supervision outcome.
[[nodiscard]] std::string stage_failure_code(WorkerStage stage, StageWorkerFailure failure);

// A worker reply is the result only when it is not empty, reads as an
// engine result, is byte-identical to its own canonical form and binds to
// the job.
[[nodiscard]] std::optional<quor_engine_contracts::EngineResultV1> accept_worker_reply(
    quor_base::ByteView reply, const quor_engine_contracts::EngineJobV1& job);

// A route stage's executor: runs the admitted job in the worker against the
// pinned root, commits its output set and answers with an engine result.
using RouteStageExecutor = quor_engine_contracts::EngineResultV1 (*)(const quor_engine_contracts::EngineJobV1& job,
                                                                     quor_base::ByteView workspace_root, int root_fd);
// The executors wired into this build, by stage; the route evidence
// execution plugs in here. A stage without one fails like a failing stage:
// the run kind's code, attempted.
[[nodiscard]] const std::array<RouteStageExecutor, 13>& route_stage_executors();

// The worker's stage work: the implementation run, or the stage's executor.
[[nodiscard]] quor_engine_contracts::EngineResultV1 run_stage_executor(WorkerStage stage,
                                                                       const quor_engine_contracts::EngineJobV1& job,
                                                                       quor_base::ByteView workspace_root, int root_fd);

}  // namespace quor_physical_local_runner
