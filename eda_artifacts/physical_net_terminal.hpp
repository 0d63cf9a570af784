#pragma once
// The net terminal anchor graph "physical-synthetic-net-terminal-anchor-graph.v0":
// for every commodity of the net demand commodity graph, where its driver
// and each sink touch the layout. A top-level port bit is anchored on the
// pin rectangle of its IO pad, a cell pin on the access point of its pin
// demand. Derived from an unrouted layout IR, the route demand track graph
// and the commodity graph, which it names by identity.
#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "eda_artifacts/physical_net_demand.hpp"
#include "eda_artifacts/physical_route_demand.hpp"

namespace quor_eda_artifacts::physical_net_terminal {

inline constexpr std::string_view kNetTerminalAnchorGraphSchemaV0 = "physical-synthetic-net-terminal-anchor-graph.v0";

inline constexpr std::string_view kProjectionProducerId = "quor_physical_net_terminal_anchor_graph_projection";
inline constexpr std::string_view kProjectionProducerVersion = "0.1.0";
inline constexpr std::string_view kProjectionAlgorithmId = "existing_net_terminal_anchor_graph_projection";
inline constexpr std::string_view kProjectionAlgorithmVersion = "0";

using physical_net_demand::PhysicalNetDemandCommodityGraphError;
using physical_net_demand::PhysicalSyntheticNetDemandCommodityGraphV0;
using physical_net_demand::PhysicalSyntheticNetDemandEndpointV0;
using physical_route_demand::PhysicalRouteDemandTrackGraphError;
using physical_route_demand::PhysicalSyntheticRouteDemandTrackGraphV0;

struct PhysicalNetTerminalAnchorGraphProducerV0 {
  std::string id;
  std::string version;
  std::string algorithm_id;
  std::string algorithm_version;
  friend bool operator==(const PhysicalNetTerminalAnchorGraphProducerV0&,
                         const PhysicalNetTerminalAnchorGraphProducerV0&) = default;
};

// The two geometry variants in their declared order; JSON tag "kind".
namespace net_terminal_geometry {
// A top-level port bit on the pin of its IO pad.
struct TopPortPadPin {
  std::string reservation_id;
  std::string pad_id;  // "pad/" + reservation_id
  std::string pad_master_id;
  std::string pin_name;
  std::string layer_id;
  std::uint16_t layer_ordinal = 0;
  layout_ir::DbuRectV0 pin_bounds;
  friend bool operator==(const TopPortPadPin&, const TopPortPadPin&) = default;
};
// A cell pin at the access point of its pin demand.
struct PinDemandAccess {
  std::string layer_id;
  std::uint16_t layer_ordinal = 0;
  layout_ir::DbuPointV0 access_point;
  friend bool operator==(const PinDemandAccess&, const PinDemandAccess&) = default;
};
}  // namespace net_terminal_geometry

using PhysicalSyntheticNetTerminalGeometryV0 =
    std::variant<net_terminal_geometry::TopPortPadPin, net_terminal_geometry::PinDemandAccess>;

struct PhysicalSyntheticNetTerminalAnchorV0 {
  PhysicalSyntheticNetDemandEndpointV0 endpoint;
  PhysicalSyntheticNetTerminalGeometryV0 geometry;
  friend bool operator==(const PhysicalSyntheticNetTerminalAnchorV0&,
                         const PhysicalSyntheticNetTerminalAnchorV0&) = default;
};

struct PhysicalSyntheticNetTerminalCommodityV0 {
  std::uint32_t logic_net = 0;
  PhysicalSyntheticNetTerminalAnchorV0 driver;
  std::vector<PhysicalSyntheticNetTerminalAnchorV0> sinks;
  friend bool operator==(const PhysicalSyntheticNetTerminalCommodityV0&,
                         const PhysicalSyntheticNetTerminalCommodityV0&) = default;
};

enum class PhysicalNetTerminalAnchorGraphErrorKind : std::uint8_t {
  UnsupportedSchema,
  InvalidText,
  InvalidSha256,
  TooManyCommodities,
  TooManyAnchors,
  CommodityNotCanonical,
  SinksNotCanonical,
  DuplicateEndpoint,
  InvalidAnchorGeometry,
  TopPortPadNotFound,
  LayoutIrAlreadyRouted,
  InputMismatch,
  LayoutIr,
  RouteDemandTrackGraph,
  NetDemandCommodityGraph,
  Serialization,
};

// `text`: schema, field name or writer message; `net`: the logic net of
// SinksNotCanonical and TopPortPadNotFound; an input's own failure in the
// matching optional.
struct PhysicalNetTerminalAnchorGraphError {
  PhysicalNetTerminalAnchorGraphErrorKind kind = PhysicalNetTerminalAnchorGraphErrorKind::UnsupportedSchema;
  std::string text;
  std::uint64_t net = 0;
  std::optional<layout_ir::LayoutIrError> layout_ir;
  std::optional<PhysicalRouteDemandTrackGraphError> route_demand_track_graph;
  std::optional<PhysicalNetDemandCommodityGraphError> net_demand_commodity_graph;

