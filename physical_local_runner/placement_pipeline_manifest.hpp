#pragma once
// The placement pipeline manifest "tessavirn.physical.local-placement-pipeline-manifest.v0":
// the plan of one seed-grid-then-legalization placement. It holds the
// request, the stage order, both stage documents (the seed grid, then the
// legalization whose targets are the seeds' lower-left corners) and their
// identities, so that anyone holding it can re-materialise it from its own
// request and producer and demand equality.
//
// Every member is required; unknown members are refused. Read from JSON text
// or, for stored results, from a parsed value tree.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/physical_placement_legalization.hpp"
#include "eda_artifacts/physical_placement_seed_grid.hpp"
#include "physical_local_runner/command_handlers.hpp"
#include "physical_local_runner/detail/json_record.hpp"

namespace quor_physical_local_runner {

inline constexpr std::string_view kPlacementPipelineManifestSchema =
    "tessavirn.physical.local-placement-pipeline-manifest.v0";
inline constexpr std::string_view kPlacementPipelineAlgorithmId = "seed_grid_then_seed_target_legalization";
inline constexpr std::string_view kPlacementPipelineAlgorithmVersion = "0";
inline constexpr std::string_view kPlacementPipelineSeedGridStage = "placement-seed-grid";
inline constexpr std::string_view kPlacementPipelineLegalizeStage = "placement-legalize";

// Who built a pipeline document, and with which algorithm.
struct PhysicalLocalPlacementPipelineProducerV0 {
  std::string id;
  std::string version;
  std::string algorithm_id;
  std::string algorithm_version;
  friend bool operator==(const PhysicalLocalPlacementPipelineProducerV0&,
                         const PhysicalLocalPlacementPipelineProducerV0&) = default;

  [[nodiscard]] static quor_json::Result<PhysicalLocalPlacementPipelineProducerV0> read_json(quor_base::ByteView bytes);
  [[nodiscard]] static quor_json::Result<PhysicalLocalPlacementPipelineProducerV0> read_json_value(
      const quor_json::Value& value);
  [[nodiscard]] quor_json::Value to_json_value() const;
};

enum class PhysicalLocalPlacementPipelineManifestErrorKind : std::uint8_t {
  UnsupportedSchema,
  AlgorithmIdentityMismatch,
  SeedGridStageInvalid,
  LegalizationStageInvalid,
  ReplayMismatch,
  ManifestSerializationFailed,
};

// `text`: the schema found (UnsupportedSchema) or the writer's message
// (ManifestSerializationFailed).
struct PhysicalLocalPlacementPipelineManifestError {
  PhysicalLocalPlacementPipelineManifestErrorKind kind = PhysicalLocalPlacementPipelineManifestErrorKind::ReplayMismatch;
  std::string text;

  [[nodiscard]] std::string message() const;
  friend bool operator==(const PhysicalLocalPlacementPipelineManifestError&,
                         const PhysicalLocalPlacementPipelineManifestError&) = default;
};

struct PhysicalLocalPlacementPipelineManifestV0 {
  std::string schema;
  PhysicalLocalPlacementPipelineProducerV0 producer;
  bool execution_performed = false;
  std::vector<std::string> stage_order;
  quor_eda_artifacts::PhysicalSyntheticPlacementSeedGridInputV0 requested_seed_grid_input;
  std::vector<std::string> requested_instance_order;
  std::string requested_input_sha256;
  quor_eda_artifacts::PhysicalSyntheticPlacementSeedGridV0 seed_grid_artifact;
  std::string seed_grid_sha256;
  quor_eda_artifacts::PhysicalSyntheticPlacementLegalizationV0 legalization_artifact;
  std::string legalization_sha256;
  friend bool operator==(const PhysicalLocalPlacementPipelineManifestV0&,
                         const PhysicalLocalPlacementPipelineManifestV0&) = default;

  using Error = PhysicalLocalPlacementPipelineManifestError;

  // Schema, algorithm identity and version, then replay and comparison.
  [[nodiscard]] std::expected<void, Error> validate() const;
  // Validates, then writes compact JSON in declaration order.
  [[nodiscard]] std::expected<std::string, Error> canonical_json_bytes() const;

  [[nodiscard]] static quor_json::Result<PhysicalLocalPlacementPipelineManifestV0> read_json(quor_base::ByteView bytes);
  [[nodiscard]] static quor_json::Result<PhysicalLocalPlacementPipelineManifestV0> read_json_value(
      const quor_json::Value& value);
  // A value tree: keys sorted by byte value, not in declaration order.
  [[nodiscard]] quor_json::Value to_json_value() const;
};

namespace placement_pipeline_manifest {

// Runs both stages for the input and builds the manifest. Only the
// producer's algorithm id is checked here; validate checks its version too.
[[nodiscard]] std::expected<PhysicalLocalPlacementPipelineManifestV0, PhysicalLocalPlacementPipelineManifestError>
materialize(quor_eda_artifacts::PhysicalSyntheticPlacementSeedGridInputV0 input,
            PhysicalLocalPlacementPipelineProducerV0 producer);

}  // namespace placement_pipeline_manifest

// The producer the runner's pipeline commands use.
[[nodiscard]] PhysicalLocalPlacementPipelineProducerV0 runner_pipeline_producer();

// "placement-pipeline-manifest": the manifest of a seed grid input.
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_placement_pipeline_manifest_cli(
    quor_base::ByteView input);
// "placement-pipeline-verify": a stored manifest that is exactly its
// canonical bytes and one LF; returns those bytes.
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_placement_pipeline_verify_cli(
    quor_base::ByteView input);

}  // namespace quor_physical_local_runner

template <>
struct quor_base::EnumTable<quor_physical_local_runner::PhysicalLocalPlacementPipelineManifestErrorKind> {
  static constexpr std::array<EnumRow, 6> rows{{
      {"UnsupportedSchema", "unsupported placement pipeline schema "},
      {"AlgorithmIdentityMismatch", "placement pipeline algorithm identity mismatch"},
      {"SeedGridStageInvalid", "placement seed-grid stage is invalid"},
      {"LegalizationStageInvalid", "placement legalization stage is invalid"},
      {"ReplayMismatch", "placement pipeline manifest replay mismatch"},
      {"ManifestSerializationFailed", "placement pipeline serialization failed: "},
  }};
};

QUOR_PLR_RECORD(PhysicalLocalPlacementPipelineProducerV0, field<&T::id>("id"), field<&T::version>("version"),
                field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"))
QUOR_PLR_RECORD(PhysicalLocalPlacementPipelineManifestV0, field<&T::schema>("schema"),
                field<&T::producer>("producer"), field<&T::execution_performed>("execution_performed"),
                field<&T::stage_order>("stage_order"),
                field<&T::requested_seed_grid_input>("requested_seed_grid_input"),
                field<&T::requested_instance_order>("requested_instance_order"),
                field<&T::requested_input_sha256>("requested_input_sha256"),
                field<&T::seed_grid_artifact>("seed_grid_artifact"), field<&T::seed_grid_sha256>("seed_grid_sha256"),
                field<&T::legalization_artifact>("legalization_artifact"),
                field<&T::legalization_sha256>("legalization_sha256"))
