#pragma once
// The net demand commodity graph "physical-synthetic-net-demand-commodity-graph.v0":
// one commodity per net of a gate-level netlist, from the endpoint that
// drives it to every endpoint it must reach. Endpoints are top-level port
// bits or pin demands of the route demand track graph, so every cell pin is
// tied to exactly one pin demand. The endpoint record and its order are
// shared by the later route documents.
#include <array>
#include <compare>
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
#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "eda_artifacts/logic_netlist.hpp"
#include "eda_artifacts/physical_route_demand.hpp"

namespace quor_eda_artifacts::physical_net_demand {

inline constexpr std::string_view kNetDemandCommodityGraphSchemaV0 = "physical-synthetic-net-demand-commodity-graph.v0";

inline constexpr std::string_view kProjectionProducerId = "quor_physical_net_demand_commodity_graph_projection";
inline constexpr std::string_view kProjectionProducerVersion = "0.1.0";
inline constexpr std::string_view kProjectionAlgorithmId = "logic_netlist_route_demand_binding";
inline constexpr std::string_view kProjectionAlgorithmVersion = "0";

using physical_route_demand::PhysicalRouteDemandTrackGraphError;
using physical_route_demand::PhysicalSyntheticPinRouteDemandV0;
using physical_route_demand::PhysicalSyntheticRouteDemandTrackGraphV0;

// The two endpoint variants in their declared order; JSON tag "kind".
namespace net_demand_endpoint {
struct TopPort {
  std::string port_name;
  std::uint32_t bit_index = 0;  // position in the port's bits, least significant first
  friend bool operator==(const TopPort&, const TopPort&) = default;
};
struct PinDemand {
  std::uint32_t demand_ordinal = 0;
  std::uint32_t logic_cell = 0;
  layout_ir::LogicPinV0 logic_pin = layout_ir::LogicPinV0::Output;
  friend bool operator==(const PinDemand&, const PinDemand&) = default;
};
}  // namespace net_demand_endpoint

// Equal when of the same variant with equal fields.
using PhysicalSyntheticNetDemandEndpointV0 = std::variant<net_demand_endpoint::TopPort, net_demand_endpoint::PinDemand>;

inline PhysicalSyntheticNetDemandEndpointV0 top_port_endpoint(std::string port_name, std::uint32_t bit_index) {
  return PhysicalSyntheticNetDemandEndpointV0{std::in_place_index<0>, std::move(port_name), bit_index};
}
inline PhysicalSyntheticNetDemandEndpointV0 pin_demand_endpoint(std::uint32_t demand_ordinal, std::uint32_t logic_cell,
                                                                layout_ir::LogicPinV0 logic_pin) {
  return PhysicalSyntheticNetDemandEndpointV0{std::in_place_index<1>, demand_ordinal, logic_cell, logic_pin};
}

// The endpoint order: every top port before every pin demand; top ports by
// port name (bytes, a proper prefix first) then bit; pin demands by demand
// ordinal, cell, then pin in declaration order.
std::strong_ordering compare_endpoints(const PhysicalSyntheticNetDemandEndpointV0& a,
                                       const PhysicalSyntheticNetDemandEndpointV0& b);
inline bool endpoints_equal(const PhysicalSyntheticNetDemandEndpointV0& a,
                            const PhysicalSyntheticNetDemandEndpointV0& b) {
  return a == b;
}

// The endpoint readers: from document text the tag must be a string; from
// content that an enclosing tagged record has collected it may also be the
// variant's position (0 top port, 1 pin demand).
[[nodiscard]] quor_json::Result<PhysicalSyntheticNetDemandEndpointV0> read_endpoint_json(quor_base::ByteView bytes);
[[nodiscard]] quor_json::Result<PhysicalSyntheticNetDemandEndpointV0> read_endpoint_buffered_json(
    const quor_json::Content& content);
void write_endpoint_json(const PhysicalSyntheticNetDemandEndpointV0& endpoint, quor_json::Sink& sink);

// A key for the document-wide uniqueness sets; views into the endpoint.
struct EndpointKey {
  bool top_port = false;
  std::string_view port_name;
  std::uint32_t a = 0;  // bit index, or demand ordinal
  std::uint32_t b = 0;  // logic cell
  std::uint8_t pin = 0;
  friend bool operator==(const EndpointKey&, const EndpointKey&) = default;
};
EndpointKey endpoint_key(const PhysicalSyntheticNetDemandEndpointV0& e);
struct EndpointKeyHash {
  std::size_t operator()(const EndpointKey& k) const noexcept;
};

// A set of endpoint keys in one flat open-addressed table: a validation
// of a quarter million endpoints allocates twice instead of once per key.
class EndpointSet {
 public:
  void reserve(std::size_t n);
  // False when an equal key is already present.
  bool insert(const EndpointKey& key);

