// The GDS path of the dispatch: the stream reader chooses the revision from
// what the stream holds; each revision has its own keys, fixed values,
// documents and primary remark, and its shared validator runs before a
// result is returned, so every printed GDS receipt is one the store accepts.
#include "qj/qj_io/eda_artifact_inspect/inspect.hpp"
#include "qj/qj_io/gds/inspection.hpp"

namespace qj_io::eda_artifact_inspect {
namespace {

constexpr std::string_view kLabel = "GDSII";
constexpr std::string_view kParseParser = "qj_io::gds::parse_gdsii_bytes";
constexpr std::string_view kInspectParser = "qj_io::gds::inspect_gdsii_bytes";
constexpr std::string_view kSource = "qj/qj_io/gds";
using Level = EdaArtifactSemanticAuthorityLevelV1;

struct Revision {
  std::string_view parser_id;
  std::string_view version;
  Level level;
  std::string_view code;
  std::string_view message;
  std::string_view subset;
  std::string_view refusal;
};

constexpr Revision kR2{kParseParser, "gds-boundary-path-r2", Level::None, "gds_narrow_subset",
                       "Strict bounded GDSII record-state inspection for the existing BOUNDARY/PATH subset only; SREF, "
                       "AREF, TEXT, BOX, NODE, hierarchy reconstruction, general GDSII conformance, OASIS, write, "
                       "export, and signoff authority remain unavailable.",
                       "strict_boundary_path", "strict bounded GDS inventory failed shared validation"};
constexpr Revision kR3{kInspectParser, "gds-translation-sref-r3", Level::PartialBounded,
                       "gds_translation_sref_subset",
                       "Strict bounded BOUNDARY/PATH plus identity translation-only SREF graph inventory; hierarchy "
                       "expansion, AREF, STRANS, MAG, ANGLE, TEXT, BOX, NODE, general GDSII conformance, LayoutIR "
                       "projection, write, export, DRC, and signoff remain unavailable.",
                       "strict_boundary_path_translation_sref",
                       "bounded GDS translation hierarchy failed shared validation"};
constexpr Revision kR4{kInspectParser, "gds-array-reference-r4", Level::PartialBounded,
                       "gds_raw_reference_inventory_subset",
                       "Strict bounded BOUNDARY/PATH plus raw SREF/AREF graph inventory; array-coordinate "
                       "interpolation, hierarchy expansion, STRANS, MAG, ANGLE, TEXT, BOX, NODE, general GDSII "
                       "conformance, LayoutIR projection, write, export, DRC, and signoff remain unavailable.",
                       "strict_boundary_path_raw_sref_aref_inventory",
                       "bounded GDS raw reference inventory failed shared validation"};
constexpr Revision kR5{kInspectParser, "gds-identity-strans-r5", Level::PartialBounded,
                       "gds_identity_strans_inventory_subset",
                       "Strict bounded BOUNDARY/PATH plus raw SREF/AREF graph inventory with optional identity-only "
                       "STRANS records; coordinate transformation, array-coordinate interpolation, hierarchy "
                       "expansion, MAG, ANGLE, TEXT, BOX, NODE, general GDSII conformance, LayoutIR projection, write, "
                       "export, DRC, and signoff remain unavailable.",
                       "strict_boundary_path_raw_sref_aref_identity_strans_inventory",
                       "bounded GDS identity STRANS inventory failed shared validation"};
constexpr Revision kR6{kInspectParser, "gds-raw-reference-transform-r6", Level::PartialBounded,
                       "gds_raw_reference_transform_inventory_subset",
                       "Strict bounded BOUNDARY/PATH plus raw SREF/AREF graph and opaque STRANS/MAG/ANGLE record "
                       "inventory; coordinate transform interpretation, array-coordinate interpolation, hierarchy "
                       "expansion, TEXT, BOX, NODE, general GDSII conformance, LayoutIR projection, write, export, "
                       "DRC, and signoff remain unavailable.",
                       "strict_boundary_path_raw_sref_aref_opaque_transform_inventory",
                       "bounded GDS raw reference transform inventory failed shared validation"};

EdaArtifactInspectError failed(const qj_kernel::QjError& e) {
  return EdaArtifactInspectError::failed(kLabel, e.display());
}

FormatInspection finish(const Revision& rev, EdaArtifactNormalizedSummaryV1 summary) {
  FormatInspection f;
  f.summary = std::move(summary);
  f.diagnostics.push_back(diagnostic(EdaArtifactInspectDiagnosticSeverityV1::Warning, rev.code, rev.message));
  f.parser_id = rev.parser_id;
  f.parser_version = rev.version;
  f.implementation_source = kSource;
  f.semantic_authority_level = rev.level;
  return f;
}

void library_counts(CountMap& c, std::uint64_t records, const gds::GdsLibraryCounts& l) {
  c["record_count"] = records;
  c["structure_count"] = l.structure_count;
  c["element_count"] = l.element_count;
  c["boundary_count"] = l.boundary_count;
  c["path_count"] = l.path_count;
  c["layer_count"] = l.layer_count;
  c["xy_point_count"] = l.xy_point_count;
}

EdaArtifactNormalizedSummaryV1 base_summary(const Revision& rev, std::string name, std::string user,
                                            std::string database) {
  EdaArtifactNormalizedSummaryV1 s;
  s.summary_kind = "gds_bounded";
  s.name = std::move(name);
  s.properties["subset"] = std::string(rev.subset);
  s.properties["user_unit_m"] = std::move(user);
  s.properties["database_unit_m"] = std::move(database);
  return s;
}

// The counts and properties r4 to r6 share.
void reference_inventory_keys(EdaArtifactNormalizedSummaryV1& s, const gds::GdsRawReferenceInspectionV4& b) {
  library_counts(s.counts, b.record_count, b.library);
  s.counts["sref_count"] = b.graph.shape.sref_count;
  s.counts["reference_count"] = b.graph.shape.reference_count;
  s.counts["aref_count"] = b.graph.shape.aref_count;
  s.counts["declared_array_instance_count"] = b.graph.shape.declared_array_instance_count;
  s.counts["referenced_structure_count"] = b.graph.referenced_structure_count;
  s.counts["root_structure_count"] = b.graph.root_structure_count;
  s.counts["max_reference_depth"] = b.graph.max_reference_depth;
  s.properties["hierarchy_expansion"] = "not_performed";
  s.properties["reference_inventory_sha256"] = b.inventory_sha256;
}

}  // namespace

InspectResult<FormatInspection> inspect_gds(quor_base::ByteView bytes) {
  auto inspected = gds::inspect_gdsii_bytes(bytes);
  if (!inspected) return std::unexpected(failed(inspected.error()));
  const std::uint64_t z = bytes.size();
  switch (inspected->index()) {
    case 0: {
      auto& lib = std::get<0>(*inspected);
      for (const auto& s : lib.structures) {
        if (!s.references.empty())
          return std::unexpected(
              failed(gds::gds_invalid("GDS boundary/path r2 inventory does not describe references")));
      }
      auto pre = lib.preflight();
      if (!pre) return std::unexpected(failed(pre.error()));
      auto s = base_summary(kR2, lib.name, gds::unit_text(lib.database_unit_in_user_units),
                            gds::unit_text(lib.database_unit_in_metres));
      library_counts(s.counts, pre->record_count,
                     gds::GdsLibraryCounts{pre->structure_count, pre->element_count, pre->boundary_count,
                                           pre->path_count, pre->layer_count, pre->xy_point_count});
      if (!gds::validate_gds_inspection_inventory_v2(s.name, s.counts, s.properties, z))
        return std::unexpected(EdaArtifactInspectError::failed(kLabel, std::string(kR2.refusal)));
      return finish(kR2, std::move(s));
    }
    case 1: {
      auto& v = std::get<1>(*inspected);
      auto s = base_summary(kR3, v.library_name, v.user_unit_text, v.database_unit_text);
      library_counts(s.counts, v.record_count, v.library);
      s.counts["sref_count"] = v.graph.reference_count;
      s.counts["referenced_structure_count"] = v.graph.referenced_structure_count;
      s.counts["root_structure_count"] = v.graph.root_structure_count;
      s.counts["max_reference_depth"] = v.graph.max_reference_depth;
      s.properties["hierarchy_expansion"] = "not_performed";
      s.properties["hierarchy_sha256"] = v.hierarchy_sha256;
      s.gds_hierarchy_references = std::move(v.hierarchy);
      if (!gds::validate_gds_inspection_inventory_v3(s.name, s.counts, s.properties, s.gds_hierarchy_references, z))
        return std::unexpected(EdaArtifactInspectError::failed(kLabel, std::string(kR3.refusal)));
      return finish(kR3, std::move(s));
    }
    case 2:
    case 3: {
      const bool r5 = inspected->index() == 3;
      auto& b = r5 ? std::get<3>(*inspected).base : std::get<2>(*inspected);
      const Revision& rev = r5 ? kR5 : kR4;
      auto s = base_summary(rev, b.library_name, b.user_unit_text, b.database_unit_text);
      reference_inventory_keys(s, b);
      if (r5) s.counts["identity_strans_count"] = std::get<3>(*inspected).strans_record_count;
      s.gds_reference_inventory = std::move(b.inventory);
      if (!gds::validate_gds_reference_inventory_receipt_v1(s.name, s.counts, s.properties, s.gds_reference_inventory,
                                                             z, r5))
        return std::unexpected(EdaArtifactInspectError::failed(kLabel, std::string(rev.refusal)));
      return finish(rev, std::move(s));
    }
    default: {
      auto& v = std::get<4>(*inspected);
      auto s = base_summary(kR6, v.base.library_name, v.base.user_unit_text, v.base.database_unit_text);
      reference_inventory_keys(s, v.base);
      s.counts["strans_record_count"] = v.strans_record_count;
      s.counts["mag_record_count"] = v.mag_record_count;
      s.counts["angle_record_count"] = v.angle_record_count;
      s.properties["reference_transform_inventory_sha256"] = v.transforms_sha256;
      s.properties["transform_interpretation"] = "not_performed";
      s.gds_reference_inventory = std::move(v.base.inventory);
      s.gds_reference_transform_inventory = std::move(v.transforms);
      if (!gds::validate_gds_inspection_inventory_v6(s.name, s.counts, s.properties, s.gds_reference_inventory,
                                                     s.gds_reference_transform_inventory, z))
        return std::unexpected(EdaArtifactInspectError::failed(kLabel, std::string(kR6.refusal)));
      return finish(kR6, std::move(s));
    }
  }
}

}  // namespace qj_io::eda_artifact_inspect
