#include "physical_local_runner/two_pin_obstacle_route_bend_aware.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <memory_resource>

#include "base/num/checked.hpp"
#include "physical_local_runner/detail/rederived_document.hpp"

namespace quor_physical_local_runner {

namespace {

using Error = PhysicalTwoPinObstacleRouteError;
using quor_base::det::Dir4;
using quor_base::det::kDir4Order;

// A point of the distance map: its distance to the sink and, once the
// distance DAG is sorted, its position there (kNoIndex outside the DAG).
struct Node {
  std::uint64_t distance = 0;
  std::uint32_t index = 0;
};
constexpr std::uint32_t kNoIndex = UINT32_MAX;

// The best rest of a shortest path from a point entered in one direction.
struct State {
  std::uint64_t cost = 0;
  DbuPointV0 next;
  Dir4 next_direction = Dir4::East;
};

// A candidate beats the best so far by lower cost, then lower direction
// rank, then its point first by x, then y.
struct Best {
  bool present = false;
  std::uint64_t cost = 0;
  DbuPointV0 point;
  Dir4 direction = Dir4::East;

  void offer(std::uint64_t c, const DbuPointV0& q, Dir4 b) {
    bool better = !present || c < cost ||
                  (c == cost && (static_cast<unsigned>(b) < static_cast<unsigned>(direction) ||
                                 (b == direction && PointLess{}(q, point))));
    if (better) *this = {true, c, q, b};
  }
};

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
    w.key("objective_order");
    w.string(kBendAwareObjectiveOrder);
    w.key("canonical_tie_policy");
    w.string(kBendAwareTiePolicy);
    w.end_object();
    w.flush();
  }
  return sink.finish_hex();
}

struct SearchOutcome {
  bool routed = false;
  std::optional<std::uint64_t> wirelength;
  std::optional<std::uint64_t> bend_count;
  std::vector<DbuPointV0> path;
  std::vector<PhysicalTwoPinObstacleRouteBendAwareTieStepV0> tie_steps;
  std::uint64_t node_visits = 0;
  std::uint64_t edge_inspections = 0;
  std::uint64_t expanded_states = 0;
  std::uint64_t expanded_inspections = 0;
};

PhysicalTwoPinObstacleRouteBendAwareTieStepV0 tie_step(Dir4 d, const DbuPointV0& from, const DbuPointV0& to) {
  return {std::string(direction_name(d)), static_cast<std::uint8_t>(d), from, to};
}

