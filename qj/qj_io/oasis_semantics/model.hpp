#pragma once
// The OASIS bounded-semantics document "tessavirn.eda.oasis-bounded-semantics.v1":
// cells with their placements, texts and six geometry kinds, decoded within
// fixed limits; reals, point lists and repetitions are kept exactly as the
// file encodes them. Reading and writing apply no validity rule: the
// document validator does.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/err/error.hpp"
#include "base/json/json.hpp"

namespace qj_io::oasis_semantics {

inline constexpr std::string_view kModelSchema = "tessavirn.eda.oasis-bounded-semantics.v1";
inline constexpr std::uint64_t kMaxExactJsonInteger = 9007199254740991ULL;
inline constexpr std::uint64_t kMaxCells = 4096;
inline constexpr std::uint64_t kMaxRecords = 250000;
inline constexpr std::uint64_t kMaxElements = 250000;
inline constexpr std::uint64_t kMaxPointsPerList = 250000;
inline constexpr std::uint64_t kMaxRepetitionOffsets = 250000;
inline constexpr std::uint64_t kMaxExpandedEntries = 1000000;
inline constexpr std::uint64_t kMaxRetainedBytes = 16777216;

struct OasisPointV1 {
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend bool operator==(const OasisPointV1&, const OasisPointV1&) = default;
};

namespace real {
struct Integer {
  std::uint8_t encoding_type = 0;
  bool negative = false;
  std::uint64_t value = 0;
  friend bool operator==(const Integer&, const Integer&) = default;
};
struct Reciprocal {
  std::uint8_t encoding_type = 2;
  bool negative = false;
  std::uint64_t denominator = 0;
  friend bool operator==(const Reciprocal&, const Reciprocal&) = default;
};
struct Ratio {
  std::uint8_t encoding_type = 4;
  bool negative = false;
  std::uint64_t numerator = 0;
  std::uint64_t denominator = 0;
  friend bool operator==(const Ratio&, const Ratio&) = default;
};
struct Binary32 {
  std::uint8_t encoding_type = 6;
  std::uint32_t bits = 0;
  friend bool operator==(const Binary32&, const Binary32&) = default;
};
struct Binary64 {
  std::uint8_t encoding_type = 7;
  std::string bits;  // "0x" + 16 lowercase hex digits
  friend bool operator==(const Binary64&, const Binary64&) = default;
};
}  // namespace real
using OasisRealV1 = std::variant<real::Integer, real::Reciprocal, real::Ratio, real::Binary32, real::Binary64>;

namespace repetition {
struct Regular {
  std::uint8_t encoding_type = 1;
  std::uint64_t columns = 1;
  std::uint64_t rows = 1;
  OasisPointV1 column_vector;
  OasisPointV1 row_vector;
  friend bool operator==(const Regular&, const Regular&) = default;
};
struct Irregular {
  std::uint8_t encoding_type = 4;
  std::vector<OasisPointV1> offsets;
  friend bool operator==(const Irregular&, const Irregular&) = default;
};
}  // namespace repetition
using OasisRepetitionV1 = std::variant<repetition::Regular, repetition::Irregular>;

struct OasisPointListV1 {
  std::uint8_t encoding_type = 0;
  std::vector<OasisPointV1> deltas;
  std::vector<OasisPointV1> points;
  std::optional<OasisPointV1> polygon_closing_point;
  friend bool operator==(const OasisPointListV1&, const OasisPointListV1&) = default;
};

struct OasisGeometryCommonV1 {
  std::uint8_t record_id = 0;
  std::uint64_t byte_offset = 0;
  std::uint64_t layer = 0;
  std::uint64_t datatype = 0;
  OasisPointV1 origin;
  std::optional<OasisRepetitionV1> repetition;
  friend bool operator==(const OasisGeometryCommonV1&, const OasisGeometryCommonV1&) = default;
};

namespace geometry {
struct Rectangle {
  OasisGeometryCommonV1 common;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  bool square = false;
  friend bool operator==(const Rectangle&, const Rectangle&) = default;
};
struct Polygon {
  OasisGeometryCommonV1 common;
  OasisPointListV1 point_list;
  friend bool operator==(const Polygon&, const Polygon&) = default;
};
struct Path {
  OasisGeometryCommonV1 common;
  std::uint64_t half_width = 0;
  std::int64_t start_extension = 0;
  std::int64_t end_extension = 0;
  OasisPointListV1 point_list;
  friend bool operator==(const Path&, const Path&) = default;
};
struct Trapezoid {
  OasisGeometryCommonV1 common;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::optional<std::int64_t> delta_a;
  std::optional<std::int64_t> delta_b;
  bool vertical = false;
  friend bool operator==(const Trapezoid&, const Trapezoid&) = default;
};
struct Ctrapezoid {
  OasisGeometryCommonV1 common;
  std::uint64_t ctrapezoid_type = 0;
  std::optional<std::uint64_t> width;
  std::optional<std::uint64_t> height;
  friend bool operator==(const Ctrapezoid&, const Ctrapezoid&) = default;
};
struct Circle {
  OasisGeometryCommonV1 common;
  std::uint64_t radius = 0;
  friend bool operator==(const Circle&, const Circle&) = default;
};
}  // namespace geometry
using OasisGeometryV1 = std::variant<geometry::Rectangle, geometry::Polygon, geometry::Path, geometry::Trapezoid,
                                     geometry::Ctrapezoid, geometry::Circle>;

struct OasisCellReferenceV1 {
  std::optional<std::uint64_t> reference_number;
  std::optional<std::string> name;
  friend bool operator==(const OasisCellReferenceV1&, const OasisCellReferenceV1&) = default;
};

struct OasisTextStringReferenceV1 {
  std::optional<std::uint64_t> reference_number;
  std::optional<std::string> text;
  friend bool operator==(const OasisTextStringReferenceV1&, const OasisTextStringReferenceV1&) = default;
};

struct OasisPlacementV1 {
  std::uint8_t record_id = 17;
  std::uint64_t byte_offset = 0;
  OasisCellReferenceV1 cell_reference;
  OasisPointV1 origin;
  bool flip = false;
  OasisRealV1 magnification;
  OasisRealV1 angle_degrees;
  std::optional<OasisRepetitionV1> repetition;
  friend bool operator==(const OasisPlacementV1&, const OasisPlacementV1&) = default;
};

struct OasisTextV1 {
  std::uint8_t record_id = 19;
  std::uint64_t byte_offset = 0;
  OasisTextStringReferenceV1 text_string;
  std::uint64_t layer = 0;
  std::uint64_t text_type = 0;
  OasisPointV1 origin;
  std::optional<OasisRepetitionV1> repetition;
  friend bool operator==(const OasisTextV1&, const OasisTextV1&) = default;
};

enum class OasisSemanticDiagnosticSeverityV1 : std::uint8_t { Warning, Error };

struct OasisSemanticDiagnosticV1 {
  OasisSemanticDiagnosticSeverityV1 severity = OasisSemanticDiagnosticSeverityV1::Warning;
  std::string code;
  std::string message;
  std::uint64_t byte_offset = 0;
  friend bool operator==(const OasisSemanticDiagnosticV1&, const OasisSemanticDiagnosticV1&) = default;
};

struct OasisCellV1 {
  OasisCellReferenceV1 reference;
  std::uint64_t byte_offset = 0;
  std::vector<OasisPlacementV1> placements;
  std::vector<OasisTextV1> texts;
  std::vector<OasisGeometryV1> geometries;
  friend bool operator==(const OasisCellV1&, const OasisCellV1&) = default;
};

struct OasisSemanticLimitsV1 {
  std::uint64_t max_cells = kMaxCells;
  std::uint64_t max_records = kMaxRecords;
  std::uint64_t max_elements = kMaxElements;
  std::uint64_t max_points_per_list = kMaxPointsPerList;
  std::uint64_t max_repetition_offsets = kMaxRepetitionOffsets;
  std::uint64_t max_exact_json_integer = kMaxExactJsonInteger;
  friend bool operator==(const OasisSemanticLimitsV1&, const OasisSemanticLimitsV1&) = default;
};

struct OasisSemanticModelV1 {
  std::string schema;
  bool complete = true;
  std::uint64_t records_decoded = 0;
  OasisSemanticLimitsV1 limits;
  std::vector<OasisSemanticDiagnosticV1> diagnostics;
  std::optional<std::uint64_t> text_count;
  std::vector<OasisCellV1> cells;
  friend bool operator==(const OasisSemanticModelV1&, const OasisSemanticModelV1&) = default;

