#include "physical_local_runner/multi_net_congestion_cost_route.hpp"

#include <array>
#include <queue>

#include "physical_local_runner/detail/multi_net.hpp"
#include "physical_local_runner/detail/rederived_document.hpp"

namespace quor_physical_local_runner {

namespace {

using Error = PhysicalMultiNetCongestionCostRouteError;
using Net = PhysicalMultiNetCongestionCostRouteNetV0;
using Override = PhysicalMultiNetCongestionCostRouteEdgeCapacityOverrideV0;
using Occupancy = PhysicalMultiNetCongestionCostRouteEdgeOccupancyV0;
using Overflow = PhysicalMultiNetCongestionCostRouteEdgeOverflowV0;
using EdgeMap = std::map<UnitEdge, std::uint64_t, UnitEdgeLess>;
namespace mn = multi_net;
namespace cc = congestion_cost;

// Lexicographic: new overflow units, then unit edges, then bends.
struct Cost {
  std::uint64_t overflow = 0;
  std::uint64_t wirelength = 0;
  std::uint64_t bends = 0;
  friend auto operator<=>(const Cost&, const Cost&) = default;
};

std::expected<Cost, Error> plus(const Cost& c, std::uint64_t overflow, std::uint64_t bend) {
  Cost r;
  if (__builtin_add_overflow(c.overflow, overflow, &r.overflow) || __builtin_add_overflow(c.wirelength, 1, &r.wirelength) ||
      __builtin_add_overflow(c.bends, bend, &r.bends)) {
    return std::unexpected(Error::ArithmeticOverflow);
  }
  return r;
}

// A state's incoming direction: 0 none (the source only), then east, north,
// west, south; the state order puts none first. The step code of direction
// d > 0 is d - 1.
constexpr std::uint8_t kNone = 0;
constexpr std::array<std::int64_t, 4> kDx{1, 0, -1, 0};
constexpr std::array<std::int64_t, 4> kDy{0, 1, 0, -1};

// p moved by `sign` times the step of code c; nothing on signed overflow.
std::optional<DbuPointV0> moved(const DbuPointV0& p, std::uint8_t c, std::int64_t sign) {
  DbuPointV0 q;
  if (__builtin_add_overflow(p.x, sign * kDx[c], &q.x) || __builtin_add_overflow(p.y, sign * kDy[c], &q.y)) {
    return std::nullopt;
  }
  return q;
}

struct PointHash {
  std::size_t operator()(const DbuPointV0& p) const noexcept {
    std::uint64_t h = static_cast<std::uint64_t>(p.x) * 0x9E3779B97F4A7C15ULL;
    h ^= static_cast<std::uint64_t>(p.y) + 0x632BE59BD9B4E019ULL + (h << 6) + (h >> 2);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
  }
};
struct PointEq {
  bool operator()(const DbuPointV0& a, const DbuPointV0& b) const noexcept { return a.x == b.x && a.y == b.y; }
};

// The best costs of the five states of one point.
struct PointStates {
  std::array<Cost, 5> cost{};
  std::uint8_t present = 0;
  std::uint8_t expanded = 0;
};

struct Entry {
  Cost cost;
  DbuPointV0 point;
  std::uint8_t dir = 0;
  std::uint32_t index = 0;
};
// Min-heap order: cost, then state (x, y, direction).
struct EntryAfter {
  bool operator()(const Entry& a, const Entry& b) const {
    if (a.cost != b.cost) return a.cost > b.cost;
    if (a.point.x != b.point.x) return a.point.x > b.point.x;
    if (a.point.y != b.point.y) return a.point.y > b.point.y;
    return a.dir > b.dir;
  }
};

class Search {
 public:
  Search(const DbuRectV0& bounds, const DbuPointV0& source, const DbuPointV0& sink, const cc::EdgeStates& edges)
      : bounds_(bounds), source_(source), sink_(sink), edges_(edges) {}

