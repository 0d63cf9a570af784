// The route demand track graph: projection from the qualification and the
// process target, the document's own rules in their fixed order, and its
// agreement with both inputs.
#include "eda_artifacts/physical_route_demand.hpp"

#include <limits>
#include <unordered_set>

#include "base/num/checked.hpp"
#include "eda_artifacts/content_identity.hpp"
#include "eda_artifacts/detail/physical_rules.hpp"

namespace quor_eda_artifacts::physical_route_demand {

namespace {

using Error = PhysicalRouteDemandTrackGraphError;
using Kind = PhysicalRouteDemandTrackGraphErrorKind;
using Doc = PhysicalSyntheticRouteDemandTrackGraphV0;
using Pattern = PhysicalQualifiedRoutingTrackPatternV0;
using layout_ir::RoutingDirectionV0;

constexpr std::size_t kMaxPatterns = 256;
constexpr std::uint32_t kMaxTracksPerPattern = std::uint32_t{1} << 20;
constexpr std::uint64_t kMaxTracks = std::uint64_t{1} << 24;
constexpr std::size_t kMaxViaEdges = 255;
constexpr std::size_t kMaxPinDemands = 16384;

std::unexpected<Error> fail(Kind kind, std::string_view text = {}) {
  return std::unexpected(Error{kind, std::string(text), std::nullopt, std::nullopt});
}
std::unexpected<Error> fail_qualification(PhysicalPinTrackAccessQualificationError e) {
  return std::unexpected(Error{Kind::PinTrackAccessQualification, {}, std::move(e), std::nullopt});
}
std::unexpected<Error> fail_preflight(PhysicalPreflightError e) {
  return std::unexpected(Error{Kind::Preflight, {}, std::nullopt, std::move(e)});
}

// origin + pitch * k, with overflow detection, within the coordinate bound.
std::optional<std::int64_t> track_coordinate(const Pattern& p, std::uint64_t k) {
  const auto span = quor_base::num::mul<std::uint64_t>(p.pitch_dbu, k);
  if (!span || *span > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  const auto v = quor_base::num::add<std::int64_t>(p.origin_dbu, static_cast<std::int64_t>(*span));
  if (!v || !detail::within_bound(*v)) return std::nullopt;
  return v;
}

RouteDemandResult<std::string> target_identity(const auto& target) {
  auto bytes = target.canonical_json_bytes();
  if (!bytes) return fail_preflight(std::move(bytes.error()));
  return hash_bytes(*bytes);
}

RouteDemandResult<std::string> qualification_identity(const Qualification& q) {
  auto identity = q.content_sha256();
  if (!identity) return fail_qualification(std::move(identity.error()));
  return std::move(*identity);
}

// The position of the first routing layer named `id`, as a 16-bit ordinal.
RouteDemandResult<std::uint16_t> layer_position(const std::vector<layout_ir::RoutingLayerV0>& layers,
                                                std::string_view id) {
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].id == id) {
      if (i > std::numeric_limits<std::uint16_t>::max()) return fail(Kind::InputMismatch);
      return static_cast<std::uint16_t>(i);
    }
  }
  return fail(Kind::InputMismatch);
}

RouteDemandResult<void> validate_track_patterns(const std::vector<Pattern>& patterns) {
  if (patterns.empty() || patterns.size() > kMaxPatterns) return fail(Kind::TrackPatternCountOutOfRange);
  std::unordered_set<std::string_view> layers;
  layers.reserve(patterns.size());
  std::uint64_t tracks = 0;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const auto& p = patterns[i];
    if (!detail::is_identifier(p.layer_id)) return fail(Kind::InvalidIdentifier, "track_patterns.layer_id");
    if (p.layer_ordinal != i) return fail(Kind::TrackPatternOrdinalMismatch);
    if (!layers.insert(p.layer_id).second) return fail(Kind::DuplicateTrackPatternLayer);
    if (!detail::within_bound(p.origin_dbu) || !detail::length_in_bound(p.pitch_dbu) || p.count < 1 ||
        p.count > kMaxTracksPerPattern) {
      return fail(Kind::TrackPatternOutOfRange);
    }
    tracks += p.count;
    if (tracks > kMaxTracks) return fail(Kind::TrackPatternOutOfRange);
    if (!track_coordinate(p, p.count - 1)) return fail(Kind::ArithmeticOverflow);
  }
  return {};
}

