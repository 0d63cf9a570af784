#pragma once
// The placement seed grid "physical-synthetic-placement-seed-grid.v0": a
// bounded, deterministic center-out placement of up to 512 rectangular
// instances on a uniform site grid inside a core. Larger instances go first,
// each onto the free position whose center is nearest (Manhattan) to the
// core's center. The document records its producer, its complete input,
// every seed and five summary figures, and is verified by re-derivation.
//
// Every member is required; unknown members are refused. Records read from
// JSON text or, for stored results, from a parsed value tree.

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
#include "eda_artifacts/layout_ir/geometry.hpp"

namespace quor_eda_artifacts {

using layout_ir::DbuPointV0;
using layout_ir::DbuRectV0;

inline constexpr std::string_view kPhysicalPlacementSeedGridSchemaV0 = "physical-synthetic-placement-seed-grid.v0";
inline constexpr std::string_view kPlacementSeedGridAlgorithmId = "bounded_center_out_grid_placement_seed";
inline constexpr std::string_view kPlacementSeedGridAlgorithmVersion = "0";

struct PhysicalSyntheticPlacementSeedInstanceV0 {
  std::string instance_id;
  std::uint32_t width_sites = 0;
  std::uint32_t height_rows = 0;
  friend bool operator==(const PhysicalSyntheticPlacementSeedInstanceV0&,
                         const PhysicalSyntheticPlacementSeedInstanceV0&) = default;
};

struct PhysicalSyntheticPlacementSeedGridInputV0 {
  DbuRectV0 core;
  std::uint64_t site_width_dbu = 0;
  std::uint64_t row_height_dbu = 0;
  std::vector<PhysicalSyntheticPlacementSeedInstanceV0> instances;
  friend bool operator==(const PhysicalSyntheticPlacementSeedGridInputV0&,
                         const PhysicalSyntheticPlacementSeedGridInputV0&) = default;

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticPlacementSeedGridInputV0> read_json(quor_base::ByteView bytes);
  [[nodiscard]] static quor_json::Result<PhysicalSyntheticPlacementSeedGridInputV0> read_json_value(
      const quor_json::Value& value);
  std::string write_json() const;
  quor_json::Value to_json_value() const;
  bool equals(const PhysicalSyntheticPlacementSeedGridInputV0& other) const { return *this == other; }
};

struct PhysicalSyntheticPlacementSeedV0 {
  std::string instance_id;
  std::uint32_t placement_rank = 0;
  std::uint32_t site_column = 0;
  std::uint32_t site_row = 0;
  DbuRectV0 bounds;
  friend bool operator==(const PhysicalSyntheticPlacementSeedV0&, const PhysicalSyntheticPlacementSeedV0&) = default;
};

struct PhysicalPlacementSeedGridProducerV0 {
  std::string id;
  std::string version;
  std::string algorithm_id;
  std::string algorithm_version;
  friend bool operator==(const PhysicalPlacementSeedGridProducerV0&,
                         const PhysicalPlacementSeedGridProducerV0&) = default;
};

enum class PhysicalPlacementSeedGridErrorKind : std::uint8_t {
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
  InstanceNotPlaceable,
  DerivationMismatch,
  ArithmeticOverflow,
  Serialization,
};

// `text`: the schema found, the field path, the instance id or the writer's
// message, by kind.
struct PhysicalPlacementSeedGridError {
  PhysicalPlacementSeedGridErrorKind kind = PhysicalPlacementSeedGridErrorKind::SchemaMismatch;
  std::string text;

  std::string message() const;
  friend bool operator==(const PhysicalPlacementSeedGridError&, const PhysicalPlacementSeedGridError&) = default;
};

struct PhysicalSyntheticPlacementSeedGridV0 {
  std::string schema;
  PhysicalPlacementSeedGridProducerV0 producer;
  PhysicalSyntheticPlacementSeedGridInputV0 input;
  std::uint32_t grid_columns = 0;
  std::uint32_t grid_rows = 0;
  std::vector<PhysicalSyntheticPlacementSeedV0> placements;
  std::uint64_t occupied_site_count = 0;
  std::uint32_t utilization_ppm = 0;
  DbuRectV0 placement_bounds;
  std::uint64_t total_center_distance_x2_dbu = 0;
  std::uint64_t search_work_units = 0;
  friend bool operator==(const PhysicalSyntheticPlacementSeedGridV0&,
                         const PhysicalSyntheticPlacementSeedGridV0&) = default;

  using Error = PhysicalPlacementSeedGridError;

