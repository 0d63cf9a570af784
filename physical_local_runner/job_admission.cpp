#include "physical_local_runner/job_admission.hpp"

#include <array>

#include "physical_local_runner/implementation_job.hpp"
#include "physical_runner_bridge/bounded_route_search_job.hpp"
#include "physical_runner_bridge/net_demand_commodity_graph_projection_job.hpp"
#include "physical_runner_bridge/net_terminal_anchor_graph_projection_job.hpp"
#include "physical_runner_bridge/route_centerline_projection_job.hpp"
#include "physical_runner_bridge/route_congestion_screening_job.hpp"
#include "physical_runner_bridge/route_congestion_summary_job.hpp"
#include "physical_runner_bridge/route_demand_track_graph_projection_job.hpp"
#include "physical_runner_bridge/route_evidence_closure_job.hpp"
#include "physical_runner_bridge/route_resource_accounting_job.hpp"
#include "physical_runner_bridge/route_search_policy_materialization_job.hpp"
#include "physical_runner_bridge/route_search_problem_projection_job.hpp"
#include "physical_runner_bridge/route_tree_materialization_job.hpp"
#include "physical_runner_bridge/routed_layout_ir_materialization_job.hpp"

namespace quor_physical_local_runner {

namespace ec = quor_engine_contracts;
namespace br = quor_physical_runner_bridge;
using Op = PhysicalJobOperation;
using E = PhysicalLocalRunnerError;

namespace {

// What admission applies after the operation's validator accepted.
enum class ResourceRule : std::uint8_t { Cap, Closure, ValidatorOnly };

struct OperationRow {
  Op op;
  ec::EngineOperationV1 (*descriptor)();
  bool (*accepts)(const ec::EngineJobV1&);
  ResourceRule rule;
  std::optional<WorkerStage> stage;
};

#define QUOR_ROUTE_ROW(Enum, mod, fn, rule, stage)                                                   \
  OperationRow {                                                                                   \
    Op::Enum, &br::mod::physical_##fn##_operation_v0,                                              \
        [](const ec::EngineJobV1& j) { return br::mod::validate_physical_##fn##_job(j).has_value(); }, \
        ResourceRule::rule, stage                                                                  \
  }

const std::array<OperationRow, 13> kRouteOperations{{
    QUOR_ROUTE_ROW(BoundedRouteSearch, bounded_route_search_job, bounded_route_search, Cap,
                   WorkerStage::BoundedRouteSearch),
    QUOR_ROUTE_ROW(RouteTreeMaterialization, route_tree_materialization_job, route_tree_materialization, Cap,
                   WorkerStage::RouteTreeMaterialization),
    QUOR_ROUTE_ROW(RouteResourceAccounting, route_resource_accounting_job, route_resource_accounting, Cap,
                   WorkerStage::RouteResourceAccounting),
    QUOR_ROUTE_ROW(RoutedLayoutIrMaterialization, routed_layout_ir_materialization_job,
                   routed_layout_ir_materialization, ValidatorOnly, std::nullopt),
    QUOR_ROUTE_ROW(RouteCongestionSummary, route_congestion_summary_job, route_congestion_summary, Cap,
                   WorkerStage::RouteCongestionSummary),
    QUOR_ROUTE_ROW(RouteDemandTrackGraphProjection, route_demand_track_graph_projection_job,
                   route_demand_track_graph_projection, Cap, WorkerStage::RouteDemandTrackGraphProjection),
    QUOR_ROUTE_ROW(NetDemandCommodityGraphProjection, net_demand_commodity_graph_projection_job,
                   net_demand_commodity_graph_projection, Cap, WorkerStage::NetDemandCommodityGraphProjection),
    QUOR_ROUTE_ROW(NetTerminalAnchorGraphProjection, net_terminal_anchor_graph_projection_job,
                   net_terminal_anchor_graph_projection, Cap, WorkerStage::NetTerminalAnchorGraphProjection),
    QUOR_ROUTE_ROW(RouteSearchProblemProjection, route_search_problem_projection_job,
                   route_search_problem_projection, Cap, WorkerStage::RouteSearchProblemProjection),
    QUOR_ROUTE_ROW(RouteSearchPolicyMaterialization, route_search_policy_materialization_job,
                   route_search_policy_materialization, Cap, WorkerStage::RouteSearchPolicyMaterialization),
    QUOR_ROUTE_ROW(RouteCongestionScreening, route_congestion_screening_job, route_congestion_screening, Cap,
                   WorkerStage::RouteCongestionScreening),
    QUOR_ROUTE_ROW(RouteCenterlineProjection, route_centerline_projection_job, route_centerline_projection, Cap,
                   WorkerStage::RouteCenterlineProjection),
    QUOR_ROUTE_ROW(RouteEvidenceClosure, route_evidence_closure_job, route_evidence_closure, Closure,
                   WorkerStage::RouteEvidenceClosure),
}};
#undef QUOR_ROUTE_ROW

const OperationRow* route_row(Op op) {
  for (const OperationRow& row : kRouteOperations) {
    if (row.op == op) return &row;
  }
  return nullptr;
}

bool within_cap(const ec::EngineJobV1& job) {
  return job.resources.cpu_slots <= kMaxJobCpuSlots && job.resources.memory_bytes <= kMaxJobMemoryBytes;
}

}  // namespace

Op classify_job_operation(const ec::EngineJobV1& job) {
  for (const OperationRow& row : kRouteOperations) {
    if (job.operation == row.descriptor()) return row.op;
  }
  return Op::Implement;
}

std::optional<WorkerStage> worker_stage_of(Op op) {
  if (op == Op::Implement) return WorkerStage::PhysicalImplementation;
  return route_row(op)->stage;
}

bool operation_validator_accepts(Op op, const ec::EngineJobV1& job) {
  if (op == Op::Implement) return validate_supported_physical_job(job).has_value();
  return route_row(op)->accepts(job);
}

std::expected<void, E> validate_route_evidence_closure_worker_job(const ec::EngineJobV1& job) {
  if (!operation_validator_accepts(Op::RouteEvidenceClosure, job)) return std::unexpected(E::InvalidJob);
  if (job.resources.memory_bytes < kRouteEvidenceClosureMinMemory || !within_cap(job)) {
    return std::unexpected(E::InvalidJob);
  }
  return {};
}

std::expected<ec::EngineJobV1, E> parse_and_admit_job(quor_base::ByteView bytes) {
  auto job = ec::EngineJobV1::read_json(bytes);
  if (!job) {
    return std::unexpected(job.error().kind == quor_json::ErrorKind::Data ? E::InvalidJob : E::InvalidJson);
  }
  if (!job->validate()) return std::unexpected(E::InvalidJob);
  if (job->execution_placement != ec::ExecutionPlacementV1::Local) return std::unexpected(E::UnsupportedPlacement);
  const Op op = classify_job_operation(*job);
  if (op == Op::RouteEvidenceClosure) {
    if (auto ok = validate_route_evidence_closure_worker_job(*job); !ok) return std::unexpected(ok.error());
    return std::move(*job);
  }
  if (!operation_validator_accepts(op, *job)) return std::unexpected(E::InvalidJob);
  if (op != Op::Implement && route_row(op)->rule == ResourceRule::Cap && !within_cap(*job)) {
    return std::unexpected(E::InvalidJob);
  }
  return std::move(*job);
}

std::expected<void, E> validate_worker_job(WorkerStage stage, const ec::EngineJobV1& job) {
  const WorkerStageRow& row = worker_stage_row(stage);
  const Op op = classify_job_operation(job);
  if (worker_stage_of(op) != stage || !operation_validator_accepts(op, job)) return std::unexpected(E::InvalidJob);
  if (job.execution_placement != ec::ExecutionPlacementV1::Local) return std::unexpected(E::InvalidJob);
  if (job.resources.memory_bytes < row.memory_floor || !within_cap(job)) return std::unexpected(E::InvalidJob);
  return {};
}

}  // namespace quor_physical_local_runner
