// The target ladder: process target, routing-layer process target and track
// and via process target, each bound by identity to its library.
#include <array>
#include <limits>
#include <optional>
#include <unordered_set>

#include "base/num/checked.hpp"
#include "eda_artifacts/detail/preflight_common.hpp"
#include "eda_artifacts/physical_preflight.hpp"

namespace quor_eda_artifacts {

namespace {

using Error = PhysicalPreflightError;
using Kind = PhysicalPreflightErrorKind;
using detail::preflight_fail;

constexpr std::size_t kMaxRoutingLayers = 256;
constexpr std::uint32_t kMaxDbuPerMicron = 1000000;
constexpr std::uint32_t kMaxTracksPerPattern = std::uint32_t{1} << 20;
constexpr std::uint64_t kMaxTracks = std::uint64_t{1} << 24;
constexpr std::size_t kMaxViaRules = 255;

#define QUOR_PREFLIGHT_TRY(expr)         \
  do {                                   \
    if (auto r_ = (expr); !r_) return r_; \
  } while (0)

// The SHA-256 of a document's canonical bytes.
template <class Doc>
PreflightResult<std::string> identity_of(const Doc& doc) {
  auto bytes = doc.canonical_json_bytes();
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return hash_bytes(*bytes);
}

}  // namespace

// ----------------------------------------------------------- process target

quor_json::Result<PhysicalProcessTargetV0> PhysicalProcessTargetV0::read_json(quor_base::ByteView bytes) {
  return quor_json::read<PhysicalProcessTargetV0>(bytes);
}

PreflightResult<void> PhysicalProcessTargetV0::validate() const {
  if (schema != preflight_schema::kProcessTarget) return preflight_fail(Error::schema_mismatch("process_target", schema));
  if (!detail::is_identifier(target_id)) return preflight_fail(Kind::InvalidField, "process_target.target_id");
  if (!detail::is_digest(cell_library_sha256)) {
    return preflight_fail(Kind::InvalidSha256, "process_target.cell_library_sha256");
  }
  return {};
}

PreflightResult<void> PhysicalProcessTargetV0::validate_against_library(const PhysicalCellLibraryV0& library) const {
  QUOR_PREFLIGHT_TRY(validate());
  QUOR_PREFLIGHT_TRY(library.validate());
  auto identity = identity_of(library);
  if (!identity) return std::unexpected(std::move(identity.error()));
  if (*identity != cell_library_sha256) return preflight_fail(Kind::CellLibrarySha256Mismatch);
  return {};
}

PreflightResult<std::string> PhysicalProcessTargetV0::canonical_json_bytes() const {
  return detail::preflight_canonical_bytes(*this);
}

// ------------------------------------------------ routing-layer process target

quor_json::Result<PhysicalSyntheticRoutingLayerProcessTargetV0> PhysicalSyntheticRoutingLayerProcessTargetV0::read_json(
    quor_base::ByteView bytes) {
  return quor_json::read<PhysicalSyntheticRoutingLayerProcessTargetV0>(bytes);
}

const layout_ir::RoutingLayerV0* PhysicalSyntheticRoutingLayerProcessTargetV0::find_layer(std::string_view id) const {
  for (const auto& layer : routing_layers) {
    if (layer.id == id) return &layer;
  }
  return nullptr;
}

PreflightResult<void> PhysicalSyntheticRoutingLayerProcessTargetV0::validate() const {
  constexpr Kind K = Kind::InvalidRoutingLayerTarget;
  if (schema != preflight_schema::kRoutingLayerTarget) {
    return preflight_fail(Error::schema_mismatch("synthetic_routing_layer_process_target", schema));
  }
  QUOR_PREFLIGHT_TRY(base.validate());
  if (!detail::is_digest(io_pad_library_sha256)) {
    return preflight_fail(Kind::InvalidSha256, "synthetic_routing_layer_process_target.io_pad_library_sha256");
  }
  if (routing_layers.empty() || routing_layers.size() > kMaxRoutingLayers) {
    return preflight_fail(K, "routing_layers.count");
  }
  std::unordered_set<std::string_view> seen;
  seen.reserve(routing_layers.size());
  for (std::size_t i = 0; i < routing_layers.size(); ++i) {
    const auto& layer = routing_layers[i];
    if (!detail::is_identifier(layer.id)) {
      return preflight_fail(Kind::InvalidField, "synthetic_routing_layer_process_target.routing_layers.id");
    }
    if (layer.ordinal != i) return preflight_fail(K, "routing_layers.ordinal");
    if (!seen.insert(layer.id).second) return preflight_fail(K, "routing_layers.id");
    if (!detail::length_in_bound(layer.minimum_width_dbu) || !detail::length_in_bound(layer.minimum_spacing_dbu)) {
      return preflight_fail(K, "routing_layers.geometry");
    }
  }
  return {};
}

PreflightResult<void> PhysicalSyntheticRoutingLayerProcessTargetV0::validate_against_library(
    const PhysicalSyntheticIoPadCellLibraryV0& library) const {
  QUOR_PREFLIGHT_TRY(validate());
  QUOR_PREFLIGHT_TRY(library.validate());
  QUOR_PREFLIGHT_TRY(base.validate_against_library(library.base.base));
  auto identity = identity_of(library);
  if (!identity) return std::unexpected(std::move(identity.error()));
  if (*identity != io_pad_library_sha256) return preflight_fail(Kind::IoPadLibrarySha256Mismatch);
  return {};
}

PreflightResult<std::string> PhysicalSyntheticRoutingLayerProcessTargetV0::canonical_json_bytes() const {
  return detail::preflight_canonical_bytes(*this);
}

PreflightResult<std::string> PhysicalSyntheticRoutingLayerProcessTargetV0::content_sha256() const {
  return identity_of(*this);
}

// ---------------------------------------------------- track and via target

PreflightResult<void> validate_synthetic_via_geometry(const PhysicalSyntheticAdjacentViaRuleV0& rule,
                                                      std::uint64_t lower_minimum_width,
                                                      std::uint64_t upper_minimum_width) {
  constexpr Kind K = Kind::InvalidTrackViaTarget;
  const std::array<std::uint64_t, 8> sizes{rule.cut_width_dbu,         rule.cut_height_dbu,
                                           rule.cut_spacing_x_dbu,     rule.cut_spacing_y_dbu,
                                           rule.lower_enclosure_x_dbu, rule.lower_enclosure_y_dbu,
                                           rule.upper_enclosure_x_dbu, rule.upper_enclosure_y_dbu};
  for (std::uint64_t s : sizes) {
    if (!detail::length_in_bound(s)) return preflight_fail(K, "via_rules.geometry");
  }
  // Every size is at most 10^15, so none of these sums can overflow.
  if (rule.cut_width_dbu + rule.cut_spacing_x_dbu > detail::kLengthBound ||
      rule.cut_height_dbu + rule.cut_spacing_y_dbu > detail::kLengthBound) {
    return preflight_fail(K, "via_rules.geometry");
  }
  const std::uint64_t lower_x = rule.cut_width_dbu + 2 * rule.lower_enclosure_x_dbu;
  const std::uint64_t lower_y = rule.cut_height_dbu + 2 * rule.lower_enclosure_y_dbu;
  const std::uint64_t upper_x = rule.cut_width_dbu + 2 * rule.upper_enclosure_x_dbu;
  const std::uint64_t upper_y = rule.cut_height_dbu + 2 * rule.upper_enclosure_y_dbu;
  if (lower_x > detail::kLengthBound || lower_y > detail::kLengthBound || upper_x > detail::kLengthBound ||
      upper_y > detail::kLengthBound) {
    return preflight_fail(K, "via_rules.geometry");
  }
  if (lower_x < lower_minimum_width || lower_y < lower_minimum_width || upper_x < upper_minimum_width ||
      upper_y < upper_minimum_width) {
    return preflight_fail(K, "via_rules.minimum_width");
  }
  return {};
}

quor_json::Result<PhysicalSyntheticTrackViaProcessTargetV0> PhysicalSyntheticTrackViaProcessTargetV0::read_json(
    quor_base::ByteView bytes) {
  return quor_json::read<PhysicalSyntheticTrackViaProcessTargetV0>(bytes);
}

PreflightResult<void> PhysicalSyntheticTrackViaProcessTargetV0::validate() const {
  constexpr Kind K = Kind::InvalidTrackViaTarget;
  if (schema != preflight_schema::kTrackViaTarget) {
    return preflight_fail(Error::schema_mismatch("synthetic_track_via_process_target", schema));
  }
  QUOR_PREFLIGHT_TRY(base.validate());
  if (!detail::is_digest(standard_cell_pin_access_library_sha256)) {
    return preflight_fail(Kind::InvalidSha256,
                          "synthetic_track_via_process_target.standard_cell_pin_access_library_sha256");
  }
  if (dbu_per_micron < 1 || dbu_per_micron > kMaxDbuPerMicron) return preflight_fail(K, "dbu_per_micron");
  const auto& layers = base.routing_layers;
  if (track_patterns.size() != layers.size()) return preflight_fail(K, "track_patterns.count");
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < track_patterns.size(); ++i) {
    const auto& p = track_patterns[i];
    const auto& layer = layers[i];
    if (!detail::is_identifier(p.layer_id)) {
      return preflight_fail(Kind::InvalidField, "synthetic_track_via_process_target.track_patterns.layer_id");
    }
    if (p.layer_id != layer.id) return preflight_fail(K, "track_patterns.layer_order");
    if (!detail::within_bound(p.origin_dbu) || !detail::length_in_bound(p.pitch_dbu) || p.count < 1 ||
        p.count > kMaxTracksPerPattern) {
      return preflight_fail(K, "track_patterns.geometry");
    }
    const auto minimum_pitch = quor_base::num::add(layer.minimum_width_dbu, layer.minimum_spacing_dbu);
    if (!minimum_pitch || *minimum_pitch > detail::kLengthBound) return preflight_fail(K, "track_patterns.geometry");
    if (p.pitch_dbu < *minimum_pitch) return preflight_fail(K, "track_patterns.minimum_pitch");
    if (total + p.count > kMaxTracks) return preflight_fail(K, "track_patterns.total_count");
    total += p.count;
    const auto span = quor_base::num::mul<std::uint64_t>(p.pitch_dbu, p.count - 1);
    if (!span || *span > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return preflight_fail(K, "track_patterns.geometry");
    }
    const auto last = quor_base::num::add<std::int64_t>(p.origin_dbu, static_cast<std::int64_t>(*span));
    if (!last || !detail::within_bound(*last)) return preflight_fail(K, "track_patterns.geometry");
  }
  if (via_rules.size() > kMaxViaRules || via_rules.size() > track_patterns.size() - 1) {
    return preflight_fail(K, "via_rules.count");
  }
  std::unordered_set<std::string_view> ids;
  ids.reserve(via_rules.size());
  std::optional<std::size_t> previous_lower;
  for (const auto& rule : via_rules) {
    if (!detail::is_identifier(rule.id)) {
      return preflight_fail(Kind::InvalidField, "synthetic_track_via_process_target.via_rules.id");
    }
    if (!detail::is_identifier(rule.lower_layer_id)) {
      return preflight_fail(Kind::InvalidField, "synthetic_track_via_process_target.via_rules.lower_layer_id");
    }
    if (!detail::is_identifier(rule.upper_layer_id)) {
      return preflight_fail(Kind::InvalidField, "synthetic_track_via_process_target.via_rules.upper_layer_id");
    }
    if (!ids.insert(rule.id).second) return preflight_fail(K, "via_rules.id");
    const auto* lower = base.find_layer(rule.lower_layer_id);
    if (lower == nullptr) return preflight_fail(K, "via_rules.layers");
    const auto l = static_cast<std::size_t>(lower - layers.data());
    if (l + 1 >= layers.size() || layers[l + 1].id != rule.upper_layer_id) {
      return preflight_fail(K, "via_rules.adjacency");
    }
    if (previous_lower && *previous_lower >= l) return preflight_fail(K, "via_rules.order");
    previous_lower = l;
    QUOR_PREFLIGHT_TRY(
        validate_synthetic_via_geometry(rule, layers[l].minimum_width_dbu, layers[l + 1].minimum_width_dbu));
  }
  return {};
}

PreflightResult<void> PhysicalSyntheticTrackViaProcessTargetV0::validate_against_library_and_constraints(
    const PhysicalSyntheticStandardCellPinAccessLibraryV0& library,
    const PhysicalSyntheticIoPadPlacementConstraintsV0& constraints) const {
  QUOR_PREFLIGHT_TRY(validate());
  QUOR_PREFLIGHT_TRY(library.validate_against_constraints_and_process_target(constraints, base));
  auto identity = identity_of(library);
  if (!identity) return std::unexpected(std::move(identity.error()));
  if (*identity != standard_cell_pin_access_library_sha256) {
    return preflight_fail(Kind::PinAccessLibrarySha256Mismatch);
  }
  if (dbu_per_micron != constraints.fixed_floorplan().dbu_per_micron) {
    return preflight_fail(Kind::InvalidTrackViaTarget, "dbu_per_micron_binding");
  }
  return {};
}

PreflightResult<std::string> PhysicalSyntheticTrackViaProcessTargetV0::canonical_json_bytes() const {
  return detail::preflight_canonical_bytes(*this);
}

}  // namespace quor_eda_artifacts
