#pragma once
// The input documents of the physical stages, each a strict JSON document
// with a validator, cross-checks against the documents it depends on, a
// canonical writer and a content identity:
//
//   constraints   logic constraints < fixed floorplan < multi-row macro
//                 reservations (or, alone, placement blockages) < IO edge
//                 reservations < IO terminal bindings < IO pad bindings
//   libraries     cell library < unit-site library < IO pad library <
//                 standard-cell pin access library
//   targets       process target < routing-layer target < track and via target
//
// Each level embeds the one below it whole as `base`, and every validator
// validates its base first. The two sides are bound by digests: the process
// target names the cell library, the routing-layer target the IO pad
// library and the track and via target the pin access library.
//
// Readers settle form only (keys, JSON types, integer widths, enumeration
// names); every rule belongs to the validators, which report the first
// broken rule as one PhysicalPreflightError.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/content_identity.hpp"
#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "eda_artifacts/logic_netlist.hpp"

namespace quor_eda_artifacts {

using layout_ir::DbuPointV0;
using layout_ir::DbuRectV0;

namespace preflight_schema {
inline constexpr std::string_view kConstraints = "physical-constraints.v0";
inline constexpr std::string_view kFixedFloorplan = "physical-fixed-floorplan-constraints.v0";
inline constexpr std::string_view kPlacementBlockage = "physical-synthetic-placement-blockage-constraints.v0";
inline constexpr std::string_view kMultiRowMacro = "physical-synthetic-multi-row-macro-placement-constraints.v0";
inline constexpr std::string_view kIoEdgeReservation =
    "physical-synthetic-io-edge-reservation-placement-constraints.v0";
inline constexpr std::string_view kIoTerminal = "physical-synthetic-io-terminal-placement-constraints.v0";
inline constexpr std::string_view kIoPad = "physical-synthetic-io-pad-placement-constraints.v0";
inline constexpr std::string_view kCellLibrary = "physical-cell-library.v0";
inline constexpr std::string_view kUnitSiteLibrary = "physical-unit-site-cell-library.v0";
inline constexpr std::string_view kIoPadLibrary = "physical-synthetic-io-pad-cell-library.v0";
inline constexpr std::string_view kPinAccessLibrary = "physical-synthetic-standard-cell-pin-access-library.v0";
inline constexpr std::string_view kProcessTarget = "physical-process-target.v0";
inline constexpr std::string_view kRoutingLayerTarget = "physical-synthetic-routing-layer-process-target.v0";
inline constexpr std::string_view kTrackViaTarget = "physical-synthetic-track-via-process-target.v0";
}  // namespace preflight_schema

// ------------------------------------------------------------------ errors

enum class PhysicalPreflightErrorKind : std::uint8_t {
  LogicNetlist,
  SchemaMismatch,
  InvalidField,
  InvalidSha256,
  InvalidMaxLogicCells,
  InvalidFloorplan,
  TopMismatch,
  LogicNetlistSha256Mismatch,
  TooManyLogicCells,
  InvalidPlacementBlockage,
  InvalidMacroReservation,
  InvalidIoEdgeReservation,
  InvalidIoTerminalBinding,
  InvalidIoPadBinding,
  UnknownPadMaster,
  InvalidMasterCount,
  TooManyCellMappings,
  MastersNotSorted,
  CellMappingOutOfSequence,
  UnknownMappedMaster,
  InvalidUnitSiteLibrary,
  FloorplanRowMismatch,
  CellMappingCountMismatch,
  CellMappingLogicCellMismatch,
  LogicClassMismatch,
  InvalidIoPadLibrary,
  InvalidPinAccessLibrary,
  CellLibrarySha256Mismatch,
  InvalidRoutingLayerTarget,
  IoPadLibrarySha256Mismatch,
  InvalidTrackViaTarget,
  PinAccessLibrarySha256Mismatch,
  Serialization,
};

// The first rule a document breaks, with its small payload:
//   text    field path, document label (SchemaMismatch), master id
//           (UnknownPadMaster, UnknownMappedMaster, LogicClassMismatch) or
//           the writer's message
//   found   the schema found (SchemaMismatch)
//   value   the value or count found (InvalidMaxLogicCells, TooManyLogicCells,
//           InvalidMasterCount, TooManyCellMappings, CellMappingCountMismatch,
//           the logic_cell_id of LogicClassMismatch)
//   limit   the cap or the second count
struct PhysicalPreflightError {
  PhysicalPreflightErrorKind kind = PhysicalPreflightErrorKind::SchemaMismatch;
  std::string text;
  std::string found;
  std::uint64_t value = 0;
  std::uint64_t limit = 0;
  std::optional<LogicNetlistError> logic_netlist;

