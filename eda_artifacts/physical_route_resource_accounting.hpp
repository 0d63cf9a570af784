#pragma once
// The route resource accounting "physical-synthetic-route-resource-accounting.v0":
// which routing resources the route trees of a set of nets occupy, and how
// many nets compete for each. A resource is a wire span (one stretch of one
// track between two consecutive wire endpoints on it) or a via site (one
// via rule at one point between two adjacent layers); every resource has
// unit capacity. Derived from one route tree and its track graph, which it
// names by identity.
#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/physical_route_tree.hpp"

namespace quor_eda_artifacts::physical_route_resource_accounting {

inline constexpr std::string_view kRouteResourceAccountingSchemaV0 = "physical-synthetic-route-resource-accounting.v0";
inline constexpr std::string_view kAccountingAlgorithmId = "complete_tree_unit_resource_accounting";
inline constexpr std::string_view kAccountingAlgorithmVersion = "0";
inline constexpr std::string_view kCapacityModelId = "synthetic-occupied-atomic-resource-unit-capacity.v0";
inline constexpr std::string_view kAccountingProducerId = "quor_physical_route_resource_accounting";
inline constexpr std::string_view kAccountingProducerVersion = "0.1.0";
inline constexpr std::uint64_t kRecordLimit = std::uint64_t{1} << 23;

using physical_route_demand::PhysicalRouteDemandTrackGraphError;
using physical_route_demand::PhysicalSyntheticRouteDemandTrackGraphV0;
using physical_route_tree::PhysicalRouteTreeError;
using physical_route_tree::PhysicalSyntheticRouteTreeV0;

struct PhysicalRouteResourceAccountingProducerV0 {
  std::string id;
  std::string version;
  std::string algorithm_id;
  std::string algorithm_version;
  friend bool operator==(const PhysicalRouteResourceAccountingProducerV0&,
                         const PhysicalRouteResourceAccountingProducerV0&) = default;
};

// [along_start_dbu, along_end_dbu) of one track line.
struct PhysicalSyntheticWireResourceAccountingV0 {
  std::string layer_id;
  std::uint16_t layer_ordinal = 0;
  std::uint32_t track_ordinal = 0;
  std::int64_t along_start_dbu = 0;
  std::int64_t along_end_dbu = 0;
  std::vector<std::uint32_t> occupying_logic_nets;  // strictly ascending
  std::uint32_t demand_count = 0;
  std::uint32_t capacity_count = 0;
  std::uint32_t overflow_count = 0;
  friend bool operator==(const PhysicalSyntheticWireResourceAccountingV0&,
                         const PhysicalSyntheticWireResourceAccountingV0&) = default;
};

struct PhysicalSyntheticViaResourceAccountingV0 {
  std::string via_rule_id;
  std::uint16_t lower_layer_ordinal = 0;
  std::uint16_t upper_layer_ordinal = 0;
  std::int64_t x_dbu = 0;
  std::int64_t y_dbu = 0;
  std::vector<std::uint32_t> occupying_logic_nets;  // strictly ascending
  std::uint32_t demand_count = 0;
  std::uint32_t capacity_count = 0;
  std::uint32_t overflow_count = 0;
  friend bool operator==(const PhysicalSyntheticViaResourceAccountingV0&,
                         const PhysicalSyntheticViaResourceAccountingV0&) = default;
};

enum class PhysicalRouteResourceAccountingErrorKind : std::uint8_t {
  SchemaMismatch,
  InvalidIdentifier,
  InvalidSha256,
  ProducerMismatch,
  CapacityModelMismatch,
  SourceMismatch,
  StateOutsideTrackGraph,
  InvalidViaEdge,
  InvalidTreeEdge,
  InvalidResourceRecord,
  RecordsOutOfOrder,
  LimitExceeded,
  ArithmeticOverflow,
  RouteTree,
  TrackGraph,
  Serialization,
};

// `text`: schema, field path, key or writer message; an input's own
// failure in `route_tree` or `track_graph`.
struct PhysicalRouteResourceAccountingError {
  PhysicalRouteResourceAccountingErrorKind kind = PhysicalRouteResourceAccountingErrorKind::SchemaMismatch;
  std::string text;
  std::optional<PhysicalRouteTreeError> route_tree;
  std::optional<PhysicalRouteDemandTrackGraphError> track_graph;

