#include "physical_local_runner/worker_modes.hpp"

#include "base/io/io.hpp"
#include "engine_contracts/result.hpp"
#include "local_runner/runtime/worker_frame.hpp"
#include "physical_local_runner/job_admission.hpp"
#include "physical_local_runner/readback/root_pinning.hpp"
#include "physical_local_runner/stage_worker.hpp"

namespace quor_physical_local_runner {

namespace ec = quor_engine_contracts;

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

std::expected<ec::EngineJobV1, WorkerFailed> admit_worker_request(WorkerStage stage, quor_base::ByteView job_bytes,
                                                                  quor_base::ByteView workspace_root,
                                                                  std::uint64_t memory_limit) {
  const WorkerStageRow& row = worker_stage_row(stage);
  auto job = parse_and_admit_job(job_bytes);
  if (!job) return std::unexpected(WorkerFailed{});
  if (!validate_worker_job(stage, *job)) return std::unexpected(WorkerFailed{});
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
  // The limit first, before anything is read.
  auto limit = rt::verified_linux_worker_memory_limit(worker_stage_row(stage).memory_floor);
  if (!limit) return std::unexpected(WorkerFailed{});
  return run_stage_worker_with_limit(stage, *limit, in, out);
}

std::expected<void, WorkerFailed> run_stage_worker_with_limit(WorkerStage stage, std::uint64_t memory_limit, int in,
                                                              int out) {
  namespace rt = quor_local_runner::runtime;
  const WorkerStageRow& row = worker_stage_row(stage);
  auto request = rt::read_two_part_request(in, row.magic, kWorkerJobBound, kWorkerRootBound);
  if (!request) return std::unexpected(WorkerFailed{});
  const quor_base::Bytes& root_path = request->second;
  auto job = admit_worker_request(stage, request->first, root_path, memory_limit);
  if (!job) return std::unexpected(WorkerFailed{});
  auto root = readback::open_physical_workspace_root(root_path);
  if (!root) return std::unexpected(WorkerFailed{});
  auto identity = readback::physical_workspace_root_identity(root->get());
  if (!identity) return std::unexpected(WorkerFailed{});
  ec::EngineResultV1 result = run_stage_executor(stage, *job, root_path, root->get());
  if (!result.validate_against(*job)) return std::unexpected(WorkerFailed{});
  if (!readback::verify_physical_workspace_root_path(root->get(), *identity, root_path)) {
    return std::unexpected(WorkerFailed{});
  }
  if (!quor_base::io::write_all(out, result.json_bytes())) return std::unexpected(WorkerFailed{});
  return {};
}

}  // namespace quor_physical_local_runner
