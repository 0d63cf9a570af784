#include "physical_local_runner/optimize_global_route.hpp"

#include <algorithm>
#include <functional>
#include <tuple>

#include "base/det/det.hpp"
#include "base/hash/sha256.hpp"
#include "base/num/checked.hpp"
#include "base/text/text.hpp"
#include "physical_local_runner/two_pin_manhattan_route.hpp"

namespace quor_physical_local_runner {

namespace {

namespace F = global_route_failure;
using Point = PhysicalGlobalRoutePointV1;
using Edge = PhysicalGlobalRouteEdgeV1;
using Kind = PhysicalGlobalRouteEdgeKindV1;
using Objective = PhysicalOptimizeGlobalRouteObjectiveV1;
using Fail = std::unexpected<std::uint8_t>;

constexpr std::size_t kMaxNets = 32;
constexpr std::size_t kMaxPinsPerNet = 8;
constexpr std::size_t kMaxPinsInAll = 256;
constexpr std::size_t kMaxEdgeList = 512;
constexpr std::size_t kMaxNetIdBytes = 128;
constexpr std::size_t kMaxCatalogEdges = 4096;
constexpr std::uint64_t kMaxVias = 32768;
constexpr std::uint32_t kMaxCost = 1000000;
constexpr std::uint16_t kMaxCapacity = 16;
constexpr std::uint32_t kMaxIterations = 16;
constexpr std::uint32_t kNoEdge = 0xffffffffU;

constexpr std::string_view kEngine = "physical";
constexpr std::string_view kImplementation = "quor_physical_local_runner";
constexpr std::string_view kInheritedCongestionSchema = "tessavirn.physical.local-multi-net-congestion-cost-route.v0";
constexpr std::array<std::string_view, 4> kObjectiveOrder{"unrouted_net_count", "total_overflow_units",
                                                           "total_planar_wirelength_units", "total_via_count"};

std::uint32_t distance(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : b - a; }

bool in_range(std::uint64_t v, std::uint64_t lo, std::uint64_t hi) { return lo <= v && v <= hi; }

// One catalogue entry; the edge's own position is its key.
struct CatalogEdge {
  std::uint32_t start = 0;  // point indices
  std::uint32_t end = 0;
  Kind kind = Kind::Horizontal;
  bool obstacle = false;
  std::uint16_t capacity = 0;
  std::uint32_t base_cost = 0;
};

// Every unit edge of the grid, indexed in edge order, with the adjacency of
// every point. Points are indexed so that index order is point order:
// ((x * y_tracks) + y) * layer_count + layer. A point's own canonical edges
// then come via, vertical, horizontal, which is their edge order, so walking
// the points in index order lists the edges in edge order.
struct Catalog {
  std::uint32_t xs = 0;
  std::uint32_t ys = 0;
  std::uint32_t ls = 0;
  std::vector<CatalogEdge> edges;
  // Per point, the canonical edge starting there for each kind, or kNoEdge.
  std::vector<std::array<std::uint32_t, 3>> out;
  std::vector<std::uint32_t> adj_offset;  // CSR over points
  std::vector<std::uint32_t> adj;