  // Sorts the instances by id, checks, places and verifies the result.
  [[nodiscard]] static std::expected<PhysicalSyntheticPlacementSeedGridV0, Error> derive(
      PhysicalSyntheticPlacementSeedGridInputV0 input, PhysicalPlacementSeedGridProducerV0 producer);
  // The schema, the recorded inputs (not re-sorted), then re-derivation and
  // comparison of every member.
  [[nodiscard]] std::expected<void, Error> validate() const;
  [[nodiscard]] std::expected<std::string, Error> canonical_json_bytes() const;
  [[nodiscard]] std::expected<std::string, Error> content_sha256() const;

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticPlacementSeedGridV0> read_json(quor_base::ByteView bytes);
  [[nodiscard]] static quor_json::Result<PhysicalSyntheticPlacementSeedGridV0> read_json_value(
      const quor_json::Value& value);
  std::string write_json() const;
  quor_json::Value to_json_value() const;
  bool equals(const PhysicalSyntheticPlacementSeedGridV0& other) const { return *this == other; }
};

namespace physical_placement_seed_grid {

using Error = PhysicalPlacementSeedGridError;

struct GridDimensions {
  std::uint64_t site_count = 0;
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
};

[[nodiscard]] std::expected<void, Error> validate_inputs(const PhysicalSyntheticPlacementSeedGridInputV0& input,
                                                         const PhysicalPlacementSeedGridProducerV0& producer);
[[nodiscard]] std::expected<GridDimensions, Error> grid_dimensions(
    const PhysicalSyntheticPlacementSeedGridInputV0& input);
// The placement proper, on inputs that passed validate_inputs.
[[nodiscard]] std::expected<PhysicalSyntheticPlacementSeedGridV0, Error> materialize(
    PhysicalSyntheticPlacementSeedGridInputV0 input, PhysicalPlacementSeedGridProducerV0 producer);
[[nodiscard]] std::expected<DbuRectV0, Error> enclosing_bounds(std::span<const PhysicalSyntheticPlacementSeedV0> seeds);

}  // namespace physical_placement_seed_grid

}  // namespace quor_eda_artifacts

template <>
struct quor_base::EnumTable<quor_eda_artifacts::PhysicalPlacementSeedGridErrorKind> {
  static constexpr std::array<EnumRow, 17> rows{{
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
      {"InstanceNotPlaceable", ""},
      {"DerivationMismatch", ""},
      {"ArithmeticOverflow", ""},
      {"Serialization", ""},
  }};
};

template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalSyntheticPlacementSeedInstanceV0> {
  using T = quor_eda_artifacts::PhysicalSyntheticPlacementSeedInstanceV0;
  static constexpr auto json =
      record<T>("PhysicalSyntheticPlacementSeedInstanceV0", field<&T::instance_id>("instance_id"),
                field<&T::width_sites>("width_sites"), field<&T::height_rows>("height_rows"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalSyntheticPlacementSeedGridInputV0> {
  using T = quor_eda_artifacts::PhysicalSyntheticPlacementSeedGridInputV0;
  static constexpr auto json = record<T>(
      "PhysicalSyntheticPlacementSeedGridInputV0", field<&T::core>("core"), field<&T::site_width_dbu>("site_width_dbu"),
      field<&T::row_height_dbu>("row_height_dbu"), field<&T::instances>("instances"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalSyntheticPlacementSeedV0> {
  using T = quor_eda_artifacts::PhysicalSyntheticPlacementSeedV0;
  static constexpr auto json =
      record<T>("PhysicalSyntheticPlacementSeedV0", field<&T::instance_id>("instance_id"),
                field<&T::placement_rank>("placement_rank"), field<&T::site_column>("site_column"),
                field<&T::site_row>("site_row"), field<&T::bounds>("bounds"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalPlacementSeedGridProducerV0> {
  using T = quor_eda_artifacts::PhysicalPlacementSeedGridProducerV0;
  static constexpr auto json =
      record<T>("PhysicalPlacementSeedGridProducerV0", field<&T::id>("id"), field<&T::version>("version"),
                field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalSyntheticPlacementSeedGridV0> {
  using T = quor_eda_artifacts::PhysicalSyntheticPlacementSeedGridV0;
  static constexpr auto json = record<T>(
      "PhysicalSyntheticPlacementSeedGridV0", field<&T::schema>("schema"), field<&T::producer>("producer"),
      field<&T::input>("input"), field<&T::grid_columns>("grid_columns"), field<&T::grid_rows>("grid_rows"),
      field<&T::placements>("placements"), field<&T::occupied_site_count>("occupied_site_count"),
      field<&T::utilization_ppm>("utilization_ppm"), field<&T::placement_bounds>("placement_bounds"),
      field<&T::total_center_distance_x2_dbu>("total_center_distance_x2_dbu"),
      field<&T::search_work_units>("search_work_units"));
};
