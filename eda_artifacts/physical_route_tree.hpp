#pragma once
// The route tree "physical-synthetic-route-tree.v0": the witness paths of a
// complete bounded route search result merged, per logic net, into one
// tree of search states. Nodes are the distinct states, the root is where
// every path of the net starts, each edge is one step of a path with its
// transition, and every sink is attached to the node where its path ends.
// Names the problem, the policy, the track graph and the search result by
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
#include "eda_artifacts/physical_bounded_route_search_result.hpp"

namespace quor_eda_artifacts::physical_route_tree {

inline constexpr std::string_view kRouteTreeSchemaV0 = "physical-synthetic-route-tree.v0";
inline constexpr std::string_view kTreeAlgorithmId = "complete_witness_route_tree_materialization";
inline constexpr std::string_view kTreeAlgorithmVersion = "0";
inline constexpr std::string_view kTreeProducerId = "quor_physical_route_tree_materialization";
inline constexpr std::string_view kTreeProducerVersion = "0.1.0";

using physical_bounded_route_search_result::PhysicalBoundedRouteSearchResultError;
using physical_bounded_route_search_result::PhysicalSyntheticBoundedRouteSearchResultV0;
using physical_bounded_route_search_result::PhysicalSyntheticRouteSearchStateV0;
using physical_bounded_route_search_result::PhysicalSyntheticRouteSearchTransitionV0;
using physical_net_demand::PhysicalSyntheticNetDemandEndpointV0;
using physical_route_demand::PhysicalSyntheticRouteDemandTrackGraphV0;
using physical_route_search_policy::PhysicalSyntheticRouteSearchPolicyV0;
using physical_route_search_problem::PhysicalSyntheticRouteSearchProblemV0;

struct PhysicalRouteTreeProducerV0 {
  std::string id;
  std::string version;
  std::string algorithm_id;
  std::string algorithm_version;
  friend bool operator==(const PhysicalRouteTreeProducerV0&, const PhysicalRouteTreeProducerV0&) = default;
};

struct PhysicalSyntheticRouteTreeNodeV0 {
  std::uint32_t node_ordinal = 0;  // its position in nodes
  PhysicalSyntheticRouteSearchStateV0 state;
  friend bool operator==(const PhysicalSyntheticRouteTreeNodeV0&, const PhysicalSyntheticRouteTreeNodeV0&) = default;
};

struct PhysicalSyntheticRouteTreeEdgeV0 {
  std::uint32_t parent_node_ordinal = 0;
  std::uint32_t child_node_ordinal = 0;
  PhysicalSyntheticRouteSearchTransitionV0 transition;
  friend bool operator==(const PhysicalSyntheticRouteTreeEdgeV0&, const PhysicalSyntheticRouteTreeEdgeV0&) = default;
};

struct PhysicalSyntheticRouteTreeSinkAttachmentV0 {
  PhysicalSyntheticNetDemandEndpointV0 sink;
  std::uint32_t node_ordinal = 0;
  friend bool operator==(const PhysicalSyntheticRouteTreeSinkAttachmentV0&,
                         const PhysicalSyntheticRouteTreeSinkAttachmentV0&) = default;
};

struct PhysicalSyntheticNetRouteTreeV0 {
  std::uint32_t logic_net = 0;
  PhysicalSyntheticNetDemandEndpointV0 driver;
  std::uint32_t root_node_ordinal = 0;
  std::vector<PhysicalSyntheticRouteTreeNodeV0> nodes;  // strictly ascending by state
  std::vector<PhysicalSyntheticRouteTreeEdgeV0> edges;  // strictly ascending by (parent, child)
  std::vector<PhysicalSyntheticRouteTreeSinkAttachmentV0> sink_attachments;  // strictly ascending by sink
  friend bool operator==(const PhysicalSyntheticNetRouteTreeV0&, const PhysicalSyntheticNetRouteTreeV0&) = default;
};

enum class PhysicalRouteTreeErrorKind : std::uint8_t {
  SchemaMismatch,
  InvalidIdentifier,
  InvalidSha256,
  ProducerMismatch,
  SearchIncomplete,
  InputMismatch,
  NetsOutOfOrder,
  NodesOutOfOrder,
  EdgesOutOfOrder,
  SinkAttachmentsOutOfOrder,
  WitnessRootMismatch,
  WitnessesNotATree,
  StateOutOfRange,
  InvalidEdge,
  InvalidTreeShape,
  InvalidSinkAttachment,
  LimitExceeded,
  CountOverflow,
  SearchResult,
  Serialization,
};

// `text`: schema, field path, key or writer message; `logic_net`: the net
// of WitnessRootMismatch and WitnessesNotATree; the search result's own
// failure in `search_result`.
struct PhysicalRouteTreeError {
  PhysicalRouteTreeErrorKind kind = PhysicalRouteTreeErrorKind::SchemaMismatch;
  std::string text;
  std::uint32_t logic_net = 0;
  std::optional<PhysicalBoundedRouteSearchResultError> search_result;