  [[nodiscard]] static quor_json::Result<OasisSemanticModelV1> read_json(quor_base::ByteView bytes);
  std::string write_json() const;
};

// The validator's running tally over one model.
struct OasisSemanticInventoryV1 {
  std::uint64_t placement_count = 0;
  std::uint64_t transform_placement_count = 0;
  std::uint64_t text_count = 0;
  std::uint64_t rectangle_count = 0;
  std::uint64_t polygon_count = 0;
  std::uint64_t path_count = 0;
  std::uint64_t trapezoid_count = 0;
  std::uint64_t ctrapezoid_count = 0;
  std::uint64_t circle_count = 0;
  std::uint64_t expansion_count = 0;

  std::optional<std::uint64_t> geometry_count() const;
  std::optional<std::uint64_t> element_count() const;
};

// The failure of the semantic readers, the decoder and the ctrapezoid box
// rule. `fatal` failures abort the decode; others end it with a partial
// model and one diagnostic.
struct SemanticDecodeError {
  std::string message;
  std::uint64_t byte_offset = 0;
  bool bound_reached = false;
  bool fatal = false;
  friend bool operator==(const SemanticDecodeError&, const SemanticDecodeError&) = default;
};

// ---------- record rules ----------
bool valid_oasis_reference(const OasisCellReferenceV1& r);
bool valid_oasis_text_reference(const OasisTextStringReferenceV1& r);
bool valid_oasis_real(const OasisRealV1& r);
bool validate_oasis_repetition_v1(const std::optional<OasisRepetitionV1>& r, const OasisSemanticLimitsV1& limits);
bool validate_oasis_point_list_v1(const OasisPointListV1& list, bool polygon, OasisSemanticInventoryV1& tally);
bool valid_path_geometry(std::int64_t origin_x, std::int64_t origin_y, std::int64_t half_width,
                         std::int64_t start_extension, std::int64_t end_extension,
                         const std::vector<OasisPointV1>& points);
bool valid_trapezoid_geometry(std::int64_t origin_x, std::int64_t origin_y, std::int64_t width, std::int64_t height,
                              std::optional<std::int64_t> delta_a, std::optional<std::int64_t> delta_b, bool vertical);
struct CtrapezoidBox {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};
std::expected<CtrapezoidBox, SemanticDecodeError> ctrapezoid_modal_box(std::uint64_t type,
                                                                       std::optional<std::uint64_t> width,
                                                                       std::optional<std::uint64_t> height,
                                                                       std::uint64_t byte_offset);
// The geometry's kind and common rules.
bool valid_oasis_geometry(const OasisGeometryV1& g, std::uint64_t input_length, const OasisSemanticLimitsV1& limits,
                          OasisSemanticInventoryV1& tally);

// ---------- decoding ----------
using NameTable = std::map<std::uint64_t, std::string>;
struct DecodeFailure {
  std::string message;
  std::uint64_t byte_offset = 0;
};
std::expected<OasisSemanticModelV1, DecodeFailure> decode_oasis_semantics(std::string_view bytes,
                                                                          std::uint64_t body_start,
                                                                          std::uint64_t body_end,
                                                                          const NameTable& cell_names,
                                                                          const NameTable& text_strings,
                                                                          std::uint64_t& retained);

// ---------- summary and document checks ----------
using CountMap = std::map<std::string, std::uint64_t>;
using PropertyMap = std::map<std::string, std::string>;
bool validate_oasis_summary_v1(const std::optional<std::string>& name, const CountMap& counts,
                               const PropertyMap& properties, bool semantics);
std::optional<std::uint64_t> oasis_retained_string_bytes_v1(const OasisSemanticModelV1& model,
                                                            const std::optional<std::string>& name,
                                                            const CountMap& counts, const PropertyMap& properties);
// No sample (no cell), the sample, or failure.
std::expected<std::optional<std::string>, std::monostate> semantic_cell_sample(const std::vector<OasisCellV1>& cells);
std::optional<std::uint64_t> validate_oasis_semantic_dto_v1(const OasisSemanticModelV1& model,
                                                            std::uint64_t input_length,
                                                            const std::optional<std::string>& summary_name,
                                                            const CountMap& counts, const PropertyMap& properties);

}  // namespace qj_io::oasis_semantics

