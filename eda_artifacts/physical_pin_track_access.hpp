#pragma once
// The pin-track access qualification
// "physical-synthetic-placed-standard-cell-pin-track-access-qualification.v0":
// for every pin of the placed pin access document, the routing track of its
// layer that passes exactly through its access point (y on a horizontal
// layer, x on a vertical one). A pin off every track is not snapped: the
// whole qualification fails. The document names its two inputs by identity
// and carries a copy of every layer's track pattern.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/physical_pin_access.hpp"
#include "eda_artifacts/physical_preflight.hpp"

namespace quor_eda_artifacts {

inline constexpr std::string_view kPhysicalPinTrackAccessSchemaV0 =
    "physical-synthetic-placed-standard-cell-pin-track-access-qualification.v0";

struct PhysicalPinTrackAccessQualificationProducerV0 {
  std::string id;
  std::string version;
  std::string algorithm_id;
  std::string algorithm_version;
  friend bool operator==(const PhysicalPinTrackAccessQualificationProducerV0&,
                         const PhysicalPinTrackAccessQualificationProducerV0&) = default;
};

// Track k lies at origin_dbu + k * pitch_dbu across the preferred direction.
struct PhysicalQualifiedRoutingTrackPatternV0 {
  std::string layer_id;
  std::uint16_t layer_ordinal = 0;
  layout_ir::RoutingDirectionV0 preferred_direction = layout_ir::RoutingDirectionV0::Horizontal;
  std::int64_t origin_dbu = 0;
  std::uint64_t pitch_dbu = 0;
  std::uint32_t count = 0;
  friend bool operator==(const PhysicalQualifiedRoutingTrackPatternV0&,
                         const PhysicalQualifiedRoutingTrackPatternV0&) = default;
};

struct PhysicalPlacedStandardCellPinTrackAccessV0 {
  layout_ir::LogicPinV0 logic_pin = layout_ir::LogicPinV0::Output;
  std::string pin_name;
  std::string layer_id;
  layout_ir::RoutingDirectionV0 preferred_direction = layout_ir::RoutingDirectionV0::Horizontal;
  layout_ir::DbuPointV0 access_point;
  std::uint32_t track_ordinal = 0;
  std::int64_t track_coordinate_dbu = 0;
  friend bool operator==(const PhysicalPlacedStandardCellPinTrackAccessV0&,
                         const PhysicalPlacedStandardCellPinTrackAccessV0&) = default;
};

struct PhysicalPlacedStandardCellInstancePinTrackAccessV0 {
  std::uint32_t logic_cell = 0;
  std::string master_id;
  std::vector<PhysicalPlacedStandardCellPinTrackAccessV0> pins;
  friend bool operator==(const PhysicalPlacedStandardCellInstancePinTrackAccessV0&,
                         const PhysicalPlacedStandardCellInstancePinTrackAccessV0&) = default;
};

enum class PhysicalPinTrackAccessQualificationErrorKind : std::uint8_t {
  SchemaMismatch,
  InvalidField,
  InvalidSha256,
  InvalidTrackPatternCount,
  TrackPatternOrdinalMismatch,
  DuplicateTrackPatternLayer,
  InvalidTrackPattern,
  InvalidInstanceCount,
  InvalidPinCount,
  InstanceOrderMismatch,
  UnsortedPins,
  DuplicatePinName,
  MissingTrackPattern,
  PreferredDirectionMismatch,
  TrackAlignmentMismatch,
  ArithmeticOverflow,
  InputMismatch,
  PlacedPinAccess,
  Preflight,
  Serialization,
};

// `text`: the schema found, the field path or the writer's message; the
// failure of an input document inside PlacedPinAccess or Preflight.
struct PhysicalPinTrackAccessQualificationError {
  PhysicalPinTrackAccessQualificationErrorKind kind = PhysicalPinTrackAccessQualificationErrorKind::SchemaMismatch;
  std::string text;
  std::optional<PhysicalPlacedPinAccessError> placed_pin_access;
  std::optional<PhysicalPreflightError> preflight;

  std::string message() const;
  friend bool operator==(const PhysicalPinTrackAccessQualificationError&,
                         const PhysicalPinTrackAccessQualificationError&) = default;
};

struct PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0 {
  std::string schema;
  PhysicalPinTrackAccessQualificationProducerV0 producer;
  std::uint64_t deterministic_seed = 0;
  std::string placed_pin_access_sha256;
  std::string routing_layer_process_target_sha256;
  std::string track_via_process_target_sha256;
  std::vector<PhysicalQualifiedRoutingTrackPatternV0> track_patterns;
  std::vector<PhysicalPlacedStandardCellInstancePinTrackAccessV0> instances;
  friend bool operator==(const PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0&,
                         const PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0&) = default;

  using Error = PhysicalPinTrackAccessQualificationError;

