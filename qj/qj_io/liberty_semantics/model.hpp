#pragma once
// The typed model of the Liberty semantic subset
// "liberty-common-ascii-semantic-r1": one library with its time,
// capacitance and leakage power units and its cells; each cell with area,
// leakage power and pins; each pin with direction, optional capacitance,
// optional Boolean function and timing arcs; each arc with up to four scalar
// or one-dimensional tables. Every number is kept as its decimal text and
// never converted to a float, so a value survives reading, writing and
// hashing digit for digit.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/json/json.hpp"
#include "qj/qj_io/liberty_semantics/boolean.hpp"
#include "qj/qj_io/liberty_semantics/error.hpp"

namespace qj_io::liberty_semantics {

inline constexpr std::string_view kLibertyModelSchema = "tessavirn.eda.liberty-semantic-model.v1";
inline constexpr std::string_view kLibertySubsetId = "liberty-common-ascii-semantic-r1";
inline constexpr std::string_view kLibertyRoundTripSchema = "tessavirn.eda.liberty-semantic-round-trip.v1";

// Declared in their fixed order; the timing types' order is also the order
// of arcs with the same related pin.
enum class LibertyTimeUnitV1 : std::uint8_t { Femtosecond, Picosecond, Nanosecond };
enum class LibertyCapacitanceUnitV1 : std::uint8_t { Attofarad, Femtofarad, Picofarad };
enum class LibertyLeakagePowerUnitV1 : std::uint8_t { Picowatt, Nanowatt, Microwatt, Milliwatt, Watt };
enum class LibertyPinDirectionV1 : std::uint8_t { Input, Output, Inout };
enum class LibertyTimingTypeV1 : std::uint8_t {
  Combinational,
  RisingEdge,
  FallingEdge,
  SetupRising,
  SetupFalling,
  HoldRising,
  HoldFalling,
};

// A decimal number held as its text; equal only when the texts are.
struct LibertyDecimalV1 {
  std::string text;
  friend bool operator==(const LibertyDecimalV1&, const LibertyDecimalV1&) = default;
};

struct LibertyTimingTableV1 {
  std::vector<LibertyDecimalV1> index_1;
  std::vector<LibertyDecimalV1> values;
  friend bool operator==(const LibertyTimingTableV1&, const LibertyTimingTableV1&) = default;
};

struct LibertyTimingArcV1 {
  std::string related_pin;
  LibertyTimingTypeV1 timing_type = LibertyTimingTypeV1::Combinational;
  std::optional<LibertyTimingTableV1> cell_rise;
  std::optional<LibertyTimingTableV1> cell_fall;
  std::optional<LibertyTimingTableV1> rise_constraint;
  std::optional<LibertyTimingTableV1> fall_constraint;
  friend bool operator==(const LibertyTimingArcV1&, const LibertyTimingArcV1&) = default;
};

struct LibertyPinV1 {
  std::string name;
  LibertyPinDirectionV1 direction = LibertyPinDirectionV1::Input;
  std::optional<LibertyDecimalV1> capacitance;
  std::optional<LibertyBooleanExpressionV1> function;
  std::vector<LibertyTimingArcV1> timing_arcs;
  friend bool operator==(const LibertyPinV1&, const LibertyPinV1&) = default;
};

struct LibertyCellV1 {
  std::string name;
  LibertyDecimalV1 area;
  LibertyDecimalV1 cell_leakage_power;
  std::vector<LibertyPinV1> pins;
  friend bool operator==(const LibertyCellV1&, const LibertyCellV1&) = default;
};

struct LibertySemanticModelV1 {
  std::string schema;
  std::string subset_id;
  std::string library_name;
  LibertyTimeUnitV1 time_unit = LibertyTimeUnitV1::Femtosecond;
  LibertyCapacitanceUnitV1 capacitance_unit = LibertyCapacitanceUnitV1::Attofarad;
  LibertyLeakagePowerUnitV1 leakage_power_unit = LibertyLeakagePowerUnitV1::Picowatt;
  std::vector<LibertyCellV1> cells;
  friend bool operator==(const LibertySemanticModelV1&, const LibertySemanticModelV1&) = default;

  [[nodiscard]] static bool equals(const LibertySemanticModelV1& left, const LibertySemanticModelV1& right) {
    return left == right;
  }
  // Appends the compact JSON form (declaration order, absent optionals left out).
  void write_json(std::string& out) const;
  // Reads one model from a whole JSON text; shape only, validity is validation's.
  [[nodiscard]] static quor_json::Result<LibertySemanticModelV1> read_json(quor_base::ByteView text);
};

// The Liberty texts of the units: "1ns", "pf" (the capacitive_load_unit
// argument) and "1nW".
[[nodiscard]] std::string_view time_unit_text(LibertyTimeUnitV1 u);
[[nodiscard]] std::string_view capacitance_unit_text(LibertyCapacitanceUnitV1 u);
[[nodiscard]] std::string_view leakage_power_unit_text(LibertyLeakagePowerUnitV1 u);
[[nodiscard]] std::string_view direction_text(LibertyPinDirectionV1 d);
[[nodiscard]] std::string_view timing_type_text(LibertyTimingTypeV1 t);
// Delay arcs (combinational, rising_edge, falling_edge) against constraint arcs.
[[nodiscard]] bool is_delay_arc(LibertyTimingTypeV1 t);

}  // namespace qj_io::liberty_semantics

