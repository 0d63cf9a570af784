#pragma once
// The placement pipeline displacement analysis
// "tessavirn.physical.local-placement-pipeline-analysis.v0": how far the
// legalization of a pipeline run moved each instance from its seed target
// (lower-left Manhattan distance), cross-checked against what the
// legalization reports about itself, with the instance that moved furthest,
// the final bounds and the occupied sites, bound to the run by its identity.
// It places nothing. Checking an analysis means recomputing it from its run;
// nothing reads one back as a typed record.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "physical_local_runner/command_handlers.hpp"
#include "physical_local_runner/detail/json_record.hpp"
#include "physical_local_runner/placement_pipeline_run.hpp"

namespace quor_physical_local_runner {

inline constexpr std::string_view kPlacementPipelineAnalysisSchema =
    "tessavirn.physical.local-placement-pipeline-analysis.v0";
inline constexpr std::string_view kPlacementPipelineDisplacementMetric = "lower_left_manhattan_dbu";
inline constexpr std::string_view kPlacementPipelineWorstTieBreak =
    "maximum_displacement_then_lexicographically_smallest_instance_id";

// What the analysis claims; it claims none of these.
struct PhysicalLocalPlacementPipelineAnalysisAuthorityV0 {
  bool external_tool_authority = false;
  bool cloud_execution_authority = false;
  bool publication_authority = false;
  bool detailed_placement_authority = false;
  bool routing_authority = false;
  bool timing_authority = false;
  bool drc_authority = false;
  bool signoff_authority = false;
  friend bool operator==(const PhysicalLocalPlacementPipelineAnalysisAuthorityV0&,
                         const PhysicalLocalPlacementPipelineAnalysisAuthorityV0&) = default;
};

struct PhysicalLocalPlacementPipelineInstanceDisplacementV0 {
  std::string instance_id;
  DbuPointV0 seed_target_origin;
  DbuPointV0 legalized_origin;
  std::uint64_t manhattan_displacement_dbu = 0;
  friend bool operator==(const PhysicalLocalPlacementPipelineInstanceDisplacementV0&,
                         const PhysicalLocalPlacementPipelineInstanceDisplacementV0&) = default;
};

enum class PhysicalLocalPlacementPipelineAnalysisErrorKind : std::uint8_t {
  UnsupportedSchema,
  InvalidRun,
  MetricsDisagree,
  Overflow,
  ReplayMismatch,
  Serialization,
};

// `text`: the schema found (UnsupportedSchema) or the writer's message
// (Serialization).
struct PhysicalLocalPlacementPipelineAnalysisError {
  PhysicalLocalPlacementPipelineAnalysisErrorKind kind = PhysicalLocalPlacementPipelineAnalysisErrorKind::InvalidRun;
  std::string text;

  [[nodiscard]] std::string message() const;
  friend bool operator==(const PhysicalLocalPlacementPipelineAnalysisError&,
                         const PhysicalLocalPlacementPipelineAnalysisError&) = default;
};

struct PhysicalLocalPlacementPipelineAnalysisV0 {
  std::string schema;
  bool analysis_performed = false;
  bool placement_execution_performed = false;
  bool source_run_rematerialization_verified = false;
  PhysicalLocalPlacementPipelineAnalysisAuthorityV0 authority;
  std::string source_run_sha256;
  std::string source_seed_grid_sha256;
  std::string source_legalization_sha256;
  std::string displacement_metric;
  std::vector<PhysicalLocalPlacementPipelineInstanceDisplacementV0> per_instance_displacements;
  std::uint32_t moved_instance_count = 0;
  std::uint64_t total_displacement_manhattan_dbu = 0;
  std::uint64_t max_displacement_manhattan_dbu = 0;
  std::optional<std::string> worst_instance_id;  // null only without instances
  std::string worst_instance_tie_break;
  DbuRectV0 final_placement_bounds;
  std::uint64_t utilized_grid_site_count = 0;
  friend bool operator==(const PhysicalLocalPlacementPipelineAnalysisV0&,
                         const PhysicalLocalPlacementPipelineAnalysisV0&) = default;

  using Error = PhysicalLocalPlacementPipelineAnalysisError;

