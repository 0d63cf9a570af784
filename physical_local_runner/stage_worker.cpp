#include "physical_local_runner/stage_worker.hpp"

#include "local_runner/runtime/self_worker.hpp"

namespace quor_physical_local_runner {

namespace ec = quor_engine_contracts;
namespace rt = quor_local_runner::runtime;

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

}  // namespace quor_physical_local_runner
