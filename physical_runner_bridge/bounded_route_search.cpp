#include "physical_runner_bridge/bounded_route_search.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <utility>

namespace quor_physical_runner_bridge::bounded_route_search {

namespace {

namespace lir = quor_eda_artifacts::layout_ir;
namespace reason = brs::incomplete_reason;
using i128 = __int128;
using Reason = brs::PhysicalBoundedRouteSearchIncompleteReasonV0;
using Domain = quor_eda_artifacts::physical_route_search_problem::PhysicalSyntheticRouteSearchTerminalDomainV0;
using ErrorKind = PhysicalBoundedRouteSearchExecutionErrorKind;
using Error = PhysicalBoundedRouteSearchExecutionError;
using Result = brs::PhysicalSyntheticBoundedRouteSearchResultV0;

std::unexpected<Error> fail(ErrorKind kind, std::string text = {}) {
  return std::unexpected(Error{kind, std::move(text), std::nullopt});
}

std::optional<std::int64_t> fit64(i128 v) {
  if (v < std::numeric_limits<std::int64_t>::min() || v > std::numeric_limits<std::int64_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(v);
}

std::optional<std::int64_t> track_coordinate(const PhysicalQualifiedRoutingTrackPatternV0& layer, std::uint32_t track) {
  return fit64(static_cast<i128>(layer.origin_dbu) + static_cast<i128>(track) * static_cast<i128>(layer.pitch_dbu));
}

struct Point {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

// A horizontal layer's tracks run along x at their y; a vertical layer's
// along y at their x.
std::optional<Point> point_of(Layers layers, const StateKey& s) {
  const auto& layer = layers[s.layer_ordinal];
  const auto coordinate = track_coordinate(layer, s.track_ordinal);
  if (!coordinate) return std::nullopt;
  if (layer.preferred_direction == lir::RoutingDirectionV0::Horizontal) return Point{s.along_dbu, *coordinate};
  return Point{*coordinate, s.along_dbu};
}

bool point_blocked(const BlockageIndex& blockages, Layers layers, const StateKey& s) {
  const auto p = point_of(layers, s);
  return !p || blockages.meets(p->x, p->y, p->x, p->y);
}

bool in_domain(const StateKey& s, const Domain& d) {
  return s.layer_ordinal == d.layer_ordinal && d.first_track_ordinal <= s.track_ordinal &&
         std::uint64_t{s.track_ordinal} < std::uint64_t{d.first_track_ordinal} + d.track_count &&
         d.along_track_min_dbu <= s.along_dbu && s.along_dbu <= d.along_track_max_dbu;
}

// One connection's outcome: the goal reached or the reason it stopped.
struct Outcome {
  std::optional<Reason> stop;
  StateKey goal;
  PathCost cost;
  std::uint64_t expansions = 0;
};

class Search {
 public:
  Search(const PhysicalSyntheticRouteDemandTrackGraphV0& graph, const BlockageIndex& blockages,
         std::uint64_t max_frontier, std::uint64_t max_expansions)
      : graph_(graph), layers_(graph.track_patterns), blockages_(blockages), max_frontier_(max_frontier),
        max_expansions_(max_expansions) {}

  Outcome connect(const Domain& driver, const Domain& sink);
  std::uint64_t total_expanded() const { return total_; }
  const ReachedMap& reached() const { return reached_; }

 private:
  std::optional<Reason> expand(const StateKey& s, const PathCost& cost, const Domain& sink);
  std::optional<Reason> step_to(const StateKey& s, const StateKey& to, const Step& step, const PathCost& cost);

  const PhysicalSyntheticRouteDemandTrackGraphV0& graph_;
  Layers layers_;
  const BlockageIndex& blockages_;
  std::uint64_t max_frontier_;
  std::uint64_t max_expansions_;
  std::uint64_t total_ = 0;
  Frontier frontier_;
  ReachedMap reached_;
};

Outcome Search::connect(const Domain& driver, const Domain& sink) {
  frontier_.clear();
  reached_.clear();
  Outcome out;
  auto stop = [&](Reason r) {
    out.stop = std::move(r);
    return out;
  };
  const bool two_ends = driver.along_track_min_dbu != driver.along_track_max_dbu;
  const std::uint64_t seeds = std::uint64_t{driver.track_count} * (two_ends ? 2 : 1);
  if (max_frontier_ < seeds) return stop(reason::FrontierBudgetExceeded{max_frontier_});
  for (std::uint32_t i = 0; i < driver.track_count; ++i) {
    const std::uint32_t track = driver.first_track_ordinal + i;
    const std::array<std::int64_t, 2> ends{driver.along_track_min_dbu, driver.along_track_max_dbu};
    for (std::size_t e = 0; e < (two_ends ? 2u : 1u); ++e) {
      const StateKey key{driver.layer_ordinal, track, ends[e]};
      if (point_blocked(blockages_, layers_, key)) continue;
      if (reached_.try_emplace(key, Reached{PathCost{}, std::nullopt})) frontier_.push({PathCost{}, key});
    }
  }
  if (frontier_.empty()) return stop(reason::NoPathUnderSyntheticTopology{});
  while (true) {
    const FrontierEntry entry = frontier_.pop();
    if (reached_.find(entry.key)->cost != entry.cost) {
      if (frontier_.empty()) return stop(reason::NoPathUnderSyntheticTopology{});
      continue;  // stale: a cheaper entry of this state was popped before
    }
    ++out.expansions;
    ++total_;
    if (in_domain(entry.key, sink)) {
      out.goal = entry.key;
      out.cost = entry.cost;
      return out;
    }
    if (auto r = expand(entry.key, entry.cost, sink)) return stop(std::move(*r));
    if (frontier_.empty()) return stop(reason::NoPathUnderSyntheticTopology{});
    if (out.expansions == max_expansions_) return stop(reason::ConnectionExpansionBudgetExceeded{max_expansions_});
  }
}

std::optional<Reason> Search::step_to(const StateKey& s, const StateKey& to, const Step& step, const PathCost& cost) {
  if (relax(to, s, step, cost, max_frontier_, frontier_, reached_) == RelaxOutcome::FrontierBudgetExceeded) {
    return reason::FrontierBudgetExceeded{max_frontier_};
  }
  return std::nullopt;
}

std::optional<Reason> Search::expand(const StateKey& s, const PathCost& cost, const Domain& sink) {
  const auto& layer = layers_[s.layer_ordinal];
  const std::int64_t a = s.along_dbu;
  std::optional<std::int64_t> below;
  std::optional<std::int64_t> above;
  auto take_below = [&](std::int64_t c) {
    if (!below || c > *below) below = c;
  };
  auto take_above = [&](std::int64_t c) {
    if (!above || c < *above) above = c;
  };
  if (s.layer_ordinal == sink.layer_ordinal && sink.first_track_ordinal <= s.track_ordinal &&
      std::uint64_t{s.track_ordinal} < std::uint64_t{sink.first_track_ordinal} + sink.track_count) {
    if (a < sink.along_track_min_dbu) take_above(sink.along_track_min_dbu);
    if (a > sink.along_track_max_dbu) take_below(sink.along_track_max_dbu);
  }
  for (const auto& edge : graph_.via_edges) {
    std::uint16_t other = 0;
    if (edge.lower_layer_ordinal == s.layer_ordinal) {
      other = edge.upper_layer_ordinal;
    } else if (edge.upper_layer_ordinal == s.layer_ordinal) {
      other = edge.lower_layer_ordinal;
    } else {
      continue;
    }
    const auto& o_layer = layers_[other];
    if (o_layer.preferred_direction == layer.preferred_direction || o_layer.count == 0) continue;
    const i128 o = o_layer.origin_dbu;
    const i128 p = static_cast<i128>(o_layer.pitch_dbu);
    const i128 n = o_layer.count;
    if (o < a) {
      const i128 k = std::min<i128>((static_cast<i128>(a) - o - 1) / p, n - 1);
      const auto c = fit64(o + k * p);
      if (!c) return reason::ArithmeticOverflow{};
      take_below(*c);
    }
    if (a < o) {
      take_above(o_layer.origin_dbu);
    } else {
      const i128 k = (static_cast<i128>(a) - o) / p + 1;
      if (k < n) {
        const auto c = fit64(o + k * p);
        if (!c) return reason::ArithmeticOverflow{};
        take_above(*c);
      }
    }
  }

  struct Wire {
    std::optional<std::int64_t> candidate;
    StepKind kind;
  };
  for (const Wire& w : {Wire{below, StepKind::WireNegative}, Wire{above, StepKind::WirePositive}}) {
    if (!w.candidate) continue;
    const StateKey to{s.layer_ordinal, s.track_ordinal, *w.candidate};
    if (wire_blocked(blockages_, layers_, s, to)) continue;
    const auto length = static_cast<std::uint64_t>(w.kind == StepKind::WireNegative
                                                       ? static_cast<i128>(a) - *w.candidate
                                                       : static_cast<i128>(*w.candidate) - a);
    if (cost.wire_length_dbu > std::numeric_limits<std::uint64_t>::max() - length ||
        cost.hop_count == std::numeric_limits<std::uint32_t>::max()) {
      return reason::ArithmeticOverflow{};
    }
    const PathCost next{cost.wire_length_dbu + length, cost.via_count, cost.hop_count + 1};
    if (auto r = step_to(s, to, Step{w.kind, length, 0}, next)) return r;
  }

  for (const bool towards_lower : {true, false}) {
    const auto& edges = graph_.via_edges;
    const auto it = std::find_if(edges.begin(), edges.end(), [&](const PhysicalSyntheticTrackGraphViaEdgeV0& e) {
      return (towards_lower ? e.upper_layer_ordinal : e.lower_layer_ordinal) == s.layer_ordinal;
    });
    if (it == edges.end()) continue;
    const auto to = via_destination(layers_, s, *it, towards_lower);
    if (!to || point_blocked(blockages_, layers_, *to)) continue;
    if (cost.via_count == std::numeric_limits<std::uint32_t>::max() ||
        cost.hop_count == std::numeric_limits<std::uint32_t>::max()) {
      return reason::ArithmeticOverflow{};
    }
    const PathCost next{cost.wire_length_dbu, cost.via_count + 1, cost.hop_count + 1};
    const Step step{towards_lower ? StepKind::ViaLower : StepKind::ViaUpper, 0,
                    static_cast<std::uint32_t>(it - edges.begin())};
    if (auto r = step_to(s, *to, step, next)) return r;
  }
  return std::nullopt;
}

// The preconditions that bind the three documents and resolve every layer
// the search will meet. Returns the first parallel via edge, if any.
std::expected<std::optional<const PhysicalSyntheticTrackGraphViaEdgeV0*>, Error> check_inputs(
    const PhysicalSyntheticRouteSearchProblemV0& problem, const PhysicalSyntheticRouteSearchPolicyV0& policy,
    const PhysicalSyntheticRouteDemandTrackGraphV0& graph) {
  if (auto ok = policy.validate_against_problem(problem); !ok) return fail(ErrorKind::Policy, ok.error().message());
  if (auto ok = graph.validate(); !ok) return fail(ErrorKind::Graph, ok.error().message());
  if (problem.deterministic_seed != graph.deterministic_seed) return fail(ErrorKind::InputMismatch, "deterministic_seed");
  auto graph_identity = graph.content_sha256();
  if (!graph_identity) return fail(ErrorKind::Graph, graph_identity.error().message());
  if (*graph_identity != problem.route_demand_track_graph_sha256) {
    return fail(ErrorKind::InputMismatch, "route_demand_track_graph_sha256");
  }
  if (problem.legal_via_transitions != graph.via_edges) return fail(ErrorKind::InputMismatch, "legal_via_transitions");
  const auto& layers = graph.track_patterns;
  auto check_domain = [&](const Domain& d) -> std::expected<void, Error> {
    if (d.layer_ordinal >= layers.size() || layers[d.layer_ordinal].layer_id != d.layer_id) {
      return fail(ErrorKind::TerminalDomain, d.layer_id);
    }
    const std::uint64_t end = std::uint64_t{d.first_track_ordinal} + d.track_count;
    if (end > std::numeric_limits<std::uint32_t>::max()) return fail(ErrorKind::TrackRangeOverflow, d.layer_id);
    if (end > layers[d.layer_ordinal].count) return fail(ErrorKind::TerminalDomain, d.layer_id);
    return {};
  };
  for (const auto& commodity : problem.commodities) {
    if (auto ok = check_domain(commodity.driver); !ok) return std::unexpected(std::move(ok.error()));
    for (const auto& sink : commodity.sinks) {
      if (auto ok = check_domain(sink); !ok) return std::unexpected(std::move(ok.error()));
    }
  }
  auto resolves = [&](std::uint16_t ordinal) {
    return ordinal < layers.size() && layers[ordinal].layer_ordinal == ordinal;
  };
  for (const auto& edge : graph.via_edges) {
    if (!resolves(edge.lower_layer_ordinal) || !resolves(edge.upper_layer_ordinal)) {
      return fail(ErrorKind::InputMismatch, "via_edges");
    }
    if (layers[edge.lower_layer_ordinal].preferred_direction == layers[edge.upper_layer_ordinal].preferred_direction) {
      return std::optional<const PhysicalSyntheticTrackGraphViaEdgeV0*>(&edge);
    }
  }
  return std::optional<const PhysicalSyntheticTrackGraphViaEdgeV0*>();
}

}  // namespace

std::size_t StateKeyHash::operator()(const StateKey& k) const noexcept {
  // splitmix64 over the three fields packed into two words
  auto mix = [](std::uint64_t z) {
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  };
  const std::uint64_t head = (std::uint64_t{k.layer_ordinal} << 32) | k.track_ordinal;
  return static_cast<std::size_t>(mix(head ^ mix(static_cast<std::uint64_t>(k.along_dbu))));
}

Reached* ReachedMap::find(const StateKey& key) {
  if (slots_.empty()) return nullptr;
  Slot& slot = slots_[probe(key)];
  return slot.generation == generation_ ? &slot.value : nullptr;
}

const Reached* ReachedMap::find(const StateKey& key) const {
  if (slots_.empty()) return nullptr;
  const Slot& slot = slots_[probe(key)];
  return slot.generation == generation_ ? &slot.value : nullptr;
}

bool ReachedMap::try_emplace(const StateKey& key, const Reached& value) {
  if (find(key) != nullptr) return false;
  put(key, value);
  return true;
}

void ReachedMap::put(const StateKey& key, const Reached& value) {
  if ((size_ + 1) * 2 > slots_.size()) grow();
  Slot& slot = slots_[probe(key)];
  if (slot.generation != generation_) {
    slot.key = key;
    slot.generation = generation_;
    ++size_;
  }
  slot.value = value;
}

void ReachedMap::clear() {
  size_ = 0;
  if (++generation_ == 0) {  // wrapped: every slot is stale again only after a sweep
    for (Slot& slot : slots_) slot.generation = 0;
    generation_ = 1;
  }
}

std::size_t ReachedMap::probe(const StateKey& key) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = StateKeyHash{}(key) & mask;
  while (slots_[i].generation == generation_ && slots_[i].key != key) i = (i + 1) & mask;
  return i;
}

void ReachedMap::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
  const std::uint32_t live = generation_;
  generation_ = 1;
  size_ = 0;
  for (Slot& slot : old) {
    if (slot.generation == live) put(slot.key, slot.value);
  }
}

void Frontier::push(const FrontierEntry& entry) {
  heap_.push_back(entry);
  std::push_heap(heap_.begin(), heap_.end(), std::greater<>{});
}

FrontierEntry Frontier::pop() {
  std::pop_heap(heap_.begin(), heap_.end(), std::greater<>{});
  const FrontierEntry entry = heap_.back();
  heap_.pop_back();
  return entry;
}

RelaxOutcome relax(const StateKey& to, const StateKey& from, const Step& step, const PathCost& cost,
                   std::uint64_t max_frontier_states, Frontier& frontier, ReachedMap& reached) {
  if (const Reached* known = reached.find(to); known != nullptr && known->cost <= cost) return RelaxOutcome::Continue;
  if (frontier.size() >= max_frontier_states) return RelaxOutcome::FrontierBudgetExceeded;
  reached.put(to, Reached{cost, std::pair{from, step}});
  frontier.push({cost, to});
  return RelaxOutcome::Continue;
}

std::optional<StateKey> via_destination(Layers layers, const StateKey& current,
                                        const PhysicalSyntheticTrackGraphViaEdgeV0& edge, bool towards_lower) {
  const std::uint16_t ordinal = towards_lower ? edge.lower_layer_ordinal : edge.upper_layer_ordinal;
  const auto& from = layers[current.layer_ordinal];
  const auto& to = layers[ordinal];
  if (to.preferred_direction == from.preferred_direction) return std::nullopt;
  const i128 d = static_cast<i128>(current.along_dbu) - to.origin_dbu;
  const i128 p = static_cast<i128>(to.pitch_dbu);
  if (d < 0 || d % p != 0 || d / p >= to.count) return std::nullopt;
  // The point stays: the old along position is the new track's coordinate,
  // the old track's coordinate the new along position.
  const auto along = track_coordinate(from, current.track_ordinal);
  if (!along) return std::nullopt;
  return StateKey{ordinal, static_cast<std::uint32_t>(d / p), *along};
}

bool wire_blocked(const BlockageIndex& blockages, Layers layers, const StateKey& from, const StateKey& to) {
  const auto a = point_of(layers, from);
  const auto b = point_of(layers, to);
  if (!a || !b) return true;
  // One of the two coordinates is shared; the closed box is the segment.
  return blockages.meets(std::min(a->x, b->x), std::min(a->y, b->y), std::max(a->x, b->x), std::max(a->y, b->y));
}

brs::PhysicalSyntheticRouteSearchPathV0 reconstruct_path(const PhysicalSyntheticRouteDemandTrackGraphV0& graph,
                                                         const StateKey& goal, const PathCost& goal_cost,
                                                         const ReachedMap& reached) {
  std::vector<StateKey> keys{goal};
  std::vector<Step> steps;
  while (true) {
    const Reached* r = reached.find(keys.back());
    if (r == nullptr || !r->predecessor) break;
    steps.push_back(r->predecessor->second);
    keys.push_back(r->predecessor->first);
  }
  std::reverse(keys.begin(), keys.end());
  std::reverse(steps.begin(), steps.end());
  brs::PhysicalSyntheticRouteSearchPathV0 path;
  path.wire_length_dbu = goal_cost.wire_length_dbu;
  path.via_count = goal_cost.via_count;
  path.hop_count = goal_cost.hop_count;
  path.states.reserve(keys.size());
  for (const StateKey& k : keys) {
    path.states.push_back(
        {graph.track_patterns[k.layer_ordinal].layer_id, k.layer_ordinal, k.track_ordinal, k.along_dbu});
  }
  path.transitions.reserve(steps.size());
  namespace tr = brs::route_search_transition;
  for (const Step& st : steps) {
    switch (st.kind) {
      case StepKind::WireNegative:
        path.transitions.emplace_back(tr::WireNegative{st.length_dbu});
        break;
      case StepKind::WirePositive:
        path.transitions.emplace_back(tr::WirePositive{st.length_dbu});
        break;
      case StepKind::ViaLower:
        path.transitions.emplace_back(tr::ViaLower{graph.via_edges[st.via_edge].via_rule_id});
        break;
      case StepKind::ViaUpper:
        path.transitions.emplace_back(tr::ViaUpper{graph.via_edges[st.via_edge].via_rule_id});
        break;
    }
  }
  return path;
}

std::expected<Result, Error> execute_bounded_route_search(const PhysicalSyntheticRouteSearchProblemV0& problem,
                                                          const PhysicalSyntheticRouteSearchPolicyV0& policy,
                                                          const PhysicalSyntheticRouteDemandTrackGraphV0& graph,
                                                          brs::PhysicalBoundedRouteSearchProducerV0 producer) {
  auto parallel = check_inputs(problem, policy, graph);
  if (!parallel) return std::unexpected(std::move(parallel.error()));

  Result result;
  result.schema = std::string(brs::kBoundedRouteSearchResultSchemaV0);
  result.producer = std::move(producer);
  result.deterministic_seed = problem.deterministic_seed;
  result.status = brs::search_status::Complete{};
  auto fail_at = [&](const auto& commodity, const Domain& sink, Reason why) {
    result.status = brs::search_status::Incomplete{{commodity.logic_net, sink.endpoint, std::move(why)}};
  };

  if (*parallel) {
    // No connection is searched across a lattice with a parallel via edge;
    // the first connection there is stands for them all.
    const auto& edge = ***parallel;
    for (const auto& commodity : problem.commodities) {
      if (commodity.sinks.empty()) continue;
      fail_at(commodity, commodity.sinks.front(),
              reason::UnsupportedParallelViaTransition{edge.lower_layer_ordinal, edge.upper_layer_ordinal});
      break;
    }
  } else {
    const BlockageIndex blockages(problem.routing_blockages);
    const auto& budget = policy.work_budget;
    Search search(graph, blockages, budget.max_frontier_states, budget.max_expanded_states_per_connection);
    bool stopped = false;
    for (const auto& commodity : problem.commodities) {
      for (const auto& sink : commodity.sinks) {
        Outcome out = search.connect(commodity.driver, sink);
        if (out.stop) {
          fail_at(commodity, sink, std::move(*out.stop));
          stopped = true;
          break;
        }
        result.connections.push_back({commodity.logic_net, sink.endpoint, out.expansions,
                                      reconstruct_path(graph, out.goal, out.cost, search.reached())});
      }
      if (stopped) break;
    }
    result.total_expanded_states = search.total_expanded();
  }

  auto problem_identity = problem.content_sha256();
  if (!problem_identity) return fail(ErrorKind::ProblemIdentity, problem_identity.error().message());
  auto policy_identity = policy.content_sha256();
  if (!policy_identity) return fail(ErrorKind::Policy, policy_identity.error().message());
  auto graph_identity = graph.content_sha256();
  if (!graph_identity) return fail(ErrorKind::Graph, graph_identity.error().message());
  result.route_search_problem_sha256 = std::move(*problem_identity);
  result.route_search_policy_sha256 = std::move(*policy_identity);
  result.route_demand_track_graph_sha256 = std::move(*graph_identity);
  if (auto ok = result.validate_against_inputs(problem, policy, graph); !ok) {
    return std::unexpected(Error{ErrorKind::Result, {}, std::move(ok.error())});
  }
  return result;
}

}  // namespace quor_physical_runner_bridge::bounded_route_search