template <>
struct quor_base::EnumTable<qj_io::oasis_semantics::OasisSemanticDiagnosticSeverityV1> {
  static constexpr std::array<EnumRow, 2> rows{{{"warning", ""}, {"error", ""}}};
};

namespace quor_json {

#define QJ_OASIS_T(name) qj_io::oasis_semantics::name
template <>
struct Describe<QJ_OASIS_T(OasisPointV1)> {
  using T = QJ_OASIS_T(OasisPointV1);
  static constexpr auto json = record<T>("OasisPointV1", field<&T::x>("x"), field<&T::y>("y"));
};
template <>
struct Describe<QJ_OASIS_T(real::Integer)> {
  using T = QJ_OASIS_T(real::Integer);
  static constexpr auto json = record<T>("Integer", field<&T::encoding_type>("encoding_type"),
                                         field<&T::negative>("negative"), field<&T::value>("value"));
};
template <>
struct Describe<QJ_OASIS_T(real::Reciprocal)> {
  using T = QJ_OASIS_T(real::Reciprocal);
  static constexpr auto json = record<T>("Reciprocal", field<&T::encoding_type>("encoding_type"),
                                         field<&T::negative>("negative"), field<&T::denominator>("denominator"));
};
template <>
struct Describe<QJ_OASIS_T(real::Ratio)> {
  using T = QJ_OASIS_T(real::Ratio);
  static constexpr auto json =
      record<T>("Ratio", field<&T::encoding_type>("encoding_type"), field<&T::negative>("negative"),
                field<&T::numerator>("numerator"), field<&T::denominator>("denominator"));
};
template <>
struct Describe<QJ_OASIS_T(real::Binary32)> {
  using T = QJ_OASIS_T(real::Binary32);
  static constexpr auto json =
      record<T>("Binary32", field<&T::encoding_type>("encoding_type"), field<&T::bits>("bits"));
};
template <>
struct Describe<QJ_OASIS_T(real::Binary64)> {
  using T = QJ_OASIS_T(real::Binary64);
  static constexpr auto json =
      record<T>("Binary64", field<&T::encoding_type>("encoding_type"), field<&T::bits>("bits"));
};
template <>
struct Describe<QJ_OASIS_T(OasisRealV1)> {
  static constexpr auto json = internal<QJ_OASIS_T(OasisRealV1)>(
      "OasisRealV1", "representation", alt<QJ_OASIS_T(real::Integer)>("integer", "Integer"),
      alt<QJ_OASIS_T(real::Reciprocal)>("reciprocal", "Reciprocal"), alt<QJ_OASIS_T(real::Ratio)>("ratio", "Ratio"),
      alt<QJ_OASIS_T(real::Binary32)>("binary32", "Binary32"), alt<QJ_OASIS_T(real::Binary64)>("binary64", "Binary64"));
};
template <>
struct Describe<QJ_OASIS_T(repetition::Regular)> {
  using T = QJ_OASIS_T(repetition::Regular);
  static constexpr auto json =
      record<T>("Regular", field<&T::encoding_type>("encoding_type"), field<&T::columns>("columns"),
                field<&T::rows>("rows"), field<&T::column_vector>("column_vector"),
                field<&T::row_vector>("row_vector"));
};
template <>
struct Describe<QJ_OASIS_T(repetition::Irregular)> {
  using T = QJ_OASIS_T(repetition::Irregular);
  static constexpr auto json =
      record<T>("Irregular", field<&T::encoding_type>("encoding_type"), field<&T::offsets>("offsets"));
};
template <>
struct Describe<QJ_OASIS_T(OasisRepetitionV1)> {
  static constexpr auto json = internal<QJ_OASIS_T(OasisRepetitionV1)>(
      "OasisRepetitionV1", "kind", alt<QJ_OASIS_T(repetition::Regular)>("regular", "Regular"),
      alt<QJ_OASIS_T(repetition::Irregular)>("irregular", "Irregular"));
};
template <>
struct Describe<QJ_OASIS_T(OasisPointListV1)> {
  using T = QJ_OASIS_T(OasisPointListV1);
  static constexpr auto json =
      record<T>("OasisPointListV1", field<&T::encoding_type>("encoding_type"), field<&T::deltas>("deltas"),
                field<&T::points>("points"),
                field<&T::polygon_closing_point>("polygon_closing_point").absent(Absent::Null));
};
template <>
struct Describe<QJ_OASIS_T(OasisGeometryCommonV1)> {
  using T = QJ_OASIS_T(OasisGeometryCommonV1);
  static constexpr auto json =
      record<T>("OasisGeometryCommonV1", field<&T::record_id>("record_id"), field<&T::byte_offset>("byte_offset"),
                field<&T::layer>("layer"), field<&T::datatype>("datatype"), field<&T::origin>("origin"),
                field<&T::repetition>("repetition").absent(Absent::Null));
};
template <>
struct Describe<QJ_OASIS_T(geometry::Rectangle)> {
  using T = QJ_OASIS_T(geometry::Rectangle);
  static constexpr auto json = record<T>("Rectangle", field<&T::common>("common"), field<&T::width>("width"),
                                         field<&T::height>("height"), field<&T::square>("square"));
};
template <>
struct Describe<QJ_OASIS_T(geometry::Polygon)> {
  using T = QJ_OASIS_T(geometry::Polygon);
  static constexpr auto json =
      record<T>("Polygon", field<&T::common>("common"), field<&T::point_list>("point_list"));
};
template <>
struct Describe<QJ_OASIS_T(geometry::Path)> {
  using T = QJ_OASIS_T(geometry::Path);
  static constexpr auto json =
      record<T>("Path", field<&T::common>("common"), field<&T::half_width>("half_width"),
                field<&T::start_extension>("start_extension"), field<&T::end_extension>("end_extension"),
                field<&T::point_list>("point_list"));
};
template <>
struct Describe<QJ_OASIS_T(geometry::Trapezoid)> {
  using T = QJ_OASIS_T(geometry::Trapezoid);
  static constexpr auto json =
      record<T>("Trapezoid", field<&T::common>("common"), field<&T::width>("width"), field<&T::height>("height"),
                field<&T::delta_a>("delta_a").absent(Absent::Null), field<&T::delta_b>("delta_b").absent(Absent::Null),
                field<&T::vertical>("vertical"));
};
template <>
struct Describe<QJ_OASIS_T(geometry::Ctrapezoid)> {
  using T = QJ_OASIS_T(geometry::Ctrapezoid);
  static constexpr auto json =
      record<T>("Ctrapezoid", field<&T::common>("common"), field<&T::ctrapezoid_type>("ctrapezoid_type"),
                field<&T::width>("width").absent(Absent::Null), field<&T::height>("height").absent(Absent::Null));
};
template <>
struct Describe<QJ_OASIS_T(geometry::Circle)> {
  using T = QJ_OASIS_T(geometry::Circle);
  static constexpr auto json = record<T>("Circle", field<&T::common>("common"), field<&T::radius>("radius"));
};
template <>
struct Describe<QJ_OASIS_T(OasisGeometryV1)> {
  static constexpr auto json = internal<QJ_OASIS_T(OasisGeometryV1)>(
      "OasisGeometryV1", "kind", alt<QJ_OASIS_T(geometry::Rectangle)>("rectangle", "Rectangle"),
      alt<QJ_OASIS_T(geometry::Polygon)>("polygon", "Polygon"), alt<QJ_OASIS_T(geometry::Path)>("path", "Path"),
      alt<QJ_OASIS_T(geometry::Trapezoid)>("trapezoid", "Trapezoid"),
      alt<QJ_OASIS_T(geometry::Ctrapezoid)>("ctrapezoid", "Ctrapezoid"),
      alt<QJ_OASIS_T(geometry::Circle)>("circle", "Circle"));
};
template <>
struct Describe<QJ_OASIS_T(OasisCellReferenceV1)> {
  using T = QJ_OASIS_T(OasisCellReferenceV1);
  static constexpr auto json =
      record<T>("OasisCellReferenceV1", field<&T::reference_number>("reference_number"), field<&T::name>("name"))
          .absent(Absent::Null);
};
template <>
struct Describe<QJ_OASIS_T(OasisTextStringReferenceV1)> {
  using T = QJ_OASIS_T(OasisTextStringReferenceV1);
  static constexpr auto json = record<T>("OasisTextStringReferenceV1",
                                         field<&T::reference_number>("reference_number"), field<&T::text>("text"))
                                   .absent(Absent::Null);
};
template <>
struct Describe<QJ_OASIS_T(OasisPlacementV1)> {
  using T = QJ_OASIS_T(OasisPlacementV1);
  static constexpr auto json =
      record<T>("OasisPlacementV1", field<&T::record_id>("record_id"), field<&T::byte_offset>("byte_offset"),
                field<&T::cell_reference>("cell_reference"), field<&T::origin>("origin"), field<&T::flip>("flip"),
                field<&T::magnification>("magnification"), field<&T::angle_degrees>("angle_degrees"),
                field<&T::repetition>("repetition"))
          .absent(Absent::Null);
};
template <>
struct Describe<QJ_OASIS_T(OasisTextV1)> {
  using T = QJ_OASIS_T(OasisTextV1);
  static constexpr auto json =
      record<T>("OasisTextV1", field<&T::record_id>("record_id"), field<&T::byte_offset>("byte_offset"),
                field<&T::text_string>("text_string"), field<&T::layer>("layer"), field<&T::text_type>("text_type"),
                field<&T::origin>("origin"), field<&T::repetition>("repetition"))
          .absent(Absent::Null);
};
template <>
struct Describe<QJ_OASIS_T(OasisSemanticDiagnosticV1)> {
  using T = QJ_OASIS_T(OasisSemanticDiagnosticV1);
  static constexpr auto json =
      record<T>("OasisSemanticDiagnosticV1", field<&T::severity>("severity"), field<&T::code>("code"),
                field<&T::message>("message"), field<&T::byte_offset>("byte_offset"));
};
template <>
struct Describe<QJ_OASIS_T(OasisCellV1)> {
  using T = QJ_OASIS_T(OasisCellV1);
  static constexpr auto json =
      record<T>("OasisCellV1", field<&T::reference>("reference"), field<&T::byte_offset>("byte_offset"),
                field<&T::placements>("placements"), field<&T::texts>("texts").defaulted().omit_empty(),
                field<&T::geometries>("geometries"));
};
template <>
struct Describe<QJ_OASIS_T(OasisSemanticLimitsV1)> {
  using T = QJ_OASIS_T(OasisSemanticLimitsV1);
  static constexpr auto json =
      record<T>("OasisSemanticLimitsV1", field<&T::max_cells>("max_cells"), field<&T::max_records>("max_records"),
                field<&T::max_elements>("max_elements"), field<&T::max_points_per_list>("max_points_per_list"),
                field<&T::max_repetition_offsets>("max_repetition_offsets"),
                field<&T::max_exact_json_integer>("max_exact_json_integer"));
};
template <>
struct Describe<QJ_OASIS_T(OasisSemanticModelV1)> {
  using T = QJ_OASIS_T(OasisSemanticModelV1);
  static constexpr auto json =
      record<T>("OasisSemanticModelV1", field<&T::schema>("schema"), field<&T::complete>("complete"),
                field<&T::records_decoded>("records_decoded"), field<&T::limits>("limits"),
                field<&T::diagnostics>("diagnostics"), field<&T::text_count>("text_count"),
                field<&T::cells>("cells"));
};
#undef QJ_OASIS_T

}  // namespace quor_json
