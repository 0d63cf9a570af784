#include "physical_local_runner/detail/multi_net.hpp"

namespace quor_physical_local_runner::multi_net {

namespace {

int sign(std::int64_t a, std::int64_t b) { return a < b ? 1 : (a > b ? -1 : 0); }

std::expected<void, Error> add_effort(Effort& e, const PhysicalTwoPinObstacleRouteBendAwareV0& doc) {
  auto n = add(e.node_visits, doc.node_visit_count);
  if (!n) return std::unexpected(n.error());
  auto i = add(e.edge_inspections, doc.edge_inspection_count);
  if (!i) return std::unexpected(i.error());
  auto s = add(e.expanded_states, doc.expanded_state_count);
  if (!s) return std::unexpected(s.error());
  auto x = add(e.expanded_inspections, doc.expanded_inspection_count);
  if (!x) return std::unexpected(x.error());
  e = {*n, *i, *s, *x};
  if (e.node_visits > kAggregateNodeVisitLimit || e.edge_inspections > kAggregateEdgeInspectionLimit ||
      e.expanded_states > kAggregateExpandedStateLimit || e.expanded_inspections > kAggregateExpandedInspectionLimit) {
    return std::unexpected(Error::LimitExceeded);
  }
  return {};
}

std::expected<void, Error> check_tracked(std::uint64_t fixed, std::uint64_t overrides, std::uint64_t used) {
  auto a = add(fixed, overrides);
  if (!a) return std::unexpected(a.error());
  auto b = add(*a, used);
  if (!b) return std::unexpected(b.error());
  if (*b > kTrackedUnitEdgeLimit) return std::unexpected(Error::LimitExceeded);
  return {};
}

}  // namespace

std::optional<std::vector<UnitEdge>> path_unit_edges(std::span<const DbuPointV0> path) {
  if (path.empty()) return std::nullopt;
  std::vector<UnitEdge> edges;
  edges.reserve(path.size() - 1);
  for (std::size_t i = 1; i < path.size(); ++i) edges.push_back(normal_edge(path[i - 1], path[i]));
  std::sort(edges.begin(), edges.end(), UnitEdgeLess{});
  if (std::adjacent_find(edges.begin(), edges.end()) != edges.end()) return std::nullopt;
  return edges;
}

std::uint64_t bend_count(std::span<const DbuPointV0> path) {
  std::uint64_t bends = 0;
  for (std::size_t i = 2; i < path.size(); ++i) {
    const int dx0 = sign(path[i - 2].x, path[i - 1].x), dy0 = sign(path[i - 2].y, path[i - 1].y);
    const int dx1 = sign(path[i - 1].x, path[i].x), dy1 = sign(path[i - 1].y, path[i].y);
    if (dx0 != dx1 || dy0 != dy1) ++bends;
  }
  return bends;
}

std::expected<GreedyOutcome, Error> route_greedy(std::span<const NetView> sorted, const DbuRectV0& bounds,
                                                 const UnitEdgeSet& fixed, const Capacities& capacities,
                                                 TrackedCheck tracked_check) {
  GreedyOutcome out;
  out.routes.reserve(sorted.size());
  const std::uint64_t fixed_count = fixed.size();
  const std::uint64_t override_count = capacities.override_count();
  for (const NetView& net : sorted) {
    if (auto ok = check_tracked(fixed_count, override_count, out.occupancy.size()); !ok) {
      return std::unexpected(ok.error());
    }
    PhysicalTwoPinObstacleRouteInputV0 request{bounds, *net.net_id, net.source, net.sink, {}};
    request.blocked_unit_edges.reserve(fixed_count + out.occupancy.size());
    request.blocked_unit_edges.insert(request.blocked_unit_edges.end(), fixed.begin(), fixed.end());
    for (const auto& [edge, load] : out.occupancy) {
      if (load.occupancy >= capacities.of(edge)) request.blocked_unit_edges.push_back(edge);
    }
    auto doc = detail::derive_search_only(std::move(request));
    if (!doc) return std::unexpected(doc.error());
    if (auto ok = add_effort(out.effort, *doc); !ok) return std::unexpected(ok.error());
    ++out.route_attempt_count;
    if (!doc->routed) {
      // Atomic failure: nothing routed survives, only the counts.
      out.routing_succeeded = false;
      out.first_unroutable_net_id = *net.net_id;
      out.provisional_route_count = out.routes.size();
      out.provisional_edge_count = out.occupancy.size();
      out.provisional_total_unit_edge_wirelength = out.total_unit_edge_wirelength;
      out.provisional_total_bend_count = out.total_bend_count;
      out.total_unit_edge_wirelength = 0;
      out.total_bend_count = 0;
      out.routes.clear();
      out.occupancy.clear();
      return out;
    }
    auto edges = path_unit_edges(doc->path_points);
    if (!edges) return std::unexpected(Error::NonCanonicalMaterialization);
    if (tracked_check == TrackedCheck::BeforeCommit) {
      auto used = add(out.occupancy.size(), edges->size());
      if (!used) return std::unexpected(used.error());
      if (auto ok = check_tracked(fixed_count, override_count, *used); !ok) return std::unexpected(ok.error());
    }
    for (const UnitEdge& e : *edges) {
      if (fixed.contains(e)) return std::unexpected(Error::NonCanonicalMaterialization);
      auto [it, inserted] = out.occupancy.try_emplace(e, EdgeLoad{0, *net.net_id});
      const std::uint64_t before = it->second.occupancy;
      if (before == UINT64_MAX) return std::unexpected(Error::ArithmeticOverflow);
      it->second.occupancy = before + 1;
      if (before >= capacities.of(e)) return std::unexpected(Error::NonCanonicalMaterialization);
    }
    if (tracked_check == TrackedCheck::AfterCommit) {
      if (auto ok = check_tracked(fixed_count, override_count, out.occupancy.size()); !ok) {
        return std::unexpected(ok.error());
      }
    }
    if (!doc->objective) return std::unexpected(Error::NonCanonicalMaterialization);
    auto wl = add(out.total_unit_edge_wirelength, doc->objective->unit_edge_wirelength);
    if (!wl) return std::unexpected(wl.error());
    auto bends = add(out.total_bend_count, doc->objective->bend_count);
    if (!bends) return std::unexpected(bends.error());
    out.total_unit_edge_wirelength = *wl;
    out.total_bend_count = *bends;
    out.routes.push_back({*net.net_id, net.source, net.sink, std::move(doc->path_points),
                          doc->objective->unit_edge_wirelength, doc->objective->bend_count,
                          std::move(doc->path_sha256), std::move(doc->semantic_request_sha256)});
  }
  out.routing_succeeded = true;
  out.provisional_route_count = out.routes.size();
  out.provisional_edge_count = out.occupancy.size();
  out.provisional_total_unit_edge_wirelength = out.total_unit_edge_wirelength;
  out.provisional_total_bend_count = out.total_bend_count;
  return out;
}

}  // namespace quor_physical_local_runner::multi_net
