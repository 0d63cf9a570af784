#include "physical_local_runner/two_pin_obstacle_route.hpp"

#include <algorithm>
#include <map>
#include <memory_resource>

#include "base/num/checked.hpp"

namespace quor_physical_local_runner {

namespace {

using Error = PhysicalTwoPinObstacleRouteError;

std::uint64_t distance(std::int64_t a, std::int64_t b) {
  auto ua = static_cast<std::uint64_t>(a);
  auto ub = static_cast<std::uint64_t>(b);
  return a >= b ? ua - ub : ub - ua;
}

// The record whose identity names the request independently of how the
// blocked edges were listed.
std::string semantic_request_identity(const PhysicalTwoPinObstacleRouteInputV0& input,
                                    const std::vector<UnitEdge>& normalized) {
  quor_json::HashSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    w.begin_object();
    w.key("grid_bounds");
    quor_json::write(w, input.grid_bounds);
    w.key("net_id");
    w.string(input.net_id);
    w.key("source");
    quor_json::write(w, input.source);
    w.key("sink");
    quor_json::write(w, input.sink);
    w.key("normalized_blocked_unit_edges");
    quor_json::write(w, normalized);
    w.end_object();
    w.flush();
  }
  return sink.finish_hex();
}

}  // namespace

std::optional<std::uint64_t> step_distance(const DbuPointV0& a, const DbuPointV0& b) {
  return quor_base::num::add(distance(a.x, b.x), distance(a.y, b.y));
}

bool UnitEdgeSet::contains(const UnitEdge& normal) const {
  return std::binary_search(edges_.begin(), edges_.end(), normal, UnitEdgeLess{});
}

std::expected<UnitEdgeSet, PhysicalTwoPinObstacleRouteError> normalize_blocked_edges(
    const DbuRectV0& grid_bounds, std::span<const UnitEdge> edges) {
  // Shape checks run in list order; a repeated edge fails at its second
  // occurrence. Sorting once finds the repeats, and the earliest failing
  // position decides between the two kinds of failure.
  struct Indexed {
    UnitEdge edge;
    std::size_t index;
  };
  std::vector<Indexed> indexed;
  indexed.reserve(edges.size());
  std::size_t fail_at = edges.size();
  Error fail_kind = Error::InvalidContract;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const UnitEdge& e = edges[i];
    if (!inside(grid_bounds, e.start) || !inside(grid_bounds, e.end)) {
      fail_at = i;
      fail_kind = Error::InvalidContract;
      break;
    }
    auto d = step_distance(e.start, e.end);
    if (!d) {
      fail_at = i;
      fail_kind = Error::ArithmeticOverflow;
      break;
    }
    if (*d != 1) {
      fail_at = i;
      fail_kind = Error::InvalidContract;
      break;
    }
    indexed.push_back({normal_edge(e.start, e.end), i});
  }
  const auto by_edge_then_index = [](const Indexed& a, const Indexed& b) {
    if (UnitEdgeLess{}(a.edge, b.edge)) return true;
    if (UnitEdgeLess{}(b.edge, a.edge)) return false;
    return a.index < b.index;
  };
  // The multi-net routers hand over two ascending runs (fixed edges, then
  // edges taken by routed nets): merge those instead of sorting.
  auto run_end = std::is_sorted_until(indexed.begin(), indexed.end(), by_edge_then_index);
  if (run_end != indexed.end()) {
    if (std::is_sorted(run_end, indexed.end(), by_edge_then_index)) {
      std::inplace_merge(indexed.begin(), run_end, indexed.end(), by_edge_then_index);
    } else {
      std::sort(indexed.begin(), indexed.end(), by_edge_then_index);
    }
  }
  std::vector<UnitEdge> unique;
  unique.reserve(indexed.size());
  for (std::size_t i = 0; i < indexed.size(); ++i) {
    if (i > 0 && indexed[i].edge == indexed[i - 1].edge) {
      // The second of equal edges is the first to fail among them.
      if (indexed[i].index < fail_at && !(i > 1 && indexed[i - 2].edge == indexed[i].edge)) {
        fail_at = indexed[i].index;
        fail_kind = Error::InvalidContract;
      }
      continue;
    }
    unique.push_back(indexed[i].edge);
  }
  if (fail_at < edges.size()) return std::unexpected(fail_kind);
  return UnitEdgeSet::from_sorted(std::move(unique));
}