  std::expected<cc::RouteSearchResult, Error> run() {
    cc::RouteSearchResult r;
    if (source_ == sink_) {
      r.path_points = {source_};
      r.path_sha256 = canonical_sha256(std::span<const DbuPointV0>(r.path_points));
      r.canonical_tie_key_sha256 = cc::tie_key_sha256({});
      r.node_visit_count = 1;
      r.expanded_state_count = 1;
      r.routed = true;
      return r;
    }
    const std::uint32_t sink_index = point_index(sink_);
    node_visits_ = 1;
    for (std::uint8_t d = 1; d <= 4; ++d) {
      states_[sink_index].cost[d] = Cost{};
      states_[sink_index].present |= bit(d);
      queue_.push(Entry{Cost{}, sink_, d, sink_index});
    }
    std::optional<Cost> goal;
    while (!queue_.empty()) {
      const Entry e = queue_.top();
      queue_.pop();
      PointStates& s = states_[e.index];
      // A replaced entry (its state since got a smaller cost) is not a state.
      if ((s.expanded & bit(e.dir)) != 0 || s.cost[e.dir] != e.cost) continue;
      s.expanded |= bit(e.dir);
      if (expanded_states_ == cc::kPerNetExpandedStateLimit) return std::unexpected(Error::LimitExceeded);
      ++expanded_states_;
      if (e.dir == kNone) {
        goal = e.cost;
        break;
      }
      auto ok = expand(e);
      if (!ok) return std::unexpected(ok.error());
    }
    r.node_visit_count = node_visits_;
    r.edge_inspection_count = edge_inspections_;
    r.expanded_state_count = expanded_states_;
    r.expanded_inspection_count = expanded_inspections_;
    if (!goal) {
      r.path_sha256 = canonical_sha256(std::span<const DbuPointV0>{});
      r.canonical_tie_key_sha256 = cc::tie_key_sha256({});
      return r;
    }
    auto walked = walk(*goal, r);
    if (!walked) return std::unexpected(walked.error());
    return r;
  }

 private:
  static std::uint8_t bit(std::uint8_t d) { return static_cast<std::uint8_t>(1U << d); }

  std::uint32_t point_index(const DbuPointV0& p) {
    auto [it, inserted] = index_.try_emplace(p, static_cast<std::uint32_t>(states_.size()));
    if (inserted) states_.emplace_back();
    return it->second;
  }

  // The overflow unit that one more route over the edge adds.
  std::expected<std::uint64_t, Error> step_overflow(const cc::EdgeState& s) const {
    if (s.occupancy == UINT64_MAX) return std::unexpected(Error::ArithmeticOverflow);
    return s.occupancy >= edges_.capacity_of(s) ? 1 : 0;
  }

  std::expected<void, Error> relax(const DbuPointV0& p, std::uint8_t dir, const Cost& k) {
    auto it = index_.find(p);
    std::uint32_t i;
    if (it == index_.end()) {
      if (node_visits_ == cc::kPerNetNodeVisitLimit) return std::unexpected(Error::LimitExceeded);
      ++node_visits_;
      i = point_index(p);
    } else {
      i = it->second;
    }
    PointStates& s = states_[i];
    if ((s.present & bit(dir)) != 0 && s.cost[dir] <= k) return {};
    s.cost[dir] = k;
    s.present |= bit(dir);
    queue_.push(Entry{k, p, dir, i});
    return {};
  }

  std::expected<void, Error> expand(const Entry& e) {
    const std::uint8_t code = e.dir - 1;
    auto q = moved(e.point, code, -1);
    if (!q || !inside(bounds_, *q)) return {};
    if (edge_inspections_ == cc::kPerNetEdgeInspectionLimit) return std::unexpected(Error::LimitExceeded);
    ++edge_inspections_;
    const cc::EdgeState st = edges_.at(normal_edge(*q, e.point));
    if (st.blocked) return {};
    auto overflow = step_overflow(st);
    if (!overflow) return std::unexpected(overflow.error());
    if (*q == source_) {
      if (expanded_inspections_ == cc::kPerNetExpandedInspectionLimit) return std::unexpected(Error::LimitExceeded);
      auto k = plus(e.cost, *overflow, 0);
      if (!k) return std::unexpected(k.error());
      if (auto ok = relax(*q, kNone, *k); !ok) return ok;
      ++expanded_inspections_;
      return {};
    }
    for (std::uint8_t d = 1; d <= 4; ++d) {
      if (expanded_inspections_ == cc::kPerNetExpandedInspectionLimit) return std::unexpected(Error::LimitExceeded);
      auto k = plus(e.cost, *overflow, d == e.dir ? 0 : 1);
      if (!k) return std::unexpected(k.error());
      if (auto ok = relax(*q, d, *k); !ok) return ok;
      ++expanded_inspections_;
    }
    return {};
  }

