#pragma once
// The layout IR document "layout-ir-0": the placed and routed layout of one
// logic netlist in integer database units. Stages build it, seal it with its
// geometry and connectivity identities and hand it on as canonical JSON;
// every reader validates it again before relying on it.
//
// Reading settles form only (keys, JSON types, integer widths, enumeration
// names); meaning is checked by validate().

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/layout_ir/geometry.hpp"
#include "eda_artifacts/logic_netlist.hpp"

namespace quor_eda_artifacts::layout_ir {

inline constexpr std::string_view kLayoutIrSchemaV0 = "layout-ir-0";

// ------------------------------------------------------------ enumerations
// Declaration order is observable: it is the sort order of stage evidence and
// of instance pins, and the order in which reading errors list the names.

enum class RoutingDirectionV0 : std::uint8_t { Horizontal, Vertical };
enum class LayoutBlockageKindV0 : std::uint8_t { Placement, Routing };
enum class LayoutIoTerminalEdgeV0 : std::uint8_t { Left, Right, Bottom, Top };
enum class InstanceOrientationV0 : std::uint8_t {
  North,
  South,
  East,
  West,
  FlipNorth,
  FlipSouth,
  FlipEast,
  FlipWest
};
enum class InstancePlacementStatusV0 : std::uint8_t { Fixed, Legalized };
enum class LayoutNetRoleV0 : std::uint8_t { Signal, Clock, Special };
enum class LogicPinV0 : std::uint8_t { Output, A, B, Select, WhenFalse, WhenTrue, Clock, D, Reset };
enum class PhysicalImplementationStageV0 : std::uint8_t { Floorplan, Pdn, Placement, ClockTree, Routing, Extraction };
enum class PhysicalStageStatusV0 : std::uint8_t { Requested, Available, Completed, Unavailable };
enum class PhysicalStageUnavailableReasonV0 : std::uint8_t {
  NotImplemented,
  MissingInput,
  UnsupportedCapability,
  ResourceDenied,
  BackendUnavailable
};

// ------------------------------------------------------------------- errors

enum class LayoutIrErrorKind : std::uint8_t {
  UnsupportedSchema,
  InputLogic,
  InputLogicMismatch,
  CountMismatch,
  InvalidIdentifier,
  InvalidSha256,
  InvalidDbuPerMicron,
  CoordinateOutOfRange,
  EmptyRect,
  OutsideBounds,
  LimitExceeded,
  UnsupportedCapability,
  MissingCapability,
  DuplicateCapability,
  DuplicateId,
  InvalidRowSites,
  LayerOrdinalMismatch,
  InvalidLayerRule,
  UnknownRoutingLayer,
  InvalidLogicCell,
  InvalidLogicNet,
  EmptyNet,
  DuplicateEndpoint,
  NetEndpointMismatch,
  InvalidIoTerminal,
  InstanceOverlap,
  InstanceBlockageOverlap,
  InstanceOffSiteGrid,
  RouteBlockageOverlap,
  InvalidRouteSegment,
  MissingStageEvidence,
  DuplicateStageEvidence,
  InvalidStageBudget,
  InconsistentStageStatus,
  BrokenStageChain,
  MissingCompletedStage,
  IdentityMismatch,
  Serialization,
};

// The first rule a document breaks. Which members are meaningful depends on
// the kind (see the factories); message() renders them.
struct LayoutIrError {
  LayoutIrErrorKind kind = LayoutIrErrorKind::UnsupportedSchema;
  std::string path;      // field path; the id kind of DuplicateId
  std::string text;      // schema, capability, identifier, writer message, stored identity
  std::string computed;  // the recomputed identity of IdentityMismatch
  std::uint64_t value = 0;   // found value, number, ordinal, count declared, first cell
  std::uint64_t limit = 0;   // limit, list length found, second cell
  std::int64_t coordinate = 0;
  PhysicalImplementationStageV0 stage = PhysicalImplementationStageV0::Floorplan;
  std::optional<LogicNetlistError> input_logic;

  std::string message() const;
  friend bool operator==(const LayoutIrError&, const LayoutIrError&) = default;