std::expected<SearchOutcome, Error> search(const DbuRectV0& bounds, const DbuPointV0& source, const DbuPointV0& sink,
                                           const UnitEdgeSet& blocked) {
  SearchOutcome out;
  if (source == sink) {
    out.routed = true;
    out.wirelength = 0;
    out.bend_count = 0;
    out.path = {source};
    out.node_visits = 1;
    return out;
  }

  // Breadth-first distances from the sink, stopping at the source.
  // Nodes come from one arena in discovery order: the search's wavefront
  // stays close together in memory.
  std::pmr::monotonic_buffer_resource arena;
  std::pmr::map<DbuPointV0, Node, PointLess> dist(&arena);
  dist.emplace(sink, Node{0, kNoIndex});
  out.node_visits = 1;
  std::vector<std::pair<DbuPointV0, std::uint64_t>> queue{{sink, 0}};
  bool reached = false;
  for (std::size_t head = 0; head < queue.size() && !reached; ++head) {
    const auto [p, d] = queue[head];
    for (Dir4 dir : kDir4Order) {
      auto nq = neighbor(p, dir, bounds);
      if (!nq) continue;
      const DbuPointV0 q = *nq;
      if (out.edge_inspections == kBendAwareEdgeInspectionLimit) return std::unexpected(Error::LimitExceeded);
      ++out.edge_inspections;
      if (blocked.contains(normal_edge(p, q))) continue;
      auto at = dist.lower_bound(q);
      if (at != dist.end() && at->first == q) continue;
      if (dist.size() == kBendAwareNodeVisitLimit) return std::unexpected(Error::LimitExceeded);
      auto nd = quor_base::num::add<std::uint64_t>(d, 1);
      if (!nd) return std::unexpected(Error::ArithmeticOverflow);
      dist.emplace_hint(at, q, Node{*nd, kNoIndex});
      auto visits = quor_base::num::add<std::uint64_t>(out.node_visits, 1);
      if (!visits) return std::unexpected(Error::ArithmeticOverflow);
      out.node_visits = *visits;
      if (q == source) {
        reached = true;
        break;
      }
      queue.push_back({q, *nd});
    }
  }
  if (!reached) return out;

  // From here on the distance map is only read: keep it as a flat list in
  // point order and look points up by binary search over contiguous memory.
  struct Entry {
    DbuPointV0 point;
    Node node;
  };
  std::vector<Entry> flat;
  flat.reserve(dist.size());
  for (const auto& [p, n] : dist) flat.push_back({p, n});
  dist.clear();
  auto find = [&flat](const DbuPointV0& q) -> Entry* {
    auto it = std::lower_bound(flat.begin(), flat.end(), q,
                               [](const Entry& e, const DbuPointV0& v) { return PointLess{}(e.point, v); });
    return it != flat.end() && it->point == q ? &*it : nullptr;
  };

  // The distance DAG below the source, by distance, then x, then y (the flat
  // list is in point order, so a stable sort by distance gives exactly that).
  const std::uint64_t D = find(source)->node.distance;
  std::vector<std::uint32_t> dag;
  dag.reserve(flat.size());
  for (std::uint32_t j = 0; j < flat.size(); ++j) {
    if (flat[j].node.distance < D) dag.push_back(j);
  }
  std::stable_sort(dag.begin(), dag.end(),
                   [&flat](std::uint32_t a, std::uint32_t b) { return flat[a].node.distance < flat[b].node.distance; });
  std::vector<std::pair<DbuPointV0, std::uint64_t>> order;
  order.reserve(dag.size());
  for (std::uint32_t i = 0; i < dag.size(); ++i) {
    flat[dag[i]].node.index = i;
    order.push_back({flat[dag[i]].point, flat[dag[i]].node.distance});
  }
  // Each point's neighbours in the flat list, by direction: north and south
  // stand next to it in its column, east and west are found by one sweep
  // over each pair of neighbouring columns.
  constexpr std::uint32_t kNone = UINT32_MAX;
  std::vector<std::array<std::uint32_t, 4>> links(flat.size(), {kNone, kNone, kNone, kNone});
  auto one_apart = [](std::int64_t lo, std::int64_t hi) {
    return lo < hi && static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) == 1;
  };
  const auto east = static_cast<unsigned>(Dir4::East), north = static_cast<unsigned>(Dir4::North),
             west = static_cast<unsigned>(Dir4::West), south = static_cast<unsigned>(Dir4::South);
  for (std::uint32_t j = 0; j + 1 < flat.size(); ++j) {
    if (flat[j].point.x == flat[j + 1].point.x && one_apart(flat[j].point.y, flat[j + 1].point.y)) {
      links[j][north] = j + 1;
      links[j + 1][south] = j;
    }
  }
  for (std::uint32_t a = 0; a < flat.size();) {
    std::uint32_t b = a;
    while (b < flat.size() && flat[b].point.x == flat[a].point.x) ++b;
    std::uint32_t c = b;
    while (c < flat.size() && flat[c].point.x == flat[b < flat.size() ? b : a].point.x) ++c;
    if (b < flat.size() && one_apart(flat[a].point.x, flat[b].point.x)) {
      for (std::uint32_t l = a, r = b; l < b && r < c;) {
        if (flat[l].point.y < flat[r].point.y) {
          ++l;
        } else if (flat[r].point.y < flat[l].point.y) {
          ++r;
        } else {
          links[l][east] = r;
          links[r][west] = l;
          ++l;
          ++r;
        }
      }
    }
    a = b;
  }
  std::vector<std::uint32_t> flat_of(order.size());
  for (std::uint32_t i = 0; i < dag.size(); ++i) flat_of[i] = dag[i];

  std::vector<std::array<State, 4>> states(order.size());
  std::uint64_t stored = 0;
  // The node of a point q at distance `want`, or nothing when q is not at
  // that distance.
  auto lookup = [&](const DbuPointV0& q, std::uint64_t want) -> std::optional<const Node*> {
    const Entry* e = find(q);
    if (e == nullptr || e->node.distance != want) return std::nullopt;
    return &e->node;
  };
  auto inspect = [&]() -> bool {
    if (out.expanded_inspections == kBendAwareExpandedInspectionLimit) return false;
    ++out.expanded_inspections;
    return true;
  };

  for (std::size_t i = 0; i < order.size(); ++i) {
    const DbuPointV0 p = order[i].first;
    const std::uint64_t k = order[i].second;
    if (k == 0) {
      if (out.expanded_states >= kBendAwareExpandedStateLimit) return std::unexpected(Error::LimitExceeded);
      for (Dir4 a : kDir4Order) states[i][static_cast<unsigned>(a)] = {0, p, a};
      stored += 4;
      out.expanded_states = stored;
      continue;
    }
    // The four arrival directions inspect the same neighbours: look each up
    // once, then count every inspection as the expansion makes it.
    struct Step {
      bool in_bounds = false;
      bool usable = false;  // not blocked and exactly one step closer to the sink
      DbuPointV0 point;
      std::uint32_t index = 0;
    };
    std::array<Step, 4> steps{};
    for (Dir4 b : kDir4Order) {
      auto nq = neighbor(p, b, bounds);
      if (!nq) continue;
      Step& st = steps[static_cast<unsigned>(b)];
      st.in_bounds = true;
      st.point = *nq;
      if (blocked.contains(normal_edge(p, *nq))) continue;
      const std::uint32_t qj = links[flat_of[i]][static_cast<unsigned>(b)];
      if (qj == kNone || flat[qj].node.distance != k - 1) continue;
      const Node& node = flat[qj].node;
      if (node.index == kNoIndex || node.index >= i) return std::unexpected(Error::NonCanonicalMaterialization);
      st.usable = true;
      st.index = node.index;
    }
    for (Dir4 a : kDir4Order) {
      if (stored >= kBendAwareExpandedStateLimit) return std::unexpected(Error::LimitExceeded);
      Best best;
      for (Dir4 b : kDir4Order) {
        const Step& st = steps[static_cast<unsigned>(b)];
        if (!st.in_bounds) continue;
        if (!inspect()) return std::unexpected(Error::LimitExceeded);
        if (!st.usable) continue;
        std::uint64_t cost = states[st.index][static_cast<unsigned>(b)].cost;
        if (b != a) {
          auto c = quor_base::num::add<std::uint64_t>(cost, 1);
          if (!c) return std::unexpected(Error::ArithmeticOverflow);
          cost = *c;
        }
        best.offer(cost, st.point, b);
      }
      if (!best.present) return std::unexpected(Error::NonCanonicalMaterialization);
      states[i][static_cast<unsigned>(a)] = {best.cost, best.point, best.direction};
      ++stored;
    }
    out.expanded_states = stored;
  }

  // The first step is never a bend.
  Best first;
  for (Dir4 b : kDir4Order) {
    auto nq = neighbor(source, b, bounds);
    if (!nq) continue;
    const DbuPointV0 q = *nq;
    if (!inspect()) return std::unexpected(Error::LimitExceeded);
    if (blocked.contains(normal_edge(source, q))) continue;
    auto node = lookup(q, D - 1);
    if (!node) continue;
    if ((*node)->index == kNoIndex) return std::unexpected(Error::NonCanonicalMaterialization);
    first.offer(states[(*node)->index][static_cast<unsigned>(b)].cost, q, b);
  }
  if (!first.present) return std::unexpected(Error::NonCanonicalMaterialization);

  out.path = {source};
  DbuPointV0 predecessor = source;
  DbuPointV0 current = first.point;
  Dir4 direction = first.direction;
  while (true) {
    out.tie_steps.push_back(tie_step(direction, predecessor, current));
    out.path.push_back(current);
    if (current == sink) break;
    if (out.path.size() > kBendAwareNodeVisitLimit) return std::unexpected(Error::LimitExceeded);
    const Entry* at = find(current);
    if (at == nullptr || at->node.index == kNoIndex) return std::unexpected(Error::NonCanonicalMaterialization);
    const State& s = states[at->node.index][static_cast<unsigned>(direction)];
    predecessor = current;
    current = s.next;
    direction = s.next_direction;
  }
  if (out.path.size() - 1 != D) return std::unexpected(Error::NonCanonicalMaterialization);
  out.routed = true;
  out.wirelength = D;
  out.bend_count = first.cost;
  return out;
}

}  // namespace