  std::string message() const;
  friend bool operator==(const PhysicalPreflightError&, const PhysicalPreflightError&) = default;

  static PhysicalPreflightError of(PhysicalPreflightErrorKind kind, std::string_view text = {});
  static PhysicalPreflightError schema_mismatch(std::string_view label, std::string_view found);
  static PhysicalPreflightError counted(PhysicalPreflightErrorKind kind, std::uint64_t value,
                                        std::uint64_t limit = 0);
  static PhysicalPreflightError logic_class_mismatch(std::string_view master_id, std::uint32_t logic_cell_id);
  static PhysicalPreflightError netlist(LogicNetlistError e);
};

template <class T>
using PreflightResult = std::expected<T, PhysicalPreflightError>;

// ------------------------------------------------------------- constraints

struct PhysicalConstraintsV0 {
  std::string schema;
  std::string top;
  std::string logic_netlist_sha256;
  std::uint32_t max_logic_cells = 0;
  friend bool operator==(const PhysicalConstraintsV0&, const PhysicalConstraintsV0&) = default;

  [[nodiscard]] PreflightResult<void> validate() const;
  [[nodiscard]] PreflightResult<void> validate_against_logic_netlist(const LogicNetlist& netlist) const;
};

struct PhysicalFixedFloorplanConstraintsV0 {
  std::string schema;
  PhysicalConstraintsV0 base;
  std::uint32_t dbu_per_micron = 0;
  DbuRectV0 die;
  DbuRectV0 core;
  std::vector<layout_ir::PlacementRowV0> rows;
  friend bool operator==(const PhysicalFixedFloorplanConstraintsV0&,
                         const PhysicalFixedFloorplanConstraintsV0&) = default;