  static LayoutIrError unsupported_schema(std::string_view schema);
  static LayoutIrError input_logic_error(LogicNetlistError e);
  static LayoutIrError input_logic_mismatch();
  static LayoutIrError count_mismatch(std::string_view path, std::uint64_t declared, std::uint64_t found);
  static LayoutIrError invalid_identifier(std::string_view path);
  static LayoutIrError invalid_sha256(std::string_view path);
  static LayoutIrError invalid_dbu_per_micron(std::uint32_t value);
  static LayoutIrError coordinate_out_of_range(std::string_view path, std::int64_t value);
  static LayoutIrError empty_rect(std::string_view path);
  static LayoutIrError outside_bounds(std::string_view path);
  static LayoutIrError limit_exceeded(std::string_view path, std::uint64_t value, std::uint64_t limit);
  static LayoutIrError unsupported_capability(std::string_view capability);
  static LayoutIrError missing_capability(std::string_view capability);
  static LayoutIrError duplicate_capability(std::string_view capability);
  static LayoutIrError duplicate_id(std::string_view id, std::string_view kind);
  static LayoutIrError invalid_row_sites(std::string_view row_id);
  static LayoutIrError layer_ordinal_mismatch(std::uint16_t ordinal);
  static LayoutIrError invalid_layer_rule(std::string_view layer_id);
  static LayoutIrError unknown_routing_layer(std::string_view layer_id);
  static LayoutIrError invalid_logic_cell(std::uint32_t cell);
  static LayoutIrError invalid_logic_net(std::uint32_t net);
  static LayoutIrError empty_net(std::uint32_t net);
  static LayoutIrError duplicate_endpoint(std::uint32_t net);
  static LayoutIrError net_endpoint_mismatch(std::uint32_t net);
  static LayoutIrError invalid_io_terminal(std::string_view path);
  static LayoutIrError instance_overlap(std::uint32_t first, std::uint32_t second);
  static LayoutIrError instance_blockage_overlap(std::string_view blockage_id, std::uint32_t cell);
  static LayoutIrError instance_off_site_grid(std::uint32_t cell);
  static LayoutIrError route_blockage_overlap(std::string_view blockage_id, std::uint32_t net);
  static LayoutIrError invalid_route_segment(std::uint32_t net);
  static LayoutIrError missing_stage_evidence();
  static LayoutIrError duplicate_stage_evidence(PhysicalImplementationStageV0 stage);
  static LayoutIrError invalid_stage_budget(PhysicalImplementationStageV0 stage);
  static LayoutIrError inconsistent_stage_status(PhysicalImplementationStageV0 stage);
  static LayoutIrError broken_stage_chain(PhysicalImplementationStageV0 stage);
  static LayoutIrError missing_completed_stage(PhysicalImplementationStageV0 stage);
  static LayoutIrError identity_mismatch(std::string_view computed, std::string_view stored, std::string_view path);
  static LayoutIrError serialization(std::string_view writer_message);
};

template <class T>
using LayoutIrResult = std::expected<T, LayoutIrError>;

// ------------------------------------------------------------------ records

struct LayoutProducerV0 {
  std::string id;
  std::string version;
  friend bool operator==(const LayoutProducerV0&, const LayoutProducerV0&) = default;
};

// The logic netlist a layout implements; logic_net and logic_cell values
// elsewhere are positions in that netlist's nets and cells.
struct LogicNetlistBindingV0 {
  std::string schema;
  std::string top;
  std::string content_sha256;
  std::uint32_t net_count = 0;
  std::uint32_t cell_count = 0;
  friend bool operator==(const LogicNetlistBindingV0&, const LogicNetlistBindingV0&) = default;

