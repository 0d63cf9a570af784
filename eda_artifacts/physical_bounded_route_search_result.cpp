// The bounded route search result: its own rules in their fixed order, and
// the replay of every witness on the track lattice of its inputs.
#include "eda_artifacts/physical_bounded_route_search_result.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "eda_artifacts/content_identity.hpp"
#include "eda_artifacts/detail/physical_rules.hpp"

namespace quor_eda_artifacts::physical_bounded_route_search_result {

namespace {

using Error = PhysicalBoundedRouteSearchResultError;
using Kind = PhysicalBoundedRouteSearchResultErrorKind;
using Doc = PhysicalSyntheticBoundedRouteSearchResultV0;
using State = PhysicalSyntheticRouteSearchStateV0;
using Witness = PhysicalSyntheticRouteConnectionWitnessV0;
using Domain = PhysicalSyntheticRouteSearchTerminalDomainV0;
using TrackGraph = PhysicalSyntheticRouteDemandTrackGraphV0;
using Pattern = PhysicalQualifiedRoutingTrackPatternV0;
using layout_ir::RoutingDirectionV0;
namespace tr = route_search_transition;
using i128 = __int128;

constexpr std::uint64_t kMaxExpandedStates = std::uint64_t{1} << 20;
constexpr std::size_t kMaxPathStates = (std::size_t{1} << 20) + 1;
constexpr std::uint16_t kMaxLayerOrdinal = 255;
constexpr std::uint32_t kMaxTrackOrdinal = (std::uint32_t{1} << 20) - 1;
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

std::unexpected<Error> fail(Kind kind, std::string_view text = {}) {
  return std::unexpected(Error{kind, std::string(text), std::nullopt, std::nullopt, std::nullopt});
}
std::unexpected<Error> fail_problem(PhysicalRouteSearchProblemError e) {
  return std::unexpected(Error{Kind::SearchProblem, {}, std::move(e), std::nullopt, std::nullopt});
}
std::unexpected<Error> fail_policy(PhysicalRouteSearchPolicyError e) {
  return std::unexpected(Error{Kind::SearchPolicy, {}, std::nullopt, std::move(e), std::nullopt});
}
std::unexpected<Error> fail_graph(PhysicalRouteDemandTrackGraphError e) {
  return std::unexpected(Error{Kind::TrackGraph, {}, std::nullopt, std::nullopt, std::move(e)});
}

bool is_text(std::string_view s) { return layout_ir::is_layout_identifier(s); }

// The pattern at position `ordinal`, when it carries that ordinal.
const Pattern* pattern_at(const TrackGraph& g, std::uint16_t ordinal) {
  if (ordinal >= g.track_patterns.size()) return nullptr;
  const Pattern& p = g.track_patterns[ordinal];
  return p.layer_ordinal == ordinal ? &p : nullptr;
}

SearchResultResult<const Pattern*> state_pattern(const TrackGraph& g, const State& s) {
  const Pattern* p = pattern_at(g, s.layer_ordinal);
  if (p == nullptr) return fail(Kind::StateOutsideTrackGraph);
  return p;
}

// origin + k * pitch, exactly; above the 64-bit range is an overflow.
SearchResultResult<std::int64_t> track_coordinate(const Pattern& p, std::uint64_t k) {
  const i128 v = static_cast<i128>(p.origin_dbu) + static_cast<i128>(k) * static_cast<i128>(p.pitch_dbu);
  if (v > kInt64Max || v < std::numeric_limits<std::int64_t>::min()) return fail(Kind::ArithmeticOverflow);
  return static_cast<std::int64_t>(v);
}

SearchResultResult<layout_ir::DbuPointV0> point_on(const Pattern& p, const State& s) {
  auto across = track_coordinate(p, s.track_ordinal);
  if (!across) return std::unexpected(std::move(across.error()));
  if (p.preferred_direction == RoutingDirectionV0::Horizontal) return layout_ir::DbuPointV0{s.along_coordinate_dbu, *across};
  return layout_ir::DbuPointV0{*across, s.along_coordinate_dbu};
}

SearchResultResult<std::uint32_t> domain_track_end(const Domain& d) {
  const std::uint64_t end = std::uint64_t{d.first_track_ordinal} + d.track_count;
  if (end > std::numeric_limits<std::uint32_t>::max()) return fail(Kind::ArithmeticOverflow);
  return static_cast<std::uint32_t>(end);
}

std::strong_ordering compare_keys(const Witness& a, const Witness& b) {
  if (auto c = a.logic_net <=> b.logic_net; c != 0) return c;
  return physical_net_demand::compare_endpoints(a.sink, b.sink);
}

SearchResultResult<void> validate_path(const PhysicalSyntheticRouteSearchPathV0& path) {
  const auto& states = path.states;
  if (states.empty() || states.size() > kMaxPathStates || path.transitions.size() + 1 != states.size()) {
    return fail(Kind::InvalidPath);
  }
  for (const auto& s : states) {
    if (!is_text(s.layer_id)) return fail(Kind::InvalidIdentifier, "path.states.layer_id");
    if (s.layer_ordinal > kMaxLayerOrdinal || s.track_ordinal > kMaxTrackOrdinal ||
        !detail::within_bound(s.along_coordinate_dbu)) {
      return fail(Kind::InvalidPath);
    }
  }
  std::uint64_t wire = 0;
  std::uint64_t vias = 0;
  for (std::size_t i = 0; i < path.transitions.size(); ++i) {
    const State& a = states[i];
    const State& b = states[i + 1];
    const auto& t = path.transitions[i];
    if (t.index() <= 1) {
      const std::uint64_t length = t.index() == 0 ? std::get<tr::WireNegative>(t).length_dbu
                                                  : std::get<tr::WirePositive>(t).length_dbu;
      const bool same_track =
          a.layer_id == b.layer_id && a.layer_ordinal == b.layer_ordinal && a.track_ordinal == b.track_ordinal;
      // Both coordinates lie within 10^15, so the difference is exact.
      const std::int64_t delta = b.along_coordinate_dbu - a.along_coordinate_dbu;
      const bool forward = t.index() == 1 ? delta > 0 : delta < 0;
      const std::uint64_t span = delta < 0 ? static_cast<std::uint64_t>(-delta) : static_cast<std::uint64_t>(delta);
      if (!same_track || !forward || span != length) return fail(Kind::InvalidPath);
      if (wire > std::numeric_limits<std::uint64_t>::max() - length) return fail(Kind::ArithmeticOverflow);
      wire += length;
    } else {
      const bool down = t.index() == 2;
      const std::string& rule = down ? std::get<tr::ViaLower>(t).via_rule_id : std::get<tr::ViaUpper>(t).via_rule_id;
      if (!is_text(rule)) return fail(Kind::InvalidIdentifier, "path.transitions.via_rule_id");
      const bool ok = down ? (a.layer_ordinal != 0 && b.layer_ordinal + 1 == a.layer_ordinal)
                           : (a.layer_ordinal != 65535 && b.layer_ordinal == a.layer_ordinal + 1);
      if (!ok) return fail(Kind::InvalidPath);
      ++vias;
    }
  }
  if (path.transitions.size() > std::numeric_limits<std::uint32_t>::max()) return fail(Kind::ArithmeticOverflow);
  if (path.wire_length_dbu != wire || path.via_count != vias || path.hop_count != path.transitions.size()) {
    return fail(Kind::InvalidPath);
  }
  return {};
}

SearchResultResult<bool> point_blocked(const BlockageIndex& blockages, const TrackGraph& g, const State& s) {
  auto p = state_pattern(g, s);
  if (!p) return std::unexpected(std::move(p.error()));
  auto pt = point_on(**p, s);
  if (!pt) return std::unexpected(std::move(pt.error()));
  return blockages.meets(pt->x, pt->y, pt->x, pt->y);
}

SearchResultResult<bool> wire_blocked(const BlockageIndex& blockages, const TrackGraph& g, const State& a,
                                      const State& b) {
  auto pa = state_pattern(g, a);
  if (!pa) return std::unexpected(std::move(pa.error()));
  auto ta = point_on(**pa, a);
  if (!ta) return std::unexpected(std::move(ta.error()));
  auto pb = state_pattern(g, b);
  if (!pb) return std::unexpected(std::move(pb.error()));
  auto tb = point_on(**pb, b);
  if (!tb) return std::unexpected(std::move(tb.error()));
  if (ta->y == tb->y) return blockages.meets(std::min(ta->x, tb->x), ta->y, std::max(ta->x, tb->x), ta->y);
  if (ta->x == tb->x) return blockages.meets(ta->x, std::min(ta->y, tb->y), ta->x, std::max(ta->y, tb->y));
  return false;
}

SearchResultResult<void> validate_connection_against_inputs(const Witness& w, const Domain& driver, const Domain& sink,
                                                            const BlockageIndex& blockages, const TrackGraph& g) {
  const auto& s = w.path.states;
  const auto& t = w.path.transitions;
  if (s.size() > w.expanded_states) return fail(Kind::InvalidExpandedStates);
  for (const auto& state : s) {
    const Pattern* p = pattern_at(g, state.layer_ordinal);
    if (p == nullptr || p->layer_id != state.layer_id || state.track_ordinal >= p->count) {
      return fail(Kind::StateOutsideTrackGraph);
    }
    if (auto c = track_coordinate(*p, state.track_ordinal); !c) return std::unexpected(std::move(c.error()));
  }
  auto driver_end = domain_track_end(driver);
  if (!driver_end) return std::unexpected(std::move(driver_end.error()));
  const State& first = s.front();
  if (first.layer_id != driver.layer_id || first.layer_ordinal != driver.layer_ordinal ||
      first.track_ordinal < driver.first_track_ordinal || first.track_ordinal >= *driver_end ||
      (first.along_coordinate_dbu != driver.along_track_min_dbu &&
       first.along_coordinate_dbu != driver.along_track_max_dbu)) {
    return fail(Kind::InvalidPathStart);
  }
  auto start_blocked = point_blocked(blockages, g, first);
  if (!start_blocked) return std::unexpected(std::move(start_blocked.error()));
  if (*start_blocked) return fail(Kind::InvalidPathStart);
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto inside = state_in_terminal_domain(s[i], sink);
    if (!inside) return std::unexpected(std::move(inside.error()));
    if (*inside != (i + 1 == s.size())) return fail(Kind::InvalidPathEnd);
  }
  for (std::size_t i = 0; i < t.size(); ++i) {
    const State& a = s[i];
    const State& b = s[i + 1];
    if (t[i].index() <= 1) {
      auto events = wire_event_coordinates(g, a, sink);
      if (!events) return std::unexpected(std::move(events.error()));
      const auto& target = t[i].index() == 0 ? events->lower : events->upper;
      if (!target || *target != b.along_coordinate_dbu) return fail(Kind::InvalidWireStep);
      auto blocked = wire_blocked(blockages, g, a, b);
      if (!blocked) return std::unexpected(std::move(blocked.error()));
      if (*blocked) return fail(Kind::BlockedStep);
    } else {
      const bool down = t[i].index() == 2;
      const std::string& rule =
          down ? std::get<tr::ViaLower>(t[i]).via_rule_id : std::get<tr::ViaUpper>(t[i]).via_rule_id;
      if (auto v = validate_via_transition(blockages, g, a, b, rule, down); !v) return v;
    }
  }
  return {};
}

bool domain_on_graph(const TrackGraph& g, const Domain& d) {
  const Pattern* p = pattern_at(g, d.layer_ordinal);
  if (p == nullptr || p->layer_id != d.layer_id) return false;
  const std::uint64_t end = std::uint64_t{d.first_track_ordinal} + d.track_count;
  return end <= std::numeric_limits<std::uint32_t>::max() && end <= p->count;
}

}  // namespace