  std::string message() const;
  friend bool operator==(const PhysicalRouteResourceAccountingError&,
                         const PhysicalRouteResourceAccountingError&) = default;
};

template <class T>
using AccountingResult = std::expected<T, PhysicalRouteResourceAccountingError>;

struct PhysicalSyntheticRouteResourceAccountingV0 {
  std::string schema;
  PhysicalRouteResourceAccountingProducerV0 producer;
  std::uint64_t deterministic_seed = 0;
  std::string route_tree_sha256;
  std::string route_demand_track_graph_sha256;
  std::string capacity_model_id;
  std::vector<PhysicalSyntheticWireResourceAccountingV0> wire_spans;  // canonical wire span order
  std::vector<PhysicalSyntheticViaResourceAccountingV0> via_sites;    // canonical via site order
  friend bool operator==(const PhysicalSyntheticRouteResourceAccountingV0&,
                         const PhysicalSyntheticRouteResourceAccountingV0&) = default;

  using Error = PhysicalRouteResourceAccountingError;

  [[nodiscard]] static AccountingResult<PhysicalSyntheticRouteResourceAccountingV0> derive(
      const PhysicalSyntheticRouteTreeV0& tree, const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph,
      PhysicalRouteResourceAccountingProducerV0 producer);

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticRouteResourceAccountingV0> read_json(
      quor_base::ByteView bytes);
  void write_json(quor_json::Sink& sink) const;
  std::string write_json() const;
  bool equals(const PhysicalSyntheticRouteResourceAccountingV0& other) const { return *this == other; }

  [[nodiscard]] AccountingResult<void> validate() const;
  // Rebuilds the accounting from the tree and graph with this document's
  // own producer block and requires equality.
  [[nodiscard]] AccountingResult<void> validate_against_tree_and_graph(
      const PhysicalSyntheticRouteTreeV0& tree, const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph) const;
  [[nodiscard]] AccountingResult<std::string> canonical_json_bytes() const;
  [[nodiscard]] AccountingResult<std::string> content_sha256() const;
};

[[nodiscard]] AccountingResult<void> validate_via_sites(const std::vector<PhysicalSyntheticViaResourceAccountingV0>& sites);
[[nodiscard]] AccountingResult<void> validate_output_limits(
    const std::vector<PhysicalSyntheticWireResourceAccountingV0>& wire_spans,
    const std::vector<PhysicalSyntheticViaResourceAccountingV0>& via_sites);
[[nodiscard]] AccountingResult<void> validate_source_binding(const PhysicalSyntheticRouteTreeV0& tree,
                                                             const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph);
[[nodiscard]] AccountingResult<PhysicalSyntheticRouteResourceAccountingV0> materialize_validated(
    const PhysicalSyntheticRouteTreeV0& tree, const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph,
    PhysicalRouteResourceAccountingProducerV0 producer);

// The point (x, y) of a search state on the track patterns.
struct StatePoint {
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend bool operator==(const StatePoint&, const StatePoint&) = default;
};
[[nodiscard]] AccountingResult<StatePoint> state_point(
    const physical_bounded_route_search_result::PhysicalSyntheticRouteSearchStateV0& state,
    const std::vector<PhysicalQualifiedRoutingTrackPatternV0>& track_patterns);

// Adds `change` to `net`'s entry at `coordinate` of one line's event map.
using EventMap = std::map<std::int64_t, std::map<std::uint32_t, std::int64_t>>;
[[nodiscard]] AccountingResult<void> add_event(EventMap& events, std::int64_t coordinate, std::uint32_t net,
                                               std::int64_t change);

}  // namespace quor_eda_artifacts::physical_route_resource_accounting

