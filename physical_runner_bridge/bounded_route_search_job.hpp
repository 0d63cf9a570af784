#pragma once
// The bounded-route-search stage: its operation descriptor and job validator.
#include <cstdint>
#include <expected>
#include <string>

#include "base/bytes.hpp"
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
    InputSize,
    InputDigest,
    MalformedInput,
    NoncanonicalInput,
    ProblemInput,
    PolicyInput,
    GraphInput,
    Search,
    OutputTooLarge,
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

// Route search problem, route search policy and route demand track graph
// (at most 64 MiB each, 192 MiB together) to the bounded route search
// result (at most 256 MiB). An incomplete search is a result.
[[nodiscard]] std::expected<PhysicalBridgeOutputV0, PhysicalBoundedRouteSearchJobError>
execute_physical_bounded_route_search_job(const quor_engine_contracts::EngineJobV1& job,
                                          quor_base::ByteView route_search_problem,
                                          quor_base::ByteView route_search_policy,
                                          quor_base::ByteView route_demand_track_graph);

using quor_physical_runner_bridge::sha256_hex;

}  // namespace quor_physical_runner_bridge::bounded_route_search_job
