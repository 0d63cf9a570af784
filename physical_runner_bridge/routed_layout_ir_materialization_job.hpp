#pragma once
// The routed-layout-ir-materialization stage: its operation descriptor and job validator.
#include <cstdint>
#include <expected>
#include <string>

#include "base/bytes.hpp"
#include "eda_artifacts/physical_routed_layout_ir_materialization.hpp"
#include "engine_contracts/contract_error.hpp"
#include "engine_contracts/job.hpp"
#include "physical_runner_bridge/stage_operation.hpp"

namespace quor_physical_runner_bridge::routed_layout_ir_materialization_job {

struct PhysicalRoutedLayoutIrMaterializationJobError {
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
    Materialization,
    OutputSerialization,
    OutputTooLarge,
  };
  Kind kind;
  quor_engine_contracts::EngineContractError contract;  // InvalidJob: what the job contract refused
  // Materialization: the materialisation's kind; no document detail is kept.
  quor_eda_artifacts::physical_routed_layout_ir_materialization::PhysicalRoutedLayoutIrMaterializationErrorKind
      materialization = quor_eda_artifacts::physical_routed_layout_ir_materialization::
          PhysicalRoutedLayoutIrMaterializationErrorKind::Invalid;
};

// The three documents of the stage, each with its identity, and the
// projection's seed for the run envelope the caller writes.
struct PhysicalRoutedLayoutIrMaterializationBridgeOutputV0 {
  quor_base::Bytes centerline_projection_bytes;
  std::string centerline_projection_sha256;
  quor_base::Bytes layout_ir_bytes;
  std::string layout_ir_sha256;
  quor_base::Bytes evidence_bytes;
  std::string evidence_sha256;
  std::uint64_t deterministic_seed = 0;
};

// Reads a document strictly and requires the bytes to be its canonical
// form; an invalid document is NoncanonicalInput too, the materialisation
// validates again.
template <class Doc>
std::expected<Doc, PhysicalRoutedLayoutIrMaterializationJobError> parse_canonical(quor_base::ByteView bytes) {
  using Error = PhysicalRoutedLayoutIrMaterializationJobError;
  auto doc = Doc::read_json(bytes);
  if (!doc) return std::unexpected(Error{Error::Kind::MalformedInput, {}});
  auto canonical = doc->canonical_json_bytes();
  if (!canonical || *canonical != bytes) return std::unexpected(Error{Error::Kind::NoncanonicalInput, {}});
  return std::move(*doc);
}

// The job's input references, in position order; the job stays the owner.
struct PhysicalRoutedLayoutIrMaterializationJobInputRefsV0 {
  const quor_engine_contracts::EngineArtifactRefV1* base_layout_ir = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* route_search_problem = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* route_demand_track_graph = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* route_tree = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* route_congestion_summary = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* route_congestion_screening_certificate = nullptr;
};

[[nodiscard]] quor_engine_contracts::EngineOperationV1 physical_routed_layout_ir_materialization_operation_v0();

[[nodiscard]] std::expected<PhysicalRoutedLayoutIrMaterializationJobInputRefsV0,
                            PhysicalRoutedLayoutIrMaterializationJobError>
validate_physical_routed_layout_ir_materialization_job(const quor_engine_contracts::EngineJobV1& job);

// Base layout IR, route search problem, track graph, route tree, congestion
// summary and screening certificate (at most 4 MiB each, 16 MiB together)
// to the routed layout IR with its centerline projection and evidence.
[[nodiscard]] std::expected<PhysicalRoutedLayoutIrMaterializationBridgeOutputV0,
                            PhysicalRoutedLayoutIrMaterializationJobError>
execute_physical_routed_layout_ir_materialization_job(const quor_engine_contracts::EngineJobV1& job,
                                                      quor_base::ByteView base_layout_ir,
                                                      quor_base::ByteView route_search_problem,
                                                      quor_base::ByteView route_demand_track_graph,
                                                      quor_base::ByteView route_tree,
                                                      quor_base::ByteView route_congestion_summary,
                                                      quor_base::ByteView route_congestion_screening_certificate);

using quor_physical_runner_bridge::sha256_hex;

}  // namespace quor_physical_runner_bridge::routed_layout_ir_materialization_job
