#pragma once
// The route-evidence-closure stage: its operation descriptor and job validator.
#include <cstdint>
#include <expected>
#include <string>

#include <string_view>
#include <variant>

#include "base/bytes.hpp"
#include "eda_artifacts/physical_route_evidence_closure.hpp"
#include "engine_contracts/contract_error.hpp"
#include "engine_contracts/job.hpp"
#include "physical_runner_bridge/stage_operation.hpp"

namespace quor_physical_runner_bridge::route_evidence_closure_job {

struct PhysicalRouteEvidenceClosureJobError {
  // The validation kinds come first; the stage's own kinds follow them.
  enum class Kind : std::uint8_t {
    InvalidJob,
    UnsupportedOperation,
    UnsupportedPlacement,
    UnsupportedResources,
    InputIdentity,
    InputSize,
    InputBundleSize,
    InputDigest,
    MalformedInput,
    NoncanonicalInput,
    GraphInput,
    TreeInput,
    AccountingInput,
    Summary,
    NoCertificate,
    Centerline,
    Closure,
    OutputTooLarge,
  };
  using Cause = std::variant<std::monostate, quor_eda_artifacts::physical_route_demand::PhysicalRouteDemandTrackGraphError,
                             quor_eda_artifacts::physical_route_tree::PhysicalRouteTreeError,
                             quor_eda_artifacts::physical_route_resource_accounting::PhysicalRouteResourceAccountingError,
                             quor_eda_artifacts::physical_route_congestion_summary::PhysicalRouteCongestionSummaryError,
                             quor_eda_artifacts::physical_route_congestion_screening::PhysicalRouteCongestionScreeningError,
                             quor_eda_artifacts::physical_route_centerline_projection::PhysicalRouteCenterlineProjectionError,
                             quor_eda_artifacts::physical_route_evidence_closure::PhysicalRouteEvidenceClosureError>;
  Kind kind;
  quor_engine_contracts::EngineContractError contract;  // InvalidJob: what the job contract refused
  Cause cause;  // a document's own failure
};

// The job's input references, in position order; the job stays the owner.
struct PhysicalRouteEvidenceClosureJobInputRefsV0 {
  const quor_engine_contracts::EngineArtifactRefV1* route_demand_track_graph = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* route_tree = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* route_resource_accounting = nullptr;
};

[[nodiscard]] quor_engine_contracts::EngineOperationV1 physical_route_evidence_closure_operation_v0();

[[nodiscard]] std::expected<PhysicalRouteEvidenceClosureJobInputRefsV0, PhysicalRouteEvidenceClosureJobError>
validate_physical_route_evidence_closure_job(const quor_engine_contracts::EngineJobV1& job);

// The word the route evidence execution appends to the stage's failure
// code: the kind's own word, except that a closure refused for its
// certificate reads as no certificate.
[[nodiscard]] std::string_view code_word(const PhysicalRouteEvidenceClosureJobError& error);

// Track graph (at most 64 MiB), route tree and resource accounting (256 MiB
// each) to the route evidence closure (at most 576 MiB): the summary,
// certificate and centerline projection derived again from the three
// inputs and bound to them.
[[nodiscard]] std::expected<PhysicalBridgeOutputV0, PhysicalRouteEvidenceClosureJobError>
execute_physical_route_evidence_closure_job(const quor_engine_contracts::EngineJobV1& job,
                                            quor_base::ByteView route_demand_track_graph,
                                            quor_base::ByteView route_tree,
                                            quor_base::ByteView route_resource_accounting);

using quor_physical_runner_bridge::sha256_hex;

}  // namespace quor_physical_runner_bridge::route_evidence_closure_job
