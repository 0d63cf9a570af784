#pragma once
// The bounded search over the synthetic track lattice: for every
// driver-to-sink connection one exact Dijkstra search with a lexicographic
// cost (wire length, vias, hops), no heuristic, fixed tie-breaks and hard
// work budgets. States exist only at the crossings of orthogonal tracks, at
// the terminal windows' ends and at the seeds, so a wire step jumps straight
// to the next event on its track.
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "eda_artifacts/physical_bounded_route_search_result.hpp"
#include "eda_artifacts/physical_route_demand.hpp"
#include "eda_artifacts/physical_route_search_policy.hpp"
#include "eda_artifacts/physical_route_search_problem.hpp"

namespace quor_physical_runner_bridge::bounded_route_search {

namespace brs = quor_eda_artifacts::physical_bounded_route_search_result;
using quor_eda_artifacts::PhysicalQualifiedRoutingTrackPatternV0;
using quor_eda_artifacts::physical_route_demand::PhysicalSyntheticRouteDemandTrackGraphV0;
using quor_eda_artifacts::physical_route_demand::PhysicalSyntheticTrackGraphViaEdgeV0;
using quor_eda_artifacts::physical_route_search_policy::PhysicalSyntheticRouteSearchPolicyV0;
using quor_eda_artifacts::physical_route_search_problem::PhysicalSyntheticRouteSearchProblemV0;

// A lattice state: layer, track, and the position along the track.
struct StateKey {
  std::uint16_t layer_ordinal = 0;
  std::uint32_t track_ordinal = 0;
  std::int64_t along_dbu = 0;
  friend auto operator<=>(const StateKey&, const StateKey&) = default;
};

struct StateKeyHash {
  std::size_t operator()(const StateKey& k) const noexcept;
};

// Compared lexicographically: wire length, then vias, then hops.
struct PathCost {
  std::uint64_t wire_length_dbu = 0;
  std::uint32_t via_count = 0;
  std::uint32_t hop_count = 0;
  friend auto operator<=>(const PathCost&, const PathCost&) = default;
};

// The frontier pops the smallest entry by cost, then by key; no two entries
// of one frontier are equal, so the pop order is total.
struct FrontierEntry {
  PathCost cost;
  StateKey key;
  friend auto operator<=>(const FrontierEntry&, const FrontierEntry&) = default;
};

// How a state was reached. The via rule is named by its edge's index; the
// path record spells it out.
enum class StepKind : std::uint8_t { WireNegative, WirePositive, ViaLower, ViaUpper };
struct Step {
  StepKind kind = StepKind::WireNegative;
  std::uint64_t length_dbu = 0;  // wire steps
  std::uint32_t via_edge = 0;    // via steps: the index into via_edges
};

// The best cost found for a state and, unless it is a seed, how it was
// reached at that cost.
struct Reached {
  PathCost cost;
  std::optional<std::pair<StateKey, Step>> predecessor;
};

// A binary min-heap with lazy deletion: an improved state is pushed again
// and its old entry stays until popped, counting towards the frontier bound.
class Frontier {
 public:
  void push(const FrontierEntry& entry);
  FrontierEntry pop();  // the smallest entry; the frontier is not empty
  [[nodiscard]] std::size_t size() const { return heap_.size(); }
  [[nodiscard]] bool empty() const { return heap_.empty(); }
  void clear() { heap_.clear(); }

 private:
  std::vector<FrontierEntry> heap_;
};
// The best cost and predecessor per state: open addressing with linear
// probing; clearing between connections bumps a generation instead of
// touching every slot.
class ReachedMap {
 public:
  [[nodiscard]] Reached* find(const StateKey& key);
  [[nodiscard]] const Reached* find(const StateKey& key) const;
  // Inserts `value` unless `key` is present; true when inserted.
  bool try_emplace(const StateKey& key, const Reached& value);
  // Inserts or overwrites.
  void put(const StateKey& key, const Reached& value);
  void clear();
  [[nodiscard]] std::size_t size() const { return size_; }

 private:
  struct Slot {
    StateKey key;
    Reached value;
    std::uint32_t generation = 0;  // live when equal to the map's
  };
  std::size_t probe(const StateKey& key) const;  // the key's slot or the empty one where it would go
  void grow();
  std::vector<Slot> slots_;
  std::size_t size_ = 0;
  std::uint32_t generation_ = 1;
};

// The routing blockages, indexed as the result document's replay indexes them.
using BlockageIndex = brs::BlockageIndex;

// The lattice's layers: the graph's track patterns, index = layer ordinal.
using Layers = std::span<const PhysicalQualifiedRoutingTrackPatternV0>;

enum class RelaxOutcome : std::uint8_t { Continue, FrontierBudgetExceeded };

// Records `cost` for `to` when it improves on the best known one and the
// frontier (stale entries included) has room.
[[nodiscard]] RelaxOutcome relax(const StateKey& to, const StateKey& from, const Step& step, const PathCost& cost,
                                 std::uint64_t max_frontier_states, Frontier& frontier, ReachedMap& reached);

// The state reached from `current` through `edge` towards its lower or upper
// layer: the same physical point on the crossing track, if there is one.
[[nodiscard]] std::optional<StateKey> via_destination(Layers layers, const StateKey& current,
                                                      const PhysicalSyntheticTrackGraphViaEdgeV0& edge,
                                                      bool towards_lower);

// Does the closed segment between two states of one track meet a blockage?
[[nodiscard]] bool wire_blocked(const BlockageIndex& blockages, Layers layers, const StateKey& from,
                                const StateKey& to);

// The path from the seed to `goal`, read backwards through the predecessors.
[[nodiscard]] brs::PhysicalSyntheticRouteSearchPathV0 reconstruct_path(const PhysicalSyntheticRouteDemandTrackGraphV0& graph,
                                                                       const StateKey& goal, const PathCost& goal_cost,
                                                                       const ReachedMap& reached);

enum class PhysicalBoundedRouteSearchExecutionErrorKind : std::uint8_t {
  Policy,            // the policy does not fit the problem, or its identity failed
  Graph,             // the graph's validation or identity failed
  ProblemIdentity,   // the problem's identity failed
  InputMismatch,     // seed, graph identity, via transitions or an unresolved via layer
  TerminalDomain,    // a domain's layer does not exist or differs, or its tracks exceed the layer
  TrackRangeOverflow,
  Result,            // the assembled result failed its validation
};

struct PhysicalBoundedRouteSearchExecutionError {
  PhysicalBoundedRouteSearchExecutionErrorKind kind = PhysicalBoundedRouteSearchExecutionErrorKind::Policy;
  std::string text;
  std::optional<brs::PhysicalBoundedRouteSearchResultError> result;
};

// Searches every connection in problem order until one stops; an
// incomplete search is a result, not an error.
[[nodiscard]] std::expected<brs::PhysicalSyntheticBoundedRouteSearchResultV0, PhysicalBoundedRouteSearchExecutionError>
execute_bounded_route_search(const PhysicalSyntheticRouteSearchProblemV0& problem,
                             const PhysicalSyntheticRouteSearchPolicyV0& policy,
                             const PhysicalSyntheticRouteDemandTrackGraphV0& graph,
                             brs::PhysicalBoundedRouteSearchProducerV0 producer);

}  // namespace quor_physical_runner_bridge::bounded_route_search
