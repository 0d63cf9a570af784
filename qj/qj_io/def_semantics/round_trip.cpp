#include "qj/qj_io/def_semantics/round_trip.hpp"

#include "base/num/checked.hpp"
#include "qj/qj_io/def_semantics/parser.hpp"
#include "qj/qj_io/def_semantics/validation.hpp"
#include "qj/qj_io/def_semantics/writer.hpp"
#include "qj/qj_io/lef_def/def_inventory.hpp"

namespace qj_io::def_semantics {
namespace {

bool add_to(std::uint64_t& total, std::uint64_t n) {
  auto s = quor_base::num::add<std::uint64_t>(total, n);
  if (!s) return false;
  total = *s;
  return true;
}

bool placed(const std::optional<DefPlacementV1>& p) {
  return p && p->status != DefPlacementStatusV1::Unplaced;
}

// The readback agreement: every listed count present with the model's
// value, no notes, no opaque statements, the design's name.
bool readback_agrees(const IndependentDefReadbackV1& r, const DefSemanticModelV1& m) {
  if (r.summary_kind != "def_partial_semantic") return false;
  if (!r.name || *r.name != m.design) return false;
  if (!r.diagnostics.empty()) return false;
  auto counts = def_model_counts(m);
  if (!counts) return false;
  const DefModelCounts& c = *counts;
  const std::pair<std::string_view, std::uint64_t> expected[] = {
      {"opaque_statement_count", 0},
      {"opaque_diagnostic_count", 0},
      {"diearea_count", 1},
      {"row_count", c.rows},
      {"component_count", c.components},
      {"placed_component_count", c.placed_components},
      {"fixed_component_count", c.fixed_components},
      {"pin_count", c.pins},
      {"placed_pin_count", c.placed_pins},
      {"net_count", c.nets},
      {"special_net_count", c.special_nets},
      {"via_count", c.vias},
      {"track_statement_count", c.tracks},
      {"track_line_count", c.track_lines},
      {"track_layer_reference_count", c.track_layer_references},
      {"connection_count", c.connections},
      {"route_clause_count", c.routes},
      {"routed_point_count", c.route_points},
      {"unambiguous_routed_segment_count", c.route_segments},
      {"ambiguous_routed_segment_count", 0},
  };
  for (const auto& [key, value] : expected) {
    auto it = r.counts.find(std::string(key));
    if (it == r.counts.end() || it->second != value) return false;
  }
  auto version = r.properties.find("version");
  if (version == r.properties.end() || version->second != m.version) return false;
  auto units = r.properties.find("database_units_per_micron");
  return units != r.properties.end() && units->second == std::to_string(m.database_units_per_micron);
}

}  // namespace

std::optional<DefModelCounts> def_model_counts(const DefSemanticModelV1& m) {
  DefModelCounts c;
  c.rows = m.rows.size();
  c.tracks = m.tracks.size();
  for (const auto& t : m.tracks) {
    if (!add_to(c.track_lines, t.line_count) || !add_to(c.track_layer_references, t.layers.size())) return std::nullopt;
  }
  c.vias = m.vias.size();
  c.components = m.components.size();
  for (const auto& comp : m.components) {
    if (placed(comp.placement)) ++c.placed_components;
    if (comp.placement && comp.placement->status == DefPlacementStatusV1::Fixed) ++c.fixed_components;
  }
  c.pins = m.pins.size();
  for (const auto& p : m.pins) {
    if (placed(p.placement)) ++c.placed_pins;
  }
  c.nets = m.nets.size();
  c.special_nets = m.special_nets.size();
  for (const auto* list : {&m.nets, &m.special_nets}) {
    for (const auto& n : *list) {
      if (!add_to(c.connections, n.connections.size()) || !add_to(c.routes, n.routes.size())) return std::nullopt;
      for (const auto& r : n.routes) {
        if (r.points.empty()) return std::nullopt;
        if (!add_to(c.route_points, r.points.size()) || !add_to(c.route_segments, r.points.size() - 1))
          return std::nullopt;
      }
    }
  }
  for (const auto& v : m.vias) {
    if (!add_to(c.rectangles, v.rectangles.size())) return std::nullopt;
  }
  for (const auto& p : m.pins) {
    if (!add_to(c.rectangles, p.rectangles.size())) return std::nullopt;
  }
  return c;
}

IndependentDefReadbackV1 independent_readback(const lef_def::SemanticSubsetInspection& inventory) {
  IndependentDefReadbackV1 r;
  r.summary_kind = inventory.summary_kind;
  r.name = inventory.name;
  r.counts = inventory.counts;
  r.properties = inventory.properties;
  r.diagnostics.reserve(inventory.diagnostics.size());
  for (const auto& d : inventory.diagnostics)
    r.diagnostics.push_back(IndependentDiagnosticV1{d.code, d.message, d.line, d.column});
  return r;
}

DefResult<DefSemanticCanonicalVerificationV1> verify_def_semantic_round_trip_v1(const DefSemanticModelV1& model) {
  auto canonical = canonical_model(model);
  if (!canonical) return std::unexpected(std::move(canonical.error()));
  auto text = export_canonical_def_subset_v1(*canonical);
  if (!text) return std::unexpected(std::move(text.error()));
  auto reparsed = parse_def_semantic_subset_v1(*text);
  if (!reparsed) return std::unexpected(std::move(reparsed.error()));
  if (!reparsed->equals(*canonical))
    return std::unexpected(DefSemanticError::of(DefSemanticErrorKind::ReparseMismatch));
  auto inventory = lef_def::inspect_def_ascii(*text);
  if (!inventory) return std::unexpected(parse_inventory_error(std::move(inventory.error())));
  IndependentDefReadbackV1 readback = independent_readback(*inventory);
  if (!readback_agrees(readback, *canonical))
    return std::unexpected(DefSemanticError::of(DefSemanticErrorKind::IndependentReadbackMismatch));
  auto digest = semantic_sha256(*canonical);
  if (!digest) return std::unexpected(std::move(digest.error()));
  DefSemanticCanonicalVerificationV1 v;
  v.semantic_sha256 = std::move(*digest);
  v.canonical_def_sha256 = sha256_hex(*text);
  v.independent_readback_sha256 = sha256_hex(independent_readback_json(readback));
  v.canonical_byte_length = text->size();
  v.independently_verified = true;
  return v;
}

DefResult<DefSemanticRoundTripV1> parse_and_verify_def_semantic_subset_v1(quor_base::ByteView bytes) {
  auto model = parse_def_semantic_subset_v1(bytes);
  if (!model) return std::unexpected(std::move(model.error()));
  auto v = verify_def_semantic_round_trip_v1(*model);
  if (!v) return std::unexpected(std::move(v.error()));
  DefSemanticRoundTripV1 r;
  r.schema = std::string(kDefRoundTripSchema);
  r.subset_id = std::string(kDefSubsetId);
  r.source_sha256 = sha256_hex(bytes);
  r.semantic_sha256 = std::move(v->semantic_sha256);
  r.canonical_def_sha256 = std::move(v->canonical_def_sha256);
  r.canonical_byte_length = v->canonical_byte_length;
  r.independent_readback_sha256 = std::move(v->independent_readback_sha256);
  r.independently_verified = v->independently_verified;
  r.model = std::move(*model);
  return r;
}

}  // namespace qj_io::def_semantics
