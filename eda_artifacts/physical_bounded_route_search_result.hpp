#pragma once
// The bounded route search result "physical-synthetic-bounded-route-search-result.v0":
// what the bounded search over the synthetic track lattice found for a
// route search problem under a route search policy. One connection witness
// (a path of lattice states and transitions) per routed driver-to-sink
// connection, and whether the search completed or the connection and the
// reason at which it stopped. Names the problem, the policy and the track
// graph by identity; validate_against_inputs replays every witness on the
// lattice without searching again.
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
#include "eda_artifacts/physical_net_demand.hpp"
#include "eda_artifacts/physical_route_demand.hpp"
#include "eda_artifacts/physical_route_search_policy.hpp"
#include "eda_artifacts/physical_route_search_problem.hpp"

namespace quor_eda_artifacts::physical_bounded_route_search_result {

inline constexpr std::string_view kBoundedRouteSearchResultSchemaV0 =
    "physical-synthetic-bounded-route-search-result.v0";
inline constexpr std::string_view kSearchAlgorithmId = "bounded_synthetic_track_lattice_search";
inline constexpr std::string_view kSearchAlgorithmVersion = "0";
inline constexpr std::string_view kSearchProducerId = "quor_physical_bounded_route_search";
inline constexpr std::string_view kSearchProducerVersion = "0.1.0";

using physical_net_demand::PhysicalSyntheticNetDemandEndpointV0;
using physical_route_demand::PhysicalRouteDemandTrackGraphError;
using physical_route_demand::PhysicalSyntheticRouteDemandTrackGraphV0;
using physical_route_search_policy::PhysicalRouteSearchPolicyError;
using physical_route_search_policy::PhysicalSyntheticRouteSearchPolicyV0;
using physical_route_search_problem::PhysicalRouteSearchProblemError;
using physical_route_search_problem::PhysicalSyntheticRouteSearchProblemV0;
using physical_route_search_problem::PhysicalSyntheticRouteSearchTerminalDomainV0;

struct PhysicalBoundedRouteSearchProducerV0 {
  std::string id;
  std::string version;
  std::string algorithm_id;
  std::string algorithm_version;
  friend bool operator==(const PhysicalBoundedRouteSearchProducerV0&,
                         const PhysicalBoundedRouteSearchProducerV0&) = default;
};

// One point of the track lattice: a track of one layer and a position
// along it (x on a horizontal layer, y on a vertical one).
struct PhysicalSyntheticRouteSearchStateV0 {
  std::string layer_id;
  std::uint16_t layer_ordinal = 0;
  std::uint32_t track_ordinal = 0;
  std::int64_t along_coordinate_dbu = 0;
  friend bool operator==(const PhysicalSyntheticRouteSearchStateV0&,
                         const PhysicalSyntheticRouteSearchStateV0&) = default;
};
// Field by field in key order; the layer id as bytes, a proper prefix first.
std::strong_ordering compare_states(const PhysicalSyntheticRouteSearchStateV0& a,
                                    const PhysicalSyntheticRouteSearchStateV0& b);

// The four transition variants in their declared order; JSON tag "kind".
namespace route_search_transition {
struct WireNegative {
  std::uint64_t length_dbu = 0;
  friend bool operator==(const WireNegative&, const WireNegative&) = default;
};
struct WirePositive {
  std::uint64_t length_dbu = 0;
  friend bool operator==(const WirePositive&, const WirePositive&) = default;
};
struct ViaLower {
  std::string via_rule_id;
  friend bool operator==(const ViaLower&, const ViaLower&) = default;
};
struct ViaUpper {
  std::string via_rule_id;
  friend bool operator==(const ViaUpper&, const ViaUpper&) = default;
};
}  // namespace route_search_transition

using PhysicalSyntheticRouteSearchTransitionV0 =
    std::variant<route_search_transition::WireNegative, route_search_transition::WirePositive,
                 route_search_transition::ViaLower, route_search_transition::ViaUpper>;

// Transition i leads from state i to state i + 1.
struct PhysicalSyntheticRouteSearchPathV0 {
  std::uint64_t wire_length_dbu = 0;
  std::uint32_t via_count = 0;
  std::uint32_t hop_count = 0;
  std::vector<PhysicalSyntheticRouteSearchStateV0> states;
  std::vector<PhysicalSyntheticRouteSearchTransitionV0> transitions;
  friend bool operator==(const PhysicalSyntheticRouteSearchPathV0&,
                         const PhysicalSyntheticRouteSearchPathV0&) = default;
};

struct PhysicalSyntheticRouteConnectionWitnessV0 {
  std::uint32_t logic_net = 0;
  PhysicalSyntheticNetDemandEndpointV0 sink;
  std::uint64_t expanded_states = 0;
  PhysicalSyntheticRouteSearchPathV0 path;
  friend bool operator==(const PhysicalSyntheticRouteConnectionWitnessV0&,
                         const PhysicalSyntheticRouteConnectionWitnessV0&) = default;
};

// Why an incomplete search stopped; JSON tag "kind" (its position is also
// accepted as the tag when read inside a status).
namespace incomplete_reason {
struct NoPathUnderSyntheticTopology {
  friend bool operator==(const NoPathUnderSyntheticTopology&, const NoPathUnderSyntheticTopology&) = default;
};
struct FrontierBudgetExceeded {
  std::uint64_t limit = 0;
  friend bool operator==(const FrontierBudgetExceeded&, const FrontierBudgetExceeded&) = default;
};
struct ConnectionExpansionBudgetExceeded {
  std::uint64_t limit = 0;
  friend bool operator==(const ConnectionExpansionBudgetExceeded&,
                         const ConnectionExpansionBudgetExceeded&) = default;
};
struct TotalExpansionBudgetExceeded {
  std::uint64_t limit = 0;
  friend bool operator==(const TotalExpansionBudgetExceeded&, const TotalExpansionBudgetExceeded&) = default;
};
struct UnsupportedParallelViaTransition {
  std::uint16_t lower_layer_ordinal = 0;
  std::uint16_t upper_layer_ordinal = 0;
  friend bool operator==(const UnsupportedParallelViaTransition&, const UnsupportedParallelViaTransition&) = default;
};
struct ArithmeticOverflow {
  friend bool operator==(const ArithmeticOverflow&, const ArithmeticOverflow&) = default;
};
}  // namespace incomplete_reason

using PhysicalBoundedRouteSearchIncompleteReasonV0 =
    std::variant<incomplete_reason::NoPathUnderSyntheticTopology, incomplete_reason::FrontierBudgetExceeded,
                 incomplete_reason::ConnectionExpansionBudgetExceeded, incomplete_reason::TotalExpansionBudgetExceeded,
                 incomplete_reason::UnsupportedParallelViaTransition, incomplete_reason::ArithmeticOverflow>;

struct PhysicalBoundedRouteSearchFailureV0 {
  std::uint32_t logic_net = 0;
  PhysicalSyntheticNetDemandEndpointV0 sink;
  PhysicalBoundedRouteSearchIncompleteReasonV0 reason;
  friend bool operator==(const PhysicalBoundedRouteSearchFailureV0&,
                         const PhysicalBoundedRouteSearchFailureV0&) = default;
};

namespace search_status {
struct Complete {
  friend bool operator==(const Complete&, const Complete&) = default;
};
struct Incomplete {
  PhysicalBoundedRouteSearchFailureV0 failure;
  friend bool operator==(const Incomplete&, const Incomplete&) = default;
};
}  // namespace search_status

using PhysicalBoundedRouteSearchStatusV0 = std::variant<search_status::Complete, search_status::Incomplete>;

enum class PhysicalBoundedRouteSearchResultErrorKind : std::uint8_t {
  SchemaMismatch,
  InvalidIdentifier,
  InvalidSha256,
  ProducerMismatch,
  ConnectionsOutOfOrder,
  InvalidExpandedStates,
  InvalidPath,
  InputMismatch,
  InvalidPathStart,
  InvalidPathEnd,
  StateOutsideTrackGraph,
  InvalidWireStep,
  InvalidViaStep,
  BlockedStep,
  ArithmeticOverflow,
  SearchProblem,
  SearchPolicy,
  TrackGraph,
  Serialization,
};

// `text`: schema, field path, key or writer message; an input's own
// failure in the matching optional.
struct PhysicalBoundedRouteSearchResultError {
  PhysicalBoundedRouteSearchResultErrorKind kind = PhysicalBoundedRouteSearchResultErrorKind::SchemaMismatch;
  std::string text;
  std::optional<PhysicalRouteSearchProblemError> search_problem;
  std::optional<PhysicalRouteSearchPolicyError> search_policy;
  std::optional<PhysicalRouteDemandTrackGraphError> track_graph;

