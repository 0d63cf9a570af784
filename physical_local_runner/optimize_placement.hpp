#pragma once
// The standard-cell local-search placer "tessavirn.physical.optimize-placement.v1":
// a small set of single-row standard cells joined by two-pin nets is seeded
// on a site grid, legalized, then improved by a best-improvement local search
// that moves one cell per pass, and the searched placement is confirmed by a
// second legalization. The objective is lexicographic over five terms:
// legality violations, overlapped sites, total two-pin Manhattan length (the
// route primitive's own total, terminals at the cells' lower-left origins),
// displacement from the legalized seed, and the fullest row's density.
//
// The input record carries no "schema" key; every record reads from its
// object form (exact keys) or from its array form.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/layout_ir/geometry.hpp"
#include "eda_artifacts/physical_placement_legalization.hpp"
#include "eda_artifacts/physical_placement_seed_grid.hpp"
#include "physical_local_runner/command_handlers.hpp"
#include "physical_local_runner/detail/json_record.hpp"

namespace quor_physical_local_runner {

using quor_eda_artifacts::layout_ir::DbuPointV0;
using quor_eda_artifacts::layout_ir::DbuRectV0;

inline constexpr std::string_view kOptimizePlacementSchema = "tessavirn.physical.optimize-placement.v1";
inline constexpr std::string_view kOptimizePlacementAlgorithmId = "bounded_deterministic_standard_cell_local_search";
inline constexpr std::string_view kOptimizePlacementAlgorithmVersion = "1";
inline constexpr std::string_view kOptimizePlacementScope = "bounded_small_single_height_standard_cell_two_pin_subset";
inline constexpr std::string_view kOptimizePlacementProducerId = "quor_physical_optimize_placement";
inline constexpr std::string_view kOptimizePlacementTerminalModel = "cell_lower_left_origin";

// Limits of the placer, inclusive.
inline constexpr std::uint64_t kOptimizePlacementMaxSites = 4096;
inline constexpr std::size_t kOptimizePlacementMaxCells = 128;
inline constexpr std::size_t kOptimizePlacementMaxNets = 256;
inline constexpr std::uint32_t kOptimizePlacementMaxEvaluations = 50000;
inline constexpr std::uint32_t kOptimizePlacementMaxCellWidth = 8;

enum class PhysicalOptimizePlacementCellKindV1 : std::uint8_t { StandardCell, Macro };

struct PhysicalOptimizePlacementCellV1 {
  std::string instance_id;
  PhysicalOptimizePlacementCellKindV1 kind = PhysicalOptimizePlacementCellKindV1::StandardCell;
  std::uint32_t width_sites = 0;
  std::uint32_t height_rows = 0;
  friend bool operator==(const PhysicalOptimizePlacementCellV1&, const PhysicalOptimizePlacementCellV1&) = default;
};

struct PhysicalOptimizePlacementNetV1 {
  std::string net_id;
  std::array<std::string, 2> cell_ids;
  friend bool operator==(const PhysicalOptimizePlacementNetV1&, const PhysicalOptimizePlacementNetV1&) = default;
};

struct PhysicalOptimizePlacementInputV1 {
  DbuRectV0 core;
  std::uint64_t site_width_dbu = 0;
  std::uint64_t row_height_dbu = 0;
  std::uint64_t deterministic_seed = 0;
  std::uint32_t max_candidate_evaluations = 0;
  std::vector<PhysicalOptimizePlacementCellV1> cells;
  std::vector<PhysicalOptimizePlacementNetV1> nets;
  std::optional<std::string> technology;
  std::vector<std::string> constraints;
  friend bool operator==(const PhysicalOptimizePlacementInputV1&, const PhysicalOptimizePlacementInputV1&) = default;

