#pragma once
// The three documents that describe the references (SREF and AREF elements)
// of a parsed GDSII stream: the translation-only hierarchy, the reference
// inventory with placement data, and the raw STRANS/MAG/ANGLE records of the
// same references. Integers are the stream's own values; nothing is
// interpreted. The writers emit canonical JSON (declaration order, absent
// transform records left out); the readers are strict.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json/json.hpp"

namespace qj_io::gds {

inline constexpr std::string_view kHierarchySchema = "gds.hierarchy-references.v1";
inline constexpr std::string_view kReferenceInventorySchema = "gds.reference-inventory.v1";
inline constexpr std::string_view kTransformInventorySchema = "gds.reference-transform-inventory.v1";

struct GdsTranslationReferenceV1 {
  std::uint32_t target_structure_index = 0;
  std::int32_t translation_x_db = 0;
  std::int32_t translation_y_db = 0;
  std::uint64_t record_byte_offset = 0;
  friend bool operator==(const GdsTranslationReferenceV1&, const GdsTranslationReferenceV1&) = default;
};

struct GdsHierarchyStructureReferencesV1 {
  std::string name;
  std::vector<GdsTranslationReferenceV1> references;
  friend bool operator==(const GdsHierarchyStructureReferencesV1&,
                         const GdsHierarchyStructureReferencesV1&) = default;
};

struct GdsHierarchyReferencesV1 {
  std::string schema;
  std::vector<GdsHierarchyStructureReferencesV1> structures;
  friend bool operator==(const GdsHierarchyReferencesV1&, const GdsHierarchyReferencesV1&) = default;
};

struct GdsRawReferencePointV1 {
  std::int32_t x_db = 0;
  std::int32_t y_db = 0;
  friend bool operator==(const GdsRawReferencePointV1&, const GdsRawReferencePointV1&) = default;
};

struct GdsSrefInventoryEntryV1 {
  std::uint32_t target_structure_index = 0;
  std::int32_t translation_x_db = 0;
  std::int32_t translation_y_db = 0;
  std::uint64_t record_byte_offset = 0;
  friend bool operator==(const GdsSrefInventoryEntryV1&, const GdsSrefInventoryEntryV1&) = default;
};

struct GdsArefInventoryEntryV1 {
  std::uint32_t target_structure_index = 0;
  std::uint16_t columns = 0;
  std::uint16_t rows = 0;
  std::array<GdsRawReferencePointV1, 3> anchors{};
  std::uint64_t record_byte_offset = 0;
  friend bool operator==(const GdsArefInventoryEntryV1&, const GdsArefInventoryEntryV1&) = default;
};

// Tagged by "kind": "sref" or "aref".
using GdsReferenceInventoryEntryV1 = std::variant<GdsSrefInventoryEntryV1, GdsArefInventoryEntryV1>;

struct GdsReferenceInventoryStructureV1 {
  std::string name;
  std::vector<GdsReferenceInventoryEntryV1> references;
  friend bool operator==(const GdsReferenceInventoryStructureV1&, const GdsReferenceInventoryStructureV1&) = default;
};

struct GdsReferenceInventoryV1 {
  std::string schema;
  std::vector<GdsReferenceInventoryStructureV1> structures;
  friend bool operator==(const GdsReferenceInventoryV1&, const GdsReferenceInventoryV1&) = default;
};

struct GdsRawStransRecordV1 {
  std::uint64_t record_byte_offset = 0;
  std::array<std::uint8_t, 2> raw_payload_be{};
  friend bool operator==(const GdsRawStransRecordV1&, const GdsRawStransRecordV1&) = default;
};

struct GdsRawReal8RecordV1 {
  std::uint64_t record_byte_offset = 0;
  std::array<std::uint8_t, 8> raw_payload_be{};
  friend bool operator==(const GdsRawReal8RecordV1&, const GdsRawReal8RecordV1&) = default;
};

// Both kinds of a transform entry carry the same fields; the kind is the
// variant index (0 sref, 1 aref).
template <int Kind>
struct GdsTransformInventoryEntryFields {
  std::uint64_t reference_record_byte_offset = 0;
  std::optional<GdsRawStransRecordV1> strans;
  std::optional<GdsRawReal8RecordV1> mag;
  std::optional<GdsRawReal8RecordV1> angle;
  friend bool operator==(const GdsTransformInventoryEntryFields&, const GdsTransformInventoryEntryFields&) = default;
};
using GdsSrefTransformEntryV1 = GdsTransformInventoryEntryFields<0>;
using GdsArefTransformEntryV1 = GdsTransformInventoryEntryFields<1>;
using GdsReferenceTransformInventoryEntryV1 = std::variant<GdsSrefTransformEntryV1, GdsArefTransformEntryV1>;

struct GdsReferenceTransformInventoryStructureV1 {
  std::string name;
  std::vector<GdsReferenceTransformInventoryEntryV1> references;
  friend bool operator==(const GdsReferenceTransformInventoryStructureV1&,
                         const GdsReferenceTransformInventoryStructureV1&) = default;
};

struct GdsReferenceTransformInventoryV1 {
  std::string schema;
  std::vector<GdsReferenceTransformInventoryStructureV1> structures;
  friend bool operator==(const GdsReferenceTransformInventoryV1&, const GdsReferenceTransformInventoryV1&) = default;
};

// Fields shared by both kinds of inventory entry.
inline std::uint32_t target_of(const GdsReferenceInventoryEntryV1& e) {
  return std::visit([](const auto& v) { return v.target_structure_index; }, e);
}
inline std::uint64_t offset_of(const GdsReferenceInventoryEntryV1& e) {
  return std::visit([](const auto& v) { return v.record_byte_offset; }, e);
}
inline bool is_aref(const GdsReferenceInventoryEntryV1& e) { return e.index() == 1; }

struct TransformFields {
  std::uint64_t reference_record_byte_offset;
  const std::optional<GdsRawStransRecordV1>* strans;
  const std::optional<GdsRawReal8RecordV1>* mag;
  const std::optional<GdsRawReal8RecordV1>* angle;
};
inline TransformFields fields_of(const GdsReferenceTransformInventoryEntryV1& e) {
  return std::visit(
      [](const auto& v) { return TransformFields{v.reference_record_byte_offset, &v.strans, &v.mag, &v.angle}; }, e);
}

}  // namespace qj_io::gds

