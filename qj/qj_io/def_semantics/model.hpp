#pragma once
// The typed model of the DEF semantic subset "def-common-ascii-semantic-r1":
// records, enumerations, their compact JSON form and strict reader, and the
// one error type of the DEF semantic module. Coordinates and lengths are
// DEF database units held as integers.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/err/error.hpp"
#include "base/json/json.hpp"

namespace qj_io::def_semantics {

inline constexpr std::string_view kDefModelSchema = "tessavirn.eda.def-semantic-model.v1";
inline constexpr std::string_view kDefSubsetId = "def-common-ascii-semantic-r1";
inline constexpr std::string_view kDefRoundTripSchema = "tessavirn.eda.def-semantic-round-trip.v1";
// The largest DEF text the semantic parser accepts.
inline constexpr std::uint64_t kMaxDefSemanticInputBytes = 67108864;

enum class DefAxisV1 : std::uint8_t { X, Y };
enum class DefOrientationV1 : std::uint8_t { North, South, East, West, FlipNorth, FlipSouth, FlipEast, FlipWest };
enum class DefPlacementStatusV1 : std::uint8_t { Unplaced, Placed, Fixed, Cover };
enum class DefPinDirectionV1 : std::uint8_t { Input, Output, Inout, Feedthru };
enum class DefUseV1 : std::uint8_t { Signal, Analog, Power, Ground, Clock, Scan, Tieoff };
enum class DefRouteKindV1 : std::uint8_t { Routed, New, Fixed, Cover };

struct DefRectV1 {
  std::int64_t x_min = 0;
  std::int64_t y_min = 0;
  std::int64_t x_max = 0;
  std::int64_t y_max = 0;
  friend bool operator==(const DefRectV1&, const DefRectV1&) = default;
};

struct DefPointV1 {
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend bool operator==(const DefPointV1&, const DefPointV1&) = default;
};

struct DefLayerRectV1 {
  std::string layer;
  DefRectV1 bounds;
  friend bool operator==(const DefLayerRectV1&, const DefLayerRectV1&) = default;
};

struct DefPlacementV1 {
  DefPlacementStatusV1 status = DefPlacementStatusV1::Unplaced;
  std::optional<DefPointV1> origin;
  std::optional<DefOrientationV1> orientation;
  friend bool operator==(const DefPlacementV1&, const DefPlacementV1&) = default;
};

struct DefRowV1 {
  std::string name;
  std::string site;
  DefPointV1 origin;
  DefOrientationV1 orientation = DefOrientationV1::North;
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
  std::int64_t step_x = 0;
  std::int64_t step_y = 0;
  friend bool operator==(const DefRowV1&, const DefRowV1&) = default;
};

struct DefTrackV1 {
  DefAxisV1 axis = DefAxisV1::X;
  std::int64_t start = 0;
  std::uint32_t line_count = 0;
  std::int64_t step = 0;
  std::vector<std::string> layers;
  friend bool operator==(const DefTrackV1&, const DefTrackV1&) = default;
};

struct DefViaV1 {
  std::string name;
  std::vector<DefLayerRectV1> rectangles;
  friend bool operator==(const DefViaV1&, const DefViaV1&) = default;
};

struct DefComponentV1 {
  std::string name;
  std::string macro_name;
  std::optional<DefPlacementV1> placement;
  friend bool operator==(const DefComponentV1&, const DefComponentV1&) = default;
};

struct DefPinV1 {
  std::string name;
  std::string net;
  std::optional<DefPinDirectionV1> direction;
  std::optional<DefUseV1> use_kind;
  bool special = false;
  std::optional<DefPlacementV1> placement;
  std::vector<DefLayerRectV1> rectangles;
  friend bool operator==(const DefPinV1&, const DefPinV1&) = default;
};

struct DefConnectionV1 {
  std::string instance;
  std::string pin;
  friend bool operator==(const DefConnectionV1&, const DefConnectionV1&) = default;
};

struct DefRouteV1 {
  DefRouteKindV1 kind = DefRouteKindV1::Routed;
  std::string layer;
  std::vector<DefPointV1> points;
  friend bool operator==(const DefRouteV1&, const DefRouteV1&) = default;
};

struct DefNetV1 {
  std::string name;
  std::vector<DefConnectionV1> connections;
  std::optional<DefUseV1> use_kind;
  std::vector<DefRouteV1> routes;
  friend bool operator==(const DefNetV1&, const DefNetV1&) = default;
};

struct DefSemanticModelV1 {
  std::string schema;
  std::string subset_id;
  std::string version;
  std::optional<std::string> divider_char;
  std::optional<std::string> bus_bit_chars;
  std::string design;
  std::uint32_t database_units_per_micron = 0;
  DefRectV1 die_area;
  std::vector<DefRowV1> rows;
  std::vector<DefTrackV1> tracks;
  std::vector<DefViaV1> vias;
  std::vector<DefComponentV1> components;
  std::vector<DefPinV1> pins;
  std::vector<DefNetV1> nets;
  std::vector<DefNetV1> special_nets;
  friend bool operator==(const DefSemanticModelV1&, const DefSemanticModelV1&) = default;

