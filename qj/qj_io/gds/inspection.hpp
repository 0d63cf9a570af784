#pragma once
// The single entry through which the inspector reads a GDSII stream: parse,
// then choose one of five outcomes from what the stream holds, and for the
// outcomes with references build their documents, check them and compute
// their identities. Nothing is expanded, interpolated or transformed.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "qj/qj_io/gds/documents.hpp"
#include "qj/qj_io/gds/library.hpp"
#include "qj/qj_io/gds/parser.hpp"
#include "qj/qj_io/gds/validators.hpp"

namespace qj_io::gds {

// The six library counts the inspections carry (from the preflight).
struct GdsLibraryCounts {
  std::uint64_t structure_count = 0, element_count = 0, boundary_count = 0, path_count = 0, layer_count = 0,
                xy_point_count = 0;
};

struct GdsTranslationInspectionV3 {
  std::string library_name;
  std::string user_unit_text, database_unit_text;
  GdsHierarchyReferencesV1 hierarchy;
  std::string hierarchy_sha256;
  std::uint64_t record_count = 0;
  GdsLibraryCounts library;
  GdsReferenceGraphSummary graph;
};

struct GdsRawReferenceInspectionV4 {
  std::string library_name;
  std::string user_unit_text, database_unit_text;
  GdsReferenceInventoryV1 inventory;
  std::string inventory_sha256;
  std::uint64_t record_count = 0;
  GdsLibraryCounts library;
  GdsReferenceInventoryGraph graph;
};

struct GdsIdentityStransInspectionV5 {
  GdsRawReferenceInspectionV4 base;
  std::uint64_t strans_record_count = 0;
};

struct GdsRawReferenceTransformInspectionV6 {
  GdsRawReferenceInspectionV4 base;
  GdsReferenceTransformInventoryV1 transforms;
  std::string transforms_sha256;
  std::uint64_t strans_record_count = 0, mag_record_count = 0, angle_record_count = 0;
};

// BoundaryPath (the library itself), Translation (r3), RawReference (r4),
// IdentityStrans (r5), RawReferenceTransform (r6).
using GdsInspection = std::variant<GdsLibrary, GdsTranslationInspectionV3, GdsRawReferenceInspectionV4,
                                   GdsIdentityStransInspectionV5, GdsRawReferenceTransformInspectionV6>;

GdsResult<GdsInspection> inspect_gdsii_bytes(std::string_view input);
GdsResult<GdsInspection> into_translation_inspection(GdsParsedModel model);
GdsResult<GdsInspection> into_raw_reference_inspection(GdsParsedModel model);

}  // namespace qj_io::gds