SearchResultResult<void> validate_via_transition(const BlockageIndex& blockages, const TrackGraph& g, const State& a,
                                                 const State& b, std::string_view rule, bool downward) {
  const physical_route_demand::PhysicalSyntheticTrackGraphViaEdgeV0* edge = nullptr;
  for (const auto& e : g.via_edges) {
    if ((downward ? e.upper_layer_ordinal : e.lower_layer_ordinal) == a.layer_ordinal) {
      edge = &e;
      break;
    }
  }
  if (edge == nullptr || edge->via_rule_id != rule) return fail(Kind::InvalidViaStep);
  const Pattern* from = pattern_at(g, a.layer_ordinal);
  const Pattern* to = pattern_at(g, downward ? edge->lower_layer_ordinal : edge->upper_layer_ordinal);
  if (from == nullptr || to == nullptr) return fail(Kind::StateOutsideTrackGraph);
  if (from->preferred_direction == to->preferred_direction) return fail(Kind::InvalidViaStep);
  const i128 d = static_cast<i128>(a.along_coordinate_dbu) - to->origin_dbu;
  const i128 pitch = static_cast<i128>(to->pitch_dbu);
  if (d < 0 || pitch == 0 || d % pitch != 0 || d / pitch >= to->count) return fail(Kind::InvalidViaStep);
  const auto k = static_cast<std::uint32_t>(d / pitch);
  auto m = track_coordinate(*from, a.track_ordinal);
  if (!m) return std::unexpected(std::move(m.error()));
  if (b.layer_ordinal != to->layer_ordinal || b.track_ordinal != k || b.along_coordinate_dbu != *m) {
    return fail(Kind::InvalidViaStep);
  }
  auto blocked = point_blocked(blockages, g, b);
  if (!blocked) return std::unexpected(std::move(blocked.error()));
  if (*blocked) return fail(Kind::BlockedStep);
  return {};
}