  std::string message() const;
  friend bool operator==(const PhysicalRouteTreeError&, const PhysicalRouteTreeError&) = default;
};

template <class T>
using RouteTreeResult = std::expected<T, PhysicalRouteTreeError>;

struct PhysicalSyntheticRouteTreeV0 {
  std::string schema;
  PhysicalRouteTreeProducerV0 producer;
  std::uint64_t deterministic_seed = 0;
  std::string route_search_problem_sha256;
  std::string route_search_policy_sha256;
  std::string route_demand_track_graph_sha256;
  std::string bounded_route_search_result_sha256;
  std::vector<PhysicalSyntheticNetRouteTreeV0> nets;  // strictly ascending by logic_net
  friend bool operator==(const PhysicalSyntheticRouteTreeV0&, const PhysicalSyntheticRouteTreeV0&) = default;

  using Error = PhysicalRouteTreeError;

  // Checks the result against its inputs, requires it complete, merges it.
  [[nodiscard]] static RouteTreeResult<PhysicalSyntheticRouteTreeV0> derive(
      const PhysicalSyntheticRouteSearchProblemV0& problem, const PhysicalSyntheticRouteSearchPolicyV0& policy,
      const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph,
      const PhysicalSyntheticBoundedRouteSearchResultV0& search_result, PhysicalRouteTreeProducerV0 producer);

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticRouteTreeV0> read_json(quor_base::ByteView bytes);
  void write_json(quor_json::Sink& sink) const;
  std::string write_json() const;
  bool equals(const PhysicalSyntheticRouteTreeV0& other) const { return *this == other; }

  [[nodiscard]] RouteTreeResult<void> validate() const;
  // Binds the tree to its inputs and requires it to equal its recomputation.
  [[nodiscard]] RouteTreeResult<void> validate_against_inputs(
      const PhysicalSyntheticRouteSearchProblemV0& problem, const PhysicalSyntheticRouteSearchPolicyV0& policy,
      const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph,
      const PhysicalSyntheticBoundedRouteSearchResultV0& search_result) const;
  [[nodiscard]] RouteTreeResult<std::string> canonical_json_bytes() const;
  [[nodiscard]] RouteTreeResult<std::string> content_sha256() const;
};

// One net's structural rules: nodes, edges, tree shape and sinks.
[[nodiscard]] RouteTreeResult<void> validate_net_tree(const PhysicalSyntheticNetRouteTreeV0& net);
// A top-port endpoint's port name under the text rule.
[[nodiscard]] RouteTreeResult<void> validate_endpoint(const PhysicalSyntheticNetDemandEndpointV0& endpoint);
// The merge itself, on inputs already known to agree.
[[nodiscard]] RouteTreeResult<PhysicalSyntheticRouteTreeV0> materialize_validated(
    const PhysicalSyntheticRouteSearchProblemV0& problem, const PhysicalSyntheticRouteSearchPolicyV0& policy,
    const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph,
    const PhysicalSyntheticBoundedRouteSearchResultV0& search_result, PhysicalRouteTreeProducerV0 producer);

}  // namespace quor_eda_artifacts::physical_route_tree