  [[nodiscard]] static quor_json::Result<PhysicalFixedFloorplanConstraintsV0> read_json(quor_base::ByteView bytes);
  [[nodiscard]] PreflightResult<void> validate() const;
  [[nodiscard]] PreflightResult<void> validate_against_logic_netlist(const LogicNetlist& netlist) const;
  [[nodiscard]] PreflightResult<std::string> canonical_json_bytes() const;
};

struct PhysicalPlacementBlockageV0 {
  std::string id;
  DbuRectV0 bounds;
  friend bool operator==(const PhysicalPlacementBlockageV0&, const PhysicalPlacementBlockageV0&) = default;
};
struct PhysicalFixedMacroReservationV0 {
  std::string id;
  DbuRectV0 bounds;
  friend bool operator==(const PhysicalFixedMacroReservationV0&, const PhysicalFixedMacroReservationV0&) = default;
};
struct PhysicalSyntheticIoEdgeReservationV0 {
  std::string id;
  DbuRectV0 bounds;
  friend bool operator==(const PhysicalSyntheticIoEdgeReservationV0&,
                         const PhysicalSyntheticIoEdgeReservationV0&) = default;
};

struct PhysicalSyntheticPlacementBlockageConstraintsV0 {
  std::string schema;
  PhysicalFixedFloorplanConstraintsV0 base;
  std::vector<PhysicalPlacementBlockageV0> placement_blockages;
  friend bool operator==(const PhysicalSyntheticPlacementBlockageConstraintsV0&,
                         const PhysicalSyntheticPlacementBlockageConstraintsV0&) = default;

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticPlacementBlockageConstraintsV0> read_json(
      quor_base::ByteView bytes);
  [[nodiscard]] PreflightResult<void> validate() const;
  [[nodiscard]] PreflightResult<void> validate_against_logic_netlist(const LogicNetlist& netlist) const;
  [[nodiscard]] PreflightResult<std::string> canonical_json_bytes() const;
};

struct PhysicalSyntheticMultiRowMacroPlacementConstraintsV0 {
  std::string schema;
  PhysicalFixedFloorplanConstraintsV0 base;
  std::vector<PhysicalFixedMacroReservationV0> fixed_macro_reservations;
  std::vector<PhysicalPlacementBlockageV0> placement_blockages;
  std::uint64_t max_placement_work_units = 0;
  friend bool operator==(const PhysicalSyntheticMultiRowMacroPlacementConstraintsV0&,
                         const PhysicalSyntheticMultiRowMacroPlacementConstraintsV0&) = default;

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticMultiRowMacroPlacementConstraintsV0> read_json(
      quor_base::ByteView bytes);
  [[nodiscard]] PreflightResult<void> validate() const;
  [[nodiscard]] PreflightResult<void> validate_against_logic_netlist(const LogicNetlist& netlist) const;
  [[nodiscard]] PreflightResult<std::string> canonical_json_bytes() const;
};

// A rectangle of a reservation list, as the order-and-geometry rule sees it.
struct PhysicalReservationRectV0 {
  std::string_view id;
  DbuRectV0 bounds;
};

// The rule shared by the macro document's two lists and the IO edge
// reservations, on a floorplan whose rows already form a strict grid: ids
// (identifier rule, at most `max_id_bytes`, strictly ascending, else
// `order_path`), bounds inside die and core, on the row grid and its sites.
// Failures other than the identifier rule are `kind` with their paths.
[[nodiscard]] PreflightResult<void> validate_reservation_order_and_geometry(
    const std::vector<PhysicalReservationRectV0>& rects, const PhysicalFixedFloorplanConstraintsV0& floorplan,
    std::size_t max_id_bytes, std::string_view order_path, PhysicalPreflightErrorKind kind);

struct PhysicalSyntheticIoEdgeReservationPlacementConstraintsV0 {
  std::string schema;
  PhysicalSyntheticMultiRowMacroPlacementConstraintsV0 base;
  std::vector<PhysicalSyntheticIoEdgeReservationV0> io_edge_reservations;
  friend bool operator==(const PhysicalSyntheticIoEdgeReservationPlacementConstraintsV0&,
                         const PhysicalSyntheticIoEdgeReservationPlacementConstraintsV0&) = default;

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticIoEdgeReservationPlacementConstraintsV0> read_json(
      quor_base::ByteView bytes);
  [[nodiscard]] PreflightResult<void> validate() const;
  [[nodiscard]] PreflightResult<void> validate_against_logic_netlist(const LogicNetlist& netlist) const;
  [[nodiscard]] PreflightResult<std::string> canonical_json_bytes() const;
};

struct PhysicalSyntheticIoTerminalBindingV0 {
  std::string reservation_id;
  std::string port_name;
  std::uint32_t bit_index = 0;
  friend bool operator==(const PhysicalSyntheticIoTerminalBindingV0&,
                         const PhysicalSyntheticIoTerminalBindingV0&) = default;
};

struct PhysicalSyntheticIoTerminalPlacementConstraintsV0 {
  std::string schema;
  PhysicalSyntheticIoEdgeReservationPlacementConstraintsV0 base;
  std::vector<PhysicalSyntheticIoTerminalBindingV0> bindings;
  friend bool operator==(const PhysicalSyntheticIoTerminalPlacementConstraintsV0&,
                         const PhysicalSyntheticIoTerminalPlacementConstraintsV0&) = default;

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticIoTerminalPlacementConstraintsV0> read_json(
      quor_base::ByteView bytes);
  [[nodiscard]] PreflightResult<void> validate() const;
  [[nodiscard]] PreflightResult<void> validate_against_logic_netlist(const LogicNetlist& netlist) const;
  [[nodiscard]] PreflightResult<std::string> canonical_json_bytes() const;
};

struct PhysicalSyntheticIoPadBindingV0 {
  std::string reservation_id;
  std::string pad_master_id;
  friend bool operator==(const PhysicalSyntheticIoPadBindingV0&, const PhysicalSyntheticIoPadBindingV0&) = default;
};

struct PhysicalSyntheticIoPadCellLibraryV0;
struct PhysicalSyntheticRoutingLayerProcessTargetV0;

struct PhysicalSyntheticIoPadPlacementConstraintsV0 {
  std::string schema;
  PhysicalSyntheticIoTerminalPlacementConstraintsV0 base;
  std::uint16_t routing_layer_budget = 0;
  std::vector<PhysicalSyntheticIoPadBindingV0> pad_bindings;
  friend bool operator==(const PhysicalSyntheticIoPadPlacementConstraintsV0&,
                         const PhysicalSyntheticIoPadPlacementConstraintsV0&) = default;

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticIoPadPlacementConstraintsV0> read_json(
      quor_base::ByteView bytes);
  // A deep copy of the whole ladder.
  PhysicalSyntheticIoPadPlacementConstraintsV0 clone() const { return *this; }
  [[nodiscard]] PreflightResult<void> validate() const;
  [[nodiscard]] PreflightResult<void> validate_against_logic_netlist(const LogicNetlist& netlist) const;
  // Every pad fits its reservation, sits on its core edge and reaches it
  // with a pin on an allowed routing layer.
  [[nodiscard]] PreflightResult<void> validate_against_library_and_process_target(
      const PhysicalSyntheticIoPadCellLibraryV0& library,
      const PhysicalSyntheticRoutingLayerProcessTargetV0& target) const;
  [[nodiscard]] PreflightResult<std::string> canonical_json_bytes() const;