  // Forward from the source along minimal-cost states, the first direction
  // (east, north, west, south) whose state explains the cost exactly.
  std::expected<void, Error> walk(const Cost& total, cc::RouteSearchResult& r) const {
    std::vector<std::uint8_t> codes;
    r.path_points = {source_};
    DbuPointV0 p = source_;
    std::uint8_t arrived = kNone;
    Cost k = total;
    while (true) {
      bool taken = false;
      for (std::uint8_t d = 1; d <= 4 && !taken; ++d) {
        auto n = moved(p, d - 1, 1);
        if (!n || !inside(bounds_, *n)) continue;
        const cc::EdgeState st = edges_.at(normal_edge(p, *n));
        if (st.blocked) continue;
        auto it = index_.find(*n);
        if (it == index_.end()) continue;
        const PointStates& s = states_[it->second];
        if ((s.present & bit(d)) == 0) continue;
        auto overflow = step_overflow(st);
        if (!overflow) return std::unexpected(overflow.error());
        auto via = plus(s.cost[d], *overflow, arrived != kNone && arrived != d ? 1 : 0);
        if (!via) return std::unexpected(via.error());
        if (*via != k) continue;
        taken = true;
        codes.push_back(d - 1);
        r.path_points.push_back(*n);
        p = *n;
        arrived = d;
        k = s.cost[d];
      }
      if (!taken) return std::unexpected(Error::NonCanonicalMaterialization);
      if (r.path_points.size() > cc::kPerNetExpandedStateLimit) return std::unexpected(Error::LimitExceeded);
      if (p == sink_) break;
    }
    std::uint64_t bends = 0;
    for (std::size_t i = 1; i < codes.size(); ++i) bends += codes[i] != codes[i - 1] ? 1 : 0;
    if (codes.size() != total.wirelength || bends != total.bends) {
      return std::unexpected(Error::NonCanonicalMaterialization);
    }
    r.new_overflow_units = total.overflow;
    r.unit_edge_wirelength = total.wirelength;
    r.bend_count = total.bends;
    r.path_sha256 = canonical_sha256(std::span<const DbuPointV0>(r.path_points));
    r.canonical_tie_key_sha256 = cc::tie_key_sha256(codes);
    r.routed = true;
    return {};
  }

