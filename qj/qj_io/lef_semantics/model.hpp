#pragma once
// The typed model of the LEF semantic subset "lef-common-ascii-semantic-r1":
// technology layers, fixed vias, sites and cell macros with their pins,
// ports and rectangles. Every length and coordinate is kept as its canonical
// decimal text and never converted to a float, so a value survives reading,
// writing and hashing digit for digit.
#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/err/error.hpp"
#include "base/json/json.hpp"

namespace qj_io::lef_semantics {

inline constexpr std::string_view kLefModelSchema = "tessavirn.eda.lef-semantic-model.v1";
inline constexpr std::string_view kLefSubsetId = "lef-common-ascii-semantic-r1";
inline constexpr std::string_view kLefRoundTripSchema = "tessavirn.eda.lef-semantic-round-trip.v1";
inline constexpr std::uint64_t kMaxLefSemanticInputBytes = 67108864;
inline constexpr std::size_t kMaxDecimalFractionDigits = 12;

enum class LefLayerTypeV1 : std::uint8_t { Routing, Cut, Masterslice, Overlap, Implant };
enum class LefRoutingDirectionV1 : std::uint8_t { Horizontal, Vertical };
enum class LefSymmetryV1 : std::uint8_t { X, Y, R90 };
enum class LefPinDirectionV1 : std::uint8_t { Input, Output, Inout, Feedthru };
enum class LefPinUseV1 : std::uint8_t { Signal, Analog, Power, Ground, Clock };

struct LefRectV1 {
  std::string x_min;
  std::string y_min;
  std::string x_max;
  std::string y_max;
  friend bool operator==(const LefRectV1&, const LefRectV1&) = default;
};

struct LefPointV1 {
  std::string x;
  std::string y;
  friend bool operator==(const LefPointV1&, const LefPointV1&) = default;
};

struct LefSizeV1 {
  std::string width;
  std::string height;
  friend bool operator==(const LefSizeV1&, const LefSizeV1&) = default;
};

struct LefLayerGeometryV1 {
  std::string layer;
  std::vector<LefRectV1> rectangles;
  friend bool operator==(const LefLayerGeometryV1&, const LefLayerGeometryV1&) = default;
};

struct LefPortV1 {
  std::vector<LefLayerGeometryV1> geometries;
  friend bool operator==(const LefPortV1&, const LefPortV1&) = default;
};

struct LefPinV1 {
  std::string name;
  LefPinDirectionV1 direction = LefPinDirectionV1::Input;
  LefPinUseV1 use_kind = LefPinUseV1::Signal;
  std::vector<LefPortV1> ports;
  friend bool operator==(const LefPinV1&, const LefPinV1&) = default;
};

struct LefLayerV1 {
  std::string name;
  LefLayerTypeV1 layer_type = LefLayerTypeV1::Routing;
  std::optional<LefRoutingDirectionV1> direction;
  std::optional<std::string> pitch;
  std::optional<std::string> width;
  std::optional<std::string> min_width;
  std::optional<std::string> max_width;
  std::optional<std::string> spacing;
  friend bool operator==(const LefLayerV1&, const LefLayerV1&) = default;
};

struct LefViaV1 {
  std::string name;
  std::optional<std::string> resistance_ohms;
  std::vector<LefLayerGeometryV1> geometries;
  friend bool operator==(const LefViaV1&, const LefViaV1&) = default;
};

struct LefSiteV1 {
  std::string name;
  std::vector<std::string> class_tokens;  // "class"
  std::vector<LefSymmetryV1> symmetry;
  LefSizeV1 size;
  friend bool operator==(const LefSiteV1&, const LefSiteV1&) = default;
};

struct LefMacroV1 {
  std::string name;
  std::vector<std::string> class_tokens;  // "class"
  LefPointV1 origin;
  LefSizeV1 size;
  std::vector<LefSymmetryV1> symmetry;
  std::optional<std::string> site;
  std::vector<LefPinV1> pins;
  std::vector<LefLayerGeometryV1> obstructions;
  friend bool operator==(const LefMacroV1&, const LefMacroV1&) = default;
};

struct LefSemanticModelV1 {
  std::string schema;
  std::string subset_id;
  std::string version;
  std::uint32_t database_units_per_micron = 0;
  std::vector<LefLayerV1> layers;
  std::vector<LefViaV1> vias;
  std::vector<LefSiteV1> sites;
  std::vector<LefMacroV1> macros;
  friend bool operator==(const LefSemanticModelV1&, const LefSemanticModelV1&) = default;
};

enum class LefSemanticErrorKind : std::uint8_t {
  Empty,
  TooLarge,
  Syntax,
  InvalidModel,
  Serialization,
  ReparseMismatch,
  ReadbackMismatch,
};

struct LefSemanticError {
  LefSemanticErrorKind kind = LefSemanticErrorKind::Empty;
  std::string message;       // Syntax, InvalidModel, Serialization
  std::uint64_t line = 0;    // Syntax
  std::uint64_t column = 0;  // Syntax