  // Size limits first (so an oversized netlist is refused by size even when
  // it is also invalid), then the netlist's own validation.
  [[nodiscard]] static LayoutIrResult<LogicNetlistBindingV0> from_logic_netlist(const LogicNetlist& netlist);
};

struct PlacementRowV0 {
  std::string id;
  std::string site_id;
  DbuRectV0 bounds;
  std::uint64_t site_width_dbu = 0;
  std::uint32_t site_count = 0;
  friend bool operator==(const PlacementRowV0&, const PlacementRowV0&) = default;
};

struct LayoutBlockageV0 {
  std::string id;
  LayoutBlockageKindV0 kind = LayoutBlockageKindV0::Placement;
  DbuRectV0 bounds;
  friend bool operator==(const LayoutBlockageV0&, const LayoutBlockageV0&) = default;
};

struct LayoutPhysicalPinRectV0 {
  std::string pin_name;
  std::string layer_id;
  DbuRectV0 bounds;
  friend bool operator==(const LayoutPhysicalPinRectV0&, const LayoutPhysicalPinRectV0&) = default;
};

struct LayoutIoPhysicalPadV0 {
  std::string id;
  std::string master_id;
  DbuRectV0 bounds;
  LayoutPhysicalPinRectV0 pin;
  friend bool operator==(const LayoutIoPhysicalPadV0&, const LayoutIoPhysicalPadV0&) = default;
};

struct LayoutIoTerminalV0 {
  std::string reservation_id;
  std::string port_name;
  std::uint32_t bit_index = 0;
  std::uint32_t logic_net = 0;
  LayoutIoTerminalEdgeV0 edge = LayoutIoTerminalEdgeV0::Left;
  DbuRectV0 bounds;
  std::optional<LayoutIoPhysicalPadV0> physical_pad;
  friend bool operator==(const LayoutIoTerminalV0&, const LayoutIoTerminalV0&) = default;
};

struct RoutingLayerV0 {
  std::string id;
  std::uint16_t ordinal = 0;
  RoutingDirectionV0 preferred_direction = RoutingDirectionV0::Horizontal;
  std::uint64_t minimum_width_dbu = 0;
  std::uint64_t minimum_spacing_dbu = 0;
  friend bool operator==(const RoutingLayerV0&, const RoutingLayerV0&) = default;
};

struct PlacedInstanceV0 {
  std::uint32_t logic_cell = 0;
  std::string master_id;
  DbuRectV0 bounds;
  InstanceOrientationV0 orientation = InstanceOrientationV0::North;
  InstancePlacementStatusV0 status = InstancePlacementStatusV0::Fixed;
  friend bool operator==(const PlacedInstanceV0&, const PlacedInstanceV0&) = default;
};

// The two endpoint variants, in their declared order; JSON tag "kind".
namespace layout_endpoint {
struct TopPort {
  std::string port_name;
  std::uint32_t bit_index = 0;
  friend bool operator==(const TopPort&, const TopPort&) = default;
};
struct InstancePin {
  std::uint32_t logic_cell = 0;
  LogicPinV0 pin = LogicPinV0::Output;
  friend bool operator==(const InstancePin&, const InstancePin&) = default;
};
}  // namespace layout_endpoint

// Equal when of the same variant with equal fields.
using LayoutEndpointV0 = std::variant<layout_endpoint::TopPort, layout_endpoint::InstancePin>;

inline LayoutEndpointV0 top_port_endpoint(std::string port_name, std::uint32_t bit_index) {
  return LayoutEndpointV0{std::in_place_index<0>, std::move(port_name), bit_index};
}
inline LayoutEndpointV0 instance_pin_endpoint(std::uint32_t logic_cell, LogicPinV0 pin) {
  return LayoutEndpointV0{std::in_place_index<1>, logic_cell, pin};
}

// Endpoint order: every top port before every instance pin; top ports by
// port name (bytes, a proper prefix first) then bit; instance pins by cell
// then pin in declaration order.
bool endpoint_less(const LayoutEndpointV0& a, const LayoutEndpointV0& b);

struct RoutedSegmentV0 {
  std::string layer_id;
  DbuPointV0 start;
  DbuPointV0 end;
  std::uint64_t width_dbu = 0;
  friend bool operator==(const RoutedSegmentV0&, const RoutedSegmentV0&) = default;
};

struct LayoutNetV0 {
  std::uint32_t logic_net = 0;
  LayoutNetRoleV0 role = LayoutNetRoleV0::Signal;
  std::vector<LayoutEndpointV0> endpoints;
  std::vector<RoutedSegmentV0> routed_segments;  // in written order; never sorted
  friend bool operator==(const LayoutNetV0&, const LayoutNetV0&) = default;
};

struct PhysicalStageResourceBudgetV0 {
  std::uint16_t cpu_threads = 0;
  std::uint8_t gpu_devices = 0;
  std::uint64_t memory_bytes = 0;
  friend bool operator==(const PhysicalStageResourceBudgetV0&, const PhysicalStageResourceBudgetV0&) = default;
};

struct PhysicalStageEvidenceV0 {
  PhysicalImplementationStageV0 stage = PhysicalImplementationStageV0::Floorplan;
  PhysicalStageStatusV0 status = PhysicalStageStatusV0::Requested;
  std::string producer_id;
  std::string algorithm_id;
  std::string algorithm_version;
  std::string input_sha256;
  std::optional<std::string> output_sha256;                          // exactly when completed
  std::optional<PhysicalStageUnavailableReasonV0> unavailable_reason;  // exactly when unavailable
  std::uint64_t deterministic_seed = 0;
  PhysicalStageResourceBudgetV0 granted;
  friend bool operator==(const PhysicalStageEvidenceV0&, const PhysicalStageEvidenceV0&) = default;
};

// ----------------------------------------------------------------- limits

namespace limits {
inline constexpr std::uint64_t kDeclaredCapabilities = 16;
inline constexpr std::uint64_t kRows = 4096;
inline constexpr std::uint64_t kBlockages = 4096;
inline constexpr std::uint64_t kIoTerminals = 1024;
inline constexpr std::uint64_t kRoutingLayers = 256;
inline constexpr std::uint64_t kInstances = 4096;
inline constexpr std::uint64_t kNets = 65536;
inline constexpr std::uint64_t kStageEvidence = 16;
inline constexpr std::uint64_t kCellCount = 4096;
inline constexpr std::uint64_t kNetCount = 65536;
inline constexpr std::uint64_t kEndpoints = 262144;
inline constexpr std::uint64_t kRoutedSegments = 262144;
inline constexpr std::uint64_t kRouteBlockageChecks = 8388608;
inline constexpr std::uint64_t kStringBytes = 256;
inline constexpr std::uint64_t kReservationIdBytes = 253;
inline constexpr std::uint64_t kHashBytes = 64;
inline constexpr std::uint64_t kBitIndex = 65535;
inline constexpr std::int64_t kCoordinate = 1000000000000000;  // 10^15, either sign
inline constexpr std::uint32_t kDbuPerMicron = 1000000;
inline constexpr std::uint64_t kLength = 1000000000000000;  // widths, spacings, site widths
inline constexpr std::uint16_t kCpuThreads = 1024;
inline constexpr std::uint8_t kGpuDevices = 16;
inline constexpr std::uint64_t kMemoryBytes = std::uint64_t{1} << 50;
inline constexpr std::uint64_t kPortBits = 65536;
inline constexpr std::uint64_t kPortBitsTotal = 262144;
}  // namespace limits

// The closed capability vocabulary, sorted bytewise.
inline constexpr std::string_view kCapabilityIntegerDbu2d = "integer_dbu_2d";
inline constexpr std::string_view kCapabilityManhattanRoutes = "manhattan_routes";
inline constexpr std::string_view kCapabilityPlacedInstances = "placed_instances";
inline constexpr std::array<std::string_view, 3> kKnownCapabilities{
    kCapabilityIntegerDbu2d, kCapabilityManhattanRoutes, kCapabilityPlacedInstances};

// --------------------------------------------------------------- document

struct LayoutIrV0 {
  std::string schema;
  LayoutProducerV0 producer;
  std::uint32_t dbu_per_micron = 0;
  LogicNetlistBindingV0 input_logic;
  std::vector<std::string> declared_capabilities;
  DbuRectV0 die;
  DbuRectV0 core;
  std::vector<PlacementRowV0> rows;
  std::vector<LayoutBlockageV0> blockages;
  std::vector<LayoutIoTerminalV0> io_terminals;  // left out of the written form when empty
  std::vector<RoutingLayerV0> routing_layers;
  std::vector<PlacedInstanceV0> instances;
  std::vector<LayoutNetV0> nets;
  std::vector<PhysicalStageEvidenceV0> stage_evidence;
  std::string geometry_sha256;
  std::string connectivity_sha256;