  const DbuRectV0& bounds_;
  DbuPointV0 source_;
  DbuPointV0 sink_;
  const cc::EdgeStates& edges_;
  std::unordered_map<DbuPointV0, std::uint32_t, PointHash, PointEq> index_;
  std::vector<PointStates> states_;
  std::priority_queue<Entry, std::vector<Entry>, EntryAfter> queue_;
  std::uint64_t node_visits_ = 0;
  std::uint64_t edge_inspections_ = 0;
  std::uint64_t expanded_states_ = 0;
  std::uint64_t expanded_inspections_ = 0;
};

bool valid_capacity(std::uint64_t c) { return c >= cc::kMinEdgeCapacity && c <= cc::kMaxEdgeCapacity; }

std::uint64_t capacity_in(const EdgeMap& overrides, const UnitEdge& e, std::uint64_t default_capacity) {
  auto it = overrides.find(e);
  return it == overrides.end() ? default_capacity : it->second;
}

std::string semantic_request_identity(const PhysicalMultiNetCongestionCostRouteV0& doc, const DbuRectV0& bounds,
                                      std::uint64_t default_capacity) {
  quor_json::HashSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    w.begin_object();
    w.key("grid_bounds");
    quor_json::write(w, bounds);
    w.key("normalized_fixed_blocked_unit_edges");
    quor_json::write(w, doc.normalized_fixed_blocked_unit_edges);
    w.key("normalized_edge_capacity_overrides");
    quor_json::write(w, doc.normalized_edge_capacity_overrides);
    w.key("normalized_nets");
    quor_json::write(w, doc.normalized_nets);
    w.key("default_edge_capacity");
    w.u64(default_capacity);
    w.key("objective_order");
    w.string(kCongestionCostObjectiveOrder);
    w.key("canonical_tie_policy");
    w.string(kCongestionCostTiePolicy);
    w.end_object();
    w.flush();
  }
  return sink.finish_hex();
}

// What the pass hands to the document.
struct PassOutcome {
  bool routing_succeeded = false;
  std::vector<PhysicalMultiNetCongestionCostRouteNetResultV0> routes;
  EdgeMap occupancy;
  std::optional<std::string> first_unroutable_net_id;
  std::uint64_t route_attempt_count = 0;
  std::uint64_t provisional_edge_count = 0;
  mn::Effort effort;
  std::uint64_t overflow = 0;
  std::uint64_t wirelength = 0;
  std::uint64_t bends = 0;
};

std::expected<void, Error> add_to(std::uint64_t& sum, std::uint64_t v) {
  auto r = mn::add(sum, v);
  if (!r) return std::unexpected(r.error());
  sum = *r;
  return {};
}

std::expected<void, Error> add_effort(mn::Effort& effort, const cc::RouteSearchResult& r) {
  if (auto ok = add_to(effort.node_visits, r.node_visit_count); !ok) return ok;
  if (auto ok = add_to(effort.edge_inspections, r.edge_inspection_count); !ok) return ok;
  if (auto ok = add_to(effort.expanded_states, r.expanded_state_count); !ok) return ok;
  if (auto ok = add_to(effort.expanded_inspections, r.expanded_inspection_count); !ok) return ok;
  if (effort.node_visits > mn::kAggregateNodeVisitLimit || effort.edge_inspections > mn::kAggregateEdgeInspectionLimit ||
      effort.expanded_states > mn::kAggregateExpandedStateLimit ||
      effort.expanded_inspections > mn::kAggregateExpandedInspectionLimit) {
    return std::unexpected(Error::LimitExceeded);
  }
  return {};
}

std::expected<PassOutcome, Error> route_pass(const PhysicalMultiNetCongestionCostRouteV0& doc, const DbuRectV0& bounds,
                                             const EdgeMap& overrides, std::uint64_t default_capacity) {
  cc::EdgeStates edges(default_capacity);
  for (const UnitEdge& e : doc.normalized_fixed_blocked_unit_edges) edges.block(e);
  for (const auto& [e, c] : overrides) edges.set_capacity(e, c);
  const std::uint64_t fixed_and_overrides = doc.normalized_fixed_blocked_unit_edges.size() + overrides.size();
  PassOutcome out;
  for (const Net& net : doc.normalized_nets) {
    if (fixed_and_overrides + out.occupancy.size() > mn::kTrackedUnitEdgeLimit) {
      return std::unexpected(Error::LimitExceeded);
    }
    std::string search_sha256 = cc::route_search_sha256(bounds, net, doc.normalized_fixed_blocked_unit_edges,
                                                        doc.normalized_edge_capacity_overrides, out.occupancy,
                                                        overrides, default_capacity);
    auto found = cc::search_route(bounds, net.source, net.sink, edges);
    if (!found) return std::unexpected(found.error());
    if (auto ok = add_effort(out.effort, *found); !ok) return std::unexpected(ok.error());
    ++out.route_attempt_count;
    if (!found->routed) {
      out.first_unroutable_net_id = net.net_id;
      out.provisional_edge_count = out.occupancy.size();
      return out;
    }
    // Commit: distinct edges, none blocked, the overflow the search counted.
    auto path_edges = mn::path_unit_edges(found->path_points);
    if (!path_edges) return std::unexpected(Error::NonCanonicalMaterialization);
    std::uint64_t added = 0;
    for (std::size_t i = 1; i < found->path_points.size(); ++i) {
      const UnitEdge e = normal_edge(found->path_points[i - 1], found->path_points[i]);
      const cc::EdgeState st = edges.at(e);
      if (st.blocked) return std::unexpected(Error::NonCanonicalMaterialization);
      if (st.occupancy >= edges.capacity_of(st)) {
        if (auto ok = add_to(added, 1); !ok) return std::unexpected(ok.error());
      }
      if (!edges.occupy(e)) return std::unexpected(Error::ArithmeticOverflow);
      std::uint64_t& count = out.occupancy[e];
      if (auto ok = add_to(count, 1); !ok) return std::unexpected(ok.error());
    }
    if (added != found->new_overflow_units) return std::unexpected(Error::NonCanonicalMaterialization);
    if (fixed_and_overrides + out.occupancy.size() > mn::kTrackedUnitEdgeLimit) {
      return std::unexpected(Error::LimitExceeded);
    }
    if (auto ok = add_to(out.overflow, added); !ok) return std::unexpected(ok.error());
    if (auto ok = add_to(out.wirelength, found->unit_edge_wirelength); !ok) return std::unexpected(ok.error());
    if (auto ok = add_to(out.bends, found->bend_count); !ok) return std::unexpected(ok.error());
    out.routes.push_back({net.net_id, net.source, net.sink, std::move(found->path_points), added,
                          found->unit_edge_wirelength, found->bend_count, std::move(found->path_sha256),
                          std::move(found->canonical_tie_key_sha256), std::move(search_sha256)});
  }
  out.routing_succeeded = true;
  out.provisional_edge_count = out.occupancy.size();
  return out;
}

}  // namespace