std::string_view direction_name(Dir4 d) {
  switch (d) {
    case Dir4::East:
      return "east";
    case Dir4::North:
      return "north";
    case Dir4::West:
      return "west";
    case Dir4::South:
      return "south";
  }
  return "";
}

std::optional<DbuPointV0> neighbor(const DbuPointV0& p, Dir4 d, const DbuRectV0& bounds) {
  auto x = quor_base::num::add<std::int64_t>(p.x, quor_base::det::dir4_dx(d));
  auto y = quor_base::num::add<std::int64_t>(p.y, quor_base::det::dir4_dy(d));
  if (!x || !y) return std::nullopt;
  DbuPointV0 q{*x, *y};
  if (!inside(bounds, q)) return std::nullopt;
  return q;
}

std::string canonical_sha256(std::span<const PhysicalTwoPinObstacleRouteBendAwareTieStepV0> steps) {
  quor_json::HashSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    w.begin_array();
    for (const auto& s : steps) quor_json::write(w, s);
    w.end_array();
    w.flush();
  }
  return sink.finish_hex();
}

namespace {

// The whole document, or (`search_only`) what a multi-net router keeps of
// it: path, objective, counts, the path and search identities.
std::expected<PhysicalTwoPinObstacleRouteBendAwareV0, PhysicalTwoPinObstacleRouteError> derive_impl(
    PhysicalTwoPinObstacleRouteInputV0 input, bool search_only) {
  if (!obstacle_route_input_in_contract(input)) return std::unexpected(Error::InvalidContract);
  auto blocked = normalize_blocked_edges(input);
  if (!blocked) return std::unexpected(blocked.error());

  PhysicalTwoPinObstacleRouteBendAwareV0 doc;
  if (search_only) {
    doc.semantic_request_sha256 = semantic_request_identity(input, blocked->edges());
  } else {
    doc.requested_input_sha256 = quor_json::content_sha256(input);
    doc.normalized_blocked_unit_edges = blocked->edges();
    doc.normalized_blocked_unit_edges_sha256 =
        canonical_sha256(std::span<const UnitEdge>(doc.normalized_blocked_unit_edges));
    doc.semantic_request_sha256 = semantic_request_identity(input, doc.normalized_blocked_unit_edges);
  }

  auto outcome = search(input.grid_bounds, input.source, input.sink, *blocked);
  if (!outcome) return std::unexpected(outcome.error());

  doc.routed = outcome->routed;
  doc.path_points = std::move(outcome->path);
  doc.canonical_tie_steps = std::move(outcome->tie_steps);
  doc.path_sha256 = canonical_sha256(std::span<const DbuPointV0>(doc.path_points));
  doc.canonical_tie_key_sha256 = canonical_sha256(
      std::span<const PhysicalTwoPinObstacleRouteBendAwareTieStepV0>(doc.canonical_tie_steps));
  if (outcome->wirelength.has_value() != outcome->bend_count.has_value()) {
    return std::unexpected(Error::NonCanonicalMaterialization);
  }
  if (outcome->wirelength) {
    doc.objective = PhysicalTwoPinObstacleRouteBendAwareObjectiveV0{*outcome->wirelength, *outcome->bend_count,
                                                                    doc.canonical_tie_key_sha256};
  }

  doc.schema = kTwoPinObstacleRouteBendAwareSchema;
  doc.algorithm_id = "shortest_path_then_minimum_bends_distance_dag";
  doc.algorithm_version = "0";
  doc.objective_order = kBendAwareObjectiveOrder;
  doc.neighbor_order = kNeighborOrder;
  doc.canonical_tie_policy = kBendAwareTiePolicy;
  doc.execution_scope = "local_single_two_pin_lexicographic_bend_aware_route";
  doc.route_search_performed = true;
  doc.requested_input = std::move(input);
  doc.node_visit_limit = kBendAwareNodeVisitLimit;
  doc.edge_inspection_limit = kBendAwareEdgeInspectionLimit;
  doc.expanded_state_limit = kBendAwareExpandedStateLimit;
  doc.expanded_inspection_limit = kBendAwareExpandedInspectionLimit;
  doc.node_visit_count = outcome->node_visits;
  doc.edge_inspection_count = outcome->edge_inspections;
  doc.expanded_state_count = outcome->expanded_states;
  doc.expanded_inspection_count = outcome->expanded_inspections;
  doc.authority = {};
  return doc;
}

}  // namespace