  // The fixed floorplan at the root of the base chain.
  const PhysicalFixedFloorplanConstraintsV0& fixed_floorplan() const { return base.base.base.base; }
};

// -------------------------------------------------------------- libraries

enum class PhysicalLogicClassV0 : std::uint8_t { Buf, Not, And, Or, Xor, Mux, DffPosedge, DffPosedgeAsyncReset };

// The class that implements a netlist cell of this kind.
PhysicalLogicClassV0 logic_class_of(const LogicCellKind& kind);

struct PhysicalCellMasterV0 {
  std::string master_id;
  PhysicalLogicClassV0 logic_class = PhysicalLogicClassV0::Buf;
  friend bool operator==(const PhysicalCellMasterV0&, const PhysicalCellMasterV0&) = default;
};

struct PhysicalCellMappingV0 {
  std::uint32_t logic_cell_id = 0;
  std::string master_id;
  friend bool operator==(const PhysicalCellMappingV0&, const PhysicalCellMappingV0&) = default;
};

struct PhysicalCellLibraryV0 {
  std::string schema;
  std::string library_id;
  std::vector<PhysicalCellMasterV0> masters;
  std::vector<PhysicalCellMappingV0> cell_mappings;
  friend bool operator==(const PhysicalCellLibraryV0&, const PhysicalCellLibraryV0&) = default;

  [[nodiscard]] static quor_json::Result<PhysicalCellLibraryV0> read_json(quor_base::ByteView bytes);
  [[nodiscard]] PreflightResult<void> validate() const;
  [[nodiscard]] PreflightResult<void> validate_against_logic_netlist(const LogicNetlist& netlist) const;
  [[nodiscard]] PreflightResult<std::string> canonical_json_bytes() const;
  // Binary search over the sorted masters (a validated library).
  const PhysicalCellMasterV0* master(std::string_view master_id) const;
};

struct PhysicalMasterSiteWidthV0 {
  std::string master_id;
  std::uint32_t width_sites = 0;
  friend bool operator==(const PhysicalMasterSiteWidthV0&, const PhysicalMasterSiteWidthV0&) = default;
};

struct PhysicalUnitSiteCellLibraryV0 {
  std::string schema;
  PhysicalCellLibraryV0 base;
  std::string site_id;
  std::uint64_t row_height_dbu = 0;
  std::vector<PhysicalMasterSiteWidthV0> master_widths;
  friend bool operator==(const PhysicalUnitSiteCellLibraryV0&, const PhysicalUnitSiteCellLibraryV0&) = default;

  [[nodiscard]] static quor_json::Result<PhysicalUnitSiteCellLibraryV0> read_json(quor_base::ByteView bytes);
  [[nodiscard]] PreflightResult<void> validate() const;
  [[nodiscard]] PreflightResult<void> validate_against_logic_netlist(const LogicNetlist& netlist) const;
  // Every row carries the library's site id and row height, and one site width.
  [[nodiscard]] PreflightResult<void> validate_against_fixed_floorplan(
      const PhysicalFixedFloorplanConstraintsV0& floorplan) const;
  [[nodiscard]] PreflightResult<std::string> canonical_json_bytes() const;
  // The width in sites of a master of a validated library, or nothing.
  std::optional<std::uint32_t> master_width_sites(std::string_view master_id) const;
};

struct PhysicalSyntheticIoPadMasterV0 {
  std::string master_id;
  layout_ir::LayoutIoTerminalEdgeV0 edge = layout_ir::LayoutIoTerminalEdgeV0::Left;
  DbuRectV0 outline;
  std::string pin_name;
  std::string pin_layer_id;
  DbuRectV0 pin_rect;
  friend bool operator==(const PhysicalSyntheticIoPadMasterV0&, const PhysicalSyntheticIoPadMasterV0&) = default;