  [[nodiscard]] std::uint32_t point_count() const { return xs * ys * ls; }
  [[nodiscard]] std::uint32_t index(const Point& p) const { return (p.x * ys + p.y) * ls + p.layer; }
  [[nodiscard]] Point point(std::uint32_t i) const {
    Point p;
    p.layer = static_cast<std::uint8_t>(i % ls);
    p.y = static_cast<std::uint16_t>((i / ls) % ys);
    p.x = static_cast<std::uint16_t>(i / ls / ys);
    return p;
  }
  [[nodiscard]] bool inside(const Point& p) const { return p.x < xs && p.y < ys && p.layer < ls; }
  [[nodiscard]] Edge edge(std::uint32_t e) const { return {point(edges[e].start), point(edges[e].end)}; }
  // The catalogue index of a canonical unit step, or kNoEdge when an end
  // lies outside the grid.
  [[nodiscard]] std::uint32_t find(const Edge& c) const {
    if (!inside(c.start) || !inside(c.end)) return kNoEdge;
    const std::size_t k = c.start.x != c.end.x ? 0 : (c.start.y != c.end.y ? 1 : 2);
    return out[index(c.start)][k];
  }
};

Kind kind_of_unit_step(const Edge& c) {
  if (c.start.x != c.end.x) return Kind::Horizontal;
  if (c.start.y != c.end.y) return Kind::Vertical;
  return Kind::Via;
}

// The canonical forms of an input edge list: a non-unit step fails 18, two
// entries naming one corridor fail 16.
template <class Item, class GetEdge>
std::expected<std::vector<std::pair<Edge, std::size_t>>, std::uint8_t> collect_edges(const std::vector<Item>& items,
                                                                                      GetEdge get) {
  std::vector<std::pair<Edge, std::size_t>> out;
  out.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Edge& e = get(items[i]);
    if (!e.is_unit_step()) return Fail(F::kEdgeOutsideCatalog);
    out.emplace_back(e.canonical(), i);
  }
  std::sort(out.begin(), out.end());
  for (std::size_t i = 1; i < out.size(); ++i) {
    if (out[i].first == out[i - 1].first) return Fail(F::kRepeatedEdge);
  }
  return out;
}

struct Label {
  std::uint64_t cost = 0;
  std::uint64_t planar = 0;
  std::uint64_t vias = 0;
  friend auto operator<=>(const Label&, const Label&) = default;
};

struct FrontierEntry {
  Label label;
  std::uint32_t point = 0;
  // Reversed, for a min-heap: the smallest label, then the lowest point.
  friend bool operator<(const FrontierEntry& a, const FrontierEntry& b) {
    return std::tie(b.label, b.point) < std::tie(a.label, a.point);
  }
};

struct WorkingNetRoute {
  std::size_t net = 0;                // position in the normalised nets
  std::vector<std::uint32_t> edges;   // catalogue indices, ascending (edge order)
  bool connected = false;
};

struct RouteSet {
  std::vector<WorkingNetRoute> routes;  // ascending net id
  std::vector<std::uint32_t> usage;
  std::vector<std::uint64_t> history;
  Objective objective;
  std::uint32_t iteration = 0;
};

// Working memory of the searches, sized once per derive. Generation stamps
// replace clearing between searches.
struct SearchScratch {
  std::vector<Label> label;
  std::vector<std::uint32_t> label_gen;
  std::vector<std::uint32_t> parent_edge;
  std::vector<std::uint32_t> tree_gen;
  std::vector<std::uint32_t> edge_gen;
  std::vector<FrontierEntry> frontier;
  std::uint32_t search = 0;
  std::uint32_t net = 0;