RouteDemandResult<void> validate_via_edges(const Doc& doc) {
  const auto& patterns = doc.track_patterns;
  if (doc.via_edges.size() > kMaxViaEdges || doc.via_edges.size() > patterns.size() - 1) {
    return fail(Kind::ViaEdgeCountOutOfRange);
  }
  std::unordered_set<std::string_view> rules;
  rules.reserve(doc.via_edges.size());
  for (std::size_t i = 0; i < doc.via_edges.size(); ++i) {
    const auto& e = doc.via_edges[i];
    if (!detail::is_identifier(e.via_rule_id)) return fail(Kind::InvalidIdentifier, "via_edges.via_rule_id");
    if (!detail::is_identifier(e.lower_layer_id)) return fail(Kind::InvalidIdentifier, "via_edges.lower_layer_id");
    if (!detail::is_identifier(e.upper_layer_id)) return fail(Kind::InvalidIdentifier, "via_edges.upper_layer_id");
    if (!rules.insert(e.via_rule_id).second) return fail(Kind::ViaEdgeNotCanonical);
    if (i > 0 && e.lower_layer_ordinal <= doc.via_edges[i - 1].lower_layer_ordinal) {
      return fail(Kind::ViaEdgeNotCanonical);
    }
    if (e.lower_layer_ordinal >= 65535) return fail(Kind::ViaEdgeLayerMismatch);
    if (e.lower_layer_ordinal >= patterns.size() || e.upper_layer_ordinal != e.lower_layer_ordinal + 1 ||
        patterns[e.lower_layer_ordinal].layer_id != e.lower_layer_id || e.upper_layer_ordinal >= patterns.size() ||
        patterns[e.upper_layer_ordinal].layer_id != e.upper_layer_id) {
      return fail(Kind::ViaEdgeLayerMismatch);
    }
  }
  return {};
}

RouteDemandResult<void> validate_pin_demands(const Doc& doc) {
  const auto& patterns = doc.track_patterns;
  if (doc.pin_demands.empty() || doc.pin_demands.size() > kMaxPinDemands) {
    return fail(Kind::PinDemandCountOutOfRange);
  }
  for (std::size_t k = 0; k < doc.pin_demands.size(); ++k) {
    const auto& d = doc.pin_demands[k];
    if (d.demand_ordinal != k) return fail(Kind::PinDemandNotCanonical);
    if (k > 0) {
      const auto& prev = doc.pin_demands[k - 1];
      const bool greater = d.logic_cell > prev.logic_cell ||
                           (d.logic_cell == prev.logic_cell && prev.logic_pin < d.logic_pin);
      if (!greater) return fail(Kind::PinDemandNotCanonical);
    }
    if (!detail::is_identifier(d.pin_name)) return fail(Kind::InvalidIdentifier, "pin_demands.pin_name");
    if (!detail::is_identifier(d.layer_id)) return fail(Kind::InvalidIdentifier, "pin_demands.layer_id");
    if (!detail::within_bound(d.access_point.x) || !detail::within_bound(d.access_point.y)) {
      return fail(Kind::PinDemandTrackMismatch);
    }
    if (d.layer_ordinal >= patterns.size() || patterns[d.layer_ordinal].layer_id != d.layer_id) {
      return fail(Kind::PinDemandTrackMismatch);
    }
    const auto& p = patterns[d.layer_ordinal];
    if (d.preferred_direction != p.preferred_direction) return fail(Kind::PinDemandTrackMismatch);
    if (d.track_ordinal >= p.count) return fail(Kind::PinDemandTrackMismatch);
    const std::int64_t across =
        p.preferred_direction == RoutingDirectionV0::Horizontal ? d.access_point.y : d.access_point.x;
    if (d.track_coordinate_dbu != across) return fail(Kind::PinDemandTrackMismatch);
    const auto expected = track_coordinate(p, d.track_ordinal);
    if (!expected) return fail(Kind::ArithmeticOverflow);
    if (d.track_coordinate_dbu != *expected) return fail(Kind::PinDemandTrackMismatch);
  }
  return {};
}

}  // namespace