std::expected<UnitEdgeSet, PhysicalTwoPinObstacleRouteError> normalize_blocked_edges(
    const PhysicalTwoPinObstacleRouteInputV0& input) {
  return normalize_blocked_edges(input.grid_bounds, input.blocked_unit_edges);
}

std::expected<std::uint64_t, PhysicalTwoPinObstacleRouteError> checked_path_length(std::span<const DbuPointV0> path) {
  if (path.size() < 2) return 0;
  for (std::size_t i = 1; i < path.size(); ++i) {
    auto d = step_distance(path[i - 1], path[i]);
    if (!d) return std::unexpected(Error::ArithmeticOverflow);
    if (*d != 1) return std::unexpected(Error::NonCanonicalMaterialization);
  }
  return static_cast<std::uint64_t>(path.size() - 1);
}

bool obstacle_route_input_in_contract(const PhysicalTwoPinObstacleRouteInputV0& input) {
  const DbuRectV0& b = input.grid_bounds;
  return b.x_min < b.x_max && b.y_min < b.y_max && is_route_net_id(input.net_id) && inside(b, input.source) &&
         inside(b, input.sink) && input.blocked_unit_edges.size() <= kBlockedUnitEdgeLimit;
}

std::string canonical_sha256(std::span<const DbuPointV0> points) {
  quor_json::HashSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    w.begin_array();
    for (const auto& p : points) quor_json::write(w, p);
    w.end_array();
    w.flush();
  }
  return sink.finish_hex();
}

std::string canonical_sha256(std::span<const UnitEdge> edges) {
  quor_json::HashSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    w.begin_array();
    for (const auto& e : edges) quor_json::write(w, e);
    w.end_array();
    w.flush();
  }
  return sink.finish_hex();
}

namespace {

// The whole document, or (`search_only`) what a multi-net router keeps of
// it: path, length, counts, the path and search identities.
std::expected<PhysicalTwoPinObstacleRouteV0, PhysicalTwoPinObstacleRouteError> materialize_impl(
    PhysicalTwoPinObstacleRouteInputV0 input, bool search_only) {
  if (!obstacle_route_input_in_contract(input)) return std::unexpected(Error::InvalidContract);
  auto blocked = normalize_blocked_edges(input);
  if (!blocked) return std::unexpected(blocked.error());

  const DbuRectV0 b = input.grid_bounds;
  const DbuPointV0 source = input.source;
  const DbuPointV0 sink = input.sink;
  // Point -> the point it was discovered from; the source maps to itself.
  // Nodes come from one arena in discovery order: the search's wavefront
  // stays close together in memory.
  std::pmr::monotonic_buffer_resource arena;
  std::pmr::map<DbuPointV0, DbuPointV0, PointLess> predecessor(&arena);
  predecessor.emplace(source, source);
  std::uint64_t steps = 0;
  bool found = source == sink;
  if (!found) {
    std::vector<DbuPointV0> queue{source};
    for (std::size_t head = 0; head < queue.size() && !found; ++head) {
      const DbuPointV0 p = queue[head];
      const std::optional<DbuPointV0> next[4] = {
          p.x < b.x_max ? std::optional(DbuPointV0{p.x + 1, p.y}) : std::nullopt,
          p.y < b.y_max ? std::optional(DbuPointV0{p.x, p.y + 1}) : std::nullopt,
          p.x > b.x_min ? std::optional(DbuPointV0{p.x - 1, p.y}) : std::nullopt,
          p.y > b.y_min ? std::optional(DbuPointV0{p.x, p.y - 1}) : std::nullopt,
      };
      for (const auto& candidate : next) {
        if (!candidate) continue;
        const DbuPointV0 q = *candidate;
        if (steps == kObstacleRouteEdgeVisitLimit) return std::unexpected(Error::LimitExceeded);
        ++steps;
        if (blocked->contains(normal_edge(p, q))) continue;
        auto at = predecessor.lower_bound(q);
        if (at != predecessor.end() && at->first == q) continue;
        if (predecessor.size() == kObstacleRouteNodeVisitLimit) return std::unexpected(Error::LimitExceeded);
        predecessor.emplace_hint(at, q, p);
        if (q == sink) {
          found = true;
          break;
        }
        queue.push_back(q);
      }
    }
  }

  PhysicalTwoPinObstacleRouteV0 doc;
  if (found) {
    std::vector<DbuPointV0> path{sink};
    while (!(path.back() == source)) {
      auto it = predecessor.find(path.back());
      if (it == predecessor.end() || path.size() > predecessor.size()) {
        return std::unexpected(Error::NonCanonicalMaterialization);
      }
      path.push_back(it->second);
    }
    std::reverse(path.begin(), path.end());
    auto length = checked_path_length(path);
    if (!length) return std::unexpected(length.error());
    doc.manhattan_length_dbu = *length;
    doc.path_points = std::move(path);
  }
  doc.routed = found;
  doc.node_visit_count = predecessor.size();
  doc.edge_visit_count = steps;

  if (search_only) {
    doc.semantic_request_sha256 = semantic_request_identity(input, blocked->edges());
  } else {
    doc.requested_input_sha256 = quor_json::content_sha256(input);
    doc.normalized_blocked_unit_edges = blocked->edges();
    doc.normalized_blocked_unit_edges_sha256 =
        canonical_sha256(std::span<const UnitEdge>(doc.normalized_blocked_unit_edges));
    doc.semantic_request_sha256 = semantic_request_identity(input, doc.normalized_blocked_unit_edges);
  }
  doc.path_sha256 = canonical_sha256(std::span<const DbuPointV0>(doc.path_points));

  doc.schema = kTwoPinObstacleRouteSchema;
  doc.algorithm_id = "deterministic_unit_grid_bfs_shortest_path";
  doc.algorithm_version = "0";
  doc.neighbor_order = kNeighborOrder;
  doc.route_search_performed = true;
  doc.execution_scope = "local_single_two_pin_obstacle_aware_unit_grid_bfs";
  doc.requested_input = std::move(input);
  doc.node_visit_limit = kObstacleRouteNodeVisitLimit;
  doc.edge_visit_limit = kObstacleRouteEdgeVisitLimit;
  doc.authority = {};
  return doc;
}

}  // namespace