  explicit SearchScratch(const Catalog& c)
      : label(c.point_count()),
        label_gen(c.point_count(), 0),
        parent_edge(c.point_count(), kNoEdge),
        tree_gen(c.point_count(), 0),
        edge_gen(c.edges.size(), 0) {
    frontier.reserve(c.point_count() * 4);
  }
};

struct SearchState {
  const Catalog& catalog;
  const std::vector<std::uint32_t>& usage;
  const std::vector<std::uint64_t>& history;
  std::uint64_t overflow_penalty = 0;
  std::uint64_t& expansions;
  SearchScratch& s;
};

// Grows the net's tree from its first pin, joining each further pin to the
// nearest point of the tree by a least-cost search.
std::expected<WorkingNetRoute, std::uint8_t> route_net(SearchState& st, std::size_t net_index,
                                                       const std::vector<Point>& pins) {
  const Catalog& c = st.catalog;
  SearchScratch& s = st.s;
  WorkingNetRoute route;
  route.net = net_index;
  ++s.net;
  s.tree_gen[c.index(pins.front())] = s.net;
  for (std::size_t k = 1; k < pins.size(); ++k) {
    const std::uint32_t source = c.index(pins[k]);
    if (s.tree_gen[source] == s.net) continue;  // already joined: no search
    ++s.search;
    s.frontier.clear();
    s.label[source] = Label{};
    s.label_gen[source] = s.search;
    s.parent_edge[source] = kNoEdge;
    s.frontier.push_back({Label{}, source});
    std::uint32_t reached = kNoEdge;
    while (!s.frontier.empty()) {
      std::pop_heap(s.frontier.begin(), s.frontier.end());
      const FrontierEntry top = s.frontier.back();
      s.frontier.pop_back();
      const std::uint32_t u = top.point;
      if (top.label != s.label[u]) continue;  // superseded: no expansion
      if (st.expansions >= kGlobalRouteExpansionBudget) return Fail(F::kExpansionBudget);
      ++st.expansions;
      if (s.tree_gen[u] == s.net) {
        reached = u;
        break;
      }
      for (std::uint32_t a = c.adj_offset[u]; a < c.adj_offset[u + 1]; ++a) {
        const std::uint32_t e = c.adj[a];
        const CatalogEdge& info = c.edges[e];
        if (info.obstacle) continue;
        const std::uint32_t v = info.start == u ? info.end : info.start;
        const std::uint64_t full = st.usage[e] >= info.capacity ? 1 : 0;
        auto cost = quor_base::num::add(top.label.cost, std::uint64_t{info.base_cost});
        if (cost) cost = quor_base::num::add(*cost, st.history[e]);
        if (cost) cost = quor_base::num::add(*cost, st.overflow_penalty * full);
        const bool via = info.kind == Kind::Via;
        auto planar = via ? std::optional<std::uint64_t>(top.label.planar)
                          : quor_base::num::add(top.label.planar, std::uint64_t{1});
        auto vias =
            via ? quor_base::num::add(top.label.vias, std::uint64_t{1}) : std::optional<std::uint64_t>(top.label.vias);
        if (!cost || !planar || !vias) return Fail(F::kArithmetic);
        const Label next{*cost, *planar, *vias};
        if (s.label_gen[v] != s.search || next < s.label[v]) {
          s.label[v] = next;
          s.label_gen[v] = s.search;
          s.parent_edge[v] = e;
          s.frontier.push_back({next, v});
          std::push_heap(s.frontier.begin(), s.frontier.end());
        }
      }
    }
    if (reached == kNoEdge) {
      // Unconnected: whatever was joined for earlier pins is dropped.
      route.edges.clear();
      route.connected = false;
      return route;
    }
    std::uint32_t at = reached;
    while (at != source) {
      const std::uint32_t e = s.parent_edge[at];
      if (s.label_gen[at] != s.search || e == kNoEdge) return Fail(F::kBrokenPath);
      const CatalogEdge& info = c.edges[e];
      if (s.edge_gen[e] != s.net) {
        s.edge_gen[e] = s.net;
        route.edges.push_back(e);
      }
      s.tree_gen[info.start] = s.net;
      s.tree_gen[info.end] = s.net;
      at = info.start == at ? info.end : info.start;
    }
  }
  std::sort(route.edges.begin(), route.edges.end());
  route.connected = true;
  return route;
}

// The objective of one iteration, and its overflowing edge count.
std::expected<std::pair<Objective, std::uint32_t>, std::uint8_t> objective(const Catalog& c,
                                                                           const std::vector<WorkingNetRoute>& routes,
                                                                           const std::vector<std::uint32_t>& usage) {
  Objective o;
  std::uint64_t planar = 0;
  std::uint64_t vias = 0;
  std::uint64_t unrouted = 0;
  for (const WorkingNetRoute& r : routes) {
    if (!r.connected) continue;
    for (std::uint32_t e : r.edges) {
      if (e >= c.edges.size()) return Fail(F::kEdgeOutsideCatalog);
      if (c.edges[e].kind == Kind::Via) {
        ++vias;
      } else {
        ++planar;
      }
    }
  }
  std::uint64_t overflow = 0;
  std::uint64_t overflowing = 0;
  for (std::size_t e = 0; e < c.edges.size(); ++e) {
    if (usage[e] > c.edges[e].capacity) {
      auto sum = quor_base::num::add(overflow, std::uint64_t{usage[e] - c.edges[e].capacity});
      if (!sum) return Fail(F::kArithmetic);
      overflow = *sum;
      ++overflowing;
    }
  }
  if (vias > kMaxVias) return Fail(F::kViaCount);
  for (const WorkingNetRoute& r : routes) unrouted += r.connected ? 0 : 1;
  auto count = quor_base::num::narrow<std::uint32_t>(unrouted);
  auto edges_over = quor_base::num::narrow<std::uint32_t>(overflowing);
  if (!count || !edges_over) return Fail(F::kArithmetic);
  o.unrouted_net_count = *count;
  o.total_overflow_units = overflow;
  o.total_planar_wirelength_units = planar;
  o.total_via_count = vias;
  return std::pair{o, *edges_over};
}

// Set-up steps 1-6: normalise in place, then check in the fixed order.
std::expected<void, std::uint8_t> normalise_and_check(PhysicalOptimizeGlobalRouteInputV1& in) {
  std::stable_sort(in.layers.begin(), in.layers.end(),
                   [](const auto& a, const auto& b) { return a.layer < b.layer; });
  for (auto& net : in.nets) {
    if (net.pins.size() >= 2) std::stable_sort(net.pins.begin(), net.pins.end());
  }
  std::stable_sort(in.nets.begin(), in.nets.end(),
                   [](const auto& a, const auto& b) { return a.net_id < b.net_id; });
  std::stable_sort(in.obstacles.begin(), in.obstacles.end());

  if (in.lef || in.def) return Fail(F::kLefOrDef);
  if (!in.drc_rules.empty() || in.detailed_geometry) return Fail(F::kDrcOrGeometry);
  if (!in.timing_constraints.empty()) return Fail(F::kTiming);
  if (!in.signal_integrity_constraints.empty()) return Fail(F::kSignalIntegrity);
  if (!in.antenna_rules.empty()) return Fail(F::kAntenna);
  if (in.signoff_requested) return Fail(F::kSignoff);

  const PhysicalGlobalRouteGridV1& g = in.grid;
  if (!in_range(g.x_tracks, 2, 16) || !in_range(g.y_tracks, 2, 16) || !in_range(g.layer_count, 2, 4)) {
    return Fail(F::kGrid);
  }
  if (in.layers.size() != g.layer_count) return Fail(F::kLayers);
  for (std::size_t i = 0; i < in.layers.size(); ++i) {
    const PhysicalGlobalRouteLayerV1& l = in.layers[i];
    if (l.layer != i || !in_range(l.horizontal_capacity, 1, kMaxCapacity) ||
        !in_range(l.vertical_capacity, 1, kMaxCapacity) || !in_range(l.planar_cost, 1, kMaxCost)) {
      return Fail(F::kLayers);
    }
    const bool top = i + 1 == in.layers.size();
    if (top ? (l.via_capacity_to_next != 0 || l.via_cost_to_next != 0)
            : (!in_range(l.via_capacity_to_next, 1, kMaxCapacity) || !in_range(l.via_cost_to_next, 1, kMaxCost))) {
      return Fail(F::kLayers);
    }
  }

  if (in.nets.empty() || in.nets.size() > kMaxNets) return Fail(F::kNetCount);
  std::uint64_t pins_in_all = 0;
  for (std::size_t n = 0; n < in.nets.size(); ++n) {
    const PhysicalGlobalRouteNetV1& net = in.nets[n];
    if (!quor_base::text::is_contract_identifier(net.net_id, kMaxNetIdBytes, "-./:_")) return Fail(F::kNetId);
    // Sorted, so an equal id would be the neighbour.
    if (n > 0 && in.nets[n - 1].net_id == net.net_id) return Fail(F::kRepeatedNetId);
    if (net.pins.size() < 2 || net.pins.size() > kMaxPinsPerNet) return Fail(F::kPinCount);
    for (std::size_t p = 1; p < net.pins.size(); ++p) {
      if (net.pins[p] == net.pins[p - 1]) return Fail(F::kRepeatedPin);
    }
    for (const Point& p : net.pins) {
      if (p.x >= g.x_tracks || p.y >= g.y_tracks || p.layer >= g.layer_count) return Fail(F::kPinOutsideGrid);
    }
    auto sum = quor_base::num::add(pins_in_all, std::uint64_t{net.pins.size()});
    if (!sum) return Fail(F::kArithmetic);
    pins_in_all = *sum;
  }
  if (pins_in_all > kMaxPinsInAll) return Fail(F::kPinCount);

  if (in.obstacles.size() > kMaxEdgeList || in.capacity_overrides.size() > kMaxEdgeList ||
      in.cost_overrides.size() > kMaxEdgeList) {
    return Fail(F::kListOrOverride);
  }
  for (const auto& o : in.capacity_overrides) {
    if (!in_range(o.capacity, 1, kMaxCapacity)) return Fail(F::kListOrOverride);
  }
  for (const auto& o : in.cost_overrides) {
    if (!in_range(o.cost, 1, kMaxCost)) return Fail(F::kListOrOverride);
  }

  const PhysicalGlobalRouteNegotiationV1& neg = in.negotiation;
  if (!in_range(neg.max_iterations, 1, kMaxIterations) || !in_range(neg.overflow_penalty, 1, kMaxCost) ||
      !in_range(neg.history_increment, 1, kMaxCost)) {
    return Fail(F::kNegotiation);
  }
  return {};
}

// Set-up steps 8-9: the obstacle set, the override maps and the catalogue.
std::expected<Catalog, std::uint8_t> build_catalog(const PhysicalOptimizeGlobalRouteInputV1& in) {
  auto obstacles = collect_edges(in.obstacles, [](const Edge& e) -> const Edge& { return e; });
  if (!obstacles) return Fail(obstacles.error());
  auto capacities = collect_edges(in.capacity_overrides, [](const auto& o) -> const Edge& { return o.edge; });
  if (!capacities) return Fail(capacities.error());
  auto costs = collect_edges(in.cost_overrides, [](const auto& o) -> const Edge& { return o.edge; });
  if (!costs) return Fail(costs.error());

  Catalog c;
  c.xs = in.grid.x_tracks;
  c.ys = in.grid.y_tracks;
  c.ls = in.grid.layer_count;
  const std::uint32_t n = c.point_count();
  c.out.assign(n, {kNoEdge, kNoEdge, kNoEdge});
  c.edges.reserve(static_cast<std::size_t>(n) * 3);
  for (std::uint32_t p = 0; p < n; ++p) {
    const Point at = c.point(p);
    const PhysicalGlobalRouteLayerV1& layer = in.layers[at.layer];
    auto add = [&](std::size_t k, std::uint32_t end, Kind kind, std::uint16_t cap, std::uint32_t cost) {
      c.out[p][k] = static_cast<std::uint32_t>(c.edges.size());
      c.edges.push_back({p, end, kind, false, cap, cost});
    };
    // Via, vertical, horizontal: the edge order of edges sharing a start.
    if (at.layer + 1u < c.ls) add(2, p + 1, Kind::Via, layer.via_capacity_to_next, layer.via_cost_to_next);
    if (at.y + 1u < c.ys) add(1, p + c.ls, Kind::Vertical, layer.vertical_capacity, layer.planar_cost);
    if (at.x + 1u < c.xs) add(0, p + c.ys * c.ls, Kind::Horizontal, layer.horizontal_capacity, layer.planar_cost);
  }
  if (c.edges.size() > kMaxCatalogEdges) return Fail(F::kEdgeOutsideCatalog);

  std::vector<std::uint32_t> obstacle_edges;
  for (const auto& [e, i] : *obstacles) {
    const std::uint32_t k = c.find(e);
    if (k == kNoEdge) return Fail(F::kEdgeOutsideCatalog);
    obstacle_edges.push_back(k);
  }
  std::vector<std::pair<std::uint32_t, std::uint16_t>> capacity_edges;
  for (const auto& [e, i] : *capacities) {
    const std::uint32_t k = c.find(e);
    if (k == kNoEdge) return Fail(F::kEdgeOutsideCatalog);
    capacity_edges.emplace_back(k, in.capacity_overrides[i].capacity);
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> cost_edges;
  for (const auto& [e, i] : *costs) {
    const std::uint32_t k = c.find(e);
    if (k == kNoEdge) return Fail(F::kEdgeOutsideCatalog);
    cost_edges.emplace_back(k, in.cost_overrides[i].cost);
  }
  // An override replaces the layer's value; an obstacle keeps both.
  for (std::uint32_t k : obstacle_edges) c.edges[k].obstacle = true;
  for (const auto& [k, cap] : capacity_edges) c.edges[k].capacity = cap;
  for (const auto& [k, cost] : cost_edges) c.edges[k].base_cost = cost;

  // Adjacency: walking the edges in edge order keeps each list in edge order.
  c.adj_offset.assign(n + 1, 0);
  for (const CatalogEdge& e : c.edges) {
    ++c.adj_offset[e.start + 1];
    ++c.adj_offset[e.end + 1];
  }
  for (std::uint32_t p = 0; p < n; ++p) c.adj_offset[p + 1] += c.adj_offset[p];
  c.adj.assign(c.adj_offset[n], 0);
  std::vector<std::uint32_t> fill(c.adj_offset.begin(), c.adj_offset.end() - 1);
  for (std::uint32_t e = 0; e < c.edges.size(); ++e) {
    c.adj[fill[c.edges[e].start]++] = e;
    c.adj[fill[c.edges[e].end]++] = e;
  }
  return c;
}

std::string edges_json(const std::vector<Edge>& edges) { return quor_json::to_compact(edges); }

std::expected<std::vector<PhysicalOptimizedGlobalNetRouteV1>, std::uint8_t> materialize_net_routes(
    const Catalog& c, const PhysicalOptimizeGlobalRouteInputV1& in, const RouteSet& best) {
  std::vector<PhysicalOptimizedGlobalNetRouteV1> out;
  out.reserve(best.routes.size());
  for (const WorkingNetRoute& r : best.routes) {
    PhysicalOptimizedGlobalNetRouteV1 rec;
    rec.net_id = in.nets[r.net].net_id;
    rec.connected = r.connected;
    rec.edges.reserve(r.edges.size());
    for (std::uint32_t e : r.edges) {
      if (e >= c.edges.size()) return Fail(F::kEdgeOutsideCatalog);
      const CatalogEdge& info = c.edges[e];
      if (info.kind == Kind::Via) {
        ++rec.via_count;
      } else {
        ++rec.planar_wirelength_units;
      }
      if (best.usage[e] > info.capacity) {
        auto sum = quor_base::num::add(rec.touching_overflow_units, std::uint64_t{best.usage[e] - info.capacity});
        if (!sum) return Fail(F::kArithmetic);
        rec.touching_overflow_units = *sum;
      }
      rec.edges.push_back(c.edge(e));
    }
    rec.route_sha256 = quor_base::hash::sha256_hex(edges_json(rec.edges));
    out.push_back(std::move(rec));
  }
  return out;
}

std::vector<PhysicalOptimizedGlobalEdgeUsageV1> materialize_edge_usage(const Catalog& c, const RouteSet& best) {
  std::vector<PhysicalOptimizedGlobalEdgeUsageV1> out;
  out.reserve(c.edges.size());
  for (std::uint32_t e = 0; e < c.edges.size(); ++e) {
    const CatalogEdge& info = c.edges[e];
    PhysicalOptimizedGlobalEdgeUsageV1 u;
    u.edge = c.edge(e);
    u.kind = info.kind;
    u.obstacle = info.obstacle;
    u.capacity = info.capacity;
    u.usage = best.usage[e];
    u.overflow_units = u.usage > info.capacity ? u.usage - info.capacity : 0;
    u.base_cost = info.base_cost;
    u.negotiated_history_cost = best.history[e];
    out.push_back(u);
  }
  return out;
}

}  // namespace

bool PhysicalGlobalRouteEdgeV1::is_unit_step() const {
  const std::uint32_t sum = distance(start.x, end.x) + distance(start.y, end.y) + distance(start.layer, end.layer);
  return sum == 1;
}

PhysicalGlobalRouteEdgeV1 PhysicalGlobalRouteEdgeV1::canonical() const {
  if (end < start) return {end, start};
  return *this;
}

std::string_view display_name(PhysicalGlobalRouteEdgeKindV1 kind) { return quor_base::enum_row(kind).message; }

std::expected<PlanarCrosscheck, std::uint8_t> planar_crosscheck(
    std::uint16_t x_tracks, std::uint16_t y_tracks, const std::vector<PhysicalOptimizedGlobalNetRouteV1>& routes) {
  std::vector<Edge> planar;
  for (const auto& r : routes) {
    for (const Edge& e : r.edges) {
      if (e.start.layer == e.end.layer) planar.push_back(e);
    }
  }
  std::sort(planar.begin(), planar.end());
  planar.erase(std::unique(planar.begin(), planar.end()), planar.end());
  if (planar.empty()) return PlanarCrosscheck{};

  PhysicalTwoPinManhattanRouteInputV0 two_pin;
  two_pin.grid_bounds = {0, 0, static_cast<std::int64_t>(static_cast<std::uint16_t>(x_tracks - 1)),
                         static_cast<std::int64_t>(static_cast<std::uint16_t>(y_tracks - 1))};
  two_pin.nets.reserve(planar.size());
  for (std::size_t i = 0; i < planar.size(); ++i) {
    PhysicalTwoPinManhattanRouteNetInputV0 net;
    net.net_id = "global_route_edge_" + std::to_string(i);
    net.source = {planar[i].start.x, planar[i].start.y};
    net.sink = {planar[i].end.x, planar[i].end.y};
    two_pin.nets.push_back(std::move(net));
  }
  auto doc = PhysicalTwoPinManhattanRouteV0::materialize(std::move(two_pin));
  if (!doc || !doc->validate()) return Fail(F::kPlanarCrosscheck);
  if (doc->total_manhattan_length_dbu != planar.size()) return Fail(F::kPlanarCrosscheck);
  if (!doc->validate()) return Fail(F::kJsonWrite);
  PlanarCrosscheck out;
  out.sha256 = quor_base::hash::sha256_hex(doc->to_json_bytes());
  out.edge_count = planar.size();
  return out;
}

std::expected<PhysicalOptimizeGlobalRouteV1, std::uint8_t> PhysicalOptimizeGlobalRouteV1::derive(
    PhysicalOptimizeGlobalRouteInputV1 input, std::string_view engine_version) {
  if (auto ok = normalise_and_check(input); !ok) return Fail(ok.error());
  std::string requested_input_sha256 = quor_json::content_sha256(input);
  auto built = build_catalog(input);
  if (!built) return Fail(built.error());
  const Catalog& c = *built;

  const std::size_t net_count = input.nets.size();
  std::vector<std::vector<Point>> pins(net_count);
  for (std::size_t n = 0; n < net_count; ++n) pins[n] = input.nets[n].pins;

  std::vector<std::uint64_t> history(c.edges.size(), 0);
  std::vector<std::uint64_t> touching(net_count, 0);
  std::vector<std::uint32_t> usage(c.edges.size(), 0);
  std::optional<RouteSet> best;
  std::vector<PhysicalOptimizeGlobalRouteIterationV1> iterations;
  std::uint64_t expansions = 0;
  SearchScratch scratch(c);
  const PhysicalGlobalRouteNegotiationV1 neg = input.negotiation;

  std::vector<std::size_t> order(net_count);
  std::vector<std::uint64_t> keys(net_count);
  for (std::uint32_t i = 0; i < neg.max_iterations; ++i) {
    for (std::size_t n = 0; n < net_count; ++n) {
      order[n] = n;
      keys[n] = quor_base::det::fnv1a64_seeded(input.nets[n].net_id, input.deterministic_seed ^ std::uint64_t{i});
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t p, std::size_t q) {
      if (touching[p] != touching[q]) return touching[p] > touching[q];
      if (keys[p] != keys[q]) return keys[p] < keys[q];
      return input.nets[p].net_id < input.nets[q].net_id;
    });

    std::fill(usage.begin(), usage.end(), 0);
    std::vector<WorkingNetRoute> routes(net_count);
    SearchState st{c, usage, history, neg.overflow_penalty, expansions, scratch};
    for (std::size_t n : order) {
      auto r = route_net(st, n, pins[n]);
      if (!r) return Fail(r.error());
      if (r->connected) {
        for (std::uint32_t e : r->edges) {
          if (usage[e] == 0xffffffffU) return Fail(F::kArithmetic);
          ++usage[e];
        }
      }
      routes[n] = std::move(*r);  // nets are already in ascending id order
    }

    auto judged = objective(c, routes, usage);
    if (!judged) return Fail(judged.error());
    const auto [obj, overflowing] = *judged;
    PhysicalOptimizeGlobalRouteIterationV1 record;
    record.iteration = i;
    record.net_order.reserve(net_count);
    for (std::size_t n : order) record.net_order.push_back(input.nets[n].net_id);
    record.objective = obj;
    record.overflowing_edge_count = overflowing;
    record.search_expansions_after_iteration = expansions;
    iterations.push_back(std::move(record));

    // Touching overflow for the next order, before the routes may move.
    for (std::size_t n = 0; n < net_count; ++n) {
      std::uint64_t sum = 0;
      for (std::uint32_t e : routes[n].edges) {
        if (usage[e] > c.edges[e].capacity) {
          auto s = quor_base::num::add(sum, std::uint64_t{usage[e] - c.edges[e].capacity});
          if (!s) return Fail(F::kArithmetic);
          sum = *s;
        }
      }
      touching[n] = routes[n].connected ? sum : 0;
    }

    // Only a strictly smaller objective replaces the best.
    if (!best || obj < best->objective) best = RouteSet{std::move(routes), usage, history, obj, i};
    if (obj.unrouted_net_count == 0 && obj.total_overflow_units == 0) break;

    for (std::size_t e = 0; e < c.edges.size(); ++e) {
      if (usage[e] <= c.edges[e].capacity) continue;
      auto add = quor_base::num::mul(std::uint64_t{neg.history_increment}, std::uint64_t{usage[e] - c.edges[e].capacity});
      if (add) add = quor_base::num::add(history[e], *add);
      if (!add) return Fail(F::kArithmetic);
      history[e] = *add;
    }
  }

