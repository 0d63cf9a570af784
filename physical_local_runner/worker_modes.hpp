#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "base/bytes.hpp"
#include "engine_contracts/job.hpp"

namespace quor_physical_local_runner {

// The engine-job stages that run in a re-executed worker process, in the
// order their hidden words are tested.
enum class WorkerStage : std::uint8_t {
  PhysicalImplementation,
  RouteEvidenceClosure,
  BoundedRouteSearch,
  RouteTreeMaterialization,
  RouteResourceAccounting,
  RouteCongestionSummary,
  RouteCongestionScreening,
  RouteCenterlineProjection,
  RouteDemandTrackGraphProjection,
  NetDemandCommodityGraphProjection,
  NetTerminalAnchorGraphProjection,
  RouteSearchProblemProjection,
  RouteSearchPolicyMaterialization,
};

inline constexpr std::uint64_t kMiB = 1024 * 1024;
inline constexpr std::uint64_t kGiB = 1024 * kMiB;
// Bounds of the two request parts every stage worker reads.
inline constexpr std::uint64_t kWorkerJobBound = 33554432;
inline constexpr std::uint64_t kWorkerRootBound = 4096;
// Largest reply a stage parent accepts from its worker.
inline constexpr std::uint64_t kWorkerReplyBound = 1048576;

inline constexpr std::string_view kStageEngineId = "physical-implementation";

struct WorkerStageRow {
  WorkerStage stage;
  std::string_view key;           // names the stage's failure codes
  std::string_view word;          // the single hidden argument
  std::array<char, 8> magic;      // request frame magic, sent as these bytes
  std::uint64_t memory_floor;     // smallest address-space limit the worker accepts
  std::string_view operation_id;  // the engine operation the stage serves
  std::string_view contract_id;
};

inline constexpr std::array<WorkerStageRow, 13> kWorkerStages{{
    {WorkerStage::PhysicalImplementation, "physical_implementation", "__physical-implementation-worker",
     {'Q', 'U', 'O', 'R', 'P', 'I', 'W', '1'}, kGiB,
     "implement", "physical-implementation-request.v0"},
    {WorkerStage::RouteEvidenceClosure, "route_evidence_closure", "__physical-route-evidence-closure-worker",
     {'Q', 'U', 'O', 'R', 'P', 'C', 'W', '1'}, 512 * kMiB,
     "route-evidence-closure", "physical-route-evidence-closure-job.v0"},
    {WorkerStage::BoundedRouteSearch, "bounded_route_search", "__physical-bounded-route-search-worker",
     {'Q', 'U', 'O', 'R', 'P', 'B', 'W', '1'}, 512 * kMiB,
     "bounded-route-search", "physical-bounded-route-search-job.v0"},
    {WorkerStage::RouteTreeMaterialization, "route_tree_materialization", "__physical-route-tree-materialization-worker",
     {'Q', 'U', 'O', 'R', 'P', 'T', 'W', '1'}, 512 * kMiB,
     "route-tree-materialization", "physical-route-tree-materialization-job.v0"},
    {WorkerStage::RouteResourceAccounting, "route_resource_accounting", "__physical-route-resource-accounting-worker",
     {'Q', 'U', 'O', 'R', 'P', 'A', 'W', '1'}, 512 * kMiB,
     "route-resource-accounting", "physical-route-resource-accounting-job.v0"},
    {WorkerStage::RouteCongestionSummary, "route_congestion_summary", "__physical-route-congestion-summary-worker",
     {'Q', 'U', 'O', 'R', 'P', 'S', 'W', '1'}, 512 * kMiB,
     "route-congestion-summary", "physical-route-congestion-summary-job.v0"},
    {WorkerStage::RouteCongestionScreening, "route_congestion_screening", "__physical-route-congestion-screening-worker",
     {'Q', 'U', 'O', 'R', 'P', 'R', 'W', '1'}, 512 * kMiB,
     "route-congestion-screening", "physical-route-congestion-screening-job.v0"},
    {WorkerStage::RouteCenterlineProjection, "route_centerline_projection", "__physical-route-centerline-projection-worker",
     {'Q', 'U', 'O', 'R', 'P', 'L', 'W', '1'}, kGiB,
     "route-centerline-projection", "physical-route-centerline-projection-job.v0"},
    {WorkerStage::RouteDemandTrackGraphProjection, "route_demand_track_graph_projection", "__physical-route-demand-track-graph-projection-worker",
     {'Q', 'U', 'O', 'R', 'P', 'D', 'W', '1'}, kGiB,
     "route-demand-track-graph-projection", "physical-route-demand-track-graph-projection-job.v0"},
    {WorkerStage::NetDemandCommodityGraphProjection, "net_demand_commodity_graph_projection", "__physical-net-demand-commodity-graph-projection-worker",
     {'Q', 'U', 'O', 'R', 'P', 'M', 'W', '1'}, kGiB,
     "net-demand-commodity-graph-projection", "physical-net-demand-commodity-graph-projection-job.v0"},
    {WorkerStage::NetTerminalAnchorGraphProjection, "net_terminal_anchor_graph_projection", "__physical-net-terminal-anchor-graph-projection-worker",
     {'Q', 'U', 'O', 'R', 'P', 'N', 'W', '1'}, 2 * kGiB,
     "net-terminal-anchor-graph-projection", "physical-net-terminal-anchor-graph-projection-job.v0"},
    {WorkerStage::RouteSearchProblemProjection, "route_search_problem_projection", "__physical-route-search-problem-projection-worker",
     {'Q', 'U', 'O', 'R', 'P', 'P', 'W', '1'}, 4 * kGiB,
     "route-search-problem-projection", "physical-route-search-problem-projection-job.v0"},
    {WorkerStage::RouteSearchPolicyMaterialization, "route_search_policy_materialization", "__physical-route-search-policy-materialization-worker",
     {'Q', 'U', 'O', 'R', 'P', 'Y', 'W', '1'}, 512 * kMiB,
     "route-search-policy-materialization", "physical-route-search-policy-materialization-job.v0"},
}};

inline const WorkerStageRow& worker_stage_row(WorkerStage s) { return kWorkerStages[static_cast<std::size_t>(s)]; }

// True exactly when the list is the one hidden word of that stage.
bool is_worker_mode(WorkerStage stage, std::span<const quor_base::Bytes> args);
bool is_physical_implementation_worker_mode(std::span<const quor_base::Bytes> args);
bool is_route_evidence_closure_worker_mode(std::span<const quor_base::Bytes> args);
bool is_bounded_route_search_worker_mode(std::span<const quor_base::Bytes> args);
bool is_route_tree_materialization_worker_mode(std::span<const quor_base::Bytes> args);
bool is_route_resource_accounting_worker_mode(std::span<const quor_base::Bytes> args);
bool is_route_congestion_summary_worker_mode(std::span<const quor_base::Bytes> args);
bool is_route_congestion_screening_worker_mode(std::span<const quor_base::Bytes> args);
bool is_route_centerline_projection_worker_mode(std::span<const quor_base::Bytes> args);
bool is_route_demand_track_graph_projection_worker_mode(std::span<const quor_base::Bytes> args);
bool is_net_demand_commodity_graph_projection_worker_mode(std::span<const quor_base::Bytes> args);
bool is_net_terminal_anchor_graph_projection_worker_mode(std::span<const quor_base::Bytes> args);
bool is_route_search_problem_projection_worker_mode(std::span<const quor_base::Bytes> args);
bool is_route_search_policy_materialization_worker_mode(std::span<const quor_base::Bytes> args);

// The first stage whose hidden word the list is, in table order.
std::optional<WorkerStage> worker_mode(std::span<const quor_base::Bytes> args);

// A worker failed; why is never reported (the parent sees exit 70 only).
struct WorkerFailed {};

// The job of a stage worker's request: admitted like any job, accepted by
// the stage's job check, of the stage's operation, asking for exactly the
// address-space limit the worker runs under and arrived in its canonical
// form; the workspace root is not empty.
[[nodiscard]] std::expected<quor_engine_contracts::EngineJobV1, WorkerFailed> admit_worker_request(
    WorkerStage stage, quor_base::ByteView job_bytes, quor_base::ByteView workspace_root,
    std::uint64_t memory_limit);

// The worker side of one stage: checks the address-space limit it runs
// under, reads its request from `in`, runs the stage against the pinned
// workspace root and writes the engine result (compact, no line feed) to
// `out`. A stage whose own work failed still succeeds here with its failed
// result.
[[nodiscard]] std::expected<void, WorkerFailed> run_stage_worker(WorkerStage stage, int in, int out);
// The same after the limit was verified, with that limit.
[[nodiscard]] std::expected<void, WorkerFailed> run_stage_worker_with_limit(WorkerStage stage,
                                                                            std::uint64_t memory_limit, int in,
                                                                            int out);

}  // namespace quor_physical_local_runner
