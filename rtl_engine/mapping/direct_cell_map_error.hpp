#pragma once
// The one error type of Liberty reading and direct cell mapping. Every kind
// has a fixed message; the callers show it unchanged.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/err/error.hpp"

namespace quor_rtl_engine::mapping {

inline constexpr std::uint64_t kMaxNetlistBytes = 16'777'216;
inline constexpr std::uint64_t kMaxLibertyBytes = 67'108'864;

struct DirectCellMapError {
  // Declared in their fixed order; the position is the kind's code.
  enum class Kind : std::uint8_t {
    NetlistTooLarge,
    LibertyTooLarge,
    InvalidNetlistJson,
    InvalidNetlist,
    UnsupportedNetlistSchema,
    LibertyUtf8,
    LibertyParse,
    LibraryCardinality,
    DuplicateCell,
    DuplicatePin,
    DuplicateCellField,
    DuplicatePinField,
    InvalidArea,
    MissingArea,
    InvalidFunction,
    AmbiguousDffStateOutput,
    MissingDirectCell,
    ResourceLimit,
    AreaOverflow,
  };

  Kind kind = Kind::NetlistTooLarge;
  // The single carried value (text, schema, cell, kind name, limit name) or,
  // for LibertyParse, the message; the cell for the kinds that name a cell.
  std::string text;
  std::string pin;     // DuplicatePin, DuplicatePinField
  std::string field;   // DuplicateCellField, DuplicatePinField, InvalidFunction
  std::uint64_t offset = 0;  // LibertyParse: byte offset into the Liberty text

  // The user-facing message.
  [[nodiscard]] std::string fmt() const;
  // The kind's name followed by its values; for internal diagnostics only.
  [[nodiscard]] std::string developer_text() const;

  friend bool operator==(const DirectCellMapError&, const DirectCellMapError&) = default;

  static DirectCellMapError netlist_too_large() { return make(Kind::NetlistTooLarge); }
  static DirectCellMapError liberty_too_large() { return make(Kind::LibertyTooLarge); }
  static DirectCellMapError invalid_netlist_json(std::string text) {
    return make(Kind::InvalidNetlistJson, std::move(text));
  }
  static DirectCellMapError invalid_netlist(std::string text) { return make(Kind::InvalidNetlist, std::move(text)); }
  static DirectCellMapError unsupported_netlist_schema(std::string schema) {
    return make(Kind::UnsupportedNetlistSchema, std::move(schema));
  }
  static DirectCellMapError liberty_utf8() { return make(Kind::LibertyUtf8); }
  static DirectCellMapError liberty_parse(std::uint64_t offset, std::string_view message) {
    return make(Kind::LibertyParse, std::string(message), {}, {}, offset);
  }
  static DirectCellMapError library_cardinality() { return make(Kind::LibraryCardinality); }
  static DirectCellMapError duplicate_cell(std::string cell) { return make(Kind::DuplicateCell, std::move(cell)); }
  static DirectCellMapError duplicate_pin(std::string cell, std::string pin) {
    return make(Kind::DuplicatePin, std::move(cell), std::move(pin));
  }
  static DirectCellMapError duplicate_cell_field(std::string cell, std::string_view field) {
    return make(Kind::DuplicateCellField, std::move(cell), {}, std::string(field));
  }
  static DirectCellMapError duplicate_pin_field(std::string cell, std::string pin, std::string_view field) {
    return make(Kind::DuplicatePinField, std::move(cell), std::move(pin), std::string(field));
  }
  static DirectCellMapError invalid_area(std::string text) { return make(Kind::InvalidArea, std::move(text)); }
  static DirectCellMapError missing_area(std::string cell) { return make(Kind::MissingArea, std::move(cell)); }
  static DirectCellMapError invalid_function(std::string cell, std::string field) {
    return make(Kind::InvalidFunction, std::move(cell), {}, std::move(field));
  }
  static DirectCellMapError ambiguous_dff_state_output(std::string cell) {
    return make(Kind::AmbiguousDffStateOutput, std::move(cell));
  }
  static DirectCellMapError missing_direct_cell(std::string_view kind) {
    return make(Kind::MissingDirectCell, std::string(kind));
  }
  static DirectCellMapError resource_limit(std::string_view what) {
    return make(Kind::ResourceLimit, std::string(what));
  }
  static DirectCellMapError area_overflow() { return make(Kind::AreaOverflow); }

 private:
  static DirectCellMapError make(Kind kind, std::string text = {}, std::string pin = {}, std::string field = {},
                                 std::uint64_t offset = 0) {
    DirectCellMapError e;
    e.kind = kind;
    e.text = std::move(text);
    e.pin = std::move(pin);
    e.field = std::move(field);
    e.offset = offset;
    return e;
  }
};

// Names of the exhausted limits that ResourceLimit carries.
inline constexpr std::string_view kLimitTokenCount = "Liberty token count";
inline constexpr std::string_view kLimitTokenLength = "Liberty token length";
inline constexpr std::string_view kLimitStringLength = "Liberty string length";
inline constexpr std::string_view kLimitNesting = "Liberty nesting";
inline constexpr std::string_view kLimitCellCount = "Liberty cell count";
inline constexpr std::string_view kLimitPinsPerCell = "pins per Liberty cell";
inline constexpr std::string_view kLimitMappedCellCount = "mapped cell count";

}  // namespace quor_rtl_engine::mapping

// Message templates: {text}, {cell}, {pin}, {field} and {offset} stand for
// the error's values written as plain text.
template <>
struct quor_base::EnumTable<quor_rtl_engine::mapping::DirectCellMapError::Kind> {
  static constexpr std::array<EnumRow, 19> rows{{
      {"NetlistTooLarge", "logic netlist exceeds 16777216 bytes"},
      {"LibertyTooLarge", "Liberty input exceeds 67108864 bytes"},
      {"InvalidNetlistJson", "logic netlist is not strict schema JSON: {text}"},
      {"InvalidNetlist", "logic netlist validation failed: {text}"},
      {"UnsupportedNetlistSchema", "logic netlist schema `{text}` is unavailable to current mapping backends"},
      {"LibertyUtf8", "Liberty input is not UTF-8"},
      {"LibertyParse", "Liberty parse error at byte {offset}: {text}"},
      {"LibraryCardinality", "Liberty input must contain exactly one library group"},
      {"DuplicateCell", "duplicate Liberty cell `{text}`"},
      {"DuplicatePin", "duplicate pin `{pin}` in Liberty cell `{text}`"},
      {"DuplicateCellField", "duplicate `{field}` in Liberty cell `{text}`"},
      {"DuplicatePinField", "duplicate `{field}` in Liberty pin `{text}/{pin}`"},
      {"InvalidArea", "invalid positive Liberty area `{text}`"},
      {"MissingArea", "function-equivalent Liberty cell `{text}` has no area"},
      {"InvalidFunction", "invalid Boolean function in Liberty cell `{text}` field `{field}`"},
      {"AmbiguousDffStateOutput", "Liberty DFF cell `{text}` has ambiguous state outputs"},
      {"MissingDirectCell", "no direct Liberty cell covers generic kind `{text}`"},
      {"ResourceLimit", "Liberty resource limit exceeded: {text}"},
      {"AreaOverflow", "mapped area arithmetic overflow"},
  }};
};