  // The pin moved by `origin` (the placed lower-left corner of the outline),
  // or nothing when a sum leaves the signed 64-bit range.
  std::optional<DbuRectV0> translated_pin_bounds(DbuPointV0 origin) const;
};

struct PhysicalSyntheticIoPadCellLibraryV0 {
  std::string schema;
  PhysicalUnitSiteCellLibraryV0 base;
  std::vector<PhysicalSyntheticIoPadMasterV0> pad_masters;
  friend bool operator==(const PhysicalSyntheticIoPadCellLibraryV0&,
                         const PhysicalSyntheticIoPadCellLibraryV0&) = default;

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticIoPadCellLibraryV0> read_json(quor_base::ByteView bytes);
  PhysicalSyntheticIoPadCellLibraryV0 clone() const { return *this; }
  [[nodiscard]] PreflightResult<void> validate() const;
  [[nodiscard]] PreflightResult<void> validate_against_logic_netlist(const LogicNetlist& netlist) const;
  [[nodiscard]] PreflightResult<std::string> canonical_json_bytes() const;
  // Binary search over the sorted pad masters (a validated library).
  const PhysicalSyntheticIoPadMasterV0* pad_master(std::string_view master_id) const;
};

struct PhysicalSyntheticStandardCellPinAccessV0 {
  layout_ir::LogicPinV0 logic_pin = layout_ir::LogicPinV0::Output;
  std::string pin_name;
  std::string layer_id;
  DbuRectV0 rect;
  DbuPointV0 access_point;
  friend bool operator==(const PhysicalSyntheticStandardCellPinAccessV0&,
                         const PhysicalSyntheticStandardCellPinAccessV0&) = default;
};

struct PhysicalSyntheticStandardCellMasterPinsV0 {
  std::string master_id;
  std::vector<PhysicalSyntheticStandardCellPinAccessV0> pins;
  friend bool operator==(const PhysicalSyntheticStandardCellMasterPinsV0&,
                         const PhysicalSyntheticStandardCellMasterPinsV0&) = default;
};

// The logic pins of a class, in the order a master lists them.
std::span<const layout_ir::LogicPinV0> logic_class_pins(PhysicalLogicClassV0 logic_class);

struct PhysicalSyntheticStandardCellPinAccessLibraryV0 {
  std::string schema;
  PhysicalSyntheticIoPadCellLibraryV0 base;
  std::vector<PhysicalSyntheticStandardCellMasterPinsV0> master_pins;
  friend bool operator==(const PhysicalSyntheticStandardCellPinAccessLibraryV0&,
                         const PhysicalSyntheticStandardCellPinAccessLibraryV0&) = default;

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticStandardCellPinAccessLibraryV0> read_json(
      quor_base::ByteView bytes);
  [[nodiscard]] PreflightResult<void> validate() const;
  [[nodiscard]] PreflightResult<void> validate_against_logic_netlist(const LogicNetlist& netlist) const;
  [[nodiscard]] PreflightResult<void> validate_against_constraints_and_process_target(
      const PhysicalSyntheticIoPadPlacementConstraintsV0& constraints,
      const PhysicalSyntheticRoutingLayerProcessTargetV0& target) const;
  [[nodiscard]] PreflightResult<std::string> canonical_json_bytes() const;
  [[nodiscard]] PreflightResult<std::string> content_sha256() const;
  // Binary search by master id (a validated library).
  const PhysicalSyntheticStandardCellMasterPinsV0* find_master_pins(std::string_view master_id) const;

  // The cell library at the root of the base chain.
  const PhysicalCellLibraryV0& cell_library() const { return base.base.base; }
};

// ---------------------------------------------------------------- targets

enum class PhysicalProcessTargetKindV0 : std::uint8_t { Synthetic };

struct PhysicalProcessTargetV0 {
  std::string schema;
  std::string target_id;
  PhysicalProcessTargetKindV0 target_kind = PhysicalProcessTargetKindV0::Synthetic;
  std::string cell_library_sha256;
  friend bool operator==(const PhysicalProcessTargetV0&, const PhysicalProcessTargetV0&) = default;