  std::string message() const;
  friend bool operator==(const PhysicalBoundedRouteSearchResultError&,
                         const PhysicalBoundedRouteSearchResultError&) = default;
};

template <class T>
using SearchResultResult = std::expected<T, PhysicalBoundedRouteSearchResultError>;

struct PhysicalSyntheticBoundedRouteSearchResultV0 {
  std::string schema;
  PhysicalBoundedRouteSearchProducerV0 producer;
  std::uint64_t deterministic_seed = 0;
  std::string route_search_problem_sha256;
  std::string route_search_policy_sha256;
  std::string route_demand_track_graph_sha256;
  std::uint64_t total_expanded_states = 0;
  PhysicalBoundedRouteSearchStatusV0 status;
  std::vector<PhysicalSyntheticRouteConnectionWitnessV0> connections;
  friend bool operator==(const PhysicalSyntheticBoundedRouteSearchResultV0&,
                         const PhysicalSyntheticBoundedRouteSearchResultV0&) = default;

  using Error = PhysicalBoundedRouteSearchResultError;

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticBoundedRouteSearchResultV0> read_json(
      quor_base::ByteView bytes);
  void write_json(quor_json::Sink& sink) const;
  std::string write_json() const;

  [[nodiscard]] bool is_complete() const { return status.index() == 0; }

