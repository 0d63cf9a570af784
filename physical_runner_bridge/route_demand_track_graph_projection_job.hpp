#pragma once
// The route-demand-track-graph-projection stage: its operation descriptor and job validator.
#include <cstdint>
#include <expected>
#include <string>

#include <variant>

#include "base/bytes.hpp"
#include "eda_artifacts/physical_pin_track_access.hpp"
#include "eda_artifacts/physical_preflight.hpp"
#include "eda_artifacts/physical_route_demand.hpp"
#include "engine_contracts/contract_error.hpp"
#include "engine_contracts/job.hpp"
#include "physical_runner_bridge/stage_operation.hpp"

namespace quor_physical_runner_bridge::route_demand_track_graph_projection_job {

struct PhysicalRouteDemandTrackGraphProjectionJobError {
  // The validation kinds come first; the stage's own kinds follow them.
  enum class Kind : std::uint8_t {
    InvalidJob,
    UnsupportedOperation,
    UnsupportedPlacement,
    UnsupportedResources,
    InputIdentity,
    InputSize,
    InputBundleSize,  // declared for its position; two inputs never reach a bundle bound
    InputDigest,
    MalformedInput,
    NoncanonicalInput,
    QualificationInput,
    ProcessTargetInput,
    Projection,
    OutputTooLarge,
  };
  using Cause = std::variant<std::monostate, quor_eda_artifacts::PhysicalPinTrackAccessQualificationError,
                             quor_eda_artifacts::PhysicalPreflightError,
                             quor_eda_artifacts::physical_route_demand::PhysicalRouteDemandTrackGraphError>;
  Kind kind;
  quor_engine_contracts::EngineContractError contract;  // InvalidJob: what the job contract refused
  Cause cause;  // the input's or the output document's own failure
};

// The word the route evidence execution appends to the stage's failure code.
[[nodiscard]] std::string_view code_word(PhysicalRouteDemandTrackGraphProjectionJobError::Kind kind);

// The job's input references, in position order; the job stays the owner.
struct PhysicalRouteDemandTrackGraphProjectionJobInputRefsV0 {
  const quor_engine_contracts::EngineArtifactRefV1* pin_track_access_qualification = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* track_via_process_target = nullptr;
};

[[nodiscard]] quor_engine_contracts::EngineOperationV1 physical_route_demand_track_graph_projection_operation_v0();

[[nodiscard]] std::expected<PhysicalRouteDemandTrackGraphProjectionJobInputRefsV0,
                            PhysicalRouteDemandTrackGraphProjectionJobError>
validate_physical_route_demand_track_graph_projection_job(const quor_engine_contracts::EngineJobV1& job);

// Qualification (at most 256 MiB) and track and via process target (at most
// 64 MiB) to the route demand track graph (at most 64 MiB).
[[nodiscard]] std::expected<PhysicalBridgeOutputV0, PhysicalRouteDemandTrackGraphProjectionJobError>
execute_physical_route_demand_track_graph_projection_job(const quor_engine_contracts::EngineJobV1& job,
                                                         quor_base::ByteView pin_track_access_qualification,
                                                         quor_base::ByteView track_via_process_target);

using quor_physical_runner_bridge::sha256_hex;

}  // namespace quor_physical_runner_bridge::route_demand_track_graph_projection_job
