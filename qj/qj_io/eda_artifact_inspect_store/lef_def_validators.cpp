// The LEF and DEF semantic receipts are not taken on their word: the model
// they carry is written canonically again, re-read, its round trip re-run
// and recounted, and every count, digest and fixed property must agree.
#include "qj/qj_io/def_semantics/model.hpp"
#include "qj/qj_io/def_semantics/parser.hpp"
#include "qj/qj_io/def_semantics/round_trip.hpp"
#include "qj/qj_io/def_semantics/writer.hpp"
#include "qj/qj_io/eda_artifact_inspect_store/store.hpp"
#include "qj/qj_io/gds/validators.hpp"
#include "qj/qj_io/lef_def/def_inventory.hpp"
#include "qj/qj_io/lef_semantics/parser.hpp"
#include "qj/qj_io/lef_semantics/round_trip.hpp"
#include "qj/qj_io/lef_semantics/writer.hpp"

namespace qj_io::eda_artifact_inspect_store {
namespace {

namespace ins = eda_artifact_inspect;
using gds::exact_keys;

bool values_are(const ins::CountMap& c, std::initializer_list<std::pair<std::string_view, std::uint64_t>> expected) {
  for (const auto& [key, value] : expected) {
    auto it = c.find(std::string(key));
    if (it == c.end() || it->second != value) return false;
  }
  return true;
}

bool texts_are(const ins::PropertyMap& p,
               std::initializer_list<std::pair<std::string_view, std::string_view>> expected) {
  for (const auto& [key, value] : expected) {
    auto it = p.find(std::string(key));
    if (it == p.end() || it->second != value) return false;
  }
  return true;
}

}  // namespace

bool validate_lef_inventory(const ins::EdaArtifactNormalizedSummaryV1& s, std::string_view input_sha256) {
  if (!s.lef_semantics) return false;
  const auto& r = *s.lef_semantics;
  const auto& m = r.model;
  if (r.schema != lef_semantics::kLefRoundTripSchema || r.subset_id != lef_semantics::kLefSubsetId ||
      r.source_sha256 != input_sha256 || m.schema != lef_semantics::kLefModelSchema ||
      m.subset_id != lef_semantics::kLefSubsetId || !r.independently_verified)
    return false;
  auto v = lef_semantics::verify_lef_semantic_round_trip_v1(m);
  if (!v || v->semantic_sha256 != r.semantic_sha256 || v->canonical_lef_sha256 != r.canonical_lef_sha256 ||
      v->canonical_byte_length != r.canonical_byte_length ||
      v->independent_readback_sha256 != r.independent_readback_sha256 ||
      v->independently_verified != r.independently_verified)
    return false;
  auto text = lef_semantics::export_canonical_lef_subset_v1(m);
  if (!text) return false;
  auto reparsed = lef_semantics::parse_lef_semantic_subset_v1(*text);
  if (!reparsed || !(*reparsed == m)) return false;
  auto n = lef_semantics::lef_model_counts(m);
  if (!n) return false;
  const std::string units = std::to_string(m.database_units_per_micron);
  if (!exact_keys(s.counts, {"parsed_statement_count", "opaque_statement_count", "opaque_diagnostic_count",
                             "technology_statement_count", "macro_count", "pin_count", "layer_count", "via_count",
                             "site_count", "semantic_layer_count", "semantic_via_count", "semantic_site_count",
                             "semantic_macro_count", "semantic_pin_count", "semantic_port_count",
                             "semantic_rectangle_count", "canonical_byte_length"}))
    return false;
  if (!exact_keys(s.properties, {"subset", "semantic_authority", "input_encoding", "read_only", "write_supported",
                                 "export_supported", "drc_authority", "vendor_authority", "layout_ir_projection",
                                 "version", "database_units_per_micron", "semantic_subset", "semantic_sha256",
                                 "canonical_lef_sha256", "independent_readback_sha256", "canonical_round_trip"}))
    return false;
  return values_are(s.counts, {{"opaque_statement_count", 0},
                               {"opaque_diagnostic_count", 0},
                               {"macro_count", n->macros},
                               {"pin_count", n->pins},
                               {"layer_count", n->layers},
                               {"via_count", n->vias},
                               {"site_count", n->sites},
                               {"semantic_layer_count", n->layers},
                               {"semantic_via_count", n->vias},
                               {"semantic_site_count", n->sites},
                               {"semantic_macro_count", n->macros},
                               {"semantic_pin_count", n->pins},
                               {"semantic_port_count", n->ports},
                               {"semantic_rectangle_count", n->rectangles},
                               {"canonical_byte_length", r.canonical_byte_length}}) &&
         texts_are(s.properties, {{"subset", "lef_common_ascii_v1"},
                                  {"semantic_authority", "partial_bounded"},
                                  {"input_encoding", "ascii"},
                                  {"read_only", "true"},
                                  {"write_supported", "false"},
                                  {"export_supported", "false"},
                                  {"drc_authority", "false"},
                                  {"vendor_authority", "false"},
                                  {"layout_ir_projection", "not_performed"},
                                  {"version", m.version},
                                  {"database_units_per_micron", units},
                                  {"semantic_subset", lef_semantics::kLefSubsetId},
                                  {"semantic_sha256", r.semantic_sha256},
                                  {"canonical_lef_sha256", r.canonical_lef_sha256},
                                  {"independent_readback_sha256", r.independent_readback_sha256},
                                  {"canonical_round_trip", "verified"}});
}

bool validate_def_inventory(const ins::EdaArtifactNormalizedSummaryV1& s, std::string_view input_sha256) {
  if (!s.def_semantics) return false;
  const auto& r = *s.def_semantics;
  const auto& m = r.model;
  if (r.schema != def_semantics::kDefRoundTripSchema || r.subset_id != def_semantics::kDefSubsetId ||
      r.source_sha256 != input_sha256 || m.schema != def_semantics::kDefModelSchema ||
      m.subset_id != def_semantics::kDefSubsetId)
    return false;
  if (!s.name || *s.name != m.design) return false;
  if (!r.independently_verified) return false;
  auto v = def_semantics::verify_def_semantic_round_trip_v1(m);
  if (!v || v->semantic_sha256 != r.semantic_sha256 || v->canonical_def_sha256 != r.canonical_def_sha256 ||
      v->canonical_byte_length != r.canonical_byte_length ||
      v->independent_readback_sha256 != r.independent_readback_sha256 ||
      v->independently_verified != r.independently_verified)
    return false;
  auto text = def_semantics::export_canonical_def_subset_v1(m);
  if (!text) return false;
  auto inventory = lef_def::inspect_def_ascii(*text);
  if (!inventory) return false;
  auto parsed = inventory->counts.find("parsed_statement_count");
  if (parsed == inventory->counts.end()) return false;
  auto reparsed = def_semantics::parse_def_semantic_subset_v1(*text);
  if (!reparsed || !reparsed->equals(m)) return false;
  auto n = def_semantics::def_model_counts(m);
  if (!n) return false;
  const std::string units = std::to_string(m.database_units_per_micron);
  if (!exact_keys(s.counts,
                  {"parsed_statement_count", "opaque_statement_count", "opaque_diagnostic_count", "diearea_count",
                   "row_count", "component_count", "placed_component_count", "fixed_component_count", "pin_count",
                   "placed_pin_count", "net_count", "special_net_count", "via_count", "track_statement_count",
                   "track_line_count", "track_layer_reference_count", "connection_count", "route_clause_count",
                   "routed_point_count", "unambiguous_routed_segment_count", "ambiguous_routed_segment_count",
                   "semantic_row_count", "semantic_track_count", "semantic_via_count", "semantic_component_count",
                   "semantic_pin_count", "semantic_net_count", "semantic_special_net_count",
                   "semantic_connection_count", "semantic_route_count", "semantic_route_point_count",
                   "semantic_route_segment_count", "semantic_rectangle_count", "canonical_byte_length"}))
    return false;
  if (!exact_keys(s.properties, {"subset", "semantic_authority", "input_encoding", "read_only", "write_supported",
                                 "export_supported", "drc_authority", "vendor_authority", "layout_ir_projection",
                                 "routed_segment_authority", "version", "database_units_per_micron",
                                 "semantic_subset", "semantic_sha256", "canonical_def_sha256",
                                 "independent_readback_sha256", "canonical_round_trip"}))
    return false;
  return values_are(s.counts, {{"opaque_statement_count", 0},
                               {"opaque_diagnostic_count", 0},
                               {"parsed_statement_count", parsed->second},
                               {"ambiguous_routed_segment_count", 0},
                               {"diearea_count", 1},
                               {"row_count", n->rows},
                               {"component_count", n->components},
                               {"placed_component_count", n->placed_components},
                               {"fixed_component_count", n->fixed_components},
                               {"pin_count", n->pins},
                               {"placed_pin_count", n->placed_pins},
                               {"net_count", n->nets},
                               {"special_net_count", n->special_nets},
                               {"via_count", n->vias},
                               {"track_statement_count", n->tracks},
                               {"track_line_count", n->track_lines},
                               {"track_layer_reference_count", n->track_layer_references},
                               {"connection_count", n->connections},
                               {"route_clause_count", n->routes},
                               {"routed_point_count", n->route_points},
                               {"unambiguous_routed_segment_count", n->route_segments},
                               {"semantic_row_count", n->rows},
                               {"semantic_track_count", n->tracks},
                               {"semantic_via_count", n->vias},
                               {"semantic_component_count", n->components},
                               {"semantic_pin_count", n->pins},
                               {"semantic_net_count", n->nets},
                               {"semantic_special_net_count", n->special_nets},
                               {"semantic_connection_count", n->connections},
                               {"semantic_route_count", n->routes},
                               {"semantic_route_point_count", n->route_points},
                               {"semantic_route_segment_count", n->route_segments},
                               {"semantic_rectangle_count", n->rectangles},
                               {"canonical_byte_length", r.canonical_byte_length}}) &&
         texts_are(s.properties, {{"subset", "def_common_ascii_v1"},
                                  {"semantic_authority", "partial_bounded"},
                                  {"input_encoding", "ascii"},
                                  {"read_only", "true"},
                                  {"write_supported", "false"},
                                  {"export_supported", "false"},
                                  {"drc_authority", "false"},
                                  {"vendor_authority", "false"},
                                  {"layout_ir_projection", "not_performed"},
                                  {"routed_segment_authority", "unambiguous_manhattan_summary_only"},
                                  {"version", m.version},
                                  {"database_units_per_micron", units},
                                  {"semantic_subset", def_semantics::kDefSubsetId},
                                  {"semantic_sha256", r.semantic_sha256},
                                  {"canonical_def_sha256", r.canonical_def_sha256},
                                  {"independent_readback_sha256", r.independent_readback_sha256},
                                  {"canonical_round_trip", "verified"}});
}

}  // namespace qj_io::eda_artifact_inspect_store