 private:
  void grow(std::size_t slots);
  std::vector<std::uint32_t> slots_;  // 1 + position in keys_, or 0 for empty
  std::vector<EndpointKey> keys_;
};

// The number of drivers and sinks of `commodities`, counted up to just
// past `limit`: the size for the uniqueness sets of a validation that stops
// at the limit.
template <class Commodities>
std::size_t bounded_endpoint_count(const Commodities& commodities, std::size_t limit) {
  std::size_t n = 0;
  for (const auto& c : commodities) {
    n += 1 + c.sinks.size();
    if (n > limit) return limit + 1;
  }
  return n;
}

struct PhysicalNetDemandCommodityGraphProducerV0 {
  std::string id;
  std::string version;
  std::string algorithm_id;
  std::string algorithm_version;
  friend bool operator==(const PhysicalNetDemandCommodityGraphProducerV0&,
                         const PhysicalNetDemandCommodityGraphProducerV0&) = default;
};

struct PhysicalSyntheticNetDemandCommodityV0 {
  std::uint32_t logic_net = 0;
  PhysicalSyntheticNetDemandEndpointV0 driver;
  std::vector<PhysicalSyntheticNetDemandEndpointV0> sinks;  // strictly ascending in endpoint order
  friend bool operator==(const PhysicalSyntheticNetDemandCommodityV0&,
                         const PhysicalSyntheticNetDemandCommodityV0&) = default;
};

enum class PhysicalNetDemandCommodityGraphErrorKind : std::uint8_t {
  UnsupportedSchema,
  InvalidText,
  InvalidSha256,
  TooManyCommodities,
  TooManyEndpoints,
  CommodityNotCanonical,
  SinksNotCanonical,
  InvalidPinDemandEndpoint,
  DuplicateEndpoint,
  InvalidNet,
  MultipleDrivers,
  PinDemandBindingMismatch,
  InputMismatch,
  ArithmeticOverflow,
  LogicNetlist,
  RouteDemandTrackGraph,
  Serialization,
};

// `text`: schema, field name or writer message; `net`: the logic net of
// SinksNotCanonical, InvalidNet and MultipleDrivers; an input's own failure
// inside `logic_netlist` or `route_demand_track_graph`.
struct PhysicalNetDemandCommodityGraphError {
  PhysicalNetDemandCommodityGraphErrorKind kind = PhysicalNetDemandCommodityGraphErrorKind::UnsupportedSchema;
  std::string text;
  std::uint64_t net = 0;
  std::optional<LogicNetlistError> logic_netlist;
  std::optional<PhysicalRouteDemandTrackGraphError> route_demand_track_graph;

  std::string message() const;
  friend bool operator==(const PhysicalNetDemandCommodityGraphError&,
                         const PhysicalNetDemandCommodityGraphError&) = default;
};

template <class T>
using NetDemandResult = std::expected<T, PhysicalNetDemandCommodityGraphError>;

struct PhysicalSyntheticNetDemandCommodityGraphV0 {
  std::string schema;
  PhysicalNetDemandCommodityGraphProducerV0 producer;
  std::uint64_t deterministic_seed = 0;
  std::string logic_netlist_sha256;
  std::string route_demand_track_graph_sha256;
  std::vector<PhysicalSyntheticNetDemandCommodityV0> commodities;  // one per net, in net order
  friend bool operator==(const PhysicalSyntheticNetDemandCommodityGraphV0&,
                         const PhysicalSyntheticNetDemandCommodityGraphV0&) = default;

  using Error = PhysicalNetDemandCommodityGraphError;

  [[nodiscard]] static NetDemandResult<PhysicalSyntheticNetDemandCommodityGraphV0> derive(
      const LogicNetlist& netlist, const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph,
      PhysicalNetDemandCommodityGraphProducerV0 producer);

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticNetDemandCommodityGraphV0> read_json(
      quor_base::ByteView bytes);
  void write_json(quor_json::Sink& sink) const;
  std::string write_json() const;

