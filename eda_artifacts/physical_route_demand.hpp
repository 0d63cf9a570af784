#pragma once
// The route demand track graph "physical-synthetic-route-demand-track-graph.v0":
// the first document of the routing problem chain. It copies the qualified
// track pattern of every routing layer, joins adjacent layers by one via
// edge per via rule, and lists one pin route demand per qualified cell pin
// (which layer, track and point a route must reach). Derived from the
// pin-track access qualification and the track and via process target,
// which it names by identity.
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
#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "eda_artifacts/physical_pin_track_access.hpp"
#include "eda_artifacts/physical_preflight.hpp"

namespace quor_eda_artifacts::physical_route_demand {

inline constexpr std::string_view kRouteDemandTrackGraphSchemaV0 = "physical-synthetic-route-demand-track-graph.v0";

// The block the projection stage writes.
inline constexpr std::string_view kProjectionProducerId = "quor_physical_route_demand_track_graph_projection";
inline constexpr std::string_view kProjectionProducerVersion = "0.1.0";
inline constexpr std::string_view kProjectionAlgorithmId = "qualified_pin_demand_track_graph_projection";
inline constexpr std::string_view kProjectionAlgorithmVersion = "0";

using quor_eda_artifacts::PhysicalQualifiedRoutingTrackPatternV0;

struct PhysicalRouteDemandTrackGraphProducerV0 {
  std::string id;
  std::string version;
  std::string algorithm_id;
  std::string algorithm_version;
  friend bool operator==(const PhysicalRouteDemandTrackGraphProducerV0&,
                         const PhysicalRouteDemandTrackGraphProducerV0&) = default;
};

// Joins routing layer `lower_layer_ordinal` to the layer directly above it.
struct PhysicalSyntheticTrackGraphViaEdgeV0 {
  std::string via_rule_id;
  std::string lower_layer_id;
  std::uint16_t lower_layer_ordinal = 0;
  std::string upper_layer_id;
  std::uint16_t upper_layer_ordinal = 0;
  friend bool operator==(const PhysicalSyntheticTrackGraphViaEdgeV0&,
                         const PhysicalSyntheticTrackGraphViaEdgeV0&) = default;
};

struct PhysicalSyntheticPinRouteDemandV0 {
  std::uint32_t demand_ordinal = 0;  // its position in pin_demands
  std::uint32_t logic_cell = 0;
  layout_ir::LogicPinV0 logic_pin = layout_ir::LogicPinV0::Output;
  std::string pin_name;
  std::string layer_id;
  std::uint16_t layer_ordinal = 0;
  layout_ir::RoutingDirectionV0 preferred_direction = layout_ir::RoutingDirectionV0::Horizontal;
  layout_ir::DbuPointV0 access_point;
  std::uint32_t track_ordinal = 0;
  std::int64_t track_coordinate_dbu = 0;  // y on a horizontal layer, x on a vertical one
  friend bool operator==(const PhysicalSyntheticPinRouteDemandV0&, const PhysicalSyntheticPinRouteDemandV0&) = default;
};

enum class PhysicalRouteDemandTrackGraphErrorKind : std::uint8_t {
  UnsupportedSchema,
  InvalidIdentifier,
  InvalidSha256,
  TrackPatternCountOutOfRange,
  TrackPatternOrdinalMismatch,
  DuplicateTrackPatternLayer,
  TrackPatternOutOfRange,
  ViaEdgeCountOutOfRange,
  ViaEdgeNotCanonical,
  ViaEdgeLayerMismatch,
  PinDemandCountOutOfRange,
  PinDemandNotCanonical,
  PinDemandTrackMismatch,
  ArithmeticOverflow,
  InputMismatch,
  PinTrackAccessQualification,
  Preflight,
  Serialization,
};

// `text`: the schema found, the field path or the writer's message; an
// input document's own failure inside `qualification` or `preflight`.
struct PhysicalRouteDemandTrackGraphError {
  PhysicalRouteDemandTrackGraphErrorKind kind = PhysicalRouteDemandTrackGraphErrorKind::UnsupportedSchema;
  std::string text;
  std::optional<PhysicalPinTrackAccessQualificationError> qualification;
  std::optional<PhysicalPreflightError> preflight;

  // A debugging rendering; no caller shows it to users.
  std::string message() const;
  friend bool operator==(const PhysicalRouteDemandTrackGraphError&,
                         const PhysicalRouteDemandTrackGraphError&) = default;
};

template <class T>
using RouteDemandResult = std::expected<T, PhysicalRouteDemandTrackGraphError>;

using Qualification = PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0;
using TrackViaTarget = PhysicalSyntheticTrackViaProcessTargetV0;

struct PhysicalSyntheticRouteDemandTrackGraphV0 {
  std::string schema;
  PhysicalRouteDemandTrackGraphProducerV0 producer;
  std::uint64_t deterministic_seed = 0;
  std::string pin_track_access_qualification_sha256;
  std::string routing_layer_process_target_sha256;
  std::string track_via_process_target_sha256;
  std::vector<PhysicalQualifiedRoutingTrackPatternV0> track_patterns;
  std::vector<PhysicalSyntheticTrackGraphViaEdgeV0> via_edges;
  std::vector<PhysicalSyntheticPinRouteDemandV0> pin_demands;
  friend bool operator==(const PhysicalSyntheticRouteDemandTrackGraphV0&,
                         const PhysicalSyntheticRouteDemandTrackGraphV0&) = default;

  using Error = PhysicalRouteDemandTrackGraphError;

