#pragma once
// The placement pipeline run "tessavirn.physical.local-placement-pipeline-run.v0":
// one local, in-process execution of the seed-grid-then-legalization
// pipeline. It takes the manifest's request, stage documents and identities
// over, adds what the run did and did not claim, and lists the final
// legalized bounds of every instance. It is self-verifying: a run is valid
// only if running the whole pipeline again from its own source input and
// producer yields it field for field.
//
// Every member is required; unknown members are refused. Read from JSON
// text or, for stored results, from a parsed value tree.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/layout_ir/geometry.hpp"
#include "eda_artifacts/physical_placement_legalization.hpp"
#include "eda_artifacts/physical_placement_seed_grid.hpp"
#include "physical_local_runner/command_handlers.hpp"
#include "physical_local_runner/detail/json_record.hpp"
#include "physical_local_runner/placement_pipeline_manifest.hpp"

namespace quor_physical_local_runner {

using quor_eda_artifacts::layout_ir::DbuPointV0;
using quor_eda_artifacts::layout_ir::DbuRectV0;

inline constexpr std::string_view kPlacementPipelineRunSchema = "tessavirn.physical.local-placement-pipeline-run.v0";
inline constexpr std::string_view kPlacementPipelineRunOperation =
    "local_in_process_seed_grid_then_seed_target_legalization";

struct PhysicalLocalPlacementPipelineExecutionScopeV0 {
  bool local_only = false;
  bool in_process = false;
  std::string operation;
  friend bool operator==(const PhysicalLocalPlacementPipelineExecutionScopeV0&,
                         const PhysicalLocalPlacementPipelineExecutionScopeV0&) = default;
};

// What the run claims; a run never claims any of these.
struct PhysicalLocalPlacementPipelineRunAuthorityV0 {
  bool external_tool_authority = false;
  bool cloud_execution_authority = false;
  bool publication_authority = false;
  bool detailed_placement_authority = false;
  bool routing_authority = false;
  bool timing_authority = false;
  bool drc_authority = false;
  bool signoff_authority = false;
  friend bool operator==(const PhysicalLocalPlacementPipelineRunAuthorityV0&,
                         const PhysicalLocalPlacementPipelineRunAuthorityV0&) = default;
};

struct PhysicalLocalPlacementPipelineLegalizedInstanceV0 {
  std::string instance_id;
  DbuRectV0 bounds;
  friend bool operator==(const PhysicalLocalPlacementPipelineLegalizedInstanceV0&,
                         const PhysicalLocalPlacementPipelineLegalizedInstanceV0&) = default;
};

enum class PhysicalLocalPlacementPipelineRunErrorKind : std::uint8_t {
  UnsupportedSchema,  // text: the schema found
  PipelineFailed,     // the manifest stage refused; its own error is dropped
  ReplayMismatch,
  Serialization,  // text: the writer's message
};

struct PhysicalLocalPlacementPipelineRunError {
  PhysicalLocalPlacementPipelineRunErrorKind kind = PhysicalLocalPlacementPipelineRunErrorKind::PipelineFailed;
  std::string text;
  friend bool operator==(const PhysicalLocalPlacementPipelineRunError&,
                         const PhysicalLocalPlacementPipelineRunError&) = default;
};

struct PhysicalLocalPlacementPipelineRunV0 {
  std::string schema;
  PhysicalLocalPlacementPipelineProducerV0 producer;
  bool execution_performed = false;
  PhysicalLocalPlacementPipelineExecutionScopeV0 execution_scope;
  PhysicalLocalPlacementPipelineRunAuthorityV0 authority;
  std::vector<std::string> stage_order;
  quor_eda_artifacts::PhysicalSyntheticPlacementSeedGridInputV0 source_seed_grid_input;
  std::vector<std::string> source_instance_order;
  std::string source_sha256;
  quor_eda_artifacts::PhysicalSyntheticPlacementSeedGridV0 seed_grid_artifact;
  std::string seed_grid_sha256;
  quor_eda_artifacts::PhysicalSyntheticPlacementLegalizationV0 legalization_artifact;
  std::string legalization_sha256;
  std::vector<PhysicalLocalPlacementPipelineLegalizedInstanceV0> final_legalized_placements;
  friend bool operator==(const PhysicalLocalPlacementPipelineRunV0&,
                         const PhysicalLocalPlacementPipelineRunV0&) = default;

  using Error = PhysicalLocalPlacementPipelineRunError;

  // The schema, then re-materialisation from the source input and producer
  // and comparison of every field.
  [[nodiscard]] std::expected<void, Error> validate() const;
  // Validates, then writes compact JSON in declaration order; the run's
  // identity is the SHA-256 of these bytes.
  [[nodiscard]] std::expected<std::string, Error> canonical_json_bytes() const;

  [[nodiscard]] static quor_json::Result<PhysicalLocalPlacementPipelineRunV0> read_json(quor_base::ByteView bytes);
  [[nodiscard]] static quor_json::Result<PhysicalLocalPlacementPipelineRunV0> read_json_value(
      const quor_json::Value& value);
  [[nodiscard]] quor_json::Value to_json_value() const;
};

namespace placement_pipeline_run {

// Materialises and validates the manifest, then takes it over as a run.
[[nodiscard]] std::expected<PhysicalLocalPlacementPipelineRunV0, PhysicalLocalPlacementPipelineRunError> materialize(
    quor_eda_artifacts::PhysicalSyntheticPlacementSeedGridInputV0 input,
    PhysicalLocalPlacementPipelineProducerV0 producer);

}  // namespace placement_pipeline_run

// "placement-pipeline-run": the run of a seed grid input.
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_placement_pipeline_run_cli(quor_base::ByteView input);

}  // namespace quor_physical_local_runner

QUOR_PLR_RECORD(PhysicalLocalPlacementPipelineExecutionScopeV0, field<&T::local_only>("local_only"),
                field<&T::in_process>("in_process"), field<&T::operation>("operation"))
QUOR_PLR_RECORD(PhysicalLocalPlacementPipelineRunAuthorityV0,
                field<&T::external_tool_authority>("external_tool_authority"),
                field<&T::cloud_execution_authority>("cloud_execution_authority"),
                field<&T::publication_authority>("publication_authority"),
                field<&T::detailed_placement_authority>("detailed_placement_authority"),
                field<&T::routing_authority>("routing_authority"), field<&T::timing_authority>("timing_authority"),
                field<&T::drc_authority>("drc_authority"), field<&T::signoff_authority>("signoff_authority"))
QUOR_PLR_RECORD(PhysicalLocalPlacementPipelineLegalizedInstanceV0, field<&T::instance_id>("instance_id"),
                field<&T::bounds>("bounds"))
QUOR_PLR_RECORD(PhysicalLocalPlacementPipelineRunV0, field<&T::schema>("schema"), field<&T::producer>("producer"),
                field<&T::execution_performed>("execution_performed"),
                field<&T::execution_scope>("execution_scope"), field<&T::authority>("authority"),
                field<&T::stage_order>("stage_order"), field<&T::source_seed_grid_input>("source_seed_grid_input"),
                field<&T::source_instance_order>("source_instance_order"),
                field<&T::source_sha256>("source_sha256"), field<&T::seed_grid_artifact>("seed_grid_artifact"),
                field<&T::seed_grid_sha256>("seed_grid_sha256"),
                field<&T::legalization_artifact>("legalization_artifact"),
                field<&T::legalization_sha256>("legalization_sha256"),
                field<&T::final_legalized_placements>("final_legalized_placements"))