  // Structural equality, field by field in declaration order; nothing is
  // normalised first (callers compare canonical models).
  bool equals(const DefSemanticModelV1& other) const { return *this == other; }
};

// One note of the DEF text inventory, carried into the independent readback.
struct IndependentDiagnosticV1 {
  std::string code;
  std::string message;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  friend bool operator==(const IndependentDiagnosticV1&, const IndependentDiagnosticV1&) = default;
};

// The DEF round trip's copy of the DEF text inventory of the canonical text.
struct IndependentDefReadbackV1 {
  std::string summary_kind;
  std::optional<std::string> name;
  std::map<std::string, std::uint64_t> counts;
  std::map<std::string, std::string> properties;
  std::vector<IndependentDiagnosticV1> diagnostics;
  friend bool operator==(const IndependentDefReadbackV1&, const IndependentDefReadbackV1&) = default;
};
// Its canonical JSON bytes (an absent name is written null).
std::string independent_readback_json(const IndependentDefReadbackV1& readback);

enum class DefSemanticErrorKind : std::uint8_t {
  EmptyInput,
  InputTooLarge,
  Parse,
  InvalidModel,
  Serialization,
  ReparseMismatch,
  IndependentReadbackMismatch,
};

struct DefSemanticError {
  DefSemanticErrorKind kind = DefSemanticErrorKind::EmptyInput;
  std::uint64_t line = 0;    // Parse
  std::uint64_t column = 0;  // Parse
  std::string message;       // Parse, InvalidModel, Serialization

  static DefSemanticError of(DefSemanticErrorKind k) { return {k, 0, 0, {}}; }
  static DefSemanticError parse(std::uint64_t line, std::uint64_t column, std::string message) {
    return {DefSemanticErrorKind::Parse, line, column, std::move(message)};
  }
  static DefSemanticError invalid(std::string message) {
    return {DefSemanticErrorKind::InvalidModel, 0, 0, std::move(message)};
  }
  std::string display() const;
  friend bool operator==(const DefSemanticError&, const DefSemanticError&) = default;
};

template <class T>
using DefResult = std::expected<T, DefSemanticError>;

}  // namespace qj_io::def_semantics

template <>
struct quor_base::EnumTable<qj_io::def_semantics::DefAxisV1> {
  static constexpr std::array<EnumRow, 2> rows{{{"x", "X"}, {"y", "Y"}}};
};
template <>
struct quor_base::EnumTable<qj_io::def_semantics::DefOrientationV1> {
  static constexpr std::array<EnumRow, 8> rows{{{"north", "N"},
                                                {"south", "S"},
                                                {"east", "E"},
                                                {"west", "W"},
                                                {"flip_north", "FN"},
                                                {"flip_south", "FS"},
                                                {"flip_east", "FE"},
                                                {"flip_west", "FW"}}};
};
template <>
struct quor_base::EnumTable<qj_io::def_semantics::DefPlacementStatusV1> {
  static constexpr std::array<EnumRow, 4> rows{
      {{"unplaced", "UNPLACED"}, {"placed", "PLACED"}, {"fixed", "FIXED"}, {"cover", "COVER"}}};
};
template <>
struct quor_base::EnumTable<qj_io::def_semantics::DefPinDirectionV1> {
  static constexpr std::array<EnumRow, 4> rows{
      {{"input", "INPUT"}, {"output", "OUTPUT"}, {"inout", "INOUT"}, {"feedthru", "FEEDTHRU"}}};
};
template <>
struct quor_base::EnumTable<qj_io::def_semantics::DefUseV1> {
  static constexpr std::array<EnumRow, 7> rows{{{"signal", "SIGNAL"},
                                                {"analog", "ANALOG"},
                                                {"power", "POWER"},
                                                {"ground", "GROUND"},
                                                {"clock", "CLOCK"},
                                                {"scan", "SCAN"},
                                                {"tieoff", "TIEOFF"}}};
};
template <>
struct quor_base::EnumTable<qj_io::def_semantics::DefRouteKindV1> {
  static constexpr std::array<EnumRow, 4> rows{
      {{"routed", "ROUTED"}, {"new", "NEW"}, {"fixed", "FIXED"}, {"cover", "COVER"}}};
};

