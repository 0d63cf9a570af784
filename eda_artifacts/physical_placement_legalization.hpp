#pragma once
// The placement legalization "physical-synthetic-placement-legalization.v0":
// every instance of a site grid snapped onto whole sites, largest footprint
// first, each onto the free position whose lower-left corner is nearest
// (Manhattan) to its tentative origin, by an exhaustive scan with an
// explicit work budget. The document records its producer, its complete
// input, one legalized placement per instance and the run's totals, and is
// verified by re-derivation.
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/physical_placement_seed_grid.hpp"

namespace quor_eda_artifacts {

inline constexpr std::string_view kPhysicalPlacementLegalizationSchemaV0 =
    "physical-synthetic-placement-legalization.v0";
inline constexpr std::string_view kPlacementLegalizationAlgorithmId = "bounded_minimum_displacement_grid_legalization";
inline constexpr std::string_view kPlacementLegalizationAlgorithmVersion = "0";

struct PhysicalPlacementLegalizationProducerV0 {
  std::string id;
  std::string version;
  std::string algorithm_id;
  std::string algorithm_version;
  friend bool operator==(const PhysicalPlacementLegalizationProducerV0&,
                         const PhysicalPlacementLegalizationProducerV0&) = default;
};

struct PhysicalSyntheticPlacementLegalizationTargetV0 {
  std::string instance_id;
  DbuPointV0 tentative_origin;
  friend bool operator==(const PhysicalSyntheticPlacementLegalizationTargetV0&,
                         const PhysicalSyntheticPlacementLegalizationTargetV0&) = default;
};

struct PhysicalSyntheticPlacementLegalizationInputV0 {
  PhysicalSyntheticPlacementSeedGridInputV0 grid;
  std::vector<PhysicalSyntheticPlacementLegalizationTargetV0> targets;
  friend bool operator==(const PhysicalSyntheticPlacementLegalizationInputV0&,
                         const PhysicalSyntheticPlacementLegalizationInputV0&) = default;
};

struct PhysicalSyntheticLegalizedPlacementV0 {
  std::string instance_id;
  std::uint32_t legalization_rank = 0;
  std::uint32_t site_column = 0;
  std::uint32_t site_row = 0;
  DbuRectV0 bounds;
  std::uint64_t displacement_manhattan_dbu = 0;
  friend bool operator==(const PhysicalSyntheticLegalizedPlacementV0&,
                         const PhysicalSyntheticLegalizedPlacementV0&) = default;
};

enum class PhysicalPlacementLegalizationErrorKind : std::uint8_t {
  SchemaMismatch,
  InvalidField,
  UnsupportedProducerAlgorithm,
  InvalidCore,
  InvalidSiteGeometry,
  EmptyInstances,
  TooManyInstances,
  GridTooLarge,
  SearchWorkExceeded,
  DuplicateInstanceId,
  InstancesNotSorted,
  InstanceDoesNotFit,
  InsufficientSites,
  TargetCountMismatch,
  DuplicateTargetId,
  TargetsNotSorted,
  TargetInstanceMismatch,
  TargetOutOfRange,
  InstanceNotPlaceable,
  DerivationMismatch,
  ArithmeticOverflow,
  Serialization,
};

// `text`: the schema found, the field path, the instance id or the writer's
// message, by kind.
struct PhysicalPlacementLegalizationError {
  PhysicalPlacementLegalizationErrorKind kind = PhysicalPlacementLegalizationErrorKind::SchemaMismatch;
  std::string text;

  std::string message() const;
  friend bool operator==(const PhysicalPlacementLegalizationError&,
                         const PhysicalPlacementLegalizationError&) = default;
};

struct PhysicalSyntheticPlacementLegalizationV0 {
  std::string schema;
  PhysicalPlacementLegalizationProducerV0 producer;
  PhysicalSyntheticPlacementLegalizationInputV0 input;
  std::uint32_t grid_columns = 0;
  std::uint32_t grid_rows = 0;
  std::vector<PhysicalSyntheticLegalizedPlacementV0> placements;
  std::uint64_t occupied_site_count = 0;
  std::uint32_t utilization_ppm = 0;
  DbuRectV0 placement_bounds;
  std::uint32_t zero_displacement_count = 0;
  std::uint64_t total_displacement_manhattan_dbu = 0;
  std::uint64_t max_displacement_manhattan_dbu = 0;
  std::uint64_t search_work_units = 0;
  friend bool operator==(const PhysicalSyntheticPlacementLegalizationV0&,
                         const PhysicalSyntheticPlacementLegalizationV0&) = default;

  using Error = PhysicalPlacementLegalizationError;

