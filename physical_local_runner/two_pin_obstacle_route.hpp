#pragma once
// The unit grid shared by the obstacle-aware routers (unit edges, their normal
// form and order, blocked-edge normalisation, the five route error kinds) and
// the breadth-first two-pin obstacle route.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/layout_ir/geometry.hpp"
#include "physical_local_runner/detail/json_record.hpp"
#include "physical_local_runner/two_pin_manhattan_route.hpp"
#include "physical_local_runner/command_handlers.hpp"

namespace quor_physical_local_runner {

inline constexpr std::string_view kTwoPinObstacleRouteSchema = "tessavirn.physical.local-two-pin-obstacle-route.v0";
inline constexpr std::string_view kNeighborOrder = "east_north_west_south";
inline constexpr std::size_t kBlockedUnitEdgeLimit = 4096;
inline constexpr std::uint64_t kObstacleRouteNodeVisitLimit = 65536;
inline constexpr std::uint64_t kObstacleRouteEdgeVisitLimit = 262144;

// The error kinds of every obstacle-aware router and verifier, by value.
enum class PhysicalTwoPinObstacleRouteError : std::uint8_t {
  InvalidContract = 0,
  LimitExceeded = 1,
  ArithmeticOverflow = 2,
  NonCanonicalMaterialization = 3,
  Serialization = 4,
};

// x first, then y, signed.
struct PointLess {
  constexpr bool operator()(const DbuPointV0& a, const DbuPointV0& b) const {
    return a.x != b.x ? a.x < b.x : a.y < b.y;
  }
};

// Two grid points; as read, the ends may stand in either order and need not
// be a unit apart at all.
struct PhysicalTwoPinObstacleRouteUnitEdgeV0 {
  DbuPointV0 start;
  DbuPointV0 end;
  friend bool operator==(const PhysicalTwoPinObstacleRouteUnitEdgeV0&,
                         const PhysicalTwoPinObstacleRouteUnitEdgeV0&) = default;
};
using UnitEdge = PhysicalTwoPinObstacleRouteUnitEdgeV0;

// Lexicographic over (start.x, start.y, end.x, end.y), signed.
struct UnitEdgeLess {
  constexpr bool operator()(const UnitEdge& a, const UnitEdge& b) const {
    if (a.start.x != b.start.x) return a.start.x < b.start.x;
    if (a.start.y != b.start.y) return a.start.y < b.start.y;
    if (a.end.x != b.end.x) return a.end.x < b.end.x;
    return a.end.y < b.end.y;
  }
};

// The edge between two points with the smaller end (by x, then y) first.
[[nodiscard]] constexpr UnitEdge normal_edge(const DbuPointV0& a, const DbuPointV0& b) {
  return PointLess{}(b, a) ? UnitEdge{b, a} : UnitEdge{a, b};
}

// |dx| + |dy| as unsigned 64-bit; nothing when the sum overflows.
[[nodiscard]] std::optional<std::uint64_t> step_distance(const DbuPointV0& a, const DbuPointV0& b);

// Normalised unit edges: ascending edge order, no duplicates.
class UnitEdgeSet {
 public:
  UnitEdgeSet() = default;
  [[nodiscard]] bool contains(const UnitEdge& normal) const;
  [[nodiscard]] std::size_t size() const { return edges_.size(); }
  [[nodiscard]] bool empty() const { return edges_.empty(); }
  [[nodiscard]] const std::vector<UnitEdge>& edges() const { return edges_; }
  auto begin() const { return edges_.begin(); }
  auto end() const { return edges_.end(); }

  // From edges already in normal form, ascending and unique.
  static UnitEdgeSet from_sorted(std::vector<UnitEdge> edges) {
    UnitEdgeSet s;
    s.edges_ = std::move(edges);
    return s;
  }

