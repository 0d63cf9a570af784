// The pin-track access qualification: exact track alignment, the
// producer, the document's own rules and its agreement with both inputs.
#include "eda_artifacts/physical_pin_track_access.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "base/num/checked.hpp"
#include "eda_artifacts/detail/physical_rules.hpp"

namespace quor_eda_artifacts {

namespace {

using Error = PhysicalPinTrackAccessQualificationError;
using Kind = PhysicalPinTrackAccessQualificationErrorKind;
using Doc = PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0;
using Pattern = PhysicalQualifiedRoutingTrackPatternV0;
using PlacedPinAccess = PhysicalSyntheticPlacedStandardCellPinAccessV0;
using TrackVia = PhysicalSyntheticTrackViaProcessTargetV0;
using layout_ir::RoutingDirectionV0;

constexpr std::size_t kMaxPatterns = 256;
constexpr std::uint32_t kMaxTracks = std::uint32_t{1} << 20;
constexpr std::size_t kMaxInstances = 4096;
constexpr std::size_t kMaxPinsPerInstance = 4;
constexpr std::uint64_t kMaxPins = 16384;

std::unexpected<Error> fail(Kind kind, std::string_view text = {}) {
  return std::unexpected(Error{kind, std::string(text), std::nullopt, std::nullopt});
}
std::unexpected<Error> fail_placed(PhysicalPlacedPinAccessError e) {
  return std::unexpected(Error{Kind::PlacedPinAccess, {}, std::move(e), std::nullopt});
}
std::unexpected<Error> fail_preflight(PhysicalPreflightError e) {
  return std::unexpected(Error{Kind::Preflight, {}, std::nullopt, std::move(e)});
}

// The coordinate across the layer's preferred direction.
std::int64_t across(RoutingDirectionV0 direction, const layout_ir::DbuPointV0& p) {
  return direction == RoutingDirectionV0::Horizontal ? p.y : p.x;
}

// Origin, pitch and count within their limits, and the last track
// computable within the coordinate bound.
std::expected<void, Error> check_pattern(const Pattern& p) {
  if (!detail::within_bound(p.origin_dbu) || !detail::length_in_bound(p.pitch_dbu) || p.count < 1 ||
      p.count > kMaxTracks) {
    return fail(Kind::InvalidTrackPattern);
  }
  const auto span = quor_base::num::mul<std::uint64_t>(p.pitch_dbu, p.count - 1);
  if (!span || *span > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return fail(Kind::ArithmeticOverflow);
  }
  const auto last = quor_base::num::add<std::int64_t>(p.origin_dbu, static_cast<std::int64_t>(*span));
  if (!last || !detail::within_bound(*last)) return fail(Kind::ArithmeticOverflow);
  return {};
}

const Pattern* find_pattern(const std::vector<Pattern>& patterns, std::string_view layer_id) {
  for (const auto& p : patterns) {
    if (p.layer_id == layer_id) return &p;
  }
  return nullptr;
}

template <class D>
std::expected<std::string, Error> identity_placed(const D& doc) {
  auto bytes = doc.canonical_json_bytes();
  if (!bytes) return fail_placed(std::move(bytes.error()));
  return hash_bytes(*bytes);
}
template <class D>
std::expected<std::string, Error> identity_preflight(const D& doc) {
  auto bytes = doc.canonical_json_bytes();
  if (!bytes) return fail_preflight(std::move(bytes.error()));
  return hash_bytes(*bytes);
}

}  // namespace

std::string Error::message() const {
  std::string out(quor_base::enum_name(kind));
  if (placed_pin_access) return out + "(" + placed_pin_access->message() + ")";
  if (preflight) return out + "(" + preflight->message() + ")";
  if (!text.empty()) out += "(" + text + ")";
  return out;
}

std::expected<std::uint32_t, Error> exact_track_ordinal(const Pattern& pattern, std::int64_t coordinate) {
  if (auto v = check_pattern(pattern); !v) return std::unexpected(std::move(v.error()));
  const auto offset = quor_base::num::sub(coordinate, pattern.origin_dbu);
  if (!offset || *offset < 0) return fail(Kind::TrackAlignmentMismatch);
  const auto u = static_cast<std::uint64_t>(*offset);
  const std::uint64_t q = u / pattern.pitch_dbu;
  if (u % pattern.pitch_dbu != 0 || q >= pattern.count) return fail(Kind::TrackAlignmentMismatch);
  const auto product = quor_base::num::mul<std::uint64_t>(pattern.pitch_dbu, q);
  if (!product || *product > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return fail(Kind::ArithmeticOverflow);
  }
  const auto track = quor_base::num::add<std::int64_t>(pattern.origin_dbu, static_cast<std::int64_t>(*product));
  if (!track) return fail(Kind::ArithmeticOverflow);
  if (*track != coordinate) return fail(Kind::TrackAlignmentMismatch);
  return static_cast<std::uint32_t>(q);
}

quor_json::Result<Doc> Doc::read_json(quor_base::ByteView bytes) { return quor_json::read<Doc>(bytes); }

std::expected<void, Error> Doc::validate() const {
  if (schema != kPhysicalPinTrackAccessSchemaV0) return fail(Kind::SchemaMismatch, schema);
  if (!detail::is_identifier(producer.id)) return fail(Kind::InvalidField, "producer.id");
  if (!detail::is_identifier(producer.version)) return fail(Kind::InvalidField, "producer.version");
  if (!detail::is_identifier(producer.algorithm_id)) return fail(Kind::InvalidField, "producer.algorithm_id");
  if (!detail::is_identifier(producer.algorithm_version)) {
    return fail(Kind::InvalidField, "producer.algorithm_version");
  }
  if (!detail::is_digest(placed_pin_access_sha256)) return fail(Kind::InvalidSha256, "placed_pin_access_sha256");
  if (!detail::is_digest(routing_layer_process_target_sha256)) {
    return fail(Kind::InvalidSha256, "routing_layer_process_target_sha256");
  }
  if (!detail::is_digest(track_via_process_target_sha256)) {
    return fail(Kind::InvalidSha256, "track_via_process_target_sha256");
  }
  if (track_patterns.empty() || track_patterns.size() > kMaxPatterns) return fail(Kind::InvalidTrackPatternCount);
  std::unordered_set<std::string_view> layers;
  layers.reserve(track_patterns.size());
  for (std::size_t i = 0; i < track_patterns.size(); ++i) {
    const auto& p = track_patterns[i];
    if (!detail::is_identifier(p.layer_id)) return fail(Kind::InvalidField, "track_patterns.layer_id");
    if (p.layer_ordinal != i) return fail(Kind::TrackPatternOrdinalMismatch);
    if (!layers.insert(p.layer_id).second) return fail(Kind::DuplicateTrackPatternLayer);
    if (auto v = check_pattern(p); !v) return v;
  }
  if (instances.empty() || instances.size() > kMaxInstances) return fail(Kind::InvalidInstanceCount);
  std::uint64_t total = 0;
  std::unordered_set<std::string_view> names;
  for (std::size_t i = 0; i < instances.size(); ++i) {
    const auto& inst = instances[i];
    if (inst.logic_cell != i) return fail(Kind::InstanceOrderMismatch);
    if (!detail::is_identifier(inst.master_id)) return fail(Kind::InvalidField, "instances.master_id");
    if (inst.pins.empty() || inst.pins.size() > kMaxPinsPerInstance) return fail(Kind::InvalidPinCount);
    total += inst.pins.size();
    if (total > kMaxPins) return fail(Kind::InvalidPinCount);
    names.clear();
    for (std::size_t j = 0; j < inst.pins.size(); ++j) {
      const auto& pin = inst.pins[j];
      if (j > 0 && !(inst.pins[j - 1].logic_pin < pin.logic_pin)) return fail(Kind::UnsortedPins);
      if (!detail::is_identifier(pin.pin_name)) return fail(Kind::InvalidField, "instances.pins.pin_name");
      if (!detail::is_identifier(pin.layer_id)) return fail(Kind::InvalidField, "instances.pins.layer_id");
      if (!names.insert(pin.pin_name).second) return fail(Kind::DuplicatePinName);
      const Pattern* pattern = find_pattern(track_patterns, pin.layer_id);
      if (pattern == nullptr) return fail(Kind::MissingTrackPattern);
      if (pin.preferred_direction != pattern->preferred_direction) return fail(Kind::PreferredDirectionMismatch);
      if (pin.track_coordinate_dbu != across(pattern->preferred_direction, pin.access_point)) {
        return fail(Kind::TrackAlignmentMismatch);
      }
      auto ordinal = exact_track_ordinal(*pattern, pin.track_coordinate_dbu);
      if (!ordinal) return std::unexpected(std::move(ordinal.error()));
      if (*ordinal != pin.track_ordinal) return fail(Kind::TrackAlignmentMismatch);
    }
  }
  return {};
}

std::expected<void, Error> Doc::validate_against_placed_pin_access(const PlacedPinAccess& a) const {
  if (auto v = validate(); !v) return v;
  if (auto v = a.validate(); !v) return fail_placed(std::move(v.error()));
  auto identity = identity_placed(a);
  if (!identity) return std::unexpected(std::move(identity.error()));
  if (*identity != placed_pin_access_sha256) return fail(Kind::InputMismatch);
  if (deterministic_seed != a.deterministic_seed) return fail(Kind::InputMismatch);
  if (instances.size() != a.instances.size()) return fail(Kind::InputMismatch);
  for (std::size_t i = 0; i < instances.size(); ++i) {
    const auto& mine = instances[i];
    const auto& theirs = a.instances[i];
    if (mine.logic_cell != theirs.logic_cell || mine.master_id != theirs.master_id ||
        mine.pins.size() != theirs.pins.size()) {
      return fail(Kind::InputMismatch);
    }
    for (std::size_t j = 0; j < mine.pins.size(); ++j) {
      const auto& p = mine.pins[j];
      const auto& q = theirs.pins[j];
      if (p.logic_pin != q.logic_pin || p.pin_name != q.pin_name || p.layer_id != q.layer_id ||
          p.access_point != q.access_point) {
        return fail(Kind::InputMismatch);
      }
    }
  }
  return {};
}

std::expected<void, Error> Doc::validate_against_inputs(const PlacedPinAccess& a, const TrackVia& t) const {
  if (auto v = validate_against_placed_pin_access(a); !v) return v;
  if (auto v = t.validate(); !v) return fail_preflight(std::move(v.error()));
  auto base_identity = identity_preflight(t.base);
  if (!base_identity) return std::unexpected(std::move(base_identity.error()));
  if (*base_identity != routing_layer_process_target_sha256) return fail(Kind::InputMismatch);
  auto identity = identity_preflight(t);
  if (!identity) return std::unexpected(std::move(identity.error()));
  if (*identity != track_via_process_target_sha256 || a.process_target_sha256 != routing_layer_process_target_sha256) {
    return fail(Kind::InputMismatch);
  }
  if (a.source_library_sha256 != t.standard_cell_pin_access_library_sha256) return fail(Kind::InputMismatch);
  if (track_patterns.size() != t.track_patterns.size()) return fail(Kind::InputMismatch);
  for (std::size_t i = 0; i < track_patterns.size(); ++i) {
    const auto& mine = track_patterns[i];
    // The target's validation pairs pattern i with routing layer i.
    if (i >= t.base.routing_layers.size()) return fail(Kind::InputMismatch);
    const auto& layer = t.base.routing_layers[i];
    const auto& theirs = t.track_patterns[i];
    if (mine.layer_id != layer.id || mine.layer_ordinal != layer.ordinal ||
        mine.preferred_direction != layer.preferred_direction || mine.layer_id != theirs.layer_id ||
        mine.origin_dbu != theirs.origin_dbu || mine.pitch_dbu != theirs.pitch_dbu || mine.count != theirs.count) {
      return fail(Kind::InputMismatch);
    }
  }
  return {};
}

std::expected<Doc, Error> Doc::qualify(const PlacedPinAccess& a, const TrackVia& t,
                                       PhysicalPinTrackAccessQualificationProducerV0 producer) {
  if (auto v = a.validate(); !v) return fail_placed(std::move(v.error()));
  if (auto v = t.validate(); !v) return fail_preflight(std::move(v.error()));
  Doc doc;
  const auto& layers = t.base.routing_layers;
  const std::size_t n = std::min(layers.size(), t.track_patterns.size());
  doc.track_patterns.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& p = t.track_patterns[i];
    doc.track_patterns.push_back(
        {layers[i].id, layers[i].ordinal, layers[i].preferred_direction, p.origin_dbu, p.pitch_dbu, p.count});
  }
  doc.instances.reserve(a.instances.size());
  for (const auto& inst : a.instances) {
    PhysicalPlacedStandardCellInstancePinTrackAccessV0 out{inst.logic_cell, inst.master_id, {}};
    out.pins.reserve(inst.pins.size());
    for (const auto& pin : inst.pins) {
      const Pattern* pattern = find_pattern(doc.track_patterns, pin.layer_id);
      if (pattern == nullptr) return fail(Kind::MissingTrackPattern);
      const std::int64_t v = across(pattern->preferred_direction, pin.access_point);
      auto ordinal = exact_track_ordinal(*pattern, v);
      if (!ordinal) return std::unexpected(std::move(ordinal.error()));
      out.pins.push_back(
          {pin.logic_pin, pin.pin_name, pin.layer_id, pattern->preferred_direction, pin.access_point, *ordinal, v});
    }
    doc.instances.push_back(std::move(out));
  }
  doc.schema = std::string(kPhysicalPinTrackAccessSchemaV0);
  auto placed = identity_placed(a);
  if (!placed) return std::unexpected(std::move(placed.error()));
  doc.placed_pin_access_sha256 = std::move(*placed);
  doc.deterministic_seed = a.deterministic_seed;
  auto base_identity = identity_preflight(t.base);
  if (!base_identity) return std::unexpected(std::move(base_identity.error()));
  auto identity = identity_preflight(t);
  if (!identity) return std::unexpected(std::move(identity.error()));
  doc.routing_layer_process_target_sha256 = std::move(*base_identity);
  doc.track_via_process_target_sha256 = std::move(*identity);
  doc.producer = std::move(producer);
  if (auto v = doc.validate_against_inputs(a, t); !v) return std::unexpected(std::move(v.error()));
  return doc;
}

std::expected<std::string, Error> Doc::canonical_json_bytes() const {
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::to_compact(*this);
}

std::expected<std::string, Error> Doc::content_sha256() const {
  auto bytes = canonical_json_bytes();
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return hash_bytes(*bytes);
}

}  // namespace quor_eda_artifacts