std::string Error::message() const {
  std::string out(quor_base::enum_name(kind));
  if (qualification) return out + "(" + qualification->message() + ")";
  if (preflight) return out + "(" + preflight->message() + ")";
  if (!text.empty()) out += "(" + text + ")";
  return out;
}

quor_json::Result<Doc> Doc::read_json(quor_base::ByteView bytes) { return quor_json::read<Doc>(bytes); }

void Doc::write_json(quor_json::Sink& sink) const { quor_json::write_canonical(*this, sink); }
std::string Doc::write_json() const { return quor_json::to_compact(*this); }

RouteDemandResult<void> Doc::validate() const {
  if (schema != kRouteDemandTrackGraphSchemaV0) return fail(Kind::UnsupportedSchema, schema);
  if (!detail::is_identifier(producer.id)) return fail(Kind::InvalidIdentifier, "producer.id");
  if (!detail::is_identifier(producer.version)) return fail(Kind::InvalidIdentifier, "producer.version");
  if (!detail::is_identifier(producer.algorithm_id)) return fail(Kind::InvalidIdentifier, "producer.algorithm_id");
  if (!detail::is_identifier(producer.algorithm_version)) {
    return fail(Kind::InvalidIdentifier, "producer.algorithm_version");
  }
  if (!detail::is_digest(pin_track_access_qualification_sha256)) {
    return fail(Kind::InvalidSha256, "pin_track_access_qualification_sha256");
  }
  if (!detail::is_digest(routing_layer_process_target_sha256)) {
    return fail(Kind::InvalidSha256, "routing_layer_process_target_sha256");
  }
  if (!detail::is_digest(track_via_process_target_sha256)) {
    return fail(Kind::InvalidSha256, "track_via_process_target_sha256");
  }
  if (auto v = validate_track_patterns(track_patterns); !v) return v;
  if (auto v = validate_via_edges(*this); !v) return v;
  return validate_pin_demands(*this);
}

RouteDemandResult<void> validate_source_binding(const Qualification& q, const TrackViaTarget& t) {
  if (auto v = q.validate(); !v) return fail_qualification(std::move(v.error()));
  if (auto v = t.validate(); !v) return fail_preflight(std::move(v.error()));
  auto base_identity = target_identity(t.base);
  if (!base_identity) return std::unexpected(std::move(base_identity.error()));
  if (*base_identity != q.routing_layer_process_target_sha256) return fail(Kind::InputMismatch);
  auto identity = target_identity(t);
  if (!identity) return std::unexpected(std::move(identity.error()));
  if (*identity != q.track_via_process_target_sha256) return fail(Kind::InputMismatch);
  if (q.track_patterns.size() != t.track_patterns.size()) return fail(Kind::InputMismatch);
  for (std::size_t i = 0; i < q.track_patterns.size(); ++i) {
    const auto& mine = q.track_patterns[i];
    const auto& theirs = t.track_patterns[i];
    // The target's own validation pairs pattern i with routing layer i.
    if (i >= t.base.routing_layers.size()) return fail(Kind::InputMismatch);
    const auto& layer = t.base.routing_layers[i];
    if (mine.layer_id != layer.id || mine.layer_ordinal != layer.ordinal ||
        mine.preferred_direction != layer.preferred_direction || mine.layer_id != theirs.layer_id ||
        mine.origin_dbu != theirs.origin_dbu || mine.pitch_dbu != theirs.pitch_dbu || mine.count != theirs.count) {
      return fail(Kind::InputMismatch);
    }
  }
  return {};
}

RouteDemandResult<std::vector<PhysicalSyntheticTrackGraphViaEdgeV0>> expected_via_edges(const TrackViaTarget& t) {
  std::vector<PhysicalSyntheticTrackGraphViaEdgeV0> out;
  const auto& layers = t.base.routing_layers;
  for (const auto& rule : t.via_rules) {
    auto lower = layer_position(layers, rule.lower_layer_id);
    if (!lower) return std::unexpected(std::move(lower.error()));
    auto upper = layer_position(layers, rule.upper_layer_id);
    if (!upper) return std::unexpected(std::move(upper.error()));
    out.push_back({rule.id, rule.lower_layer_id, *lower, rule.upper_layer_id, *upper});
  }
  return out;
}