 private:
  std::vector<UnitEdge> edges_;
};

struct PhysicalTwoPinObstacleRouteInputV0 {
  DbuRectV0 grid_bounds;
  std::string net_id;
  DbuPointV0 source;
  DbuPointV0 sink;
  std::vector<UnitEdge> blocked_unit_edges;
  friend bool operator==(const PhysicalTwoPinObstacleRouteInputV0&, const PhysicalTwoPinObstacleRouteInputV0&) = default;
};

// Checks every edge in list order (inside the bounds, a unit step, not seen
// before in either direction) and returns them normalised. Sets no count
// limit and does not check the bounds themselves.
[[nodiscard]] std::expected<UnitEdgeSet, PhysicalTwoPinObstacleRouteError> normalize_blocked_edges(
    const DbuRectV0& grid_bounds, std::span<const UnitEdge> edges);
[[nodiscard]] std::expected<UnitEdgeSet, PhysicalTwoPinObstacleRouteError> normalize_blocked_edges(
    const PhysicalTwoPinObstacleRouteInputV0& input);

// Steps of a chain of unit steps; fewer than two points is length 0.
[[nodiscard]] std::expected<std::uint64_t, PhysicalTwoPinObstacleRouteError> checked_path_length(
    std::span<const DbuPointV0> path);

// The input checks that the obstacle-aware single-net searches share:
// strictly increasing bounds, the net id, both terminals inside, at most 4096
// blocked edges.
[[nodiscard]] bool obstacle_route_input_in_contract(const PhysicalTwoPinObstacleRouteInputV0& input);

struct PhysicalTwoPinObstacleRouteAuthorityV0 {
  bool multi_net_negotiation_authority = false;
  bool congestion_optimization_authority = false;
  bool non_uniform_capacity_authority = false;
  bool per_layer_capacity_authority = false;
  bool layer_authority = false;
  bool via_authority = false;
  bool detailed_routing_authority = false;
  bool drc_authority = false;
  bool timing_authority = false;
  bool signoff_authority = false;
  bool external_tool_authority = false;
  bool cloud_execution_authority = false;
  bool publication_authority = false;
  friend bool operator==(const PhysicalTwoPinObstacleRouteAuthorityV0&,
                         const PhysicalTwoPinObstacleRouteAuthorityV0&) = default;
};

struct PhysicalTwoPinObstacleRouteV0 {
  std::string schema;
  std::string algorithm_id;
  std::string algorithm_version;
  std::string neighbor_order;
  bool route_search_performed = false;
  std::string execution_scope;
  bool routed = false;
  PhysicalTwoPinObstacleRouteInputV0 requested_input;
  std::string requested_input_sha256;
  std::vector<UnitEdge> normalized_blocked_unit_edges;
  std::string normalized_blocked_unit_edges_sha256;
  std::string semantic_request_sha256;
  std::vector<DbuPointV0> path_points;
  std::string path_sha256;
  std::optional<std::uint64_t> manhattan_length_dbu;
  std::uint64_t node_visit_limit = 0;
  std::uint64_t edge_visit_limit = 0;
  std::uint64_t node_visit_count = 0;
  std::uint64_t edge_visit_count = 0;
  PhysicalTwoPinObstacleRouteAuthorityV0 authority;

  // Breadth-first search from the source; an unroutable net is a document
  // with "routed" false.
  [[nodiscard]] static std::expected<PhysicalTwoPinObstacleRouteV0, PhysicalTwoPinObstacleRouteError> materialize(
      PhysicalTwoPinObstacleRouteInputV0 input);
  [[nodiscard]] std::expected<void, PhysicalTwoPinObstacleRouteError> validate() const;
  // Validates, then writes compact JSON in declaration order.
  [[nodiscard]] std::expected<std::string, PhysicalTwoPinObstacleRouteError> canonical_json_bytes() const;

