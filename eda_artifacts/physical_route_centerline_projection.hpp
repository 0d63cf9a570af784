#pragma once
// The route centerline projection "physical-synthetic-route-centerline-projection.v0":
// a complete, uncongested route tree turned into plain integer geometry,
// one centerline edge per tree edge: a wire (an axis-parallel segment on
// one track) or a via (a layer change at one point). Derived only from a
// track graph, a route tree on it, that tree's congestion summary and the
// summary's screening certificate, which it names by identity.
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
#include "eda_artifacts/physical_route_congestion_screening.hpp"
#include "eda_artifacts/physical_route_tree.hpp"

namespace quor_eda_artifacts::physical_route_centerline_projection {

inline constexpr std::string_view kCenterlineProjectionSchemaV0 = "physical-synthetic-route-centerline-projection.v0";
inline constexpr std::string_view kCenterlineAlgorithmId = "complete_tree_zero_overflow_centerline_projection";
inline constexpr std::string_view kCenterlineAlgorithmVersion = "0";
inline constexpr std::string_view kCenterlineProducerId = "quor_physical_route_centerline_projection";
inline constexpr std::string_view kCenterlineProducerVersion = "0.1.0";

using physical_bounded_route_search_result::PhysicalSyntheticRouteSearchStateV0;
using physical_route_congestion_screening::PhysicalRouteCongestionScreeningError;
using physical_route_congestion_screening::PhysicalSyntheticRouteCongestionScreeningCertificateV0;
using physical_route_congestion_summary::PhysicalRouteCongestionSummaryError;
using physical_route_congestion_summary::PhysicalSyntheticRouteCongestionSummaryV0;
using physical_route_demand::PhysicalRouteDemandTrackGraphError;
using physical_route_demand::PhysicalSyntheticRouteDemandTrackGraphV0;
using physical_route_tree::PhysicalRouteTreeError;
using physical_route_tree::PhysicalSyntheticRouteTreeV0;

struct PhysicalRouteCenterlineProjectionProducerV0 {
  std::string id;
  std::string version;
  std::string algorithm_id;
  std::string algorithm_version;
  friend bool operator==(const PhysicalRouteCenterlineProjectionProducerV0&,
                         const PhysicalRouteCenterlineProjectionProducerV0&) = default;
};

// The two edge variants in their declared order; JSON tag "kind".
namespace centerline_edge {
struct Wire {
  std::uint64_t source_edge_ordinal = 0;  // the tree edge's position in its net
  std::uint32_t parent_node_ordinal = 0;
  std::uint32_t child_node_ordinal = 0;
  std::string layer_id;
  std::uint16_t layer_ordinal = 0;
  std::uint32_t track_ordinal = 0;
  layout_ir::DbuPointV0 start;  // the parent's point
  layout_ir::DbuPointV0 end;    // the child's point
  std::uint64_t length_dbu = 0;
  friend bool operator==(const Wire&, const Wire&) = default;
};
struct Via {
  std::uint64_t source_edge_ordinal = 0;
  std::uint32_t parent_node_ordinal = 0;
  std::uint32_t child_node_ordinal = 0;
  std::string via_rule_id;
  std::string lower_layer_id;
  std::uint16_t lower_layer_ordinal = 0;
  std::string upper_layer_id;
  std::uint16_t upper_layer_ordinal = 0;
  layout_ir::DbuPointV0 at;
  friend bool operator==(const Via&, const Via&) = default;
};
}  // namespace centerline_edge

using PhysicalSyntheticRouteCenterlineEdgeV0 = std::variant<centerline_edge::Wire, centerline_edge::Via>;

struct PhysicalSyntheticNetRouteCenterlineV0 {
  std::uint32_t logic_net = 0;
  std::vector<PhysicalSyntheticRouteCenterlineEdgeV0> edges;
  friend bool operator==(const PhysicalSyntheticNetRouteCenterlineV0&,
                         const PhysicalSyntheticNetRouteCenterlineV0&) = default;
};

enum class PhysicalRouteCenterlineProjectionErrorKind : std::uint8_t {
  SchemaMismatch,
  InvalidIdentifier,
  InvalidSha256,
  ProducerMismatch,
  LimitExceeded,
  NetsOutOfOrder,
  EdgeOrdinalMismatch,
  TreeNodeOutOfRange,
  StateOutsideTrackGraph,
  InvalidWireEdge,
  InvalidViaEdge,
  InputMismatch,
  ArithmeticOverflow,
  TrackGraph,
  RouteTree,
  CongestionSummary,
  CongestionScreening,
  Serialization,
};

// `text`: schema, field path, key or writer message; an input's own
// failure in the matching optional.
struct PhysicalRouteCenterlineProjectionError {
  PhysicalRouteCenterlineProjectionErrorKind kind = PhysicalRouteCenterlineProjectionErrorKind::SchemaMismatch;
  std::string text;
  std::optional<PhysicalRouteDemandTrackGraphError> track_graph;
  std::optional<PhysicalRouteTreeError> route_tree;
  std::optional<PhysicalRouteCongestionSummaryError> congestion_summary;
  std::optional<PhysicalRouteCongestionScreeningError> congestion_screening;

