#pragma once
// What the multi-net grid routers share: their limits, the checks of a sorted
// net list, the unit edges and bends of a path, and the greedy loop that
// routes nets one after another through the bend-aware kernel against the
// fixed blocked edges and the edges already at capacity.
#include <algorithm>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "physical_local_runner/two_pin_obstacle_route.hpp"
#include "physical_local_runner/two_pin_obstacle_route_bend_aware.hpp"

namespace quor_physical_local_runner::multi_net {

using Error = PhysicalTwoPinObstacleRouteError;

inline constexpr std::uint64_t kNetLimit = 256;
inline constexpr std::uint64_t kTrackedUnitEdgeLimit = 4096;
inline constexpr std::uint64_t kClaimPathPointLimit = 65536;
inline constexpr std::uint64_t kAggregateNodeVisitLimit = 262144;
inline constexpr std::uint64_t kAggregateEdgeInspectionLimit = 1048576;
inline constexpr std::uint64_t kAggregateExpandedStateLimit = 1048576;
inline constexpr std::uint64_t kAggregateExpandedInspectionLimit = 4194304;

// Byte order of net ids, a proper prefix first (std::string compares bytes).
template <class Net>
std::vector<Net> sorted_by_net_id(const std::vector<Net>& nets) {
  std::vector<Net> sorted = nets;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Net& a, const Net& b) { return a.net_id < b.net_id; });
  return sorted;
}

// The net rules of every multi-net router over nets sorted by id: ids unique
// and well formed, strictly increasing bounds, terminals inside them and no
// point the terminal of two nets. A net whose sink is its source is refused
// unless `allow_trivial`, and then counts its point once.
template <class Net>
bool sorted_nets_in_contract(std::span<const Net> sorted, const DbuRectV0& bounds, bool allow_trivial) {
  std::set<DbuPointV0, PointLess> terminals;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const Net& n = sorted[i];
    if (i > 0 && n.net_id == sorted[i - 1].net_id) return false;
    if (n.source == n.sink && !allow_trivial) return false;
    if (!terminals.insert(n.source).second) return false;
    if (!(n.sink == n.source) && !terminals.insert(n.sink).second) return false;
    if (!(bounds.x_min < bounds.x_max && bounds.y_min < bounds.y_max)) return false;
    if (!is_route_net_id(n.net_id)) return false;
    if (!inside(bounds, n.source) || !inside(bounds, n.sink)) return false;
  }
  return true;
}

// The normalised unit edges of a path's steps, ascending; nothing when a
// step repeats an edge or the path is empty (edges + 1 must equal points).
[[nodiscard]] std::optional<std::vector<UnitEdge>> path_unit_edges(std::span<const DbuPointV0> path);

// Changes of step direction (sign of dx, sign of dy) between consecutive steps.
[[nodiscard]] std::uint64_t bend_count(std::span<const DbuPointV0> path);

// Checked a + b, or ArithmeticOverflow.
[[nodiscard]] inline std::expected<std::uint64_t, Error> add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  if (__builtin_add_overflow(a, b, &r)) return std::unexpected(Error::ArithmeticOverflow);
  return r;
}

// The search effort of all kernel runs of one derivation.
struct Effort {
  std::uint64_t node_visits = 0;
  std::uint64_t edge_inspections = 0;
  std::uint64_t expanded_states = 0;
  std::uint64_t expanded_inspections = 0;
};

// One net routed by the bend-aware kernel.
struct KernelRoute {
  std::string net_id;
  DbuPointV0 source;
  DbuPointV0 sink;
  std::vector<DbuPointV0> path_points;
  std::uint64_t unit_edge_wirelength = 0;
  std::uint64_t bend_count = 0;
  std::string path_sha256;
  std::string route_search_sha256;
};

// The routes over one unit edge and the first net that took it.
struct EdgeLoad {
  std::uint64_t occupancy = 0;
  std::string net_id;
};
using OccupancyMap = std::map<UnitEdge, EdgeLoad, UnitEdgeLess>;