namespace congestion_cost {

std::size_t EdgeStates::KeyHash::operator()(const Key& k) const noexcept {
  std::uint64_t h = PointHash{}(DbuPointV0{k.x, k.y});
  return static_cast<std::size_t>(h * 2 + (k.horizontal ? 1 : 0));
}

bool EdgeStates::occupy(const UnitEdge& normal) {
  EdgeState& s = map_[key(normal)];
  if (s.occupancy == UINT64_MAX) return false;
  ++s.occupancy;
  return true;
}

std::expected<RouteSearchResult, Error> search_route(const DbuRectV0& bounds, const DbuPointV0& source,
                                                     const DbuPointV0& sink, const EdgeStates& edges) {
  return Search(bounds, source, sink, edges).run();
}

std::string tie_key_sha256(std::span<const std::uint8_t> codes) {
  quor_json::HashSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    w.begin_array();
    for (std::uint8_t c : codes) w.u64(c);
    w.end_array();
    w.flush();
  }
  return sink.finish_hex();
}

std::string route_search_sha256(const DbuRectV0& bounds, const Net& net, std::span<const UnitEdge> fixed,
                                std::span<const Override> overrides, const EdgeMap& prior_occupancy,
                                const EdgeMap& capacity_overrides, std::uint64_t default_capacity) {
  quor_json::HashSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    w.begin_object();
    w.key("grid_bounds");
    quor_json::write(w, bounds);
    w.key("net");
    quor_json::write(w, net);
    w.key("normalized_fixed_blocked_unit_edges");
    w.begin_array();
    for (const UnitEdge& e : fixed) quor_json::write(w, e);
    w.end_array();
    w.key("normalized_edge_capacity_overrides");
    w.begin_array();
    for (const Override& o : overrides) quor_json::write(w, o);
    w.end_array();
    w.key("prior_edge_occupancy");
    w.begin_array();
    for (const auto& [e, count] : prior_occupancy) {
      quor_json::write(w, Occupancy{e.start, e.end, count, capacity_in(capacity_overrides, e, default_capacity)});
    }
    w.end_array();
    w.key("default_edge_capacity");
    w.u64(default_capacity);
    w.key("objective_order");
    w.string(kCongestionCostObjectiveOrder);
    w.key("canonical_tie_policy");
    w.string(kCongestionCostTiePolicy);
    w.end_object();
    w.flush();
  }
  return sink.finish_hex();
}

std::vector<Overflow> overflow_of(const std::vector<Occupancy>& occupancy) {
  std::vector<Overflow> out;
  out.reserve(occupancy.size());
  for (const Occupancy& o : occupancy) {
    out.push_back({o.start, o.end, o.occupancy, o.capacity, o.occupancy > o.capacity ? o.occupancy - o.capacity : 0});
  }
  return out;
}

}  // namespace congestion_cost

