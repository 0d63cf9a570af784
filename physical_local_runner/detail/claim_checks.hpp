#pragma once
// The checks that the multi-net route verifiers share: the first mismatch as
// a superset of every verifier's record (the reason by its written name, so
// that each verifier maps it to its own enumeration), route order and net
// coverage, the step-by-step walk of a claimed path, and the comparison of
// claimed routes with the canonical ones.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/err/error.hpp"
#include "physical_local_runner/detail/multi_net.hpp"

namespace quor_physical_local_runner::multi_net {

// A utilisation carried as a pair, never divided.
struct Ratio {
  std::uint64_t occupancy = 0;
  std::uint64_t capacity = 0;
  friend bool operator==(const Ratio&, const Ratio&) = default;
};

struct Mismatch {
  std::string_view reason;
  std::optional<std::string> net_id;
  std::optional<std::uint64_t> path_index;
  std::optional<DbuPointV0> expected_point;
  std::optional<DbuPointV0> actual_point;
  std::optional<UnitEdge> expected_unit_edge;
  std::optional<UnitEdge> actual_unit_edge;
  std::optional<std::uint64_t> expected_capacity;
  std::optional<std::uint64_t> actual_capacity;
  std::optional<std::uint64_t> expected_occupancy;
  std::optional<std::uint64_t> actual_occupancy;
  std::optional<Ratio> expected_utilization;
  std::optional<Ratio> actual_utilization;
  std::optional<std::uint64_t> expected_metric;
  std::optional<std::uint64_t> actual_metric;
};

// No mismatch, the first one, or an error that ends the verification.
using Check = std::expected<std::optional<Mismatch>, Error>;

inline Mismatch named(std::string_view reason) {
  Mismatch m;
  m.reason = reason;
  return m;
}
inline Mismatch for_net(std::string_view reason, std::optional<std::string> net_id) {
  Mismatch m = named(reason);
  m.net_id = std::move(net_id);
  return m;
}
inline Mismatch metric(std::string_view reason, std::optional<std::string> net_id, std::uint64_t expected,
                       std::uint64_t actual) {
  Mismatch m = for_net(reason, std::move(net_id));
  m.expected_metric = expected;
  m.actual_metric = actual;
  return m;
}

// Maps a reason name to a verifier's own enumeration (its EnumTable names).
template <class Reason>
Reason reason_named(std::string_view name) {
  const auto& rows = quor_base::EnumTable<Reason>::rows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].name == name) return static_cast<Reason>(i);
  }
  quor_base::internal_fault("every shared claim check names a reason of its verifier");
}

// Claim path bounds checked before anything is hashed or routed: at most
// 65536 points per route and 4096 unit steps over all routes.
template <class Route>
std::expected<void, Error> check_claimed_paths(const std::vector<Route>& routes) {
  std::uint64_t steps = 0;
  for (const Route& r : routes) {
    if (r.path_points.size() > kClaimPathPointLimit) return std::unexpected(Error::LimitExceeded);
    steps += r.path_points.empty() ? 0 : r.path_points.size() - 1;
    if (steps > kTrackedUnitEdgeLimit) return std::unexpected(Error::LimitExceeded);
  }
  return {};
}

// The path identity a claimed route must carry.
[[nodiscard]] inline std::string path_sha256(std::span<const DbuPointV0> path) { return canonical_sha256(path); }

// Route net ids strictly increasing, then equal to the normalised nets' ids.
template <class Route, class Net>
std::optional<Mismatch> check_route_order_and_coverage(const std::vector<Route>& routes, const std::vector<Net>& nets) {
  for (std::size_t i = 1; i < routes.size(); ++i) {
    if (!(routes[i - 1].net_id < routes[i].net_id)) return named("routes_not_sorted_unique");
  }
  const std::size_t k = first_different_index(routes, nets, [](const Route& r, const Net& n) { return r.net_id == n.net_id; });
  if (k < routes.size() || k < nets.size()) {
    return for_net("net_coverage_mismatch", k < routes.size() ? routes[k].net_id : nets[k].net_id);
  }
  return std::nullopt;
}

// How the walk reports a step over an edge that is already full.
enum class CapacityReport : std::uint8_t {
  CapacityOneConflict,  // "cross_net_capacity_one_conflict", naming the net that took the edge first
  UniformExceeded,      // "edge_occupancy_exceeds_capacity" with the edge
  EdgeExceeded,         // the same with the edge's capacity, occupancy and utilisation
};

// The walk of one claimed route against its net: endpoints, then every step
// (bounds, unit step, fixed blocked edge, repeated edge, repeated node, edge
// capacity across all routes so far, counted in `loads`).
struct WalkContext {
  const DbuRectV0& bounds;
  const UnitEdgeSet& fixed;
  const Capacities& capacities;
  CapacityReport report;
};
[[nodiscard]] Check walk_route(const std::string& net_id, const DbuPointV0& source, const DbuPointV0& sink,
                               std::span<const DbuPointV0> path, const DbuPointV0& net_source,
                               const DbuPointV0& net_sink, OccupancyMap& loads, const WalkContext& ctx);