  std::string message() const;
  friend bool operator==(const PhysicalNetTerminalAnchorGraphError&,
                         const PhysicalNetTerminalAnchorGraphError&) = default;
};

template <class T>
using NetTerminalResult = std::expected<T, PhysicalNetTerminalAnchorGraphError>;

struct PhysicalSyntheticNetTerminalAnchorGraphV0 {
  std::string schema;
  PhysicalNetTerminalAnchorGraphProducerV0 producer;
  std::uint64_t deterministic_seed = 0;
  std::string layout_ir_sha256;
  std::string route_demand_track_graph_sha256;
  std::string net_demand_commodity_graph_sha256;
  std::vector<PhysicalSyntheticNetTerminalCommodityV0> commodities;
  friend bool operator==(const PhysicalSyntheticNetTerminalAnchorGraphV0&,
                         const PhysicalSyntheticNetTerminalAnchorGraphV0&) = default;

  using Error = PhysicalNetTerminalAnchorGraphError;

  [[nodiscard]] static NetTerminalResult<PhysicalSyntheticNetTerminalAnchorGraphV0> derive(
      const layout_ir::LayoutIrV0& layout, const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph,
      const PhysicalSyntheticNetDemandCommodityGraphV0& commodity_graph,
      PhysicalNetTerminalAnchorGraphProducerV0 producer);

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticNetTerminalAnchorGraphV0> read_json(
      quor_base::ByteView bytes);
  void write_json(quor_json::Sink& sink) const;
  std::string write_json() const;

  [[nodiscard]] NetTerminalResult<void> validate() const;
  [[nodiscard]] NetTerminalResult<void> validate_against_inputs(
      const layout_ir::LayoutIrV0& layout, const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph,
      const PhysicalSyntheticNetDemandCommodityGraphV0& commodity_graph) const;
  [[nodiscard]] NetTerminalResult<std::string> canonical_json_bytes() const;
  [[nodiscard]] NetTerminalResult<std::string> content_sha256() const;
};

// Do the three inputs belong together?
[[nodiscard]] NetTerminalResult<void> validate_source_binding(
    const layout_ir::LayoutIrV0& layout, const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph,
    const PhysicalSyntheticNetDemandCommodityGraphV0& commodity_graph);
[[nodiscard]] NetTerminalResult<void> validate_layer_binding(
    const std::vector<layout_ir::RoutingLayerV0>& routing_layers,
    const std::vector<PhysicalQualifiedRoutingTrackPatternV0>& track_patterns);
[[nodiscard]] NetTerminalResult<void> validate_connectivity_binding(
    const std::vector<layout_ir::LayoutNetV0>& nets,
    const std::vector<physical_net_demand::PhysicalSyntheticNetDemandCommodityV0>& commodities);
// The anchor of one endpoint of `logic_net`. Looks the pad up by a scan of
// the IO terminals; the derivation uses an index with the same answers.
[[nodiscard]] NetTerminalResult<PhysicalSyntheticNetTerminalAnchorV0> expected_anchor(
    const layout_ir::LayoutIrV0& layout, const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph,
    std::uint32_t logic_net, const PhysicalSyntheticNetDemandEndpointV0& endpoint);

// The uniqueness sets that validate shares across the whole document.
struct AnchorSeen {
  physical_net_demand::EndpointSet endpoints;
  std::unordered_set<std::uint32_t> ordinals;
  std::unordered_set<std::uint64_t> cell_pins;

  // Room for `n` endpoints; pin demands are at most 16384.
  void reserve(std::size_t n) {
    endpoints.reserve(n);
    ordinals.reserve(std::min<std::size_t>(n, 16384));
    cell_pins.reserve(std::min<std::size_t>(n, 16384));
  }
};
[[nodiscard]] NetTerminalResult<void> validate_anchor(const PhysicalSyntheticNetTerminalAnchorV0& anchor, bool sink,
                                                      AnchorSeen& seen);

}  // namespace quor_eda_artifacts::physical_net_terminal