RouteDemandResult<std::vector<PhysicalSyntheticPinRouteDemandV0>> expected_pin_demands(const Qualification& q) {
  std::vector<PhysicalSyntheticPinRouteDemandV0> out;
  for (const auto& inst : q.instances) {
    for (const auto& pin : inst.pins) {
      const Pattern* pattern = nullptr;
      for (const auto& p : q.track_patterns) {
        if (p.layer_id == pin.layer_id) {
          pattern = &p;
          break;
        }
      }
      if (pattern == nullptr) return fail(Kind::InputMismatch);
      if (out.size() > std::numeric_limits<std::uint32_t>::max()) return fail(Kind::ArithmeticOverflow);
      out.push_back({static_cast<std::uint32_t>(out.size()), inst.logic_cell, pin.logic_pin, pin.pin_name,
                     pin.layer_id, pattern->layer_ordinal, pin.preferred_direction, pin.access_point,
                     pin.track_ordinal, pin.track_coordinate_dbu});
    }
  }
  return out;
}

RouteDemandResult<void> Doc::validate_against_inputs(const Qualification& q, const TrackViaTarget& t) const {
  if (auto v = validate(); !v) return v;
  if (auto v = validate_source_binding(q, t); !v) return v;
  if (deterministic_seed != q.deterministic_seed) return fail(Kind::InputMismatch);
  auto identity = qualification_identity(q);
  if (!identity) return std::unexpected(std::move(identity.error()));
  if (*identity != pin_track_access_qualification_sha256) return fail(Kind::InputMismatch);
  if (routing_layer_process_target_sha256 != q.routing_layer_process_target_sha256) return fail(Kind::InputMismatch);
  if (track_via_process_target_sha256 != q.track_via_process_target_sha256) return fail(Kind::InputMismatch);
  if (track_patterns != q.track_patterns) return fail(Kind::InputMismatch);
  auto vias = expected_via_edges(t);
  if (!vias) return std::unexpected(std::move(vias.error()));
  if (*vias != via_edges) return fail(Kind::InputMismatch);
  auto demands = expected_pin_demands(q);
  if (!demands) return std::unexpected(std::move(demands.error()));
  if (*demands != pin_demands) return fail(Kind::InputMismatch);
  return {};
}

RouteDemandResult<Doc> Doc::derive(const Qualification& q, const TrackViaTarget& t,
                                   PhysicalRouteDemandTrackGraphProducerV0 producer) {
  if (auto v = validate_source_binding(q, t); !v) return std::unexpected(std::move(v.error()));
  Doc doc;
  doc.schema = std::string(kRouteDemandTrackGraphSchemaV0);
  doc.deterministic_seed = q.deterministic_seed;
  auto identity = qualification_identity(q);
  if (!identity) return std::unexpected(std::move(identity.error()));
  doc.pin_track_access_qualification_sha256 = std::move(*identity);
  doc.routing_layer_process_target_sha256 = q.routing_layer_process_target_sha256;
  doc.track_via_process_target_sha256 = q.track_via_process_target_sha256;
  doc.track_patterns = q.track_patterns;
  auto vias = expected_via_edges(t);
  if (!vias) return std::unexpected(std::move(vias.error()));
  doc.via_edges = std::move(*vias);
  auto demands = expected_pin_demands(q);
  if (!demands) return std::unexpected(std::move(demands.error()));
  doc.pin_demands = std::move(*demands);
  doc.producer = std::move(producer);
  if (auto v = doc.validate_against_inputs(q, t); !v) return std::unexpected(std::move(v.error()));
  return doc;
}

RouteDemandResult<std::string> Doc::canonical_json_bytes() const {
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::to_compact(*this);
}

RouteDemandResult<std::string> Doc::content_sha256() const {
  // The canonical bytes, hashed while they are written.
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::content_sha256(*this);
}

}  // namespace quor_eda_artifacts::physical_route_demand