std::strong_ordering compare_states(const State& a, const State& b) {
  if (auto c = a.layer_id.compare(b.layer_id); c != 0) {
    return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  if (auto c = a.layer_ordinal <=> b.layer_ordinal; c != 0) return c;
  if (auto c = a.track_ordinal <=> b.track_ordinal; c != 0) return c;
  return a.along_coordinate_dbu <=> b.along_coordinate_dbu;
}

std::string Error::message() const {
  std::string out(quor_base::enum_name(kind));
  if (search_problem) return out + "(" + search_problem->message() + ")";
  if (search_policy) return out + "(" + search_policy->message() + ")";
  if (track_graph) return out + "(" + track_graph->message() + ")";
  if (!text.empty()) out += "(" + text + ")";
  return out;
}

BlockageIndex::BlockageIndex(const std::vector<layout_ir::LayoutBlockageV0>& blockages) {
  rects_.reserve(blockages.size());
  for (const auto& b : blockages) rects_.push_back(b.bounds);
  if (!rects_.empty()) {
    nodes_.reserve(2 * rects_.size());
    build(0, static_cast<std::uint32_t>(rects_.size()), 0);
  }
}

// A node over rects_[begin, end): a leaf of at most four (or at the depth
// bound, which median splits never reach), else two halves split at the
// median centre along the box's longer side.
std::uint32_t BlockageIndex::build(std::uint32_t begin, std::uint32_t end, std::uint32_t depth) {
  layout_ir::DbuRectV0 box = rects_[begin];
  for (std::uint32_t i = begin + 1; i < end; ++i) {
    const auto& r = rects_[i];
    box = {std::min(box.x_min, r.x_min), std::min(box.y_min, r.y_min), std::max(box.x_max, r.x_max),
           std::max(box.y_max, r.y_max)};
  }
  const auto at = static_cast<std::uint32_t>(nodes_.size());
  nodes_.push_back({box, begin, end - begin, true});
  if (end - begin <= 4 || depth >= kMaxDepth) return at;
  const bool by_x = static_cast<i128>(box.x_max) - box.x_min >= static_cast<i128>(box.y_max) - box.y_min;
  const std::uint32_t mid = begin + (end - begin) / 2;
  std::nth_element(rects_.begin() + begin, rects_.begin() + mid, rects_.begin() + end,
                   [by_x](const layout_ir::DbuRectV0& a, const layout_ir::DbuRectV0& b) {
                     return by_x ? static_cast<i128>(a.x_min) + a.x_max < static_cast<i128>(b.x_min) + b.x_max
                                 : static_cast<i128>(a.y_min) + a.y_max < static_cast<i128>(b.y_min) + b.y_max;
                   });
  const std::uint32_t left = build(begin, mid, depth + 1);
  const std::uint32_t right = build(mid, end, depth + 1);
  nodes_[at] = {box, left, right, false};
  return at;
}

bool BlockageIndex::meets(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) const {
  if (nodes_.empty()) return false;
  auto touches = [&](const layout_ir::DbuRectV0& r) {
    return r.x_min <= x1 && x0 <= r.x_max && r.y_min <= y1 && y0 <= r.y_max;
  };
  // Depth-first; the stack holds at most one pending sibling per level.
  std::array<std::uint32_t, kMaxDepth + 2> stack{};
  std::size_t top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Node& n = nodes_[stack[--top]];
    if (!touches(n.box)) continue;
    if (n.leaf) {
      for (std::uint32_t i = n.a; i < n.a + n.b; ++i) {
        if (touches(rects_[i])) return true;
      }
      continue;
    }
    stack[top++] = n.b;
    stack[top++] = n.a;
  }
  return false;
}