namespace quor_json {

template <>
struct Describe<qj_io::def_semantics::DefRectV1> {
  using T = qj_io::def_semantics::DefRectV1;
  static constexpr auto json = record<T>("DefRectV1", field<&T::x_min>("x_min"), field<&T::y_min>("y_min"),
                                         field<&T::x_max>("x_max"), field<&T::y_max>("y_max"));
};
template <>
struct Describe<qj_io::def_semantics::DefPointV1> {
  using T = qj_io::def_semantics::DefPointV1;
  static constexpr auto json = record<T>("DefPointV1", field<&T::x>("x"), field<&T::y>("y"));
};
template <>
struct Describe<qj_io::def_semantics::DefLayerRectV1> {
  using T = qj_io::def_semantics::DefLayerRectV1;
  static constexpr auto json = record<T>("DefLayerRectV1", field<&T::layer>("layer"), field<&T::bounds>("bounds"));
};
template <>
struct Describe<qj_io::def_semantics::DefPlacementV1> {
  using T = qj_io::def_semantics::DefPlacementV1;
  static constexpr auto json = record<T>("DefPlacementV1", field<&T::status>("status"), field<&T::origin>("origin"),
                                         field<&T::orientation>("orientation"));
};
template <>
struct Describe<qj_io::def_semantics::DefRowV1> {
  using T = qj_io::def_semantics::DefRowV1;
  static constexpr auto json =
      record<T>("DefRowV1", field<&T::name>("name"), field<&T::site>("site"), field<&T::origin>("origin"),
                field<&T::orientation>("orientation"), field<&T::columns>("columns"), field<&T::rows>("rows"),
                field<&T::step_x>("step_x"), field<&T::step_y>("step_y"));
};
template <>
struct Describe<qj_io::def_semantics::DefTrackV1> {
  using T = qj_io::def_semantics::DefTrackV1;
  static constexpr auto json =
      record<T>("DefTrackV1", field<&T::axis>("axis"), field<&T::start>("start"), field<&T::line_count>("line_count"),
                field<&T::step>("step"), field<&T::layers>("layers"));
};
template <>
struct Describe<qj_io::def_semantics::DefViaV1> {
  using T = qj_io::def_semantics::DefViaV1;
  static constexpr auto json =
      record<T>("DefViaV1", field<&T::name>("name"), field<&T::rectangles>("rectangles"));
};
template <>
struct Describe<qj_io::def_semantics::DefComponentV1> {
  using T = qj_io::def_semantics::DefComponentV1;
  static constexpr auto json = record<T>("DefComponentV1", field<&T::name>("name"),
                                         field<&T::macro_name>("macro_name"), field<&T::placement>("placement"));
};
template <>
struct Describe<qj_io::def_semantics::DefPinV1> {
  using T = qj_io::def_semantics::DefPinV1;
  static constexpr auto json =
      record<T>("DefPinV1", field<&T::name>("name"), field<&T::net>("net"), field<&T::direction>("direction"),
                field<&T::use_kind>("use_kind"), field<&T::special>("special"), field<&T::placement>("placement"),
                field<&T::rectangles>("rectangles"));
};
template <>
struct Describe<qj_io::def_semantics::DefConnectionV1> {
  using T = qj_io::def_semantics::DefConnectionV1;
  static constexpr auto json =
      record<T>("DefConnectionV1", field<&T::instance>("instance"), field<&T::pin>("pin"));
};
template <>
struct Describe<qj_io::def_semantics::DefRouteV1> {
  using T = qj_io::def_semantics::DefRouteV1;
  static constexpr auto json =
      record<T>("DefRouteV1", field<&T::kind>("kind"), field<&T::layer>("layer"), field<&T::points>("points"));
};
template <>
struct Describe<qj_io::def_semantics::DefNetV1> {
  using T = qj_io::def_semantics::DefNetV1;
  static constexpr auto json =
      record<T>("DefNetV1", field<&T::name>("name"), field<&T::connections>("connections"),
                field<&T::use_kind>("use_kind"), field<&T::routes>("routes"));
};
template <>
struct Describe<qj_io::def_semantics::DefSemanticModelV1> {
  using T = qj_io::def_semantics::DefSemanticModelV1;
  static constexpr auto json =
      record<T>("DefSemanticModelV1", field<&T::schema>("schema"), field<&T::subset_id>("subset_id"),
                field<&T::version>("version"), field<&T::divider_char>("divider_char"),
                field<&T::bus_bit_chars>("bus_bit_chars"), field<&T::design>("design"),
                field<&T::database_units_per_micron>("database_units_per_micron"), field<&T::die_area>("die_area"),
                field<&T::rows>("rows"), field<&T::tracks>("tracks"), field<&T::vias>("vias"),
                field<&T::components>("components"), field<&T::pins>("pins"), field<&T::nets>("nets"),
                field<&T::special_nets>("special_nets"));
};
template <>
struct Describe<qj_io::def_semantics::IndependentDiagnosticV1> {
  using T = qj_io::def_semantics::IndependentDiagnosticV1;
  static constexpr auto json =
      record<T>("IndependentDiagnosticV1", field<&T::code>("code"), field<&T::message>("message"),
                field<&T::line>("line"), field<&T::column>("column"));
};
template <>
struct Describe<qj_io::def_semantics::IndependentDefReadbackV1> {
  using T = qj_io::def_semantics::IndependentDefReadbackV1;
  static constexpr auto json =
      record<T>("IndependentDefReadbackV1", field<&T::summary_kind>("summary_kind"),
                field<&T::name>("name").absent(Absent::Null), field<&T::counts>("counts"),
                field<&T::properties>("properties"), field<&T::diagnostics>("diagnostics"));
};

}  // namespace quor_json