  // materialize, then validate_against the same run.
  [[nodiscard]] static std::expected<PhysicalLocalPlacementPipelineAnalysisV0, Error> derive(
      const PhysicalLocalPlacementPipelineRunV0& run);
  // The schema, then recomputation from `run` and comparison of every field.
  [[nodiscard]] std::expected<void, Error> validate_against(const PhysicalLocalPlacementPipelineRunV0& run) const;
  // validate_against, then compact JSON in declaration order.
  [[nodiscard]] std::expected<std::string, Error> canonical_json_bytes(
      const PhysicalLocalPlacementPipelineRunV0& run) const;
  // A value tree with the same keys (sorted by byte value) and values.
  [[nodiscard]] quor_json::Value to_json_value() const;
};

namespace placement_pipeline_analysis {

// The displacements of a legalization, paired target to placement by
// position and sorted by id, with their totals and worst instance, checked
// against the legalization's own figures.
struct DisplacementMeasure {
  std::vector<PhysicalLocalPlacementPipelineInstanceDisplacementV0> records;
  std::uint32_t moved = 0;
  std::uint64_t total = 0;
  std::uint64_t max = 0;
  std::optional<std::string> worst;
};
[[nodiscard]] std::expected<DisplacementMeasure, PhysicalLocalPlacementPipelineAnalysisError> measure(
    const quor_eda_artifacts::PhysicalSyntheticPlacementLegalizationV0& legalization);

// Re-verifies the run, then measures its legalization.
[[nodiscard]] std::expected<PhysicalLocalPlacementPipelineAnalysisV0, PhysicalLocalPlacementPipelineAnalysisError>
materialize(const PhysicalLocalPlacementPipelineRunV0& run);

}  // namespace placement_pipeline_analysis

// "placement-pipeline-analyze": the analysis of a run document that is
// exactly its canonical bytes and one LF.
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_placement_pipeline_analyze_cli(
    quor_base::ByteView input);

}  // namespace quor_physical_local_runner

template <>
struct quor_base::EnumTable<quor_physical_local_runner::PhysicalLocalPlacementPipelineAnalysisErrorKind> {
  static constexpr std::array<EnumRow, 6> rows{{
      {"UnsupportedSchema", "unsupported placement pipeline analysis schema "},
      {"InvalidRun", "placement pipeline run is invalid"},
      {"MetricsDisagree", "placement pipeline run metrics disagree"},
      {"Overflow", "placement pipeline analysis overflow"},
      {"ReplayMismatch", "placement pipeline analysis replay mismatch"},
      {"Serialization", "placement pipeline analysis serialization failed: "},
  }};
};

QUOR_PLR_RECORD(PhysicalLocalPlacementPipelineAnalysisAuthorityV0,
                field<&T::external_tool_authority>("external_tool_authority"),
                field<&T::cloud_execution_authority>("cloud_execution_authority"),
                field<&T::publication_authority>("publication_authority"),
                field<&T::detailed_placement_authority>("detailed_placement_authority"),
                field<&T::routing_authority>("routing_authority"), field<&T::timing_authority>("timing_authority"),
                field<&T::drc_authority>("drc_authority"), field<&T::signoff_authority>("signoff_authority"))
QUOR_PLR_RECORD(PhysicalLocalPlacementPipelineInstanceDisplacementV0, field<&T::instance_id>("instance_id"),
                field<&T::seed_target_origin>("seed_target_origin"),
                field<&T::legalized_origin>("legalized_origin"),
                field<&T::manhattan_displacement_dbu>("manhattan_displacement_dbu"))
// A missing worst instance is written as null.
QUOR_PLR_RECORD_NULLS(PhysicalLocalPlacementPipelineAnalysisV0, field<&T::schema>("schema"),
                      field<&T::analysis_performed>("analysis_performed"),
                      field<&T::placement_execution_performed>("placement_execution_performed"),
                      field<&T::source_run_rematerialization_verified>("source_run_rematerialization_verified"),
                      field<&T::authority>("authority"), field<&T::source_run_sha256>("source_run_sha256"),
                      field<&T::source_seed_grid_sha256>("source_seed_grid_sha256"),
                      field<&T::source_legalization_sha256>("source_legalization_sha256"),
                      field<&T::displacement_metric>("displacement_metric"),
                      field<&T::per_instance_displacements>("per_instance_displacements"),
                      field<&T::moved_instance_count>("moved_instance_count"),
                      field<&T::total_displacement_manhattan_dbu>("total_displacement_manhattan_dbu"),
                      field<&T::max_displacement_manhattan_dbu>("max_displacement_manhattan_dbu"),
                      field<&T::worst_instance_id>("worst_instance_id"),
                      field<&T::worst_instance_tie_break>("worst_instance_tie_break"),
                      field<&T::final_placement_bounds>("final_placement_bounds"),
                      field<&T::utilized_grid_site_count>("utilized_grid_site_count"))
