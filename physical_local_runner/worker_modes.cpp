#include "physical_local_runner/worker_modes.hpp"

#include "base/fs/fs.hpp"
#include "local_runner/runtime/worker_frame.hpp"

namespace quor_physical_local_runner {

bool is_worker_mode(WorkerStage stage, std::span<const quor_base::Bytes> args) {
  return args.size() == 1 && args[0] == worker_stage_row(stage).word;
}

#define QUOR_WORKER_TEST(fn, stage) \
  bool fn(std::span<const quor_base::Bytes> args) { return is_worker_mode(WorkerStage::stage, args); }
QUOR_WORKER_TEST(is_physical_implementation_worker_mode, PhysicalImplementation)
QUOR_WORKER_TEST(is_route_evidence_closure_worker_mode, RouteEvidenceClosure)
QUOR_WORKER_TEST(is_bounded_route_search_worker_mode, BoundedRouteSearch)
QUOR_WORKER_TEST(is_route_tree_materialization_worker_mode, RouteTreeMaterialization)
QUOR_WORKER_TEST(is_route_resource_accounting_worker_mode, RouteResourceAccounting)
QUOR_WORKER_TEST(is_route_congestion_summary_worker_mode, RouteCongestionSummary)
QUOR_WORKER_TEST(is_route_congestion_screening_worker_mode, RouteCongestionScreening)
QUOR_WORKER_TEST(is_route_centerline_projection_worker_mode, RouteCenterlineProjection)
QUOR_WORKER_TEST(is_route_demand_track_graph_projection_worker_mode, RouteDemandTrackGraphProjection)
QUOR_WORKER_TEST(is_net_demand_commodity_graph_projection_worker_mode, NetDemandCommodityGraphProjection)
QUOR_WORKER_TEST(is_net_terminal_anchor_graph_projection_worker_mode, NetTerminalAnchorGraphProjection)
QUOR_WORKER_TEST(is_route_search_problem_projection_worker_mode, RouteSearchProblemProjection)
QUOR_WORKER_TEST(is_route_search_policy_materialization_worker_mode, RouteSearchPolicyMaterialization)
#undef QUOR_WORKER_TEST

std::optional<WorkerStage> worker_mode(std::span<const quor_base::Bytes> args) {
  for (const WorkerStageRow& row : kWorkerStages) {
    if (is_worker_mode(row.stage, args)) return row.stage;
  }
  return std::nullopt;
}

std::expected<quor_engine_contracts::EngineJobV1, WorkerFailed> admit_worker_request(
    WorkerStage stage, quor_base::ByteView job_bytes, quor_base::ByteView workspace_root,
    std::uint64_t memory_limit) {
  namespace ec = quor_engine_contracts;
  const WorkerStageRow& row = worker_stage_row(stage);
  auto job = ec::EngineJobV1::read_json(job_bytes);
  if (!job || !job->validate()) return std::unexpected(WorkerFailed{});
  if (job->execution_placement != ec::ExecutionPlacementV1::Local) return std::unexpected(WorkerFailed{});
  if (job->operation.engine_id != kStageEngineId || job->operation.operation_id != row.operation_id ||
      job->operation.contract_id != row.contract_id) {
    return std::unexpected(WorkerFailed{});
  }
  if (job->resources.memory_bytes != memory_limit) return std::unexpected(WorkerFailed{});
  // Only the exact canonical bytes cross the process boundary.
  auto canonical = job->canonical_json_bytes();
  if (!canonical || *canonical != job_bytes) return std::unexpected(WorkerFailed{});
  if (workspace_root.empty()) return std::unexpected(WorkerFailed{});
  return std::move(*job);
}

std::expected<void, WorkerFailed> run_stage_worker(WorkerStage stage, int in, int out) {
  namespace rt = quor_local_runner::runtime;
  (void)out;
  const WorkerStageRow& row = worker_stage_row(stage);
  // The limit first, before anything is read.
  auto limit = rt::verified_linux_worker_memory_limit(row.memory_floor);
  if (!limit) return std::unexpected(WorkerFailed{});
  auto request = rt::read_two_part_request(in, row.magic, kWorkerJobBound, kWorkerRootBound);
  if (!request) return std::unexpected(WorkerFailed{});
  auto job = admit_worker_request(stage, request->first, request->second, *limit);
  if (!job) return std::unexpected(WorkerFailed{});
  auto root = quor_base::fs::open_dir_path_nofollow(request->second);
  if (!root) return std::unexpected(WorkerFailed{});
  // No stage computation is wired into this build yet: every admitted job
  // ends here and the parent sees exit 70.
  return std::unexpected(WorkerFailed{});
}

}  // namespace quor_physical_local_runner
