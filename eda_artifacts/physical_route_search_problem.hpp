#pragma once
// The route search problem "physical-synthetic-route-search-problem.v0": the
// self-contained input of the bounded route search. Every commodity of the
// net terminal anchor graph with its terminals compressed into terminal
// domains (one layer, a run of consecutive tracks, an inclusive interval
// along them), the legal via transitions (the track graph's via edges) and
// the layout's routing blockages, sorted by id. Names its four inputs by
// identity.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "eda_artifacts/physical_net_demand.hpp"
#include "eda_artifacts/physical_net_terminal.hpp"
#include "eda_artifacts/physical_route_demand.hpp"

namespace quor_eda_artifacts::physical_route_search_problem {

inline constexpr std::string_view kRouteSearchProblemSchemaV0 = "physical-synthetic-route-search-problem.v0";

inline constexpr std::string_view kProjectionProducerId = "quor_physical_route_search_problem_projection";
inline constexpr std::string_view kProjectionProducerVersion = "0.1.0";
inline constexpr std::string_view kProjectionAlgorithmId = "compressed_track_terminal_domain_projection";
inline constexpr std::string_view kProjectionAlgorithmVersion = "0";

using physical_net_demand::PhysicalNetDemandCommodityGraphError;
using physical_net_demand::PhysicalSyntheticNetDemandCommodityGraphV0;
using physical_net_demand::PhysicalSyntheticNetDemandEndpointV0;
using physical_net_terminal::PhysicalNetTerminalAnchorGraphError;
using physical_net_terminal::PhysicalSyntheticNetTerminalAnchorGraphV0;
using physical_net_terminal::PhysicalSyntheticNetTerminalAnchorV0;
using physical_route_demand::PhysicalRouteDemandTrackGraphError;
using physical_route_demand::PhysicalSyntheticRouteDemandTrackGraphV0;
using physical_route_demand::PhysicalSyntheticTrackGraphViaEdgeV0;

struct PhysicalRouteSearchProblemProducerV0 {
  std::string id;
  std::string version;
  std::string algorithm_id;
  std::string algorithm_version;
  friend bool operator==(const PhysicalRouteSearchProblemProducerV0&,
                         const PhysicalRouteSearchProblemProducerV0&) = default;
};

// Tracks first_track_ordinal .. first_track_ordinal + track_count - 1 of
// one layer, over [along_track_min_dbu, along_track_max_dbu]. The along
// axis is x on a horizontal layer and y on a vertical one.
struct PhysicalSyntheticRouteSearchTerminalDomainV0 {
  PhysicalSyntheticNetDemandEndpointV0 endpoint;
  std::string layer_id;
  std::uint16_t layer_ordinal = 0;
  std::uint32_t first_track_ordinal = 0;
  std::uint32_t track_count = 0;
  std::int64_t along_track_min_dbu = 0;
  std::int64_t along_track_max_dbu = 0;
  friend bool operator==(const PhysicalSyntheticRouteSearchTerminalDomainV0&,
                         const PhysicalSyntheticRouteSearchTerminalDomainV0&) = default;
};

struct PhysicalSyntheticRouteSearchCommodityV0 {
  std::uint32_t logic_net = 0;
  PhysicalSyntheticRouteSearchTerminalDomainV0 driver;
  std::vector<PhysicalSyntheticRouteSearchTerminalDomainV0> sinks;
  friend bool operator==(const PhysicalSyntheticRouteSearchCommodityV0&,
                         const PhysicalSyntheticRouteSearchCommodityV0&) = default;
};

enum class PhysicalRouteSearchProblemErrorKind : std::uint8_t {
  UnsupportedSchema,
  InvalidText,
  InvalidSha256,
  TooManyLegalViaTransitions,
  LegalViaTransitionsNotCanonical,
  InvalidLegalViaTransition,
  TooManyRoutingBlockages,
  InvalidRoutingBlockage,
  TooManyCommodities,
  TooManyTerminalDomains,
  CommodityLogicNetMismatch,
  SinksNotCanonical,
  DuplicateTerminalEndpoint,
  InvalidTerminalDomain,
  TerminalOutsideTracks,
  LayoutIrAlreadyRouted,
  InputMismatch,
  ArithmeticOverflow,
  LayoutIr,
  RouteDemandTrackGraph,
  NetDemandCommodityGraph,
  NetTerminalAnchorGraph,
  Serialization,
};

// `text`: schema, field path or writer message; `net`: the logic net of
// SinksNotCanonical; an input's own failure in the matching optional.
struct PhysicalRouteSearchProblemError {
  PhysicalRouteSearchProblemErrorKind kind = PhysicalRouteSearchProblemErrorKind::UnsupportedSchema;
  std::string text;
  std::uint64_t net = 0;
  std::optional<layout_ir::LayoutIrError> layout_ir;
  std::optional<PhysicalRouteDemandTrackGraphError> route_demand_track_graph;
  std::optional<PhysicalNetDemandCommodityGraphError> net_demand_commodity_graph;
  std::optional<PhysicalNetTerminalAnchorGraphError> net_terminal_anchor_graph;

