#pragma once
// The route-resource-accounting stage: its operation descriptor and job validator.
#include <cstdint>
#include <expected>
#include <string>

#include <variant>

#include "base/bytes.hpp"
#include "eda_artifacts/physical_route_resource_accounting.hpp"
#include "engine_contracts/contract_error.hpp"
#include "engine_contracts/job.hpp"
#include "physical_runner_bridge/stage_operation.hpp"

namespace quor_physical_runner_bridge::route_resource_accounting_job {

struct PhysicalRouteResourceAccountingJobError {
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
    ProblemInput,
    PolicyInput,
    GraphInput,
    SearchResultInput,
    TreeInput,
    Accounting,
    OutputTooLarge,
  };
  using Cause = std::variant<std::monostate, quor_eda_artifacts::physical_route_resource_accounting::PhysicalRouteResourceAccountingError>;
  Kind kind;
  quor_engine_contracts::EngineContractError contract;  // InvalidJob: what the job contract refused
  Cause cause;  // the derived document's own failure
};

// The job's input references, in position order; the job stays the owner.
struct PhysicalRouteResourceAccountingJobInputRefsV0 {
  const quor_engine_contracts::EngineArtifactRefV1* route_search_problem = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* route_search_policy = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* route_demand_track_graph = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* route_search_result = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* route_tree = nullptr;
};

[[nodiscard]] quor_engine_contracts::EngineOperationV1 physical_route_resource_accounting_operation_v0();

[[nodiscard]] std::expected<PhysicalRouteResourceAccountingJobInputRefsV0, PhysicalRouteResourceAccountingJobError>
validate_physical_route_resource_accounting_job(const quor_engine_contracts::EngineJobV1& job);

// Problem, policy and track graph (at most 64 MiB each), search result and
// route tree (at most 256 MiB each) to the resource accounting (at most
// 256 MiB).
[[nodiscard]] std::expected<PhysicalBridgeOutputV0, PhysicalRouteResourceAccountingJobError>
execute_physical_route_resource_accounting_job(const quor_engine_contracts::EngineJobV1& job,
                                               quor_base::ByteView route_search_problem,
                                               quor_base::ByteView route_search_policy,
                                               quor_base::ByteView route_demand_track_graph,
                                               quor_base::ByteView route_search_result,
                                               quor_base::ByteView route_tree);

using quor_physical_runner_bridge::sha256_hex;

}  // namespace quor_physical_runner_bridge::route_resource_accounting_job
