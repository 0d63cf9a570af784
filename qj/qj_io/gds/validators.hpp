#pragma once
// Yes/no checks of a GDS inventory: the summary's name, counts and
// properties together with the revision's documents, against each other and
// against the byte length of the stream they claim to describe. Everything
// derivable (graph facts, identities, record counts, the exact stream
// length) is recomputed and compared. The document checks also hand back
// what they computed; none of them says why it refused.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "qj/qj_io/gds/documents.hpp"

namespace qj_io::gds {

using CountMap = std::map<std::string, std::uint64_t>;
using PropertyMap = std::map<std::string, std::string>;

// The map holds exactly the listed keys (and is not empty).
bool exact_keys(const CountMap& m, std::initializer_list<std::string_view> keys);
bool exact_keys(const PropertyMap& m, std::initializer_list<std::string_view> keys);

struct GdsReferenceGraphSummary {
  std::uint64_t reference_count = 0;
  std::uint64_t referenced_structure_count = 0;
  std::uint64_t root_structure_count = 0;
  std::uint64_t max_reference_depth = 0;
  friend bool operator==(const GdsReferenceGraphSummary&, const GdsReferenceGraphSummary&) = default;
};

struct GdsHierarchyCheck {
  GdsReferenceGraphSummary graph;
  std::uint64_t retained_name_bytes = 0;
};

struct GdsReferenceInventoryShape {
  std::uint64_t reference_count = 0;
  std::uint64_t sref_count = 0;
  std::uint64_t aref_count = 0;
  std::uint64_t declared_array_instance_count = 0;
  std::uint64_t retained_name_bytes = 0;
};

struct GdsReferenceInventoryGraph {
  GdsReferenceInventoryShape shape;
  std::uint64_t referenced_structure_count = 0;
  std::uint64_t root_structure_count = 0;
  std::uint64_t max_reference_depth = 0;
};

struct GdsTransformInventoryCounts {
  std::uint64_t strans_record_count = 0;
  std::uint64_t mag_record_count = 0;
  std::uint64_t angle_record_count = 0;
  bool has_non_identity_transform = false;
};

bool validate_gds_inspection_inventory_v2(const std::optional<std::string>& name, const CountMap& counts,
                                          const PropertyMap& properties, std::uint64_t input_byte_length);
bool validate_gds_inspection_inventory_v3(const std::optional<std::string>& name, const CountMap& counts,
                                          const PropertyMap& properties,
                                          const std::optional<GdsHierarchyReferencesV1>& hierarchy,
                                          std::uint64_t input_byte_length);
bool validate_gds_reference_inventory_receipt_v1(const std::optional<std::string>& name, const CountMap& counts,
                                                 const PropertyMap& properties,
                                                 const std::optional<GdsReferenceInventoryV1>& inventory,
                                                 std::uint64_t input_byte_length, bool identity_strans);
bool validate_gds_inspection_inventory_v6(const std::optional<std::string>& name, const CountMap& counts,
                                          const PropertyMap& properties,
                                          const std::optional<GdsReferenceInventoryV1>& inventory,
                                          const std::optional<GdsReferenceTransformInventoryV1>& transforms,
                                          std::uint64_t input_byte_length);

std::optional<GdsHierarchyCheck> validate_gds_hierarchy_references_v1(const GdsHierarchyReferencesV1& doc,
                                                                      std::uint64_t retained_name_bytes);
std::optional<GdsReferenceGraphSummary> validate_gds_reference_graph(
    const std::vector<GdsHierarchyStructureReferencesV1>& structures);
std::optional<GdsReferenceInventoryShape> validate_gds_reference_inventory_shape_v1(const GdsReferenceInventoryV1& doc,
                                                                                   std::uint64_t retained_name_bytes,
                                                                                   bool require_aref);
std::optional<GdsReferenceInventoryGraph> validate_gds_reference_inventory_graph_v1(
    const std::vector<GdsReferenceInventoryStructureV1>& structures, const GdsReferenceInventoryShape& shape);
bool validate_gds_reference_inventory_offsets_v1(const std::vector<GdsReferenceInventoryStructureV1>& structures,
                                                 std::uint64_t input_byte_length);
std::optional<GdsTransformInventoryCounts> validate_gds_reference_transform_inventory_v1(
    const std::vector<GdsReferenceInventoryStructureV1>& base, const GdsReferenceTransformInventoryV1& transforms,
    std::uint64_t input_byte_length);
bool valid_canonical_positive_unit(std::string_view text);

}  // namespace qj_io::gds