  auto routes = materialize_net_routes(c, input, *best);
  if (!routes) return Fail(routes.error());
  std::vector<PhysicalOptimizedGlobalEdgeUsageV1> edge_usage = materialize_edge_usage(c, *best);
  std::vector<std::string> unrouted;
  for (const auto& r : *routes) {
    if (!r.connected) unrouted.push_back(r.net_id);
  }
  auto cross = planar_crosscheck(input.grid.x_tracks, input.grid.y_tracks, *routes);
  if (!cross) return Fail(cross.error());
  auto executed = quor_base::num::narrow<std::uint32_t>(iterations.size());
  if (!executed) return Fail(F::kArithmetic);

  PhysicalOptimizeGlobalRouteV1 out;
  out.schema = kOptimizeGlobalRouteSchema;
  out.algorithm_id = kOptimizeGlobalRouteAlgorithmId;
  out.algorithm_version = "1";
  out.scope = kOptimizeGlobalRouteScope;
  out.objective_order.assign(kObjectiveOrder.begin(), kObjectiveOrder.end());
  out.authority.bounded_partial_global_router = true;
  out.authority.negotiated_congestion = true;
  out.authority.rip_up_and_reroute = true;
  out.requested_input_sha256 = std::move(requested_input_sha256);
  out.selected_objective = best->objective;
  out.unrouted_net_ids = std::move(unrouted);
  out.routes = std::move(*routes);
  out.edge_usage = std::move(edge_usage);
  out.iterations = std::move(iterations);
  PhysicalOptimizeGlobalRouteProvenanceV1& p = out.provenance;
  p.engine = kEngine;
  p.engine_version = engine_version;
  p.implementation = kImplementation;
  p.deterministic = true;
  p.deterministic_seed = input.deterministic_seed;
  p.network_used = false;
  p.external_process_used = false;
  p.iterations_executed = *executed;
  p.selected_iteration = best->iteration;
  p.search_expansions = expansions;
  p.planar_crosscheck_primitive_schema = kTwoPinManhattanRouteSchema;
  p.planar_crosscheck_sha256 = std::move(cross->sha256);
  p.planar_crosscheck_edge_count = cross->edge_count;
  p.inherited_congestion_evidence_schema = kInheritedCongestionSchema;
  out.input = std::move(input);
  return out;
}