SearchResultResult<layout_ir::DbuPointV0> track_point(const TrackGraph& g, const State& s) {
  auto p = state_pattern(g, s);
  if (!p) return std::unexpected(std::move(p.error()));
  return point_on(**p, s);
}

SearchResultResult<void> validate_endpoint(const PhysicalSyntheticNetDemandEndpointV0& endpoint) {
  const auto* t = std::get_if<physical_net_demand::net_demand_endpoint::TopPort>(&endpoint);
  if (t != nullptr && !is_text(t->port_name)) return fail(Kind::InvalidIdentifier, "connection.sink.port_name");
  return {};
}

SearchResultResult<bool> state_in_terminal_domain(const State& s, const Domain& d) {
  auto end = domain_track_end(d);
  if (!end) return std::unexpected(std::move(end.error()));
  return s.layer_id == d.layer_id && s.layer_ordinal == d.layer_ordinal && d.first_track_ordinal <= s.track_ordinal &&
         s.track_ordinal < *end && d.along_track_min_dbu <= s.along_coordinate_dbu &&
         s.along_coordinate_dbu <= d.along_track_max_dbu;
}

SearchResultResult<WireEvents> wire_event_coordinates(const TrackGraph& g, const State& a, const Domain& sink) {
  const Pattern* p = pattern_at(g, a.layer_ordinal);
  if (p == nullptr) return fail(Kind::StateOutsideTrackGraph);
  auto sink_end = domain_track_end(sink);
  if (!sink_end) return std::unexpected(std::move(sink_end.error()));
  WireEvents out;
  const std::int64_t v = a.along_coordinate_dbu;
  if (a.layer_ordinal == sink.layer_ordinal && sink.first_track_ordinal <= a.track_ordinal &&
      a.track_ordinal < *sink_end) {
    if (v < sink.along_track_min_dbu) out.upper = sink.along_track_min_dbu;
    if (v > sink.along_track_max_dbu) out.lower = sink.along_track_max_dbu;
  }
  for (const auto& e : g.via_edges) {
    std::uint16_t other = 0;
    if (e.lower_layer_ordinal == a.layer_ordinal) {
      other = e.upper_layer_ordinal;
    } else if (e.upper_layer_ordinal == a.layer_ordinal) {
      other = e.lower_layer_ordinal;
    } else {
      continue;
    }
    const Pattern* q = pattern_at(g, other);
    if (q == nullptr) return fail(Kind::StateOutsideTrackGraph);
    if (q->preferred_direction == p->preferred_direction || q->count == 0 || q->pitch_dbu == 0) continue;
    const i128 o = q->origin_dbu;
    const i128 pitch = static_cast<i128>(q->pitch_dbu);
    const i128 n = q->count;
    auto coordinate = [&](i128 k) -> SearchResultResult<std::int64_t> {
      const i128 c = o + k * pitch;
      if (c > kInt64Max) return fail(Kind::ArithmeticOverflow);
      return static_cast<std::int64_t>(c);
    };
    if (v > o) {
      auto below = coordinate(std::min<i128>((v - o - 1) / pitch, n - 1));
      if (!below) return std::unexpected(std::move(below.error()));
      if (!out.lower || *below > *out.lower) out.lower = *below;
    }
    const i128 k = v < o ? 0 : (v - o) / pitch + 1;
    if (k < n) {
      auto above = coordinate(k);
      if (!above) return std::unexpected(std::move(above.error()));
      if (!out.upper || *above < *out.upper) out.upper = *above;
    }
  }
  return out;
}

