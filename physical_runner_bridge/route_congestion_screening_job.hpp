#pragma once
// The route-congestion-screening stage: its operation descriptor and job validator.
#include <cstdint>
#include <expected>
#include <string>

#include <string_view>
#include <variant>

#include "base/bytes.hpp"
#include "eda_artifacts/physical_route_congestion_screening.hpp"
#include "engine_contracts/contract_error.hpp"
#include "engine_contracts/job.hpp"
#include "physical_runner_bridge/stage_operation.hpp"

namespace quor_physical_runner_bridge::route_congestion_screening_job {

struct PhysicalRouteCongestionScreeningJobError {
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
    Certificate,
    OutputTooLarge,
  };
  using Cause = std::variant<std::monostate, quor_eda_artifacts::physical_route_congestion_screening::PhysicalRouteCongestionScreeningError>;
  Kind kind;
  quor_engine_contracts::EngineContractError contract;  // InvalidJob: what the job contract refused
  Cause cause;  // a document's own failure
};


// The word the route evidence execution appends to the stage's failure
// code; empty for the stage's bare code.
[[nodiscard]] std::string_view code_word(PhysicalRouteCongestionScreeningJobError::Kind kind);

// The job's input references, in position order; the job stays the owner.
struct PhysicalRouteCongestionScreeningJobInputRefsV0 {
  const quor_engine_contracts::EngineArtifactRefV1* route_congestion_summary = nullptr;
};

[[nodiscard]] quor_engine_contracts::EngineOperationV1 physical_route_congestion_screening_operation_v0();

[[nodiscard]] std::expected<PhysicalRouteCongestionScreeningJobInputRefsV0, PhysicalRouteCongestionScreeningJobError>
validate_physical_route_congestion_screening_job(const quor_engine_contracts::EngineJobV1& job);

// Congestion summary (at most 8 MiB) to its zero-overflow screening
// certificate (at most 64 KiB). The certificate is issued before the
// summary's canonical form is checked, so a summary with overflow fails
// with Certificate first.
[[nodiscard]] std::expected<PhysicalBridgeOutputV0, PhysicalRouteCongestionScreeningJobError>
execute_physical_route_congestion_screening_job(const quor_engine_contracts::EngineJobV1& job,
                                                quor_base::ByteView route_congestion_summary);

using quor_physical_runner_bridge::sha256_hex;

}  // namespace quor_physical_runner_bridge::route_congestion_screening_job