  std::string message() const;
  friend bool operator==(const PhysicalRouteCenterlineProjectionError&,
                         const PhysicalRouteCenterlineProjectionError&) = default;
};

template <class T>
using CenterlineResult = std::expected<T, PhysicalRouteCenterlineProjectionError>;

struct PhysicalSyntheticRouteCenterlineProjectionV0 {
  std::string schema;
  PhysicalRouteCenterlineProjectionProducerV0 producer;
  std::uint64_t deterministic_seed = 0;
  std::string route_tree_sha256;
  std::string route_demand_track_graph_sha256;
  std::string route_congestion_summary_sha256;
  std::string route_congestion_screening_certificate_sha256;
  std::vector<PhysicalSyntheticNetRouteCenterlineV0> nets;  // strictly ascending by logic_net
  friend bool operator==(const PhysicalSyntheticRouteCenterlineProjectionV0&,
                         const PhysicalSyntheticRouteCenterlineProjectionV0&) = default;

  using Error = PhysicalRouteCenterlineProjectionError;

  [[nodiscard]] static CenterlineResult<PhysicalSyntheticRouteCenterlineProjectionV0> derive(
      const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph, const PhysicalSyntheticRouteTreeV0& tree,
      const PhysicalSyntheticRouteCongestionSummaryV0& summary,
      const PhysicalSyntheticRouteCongestionScreeningCertificateV0& certificate,
      PhysicalRouteCenterlineProjectionProducerV0 producer);

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticRouteCenterlineProjectionV0> read_json(
      quor_base::ByteView bytes);
  void write_json(quor_json::Sink& sink) const;
  std::string write_json() const;
  bool equals(const PhysicalSyntheticRouteCenterlineProjectionV0& other) const { return *this == other; }

  [[nodiscard]] CenterlineResult<void> validate() const;
  [[nodiscard]] CenterlineResult<void> validate_against_inputs(
      const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph, const PhysicalSyntheticRouteTreeV0& tree,
      const PhysicalSyntheticRouteCongestionSummaryV0& summary,
      const PhysicalSyntheticRouteCongestionScreeningCertificateV0& certificate) const;
  [[nodiscard]] CenterlineResult<std::string> canonical_json_bytes() const;
  [[nodiscard]] CenterlineResult<std::string> content_sha256() const;
};

// Are the four inputs valid and bound to one another?
[[nodiscard]] CenterlineResult<void> validate_source_binding(
    const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph, const PhysicalSyntheticRouteTreeV0& tree,
    const PhysicalSyntheticRouteCongestionSummaryV0& summary,
    const PhysicalSyntheticRouteCongestionScreeningCertificateV0& certificate);
[[nodiscard]] CenterlineResult<PhysicalSyntheticRouteCenterlineProjectionV0> materialize_validated(
    const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph, const PhysicalSyntheticRouteTreeV0& tree,
    const PhysicalSyntheticRouteCongestionSummaryV0& summary,
    const PhysicalSyntheticRouteCongestionScreeningCertificateV0& certificate,
    PhysicalRouteCenterlineProjectionProducerV0 producer);
[[nodiscard]] CenterlineResult<layout_ir::DbuPointV0> state_point(
    const PhysicalSyntheticRouteSearchStateV0& state,
    const std::vector<PhysicalQualifiedRoutingTrackPatternV0>& track_patterns);
[[nodiscard]] CenterlineResult<std::uint64_t> point_distance(const layout_ir::DbuPointV0& a,
                                                             const layout_ir::DbuPointV0& b);

}  // namespace quor_eda_artifacts::physical_route_centerline_projection

