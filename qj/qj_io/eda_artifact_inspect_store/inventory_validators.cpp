// Per-format inventory checks of the receipt store. The key-set checks, the
// GDS revisions, the SDC constraint set and the OASIS summary and model run
// here; the semantic revisions of LEF, DEF and Liberty are re-derived with
// their libraries in their own files. A receipt that cannot be re-derived is
// not accepted on its word.
#include <charconv>
#include <cmath>

#include "base/json/number.hpp"
#include "qj/qj_io/eda_artifact_inspect/inspect.hpp"
#include "qj/qj_io/eda_artifact_inspect_store/store.hpp"
#include "qj/qj_io/gds/validators.hpp"

namespace qj_io::eda_artifact_inspect_store {
namespace {

namespace ins = eda_artifact_inspect;
using Fmt = EdaArtifactInspectFormatV1;
using gds::exact_keys;

bool only_keys(const ins::PropertyMap& m, std::initializer_list<std::string_view> allowed) {
  for (const auto& [k, _] : m) {
    bool ok = false;
    for (auto a : allowed) ok = ok || a == k;
    if (!ok) return false;
  }
  return true;
}
bool has_all(const ins::PropertyMap& m, std::initializer_list<std::string_view> keys) {
  for (auto k : keys) {
    if (!m.contains(std::string(k))) return false;
  }
  return true;
}

bool transport_keys(const ins::CountMap& c, const ins::PropertyMap& p) {
  return exact_keys(c, {"provenance_entry_count"}) && exact_keys(p, {"artifact_id", "produced_by", "transport_only"}) &&
         p.at("transport_only") == "true";
}

bool sdc_legacy_keys(const ins::CountMap& c, const ins::PropertyMap& p) {
  return exact_keys(c, {"line_count", "comment_line_count", "opaque_command_line_count"}) &&
         exact_keys(p, {"support_status", "tcl_evaluation", "constraint_import"});
}

bool spef_keys(const ins::CountMap& c, const ins::PropertyMap& p) {
  return exact_keys(c, {"name_map_count", "port_count", "net_count", "connection_count", "capacitance_record_count",
                        "resistance_record_count"}) &&
         exact_keys(p, {"subset"});
}

bool kicad_keys(const ins::CountMap& c, const ins::PropertyMap& p) {
  if (!exact_keys(c, {"layer_count", "net_count", "footprint_count", "track_aggregate_count", "via_net_count",
                      "zone_count", "graphic_item_count", "parsed_node_count", "opaque_node_kind_count",
                      "opaque_node_total", "row_diagnostic_count"}))
    return false;
  auto it = p.find("subset");
  if (it == p.end() || it->second != "bounded_inventory") return false;
  return only_keys(p, {"subset", "generator", "format_version", "generator_version", "board_thickness_m"});
}

bool valid_legacy_gds_unit(std::string_view text) {
  double v = 0.0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  if (ec != std::errc() || ptr != text.data() + text.size()) return false;
  if (!std::isfinite(v) || !(v > 0.0)) return false;
  return quor_json::format_double(v, quor_json::FloatStyle::Plain) == text;
}

bool legacy_gds(const ins::CountMap& c, const ins::PropertyMap& p) {
  if (!exact_keys(c, {"structure_count", "element_count", "boundary_count", "path_count", "layer_count"})) return false;
  if (!exact_keys(p, {"subset", "user_unit_m", "database_unit_m"}) || p.at("subset") != "narrow_geometry") return false;
  if (!valid_legacy_gds_unit(p.at("user_unit_m")) || !valid_legacy_gds_unit(p.at("database_unit_m"))) return false;
  std::uint64_t s = c.at("structure_count"), e = c.at("element_count"), b = c.at("boundary_count"),
                pa = c.at("path_count"), l = c.at("layer_count");
  if (s < 1) return false;
  if (b > UINT64_MAX - pa || b + pa != e) return false;
  return l <= e;
}

bool legacy_liberty(const ins::CountMap& c, const ins::PropertyMap& p) {
  return exact_keys(c, {"direct_mapping_candidate_count"}) && exact_keys(p, {"subset"}) &&
         p.at("subset") == "direct_mapping_bounded";
}

bool legacy_lef(const ins::CountMap& c, const ins::PropertyMap& p) {
  return exact_keys(c, {"parsed_statement_count", "opaque_statement_count", "opaque_diagnostic_count",
                        "technology_statement_count", "macro_count", "pin_count", "layer_count", "via_count",
                        "site_count"}) &&
         has_all(p, {"subset", "semantic_authority", "input_encoding", "read_only", "write_supported",
                     "export_supported", "drc_authority", "vendor_authority", "layout_ir_projection"}) &&
         only_keys(p, {"subset", "semantic_authority", "input_encoding", "read_only", "write_supported",
                       "export_supported", "drc_authority", "vendor_authority", "layout_ir_projection", "version",
                       "database_units_per_micron"});
}

bool legacy_def(const ins::CountMap& c, const ins::PropertyMap& p) {
  return exact_keys(c, {"parsed_statement_count", "opaque_statement_count", "opaque_diagnostic_count",
                        "diearea_count", "component_count", "placed_component_count", "fixed_component_count",
                        "pin_count", "placed_pin_count", "net_count", "special_net_count", "via_count",
                        "track_statement_count", "track_line_count", "track_layer_reference_count",
                        "connection_count", "route_clause_count", "routed_point_count",
                        "unambiguous_routed_segment_count", "ambiguous_routed_segment_count"}) &&
         has_all(p, {"subset", "semantic_authority", "input_encoding", "read_only", "write_supported",
                     "export_supported", "drc_authority", "vendor_authority", "layout_ir_projection",
                     "routed_segment_authority"}) &&
         only_keys(p, {"subset", "semantic_authority", "input_encoding", "read_only", "write_supported",
                       "export_supported", "drc_authority", "vendor_authority", "layout_ir_projection",
                       "routed_segment_authority", "version", "database_units_per_micron"});
}

// The OASIS key sets; the values are judged by the OASIS library's checks.
bool oasis_keys(const ins::CountMap& c, const ins::PropertyMap& p) {
  if (!c.contains("framed_record_count") || !c.contains("name_table_offset_count")) return false;
  static constexpr std::string_view kCounts[] = {
      "body_record_count", "cblock_count", "cell_definition_count", "cell_name_count", "circle_record_count",
      "ctrapezoid_record_count", "extension_record_count", "framed_body_record_count", "framed_record_count",
      "geometry_record_count", "layer_name_count", "name_table_offset_count", "pad_record_count",
      "path_record_count", "placement_record_count", "placement_transform_record_count", "polygon_record_count",
      "property_name_count", "property_record_count", "property_string_count", "property_value_count",
      "rectangle_record_count", "repeated_property_record_count", "text_record_count", "text_string_count",
      "trapezoid_record_count", "xy_absolute_record_count", "xy_relative_record_count"};
  for (const auto& [k, _] : c) {
    bool ok = false;
    for (auto a : kCounts) ok = ok || a == k;
    if (!ok) return false;
  }
  static constexpr std::string_view kProps[] = {
      "subset", "magic", "version", "unit", "table_offsets", "end_record", "end_validation_scheme",
      "coordinate_mode", "record_framing", "inventory_coverage", "semantic_record_bodies", "placement_semantics",
      "text_semantics", "geometry_semantics", "decompression", "format_validation", "drc", "signoff",
      "write_export", "vendor_extensions"};
  for (auto k : kProps) {
    if (!p.contains(std::string(k))) return false;
  }
  for (const auto& [k, _] : p) {
    bool ok = k == "cell_inventory_sample";
    for (auto a : kProps) ok = ok || a == k;
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool validate_sdc_inventory(const ins::EdaArtifactNormalizedSummaryV1& s) {
  if (!s.sdc_constraints) return false;
  auto canonical = sdc::export_canonical_sdc_subset_v1(*s.sdc_constraints);
  if (!canonical) return false;
  if (!exact_keys(s.properties, {"subset", "time_unit", "canonical_sdc_sha256", "canonical_round_trip"})) return false;
  // The count map is compared whole: same keys, same values.
  if (s.counts != ins::sdc_constraint_counts(*s.sdc_constraints, canonical->size())) return false;
  const auto& p = s.properties;
  return p.at("subset") == sdc::kSubsetId && p.at("time_unit") == "decimal_ns_exact_to_fs" &&
         p.at("canonical_sdc_sha256") == sdc::sdc_subset_sha256(*canonical) && p.at("canonical_round_trip") == "verified";
}

bool validate_inventory_keys(const ins::EdaArtifactInspectResultV1& r) {
  const auto& s = r.normalized_summary;
  const auto& c = s.counts;
  const auto& p = s.properties;
  const std::string& v = r.parser.parser_version;
  switch (r.format) {
    case Fmt::SdcArtifact:
    case Fmt::DefArtifact:
      return transport_keys(c, p);
    case Fmt::Sdc:
      return validate_sdc_inventory(s);
    case Fmt::SdcLegacy:
      return sdc_legacy_keys(c, p);
    case Fmt::Liberty:
      if (s.liberty_semantics) return validate_liberty_inventory(s, r.input.sha256);
      return legacy_liberty(c, p);
    case Fmt::Spef:
      return spef_keys(c, p);
    case Fmt::Gds:
      if (v == "gds-boundary-path-r2") return gds::validate_gds_inspection_inventory_v2(s.name, c, p, r.input.byte_length);
      if (v == "gds-translation-sref-r3")
        return gds::validate_gds_inspection_inventory_v3(s.name, c, p, s.gds_hierarchy_references, r.input.byte_length);
      if (v == "gds-array-reference-r4" || v == "gds-identity-strans-r5")
        return gds::validate_gds_reference_inventory_receipt_v1(s.name, c, p, s.gds_reference_inventory,
                                                                r.input.byte_length, v == "gds-identity-strans-r5");
      if (v == "gds-raw-reference-transform-r6")
        return gds::validate_gds_inspection_inventory_v6(s.name, c, p, s.gds_reference_inventory,
                                                         s.gds_reference_transform_inventory, r.input.byte_length);
      return legacy_gds(c, p);
    case Fmt::Oasis:
      if (!oasis_keys(c, p) || !oasis_semantics::validate_oasis_summary_v1(s.name, c, p, s.oasis_semantics.has_value()))
        return false;
      return !s.oasis_semantics || oasis_semantics::validate_oasis_semantic_dto_v1(*s.oasis_semantics,
                                                                                   r.input.byte_length, s.name, c, p);
    case Fmt::Lef:
      if (s.lef_semantics) return validate_lef_inventory(s, r.input.sha256);
      return legacy_lef(c, p);
    case Fmt::Def:
      if (s.def_semantics) return validate_def_inventory(s, r.input.sha256);
      return legacy_def(c, p);
    case Fmt::KicadPcb:
      return kicad_keys(c, p);
  }
  return false;
}

}  // namespace qj_io::eda_artifact_inspect_store
