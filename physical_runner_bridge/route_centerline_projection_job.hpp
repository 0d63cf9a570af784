#pragma once
// The route-centerline-projection stage: its operation descriptor and job validator.
#include <cstdint>
#include <expected>
#include <string>

#include <string_view>
#include <variant>

#include "base/bytes.hpp"
#include "eda_artifacts/physical_route_centerline_projection.hpp"
#include "eda_artifacts/physical_route_congestion_screening.hpp"
#include "eda_artifacts/physical_route_congestion_summary.hpp"
#include "eda_artifacts/physical_route_demand.hpp"
#include "eda_artifacts/physical_route_tree.hpp"
#include "engine_contracts/contract_error.hpp"
#include "engine_contracts/job.hpp"
#include "physical_runner_bridge/stage_operation.hpp"

namespace quor_physical_runner_bridge::route_centerline_projection_job {

struct PhysicalRouteCenterlineProjectionJobError {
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
    GraphInput,
    TreeInput,
    SummaryInput,
    CertificateInput,
    Projection,
    OutputTooLarge,
  };
  using Cause = std::variant<std::monostate, quor_eda_artifacts::physical_route_demand::PhysicalRouteDemandTrackGraphError,
                             quor_eda_artifacts::physical_route_tree::PhysicalRouteTreeError,
                             quor_eda_artifacts::physical_route_congestion_summary::PhysicalRouteCongestionSummaryError,
                             quor_eda_artifacts::physical_route_congestion_screening::PhysicalRouteCongestionScreeningError,
                             quor_eda_artifacts::physical_route_centerline_projection::PhysicalRouteCenterlineProjectionError>;
  Kind kind;
  quor_engine_contracts::EngineContractError contract;  // InvalidJob: what the job contract refused
  Cause cause;  // a document's own failure
};


// The word the route evidence execution appends to the stage's failure
// code; empty for the stage's bare code.
[[nodiscard]] std::string_view code_word(PhysicalRouteCenterlineProjectionJobError::Kind kind);

// The job's input references, in position order; the job stays the owner.
struct PhysicalRouteCenterlineProjectionJobInputRefsV0 {
  const quor_engine_contracts::EngineArtifactRefV1* route_demand_track_graph = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* route_tree = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* route_congestion_summary = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* route_congestion_screening_certificate = nullptr;
};

[[nodiscard]] quor_engine_contracts::EngineOperationV1 physical_route_centerline_projection_operation_v0();

[[nodiscard]] std::expected<PhysicalRouteCenterlineProjectionJobInputRefsV0, PhysicalRouteCenterlineProjectionJobError>
validate_physical_route_centerline_projection_job(const quor_engine_contracts::EngineJobV1& job);

// Track graph (at most 64 MiB), complete route tree (256 MiB), congestion
// summary (8 MiB) and its screening certificate (64 KiB) to the route
// centerline projection (at most 512 MiB).
[[nodiscard]] std::expected<PhysicalBridgeOutputV0, PhysicalRouteCenterlineProjectionJobError>
execute_physical_route_centerline_projection_job(const quor_engine_contracts::EngineJobV1& job,
                                                 quor_base::ByteView route_demand_track_graph,
                                                 quor_base::ByteView route_tree,
                                                 quor_base::ByteView route_congestion_summary,
                                                 quor_base::ByteView route_congestion_screening_certificate);

using quor_physical_runner_bridge::sha256_hex;

}  // namespace quor_physical_runner_bridge::route_centerline_projection_job