  friend bool operator==(const PhysicalTwoPinObstacleRouteV0&, const PhysicalTwoPinObstacleRouteV0&) = default;
};

// Identity of a list of points: the compact JSON array ("[]" when empty).
[[nodiscard]] std::string canonical_sha256(std::span<const DbuPointV0> points);

namespace detail {
// The route with only what the multi-net routers read of it (routed, path,
// length, counts, path and search identities); the input identities and the
// normalised edge list are left empty. Never written or validated.
[[nodiscard]] std::expected<PhysicalTwoPinObstacleRouteV0, PhysicalTwoPinObstacleRouteError> materialize_search_only(
    PhysicalTwoPinObstacleRouteInputV0 input);
}  // namespace detail
// Identity of a list of unit edges, likewise.
[[nodiscard]] std::string canonical_sha256(std::span<const UnitEdge> edges);

// The handler kind of a route error kind (same names).
[[nodiscard]] HandlerFailure handler_failure(PhysicalTwoPinObstacleRouteError e);
// The "two-pin-obstacle-route" computation; the verdict is "routed".
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_two_pin_obstacle_route_cli(quor_base::ByteView input);

}  // namespace quor_physical_local_runner

template <>
struct quor_base::EnumTable<quor_physical_local_runner::PhysicalTwoPinObstacleRouteError> {
  static constexpr std::array<EnumRow, 5> rows{{{"InvalidContract", ""},
                                                {"LimitExceeded", ""},
                                                {"ArithmeticOverflow", ""},
                                                {"NonCanonicalMaterialization", ""},
                                                {"Serialization", ""}}};
};

QUOR_PLR_RECORD(PhysicalTwoPinObstacleRouteUnitEdgeV0, field<&T::start>("start"), field<&T::end>("end"))
QUOR_PLR_RECORD(PhysicalTwoPinObstacleRouteInputV0, field<&T::grid_bounds>("grid_bounds"),
                field<&T::net_id>("net_id"), field<&T::source>("source"), field<&T::sink>("sink"),
                field<&T::blocked_unit_edges>("blocked_unit_edges"))
QUOR_PLR_RECORD(PhysicalTwoPinObstacleRouteAuthorityV0,
                field<&T::multi_net_negotiation_authority>("multi_net_negotiation_authority"),
                field<&T::congestion_optimization_authority>("congestion_optimization_authority"),
                field<&T::non_uniform_capacity_authority>("non_uniform_capacity_authority"),
                field<&T::per_layer_capacity_authority>("per_layer_capacity_authority"),
                field<&T::layer_authority>("layer_authority"), field<&T::via_authority>("via_authority"),
                field<&T::detailed_routing_authority>("detailed_routing_authority"),
                field<&T::drc_authority>("drc_authority"), field<&T::timing_authority>("timing_authority"),
                field<&T::signoff_authority>("signoff_authority"),
                field<&T::external_tool_authority>("external_tool_authority"),
                field<&T::cloud_execution_authority>("cloud_execution_authority"),
                field<&T::publication_authority>("publication_authority"))
QUOR_PLR_RECORD_NULLS(PhysicalTwoPinObstacleRouteV0, field<&T::schema>("schema"),
                      field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"),
                      field<&T::neighbor_order>("neighbor_order"),
                      field<&T::route_search_performed>("route_search_performed"),
                      field<&T::execution_scope>("execution_scope"), field<&T::routed>("routed"),
                      field<&T::requested_input>("requested_input"),
                      field<&T::requested_input_sha256>("requested_input_sha256"),
                      field<&T::normalized_blocked_unit_edges>("normalized_blocked_unit_edges"),
                      field<&T::normalized_blocked_unit_edges_sha256>("normalized_blocked_unit_edges_sha256"),
                      field<&T::semantic_request_sha256>("semantic_request_sha256"),
                      field<&T::path_points>("path_points"), field<&T::path_sha256>("path_sha256"),
                      field<&T::manhattan_length_dbu>("manhattan_length_dbu"),
                      field<&T::node_visit_limit>("node_visit_limit"),
                      field<&T::edge_visit_limit>("edge_visit_limit"),
                      field<&T::node_visit_count>("node_visit_count"),
                      field<&T::edge_visit_count>("edge_visit_count"), field<&T::authority>("authority"))