// Rows: the JSON spelling, then the Liberty text.
template <>
struct quor_base::EnumTable<qj_io::liberty_semantics::LibertyTimeUnitV1> {
  static constexpr std::array<EnumRow, 3> rows{{{"femtosecond", "1fs"}, {"picosecond", "1ps"}, {"nanosecond", "1ns"}}};
};
template <>
struct quor_base::EnumTable<qj_io::liberty_semantics::LibertyCapacitanceUnitV1> {
  static constexpr std::array<EnumRow, 3> rows{{{"attofarad", "af"}, {"femtofarad", "ff"}, {"picofarad", "pf"}}};
};
template <>
struct quor_base::EnumTable<qj_io::liberty_semantics::LibertyLeakagePowerUnitV1> {
  static constexpr std::array<EnumRow, 5> rows{{{"picowatt", "1pW"},
                                                {"nanowatt", "1nW"},
                                                {"microwatt", "1uW"},
                                                {"milliwatt", "1mW"},
                                                {"watt", "1W"}}};
};
template <>
struct quor_base::EnumTable<qj_io::liberty_semantics::LibertyPinDirectionV1> {
  static constexpr std::array<EnumRow, 3> rows{{{"input", "input"}, {"output", "output"}, {"inout", "inout"}}};
};
template <>
struct quor_base::EnumTable<qj_io::liberty_semantics::LibertyTimingTypeV1> {
  static constexpr std::array<EnumRow, 7> rows{{{"combinational", "combinational"},
                                                {"rising_edge", "rising_edge"},
                                                {"falling_edge", "falling_edge"},
                                                {"setup_rising", "setup_rising"},
                                                {"setup_falling", "setup_falling"},
                                                {"hold_rising", "hold_rising"},
                                                {"hold_falling", "hold_falling"}}};
};

namespace quor_json {

template <>
struct Codec<qj_io::liberty_semantics::LibertyDecimalV1> {
  static std::string expecting() { return Codec<std::string>::expecting(); }
  static consteval bool reads_as_buffered() { return detail::codec_reads_as_buffered<Codec<std::string>>(); }
  template <class Src>
  static Result<void> read(Src& s, qj_io::liberty_semantics::LibertyDecimalV1& out) {
    return Codec<std::string>::read(s, out.text);
  }
  template <class W>
  static void write(W& w, const qj_io::liberty_semantics::LibertyDecimalV1& v) {
    Codec<std::string>::write(w, v.text);
  }
};

template <>
struct Describe<qj_io::liberty_semantics::LibertyTimingTableV1> {
  using T = qj_io::liberty_semantics::LibertyTimingTableV1;
  static constexpr auto json =
      record<T>("LibertyTimingTableV1", field<&T::index_1>("index_1"), field<&T::values>("values"));
};
// Optional members may also be left off the end of the array form.
template <>
struct Describe<qj_io::liberty_semantics::LibertyTimingArcV1> {
  using T = qj_io::liberty_semantics::LibertyTimingArcV1;
  static constexpr auto json =
      record<T>("LibertyTimingArcV1", field<&T::related_pin>("related_pin"), field<&T::timing_type>("timing_type"),
                field<&T::cell_rise>("cell_rise").defaulted(), field<&T::cell_fall>("cell_fall").defaulted(),
                field<&T::rise_constraint>("rise_constraint").defaulted(), field<&T::fall_constraint>("fall_constraint").defaulted());
};
template <>
struct Describe<qj_io::liberty_semantics::LibertyPinV1> {
  using T = qj_io::liberty_semantics::LibertyPinV1;
  static constexpr auto json =
      record<T>("LibertyPinV1", field<&T::name>("name"), field<&T::direction>("direction"),
                field<&T::capacitance>("capacitance").defaulted(), field<&T::function>("function").defaulted(),
                field<&T::timing_arcs>("timing_arcs"));
};
template <>
struct Describe<qj_io::liberty_semantics::LibertyCellV1> {
  using T = qj_io::liberty_semantics::LibertyCellV1;
  static constexpr auto json =
      record<T>("LibertyCellV1", field<&T::name>("name"), field<&T::area>("area"),
                field<&T::cell_leakage_power>("cell_leakage_power"), field<&T::pins>("pins"));
};
template <>
struct Describe<qj_io::liberty_semantics::LibertySemanticModelV1> {
  using T = qj_io::liberty_semantics::LibertySemanticModelV1;
  static constexpr auto json =
      record<T>("LibertySemanticModelV1", field<&T::schema>("schema"), field<&T::subset_id>("subset_id"),
                field<&T::library_name>("library_name"), field<&T::time_unit>("time_unit"),
                field<&T::capacitance_unit>("capacitance_unit"), field<&T::leakage_power_unit>("leakage_power_unit"),
                field<&T::cells>("cells"));
};

}  // namespace quor_json