template <>
struct quor_base::EnumTable<quor_eda_artifacts::physical_route_tree::PhysicalRouteTreeErrorKind> {
  static constexpr std::array<EnumRow, 20> rows{{
      {"SchemaMismatch", ""},
      {"InvalidIdentifier", ""},
      {"InvalidSha256", ""},
      {"ProducerMismatch", ""},
      {"SearchIncomplete", ""},
      {"InputMismatch", ""},
      {"NetsOutOfOrder", ""},
      {"NodesOutOfOrder", ""},
      {"EdgesOutOfOrder", ""},
      {"SinkAttachmentsOutOfOrder", ""},
      {"WitnessRootMismatch", ""},
      {"WitnessesNotATree", ""},
      {"StateOutOfRange", ""},
      {"InvalidEdge", ""},
      {"InvalidTreeShape", ""},
      {"InvalidSinkAttachment", ""},
      {"LimitExceeded", ""},
      {"CountOverflow", ""},
      {"SearchResult", ""},
      {"Serialization", ""},
  }};
};

#define QUOR_RT_T(name) quor_eda_artifacts::physical_route_tree::name

template <>
struct quor_json::Describe<QUOR_RT_T(PhysicalRouteTreeProducerV0)> {
  using T = QUOR_RT_T(PhysicalRouteTreeProducerV0);
  static constexpr auto json =
      record<T>("PhysicalRouteTreeProducerV0", field<&T::id>("id"), field<&T::version>("version"),
                field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"));
};
template <>
struct quor_json::Describe<QUOR_RT_T(PhysicalSyntheticRouteTreeNodeV0)> {
  using T = QUOR_RT_T(PhysicalSyntheticRouteTreeNodeV0);
  static constexpr auto json = record<T>("PhysicalSyntheticRouteTreeNodeV0",
                                         field<&T::node_ordinal>("node_ordinal"), field<&T::state>("state"));
};
template <>
struct quor_json::Describe<QUOR_RT_T(PhysicalSyntheticRouteTreeEdgeV0)> {
  using T = QUOR_RT_T(PhysicalSyntheticRouteTreeEdgeV0);
  static constexpr auto json =
      record<T>("PhysicalSyntheticRouteTreeEdgeV0", field<&T::parent_node_ordinal>("parent_node_ordinal"),
                field<&T::child_node_ordinal>("child_node_ordinal"), field<&T::transition>("transition"));
};
template <>
struct quor_json::Describe<QUOR_RT_T(PhysicalSyntheticRouteTreeSinkAttachmentV0)> {
  using T = QUOR_RT_T(PhysicalSyntheticRouteTreeSinkAttachmentV0);
  static constexpr auto json = record<T>("PhysicalSyntheticRouteTreeSinkAttachmentV0", field<&T::sink>("sink"),
                                         field<&T::node_ordinal>("node_ordinal"));
};
template <>
struct quor_json::Describe<QUOR_RT_T(PhysicalSyntheticNetRouteTreeV0)> {
  using T = QUOR_RT_T(PhysicalSyntheticNetRouteTreeV0);
  static constexpr auto json =
      record<T>("PhysicalSyntheticNetRouteTreeV0", field<&T::logic_net>("logic_net"), field<&T::driver>("driver"),
                field<&T::root_node_ordinal>("root_node_ordinal"), field<&T::nodes>("nodes"),
                field<&T::edges>("edges"), field<&T::sink_attachments>("sink_attachments"));
};
template <>
struct quor_json::Describe<QUOR_RT_T(PhysicalSyntheticRouteTreeV0)> {
  using T = QUOR_RT_T(PhysicalSyntheticRouteTreeV0);
  static constexpr auto json = record<T>(
      "PhysicalSyntheticRouteTreeV0", field<&T::schema>("schema"), field<&T::producer>("producer"),
      field<&T::deterministic_seed>("deterministic_seed"),
      field<&T::route_search_problem_sha256>("route_search_problem_sha256"),
      field<&T::route_search_policy_sha256>("route_search_policy_sha256"),
      field<&T::route_demand_track_graph_sha256>("route_demand_track_graph_sha256"),
      field<&T::bounded_route_search_result_sha256>("bounded_route_search_result_sha256"), field<&T::nets>("nets"));
};

#undef QUOR_RT_T