  [[nodiscard]] SearchResultResult<void> validate() const;
  // Binds the result to its inputs and replays every witness.
  [[nodiscard]] SearchResultResult<void> validate_against_inputs(
      const PhysicalSyntheticRouteSearchProblemV0& problem, const PhysicalSyntheticRouteSearchPolicyV0& policy,
      const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph) const;
  [[nodiscard]] SearchResultResult<std::string> canonical_json_bytes() const;
  [[nodiscard]] SearchResultResult<std::string> content_sha256() const;
};

// A top-port endpoint's port name under the text rule.
[[nodiscard]] SearchResultResult<void> validate_endpoint(const PhysicalSyntheticNetDemandEndpointV0& endpoint);

// Is the state inside the terminal domain (layer, track range, along range)?
[[nodiscard]] SearchResultResult<bool> state_in_terminal_domain(const PhysicalSyntheticRouteSearchStateV0& state,
                                                                const PhysicalSyntheticRouteSearchTerminalDomainV0& domain);

// The nearest event coordinates below and above the state on its track:
// crossings of perpendicular tracks on via-joined layers, and the ends of
// the sink's window when the state is on the sink's tracks.
struct WireEvents {
  std::optional<std::int64_t> lower;
  std::optional<std::int64_t> upper;
};
[[nodiscard]] SearchResultResult<WireEvents> wire_event_coordinates(
    const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph, const PhysicalSyntheticRouteSearchStateV0& state,
    const PhysicalSyntheticRouteSearchTerminalDomainV0& sink);

// The routing blockages as closed rectangles that block every layer, in a
// bounding-box tree of median splits: a query visits about log n nodes and
// allocates nothing, so the replay and the route search share it.
class BlockageIndex {
 public:
  explicit BlockageIndex(const std::vector<layout_ir::LayoutBlockageV0>& blockages);
  // Does any blockage meet the closed box [x0, x1] x [y0, y1]?
  [[nodiscard]] bool meets(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) const;