  // Strict reader from one JSON text; nothing but whitespace may follow.
  [[nodiscard]] static quor_json::Result<PhysicalOptimizePlacementInputV1> read_json(quor_base::ByteView bytes);
};

// The objective; compared lexicographically in field order.
struct PhysicalOptimizePlacementMetricsV1 {
  std::uint32_t legality_violation_count = 0;
  std::uint32_t overlap_site_count = 0;
  std::uint64_t total_hpwl_dbu = 0;
  std::uint64_t total_displacement_manhattan_dbu = 0;
  std::uint32_t maximum_row_density_ppm = 0;
  friend bool operator==(const PhysicalOptimizePlacementMetricsV1&,
                         const PhysicalOptimizePlacementMetricsV1&) = default;
};
[[nodiscard]] bool objective_less(const PhysicalOptimizePlacementMetricsV1& a,
                                  const PhysicalOptimizePlacementMetricsV1& b);

struct PhysicalOptimizedPlacementV1 {
  std::string instance_id;
  DbuPointV0 initial_origin;
  DbuPointV0 optimized_origin;
  DbuRectV0 bounds;
  std::uint64_t displacement_manhattan_dbu = 0;
  friend bool operator==(const PhysicalOptimizedPlacementV1&, const PhysicalOptimizedPlacementV1&) = default;
};

struct PhysicalOptimizePlacementAuthorityV1 {
  bool bounded_partial_optimizer = true;
  bool production_optimizer = false;
  bool macro_placement = false;
  bool multi_height_placement = false;
  bool technology_aware = false;
  bool constraint_aware = false;
  bool timing_authority = false;
  bool signoff_authority = false;
  friend bool operator==(const PhysicalOptimizePlacementAuthorityV1&,
                         const PhysicalOptimizePlacementAuthorityV1&) = default;
};

struct PhysicalOptimizePlacementProvenanceV1 {
  std::string engine;
  std::string engine_version;
  std::string implementation;
  bool deterministic = true;
  bool network_used = false;
  bool external_process_used = false;
  std::string seed_grid_schema;
  std::string seed_grid_content_sha256;
  std::string legalizer_schema;
  std::string initial_legalization_content_sha256;
  std::string final_legalization_content_sha256;
  std::string hpwl_route_primitive_schema;
  std::string hpwl_terminal_model;
  friend bool operator==(const PhysicalOptimizePlacementProvenanceV1&,
                         const PhysicalOptimizePlacementProvenanceV1&) = default;
};

// In the order of the table of kinds; the first failing check decides.
enum class PhysicalOptimizePlacementError : std::uint8_t {
  InvalidCoreGrid,
  UnsupportedCellKind,
  UnsupportedCellHeight,
  TechnologyNotSupported,
  ConstraintsNotSupported,
  CellCountOutOfRange,
  NetCountOutOfRange,
  GridSiteCountOutOfRange,
  CandidateBudgetOutOfRange,
  CellWidthOutOfRange,
  InvalidIdentifier,
  DuplicateCellId,
  DuplicateNetId,
  InvalidNetEndpoints,
  InsufficientSiteCapacity,
  SeedGridFailed,
  LegalizationFailed,
  HpwlRouteFailed,
  ArithmeticOverflow,
  Serialization,
};

// The search's view of one placed cell; its origin is its lower-left corner.
struct WorkingPlacement {
  std::string instance_id;
  std::uint32_t width_sites = 0;
  std::uint32_t site_column = 0;
  std::uint32_t site_row = 0;
  friend bool operator==(const WorkingPlacement&, const WorkingPlacement&) = default;
};

struct PhysicalOptimizePlacementV1 {
  std::string schema;
  std::string algorithm_id;
  std::string algorithm_version;
  std::string scope;
  std::vector<std::string> objective_order;
  PhysicalOptimizePlacementAuthorityV1 authority;
  std::string requested_input_sha256;
  PhysicalOptimizePlacementInputV1 input;
  PhysicalOptimizePlacementMetricsV1 initial_metrics;
  PhysicalOptimizePlacementMetricsV1 final_metrics;
  std::vector<PhysicalOptimizedPlacementV1> placements;
  std::uint32_t candidate_evaluations = 0;
  std::uint32_t accepted_moves = 0;
  std::string termination_reason;
  PhysicalOptimizePlacementProvenanceV1 provenance;
  friend bool operator==(const PhysicalOptimizePlacementV1&, const PhysicalOptimizePlacementV1&) = default;