template <>
struct quor_base::EnumTable<
    quor_eda_artifacts::physical_route_centerline_projection::PhysicalRouteCenterlineProjectionErrorKind> {
  static constexpr std::array<EnumRow, 18> rows{{
      {"SchemaMismatch", ""},
      {"InvalidIdentifier", ""},
      {"InvalidSha256", ""},
      {"ProducerMismatch", ""},
      {"LimitExceeded", ""},
      {"NetsOutOfOrder", ""},
      {"EdgeOrdinalMismatch", ""},
      {"TreeNodeOutOfRange", ""},
      {"StateOutsideTrackGraph", ""},
      {"InvalidWireEdge", ""},
      {"InvalidViaEdge", ""},
      {"InputMismatch", ""},
      {"ArithmeticOverflow", ""},
      {"TrackGraph", ""},
      {"RouteTree", ""},
      {"CongestionSummary", ""},
      {"CongestionScreening", ""},
      {"Serialization", ""},
  }};
};

#define QUOR_RCP_T(name) quor_eda_artifacts::physical_route_centerline_projection::name

template <>
struct quor_json::Describe<QUOR_RCP_T(PhysicalRouteCenterlineProjectionProducerV0)> {
  using T = QUOR_RCP_T(PhysicalRouteCenterlineProjectionProducerV0);
  static constexpr auto json =
      record<T>("PhysicalRouteCenterlineProjectionProducerV0", field<&T::id>("id"), field<&T::version>("version"),
                field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"));
};
template <>
struct quor_json::Describe<QUOR_RCP_T(centerline_edge::Wire)> {
  using T = QUOR_RCP_T(centerline_edge::Wire);
  static constexpr auto json = record<T>(
      "Wire", field<&T::source_edge_ordinal>("source_edge_ordinal"),
      field<&T::parent_node_ordinal>("parent_node_ordinal"), field<&T::child_node_ordinal>("child_node_ordinal"),
      field<&T::layer_id>("layer_id"), field<&T::layer_ordinal>("layer_ordinal"),
      field<&T::track_ordinal>("track_ordinal"), field<&T::start>("start"), field<&T::end>("end"),
      field<&T::length_dbu>("length_dbu"));
};
template <>
struct quor_json::Describe<QUOR_RCP_T(centerline_edge::Via)> {
  using T = QUOR_RCP_T(centerline_edge::Via);
  static constexpr auto json = record<T>(
      "Via", field<&T::source_edge_ordinal>("source_edge_ordinal"),
      field<&T::parent_node_ordinal>("parent_node_ordinal"), field<&T::child_node_ordinal>("child_node_ordinal"),
      field<&T::via_rule_id>("via_rule_id"), field<&T::lower_layer_id>("lower_layer_id"),
      field<&T::lower_layer_ordinal>("lower_layer_ordinal"), field<&T::upper_layer_id>("upper_layer_id"),
      field<&T::upper_layer_ordinal>("upper_layer_ordinal"), field<&T::at>("at"));
};
template <>
struct quor_json::Describe<QUOR_RCP_T(PhysicalSyntheticRouteCenterlineEdgeV0)> {
  static constexpr auto json = internal<QUOR_RCP_T(PhysicalSyntheticRouteCenterlineEdgeV0)>(
      "PhysicalSyntheticRouteCenterlineEdgeV0", "kind", alt<QUOR_RCP_T(centerline_edge::Wire)>("wire", "Wire"),
      alt<QUOR_RCP_T(centerline_edge::Via)>("via", "Via"));
};
template <>
struct quor_json::Describe<QUOR_RCP_T(PhysicalSyntheticNetRouteCenterlineV0)> {
  using T = QUOR_RCP_T(PhysicalSyntheticNetRouteCenterlineV0);
  static constexpr auto json = record<T>("PhysicalSyntheticNetRouteCenterlineV0",
                                         field<&T::logic_net>("logic_net"), field<&T::edges>("edges"));
};
template <>
struct quor_json::Describe<QUOR_RCP_T(PhysicalSyntheticRouteCenterlineProjectionV0)> {
  using T = QUOR_RCP_T(PhysicalSyntheticRouteCenterlineProjectionV0);
  static constexpr auto json = record<T>(
      "PhysicalSyntheticRouteCenterlineProjectionV0", field<&T::schema>("schema"), field<&T::producer>("producer"),
      field<&T::deterministic_seed>("deterministic_seed"), field<&T::route_tree_sha256>("route_tree_sha256"),
      field<&T::route_demand_track_graph_sha256>("route_demand_track_graph_sha256"),
      field<&T::route_congestion_summary_sha256>("route_congestion_summary_sha256"),
      field<&T::route_congestion_screening_certificate_sha256>("route_congestion_screening_certificate_sha256"),
      field<&T::nets>("nets"));
};

#undef QUOR_RCP_T