  [[nodiscard]] static quor_json::Result<PhysicalProcessTargetV0> read_json(quor_base::ByteView bytes);
  [[nodiscard]] PreflightResult<void> validate() const;
  // Both valid and the target names the library's identity.
  [[nodiscard]] PreflightResult<void> validate_against_library(const PhysicalCellLibraryV0& library) const;
  [[nodiscard]] PreflightResult<std::string> canonical_json_bytes() const;
};

struct PhysicalSyntheticRoutingLayerProcessTargetV0 {
  std::string schema;
  PhysicalProcessTargetV0 base;
  std::string io_pad_library_sha256;
  std::vector<layout_ir::RoutingLayerV0> routing_layers;
  friend bool operator==(const PhysicalSyntheticRoutingLayerProcessTargetV0&,
                         const PhysicalSyntheticRoutingLayerProcessTargetV0&) = default;

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticRoutingLayerProcessTargetV0> read_json(
      quor_base::ByteView bytes);
  PhysicalSyntheticRoutingLayerProcessTargetV0 clone() const { return *this; }
  [[nodiscard]] PreflightResult<void> validate() const;
  [[nodiscard]] PreflightResult<void> validate_against_library(
      const PhysicalSyntheticIoPadCellLibraryV0& library) const;
  [[nodiscard]] PreflightResult<std::string> canonical_json_bytes() const;
  [[nodiscard]] PreflightResult<std::string> content_sha256() const;
  // The first layer with this id, in layer order, or nullptr.
  const layout_ir::RoutingLayerV0* find_layer(std::string_view id) const;
};

struct PhysicalSyntheticRoutingTrackPatternV0 {
  std::string layer_id;
  std::int64_t origin_dbu = 0;
  std::uint64_t pitch_dbu = 0;
  std::uint32_t count = 0;
  friend bool operator==(const PhysicalSyntheticRoutingTrackPatternV0&,
                         const PhysicalSyntheticRoutingTrackPatternV0&) = default;
};

struct PhysicalSyntheticAdjacentViaRuleV0 {
  std::string id;
  std::string lower_layer_id;
  std::string upper_layer_id;
  std::uint64_t cut_width_dbu = 0;
  std::uint64_t cut_height_dbu = 0;
  std::uint64_t cut_spacing_x_dbu = 0;
  std::uint64_t cut_spacing_y_dbu = 0;
  std::uint64_t lower_enclosure_x_dbu = 0;
  std::uint64_t lower_enclosure_y_dbu = 0;
  std::uint64_t upper_enclosure_x_dbu = 0;
  std::uint64_t upper_enclosure_y_dbu = 0;
  friend bool operator==(const PhysicalSyntheticAdjacentViaRuleV0&,
                         const PhysicalSyntheticAdjacentViaRuleV0&) = default;
};

// The eight via sizes, the cut pitches and landing pads within 10^15, the
// pads at least as wide as their layers' minimum widths.
[[nodiscard]] PreflightResult<void> validate_synthetic_via_geometry(const PhysicalSyntheticAdjacentViaRuleV0& rule,
                                                                    std::uint64_t lower_minimum_width,
                                                                    std::uint64_t upper_minimum_width);

struct PhysicalSyntheticTrackViaProcessTargetV0 {
  std::string schema;
  PhysicalSyntheticRoutingLayerProcessTargetV0 base;
  std::string standard_cell_pin_access_library_sha256;
  std::uint32_t dbu_per_micron = 0;
  std::vector<PhysicalSyntheticRoutingTrackPatternV0> track_patterns;
  std::vector<PhysicalSyntheticAdjacentViaRuleV0> via_rules;
  friend bool operator==(const PhysicalSyntheticTrackViaProcessTargetV0&,
                         const PhysicalSyntheticTrackViaProcessTargetV0&) = default;

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticTrackViaProcessTargetV0> read_json(
      quor_base::ByteView bytes);
  [[nodiscard]] PreflightResult<void> validate() const;
  [[nodiscard]] PreflightResult<void> validate_against_library_and_constraints(
      const PhysicalSyntheticStandardCellPinAccessLibraryV0& library,
      const PhysicalSyntheticIoPadPlacementConstraintsV0& constraints) const;
  [[nodiscard]] PreflightResult<std::string> canonical_json_bytes() const;
};

// ---------------------------------------------------- IO pad terminal projection

// A broken invariant of the projection: validation should have made it
// impossible, so it is an internal error of the stage, never an input error.
struct IoPadTerminalInvariantError {
  std::string message;
  friend bool operator==(const IoPadTerminalInvariantError&, const IoPadTerminalInvariantError&) = default;
};

// One layout IO terminal with its pad and pin per IO of validated
// constraints (validate_against_logic_netlist and
// validate_against_library_and_process_target), in binding order.
[[nodiscard]] std::expected<std::vector<layout_ir::LayoutIoTerminalV0>, IoPadTerminalInvariantError>
build_io_pad_terminals(const LogicNetlist& netlist, const PhysicalSyntheticIoPadPlacementConstraintsV0& constraints,
                       const PhysicalSyntheticIoPadCellLibraryV0& library);

}  // namespace quor_eda_artifacts

// ---------------------------------------------------------------- spellings

template <>
struct quor_base::EnumTable<quor_eda_artifacts::PhysicalPreflightErrorKind> {
  static constexpr std::array<EnumRow, 33> rows{{
      {"LogicNetlist", ""},
      {"SchemaMismatch", ""},
      {"InvalidField", ""},
      {"InvalidSha256", ""},
      {"InvalidMaxLogicCells", ""},
      {"InvalidFloorplan", ""},
      {"TopMismatch", ""},
      {"LogicNetlistSha256Mismatch", ""},
      {"TooManyLogicCells", ""},
      {"InvalidPlacementBlockage", ""},
      {"InvalidMacroReservation", ""},
      {"InvalidIoEdgeReservation", ""},
      {"InvalidIoTerminalBinding", ""},
      {"InvalidIoPadBinding", ""},
      {"UnknownPadMaster", ""},
      {"InvalidMasterCount", ""},
      {"TooManyCellMappings", ""},
      {"MastersNotSorted", ""},
      {"CellMappingOutOfSequence", ""},
      {"UnknownMappedMaster", ""},
      {"InvalidUnitSiteLibrary", ""},
      {"FloorplanRowMismatch", ""},
      {"CellMappingCountMismatch", ""},
      {"CellMappingLogicCellMismatch", ""},
      {"LogicClassMismatch", ""},
      {"InvalidIoPadLibrary", ""},
      {"InvalidPinAccessLibrary", ""},
      {"CellLibrarySha256Mismatch", ""},
      {"InvalidRoutingLayerTarget", ""},
      {"IoPadLibrarySha256Mismatch", ""},
      {"InvalidTrackViaTarget", ""},
      {"PinAccessLibrarySha256Mismatch", ""},
      {"Serialization", ""},
  }};
};
template <>
struct quor_base::EnumTable<quor_eda_artifacts::PhysicalLogicClassV0> {
  static constexpr std::array<EnumRow, 8> rows{{{"buf", ""},
                                                {"not", ""},
                                                {"and", ""},
                                                {"or", ""},
                                                {"xor", ""},
                                                {"mux", ""},
                                                {"dff_posedge", ""},
                                                {"dff_posedge_async_reset", ""}}};
};
template <>
struct quor_base::EnumTable<quor_eda_artifacts::PhysicalProcessTargetKindV0> {
  static constexpr std::array<EnumRow, 1> rows{{{"synthetic", ""}}};
};