  friend bool operator==(const LayoutIrV0&, const LayoutIrV0&) = default;

  // A deep copy; the document owns every text, list and nested record.
  LayoutIrV0 clone() const { return *this; }

  // --- JSON
  // Reads one whole document (object or array form). Form only.
  [[nodiscard]] static quor_json::Result<LayoutIrV0> read_json(quor_base::ByteView bytes);
  // The compact form in the order held, without validating or normalising.
  void write_json(quor_json::Sink& sink) const;
  std::string write_json() const;

  // --- canonical order
  // Stable-sorts every list into canonical order; routed segments keep theirs.
  void normalize();

  // --- validation (first failure wins; the document is never changed)
  // Lengths only, on the document as read: bounds everything before any
  // copy, sort or hash.
  [[nodiscard]] LayoutIrResult<void> preflight_wire_budget() const;
  // Values and relations of a normalised document.
  [[nodiscard]] LayoutIrResult<void> validate_structure() const;
  [[nodiscard]] static LayoutIrResult<void> require_capability(const std::vector<std::string>& sorted_capabilities,
                                                               std::string_view capability);
  [[nodiscard]] LayoutIrResult<void> validate_io_terminals() const;
  [[nodiscard]] LayoutIrResult<void> validate_io_physical_pad(const LayoutIoTerminalV0& terminal,
                                                              const LayoutIoPhysicalPadV0& pad) const;
  [[nodiscard]] LayoutIrResult<void> validate_instance_legality() const;
  [[nodiscard]] LayoutIrResult<void> validate_stage_evidence() const;
  // The endpoints of a normalised, structurally valid document against the
  // netlist they must implement.
  [[nodiscard]] LayoutIrResult<void> validate_logic_binding(const LogicNetlist& netlist) const;
  // Budget, then a private normalised copy: structure and both stored identities.
  [[nodiscard]] LayoutIrResult<void> validate() const;
  [[nodiscard]] LayoutIrResult<void> validate_against_logic_netlist(const LogicNetlist& netlist) const;