  // Projects both inputs; the result has passed validate_against_inputs.
  [[nodiscard]] static RouteDemandResult<PhysicalSyntheticRouteDemandTrackGraphV0> derive(
      const Qualification& qualification, const TrackViaTarget& target, PhysicalRouteDemandTrackGraphProducerV0 producer);

  // Form only: the record as read, not validated.
  [[nodiscard]] static quor_json::Result<PhysicalSyntheticRouteDemandTrackGraphV0> read_json(
      quor_base::ByteView bytes);
  // The compact form in the order held; checks nothing.
  void write_json(quor_json::Sink& sink) const;
  std::string write_json() const;

  [[nodiscard]] RouteDemandResult<void> validate() const;
  [[nodiscard]] RouteDemandResult<void> validate_against_inputs(const Qualification& qualification,
                                                                const TrackViaTarget& target) const;
  // Validates, then the compact form.
  [[nodiscard]] RouteDemandResult<std::string> canonical_json_bytes() const;
  [[nodiscard]] RouteDemandResult<std::string> content_sha256() const;
};

// Do the qualification and the process target belong together?
[[nodiscard]] RouteDemandResult<void> validate_source_binding(const Qualification& qualification,
                                                              const TrackViaTarget& target);
// One demand per qualified pin, in instance and pin order.
[[nodiscard]] RouteDemandResult<std::vector<PhysicalSyntheticPinRouteDemandV0>> expected_pin_demands(
    const Qualification& qualification);
// One via edge per via rule, in rule order.
[[nodiscard]] RouteDemandResult<std::vector<PhysicalSyntheticTrackGraphViaEdgeV0>> expected_via_edges(
    const TrackViaTarget& target);

}  // namespace quor_eda_artifacts::physical_route_demand

template <>
struct quor_base::EnumTable<quor_eda_artifacts::physical_route_demand::PhysicalRouteDemandTrackGraphErrorKind> {
  static constexpr std::array<EnumRow, 18> rows{{
      {"UnsupportedSchema", ""},
      {"InvalidIdentifier", ""},
      {"InvalidSha256", ""},
      {"TrackPatternCountOutOfRange", ""},
      {"TrackPatternOrdinalMismatch", ""},
      {"DuplicateTrackPatternLayer", ""},
      {"TrackPatternOutOfRange", ""},
      {"ViaEdgeCountOutOfRange", ""},
      {"ViaEdgeNotCanonical", ""},
      {"ViaEdgeLayerMismatch", ""},
      {"PinDemandCountOutOfRange", ""},
      {"PinDemandNotCanonical", ""},
      {"PinDemandTrackMismatch", ""},
      {"ArithmeticOverflow", ""},
      {"InputMismatch", ""},
      {"PinTrackAccessQualification", ""},
      {"Preflight", ""},
      {"Serialization", ""},
  }};
};

template <>
struct quor_json::Describe<quor_eda_artifacts::physical_route_demand::PhysicalRouteDemandTrackGraphProducerV0> {
  using T = quor_eda_artifacts::physical_route_demand::PhysicalRouteDemandTrackGraphProducerV0;
  static constexpr auto json =
      record<T>("PhysicalRouteDemandTrackGraphProducerV0", field<&T::id>("id"), field<&T::version>("version"),
                field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::physical_route_demand::PhysicalSyntheticTrackGraphViaEdgeV0> {
  using T = quor_eda_artifacts::physical_route_demand::PhysicalSyntheticTrackGraphViaEdgeV0;
  static constexpr auto json = record<T>(
      "PhysicalSyntheticTrackGraphViaEdgeV0", field<&T::via_rule_id>("via_rule_id"),
      field<&T::lower_layer_id>("lower_layer_id"), field<&T::lower_layer_ordinal>("lower_layer_ordinal"),
      field<&T::upper_layer_id>("upper_layer_id"), field<&T::upper_layer_ordinal>("upper_layer_ordinal"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::physical_route_demand::PhysicalSyntheticPinRouteDemandV0> {
  using T = quor_eda_artifacts::physical_route_demand::PhysicalSyntheticPinRouteDemandV0;
  static constexpr auto json = record<T>(
      "PhysicalSyntheticPinRouteDemandV0", field<&T::demand_ordinal>("demand_ordinal"),
      field<&T::logic_cell>("logic_cell"), field<&T::logic_pin>("logic_pin"), field<&T::pin_name>("pin_name"),
      field<&T::layer_id>("layer_id"), field<&T::layer_ordinal>("layer_ordinal"),
      field<&T::preferred_direction>("preferred_direction"), field<&T::access_point>("access_point"),
      field<&T::track_ordinal>("track_ordinal"), field<&T::track_coordinate_dbu>("track_coordinate_dbu"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::physical_route_demand::PhysicalSyntheticRouteDemandTrackGraphV0> {
  using T = quor_eda_artifacts::physical_route_demand::PhysicalSyntheticRouteDemandTrackGraphV0;
  static constexpr auto json = record<T>(
      "PhysicalSyntheticRouteDemandTrackGraphV0", field<&T::schema>("schema"), field<&T::producer>("producer"),
      field<&T::deterministic_seed>("deterministic_seed"),
      field<&T::pin_track_access_qualification_sha256>("pin_track_access_qualification_sha256"),
      field<&T::routing_layer_process_target_sha256>("routing_layer_process_target_sha256"),
      field<&T::track_via_process_target_sha256>("track_via_process_target_sha256"),
      field<&T::track_patterns>("track_patterns"), field<&T::via_edges>("via_edges"),
      field<&T::pin_demands>("pin_demands"));
};