  static LefSemanticError of(LefSemanticErrorKind k) { return {k, {}, 0, 0}; }
  static LefSemanticError syntax(std::string message, std::uint64_t line, std::uint64_t column) {
    return {LefSemanticErrorKind::Syntax, std::move(message), line, column};
  }
  static LefSemanticError invalid(std::string message) {
    return {LefSemanticErrorKind::InvalidModel, std::move(message), 0, 0};
  }
  std::string display() const;
  friend bool operator==(const LefSemanticError&, const LefSemanticError&) = default;
};

template <class T>
using LefResult = std::expected<T, LefSemanticError>;

// The canonical decimal text of a value, or the bare failure message.
std::expected<std::string, std::string> normalize_decimal(std::string_view text);
// Numeric three-way comparison of two canonical decimal texts.
std::strong_ordering decimal_cmp(std::string_view a, std::string_view b);

// Record orders of the canonical order: rectangles by their decimal texts
// (not by value), geometries by layer then rectangles, ports by geometries.
std::strong_ordering rect_cmp(const LefRectV1& a, const LefRectV1& b);
std::strong_ordering geometry_cmp(const LefLayerGeometryV1& a, const LefLayerGeometryV1& b);
std::strong_ordering geometry_list_cmp(const std::vector<LefLayerGeometryV1>& a,
                                       const std::vector<LefLayerGeometryV1>& b);

}  // namespace qj_io::lef_semantics

template <>
struct quor_base::EnumTable<qj_io::lef_semantics::LefLayerTypeV1> {
  static constexpr std::array<EnumRow, 5> rows{{{"routing", "ROUTING"},
                                                {"cut", "CUT"},
                                                {"masterslice", "MASTERSLICE"},
                                                {"overlap", "OVERLAP"},
                                                {"implant", "IMPLANT"}}};
};
template <>
struct quor_base::EnumTable<qj_io::lef_semantics::LefRoutingDirectionV1> {
  static constexpr std::array<EnumRow, 2> rows{{{"horizontal", "HORIZONTAL"}, {"vertical", "VERTICAL"}}};
};
template <>
struct quor_base::EnumTable<qj_io::lef_semantics::LefSymmetryV1> {
  static constexpr std::array<EnumRow, 3> rows{{{"x", "X"}, {"y", "Y"}, {"r90", "R90"}}};
};
template <>
struct quor_base::EnumTable<qj_io::lef_semantics::LefPinDirectionV1> {
  static constexpr std::array<EnumRow, 4> rows{
      {{"input", "INPUT"}, {"output", "OUTPUT"}, {"inout", "INOUT"}, {"feedthru", "FEEDTHRU"}}};
};
template <>
struct quor_base::EnumTable<qj_io::lef_semantics::LefPinUseV1> {
  static constexpr std::array<EnumRow, 5> rows{{{"signal", "SIGNAL"},
                                                {"analog", "ANALOG"},
                                                {"power", "POWER"},
                                                {"ground", "GROUND"},
                                                {"clock", "CLOCK"}}};
};