  // --- identities
  // Digests of the geometry and connectivity projections, in the order the
  // document holds its lists (callers pass a normalised document).
  [[nodiscard]] LayoutIrResult<std::string> computed_geometry_sha256() const;
  [[nodiscard]] LayoutIrResult<std::string> computed_connectivity_sha256() const;
  // Validates, then writes a normalised copy compactly.
  [[nodiscard]] LayoutIrResult<std::string> canonical_json_bytes() const;
  [[nodiscard]] LayoutIrResult<std::string> content_sha256() const;

  // --- sealing: the document is consumed; on failure only the error remains.
  [[nodiscard]] static LayoutIrResult<LayoutIrV0> seal(LayoutIrV0 document, const LogicNetlist& netlist);
  [[nodiscard]] static LayoutIrResult<LayoutIrV0> reseal_after_routed_materialization(LayoutIrV0 document);
};

// ------------------------------------------------------- module functions

// SHA-256 of the bytes as 64 lowercase hexadecimal digits.
std::string hash_bytes(quor_base::ByteView bytes);

// Not empty, at most 256 bytes, unchanged by trimming Unicode White_Space,
// no byte below 0x20 and no 0x7F.
bool is_layout_identifier(std::string_view text);
[[nodiscard]] LayoutIrResult<void> validate_identifier(std::string_view path, std::string_view text);
// Every coordinate within +-10^15, then positive width and height.
[[nodiscard]] LayoutIrResult<void> validate_rect(std::string_view path, const DbuRectV0& rect);
// Positive-area intersection; shared edges and corners do not overlap.
bool rects_overlap(const DbuRectV0& a, const DbuRectV0& b);
// `inner` lies inside `outer`; edges may coincide.
bool rect_inside(const DbuRectV0& inner, const DbuRectV0& outer);
bool point_inside(const DbuPointV0& p, const DbuRectV0& r);

// The rectangle a routed segment covers on its layer, or nothing for a
// diagonal segment or one whose arithmetic overflows.
std::optional<DbuRectV0> route_segment_footprint(const RoutedSegmentV0& segment);
// The one side of the core a rectangle touches, or nothing (none, or several).
std::optional<LayoutIoTerminalEdgeV0> derive_io_terminal_edge(const DbuRectV0& core, const DbuRectV0& rect);
// Appends an expected endpoint of `net`, within the endpoint budget.
[[nodiscard]] LayoutIrResult<void> push_expected_endpoint(std::vector<std::vector<LayoutEndpointV0>>& expected,
                                                          std::uint64_t& count, std::uint32_t net,
                                                          LayoutEndpointV0 endpoint);

}  // namespace quor_eda_artifacts::layout_ir

// ---------------------------------------------------------------- spellings