std::expected<PhysicalTwoPinObstacleRouteBendAwareV0, PhysicalTwoPinObstacleRouteError>
PhysicalTwoPinObstacleRouteBendAwareV0::derive(PhysicalTwoPinObstacleRouteInputV0 input) {
  return derive_impl(std::move(input), false);
}

namespace detail {
std::expected<PhysicalTwoPinObstacleRouteBendAwareV0, PhysicalTwoPinObstacleRouteError> derive_search_only(
    PhysicalTwoPinObstacleRouteInputV0 input) {
  return derive_impl(std::move(input), true);
}
}  // namespace detail

std::expected<void, PhysicalTwoPinObstacleRouteError> PhysicalTwoPinObstacleRouteBendAwareV0::validate() const {
  return detail::validate_by_rederivation(*this);
}

std::expected<std::string, PhysicalTwoPinObstacleRouteError>
PhysicalTwoPinObstacleRouteBendAwareV0::canonical_json_bytes() const {
  return detail::validated_compact_bytes(*this);
}

std::expected<HandlerDocument, HandlerFailure> run_two_pin_obstacle_route_bend_aware_cli(quor_base::ByteView input) {
  auto request = read_handler_input<PhysicalTwoPinObstacleRouteInputV0>(input);
  if (!request) return std::unexpected(request.error());
  auto doc = PhysicalTwoPinObstacleRouteBendAwareV0::derive(std::move(*request));
  if (!doc) return std::unexpected(handler_failure(doc.error()));
  auto bytes = doc->canonical_json_bytes();
  if (!bytes) return std::unexpected(handler_failure(bytes.error()));
  return HandlerDocument{std::move(*bytes), doc->routed};
}

}  // namespace quor_physical_local_runner