template <>
struct quor_base::EnumTable<quor_eda_artifacts::physical_net_terminal::PhysicalNetTerminalAnchorGraphErrorKind> {
  static constexpr std::array<EnumRow, 16> rows{{
      {"UnsupportedSchema", ""},
      {"InvalidText", ""},
      {"InvalidSha256", ""},
      {"TooManyCommodities", ""},
      {"TooManyAnchors", ""},
      {"CommodityNotCanonical", ""},
      {"SinksNotCanonical", ""},
      {"DuplicateEndpoint", ""},
      {"InvalidAnchorGeometry", ""},
      {"TopPortPadNotFound", ""},
      {"LayoutIrAlreadyRouted", ""},
      {"InputMismatch", ""},
      {"LayoutIr", ""},
      {"RouteDemandTrackGraph", ""},
      {"NetDemandCommodityGraph", ""},
      {"Serialization", ""},
  }};
};

template <>
struct quor_json::Describe<quor_eda_artifacts::physical_net_terminal::PhysicalNetTerminalAnchorGraphProducerV0> {
  using T = quor_eda_artifacts::physical_net_terminal::PhysicalNetTerminalAnchorGraphProducerV0;
  static constexpr auto json =
      record<T>("PhysicalNetTerminalAnchorGraphProducerV0", field<&T::id>("id"), field<&T::version>("version"),
                field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::physical_net_terminal::net_terminal_geometry::TopPortPadPin> {
  using T = quor_eda_artifacts::physical_net_terminal::net_terminal_geometry::TopPortPadPin;
  static constexpr auto json = record<T>(
      "TopPortPadPin", field<&T::reservation_id>("reservation_id"), field<&T::pad_id>("pad_id"),
      field<&T::pad_master_id>("pad_master_id"), field<&T::pin_name>("pin_name"), field<&T::layer_id>("layer_id"),
      field<&T::layer_ordinal>("layer_ordinal"), field<&T::pin_bounds>("pin_bounds"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::physical_net_terminal::net_terminal_geometry::PinDemandAccess> {
  using T = quor_eda_artifacts::physical_net_terminal::net_terminal_geometry::PinDemandAccess;
  static constexpr auto json = record<T>("PinDemandAccess", field<&T::layer_id>("layer_id"),
                                         field<&T::layer_ordinal>("layer_ordinal"),
                                         field<&T::access_point>("access_point"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::physical_net_terminal::PhysicalSyntheticNetTerminalGeometryV0> {
  static constexpr auto json =
      internal<quor_eda_artifacts::physical_net_terminal::PhysicalSyntheticNetTerminalGeometryV0>(
          "PhysicalSyntheticNetTerminalGeometryV0", "kind",
          alt<quor_eda_artifacts::physical_net_terminal::net_terminal_geometry::TopPortPadPin>("top_port_pad_pin",
                                                                                               "TopPortPadPin"),
          alt<quor_eda_artifacts::physical_net_terminal::net_terminal_geometry::PinDemandAccess>(
              "pin_demand_access", "PinDemandAccess"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::physical_net_terminal::PhysicalSyntheticNetTerminalAnchorV0> {
  using T = quor_eda_artifacts::physical_net_terminal::PhysicalSyntheticNetTerminalAnchorV0;
  static constexpr auto json = record<T>("PhysicalSyntheticNetTerminalAnchorV0", field<&T::endpoint>("endpoint"),
                                         field<&T::geometry>("geometry"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::physical_net_terminal::PhysicalSyntheticNetTerminalCommodityV0> {
  using T = quor_eda_artifacts::physical_net_terminal::PhysicalSyntheticNetTerminalCommodityV0;
  static constexpr auto json =
      record<T>("PhysicalSyntheticNetTerminalCommodityV0", field<&T::logic_net>("logic_net"),
                field<&T::driver>("driver"), field<&T::sinks>("sinks"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::physical_net_terminal::PhysicalSyntheticNetTerminalAnchorGraphV0> {
  using T = quor_eda_artifacts::physical_net_terminal::PhysicalSyntheticNetTerminalAnchorGraphV0;
  static constexpr auto json = record<T>(
      "PhysicalSyntheticNetTerminalAnchorGraphV0", field<&T::schema>("schema"), field<&T::producer>("producer"),
      field<&T::deterministic_seed>("deterministic_seed"), field<&T::layout_ir_sha256>("layout_ir_sha256"),
      field<&T::route_demand_track_graph_sha256>("route_demand_track_graph_sha256"),
      field<&T::net_demand_commodity_graph_sha256>("net_demand_commodity_graph_sha256"),
      field<&T::commodities>("commodities"));
};