template <>
struct quor_base::EnumTable<quor_eda_artifacts::layout_ir::RoutingDirectionV0> {
  static constexpr std::array<EnumRow, 2> rows{{{"horizontal", ""}, {"vertical", ""}}};
};
template <>
struct quor_base::EnumTable<quor_eda_artifacts::layout_ir::LayoutBlockageKindV0> {
  static constexpr std::array<EnumRow, 2> rows{{{"placement", ""}, {"routing", ""}}};
};
template <>
struct quor_base::EnumTable<quor_eda_artifacts::layout_ir::LayoutIoTerminalEdgeV0> {
  static constexpr std::array<EnumRow, 4> rows{{{"left", ""}, {"right", ""}, {"bottom", ""}, {"top", ""}}};
};
template <>
struct quor_base::EnumTable<quor_eda_artifacts::layout_ir::InstanceOrientationV0> {
  static constexpr std::array<EnumRow, 8> rows{{{"north", ""},
                                                {"south", ""},
                                                {"east", ""},
                                                {"west", ""},
                                                {"flip_north", ""},
                                                {"flip_south", ""},
                                                {"flip_east", ""},
                                                {"flip_west", ""}}};
};
template <>
struct quor_base::EnumTable<quor_eda_artifacts::layout_ir::InstancePlacementStatusV0> {
  static constexpr std::array<EnumRow, 2> rows{{{"fixed", ""}, {"legalized", ""}}};
};
template <>
struct quor_base::EnumTable<quor_eda_artifacts::layout_ir::LayoutNetRoleV0> {
  static constexpr std::array<EnumRow, 3> rows{{{"signal", ""}, {"clock", ""}, {"special", ""}}};
};
template <>
struct quor_base::EnumTable<quor_eda_artifacts::layout_ir::LogicPinV0> {
  static constexpr std::array<EnumRow, 9> rows{{{"output", ""},
                                                {"a", ""},
                                                {"b", ""},
                                                {"select", ""},
                                                {"when_false", ""},
                                                {"when_true", ""},
                                                {"clock", ""},
                                                {"d", ""},
                                                {"reset", ""}}};
};
template <>
struct quor_base::EnumTable<quor_eda_artifacts::layout_ir::PhysicalImplementationStageV0> {
  static constexpr std::array<EnumRow, 6> rows{{{"floorplan", ""},
                                                {"pdn", ""},
                                                {"placement", ""},
                                                {"clock_tree", ""},
                                                {"routing", ""},
                                                {"extraction", ""}}};
};
template <>
struct quor_base::EnumTable<quor_eda_artifacts::layout_ir::PhysicalStageStatusV0> {
  static constexpr std::array<EnumRow, 4> rows{
      {{"requested", ""}, {"available", ""}, {"completed", ""}, {"unavailable", ""}}};
};
template <>
struct quor_base::EnumTable<quor_eda_artifacts::layout_ir::PhysicalStageUnavailableReasonV0> {
  static constexpr std::array<EnumRow, 5> rows{{{"not_implemented", ""},
                                                {"missing_input", ""},
                                                {"unsupported_capability", ""},
                                                {"resource_denied", ""},
                                                {"backend_unavailable", ""}}};
};
template <>
struct quor_base::EnumTable<quor_eda_artifacts::layout_ir::LayoutIrErrorKind> {
  static constexpr std::array<EnumRow, 38> rows{{
      {"UnsupportedSchema", ""},      {"InputLogic", ""},
      {"InputLogicMismatch", ""},     {"CountMismatch", ""},
      {"InvalidIdentifier", ""},      {"InvalidSha256", ""},
      {"InvalidDbuPerMicron", ""},    {"CoordinateOutOfRange", ""},
      {"EmptyRect", ""},              {"OutsideBounds", ""},
      {"LimitExceeded", ""},          {"UnsupportedCapability", ""},
      {"MissingCapability", ""},      {"DuplicateCapability", ""},
      {"DuplicateId", ""},            {"InvalidRowSites", ""},
      {"LayerOrdinalMismatch", ""},   {"InvalidLayerRule", ""},
      {"UnknownRoutingLayer", ""},    {"InvalidLogicCell", ""},
      {"InvalidLogicNet", ""},        {"EmptyNet", ""},
      {"DuplicateEndpoint", ""},      {"NetEndpointMismatch", ""},
      {"InvalidIoTerminal", ""},      {"InstanceOverlap", ""},
      {"InstanceBlockageOverlap", ""}, {"InstanceOffSiteGrid", ""},
      {"RouteBlockageOverlap", ""},   {"InvalidRouteSegment", ""},
      {"MissingStageEvidence", ""},   {"DuplicateStageEvidence", ""},
      {"InvalidStageBudget", ""},     {"InconsistentStageStatus", ""},
      {"BrokenStageChain", ""},       {"MissingCompletedStage", ""},
      {"IdentityMismatch", ""},       {"Serialization", ""},
  }};
};

// ---------------------------------------------------------------- JSON forms
// Records are objects in declaration order (array form accepted on input).
// Four members may be missing: io_terminals (an empty list, left out when
// written empty), physical_pad, output_sha256 and unavailable_reason (null
// reads as absent too; absent ones are left out).

#define QUOR_LAYOUT_IR_T(R) quor_eda_artifacts::layout_ir::R

