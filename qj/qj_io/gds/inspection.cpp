#include "qj/qj_io/gds/inspection.hpp"

#include <map>

#include "qj/qj_io/gds/identity.hpp"

namespace qj_io::gds {
namespace {

GdsLibraryCounts counts_of(const GdsPreflightSummary& s) {
  return GdsLibraryCounts{s.structure_count, s.element_count, s.boundary_count,
                          s.path_count,      s.layer_count,   s.xy_point_count};
}

// Structure names to their index in library order; a repeated name fails.
GdsResult<std::map<std::string_view, std::uint32_t>> index_names(const GdsLibrary& lib, std::string_view selector) {
  std::map<std::string_view, std::uint32_t> index;
  for (std::size_t i = 0; i < lib.structures.size(); ++i) {
    if (i > UINT32_MAX) return std::unexpected(gds_invalid("GDS target index does not fit u32"));
    auto [it, fresh] = index.emplace(lib.structures[i].name, static_cast<std::uint32_t>(i));
    if (!fresh) {
      return std::unexpected(gds_invalid("GDS " + std::string(selector) + " duplicate structure name " +
                                         lib.structures[i].name));
    }
  }
  return index;
}

}  // namespace

GdsResult<GdsInspection> inspect_gdsii_bytes(std::string_view input) {
  auto parser = GdsParser::create(input);
  if (!parser) return std::unexpected(parser.error());
  auto model = std::move(*parser).parse();
  if (!model) return std::unexpected(model.error());
  bool any = false, all_sref = true;
  for (const auto& list : model->pending) {
    for (const auto& r : list) {
      any = true;
      all_sref = all_sref && !r.is_array;
    }
  }
  if (!any) return GdsInspection(std::in_place_index<0>, std::move(model->library));
  if (model->non_identity_transform || model->strans_record_count > 0)
    return into_raw_reference_inspection(std::move(*model));
  if (all_sref) return into_translation_inspection(std::move(*model));
  return into_raw_reference_inspection(std::move(*model));
}

GdsResult<GdsInspection> into_translation_inspection(GdsParsedModel model) {
  auto summary = model.library.preflight();
  if (!summary) return std::unexpected(summary.error());
  const GdsLibrary& lib = model.library;
  auto index = index_names(lib, "r3");
  if (!index) return std::unexpected(index.error());
  GdsTranslationInspectionV3 out;
  out.hierarchy.schema = std::string(kHierarchySchema);
  try {
    out.hierarchy.structures.reserve(lib.structures.size());
  } catch (const std::bad_alloc&) {
    return std::unexpected(gds_invalid("GDS hierarchy DTO allocation failed"));
  }
  for (std::size_t i = 0; i < lib.structures.size(); ++i) {
    GdsHierarchyStructureReferencesV1 s;
    s.name = lib.structures[i].name;
    for (const auto& r : model.pending[i]) {
      auto it = index->find(r.target_name);
      if (it == index->end())
        return std::unexpected(gds_invalid("GDS r3 reference target " + r.target_name + " does not exist"));
      if (r.is_array) return std::unexpected(gds_invalid("GDS r3 received an AREF inventory entry"));
      try {
        s.references.push_back(GdsTranslationReferenceV1{it->second, r.point.x, r.point.y, r.record_byte_offset});
      } catch (const std::bad_alloc&) {
        return std::unexpected(gds_invalid("GDS hierarchy reference allocation failed"));
      }
    }
    out.hierarchy.structures.push_back(std::move(s));
  }
  auto check = validate_gds_hierarchy_references_v1(out.hierarchy, lib.name.size());
  if (!check) return std::unexpected(gds_invalid("GDS r3 hierarchy graph is invalid"));
  out.hierarchy_sha256 = gds_hierarchy_sha256_v1(out.hierarchy);
  out.library_name = lib.name;
  out.user_unit_text = unit_text(lib.database_unit_in_user_units);
  out.database_unit_text = unit_text(lib.database_unit_in_metres);
  out.record_count = model.record_count;
  out.library = counts_of(*summary);
  out.graph = check->graph;
  return GdsInspection(std::in_place_index<1>, std::move(out));
}

GdsResult<GdsInspection> into_raw_reference_inspection(GdsParsedModel model) {
  auto summary = model.library.preflight();
  if (!summary) return std::unexpected(summary.error());
  const GdsLibrary& lib = model.library;
  std::string_view selector = model.non_identity_transform ? "r6" : model.strans_record_count > 0 ? "r5" : "r4";
  std::string sel(selector);
  auto index = index_names(lib, selector);
  if (!index) return std::unexpected(index.error());
  GdsRawReferenceInspectionV4 base;
  base.inventory.schema = std::string(kReferenceInventorySchema);
  GdsReferenceTransformInventoryV1 transforms;
  const bool r6 = selector == "r6";
  try {
    base.inventory.structures.reserve(lib.structures.size());
    if (r6) transforms.structures.reserve(lib.structures.size());
  } catch (const std::bad_alloc&) {
    return std::unexpected(gds_invalid("GDS reference inventory DTO allocation failed"));
  }
  for (std::size_t i = 0; i < lib.structures.size(); ++i) {
    GdsReferenceInventoryStructureV1 s;
    s.name = lib.structures[i].name;
    GdsReferenceTransformInventoryStructureV1 t;
    if (r6) t.name = s.name;
    for (const auto& r : model.pending[i]) {
      auto it = index->find(r.target_name);
      if (it == index->end())
        return std::unexpected(gds_invalid("GDS " + sel + " reference target " + r.target_name + " does not exist"));
      try {
        if (r.is_array) {
          GdsArefInventoryEntryV1 a;
          a.target_structure_index = it->second;
          a.columns = static_cast<std::uint16_t>(r.columns);
          a.rows = static_cast<std::uint16_t>(r.rows);
          for (std::size_t k = 0; k < 3; ++k) a.anchors[k] = GdsRawReferencePointV1{r.anchors[k].x, r.anchors[k].y};
          a.record_byte_offset = r.record_byte_offset;
          s.references.emplace_back(std::in_place_index<1>, a);
        } else {
          s.references.emplace_back(std::in_place_index<0>,
                                    GdsSrefInventoryEntryV1{it->second, r.point.x, r.point.y, r.record_byte_offset});
        }
      } catch (const std::bad_alloc&) {
        return std::unexpected(gds_invalid("GDS reference inventory allocation failed"));
      }
      if (r6) {
        try {
          if (r.is_array) {
            t.references.emplace_back(std::in_place_index<1>,
                                      GdsArefTransformEntryV1{r.record_byte_offset, r.strans, r.mag, r.angle});
          } else {
            t.references.emplace_back(std::in_place_index<0>,
                                      GdsSrefTransformEntryV1{r.record_byte_offset, r.strans, r.mag, r.angle});
          }
        } catch (const std::bad_alloc&) {
          return std::unexpected(gds_invalid("GDS transform inventory allocation failed"));
        }
      }
    }
    base.inventory.structures.push_back(std::move(s));
    if (r6) transforms.structures.push_back(std::move(t));
  }
  if (r6) transforms.schema = std::string(kTransformInventorySchema);
  auto shape = validate_gds_reference_inventory_shape_v1(base.inventory, lib.name.size(), selector == "r4");
  if (!shape) return std::unexpected(gds_invalid("GDS " + sel + " reference inventory shape is invalid"));
  auto graph = validate_gds_reference_inventory_graph_v1(base.inventory.structures, *shape);
  if (!graph) return std::unexpected(gds_invalid("GDS " + sel + " reference graph is invalid"));
  base.inventory_sha256 = gds_reference_inventory_sha256_v1(base.inventory);
  base.library_name = lib.name;
  base.user_unit_text = unit_text(lib.database_unit_in_user_units);
  base.database_unit_text = unit_text(lib.database_unit_in_metres);
  base.record_count = model.record_count;
  base.library = counts_of(*summary);
  base.graph = *graph;
  if (selector == "r4") return GdsInspection(std::in_place_index<2>, std::move(base));
  if (selector == "r5") {
    GdsIdentityStransInspectionV5 v5{std::move(base), model.strans_record_count};
    return GdsInspection(std::in_place_index<3>, std::move(v5));
  }
  GdsRawReferenceTransformInspectionV6 v6;
  v6.transforms_sha256 = gds_reference_transform_inventory_sha256_v1(transforms);
  v6.transforms = std::move(transforms);
  v6.base = std::move(base);
  v6.strans_record_count = model.strans_record_count;
  v6.mag_record_count = model.mag_record_count;
  v6.angle_record_count = model.angle_record_count;
  return GdsInspection(std::in_place_index<4>, std::move(v6));
}

}  // namespace qj_io::gds
