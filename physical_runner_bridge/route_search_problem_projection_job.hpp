#pragma once
// The route-search-problem-projection stage: its operation descriptor and job validator.
#include <cstdint>
#include <expected>
#include <string>

#include "engine_contracts/contract_error.hpp"
#include "engine_contracts/job.hpp"
#include "physical_runner_bridge/stage_operation.hpp"

namespace quor_physical_runner_bridge::route_search_problem_projection_job {

struct PhysicalRouteSearchProblemProjectionJobError {
  // The validation kinds come first; the stage's own kinds follow them.
  enum class Kind : std::uint8_t {
    InvalidJob,
    UnsupportedOperation,
    UnsupportedPlacement,
    UnsupportedResources,
    InputIdentity,
  };
  Kind kind;
  quor_engine_contracts::EngineContractError contract;  // InvalidJob: what the job contract refused
};

// The job's input references, in position order; the job stays the owner.
struct PhysicalRouteSearchProblemProjectionJobInputRefsV0 {
  const quor_engine_contracts::EngineArtifactRefV1* layout_ir = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* route_demand_track_graph = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* net_demand_commodity_graph = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* net_terminal_anchor_graph = nullptr;
};

[[nodiscard]] quor_engine_contracts::EngineOperationV1 physical_route_search_problem_projection_operation_v0();

[[nodiscard]] std::expected<PhysicalRouteSearchProblemProjectionJobInputRefsV0,
                            PhysicalRouteSearchProblemProjectionJobError>
validate_physical_route_search_problem_projection_job(const quor_engine_contracts::EngineJobV1& job);

using quor_physical_runner_bridge::sha256_hex;

}  // namespace quor_physical_runner_bridge::route_search_problem_projection_job