template <>
struct quor_json::Describe<QUOR_LAYOUT_IR_T(LayoutProducerV0)> {
  using T = QUOR_LAYOUT_IR_T(LayoutProducerV0);
  static constexpr auto json = record<T>("LayoutProducerV0", field<&T::id>("id"), field<&T::version>("version"));
};
template <>
struct quor_json::Describe<QUOR_LAYOUT_IR_T(LogicNetlistBindingV0)> {
  using T = QUOR_LAYOUT_IR_T(LogicNetlistBindingV0);
  static constexpr auto json =
      record<T>("LogicNetlistBindingV0", field<&T::schema>("schema"), field<&T::top>("top"),
                field<&T::content_sha256>("content_sha256"), field<&T::net_count>("net_count"),
                field<&T::cell_count>("cell_count"));
};
template <>
struct quor_json::Describe<QUOR_LAYOUT_IR_T(PlacementRowV0)> {
  using T = QUOR_LAYOUT_IR_T(PlacementRowV0);
  static constexpr auto json = record<T>("PlacementRowV0", field<&T::id>("id"), field<&T::site_id>("site_id"),
                                         field<&T::bounds>("bounds"), field<&T::site_width_dbu>("site_width_dbu"),
                                         field<&T::site_count>("site_count"));
};
template <>
struct quor_json::Describe<QUOR_LAYOUT_IR_T(LayoutBlockageV0)> {
  using T = QUOR_LAYOUT_IR_T(LayoutBlockageV0);
  static constexpr auto json =
      record<T>("LayoutBlockageV0", field<&T::id>("id"), field<&T::kind>("kind"), field<&T::bounds>("bounds"));
};
template <>
struct quor_json::Describe<QUOR_LAYOUT_IR_T(LayoutPhysicalPinRectV0)> {
  using T = QUOR_LAYOUT_IR_T(LayoutPhysicalPinRectV0);
  static constexpr auto json = record<T>("LayoutPhysicalPinRectV0", field<&T::pin_name>("pin_name"),
                                         field<&T::layer_id>("layer_id"), field<&T::bounds>("bounds"));
};
template <>
struct quor_json::Describe<QUOR_LAYOUT_IR_T(LayoutIoPhysicalPadV0)> {
  using T = QUOR_LAYOUT_IR_T(LayoutIoPhysicalPadV0);
  static constexpr auto json = record<T>("LayoutIoPhysicalPadV0", field<&T::id>("id"),
                                         field<&T::master_id>("master_id"), field<&T::bounds>("bounds"),
                                         field<&T::pin>("pin"));
};
// A six-value array form has no pad.
template <>
struct quor_json::Describe<QUOR_LAYOUT_IR_T(LayoutIoTerminalV0)> {
  using T = QUOR_LAYOUT_IR_T(LayoutIoTerminalV0);
  static constexpr auto json =
      record<T>("LayoutIoTerminalV0", field<&T::reservation_id>("reservation_id"),
                field<&T::port_name>("port_name"), field<&T::bit_index>("bit_index"),
                field<&T::logic_net>("logic_net"), field<&T::edge>("edge"), field<&T::bounds>("bounds"),
                field<&T::physical_pad>("physical_pad").defaulted());
};
template <>
struct quor_json::Describe<QUOR_LAYOUT_IR_T(RoutingLayerV0)> {
  using T = QUOR_LAYOUT_IR_T(RoutingLayerV0);
  static constexpr auto json =
      record<T>("RoutingLayerV0", field<&T::id>("id"), field<&T::ordinal>("ordinal"),
                field<&T::preferred_direction>("preferred_direction"),
                field<&T::minimum_width_dbu>("minimum_width_dbu"),
                field<&T::minimum_spacing_dbu>("minimum_spacing_dbu"));
};
template <>
struct quor_json::Describe<QUOR_LAYOUT_IR_T(PlacedInstanceV0)> {
  using T = QUOR_LAYOUT_IR_T(PlacedInstanceV0);
  static constexpr auto json = record<T>("PlacedInstanceV0", field<&T::logic_cell>("logic_cell"),
                                         field<&T::master_id>("master_id"), field<&T::bounds>("bounds"),
                                         field<&T::orientation>("orientation"), field<&T::status>("status"));
};
template <>
struct quor_json::Describe<QUOR_LAYOUT_IR_T(layout_endpoint::TopPort)> {
  using T = QUOR_LAYOUT_IR_T(layout_endpoint::TopPort);
  static constexpr auto json =
      record<T>("TopPort", field<&T::port_name>("port_name"), field<&T::bit_index>("bit_index"));
};
template <>
struct quor_json::Describe<QUOR_LAYOUT_IR_T(layout_endpoint::InstancePin)> {
  using T = QUOR_LAYOUT_IR_T(layout_endpoint::InstancePin);
  static constexpr auto json =
      record<T>("InstancePin", field<&T::logic_cell>("logic_cell"), field<&T::pin>("pin"));
};
// Tag "kind" first when written; read anywhere in the object, or first in
// the array form. The pin after the tag is read from buffered content, where
// {"a": {}} is a pin too.
template <>
struct quor_json::Describe<QUOR_LAYOUT_IR_T(LayoutEndpointV0)> {
  static constexpr auto json = internal<QUOR_LAYOUT_IR_T(LayoutEndpointV0)>(
      "LayoutEndpointV0", "kind", alt<QUOR_LAYOUT_IR_T(layout_endpoint::TopPort)>("top_port", "TopPort"),
      alt<QUOR_LAYOUT_IR_T(layout_endpoint::InstancePin)>("instance_pin", "InstancePin"));
};
template <>
struct quor_json::Describe<QUOR_LAYOUT_IR_T(RoutedSegmentV0)> {
  using T = QUOR_LAYOUT_IR_T(RoutedSegmentV0);
  static constexpr auto json = record<T>("RoutedSegmentV0", field<&T::layer_id>("layer_id"),
                                         field<&T::start>("start"), field<&T::end>("end"),
                                         field<&T::width_dbu>("width_dbu"));
};
template <>
struct quor_json::Describe<QUOR_LAYOUT_IR_T(LayoutNetV0)> {
  using T = QUOR_LAYOUT_IR_T(LayoutNetV0);
  static constexpr auto json = record<T>("LayoutNetV0", field<&T::logic_net>("logic_net"), field<&T::role>("role"),
                                         field<&T::endpoints>("endpoints"),
                                         field<&T::routed_segments>("routed_segments"));
};
template <>
struct quor_json::Describe<QUOR_LAYOUT_IR_T(PhysicalStageResourceBudgetV0)> {
  using T = QUOR_LAYOUT_IR_T(PhysicalStageResourceBudgetV0);
  static constexpr auto json =
      record<T>("PhysicalStageResourceBudgetV0", field<&T::cpu_threads>("cpu_threads"),
                field<&T::gpu_devices>("gpu_devices"), field<&T::memory_bytes>("memory_bytes"));
};
template <>
struct quor_json::Describe<QUOR_LAYOUT_IR_T(PhysicalStageEvidenceV0)> {
  using T = QUOR_LAYOUT_IR_T(PhysicalStageEvidenceV0);
  static constexpr auto json =
      record<T>("PhysicalStageEvidenceV0", field<&T::stage>("stage"), field<&T::status>("status"),
                field<&T::producer_id>("producer_id"), field<&T::algorithm_id>("algorithm_id"),
                field<&T::algorithm_version>("algorithm_version"), field<&T::input_sha256>("input_sha256"),
                field<&T::output_sha256>("output_sha256").defaulted(),
                field<&T::unavailable_reason>("unavailable_reason").defaulted(),
                field<&T::deterministic_seed>("deterministic_seed"), field<&T::granted>("granted"));
};
template <>
struct quor_json::Describe<QUOR_LAYOUT_IR_T(LayoutIrV0)> {
  using T = QUOR_LAYOUT_IR_T(LayoutIrV0);
  static constexpr auto json = record<T>(
      "LayoutIrV0", field<&T::schema>("schema"), field<&T::producer>("producer"),
      field<&T::dbu_per_micron>("dbu_per_micron"), field<&T::input_logic>("input_logic"),
      field<&T::declared_capabilities>("declared_capabilities"), field<&T::die>("die"), field<&T::core>("core"),
      field<&T::rows>("rows"), field<&T::blockages>("blockages"),
      field<&T::io_terminals>("io_terminals").defaulted().omit_empty(),
      field<&T::routing_layers>("routing_layers"), field<&T::instances>("instances"), field<&T::nets>("nets"),
      field<&T::stage_evidence>("stage_evidence"), field<&T::geometry_sha256>("geometry_sha256"),
      field<&T::connectivity_sha256>("connectivity_sha256"));
};

#undef QUOR_LAYOUT_IR_T
