#pragma once
// Content identities of the three inventory documents: SHA-256 over a fixed
// big-endian binary encoding of the document's fields (never its JSON), fed
// field by field into one streaming digest. The schema member is not read:
// each preimage starts with its own constant tag.
#include <string>

#include "qj/qj_io/gds/documents.hpp"

namespace qj_io::gds {

std::string gds_hierarchy_sha256_v1(const GdsHierarchyReferencesV1& doc);
std::string gds_reference_inventory_sha256_v1(const GdsReferenceInventoryV1& doc);
std::string gds_reference_transform_inventory_sha256_v1(const GdsReferenceTransformInventoryV1& doc);

}  // namespace qj_io::gds