template <>
struct quor_base::EnumTable<
    quor_eda_artifacts::physical_route_resource_accounting::PhysicalRouteResourceAccountingErrorKind> {
  static constexpr std::array<EnumRow, 16> rows{{
      {"SchemaMismatch", ""},
      {"InvalidIdentifier", ""},
      {"InvalidSha256", ""},
      {"ProducerMismatch", ""},
      {"CapacityModelMismatch", ""},
      {"SourceMismatch", ""},
      {"StateOutsideTrackGraph", ""},
      {"InvalidViaEdge", ""},
      {"InvalidTreeEdge", ""},
      {"InvalidResourceRecord", ""},
      {"RecordsOutOfOrder", ""},
      {"LimitExceeded", ""},
      {"ArithmeticOverflow", ""},
      {"RouteTree", ""},
      {"TrackGraph", ""},
      {"Serialization", ""},
  }};
};

#define QUOR_RRA_T(name) quor_eda_artifacts::physical_route_resource_accounting::name

template <>
struct quor_json::Describe<QUOR_RRA_T(PhysicalRouteResourceAccountingProducerV0)> {
  using T = QUOR_RRA_T(PhysicalRouteResourceAccountingProducerV0);
  static constexpr auto json =
      record<T>("PhysicalRouteResourceAccountingProducerV0", field<&T::id>("id"), field<&T::version>("version"),
                field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"));
};
template <>
struct quor_json::Describe<QUOR_RRA_T(PhysicalSyntheticWireResourceAccountingV0)> {
  using T = QUOR_RRA_T(PhysicalSyntheticWireResourceAccountingV0);
  static constexpr auto json = record<T>(
      "PhysicalSyntheticWireResourceAccountingV0", field<&T::layer_id>("layer_id"),
      field<&T::layer_ordinal>("layer_ordinal"), field<&T::track_ordinal>("track_ordinal"),
      field<&T::along_start_dbu>("along_start_dbu"), field<&T::along_end_dbu>("along_end_dbu"),
      field<&T::occupying_logic_nets>("occupying_logic_nets"), field<&T::demand_count>("demand_count"),
      field<&T::capacity_count>("capacity_count"), field<&T::overflow_count>("overflow_count"));
};
template <>
struct quor_json::Describe<QUOR_RRA_T(PhysicalSyntheticViaResourceAccountingV0)> {
  using T = QUOR_RRA_T(PhysicalSyntheticViaResourceAccountingV0);
  static constexpr auto json = record<T>(
      "PhysicalSyntheticViaResourceAccountingV0", field<&T::via_rule_id>("via_rule_id"),
      field<&T::lower_layer_ordinal>("lower_layer_ordinal"), field<&T::upper_layer_ordinal>("upper_layer_ordinal"),
      field<&T::x_dbu>("x_dbu"), field<&T::y_dbu>("y_dbu"), field<&T::occupying_logic_nets>("occupying_logic_nets"),
      field<&T::demand_count>("demand_count"), field<&T::capacity_count>("capacity_count"),
      field<&T::overflow_count>("overflow_count"));
};
template <>
struct quor_json::Describe<QUOR_RRA_T(PhysicalSyntheticRouteResourceAccountingV0)> {
  using T = QUOR_RRA_T(PhysicalSyntheticRouteResourceAccountingV0);
  static constexpr auto json = record<T>(
      "PhysicalSyntheticRouteResourceAccountingV0", field<&T::schema>("schema"), field<&T::producer>("producer"),
      field<&T::deterministic_seed>("deterministic_seed"), field<&T::route_tree_sha256>("route_tree_sha256"),
      field<&T::route_demand_track_graph_sha256>("route_demand_track_graph_sha256"),
      field<&T::capacity_model_id>("capacity_model_id"), field<&T::wire_spans>("wire_spans"),
      field<&T::via_sites>("via_sites"));
};

#undef QUOR_RRA_T