std::expected<std::string, std::uint8_t> PhysicalOptimizeGlobalRouteV1::canonical_json_bytes() const {
  return quor_json::to_compact(*this);
}

std::expected<quor_json::Value, std::uint8_t> PhysicalOptimizeGlobalRouteV1::to_json_value() const {
  return quor_json::to_value(*this);
}

quor_json::Result<PhysicalOptimizeGlobalRouteV1> PhysicalOptimizeGlobalRouteV1::read_json_value(
    const quor_json::Value& v) {
  return quor_json::read_value<PhysicalOptimizeGlobalRouteV1>(v);
}

std::expected<HandlerDocument, HandlerFailure> run_optimize_global_route_cli(quor_base::ByteView input) {
  auto request = read_handler_input<PhysicalOptimizeGlobalRouteInputV1>(input);
  if (!request) return std::unexpected(request.error());
  auto result = PhysicalOptimizeGlobalRouteV1::derive(std::move(*request), kOptimizerRunnerVersion);
  if (!result) return std::unexpected(HandlerFailure::Failed);
  auto bytes = result->canonical_json_bytes();
  if (!bytes) return std::unexpected(HandlerFailure::Failed);
  return HandlerDocument{std::move(*bytes), true};
}

}  // namespace quor_physical_local_runner