  // Normalises, checks, seeds, legalizes, searches and confirms. A pure
  // function of its two arguments.
  [[nodiscard]] static std::expected<PhysicalOptimizePlacementV1, PhysicalOptimizePlacementError> derive(
      PhysicalOptimizePlacementInputV1 input, std::string_view engine_version);
  // Compact JSON in declaration order; neither checks nor re-derives.
  [[nodiscard]] std::expected<std::string, PhysicalOptimizePlacementError> canonical_json_bytes() const;
};

namespace optimize_placement {

// The objective of `current` (ascending by id) against `initial`, computed
// from scratch. Reads the input's core, site and row sizes and nets.
[[nodiscard]] std::expected<PhysicalOptimizePlacementMetricsV1, PhysicalOptimizePlacementError> metrics(
    const PhysicalOptimizePlacementInputV1& input, const std::vector<WorkingPlacement>& current,
    const std::vector<WorkingPlacement>& initial, std::uint32_t columns, std::uint32_t rows);

// The placer's legalization of `targets` on `grid`; any failure is
// LegalizationFailed.
[[nodiscard]] std::expected<quor_eda_artifacts::PhysicalSyntheticPlacementLegalizationV0,
                            PhysicalOptimizePlacementError>
legalize(const quor_eda_artifacts::PhysicalSyntheticPlacementSeedGridInputV0& grid,
         std::vector<quor_eda_artifacts::PhysicalSyntheticPlacementLegalizationTargetV0> targets,
         std::string_view engine_version);

// The tie key of a candidate: seeded FNV-1a over the id, then the column and
// the row as four little-endian bytes each.
[[nodiscard]] std::uint64_t candidate_tie_hash(std::uint64_t seed, std::string_view instance_id, std::uint32_t column,
                                               std::uint32_t row);

}  // namespace optimize_placement

// The "optimize-placement" computation: reads the input record, derives the
// result with the runner's engine version and returns its bytes.
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_optimize_placement_cli(quor_base::ByteView input);

}  // namespace quor_physical_local_runner

template <>
struct quor_base::EnumTable<quor_physical_local_runner::PhysicalOptimizePlacementCellKindV1> {
  static constexpr std::array<EnumRow, 2> rows{{{"standard_cell", ""}, {"macro", ""}}};
};

template <>
struct quor_base::EnumTable<quor_physical_local_runner::PhysicalOptimizePlacementError> {
  static constexpr std::array<EnumRow, 20> rows{{
      {"InvalidCoreGrid", ""},
      {"UnsupportedCellKind", ""},
      {"UnsupportedCellHeight", ""},
      {"TechnologyNotSupported", ""},
      {"ConstraintsNotSupported", ""},
      {"CellCountOutOfRange", ""},
      {"NetCountOutOfRange", ""},
      {"GridSiteCountOutOfRange", ""},
      {"CandidateBudgetOutOfRange", ""},
      {"CellWidthOutOfRange", ""},
      {"InvalidIdentifier", ""},
      {"DuplicateCellId", ""},
      {"DuplicateNetId", ""},
      {"InvalidNetEndpoints", ""},
      {"InsufficientSiteCapacity", ""},
      {"SeedGridFailed", ""},
      {"LegalizationFailed", ""},
      {"HpwlRouteFailed", ""},
      {"ArithmeticOverflow", ""},
      {"Serialization", ""},
  }};
};

QUOR_PLR_RECORD(PhysicalOptimizePlacementCellV1, field<&T::instance_id>("instance_id"), field<&T::kind>("kind"),
                field<&T::width_sites>("width_sites"), field<&T::height_rows>("height_rows"))
