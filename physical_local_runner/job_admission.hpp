#pragma once
// Admission of engine jobs for the runner's fourteen physical operations.
#include <cstdint>
#include <expected>
#include <optional>

#include "base/bytes.hpp"
#include "engine_contracts/job.hpp"
#include "physical_local_runner/runner_error.hpp"
#include "physical_local_runner/worker_modes.hpp"

namespace quor_physical_local_runner {

// The fourteen operations, in the order a job's triple is compared with
// their descriptors; a job that matches no route operation goes to the
// implementation validator.
enum class PhysicalJobOperation : std::uint8_t {
  BoundedRouteSearch,
  RouteTreeMaterialization,
  RouteResourceAccounting,
  RoutedLayoutIrMaterialization,
  RouteCongestionSummary,
  RouteDemandTrackGraphProjection,
  NetDemandCommodityGraphProjection,
  NetTerminalAnchorGraphProjection,
  RouteSearchProblemProjection,
  RouteSearchPolicyMaterialization,
  RouteCongestionScreening,
  RouteCenterlineProjection,
  RouteEvidenceClosure,
  Implement,
};

inline constexpr std::uint32_t kMaxJobCpuSlots = 1024;
inline constexpr std::uint64_t kMaxJobMemoryBytes = 1125899906842624;  // 2^50
inline constexpr std::uint64_t kRouteEvidenceClosureMinMemory = 536870912;

// The operation whose descriptor equals the job's triple; Implement for any
// other triple (its validator refuses a foreign one).
[[nodiscard]] PhysicalJobOperation classify_job_operation(const quor_engine_contracts::EngineJobV1& job);

// The worker stage that runs an operation; none for the routed layout IR
// materialization, which runs inside the execute process.
[[nodiscard]] std::optional<WorkerStage> worker_stage_of(PhysicalJobOperation op);

// The operation's own validator (the bridge's for route stages, the
// supported-job check for the implementation).
[[nodiscard]] bool operation_validator_accepts(PhysicalJobOperation op, const quor_engine_contracts::EngineJobV1& job);

// Reads the job strictly (JSON that does not fit the record is invalid_job,
// anything else unreadable invalid_json), validates it, requires local
// placement (unsupported_placement), applies its operation's validator and
// resource rule (invalid_job). The job comes back unchanged.
[[nodiscard]] std::expected<quor_engine_contracts::EngineJobV1, PhysicalLocalRunnerError> parse_and_admit_job(
    quor_base::ByteView bytes);

// The route evidence closure's check: its validator, memory from 512 MiB to
// 2^50, at most 1024 CPU slots.
[[nodiscard]] std::expected<void, PhysicalLocalRunnerError> validate_route_evidence_closure_worker_job(
    const quor_engine_contracts::EngineJobV1& job);

// A stage's job check, on both sides of the worker: its operation's
// validator, local placement, memory from the stage minimum to 2^50, at most
// 1024 CPU slots.
[[nodiscard]] std::expected<void, PhysicalLocalRunnerError> validate_worker_job(
    WorkerStage stage, const quor_engine_contracts::EngineJobV1& job);

}  // namespace quor_physical_local_runner
