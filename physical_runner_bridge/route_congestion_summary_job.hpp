#pragma once
// The route-congestion-summary stage: its operation descriptor and job validator.
#include <cstdint>
#include <expected>
#include <string>

#include <variant>

#include "base/bytes.hpp"
#include "eda_artifacts/physical_route_congestion_summary.hpp"
#include "engine_contracts/contract_error.hpp"
#include "engine_contracts/job.hpp"
#include "physical_runner_bridge/stage_operation.hpp"

namespace quor_physical_runner_bridge::route_congestion_summary_job {

struct PhysicalRouteCongestionSummaryJobError {
  // The validation kinds come first; the stage's own kinds follow them.
  enum class Kind : std::uint8_t {
    InvalidJob,
    UnsupportedOperation,
    UnsupportedResources,
    InputIdentity,
    InputSize,
    InputDigest,
    MalformedInput,
    NoncanonicalInput,
    AccountingInput,
    Summary,
    OutputTooLarge,
  };
  using Cause = std::variant<std::monostate, quor_eda_artifacts::physical_route_congestion_summary::PhysicalRouteCongestionSummaryError>;
  Kind kind;
  quor_engine_contracts::EngineContractError contract;  // InvalidJob: what the job contract refused
  Cause cause;  // the derived document's own failure
};

// The job's input references, in position order; the job stays the owner.
struct PhysicalRouteCongestionSummaryJobInputRefsV0 {
  const quor_engine_contracts::EngineArtifactRefV1* route_resource_accounting = nullptr;
};

[[nodiscard]] quor_engine_contracts::EngineOperationV1 physical_route_congestion_summary_operation_v0();

[[nodiscard]] std::expected<PhysicalRouteCongestionSummaryJobInputRefsV0, PhysicalRouteCongestionSummaryJobError>
validate_physical_route_congestion_summary_job(const quor_engine_contracts::EngineJobV1& job);

// Resource accounting (at most 256 MiB) to the congestion summary (at most
// 8 MiB); the accounting is checked on its own.
[[nodiscard]] std::expected<PhysicalBridgeOutputV0, PhysicalRouteCongestionSummaryJobError>
execute_physical_route_congestion_summary_job(const quor_engine_contracts::EngineJobV1& job,
                                              quor_base::ByteView route_resource_accounting);

using quor_physical_runner_bridge::sha256_hex;

}  // namespace quor_physical_runner_bridge::route_congestion_summary_job