  // Qualifies every pin onto its exact track and checks the result against
  // both inputs.
  [[nodiscard]] static std::expected<PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0, Error> qualify(
      const PhysicalSyntheticPlacedStandardCellPinAccessV0& placed_pin_access,
      const PhysicalSyntheticTrackViaProcessTargetV0& target, PhysicalPinTrackAccessQualificationProducerV0 producer);

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0> read_json(
      quor_base::ByteView bytes);
  // The document's own rules; every pin's track re-derived from the
  // document's own pattern.
  [[nodiscard]] std::expected<void, Error> validate() const;
  [[nodiscard]] std::expected<void, Error> validate_against_placed_pin_access(
      const PhysicalSyntheticPlacedStandardCellPinAccessV0& placed_pin_access) const;
  [[nodiscard]] std::expected<void, Error> validate_against_inputs(
      const PhysicalSyntheticPlacedStandardCellPinAccessV0& placed_pin_access,
      const PhysicalSyntheticTrackViaProcessTargetV0& target) const;
  [[nodiscard]] std::expected<std::string, Error> canonical_json_bytes() const;
  [[nodiscard]] std::expected<std::string, Error> content_sha256() const;
};

// The ordinal of the pattern's track that lies exactly at `coordinate`.
[[nodiscard]] std::expected<std::uint32_t, PhysicalPinTrackAccessQualificationError> exact_track_ordinal(
    const PhysicalQualifiedRoutingTrackPatternV0& pattern, std::int64_t coordinate);

}  // namespace quor_eda_artifacts

template <>
struct quor_base::EnumTable<quor_eda_artifacts::PhysicalPinTrackAccessQualificationErrorKind> {
  static constexpr std::array<EnumRow, 20> rows{{
      {"SchemaMismatch", ""},
      {"InvalidField", ""},
      {"InvalidSha256", ""},
      {"InvalidTrackPatternCount", ""},
      {"TrackPatternOrdinalMismatch", ""},
      {"DuplicateTrackPatternLayer", ""},
      {"InvalidTrackPattern", ""},
      {"InvalidInstanceCount", ""},
      {"InvalidPinCount", ""},
      {"InstanceOrderMismatch", ""},
      {"UnsortedPins", ""},
      {"DuplicatePinName", ""},
      {"MissingTrackPattern", ""},
      {"PreferredDirectionMismatch", ""},
      {"TrackAlignmentMismatch", ""},
      {"ArithmeticOverflow", ""},
      {"InputMismatch", ""},
      {"PlacedPinAccess", ""},
      {"Preflight", ""},
      {"Serialization", ""},
  }};
};

template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalPinTrackAccessQualificationProducerV0> {
  using T = quor_eda_artifacts::PhysicalPinTrackAccessQualificationProducerV0;
  static constexpr auto json =
      record<T>("PhysicalPinTrackAccessQualificationProducerV0", field<&T::id>("id"), field<&T::version>("version"),
                field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalQualifiedRoutingTrackPatternV0> {
  using T = quor_eda_artifacts::PhysicalQualifiedRoutingTrackPatternV0;
  static constexpr auto json =
      record<T>("PhysicalQualifiedRoutingTrackPatternV0", field<&T::layer_id>("layer_id"),
                field<&T::layer_ordinal>("layer_ordinal"), field<&T::preferred_direction>("preferred_direction"),
                field<&T::origin_dbu>("origin_dbu"), field<&T::pitch_dbu>("pitch_dbu"), field<&T::count>("count"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalPlacedStandardCellPinTrackAccessV0> {
  using T = quor_eda_artifacts::PhysicalPlacedStandardCellPinTrackAccessV0;
  static constexpr auto json = record<T>(
      "PhysicalPlacedStandardCellPinTrackAccessV0", field<&T::logic_pin>("logic_pin"),
      field<&T::pin_name>("pin_name"), field<&T::layer_id>("layer_id"),
      field<&T::preferred_direction>("preferred_direction"), field<&T::access_point>("access_point"),
      field<&T::track_ordinal>("track_ordinal"), field<&T::track_coordinate_dbu>("track_coordinate_dbu"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalPlacedStandardCellInstancePinTrackAccessV0> {
  using T = quor_eda_artifacts::PhysicalPlacedStandardCellInstancePinTrackAccessV0;
  static constexpr auto json =
      record<T>("PhysicalPlacedStandardCellInstancePinTrackAccessV0", field<&T::logic_cell>("logic_cell"),
                field<&T::master_id>("master_id"), field<&T::pins>("pins"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0> {
  using T = quor_eda_artifacts::PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0;
  static constexpr auto json = record<T>(
      "PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0", field<&T::schema>("schema"),
      field<&T::producer>("producer"), field<&T::deterministic_seed>("deterministic_seed"),
      field<&T::placed_pin_access_sha256>("placed_pin_access_sha256"),
      field<&T::routing_layer_process_target_sha256>("routing_layer_process_target_sha256"),
      field<&T::track_via_process_target_sha256>("track_via_process_target_sha256"),
      field<&T::track_patterns>("track_patterns"), field<&T::instances>("instances"));
};