std::expected<PhysicalTwoPinObstacleRouteV0, PhysicalTwoPinObstacleRouteError>
PhysicalTwoPinObstacleRouteV0::materialize(PhysicalTwoPinObstacleRouteInputV0 input) {
  return materialize_impl(std::move(input), false);
}

namespace detail {
std::expected<PhysicalTwoPinObstacleRouteV0, PhysicalTwoPinObstacleRouteError> materialize_search_only(
    PhysicalTwoPinObstacleRouteInputV0 input) {
  return materialize_impl(std::move(input), true);
}
}  // namespace detail

std::expected<void, PhysicalTwoPinObstacleRouteError> PhysicalTwoPinObstacleRouteV0::validate() const {
  auto derived = materialize(requested_input);
  if (!derived) return std::unexpected(derived.error());
  if (!(*derived == *this)) return std::unexpected(Error::NonCanonicalMaterialization);
  return {};
}

std::expected<std::string, PhysicalTwoPinObstacleRouteError> PhysicalTwoPinObstacleRouteV0::canonical_json_bytes()
    const {
  auto ok = validate();
  if (!ok) return std::unexpected(ok.error());
  return quor_json::to_compact(*this);
}

HandlerFailure handler_failure(PhysicalTwoPinObstacleRouteError e) {
  switch (e) {
    case Error::InvalidContract: return HandlerFailure::InvalidContract;
    case Error::LimitExceeded: return HandlerFailure::LimitExceeded;
    case Error::ArithmeticOverflow: return HandlerFailure::ArithmeticOverflow;
    case Error::NonCanonicalMaterialization: return HandlerFailure::NonCanonicalMaterialization;
    case Error::Serialization: return HandlerFailure::Serialization;
  }
  return HandlerFailure::Serialization;
}

std::expected<HandlerDocument, HandlerFailure> run_two_pin_obstacle_route_cli(quor_base::ByteView input) {
  auto request = read_handler_input<PhysicalTwoPinObstacleRouteInputV0>(input);
  if (!request) return std::unexpected(request.error());
  auto doc = PhysicalTwoPinObstacleRouteV0::materialize(std::move(*request));
  if (!doc) return std::unexpected(handler_failure(doc.error()));
  auto bytes = doc->canonical_json_bytes();
  if (!bytes) return std::unexpected(handler_failure(bytes.error()));
  return HandlerDocument{std::move(*bytes), doc->routed};
}

}  // namespace quor_physical_local_runner
