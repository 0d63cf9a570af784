#pragma once
// The bounded-route-search stage: its operation descriptor and job validator.
#include <cstdint>
#include <expected>
#include <string>

#include "engine_contracts/contract_error.hpp"
#include "engine_contracts/job.hpp"
#include "physical_runner_bridge/stage_operation.hpp"

namespace quor_physical_runner_bridge::bounded_route_search_job {

struct PhysicalBoundedRouteSearchJobError {
  // The validation kinds come first; the stage's own kinds follow them.
  enum class Kind : std::uint8_t {
    InvalidJob,
    UnsupportedOperation,
    UnsupportedResources,
    InputIdentity,
  };
  Kind kind;
  quor_engine_contracts::EngineContractError contract;  // InvalidJob: what the job contract refused
};

// The job's input references, in position order; the job stays the owner.
struct PhysicalBoundedRouteSearchJobInputRefsV0 {
  const quor_engine_contracts::EngineArtifactRefV1* route_search_problem = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* route_search_policy = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* route_demand_track_graph = nullptr;
};

[[nodiscard]] quor_engine_contracts::EngineOperationV1 physical_bounded_route_search_operation_v0();

[[nodiscard]] std::expected<PhysicalBoundedRouteSearchJobInputRefsV0, PhysicalBoundedRouteSearchJobError>
validate_physical_bounded_route_search_job(const quor_engine_contracts::EngineJobV1& job);

using quor_physical_runner_bridge::sha256_hex;

}  // namespace quor_physical_runner_bridge::bounded_route_search_job