// Edge capacities: overrides by normalised edge, else the default.
struct Capacities {
  std::uint64_t default_capacity = 1;
  const std::map<UnitEdge, std::uint64_t, UnitEdgeLess>* overrides = nullptr;
  [[nodiscard]] std::uint64_t of(const UnitEdge& e) const {
    if (overrides != nullptr) {
      auto it = overrides->find(e);
      if (it != overrides->end()) return it->second;
    }
    return default_capacity;
  }
  [[nodiscard]] std::uint64_t override_count() const { return overrides == nullptr ? 0 : overrides->size(); }
};

// What the greedy loop hands to a router's document. On failure the routes
// and the occupancy are already dropped: only counts survive.
struct GreedyOutcome {
  bool routing_succeeded = false;
  std::vector<KernelRoute> routes;
  OccupancyMap occupancy;
  std::optional<std::string> first_unroutable_net_id;
  std::uint64_t route_attempt_count = 0;
  std::uint64_t provisional_route_count = 0;
  std::uint64_t provisional_edge_count = 0;
  Effort effort;
  std::uint64_t total_unit_edge_wirelength = 0;
  std::uint64_t total_bend_count = 0;
  std::uint64_t provisional_total_unit_edge_wirelength = 0;
  std::uint64_t provisional_total_bend_count = 0;
};

// Where the tracked-edge budget (fixed + overrides + used edges) is checked
// after a path is found: capacity-one routing counts the path's edges before
// committing them, the capacity routers count the grown map after.
enum class TrackedCheck : std::uint8_t { BeforeCommit, AfterCommit };

// A net of any of the bend-aware routers' net records.
struct NetView {
  const std::string* net_id;
  DbuPointV0 source;
  DbuPointV0 sink;
};

// Routes the sorted nets one after another; the first unroutable net ends
// the run with an atomic failure outcome. Kernel errors pass through.
[[nodiscard]] std::expected<GreedyOutcome, Error> route_greedy(std::span<const NetView> sorted, const DbuRectV0& bounds,
                                                               const UnitEdgeSet& fixed, const Capacities& capacities,
                                                               TrackedCheck tracked_check);

template <class Net>
std::vector<NetView> net_views(std::span<const Net> nets) {
  std::vector<NetView> v;
  v.reserve(nets.size());
  for (const Net& n : nets) v.push_back({&n.net_id, n.source, n.sink});
  return v;
}

// Converts a kernel route into a router's own net result record (every
// bend-aware router's record has the same eight fields).
template <class Result>
Result to_net_result(KernelRoute r) {
  return Result{std::move(r.net_id),     r.source, r.sink, std::move(r.path_points), r.unit_edge_wirelength,
                r.bend_count,            std::move(r.path_sha256), std::move(r.route_search_sha256)};
}

// The most utilised record of an occupancy list (occupancy / capacity,
// compared exactly by 128-bit cross-multiplication); a tie keeps the earlier
// record. Nothing for an empty list.
template <class Record>
std::optional<std::size_t> max_utilization_index(const std::vector<Record>& records) {
  if (records.empty()) return std::nullopt;
  std::size_t best = 0;
  for (std::size_t i = 1; i < records.size(); ++i) {
    const auto later = static_cast<unsigned __int128>(records[i].occupancy) * records[best].capacity;
    const auto earlier = static_cast<unsigned __int128>(records[best].occupancy) * records[i].capacity;
    if (later > earlier) best = i;
  }
  return best;
}

// The first index below the shorter length where the lists differ, else
// the shorter length.
template <class A, class B, class Eq>
std::size_t first_different_index(const std::vector<A>& a, const std::vector<B>& b, Eq eq) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!eq(a[i], b[i])) return i;
  }
  return n;
}

}  // namespace quor_physical_local_runner::multi_net