namespace quor_json {

template <>
struct Describe<qj_io::gds::GdsTranslationReferenceV1> {
  using R = qj_io::gds::GdsTranslationReferenceV1;
  static constexpr auto json =
      record<R>("GdsTranslationReferenceV1", field<&R::target_structure_index>("target_structure_index"),
                field<&R::translation_x_db>("translation_x_db"), field<&R::translation_y_db>("translation_y_db"),
                field<&R::record_byte_offset>("record_byte_offset"))
          .object_only();
};
template <>
struct Describe<qj_io::gds::GdsHierarchyStructureReferencesV1> {
  using R = qj_io::gds::GdsHierarchyStructureReferencesV1;
  static constexpr auto json = record<R>("GdsHierarchyStructureReferencesV1", field<&R::name>("name"),
                                         field<&R::references>("references"))
                                   .object_only();
};
template <>
struct Describe<qj_io::gds::GdsHierarchyReferencesV1> {
  using R = qj_io::gds::GdsHierarchyReferencesV1;
  static constexpr auto json =
      record<R>("GdsHierarchyReferencesV1", field<&R::schema>("schema"), field<&R::structures>("structures"))
          .object_only();
};
template <>
struct Describe<qj_io::gds::GdsRawReferencePointV1> {
  using R = qj_io::gds::GdsRawReferencePointV1;
  static constexpr auto json =
      record<R>("GdsRawReferencePointV1", field<&R::x_db>("x_db"), field<&R::y_db>("y_db")).object_only();
};
template <>
struct Describe<qj_io::gds::GdsSrefInventoryEntryV1> {
  using R = qj_io::gds::GdsSrefInventoryEntryV1;
  static constexpr auto json =
      record<R>("GdsSrefInventoryEntryV1", field<&R::target_structure_index>("target_structure_index"),
                field<&R::translation_x_db>("translation_x_db"), field<&R::translation_y_db>("translation_y_db"),
                field<&R::record_byte_offset>("record_byte_offset"))
          .object_only();
};
template <>
struct Describe<qj_io::gds::GdsArefInventoryEntryV1> {
  using R = qj_io::gds::GdsArefInventoryEntryV1;
  static constexpr auto json =
      record<R>("GdsArefInventoryEntryV1", field<&R::target_structure_index>("target_structure_index"),
                field<&R::columns>("columns"), field<&R::rows>("rows"), field<&R::anchors>("anchors"),
                field<&R::record_byte_offset>("record_byte_offset"))
          .object_only();
};
template <>
struct Describe<qj_io::gds::GdsReferenceInventoryEntryV1> {
  static constexpr auto json = internal<qj_io::gds::GdsReferenceInventoryEntryV1>(
                                   "GdsReferenceInventoryEntryV1", "kind",
                                   alt<qj_io::gds::GdsSrefInventoryEntryV1>("sref", "Sref"),
                                   alt<qj_io::gds::GdsArefInventoryEntryV1>("aref", "Aref"))
                                   .object_only();
};
template <>
struct Describe<qj_io::gds::GdsReferenceInventoryStructureV1> {
  using R = qj_io::gds::GdsReferenceInventoryStructureV1;
  static constexpr auto json = record<R>("GdsReferenceInventoryStructureV1", field<&R::name>("name"),
                                         field<&R::references>("references"))
                                   .object_only();
};
template <>
struct Describe<qj_io::gds::GdsReferenceInventoryV1> {
  using R = qj_io::gds::GdsReferenceInventoryV1;
  static constexpr auto json =
      record<R>("GdsReferenceInventoryV1", field<&R::schema>("schema"), field<&R::structures>("structures"))
          .object_only();
};
template <>
struct Describe<qj_io::gds::GdsRawStransRecordV1> {
  using R = qj_io::gds::GdsRawStransRecordV1;
  static constexpr auto json = record<R>("GdsRawStransRecordV1", field<&R::record_byte_offset>("record_byte_offset"),
                                         field<&R::raw_payload_be>("raw_payload_be"))
                                   .object_only();
};
template <>
struct Describe<qj_io::gds::GdsRawReal8RecordV1> {
  using R = qj_io::gds::GdsRawReal8RecordV1;
  static constexpr auto json = record<R>("GdsRawReal8RecordV1", field<&R::record_byte_offset>("record_byte_offset"),
                                         field<&R::raw_payload_be>("raw_payload_be"))
                                   .object_only();
};
template <int K>
struct Describe<qj_io::gds::GdsTransformInventoryEntryFields<K>> {
  using R = qj_io::gds::GdsTransformInventoryEntryFields<K>;
  static constexpr auto json =
      record<R>(K == 0 ? "GdsSrefTransformEntryV1" : "GdsArefTransformEntryV1",
                field<&R::reference_record_byte_offset>("reference_record_byte_offset"), field<&R::strans>("strans"),
                field<&R::mag>("mag"), field<&R::angle>("angle"))
          .object_only();
};
template <>
struct Describe<qj_io::gds::GdsReferenceTransformInventoryEntryV1> {
  static constexpr auto json = internal<qj_io::gds::GdsReferenceTransformInventoryEntryV1>(
                                   "GdsReferenceTransformInventoryEntryV1", "kind",
                                   alt<qj_io::gds::GdsSrefTransformEntryV1>("sref", "Sref"),
                                   alt<qj_io::gds::GdsArefTransformEntryV1>("aref", "Aref"))
                                   .object_only();
};
template <>
struct Describe<qj_io::gds::GdsReferenceTransformInventoryStructureV1> {
  using R = qj_io::gds::GdsReferenceTransformInventoryStructureV1;
  static constexpr auto json = record<R>("GdsReferenceTransformInventoryStructureV1", field<&R::name>("name"),
                                         field<&R::references>("references"))
                                   .object_only();
};
template <>
struct Describe<qj_io::gds::GdsReferenceTransformInventoryV1> {
  using R = qj_io::gds::GdsReferenceTransformInventoryV1;
  static constexpr auto json = record<R>("GdsReferenceTransformInventoryV1", field<&R::schema>("schema"),
                                         field<&R::structures>("structures"))
                                   .object_only();
};

}  // namespace quor_json