  std::string message() const;
  friend bool operator==(const PhysicalRouteSearchProblemError&, const PhysicalRouteSearchProblemError&) = default;
};

template <class T>
using RouteSearchProblemResult = std::expected<T, PhysicalRouteSearchProblemError>;

struct PhysicalSyntheticRouteSearchProblemV0 {
  std::string schema;
  PhysicalRouteSearchProblemProducerV0 producer;
  std::uint64_t deterministic_seed = 0;
  std::string layout_ir_sha256;
  std::string route_demand_track_graph_sha256;
  std::string net_demand_commodity_graph_sha256;
  std::string net_terminal_anchor_graph_sha256;
  std::vector<PhysicalSyntheticTrackGraphViaEdgeV0> legal_via_transitions;
  std::vector<layout_ir::LayoutBlockageV0> routing_blockages;  // kind "routing", ascending by id
  std::vector<PhysicalSyntheticRouteSearchCommodityV0> commodities;
  friend bool operator==(const PhysicalSyntheticRouteSearchProblemV0&,
                         const PhysicalSyntheticRouteSearchProblemV0&) = default;

  using Error = PhysicalRouteSearchProblemError;

  [[nodiscard]] static RouteSearchProblemResult<PhysicalSyntheticRouteSearchProblemV0> derive(
      const layout_ir::LayoutIrV0& layout, const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph,
      const PhysicalSyntheticNetDemandCommodityGraphV0& commodity_graph,
      const PhysicalSyntheticNetTerminalAnchorGraphV0& anchor_graph, PhysicalRouteSearchProblemProducerV0 producer);

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticRouteSearchProblemV0> read_json(quor_base::ByteView bytes);
  void write_json(quor_json::Sink& sink) const;
  std::string write_json() const;

  [[nodiscard]] RouteSearchProblemResult<void> validate() const;
  [[nodiscard]] RouteSearchProblemResult<void> validate_against_inputs(
      const layout_ir::LayoutIrV0& layout, const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph,
      const PhysicalSyntheticNetDemandCommodityGraphV0& commodity_graph,
      const PhysicalSyntheticNetTerminalAnchorGraphV0& anchor_graph) const;
  [[nodiscard]] RouteSearchProblemResult<std::string> canonical_json_bytes() const;
  [[nodiscard]] RouteSearchProblemResult<std::string> content_sha256() const;

  // The number of connections (sinks over all commodities), or nothing when
  // the sum does not fit 64 bits.
  [[nodiscard]] std::optional<std::uint64_t> connection_count() const;
};

// The layout's routing blockages, stably sorted by id bytes.
std::vector<layout_ir::LayoutBlockageV0> expected_routing_blockages(
    const std::vector<layout_ir::LayoutBlockageV0>& blockages);
[[nodiscard]] RouteSearchProblemResult<PhysicalSyntheticRouteSearchTerminalDomainV0> expected_terminal_domain(
    const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph, const PhysicalSyntheticNetTerminalAnchorV0& anchor);

// The uniqueness sets that validate shares across the whole document.
using TerminalSeen = physical_net_terminal::AnchorSeen;
[[nodiscard]] RouteSearchProblemResult<void> validate_terminal_domain(
    const PhysicalSyntheticRouteSearchTerminalDomainV0& domain, bool sink, TerminalSeen& seen);

}  // namespace quor_eda_artifacts::physical_route_search_problem