// ---------------------------------------------------------------- JSON forms
// Every record: an object with exactly its keys, or the array of its values
// in declaration order; written compactly in declaration order.

#define QUOR_PREFLIGHT_RECORD(R, ...)                                    \
  template <>                                                            \
  struct quor_json::Describe<quor_eda_artifacts::R> {                    \
    using T = quor_eda_artifacts::R;                                     \
    static constexpr auto json = record<T>(#R, __VA_ARGS__);             \
  }

QUOR_PREFLIGHT_RECORD(PhysicalConstraintsV0, field<&T::schema>("schema"), field<&T::top>("top"),
                      field<&T::logic_netlist_sha256>("logic_netlist_sha256"),
                      field<&T::max_logic_cells>("max_logic_cells"));
QUOR_PREFLIGHT_RECORD(PhysicalFixedFloorplanConstraintsV0, field<&T::schema>("schema"), field<&T::base>("base"),
                      field<&T::dbu_per_micron>("dbu_per_micron"), field<&T::die>("die"), field<&T::core>("core"),
                      field<&T::rows>("rows"));
QUOR_PREFLIGHT_RECORD(PhysicalPlacementBlockageV0, field<&T::id>("id"), field<&T::bounds>("bounds"));
QUOR_PREFLIGHT_RECORD(PhysicalFixedMacroReservationV0, field<&T::id>("id"), field<&T::bounds>("bounds"));
QUOR_PREFLIGHT_RECORD(PhysicalSyntheticIoEdgeReservationV0, field<&T::id>("id"), field<&T::bounds>("bounds"));
QUOR_PREFLIGHT_RECORD(PhysicalSyntheticPlacementBlockageConstraintsV0, field<&T::schema>("schema"),
                      field<&T::base>("base"), field<&T::placement_blockages>("placement_blockages"));
QUOR_PREFLIGHT_RECORD(PhysicalSyntheticMultiRowMacroPlacementConstraintsV0, field<&T::schema>("schema"),
                      field<&T::base>("base"), field<&T::fixed_macro_reservations>("fixed_macro_reservations"),
                      field<&T::placement_blockages>("placement_blockages"),
                      field<&T::max_placement_work_units>("max_placement_work_units"));
QUOR_PREFLIGHT_RECORD(PhysicalSyntheticIoEdgeReservationPlacementConstraintsV0, field<&T::schema>("schema"),
                      field<&T::base>("base"), field<&T::io_edge_reservations>("io_edge_reservations"));
QUOR_PREFLIGHT_RECORD(PhysicalSyntheticIoTerminalBindingV0, field<&T::reservation_id>("reservation_id"),
                      field<&T::port_name>("port_name"), field<&T::bit_index>("bit_index"));
QUOR_PREFLIGHT_RECORD(PhysicalSyntheticIoTerminalPlacementConstraintsV0, field<&T::schema>("schema"),
                      field<&T::base>("base"), field<&T::bindings>("bindings"));
QUOR_PREFLIGHT_RECORD(PhysicalSyntheticIoPadBindingV0, field<&T::reservation_id>("reservation_id"),
                      field<&T::pad_master_id>("pad_master_id"));
QUOR_PREFLIGHT_RECORD(PhysicalSyntheticIoPadPlacementConstraintsV0, field<&T::schema>("schema"),
                      field<&T::base>("base"), field<&T::routing_layer_budget>("routing_layer_budget"),
                      field<&T::pad_bindings>("pad_bindings"));
QUOR_PREFLIGHT_RECORD(PhysicalCellMasterV0, field<&T::master_id>("master_id"),
                      field<&T::logic_class>("logic_class"));
QUOR_PREFLIGHT_RECORD(PhysicalCellMappingV0, field<&T::logic_cell_id>("logic_cell_id"),
                      field<&T::master_id>("master_id"));
QUOR_PREFLIGHT_RECORD(PhysicalCellLibraryV0, field<&T::schema>("schema"), field<&T::library_id>("library_id"),
                      field<&T::masters>("masters"), field<&T::cell_mappings>("cell_mappings"));
QUOR_PREFLIGHT_RECORD(PhysicalMasterSiteWidthV0, field<&T::master_id>("master_id"),
                      field<&T::width_sites>("width_sites"));
QUOR_PREFLIGHT_RECORD(PhysicalUnitSiteCellLibraryV0, field<&T::schema>("schema"), field<&T::base>("base"),
                      field<&T::site_id>("site_id"), field<&T::row_height_dbu>("row_height_dbu"),
                      field<&T::master_widths>("master_widths"));
QUOR_PREFLIGHT_RECORD(PhysicalSyntheticIoPadMasterV0, field<&T::master_id>("master_id"), field<&T::edge>("edge"),
                      field<&T::outline>("outline"), field<&T::pin_name>("pin_name"),
                      field<&T::pin_layer_id>("pin_layer_id"), field<&T::pin_rect>("pin_rect"));
QUOR_PREFLIGHT_RECORD(PhysicalSyntheticIoPadCellLibraryV0, field<&T::schema>("schema"), field<&T::base>("base"),
                      field<&T::pad_masters>("pad_masters"));
QUOR_PREFLIGHT_RECORD(PhysicalSyntheticStandardCellPinAccessV0, field<&T::logic_pin>("logic_pin"),
                      field<&T::pin_name>("pin_name"), field<&T::layer_id>("layer_id"), field<&T::rect>("rect"),
                      field<&T::access_point>("access_point"));
QUOR_PREFLIGHT_RECORD(PhysicalSyntheticStandardCellMasterPinsV0, field<&T::master_id>("master_id"),
                      field<&T::pins>("pins"));
QUOR_PREFLIGHT_RECORD(PhysicalSyntheticStandardCellPinAccessLibraryV0, field<&T::schema>("schema"),
                      field<&T::base>("base"), field<&T::master_pins>("master_pins"));
QUOR_PREFLIGHT_RECORD(PhysicalProcessTargetV0, field<&T::schema>("schema"), field<&T::target_id>("target_id"),
                      field<&T::target_kind>("target_kind"), field<&T::cell_library_sha256>("cell_library_sha256"));
QUOR_PREFLIGHT_RECORD(PhysicalSyntheticRoutingLayerProcessTargetV0, field<&T::schema>("schema"),
                      field<&T::base>("base"), field<&T::io_pad_library_sha256>("io_pad_library_sha256"),
                      field<&T::routing_layers>("routing_layers"));
QUOR_PREFLIGHT_RECORD(PhysicalSyntheticRoutingTrackPatternV0, field<&T::layer_id>("layer_id"),
                      field<&T::origin_dbu>("origin_dbu"), field<&T::pitch_dbu>("pitch_dbu"),
                      field<&T::count>("count"));
QUOR_PREFLIGHT_RECORD(PhysicalSyntheticAdjacentViaRuleV0, field<&T::id>("id"),
                      field<&T::lower_layer_id>("lower_layer_id"), field<&T::upper_layer_id>("upper_layer_id"),
                      field<&T::cut_width_dbu>("cut_width_dbu"), field<&T::cut_height_dbu>("cut_height_dbu"),
                      field<&T::cut_spacing_x_dbu>("cut_spacing_x_dbu"),
                      field<&T::cut_spacing_y_dbu>("cut_spacing_y_dbu"),
                      field<&T::lower_enclosure_x_dbu>("lower_enclosure_x_dbu"),
                      field<&T::lower_enclosure_y_dbu>("lower_enclosure_y_dbu"),
                      field<&T::upper_enclosure_x_dbu>("upper_enclosure_x_dbu"),
                      field<&T::upper_enclosure_y_dbu>("upper_enclosure_y_dbu"));
QUOR_PREFLIGHT_RECORD(PhysicalSyntheticTrackViaProcessTargetV0, field<&T::schema>("schema"),
                      field<&T::base>("base"),
                      field<&T::standard_cell_pin_access_library_sha256>("standard_cell_pin_access_library_sha256"),
                      field<&T::dbu_per_micron>("dbu_per_micron"), field<&T::track_patterns>("track_patterns"),
                      field<&T::via_rules>("via_rules"));

#undef QUOR_PREFLIGHT_RECORD