QUOR_PLR_RECORD(PhysicalOptimizePlacementNetV1, field<&T::net_id>("net_id"), field<&T::cell_ids>("cell_ids"))
// An absent technology is written as null: the input identity hashes it so.
QUOR_PLR_RECORD_NULLS(PhysicalOptimizePlacementInputV1, field<&T::core>("core"),
                      field<&T::site_width_dbu>("site_width_dbu"), field<&T::row_height_dbu>("row_height_dbu"),
                      field<&T::deterministic_seed>("deterministic_seed"),
                      field<&T::max_candidate_evaluations>("max_candidate_evaluations"), field<&T::cells>("cells"),
                      field<&T::nets>("nets"), field<&T::technology>("technology"),
                      field<&T::constraints>("constraints"))
QUOR_PLR_RECORD(PhysicalOptimizePlacementMetricsV1, field<&T::legality_violation_count>("legality_violation_count"),
                field<&T::overlap_site_count>("overlap_site_count"), field<&T::total_hpwl_dbu>("total_hpwl_dbu"),
                field<&T::total_displacement_manhattan_dbu>("total_displacement_manhattan_dbu"),
                field<&T::maximum_row_density_ppm>("maximum_row_density_ppm"))
QUOR_PLR_RECORD(PhysicalOptimizedPlacementV1, field<&T::instance_id>("instance_id"),
                field<&T::initial_origin>("initial_origin"), field<&T::optimized_origin>("optimized_origin"),
                field<&T::bounds>("bounds"), field<&T::displacement_manhattan_dbu>("displacement_manhattan_dbu"))
QUOR_PLR_RECORD(PhysicalOptimizePlacementAuthorityV1,
                field<&T::bounded_partial_optimizer>("bounded_partial_optimizer"),
                field<&T::production_optimizer>("production_optimizer"), field<&T::macro_placement>("macro_placement"),
                field<&T::multi_height_placement>("multi_height_placement"),
                field<&T::technology_aware>("technology_aware"), field<&T::constraint_aware>("constraint_aware"),
                field<&T::timing_authority>("timing_authority"), field<&T::signoff_authority>("signoff_authority"))
QUOR_PLR_RECORD(PhysicalOptimizePlacementProvenanceV1, field<&T::engine>("engine"),
                field<&T::engine_version>("engine_version"), field<&T::implementation>("implementation"),
                field<&T::deterministic>("deterministic"), field<&T::network_used>("network_used"),
                field<&T::external_process_used>("external_process_used"),
                field<&T::seed_grid_schema>("seed_grid_schema"),
                field<&T::seed_grid_content_sha256>("seed_grid_content_sha256"),
                field<&T::legalizer_schema>("legalizer_schema"),
                field<&T::initial_legalization_content_sha256>("initial_legalization_content_sha256"),
                field<&T::final_legalization_content_sha256>("final_legalization_content_sha256"),
                field<&T::hpwl_route_primitive_schema>("hpwl_route_primitive_schema"),
                field<&T::hpwl_terminal_model>("hpwl_terminal_model"))
QUOR_PLR_RECORD(PhysicalOptimizePlacementV1, field<&T::schema>("schema"), field<&T::algorithm_id>("algorithm_id"),
                field<&T::algorithm_version>("algorithm_version"), field<&T::scope>("scope"),
                field<&T::objective_order>("objective_order"), field<&T::authority>("authority"),
                field<&T::requested_input_sha256>("requested_input_sha256"), field<&T::input>("input"),
                field<&T::initial_metrics>("initial_metrics"), field<&T::final_metrics>("final_metrics"),
                field<&T::placements>("placements"), field<&T::candidate_evaluations>("candidate_evaluations"),
                field<&T::accepted_moves>("accepted_moves"), field<&T::termination_reason>("termination_reason"),
                field<&T::provenance>("provenance"))