template <>
struct quor_base::EnumTable<quor_eda_artifacts::physical_route_search_problem::PhysicalRouteSearchProblemErrorKind> {
  static constexpr std::array<EnumRow, 23> rows{{
      {"UnsupportedSchema", ""},
      {"InvalidText", ""},
      {"InvalidSha256", ""},
      {"TooManyLegalViaTransitions", ""},
      {"LegalViaTransitionsNotCanonical", ""},
      {"InvalidLegalViaTransition", ""},
      {"TooManyRoutingBlockages", ""},
      {"InvalidRoutingBlockage", ""},
      {"TooManyCommodities", ""},
      {"TooManyTerminalDomains", ""},
      {"CommodityLogicNetMismatch", ""},
      {"SinksNotCanonical", ""},
      {"DuplicateTerminalEndpoint", ""},
      {"InvalidTerminalDomain", ""},
      {"TerminalOutsideTracks", ""},
      {"LayoutIrAlreadyRouted", ""},
      {"InputMismatch", ""},
      {"ArithmeticOverflow", ""},
      {"LayoutIr", ""},
      {"RouteDemandTrackGraph", ""},
      {"NetDemandCommodityGraph", ""},
      {"NetTerminalAnchorGraph", ""},
      {"Serialization", ""},
  }};
};

template <>
struct quor_json::Describe<quor_eda_artifacts::physical_route_search_problem::PhysicalRouteSearchProblemProducerV0> {
  using T = quor_eda_artifacts::physical_route_search_problem::PhysicalRouteSearchProblemProducerV0;
  static constexpr auto json =
      record<T>("PhysicalRouteSearchProblemProducerV0", field<&T::id>("id"), field<&T::version>("version"),
                field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"));
};
template <>
struct quor_json::Describe<
    quor_eda_artifacts::physical_route_search_problem::PhysicalSyntheticRouteSearchTerminalDomainV0> {
  using T = quor_eda_artifacts::physical_route_search_problem::PhysicalSyntheticRouteSearchTerminalDomainV0;
  static constexpr auto json = record<T>(
      "PhysicalSyntheticRouteSearchTerminalDomainV0", field<&T::endpoint>("endpoint"),
      field<&T::layer_id>("layer_id"), field<&T::layer_ordinal>("layer_ordinal"),
      field<&T::first_track_ordinal>("first_track_ordinal"), field<&T::track_count>("track_count"),
      field<&T::along_track_min_dbu>("along_track_min_dbu"), field<&T::along_track_max_dbu>("along_track_max_dbu"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::physical_route_search_problem::PhysicalSyntheticRouteSearchCommodityV0> {
  using T = quor_eda_artifacts::physical_route_search_problem::PhysicalSyntheticRouteSearchCommodityV0;
  static constexpr auto json =
      record<T>("PhysicalSyntheticRouteSearchCommodityV0", field<&T::logic_net>("logic_net"),
                field<&T::driver>("driver"), field<&T::sinks>("sinks"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::physical_route_search_problem::PhysicalSyntheticRouteSearchProblemV0> {
  using T = quor_eda_artifacts::physical_route_search_problem::PhysicalSyntheticRouteSearchProblemV0;
  static constexpr auto json = record<T>(
      "PhysicalSyntheticRouteSearchProblemV0", field<&T::schema>("schema"), field<&T::producer>("producer"),
      field<&T::deterministic_seed>("deterministic_seed"), field<&T::layout_ir_sha256>("layout_ir_sha256"),
      field<&T::route_demand_track_graph_sha256>("route_demand_track_graph_sha256"),
      field<&T::net_demand_commodity_graph_sha256>("net_demand_commodity_graph_sha256"),
      field<&T::net_terminal_anchor_graph_sha256>("net_terminal_anchor_graph_sha256"),
      field<&T::legal_via_transitions>("legal_via_transitions"),
      field<&T::routing_blockages>("routing_blockages"), field<&T::commodities>("commodities"));
};