 private:
  // Median splits stay near log2(n / 4) deep; the bound only caps the
  // query stack.
  static constexpr std::uint32_t kMaxDepth = 40;
  struct Node {
    layout_ir::DbuRectV0 box;
    std::uint32_t a = 0;  // leaf: first rectangle; inner: left child
    std::uint32_t b = 0;  // leaf: rectangle count; inner: right child
    bool leaf = true;
  };
  std::uint32_t build(std::uint32_t begin, std::uint32_t end, std::uint32_t depth);
  std::vector<layout_ir::DbuRectV0> rects_;
  std::vector<Node> nodes_;
};

// One via step from `from` to `to`: the first via edge of the graph from
// the from-state's layer in the step's direction must carry `rule`, join
// perpendicular layers and land on the crossing track at the same point,
// which no blockage may touch.
[[nodiscard]] SearchResultResult<void> validate_via_transition(
    const BlockageIndex& blockages, const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph,
    const PhysicalSyntheticRouteSearchStateV0& from, const PhysicalSyntheticRouteSearchStateV0& to,
    std::string_view rule, bool downward);

// The track point (x, y) of a state on the graph.
[[nodiscard]] SearchResultResult<layout_ir::DbuPointV0> track_point(
    const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph, const PhysicalSyntheticRouteSearchStateV0& state);

}  // namespace quor_eda_artifacts::physical_bounded_route_search_result

template <>
struct quor_base::EnumTable<
    quor_eda_artifacts::physical_bounded_route_search_result::PhysicalBoundedRouteSearchResultErrorKind> {
  static constexpr std::array<EnumRow, 19> rows{{
      {"SchemaMismatch", ""},
      {"InvalidIdentifier", ""},
      {"InvalidSha256", ""},
      {"ProducerMismatch", ""},
      {"ConnectionsOutOfOrder", ""},
      {"InvalidExpandedStates", ""},
      {"InvalidPath", ""},
      {"InputMismatch", ""},
      {"InvalidPathStart", ""},
      {"InvalidPathEnd", ""},
      {"StateOutsideTrackGraph", ""},
      {"InvalidWireStep", ""},
      {"InvalidViaStep", ""},
      {"BlockedStep", ""},
      {"ArithmeticOverflow", ""},
      {"SearchProblem", ""},
      {"SearchPolicy", ""},
      {"TrackGraph", ""},
      {"Serialization", ""},
  }};
};

#define QUOR_BRS_T(name) quor_eda_artifacts::physical_bounded_route_search_result::name