namespace quor_json {

template <>
struct Describe<qj_io::lef_semantics::LefRectV1> {
  using T = qj_io::lef_semantics::LefRectV1;
  static constexpr auto json = record<T>("LefRectV1", field<&T::x_min>("x_min"), field<&T::y_min>("y_min"),
                                         field<&T::x_max>("x_max"), field<&T::y_max>("y_max"));
};
template <>
struct Describe<qj_io::lef_semantics::LefPointV1> {
  using T = qj_io::lef_semantics::LefPointV1;
  static constexpr auto json = record<T>("LefPointV1", field<&T::x>("x"), field<&T::y>("y"));
};
template <>
struct Describe<qj_io::lef_semantics::LefSizeV1> {
  using T = qj_io::lef_semantics::LefSizeV1;
  static constexpr auto json = record<T>("LefSizeV1", field<&T::width>("width"), field<&T::height>("height"));
};
template <>
struct Describe<qj_io::lef_semantics::LefLayerGeometryV1> {
  using T = qj_io::lef_semantics::LefLayerGeometryV1;
  static constexpr auto json =
      record<T>("LefLayerGeometryV1", field<&T::layer>("layer"), field<&T::rectangles>("rectangles"));
};
template <>
struct Describe<qj_io::lef_semantics::LefPortV1> {
  using T = qj_io::lef_semantics::LefPortV1;
  static constexpr auto json = record<T>("LefPortV1", field<&T::geometries>("geometries"));
};
template <>
struct Describe<qj_io::lef_semantics::LefPinV1> {
  using T = qj_io::lef_semantics::LefPinV1;
  static constexpr auto json = record<T>("LefPinV1", field<&T::name>("name"), field<&T::direction>("direction"),
                                         field<&T::use_kind>("use_kind"), field<&T::ports>("ports"));
};
template <>
struct Describe<qj_io::lef_semantics::LefLayerV1> {
  using T = qj_io::lef_semantics::LefLayerV1;
  static constexpr auto json =
      record<T>("LefLayerV1", field<&T::name>("name"), field<&T::layer_type>("layer_type"),
                field<&T::direction>("direction"), field<&T::pitch>("pitch"), field<&T::width>("width"),
                field<&T::min_width>("min_width"), field<&T::max_width>("max_width"), field<&T::spacing>("spacing"));
};
template <>
struct Describe<qj_io::lef_semantics::LefViaV1> {
  using T = qj_io::lef_semantics::LefViaV1;
  static constexpr auto json = record<T>("LefViaV1", field<&T::name>("name"),
                                         field<&T::resistance_ohms>("resistance_ohms"),
                                         field<&T::geometries>("geometries"));
};
template <>
struct Describe<qj_io::lef_semantics::LefSiteV1> {
  using T = qj_io::lef_semantics::LefSiteV1;
  static constexpr auto json = record<T>("LefSiteV1", field<&T::name>("name"), field<&T::class_tokens>("class"),
                                         field<&T::symmetry>("symmetry"), field<&T::size>("size"));
};
template <>
struct Describe<qj_io::lef_semantics::LefMacroV1> {
  using T = qj_io::lef_semantics::LefMacroV1;
  static constexpr auto json =
      record<T>("LefMacroV1", field<&T::name>("name"), field<&T::class_tokens>("class"), field<&T::origin>("origin"),
                field<&T::size>("size"), field<&T::symmetry>("symmetry"), field<&T::site>("site"),
                field<&T::pins>("pins"), field<&T::obstructions>("obstructions"));
};
template <>
struct Describe<qj_io::lef_semantics::LefSemanticModelV1> {
  using T = qj_io::lef_semantics::LefSemanticModelV1;
  static constexpr auto json =
      record<T>("LefSemanticModelV1", field<&T::schema>("schema"), field<&T::subset_id>("subset_id"),
                field<&T::version>("version"), field<&T::database_units_per_micron>("database_units_per_micron"),
                field<&T::layers>("layers"), field<&T::vias>("vias"), field<&T::sites>("sites"),
                field<&T::macros>("macros"));
};

}  // namespace quor_json
