#include "physical_local_runner/stage_worker.hpp"

#include "local_runner/runtime/self_worker.hpp"
#include "physical_local_runner/engine_results.hpp"
#include "physical_local_runner/implementation_job.hpp"
#include "physical_local_runner/implementation_run.hpp"
#include "physical_local_runner/job_admission.hpp"
#include "physical_local_runner/bounded_route_search.hpp"
#include "physical_local_runner/route_evidence/stage_run.hpp"
#include "physical_local_runner/route_resource_accounting.hpp"
#include "physical_local_runner/route_tree_materialization.hpp"

namespace quor_physical_local_runner {

namespace ec = quor_engine_contracts;
namespace rt = quor_local_runner::runtime;

namespace {

// Indexed by WorkerStage; the nine generic route-evidence stages share one run.
constexpr RouteStageExecutor kRouteEvidence = &route_evidence::execute_linux;
// The three dedicated route stages each have a run of their own.
const std::array<RouteStageExecutor, 13> kRouteStageExecutors{
    nullptr,
    kRouteEvidence,
    &bounded_route_search::execute_linux,
    &route_tree_materialization::execute_linux,
    &route_resource_accounting::execute_linux,
    kRouteEvidence,
    kRouteEvidence,
    kRouteEvidence,
    kRouteEvidence,
    kRouteEvidence,
    kRouteEvidence,
    kRouteEvidence,
    kRouteEvidence,
};

}  // namespace

const std::array<RouteStageExecutor, 13>& route_stage_executors() { return kRouteStageExecutors; }

std::optional<ec::EngineResultV1> accept_worker_reply(quor_base::ByteView reply, const ec::EngineJobV1& job) {
  if (reply.empty()) return std::nullopt;
  auto result = ec::EngineResultV1::read_json(reply);
  if (!result) return std::nullopt;
  // A document that is not in exact canonical form never crosses the
  // process boundary.
  quor_json::ComparingSink same(reply);
  result->write_json(same);
  if (!same.equal()) return std::nullopt;
  if (!result->validate_against(job)) return std::nullopt;
  return std::move(*result);
}

std::expected<ec::EngineResultV1, StageWorkerFailure> execute_stage_worker(WorkerStage stage,
                                                                           const ec::EngineJobV1& job,
                                                                           const quor_base::Bytes& workspace_root,
                                                                           const quor_base::Bytes& executable) {
  const WorkerStageRow& row = worker_stage_row(stage);
  if (!validate_worker_job(stage, job)) return std::unexpected(StageWorkerFailure::Input);
  auto canonical = job.canonical_json_bytes();
  if (!canonical) return std::unexpected(StageWorkerFailure::Input);
  if (workspace_root.size() < kWorkspaceRootMinBytes || workspace_root.size() > kWorkspaceRootMaxBytes) {
    return std::unexpected(StageWorkerFailure::Input);
  }
  const std::uint64_t wall_ms = job.resources.max_wall_time_ms;
  auto reply = rt::supervise_linux_self_worker(
      executable, row.word, row.magic, std::move(*canonical), workspace_root, job.resources.memory_bytes,
      row.memory_floor, wall_ms / 1000, static_cast<std::uint32_t>((wall_ms % 1000) * 1000000), kWorkerReplyBound);
  if (!reply) {
    switch (reply.error()) {
      case rt::SelfWorkerError::Start: return std::unexpected(StageWorkerFailure::Start);
      case rt::SelfWorkerError::Failed: return std::unexpected(StageWorkerFailure::Failed);
      case rt::SelfWorkerError::WallTime: return std::unexpected(StageWorkerFailure::WallTime);
    }
    return std::unexpected(StageWorkerFailure::Failed);
  }
  auto accepted = accept_worker_reply(*reply, job);
  if (!accepted) return std::unexpected(StageWorkerFailure::Failed);
  return std::move(*accepted);
}

std::string stage_failure_code(WorkerStage stage, StageWorkerFailure failure) {
  if (failure == StageWorkerFailure::WallTime) return std::string(failure_code::kMaxWallTime);
  std::string code = "physical.local_runner.";
  code.append(worker_stage_row(stage).key);
  switch (failure) {
    case StageWorkerFailure::Input: code.append("_worker_input"); break;
    case StageWorkerFailure::Start: code.append("_worker_start"); break;
    case StageWorkerFailure::Failed:
    case StageWorkerFailure::WallTime: code.append("_worker_failed"); break;
  }
  return code;
}

ec::EngineResultV1 execute_worker_stage(WorkerStage stage, const ec::EngineJobV1& job,
                                        const quor_base::Bytes& workspace_root, const quor_base::Bytes& executable) {
  auto result = execute_stage_worker(stage, job, workspace_root, executable);
  if (result) return std::move(*result);
  if (route_evidence::kind_from_job(job)) {
    // A route-evidence stage answers with its own failed result; a worker
    // that never started did not start the stage either.
    const bool started = result.error() == StageWorkerFailure::Failed || result.error() == StageWorkerFailure::WallTime;
    return route_evidence::failed(job, stage_failure_code(stage, result.error()),
                                  started ? route_evidence::Outcome::Attempted : route_evidence::Outcome::NotStarted);
  }
  if (auto dedicated = dedicated_route::stage_of_job(job)) {
    return dedicated_route::failed(*dedicated, job, stage_failure_code(stage, result.error()));
  }
  return failed_result(job, stage_failure_code(stage, result.error()), RunProgress::Attempted);
}

ec::EngineResultV1 run_stage_executor(WorkerStage stage, const ec::EngineJobV1& job,
                                      quor_base::ByteView workspace_root, int root_fd) {
  if (stage == WorkerStage::PhysicalImplementation) return execute_admitted_job(job, workspace_root);
  const RouteStageExecutor executor = route_stage_executors()[static_cast<std::size_t>(stage)];
  if (executor == nullptr) {
    return failed_result(job, run_kind_row(local_run_kind(job.inputs)).failure_code, RunProgress::Attempted);
  }
  return executor(job, workspace_root, root_fd);
}

}  // namespace quor_physical_local_runner