  [[nodiscard]] NetDemandResult<void> validate() const;
  [[nodiscard]] NetDemandResult<void> validate_against_inputs(
      const LogicNetlist& netlist, const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph) const;
  [[nodiscard]] NetDemandResult<std::string> canonical_json_bytes() const;
  [[nodiscard]] NetDemandResult<std::string> content_sha256() const;
};

// The input pins of a cell kind in their fixed order, each with its bit.
struct LogicalInputPins {
  std::array<layout_ir::LogicPinV0, 3> pins{};
  std::array<LogicBit, 3> bits{};
  std::size_t count = 0;
};
LogicalInputPins logical_input_pins(const LogicCellKind& kind);

// Does every cell pin of the netlist have its pin demand, in order?
[[nodiscard]] NetDemandResult<void> validate_source_binding(const LogicNetlist& netlist,
                                                            const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph);
// The commodities in net order; runs only after the source binding held.
[[nodiscard]] NetDemandResult<std::vector<PhysicalSyntheticNetDemandCommodityV0>> expected_commodities(
    const LogicNetlist& netlist, const std::vector<PhysicalSyntheticPinRouteDemandV0>& pin_demands);
// Counts the endpoint, then appends it to net `net`'s sinks.
[[nodiscard]] NetDemandResult<void> push_sink(std::vector<std::vector<PhysicalSyntheticNetDemandEndpointV0>>& sinks,
                                              std::uint64_t& endpoint_count, std::uint64_t net,
                                              PhysicalSyntheticNetDemandEndpointV0 endpoint);

}  // namespace quor_eda_artifacts::physical_net_demand

template <>
struct quor_base::EnumTable<quor_eda_artifacts::physical_net_demand::PhysicalNetDemandCommodityGraphErrorKind> {
  static constexpr std::array<EnumRow, 17> rows{{
      {"UnsupportedSchema", ""},
      {"InvalidText", ""},
      {"InvalidSha256", ""},
      {"TooManyCommodities", ""},
      {"TooManyEndpoints", ""},
      {"CommodityNotCanonical", ""},
      {"SinksNotCanonical", ""},
      {"InvalidPinDemandEndpoint", ""},
      {"DuplicateEndpoint", ""},
      {"InvalidNet", ""},
      {"MultipleDrivers", ""},
      {"PinDemandBindingMismatch", ""},
      {"InputMismatch", ""},
      {"ArithmeticOverflow", ""},
      {"LogicNetlist", ""},
      {"RouteDemandTrackGraph", ""},
      {"Serialization", ""},
  }};
};

template <>
struct quor_json::Describe<quor_eda_artifacts::physical_net_demand::net_demand_endpoint::TopPort> {
  using T = quor_eda_artifacts::physical_net_demand::net_demand_endpoint::TopPort;
  static constexpr auto json =
      record<T>("TopPort", field<&T::port_name>("port_name"), field<&T::bit_index>("bit_index"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::physical_net_demand::net_demand_endpoint::PinDemand> {
  using T = quor_eda_artifacts::physical_net_demand::net_demand_endpoint::PinDemand;
  static constexpr auto json = record<T>("PinDemand", field<&T::demand_ordinal>("demand_ordinal"),
                                         field<&T::logic_cell>("logic_cell"), field<&T::logic_pin>("logic_pin"));
};
// Tag "kind" written first, read anywhere; an integer tag only from
// buffered content.
template <>
struct quor_json::Describe<quor_eda_artifacts::physical_net_demand::PhysicalSyntheticNetDemandEndpointV0> {
  static constexpr auto json =
      internal<quor_eda_artifacts::physical_net_demand::PhysicalSyntheticNetDemandEndpointV0>(
          "PhysicalSyntheticNetDemandEndpointV0", "kind",
          alt<quor_eda_artifacts::physical_net_demand::net_demand_endpoint::TopPort>("top_port", "TopPort"),
          alt<quor_eda_artifacts::physical_net_demand::net_demand_endpoint::PinDemand>("pin_demand", "PinDemand"))
          .index_in_content();
};
template <>
struct quor_json::Describe<quor_eda_artifacts::physical_net_demand::PhysicalNetDemandCommodityGraphProducerV0> {
  using T = quor_eda_artifacts::physical_net_demand::PhysicalNetDemandCommodityGraphProducerV0;
  static constexpr auto json =
      record<T>("PhysicalNetDemandCommodityGraphProducerV0", field<&T::id>("id"), field<&T::version>("version"),
                field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::physical_net_demand::PhysicalSyntheticNetDemandCommodityV0> {
  using T = quor_eda_artifacts::physical_net_demand::PhysicalSyntheticNetDemandCommodityV0;
  static constexpr auto json = record<T>("PhysicalSyntheticNetDemandCommodityV0", field<&T::logic_net>("logic_net"),
                                         field<&T::driver>("driver"), field<&T::sinks>("sinks"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::physical_net_demand::PhysicalSyntheticNetDemandCommodityGraphV0> {
  using T = quor_eda_artifacts::physical_net_demand::PhysicalSyntheticNetDemandCommodityGraphV0;
  static constexpr auto json = record<T>(
      "PhysicalSyntheticNetDemandCommodityGraphV0", field<&T::schema>("schema"), field<&T::producer>("producer"),
      field<&T::deterministic_seed>("deterministic_seed"), field<&T::logic_netlist_sha256>("logic_netlist_sha256"),
      field<&T::route_demand_track_graph_sha256>("route_demand_track_graph_sha256"),
      field<&T::commodities>("commodities"));
};
