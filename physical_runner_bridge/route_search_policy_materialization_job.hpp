#pragma once
// The route-search-policy-materialization stage: its operation descriptor and job validator.
#include <cstdint>
#include <expected>
#include <string>

#include <string_view>
#include <variant>

#include "base/bytes.hpp"
#include "eda_artifacts/physical_route_search_problem.hpp"
#include "eda_artifacts/physical_route_search_policy.hpp"
#include "engine_contracts/contract_error.hpp"
#include "engine_contracts/job.hpp"
#include "physical_runner_bridge/stage_operation.hpp"

namespace quor_physical_runner_bridge::route_search_policy_materialization_job {

struct PhysicalRouteSearchPolicyMaterializationJobError {
  // The validation kinds come first; the stage's own kinds follow them.
  enum class Kind : std::uint8_t {
    InvalidJob,
    UnsupportedOperation,
    UnsupportedPlacement,
    UnsupportedResources,
    InputIdentity,
    InputSize,
    InputDigest,
    MalformedInput,
    NoncanonicalInput,
    ProblemInput,
    Materialization,
    WorkBudget,
    OutputTooLarge,
  };
  using Cause = std::variant<std::monostate, quor_eda_artifacts::physical_route_search_problem::PhysicalRouteSearchProblemError,
                             quor_eda_artifacts::physical_route_search_policy::PhysicalRouteSearchPolicyError>;
  Kind kind;
  quor_engine_contracts::EngineContractError contract;  // InvalidJob: what the job contract refused
  Cause cause;  // the input's or the output document's own failure
};

// The word the route evidence execution appends to the stage's failure code
// (empty for the kinds whose code is the stage's bare one).
[[nodiscard]] std::string_view code_word(PhysicalRouteSearchPolicyMaterializationJobError::Kind kind);

// The job's input references, in position order; the job stays the owner.
struct PhysicalRouteSearchPolicyMaterializationJobInputRefsV0 {
  const quor_engine_contracts::EngineArtifactRefV1* route_search_problem = nullptr;
};

[[nodiscard]] quor_engine_contracts::EngineOperationV1 physical_route_search_policy_materialization_operation_v0();

[[nodiscard]] std::expected<PhysicalRouteSearchPolicyMaterializationJobInputRefsV0,
                            PhysicalRouteSearchPolicyMaterializationJobError>
validate_physical_route_search_policy_materialization_job(const quor_engine_contracts::EngineJobV1& job);

// Route search problem (at most 64 MiB) to the route search policy (at most
// 64 KiB), its work budget sized from the problem's connection count.
[[nodiscard]] std::expected<PhysicalBridgeOutputV0, PhysicalRouteSearchPolicyMaterializationJobError>
execute_physical_route_search_policy_materialization_job(
    const quor_engine_contracts::EngineJobV1& job,
    quor_base::ByteView route_search_problem);

using quor_physical_runner_bridge::sha256_hex;

}  // namespace quor_physical_runner_bridge::route_search_policy_materialization_job