quor_json::Result<Doc> Doc::read_json(quor_base::ByteView bytes) { return quor_json::read<Doc>(bytes); }
void Doc::write_json(quor_json::Sink& sink) const { quor_json::write_canonical(*this, sink); }
std::string Doc::write_json() const { return quor_json::to_compact(*this); }

SearchResultResult<void> Doc::validate() const {
  if (schema != kBoundedRouteSearchResultSchemaV0) return fail(Kind::SchemaMismatch, schema);
  if (!is_text(producer.id)) return fail(Kind::InvalidIdentifier, "producer.id");
  if (!is_text(producer.version)) return fail(Kind::InvalidIdentifier, "producer.version");
  if (!is_text(producer.algorithm_id)) return fail(Kind::InvalidIdentifier, "producer.algorithm_id");
  if (!is_text(producer.algorithm_version)) return fail(Kind::InvalidIdentifier, "producer.algorithm_version");
  if (producer.algorithm_id != kSearchAlgorithmId || producer.algorithm_version != kSearchAlgorithmVersion) {
    return fail(Kind::ProducerMismatch);
  }
  if (!detail::is_digest(route_search_problem_sha256)) return fail(Kind::InvalidSha256, "route_search_problem_sha256");
  if (!detail::is_digest(route_search_policy_sha256)) return fail(Kind::InvalidSha256, "route_search_policy_sha256");
  if (!detail::is_digest(route_demand_track_graph_sha256)) {
    return fail(Kind::InvalidSha256, "route_demand_track_graph_sha256");
  }
  std::uint64_t expanded = 0;
  for (std::size_t i = 0; i < connections.size(); ++i) {
    const Witness& w = connections[i];
    if (auto v = validate_endpoint(w.sink); !v) return v;
    if (i > 0 && compare_keys(connections[i - 1], w) >= 0) return fail(Kind::ConnectionsOutOfOrder);
    if (w.expanded_states < 1 || w.expanded_states > kMaxExpandedStates) return fail(Kind::InvalidExpandedStates);
    if (auto v = validate_path(w.path); !v) return v;
    if (expanded > std::numeric_limits<std::uint64_t>::max() - w.expanded_states) {
      return fail(Kind::ArithmeticOverflow);
    }
    expanded += w.expanded_states;
  }
  if (expanded > total_expanded_states) return fail(Kind::InvalidExpandedStates);
  if (const auto* incomplete = std::get_if<search_status::Incomplete>(&status)) {
    if (auto v = validate_endpoint(incomplete->failure.sink); !v) return v;
  }
  return {};
}