template <>
struct quor_json::Describe<QUOR_BRS_T(PhysicalBoundedRouteSearchProducerV0)> {
  using T = QUOR_BRS_T(PhysicalBoundedRouteSearchProducerV0);
  static constexpr auto json =
      record<T>("PhysicalBoundedRouteSearchProducerV0", field<&T::id>("id"), field<&T::version>("version"),
                field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"));
};
template <>
struct quor_json::Describe<QUOR_BRS_T(PhysicalSyntheticRouteSearchStateV0)> {
  using T = QUOR_BRS_T(PhysicalSyntheticRouteSearchStateV0);
  static constexpr auto json =
      record<T>("PhysicalSyntheticRouteSearchStateV0", field<&T::layer_id>("layer_id"),
                field<&T::layer_ordinal>("layer_ordinal"), field<&T::track_ordinal>("track_ordinal"),
                field<&T::along_coordinate_dbu>("along_coordinate_dbu"));
};
template <>
struct quor_json::Describe<QUOR_BRS_T(route_search_transition::WireNegative)> {
  using T = QUOR_BRS_T(route_search_transition::WireNegative);
  static constexpr auto json = record<T>("WireNegative", field<&T::length_dbu>("length_dbu"));
};
template <>
struct quor_json::Describe<QUOR_BRS_T(route_search_transition::WirePositive)> {
  using T = QUOR_BRS_T(route_search_transition::WirePositive);
  static constexpr auto json = record<T>("WirePositive", field<&T::length_dbu>("length_dbu"));
};
template <>
struct quor_json::Describe<QUOR_BRS_T(route_search_transition::ViaLower)> {
  using T = QUOR_BRS_T(route_search_transition::ViaLower);
  static constexpr auto json = record<T>("ViaLower", field<&T::via_rule_id>("via_rule_id"));
};
template <>
struct quor_json::Describe<QUOR_BRS_T(route_search_transition::ViaUpper)> {
  using T = QUOR_BRS_T(route_search_transition::ViaUpper);
  static constexpr auto json = record<T>("ViaUpper", field<&T::via_rule_id>("via_rule_id"));
};
template <>
struct quor_json::Describe<QUOR_BRS_T(PhysicalSyntheticRouteSearchTransitionV0)> {
  static constexpr auto json = internal<QUOR_BRS_T(PhysicalSyntheticRouteSearchTransitionV0)>(
      "PhysicalSyntheticRouteSearchTransitionV0", "kind",
      alt<QUOR_BRS_T(route_search_transition::WireNegative)>("wire_negative", "WireNegative"),
      alt<QUOR_BRS_T(route_search_transition::WirePositive)>("wire_positive", "WirePositive"),
      alt<QUOR_BRS_T(route_search_transition::ViaLower)>("via_lower", "ViaLower"),
      alt<QUOR_BRS_T(route_search_transition::ViaUpper)>("via_upper", "ViaUpper"));
};
template <>
struct quor_json::Describe<QUOR_BRS_T(PhysicalSyntheticRouteSearchPathV0)> {
  using T = QUOR_BRS_T(PhysicalSyntheticRouteSearchPathV0);
  static constexpr auto json =
      record<T>("PhysicalSyntheticRouteSearchPathV0", field<&T::wire_length_dbu>("wire_length_dbu"),
                field<&T::via_count>("via_count"), field<&T::hop_count>("hop_count"), field<&T::states>("states"),
                field<&T::transitions>("transitions"));
};
template <>
struct quor_json::Describe<QUOR_BRS_T(PhysicalSyntheticRouteConnectionWitnessV0)> {
  using T = QUOR_BRS_T(PhysicalSyntheticRouteConnectionWitnessV0);
  static constexpr auto json =
      record<T>("PhysicalSyntheticRouteConnectionWitnessV0", field<&T::logic_net>("logic_net"),
                field<&T::sink>("sink"), field<&T::expanded_states>("expanded_states"), field<&T::path>("path"));
};
template <>
struct quor_json::Describe<QUOR_BRS_T(incomplete_reason::FrontierBudgetExceeded)> {
  using T = QUOR_BRS_T(incomplete_reason::FrontierBudgetExceeded);
  static constexpr auto json = record<T>("FrontierBudgetExceeded", field<&T::limit>("limit"));
};
template <>
struct quor_json::Describe<QUOR_BRS_T(incomplete_reason::ConnectionExpansionBudgetExceeded)> {
  using T = QUOR_BRS_T(incomplete_reason::ConnectionExpansionBudgetExceeded);
  static constexpr auto json = record<T>("ConnectionExpansionBudgetExceeded", field<&T::limit>("limit"));
};
template <>
struct quor_json::Describe<QUOR_BRS_T(incomplete_reason::TotalExpansionBudgetExceeded)> {
  using T = QUOR_BRS_T(incomplete_reason::TotalExpansionBudgetExceeded);
  static constexpr auto json = record<T>("TotalExpansionBudgetExceeded", field<&T::limit>("limit"));
};
template <>
struct quor_json::Describe<QUOR_BRS_T(incomplete_reason::UnsupportedParallelViaTransition)> {
  using T = QUOR_BRS_T(incomplete_reason::UnsupportedParallelViaTransition);
  static constexpr auto json =
      record<T>("UnsupportedParallelViaTransition", field<&T::lower_layer_ordinal>("lower_layer_ordinal"),
                field<&T::upper_layer_ordinal>("upper_layer_ordinal"));
};
template <>
struct quor_json::Describe<QUOR_BRS_T(PhysicalBoundedRouteSearchIncompleteReasonV0)> {
  static constexpr auto json =
      internal<QUOR_BRS_T(PhysicalBoundedRouteSearchIncompleteReasonV0)>(
          "PhysicalBoundedRouteSearchIncompleteReasonV0", "kind", unit("no_path_under_synthetic_topology"),
          alt<QUOR_BRS_T(incomplete_reason::FrontierBudgetExceeded)>("frontier_budget_exceeded",
                                                                     "FrontierBudgetExceeded"),
          alt<QUOR_BRS_T(incomplete_reason::ConnectionExpansionBudgetExceeded)>(
              "connection_expansion_budget_exceeded", "ConnectionExpansionBudgetExceeded"),
          alt<QUOR_BRS_T(incomplete_reason::TotalExpansionBudgetExceeded)>("total_expansion_budget_exceeded",
                                                                           "TotalExpansionBudgetExceeded"),
          alt<QUOR_BRS_T(incomplete_reason::UnsupportedParallelViaTransition)>("unsupported_parallel_via_transition",
                                                                               "UnsupportedParallelViaTransition"),
          unit("arithmetic_overflow"))
          .index_in_content();
};
template <>
struct quor_json::Describe<QUOR_BRS_T(PhysicalBoundedRouteSearchFailureV0)> {
  using T = QUOR_BRS_T(PhysicalBoundedRouteSearchFailureV0);
  static constexpr auto json = record<T>("PhysicalBoundedRouteSearchFailureV0", field<&T::logic_net>("logic_net"),
                                         field<&T::sink>("sink"), field<&T::reason>("reason"));
};
template <>
struct quor_json::Describe<QUOR_BRS_T(search_status::Incomplete)> {
  using T = QUOR_BRS_T(search_status::Incomplete);
  static constexpr auto json = record<T>("Incomplete", field<&T::failure>("failure"));
};
template <>
struct quor_json::Describe<QUOR_BRS_T(PhysicalBoundedRouteSearchStatusV0)> {
  static constexpr auto json = internal<QUOR_BRS_T(PhysicalBoundedRouteSearchStatusV0)>(
      "PhysicalBoundedRouteSearchStatusV0", "kind", unit("complete"),
      alt<QUOR_BRS_T(search_status::Incomplete)>("incomplete", "Incomplete"));
};
template <>
struct quor_json::Describe<QUOR_BRS_T(PhysicalSyntheticBoundedRouteSearchResultV0)> {
  using T = QUOR_BRS_T(PhysicalSyntheticBoundedRouteSearchResultV0);
  static constexpr auto json = record<T>(
      "PhysicalSyntheticBoundedRouteSearchResultV0", field<&T::schema>("schema"), field<&T::producer>("producer"),
      field<&T::deterministic_seed>("deterministic_seed"),
      field<&T::route_search_problem_sha256>("route_search_problem_sha256"),
      field<&T::route_search_policy_sha256>("route_search_policy_sha256"),
      field<&T::route_demand_track_graph_sha256>("route_demand_track_graph_sha256"),
      field<&T::total_expanded_states>("total_expanded_states"), field<&T::status>("status"),
      field<&T::connections>("connections"));
};

#undef QUOR_BRS_T