  // Sorts instances and targets by id, checks, legalizes and verifies.
  [[nodiscard]] static std::expected<PhysicalSyntheticPlacementLegalizationV0, Error> derive(
      PhysicalSyntheticPlacementLegalizationInputV0 input, PhysicalPlacementLegalizationProducerV0 producer);
  [[nodiscard]] std::expected<void, Error> validate() const;
  [[nodiscard]] std::expected<std::string, Error> canonical_json_bytes() const;
  [[nodiscard]] std::expected<std::string, Error> content_sha256() const;

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticPlacementLegalizationV0> read_json(quor_base::ByteView bytes);
  [[nodiscard]] static quor_json::Result<PhysicalSyntheticPlacementLegalizationV0> read_json_value(
      const quor_json::Value& value);
  quor_json::Value to_json_value() const;
  bool equals(const PhysicalSyntheticPlacementLegalizationV0& other) const { return *this == other; }
};

namespace physical_placement_legalization {

using Error = PhysicalPlacementLegalizationError;

struct GridDimensions {
  std::uint64_t site_count = 0;
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
};

[[nodiscard]] std::expected<void, Error> validate_inputs(const PhysicalSyntheticPlacementLegalizationInputV0& input,
                                                         const PhysicalPlacementLegalizationProducerV0& producer);
[[nodiscard]] std::expected<GridDimensions, Error> grid_dimensions(const PhysicalSyntheticPlacementSeedGridInputV0& grid);
// The legalization proper, on inputs that passed validate_inputs.
[[nodiscard]] std::expected<PhysicalSyntheticPlacementLegalizationV0, Error> materialize(
    PhysicalSyntheticPlacementLegalizationInputV0 input, PhysicalPlacementLegalizationProducerV0 producer);
[[nodiscard]] std::expected<DbuRectV0, Error> enclosing_bounds(
    std::span<const PhysicalSyntheticLegalizedPlacementV0> placements);

}  // namespace physical_placement_legalization

}  // namespace quor_eda_artifacts

template <>
struct quor_base::EnumTable<quor_eda_artifacts::PhysicalPlacementLegalizationErrorKind> {
  static constexpr std::array<EnumRow, 22> rows{{
      {"SchemaMismatch", ""},
      {"InvalidField", ""},
      {"UnsupportedProducerAlgorithm", ""},
      {"InvalidCore", ""},
      {"InvalidSiteGeometry", ""},
      {"EmptyInstances", ""},
      {"TooManyInstances", ""},
      {"GridTooLarge", ""},
      {"SearchWorkExceeded", ""},
      {"DuplicateInstanceId", ""},
      {"InstancesNotSorted", ""},
      {"InstanceDoesNotFit", ""},
      {"InsufficientSites", ""},
      {"TargetCountMismatch", ""},
      {"DuplicateTargetId", ""},
      {"TargetsNotSorted", ""},
      {"TargetInstanceMismatch", ""},
      {"TargetOutOfRange", ""},
      {"InstanceNotPlaceable", ""},
      {"DerivationMismatch", ""},
      {"ArithmeticOverflow", ""},
      {"Serialization", ""},
  }};
};

template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalPlacementLegalizationProducerV0> {
  using T = quor_eda_artifacts::PhysicalPlacementLegalizationProducerV0;
  static constexpr auto json =
      record<T>("PhysicalPlacementLegalizationProducerV0", field<&T::id>("id"), field<&T::version>("version"),
                field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalSyntheticPlacementLegalizationTargetV0> {
  using T = quor_eda_artifacts::PhysicalSyntheticPlacementLegalizationTargetV0;
  static constexpr auto json = record<T>("PhysicalSyntheticPlacementLegalizationTargetV0",
                                         field<&T::instance_id>("instance_id"),
                                         field<&T::tentative_origin>("tentative_origin"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalSyntheticPlacementLegalizationInputV0> {
  using T = quor_eda_artifacts::PhysicalSyntheticPlacementLegalizationInputV0;
  static constexpr auto json = record<T>("PhysicalSyntheticPlacementLegalizationInputV0", field<&T::grid>("grid"),
                                         field<&T::targets>("targets"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalSyntheticLegalizedPlacementV0> {
  using T = quor_eda_artifacts::PhysicalSyntheticLegalizedPlacementV0;
  static constexpr auto json = record<T>(
      "PhysicalSyntheticLegalizedPlacementV0", field<&T::instance_id>("instance_id"),
      field<&T::legalization_rank>("legalization_rank"), field<&T::site_column>("site_column"),
      field<&T::site_row>("site_row"), field<&T::bounds>("bounds"),
      field<&T::displacement_manhattan_dbu>("displacement_manhattan_dbu"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalSyntheticPlacementLegalizationV0> {
  using T = quor_eda_artifacts::PhysicalSyntheticPlacementLegalizationV0;
  static constexpr auto json = record<T>(
      "PhysicalSyntheticPlacementLegalizationV0", field<&T::schema>("schema"), field<&T::producer>("producer"),
      field<&T::input>("input"), field<&T::grid_columns>("grid_columns"), field<&T::grid_rows>("grid_rows"),
      field<&T::placements>("placements"), field<&T::occupied_site_count>("occupied_site_count"),
      field<&T::utilization_ppm>("utilization_ppm"), field<&T::placement_bounds>("placement_bounds"),
      field<&T::zero_displacement_count>("zero_displacement_count"),
      field<&T::total_displacement_manhattan_dbu>("total_displacement_manhattan_dbu"),
      field<&T::max_displacement_manhattan_dbu>("max_displacement_manhattan_dbu"),
      field<&T::search_work_units>("search_work_units"));
};
