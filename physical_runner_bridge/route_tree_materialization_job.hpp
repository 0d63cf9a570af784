#pragma once
// The route-tree-materialization stage: its operation descriptor and job validator.
#include <cstdint>
#include <expected>
#include <string>

#include <variant>

#include "base/bytes.hpp"
#include "eda_artifacts/physical_route_tree.hpp"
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
    InputSize,
    InputDigest,
    MalformedInput,
    NoncanonicalInput,
    ProblemInput,
    PolicyInput,
    GraphInput,
    SearchResultInput,
    Tree,
    OutputTooLarge,
  };
  using Cause = std::variant<std::monostate, quor_eda_artifacts::physical_route_tree::PhysicalRouteTreeError>;
  Kind kind;
  quor_engine_contracts::EngineContractError contract;  // InvalidJob: what the job contract refused
  Cause cause;  // the derived document's own failure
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

// Problem, policy and track graph (at most 64 MiB each) and a complete
// bounded route search result (at most 256 MiB) to the route tree (at most
// 256 MiB). An incomplete search result is refused with Tree.
[[nodiscard]] std::expected<PhysicalBridgeOutputV0, PhysicalRouteTreeMaterializationJobError>
execute_physical_route_tree_materialization_job(const quor_engine_contracts::EngineJobV1& job,
                                                quor_base::ByteView route_search_problem,
                                                quor_base::ByteView route_search_policy,
                                                quor_base::ByteView route_demand_track_graph,
                                                quor_base::ByteView route_search_result);

}  // namespace quor_physical_runner_bridge::route_tree_materialization_job