SearchResultResult<void> Doc::validate_against_inputs(const PhysicalSyntheticRouteSearchProblemV0& problem,
                                                      const PhysicalSyntheticRouteSearchPolicyV0& policy,
                                                      const TrackGraph& g) const {
  if (auto v = validate(); !v) return v;
  if (auto v = policy.validate_against_problem(problem); !v) return fail_policy(std::move(v.error()));
  if (auto v = g.validate(); !v) return fail_graph(std::move(v.error()));
  if (deterministic_seed != problem.deterministic_seed || deterministic_seed != policy.deterministic_seed ||
      deterministic_seed != g.deterministic_seed) {
    return fail(Kind::InputMismatch);
  }
  auto problem_sha = problem.content_sha256();
  if (!problem_sha) return fail_problem(std::move(problem_sha.error()));
  if (*problem_sha != route_search_problem_sha256) return fail(Kind::InputMismatch);
  auto policy_sha = policy.content_sha256();
  if (!policy_sha) return fail_policy(std::move(policy_sha.error()));
  if (*policy_sha != route_search_policy_sha256) return fail(Kind::InputMismatch);
  auto graph_sha = g.content_sha256();
  if (!graph_sha) return fail_graph(std::move(graph_sha.error()));
  if (*graph_sha != route_demand_track_graph_sha256) return fail(Kind::InputMismatch);
  if (problem.route_demand_track_graph_sha256 != route_demand_track_graph_sha256) return fail(Kind::InputMismatch);
  if (problem.legal_via_transitions != g.via_edges) return fail(Kind::InputMismatch);

  struct Entry {
    const Domain* driver;
    std::uint32_t logic_net;
    const Domain* sink;
  };
  std::vector<Entry> expected;
  for (const auto& c : problem.commodities) {
    if (!domain_on_graph(g, c.driver)) return fail(Kind::InputMismatch);
    for (const auto& sink : c.sinks) {
      if (!domain_on_graph(g, sink)) return fail(Kind::InputMismatch);
      expected.push_back({&c.driver, c.logic_net, &sink});
    }
  }
  if (connections.size() > expected.size()) return fail(Kind::InputMismatch);
  for (std::size_t i = 0; i < connections.size(); ++i) {
    if (connections[i].logic_net != expected[i].logic_net || connections[i].sink != expected[i].sink->endpoint) {
      return fail(Kind::InputMismatch);
    }
  }
  if (const auto* incomplete = std::get_if<search_status::Incomplete>(&status)) {
    if (connections.size() >= expected.size()) return fail(Kind::InputMismatch);
    const Entry& next = expected[connections.size()];
    if (incomplete->failure.logic_net != next.logic_net || incomplete->failure.sink != next.sink->endpoint) {
      return fail(Kind::InputMismatch);
    }
  } else if (connections.size() != expected.size()) {
    return fail(Kind::InputMismatch);
  }
  const BlockageIndex blockages(problem.routing_blockages);
  for (std::size_t i = 0; i < connections.size(); ++i) {
    if (auto v = validate_connection_against_inputs(connections[i], *expected[i].driver, *expected[i].sink, blockages,
                                                    g);
        !v) {
      return v;
    }
  }
  if (is_complete()) {
    std::uint64_t sum = 0;
    for (const auto& w : connections) {
      if (sum > std::numeric_limits<std::uint64_t>::max() - w.expanded_states) return fail(Kind::ArithmeticOverflow);
      sum += w.expanded_states;
    }
    if (sum != total_expanded_states) return fail(Kind::InvalidExpandedStates);
  }
  return {};
}

SearchResultResult<std::string> Doc::canonical_json_bytes() const {
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::to_compact(*this);
}

SearchResultResult<std::string> Doc::content_sha256() const {
  // The canonical bytes, hashed while they are written.
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::content_sha256(*this);
}

}  // namespace quor_eda_artifacts::physical_bounded_route_search_result