std::expected<PhysicalMultiNetCongestionCostRouteV0, Error> PhysicalMultiNetCongestionCostRouteV0::derive(
    PhysicalMultiNetCongestionCostRouteInputV0 input) {
  // Admission and normalisation, each rule in its fixed order.
  if (input.nets.empty() || !valid_capacity(input.default_edge_capacity)) return std::unexpected(Error::InvalidContract);
  if (input.nets.size() > mn::kNetLimit) return std::unexpected(Error::LimitExceeded);
  PhysicalMultiNetCongestionCostRouteV0 doc;
  doc.requested_input_sha256 = quor_json::content_sha256(input);
  doc.normalized_nets = mn::sorted_by_net_id(input.nets);
  const DbuRectV0 bounds = input.grid_bounds;
  if (!mn::sorted_nets_in_contract(std::span<const Net>(doc.normalized_nets), bounds, true)) {
    return std::unexpected(Error::InvalidContract);
  }
  auto fixed = normalize_blocked_edges(bounds, input.fixed_blocked_unit_edges);
  if (!fixed) return std::unexpected(fixed.error());
  doc.normalized_fixed_blocked_unit_edges = fixed->edges();
  doc.normalized_fixed_blocked_unit_edges_sha256 =
      canonical_sha256(std::span<const UnitEdge>(doc.normalized_fixed_blocked_unit_edges));
  auto combined = mn::add(fixed->size(), input.edge_capacity_overrides.size());
  if (!combined) return std::unexpected(combined.error());
  if (*combined > mn::kTrackedUnitEdgeLimit) return std::unexpected(Error::LimitExceeded);
  for (const Override& o : input.edge_capacity_overrides) {
    if (!valid_capacity(o.capacity)) return std::unexpected(Error::InvalidContract);
  }
  std::vector<UnitEdge> override_edges;
  override_edges.reserve(input.edge_capacity_overrides.size());
  for (const Override& o : input.edge_capacity_overrides) override_edges.push_back({o.start, o.end});
  if (auto ok = normalize_blocked_edges(bounds, override_edges); !ok) return std::unexpected(ok.error());
  EdgeMap overrides;
  for (const Override& o : input.edge_capacity_overrides) {
    const UnitEdge e = normal_edge(o.start, o.end);
    if (fixed->contains(e)) return std::unexpected(Error::InvalidContract);
    overrides.emplace(e, o.capacity);
  }
  doc.normalized_edge_capacity_overrides.reserve(overrides.size());
  for (const auto& [e, c] : overrides) doc.normalized_edge_capacity_overrides.push_back({e.start, e.end, c});
  doc.normalized_edge_capacity_overrides_sha256 = quor_json::content_sha256(doc.normalized_edge_capacity_overrides);
  doc.semantic_request_sha256 = semantic_request_identity(doc, bounds, input.default_edge_capacity);

  auto outcome = route_pass(doc, bounds, overrides, input.default_edge_capacity);
  if (!outcome) return std::unexpected(outcome.error());
  PassOutcome& o = *outcome;

  // The atomic result: on failure only the counts and provisional sums stay.
  doc.routing_succeeded = o.routing_succeeded;
  doc.atomic_route_set_materialized = o.routing_succeeded;
  doc.first_unroutable_net_id = std::move(o.first_unroutable_net_id);
  doc.route_attempt_count = o.route_attempt_count;
  doc.provisional_route_count_before_failure = o.routes.size();
  doc.provisional_edge_occupancy_count_before_failure = o.provisional_edge_count;
  doc.provisional_total_overflow_units_before_failure = o.overflow;
  doc.provisional_total_unit_edge_wirelength_before_failure = o.wirelength;
  doc.provisional_total_bend_count_before_failure = o.bends;
  if (o.routing_succeeded) {
    doc.routes = std::move(o.routes);
    doc.edge_occupancy.reserve(o.occupancy.size());
    for (const auto& [e, count] : o.occupancy) {
      doc.edge_occupancy.push_back({e.start, e.end, count, capacity_in(overrides, e, input.default_edge_capacity)});
    }
    doc.total_overflow_units = o.overflow;
    doc.total_unit_edge_wirelength = o.wirelength;
    doc.total_bend_count = o.bends;
  }
  doc.routes_sha256 = quor_json::content_sha256(doc.routes);
  doc.edge_occupancy_sha256 = quor_json::content_sha256(doc.edge_occupancy);
  doc.edge_overflow = cc::overflow_of(doc.edge_occupancy);
  std::uint64_t overflow_sum = 0;
  for (const Overflow& r : doc.edge_overflow) {
    if (auto ok = add_to(overflow_sum, r.overflow_units); !ok) return std::unexpected(ok.error());
    if (r.overflow_units > 0) ++doc.overflowing_edge_count;
    if (r.overflow_units > doc.max_overflow_units) {
      doc.max_overflow_units = r.overflow_units;
      doc.max_overflow_unit_edge = UnitEdge{r.start, r.end};
    }
  }
  if (overflow_sum != doc.total_overflow_units) return std::unexpected(Error::NonCanonicalMaterialization);
  doc.edge_overflow_sha256 = quor_json::content_sha256(doc.edge_overflow);
  doc.atomic_route_count = doc.routes.size();
  doc.atomic_edge_occupancy_count = doc.edge_occupancy.size();
  doc.aggregate_node_visit_count = o.effort.node_visits;
  doc.aggregate_edge_inspection_count = o.effort.edge_inspections;
  doc.aggregate_expanded_state_count = o.effort.expanded_states;
  doc.aggregate_expanded_inspection_count = o.effort.expanded_inspections;

  doc.schema = kMultiNetCongestionCostRouteSchema;
  doc.algorithm_id = "reverse_expanded_state_lexicographic_dijkstra_one_pass_greedy";
  doc.algorithm_version = "0";
  doc.neighbor_order = kNeighborOrder;
  doc.objective_order = kCongestionCostObjectiveOrder;
  doc.canonical_tie_policy = kCongestionCostTiePolicy;
  doc.execution_scope = "local_bounded_atomic_one_pass_greedy_multi_net_congestion_cost_route";
  doc.route_search_performed = true;
  doc.default_edge_capacity = input.default_edge_capacity;
  doc.requested_input = std::move(input);
  doc.net_limit = mn::kNetLimit;
  doc.fixed_blocked_unit_edge_limit = mn::kTrackedUnitEdgeLimit;
  doc.committed_unit_edge_limit = mn::kTrackedUnitEdgeLimit;
  doc.combined_fixed_override_tracked_unit_edge_limit = mn::kTrackedUnitEdgeLimit;
  doc.per_net_node_visit_limit = cc::kPerNetNodeVisitLimit;
  doc.per_net_edge_inspection_limit = cc::kPerNetEdgeInspectionLimit;
  doc.per_net_expanded_state_limit = cc::kPerNetExpandedStateLimit;
  doc.per_net_expanded_inspection_limit = cc::kPerNetExpandedInspectionLimit;
  doc.aggregate_node_visit_limit = mn::kAggregateNodeVisitLimit;
  doc.aggregate_edge_inspection_limit = mn::kAggregateEdgeInspectionLimit;
  doc.aggregate_expanded_state_limit = mn::kAggregateExpandedStateLimit;
  doc.aggregate_expanded_inspection_limit = mn::kAggregateExpandedInspectionLimit;
  doc.authority = {};
  doc.authority.overflow_authority = true;
  doc.authority.per_edge_variable_capacity_authority = true;
  doc.authority.local_incremental_congestion_cost_authority = true;
  doc.authority.non_uniform_capacity_authority = true;
  return doc;
}

std::expected<void, Error> PhysicalMultiNetCongestionCostRouteV0::validate() const { return detail::validate_by_rederivation(*this); }

std::expected<std::string, Error> PhysicalMultiNetCongestionCostRouteV0::canonical_json_bytes() const {
  return detail::validated_compact_bytes(*this);
}

quor_json::Result<PhysicalMultiNetCongestionCostRouteV0> read_multi_net_congestion_cost_route_json_value(
    const quor_json::Value& value) {
  return quor_json::read_value<PhysicalMultiNetCongestionCostRouteV0>(value);
}

std::expected<HandlerDocument, HandlerFailure> run_multi_net_congestion_cost_route_cli(quor_base::ByteView input) {
  auto request = read_handler_input<PhysicalMultiNetCongestionCostRouteInputV0>(input);
  if (!request) return std::unexpected(request.error());
  auto doc = PhysicalMultiNetCongestionCostRouteV0::derive(std::move(*request));
  if (!doc) return std::unexpected(handler_failure(doc.error()));
  auto bytes = doc->canonical_json_bytes();
  if (!bytes) return std::unexpected(handler_failure(bytes.error()));
  return HandlerDocument{std::move(*bytes), doc->routing_succeeded};
}

}  // namespace quor_physical_local_runner
