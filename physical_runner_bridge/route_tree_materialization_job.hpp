#pragma once
// The route-tree-materialization stage: its operation descriptor and job validator.
#include <cstdint>
#include <expected>
#include <string>

#include "engine_contracts/contract_error.hpp"
#include "engine_contracts/job.hpp"
#include "physical_runner_bridge/stage_operation.hpp"

namespace quor_physical_runner_bridge::route_tree_materialization_job {

struct PhysicalRouteTreeMaterializationJobError {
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
struct PhysicalRouteTreeMaterializationJobInputRefsV0 {
  const quor_engine_contracts::EngineArtifactRefV1* route_search_problem = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* route_search_policy = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* route_demand_track_graph = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* route_search_result = nullptr;
};

[[nodiscard]] quor_engine_contracts::EngineOperationV1 physical_route_tree_materialization_operation_v0();

[[nodiscard]] std::expected<PhysicalRouteTreeMaterializationJobInputRefsV0, PhysicalRouteTreeMaterializationJobError>
validate_physical_route_tree_materialization_job(const quor_engine_contracts::EngineJobV1& job);

}  // namespace quor_physical_runner_bridge::route_tree_materialization_job