// Claimed against canonical routes: counts, then per position the path,
// then the rest of the record.
template <class Route>
std::optional<Mismatch> compare_canonical_routes(const std::vector<Route>& claimed, std::size_t claimed_count,
                                                 const std::vector<Route>& canonical) {
  if (claimed_count != canonical.size()) {
    return for_net("net_coverage_mismatch",
                   claimed_count > canonical.size() ? claimed[canonical.size()].net_id : canonical[claimed_count].net_id);
  }
  for (std::size_t i = 0; i < claimed_count; ++i) {
    const Route& c = claimed[i];
    const Route& r = canonical[i];
    const std::size_t k = first_different_index(c.path_points, r.path_points,
                                                [](const DbuPointV0& a, const DbuPointV0& b) { return a == b; });
    const std::size_t shorter = std::min(c.path_points.size(), r.path_points.size());
    if (k < shorter || c.path_points.size() != r.path_points.size()) {
      Mismatch m = for_net(k < shorter ? "canonical_route_path_mismatch" : "canonical_route_path_length_mismatch",
                           c.net_id);
      m.path_index = k;
      if (k < r.path_points.size()) m.expected_point = r.path_points[k];
      if (k < c.path_points.size()) m.actual_point = c.path_points[k];
      return m;
    }
    if (!(c == r)) return for_net("canonical_route_evidence_mismatch", c.net_id);
  }
  return std::nullopt;
}

// The success-claim structure that the bend-aware family's verifiers share:
// route order and coverage, then every route walked (endpoints, steps,
// capacity over all routes so far in `loads`), its wirelength, bends and
// path identity, then the claimed totals against the sums.
template <class Route, class Net>
Check verify_routes_structure(const std::vector<Route>& routes, const std::vector<Net>& nets,
                              std::uint64_t claimed_total_wirelength, std::uint64_t claimed_total_bends,
                              const WalkContext& ctx, OccupancyMap& loads) {
  if (auto m = check_route_order_and_coverage(routes, nets)) return *m;
  std::uint64_t total_wirelength = 0;
  std::uint64_t total_bends = 0;
  for (std::size_t i = 0; i < routes.size(); ++i) {
    const Route& r = routes[i];
    // Coverage put the net of this id at the same position.
    const Net& net = nets[i];
    if (net.net_id != r.net_id) return std::unexpected(Error::NonCanonicalMaterialization);
    auto walked = walk_route(r.net_id, r.source, r.sink, r.path_points, net.source, net.sink, loads, ctx);
    if (!walked || *walked) return walked;
    const std::uint64_t steps = r.path_points.size() - 1;
    if (r.unit_edge_wirelength != steps) return metric("route_wirelength_mismatch", r.net_id, steps, r.unit_edge_wirelength);
    const std::uint64_t bends = bend_count(r.path_points);
    if (r.bend_count != bends) return metric("route_bend_count_mismatch", r.net_id, bends, r.bend_count);
    auto wl = add(total_wirelength, steps);
    if (!wl) return std::unexpected(wl.error());
    auto b = add(total_bends, bends);
    if (!b) return std::unexpected(b.error());
    total_wirelength = *wl;
    total_bends = *b;
    if (r.path_sha256 != path_sha256(r.path_points)) return for_net("route_path_sha256_mismatch", r.net_id);
  }
  if (claimed_total_wirelength != total_wirelength) {
    return metric("aggregate_wirelength_mismatch", std::nullopt, total_wirelength, claimed_total_wirelength);
  }
  if (claimed_total_bends != total_bends) {
    return metric("aggregate_bend_count_mismatch", std::nullopt, total_bends, claimed_total_bends);
  }
  return std::nullopt;
}

// The scalar fields of a claimed outcome that every verifier compares with
// the canonical outcome. A failure claim's totals stand as 0 (its own checks
// required so).
struct OutcomeScalars {
  bool routing_succeeded = false;
  std::optional<std::string> first_unroutable_net_id;
  std::uint64_t provisional_route_count = 0;
  std::uint64_t provisional_edge_count = 0;
  std::uint64_t total_wirelength = 0;
  std::uint64_t total_bends = 0;
  std::uint64_t provisional_wirelength = 0;
  std::uint64_t provisional_bends = 0;
};

// Status, first unroutable net, provisional counts and (with `totals`) the
// four wirelength and bend sums, in that order. Mismatches name the claimed
// unroutable net of a failure claim, no net for a success claim.
[[nodiscard]] std::optional<Mismatch> compare_canonical_scalars(const OutcomeScalars& claimed,
                                                                const OutcomeScalars& canonical, bool totals);

// Each edge's normal form strictly increasing along a list of records with
// start and end.
template <class Record>
bool normalized_edges_strictly_increasing(const std::vector<Record>& records) {
  for (std::size_t i = 1; i < records.size(); ++i) {
    if (!UnitEdgeLess{}(normal_edge(records[i - 1].start, records[i - 1].end),
                        normal_edge(records[i].start, records[i].end))) {
      return false;
    }
  }
  return true;
}

// The verification identity: {"original_semantic_request_sha256","claimed_outcome_sha256"}.
[[nodiscard]] std::string verification_identity_sha256(std::string_view semantic, std::string_view claimed);


}  // namespace quor_physical_local_runner::multi_net

QUOR_PLR_RECORD(multi_net::Ratio, field<&T::occupancy>("occupancy"), field<&T::capacity>("capacity"))
