#pragma once
// A complete bounded route search result over the route graph chain: one
// witness per connection, built by walking the lattice from event to event
// and changing layers through the track graph's via edges.
#include <gtest/gtest.h>

#include <string>

#include "eda_artifacts/physical_bounded_route_search_result.hpp"
#include "eda_artifacts/tests/route_graph_fixture.hpp"

namespace route_result_fixture {

using namespace route_graph_fixture;
namespace br = quor_eda_artifacts::physical_bounded_route_search_result;
using State = br::PhysicalSyntheticRouteSearchStateV0;
using Path = br::PhysicalSyntheticRouteSearchPathV0;

// Builds one path: walk along the current track from event to event, or
// take the first via edge up or down, landing where the via keeps the point.
class Walker {
 public:
  Walker(const rd::PhysicalSyntheticRouteDemandTrackGraphV0& g, const sp::PhysicalSyntheticRouteSearchTerminalDomainV0& sink,
         State start)
      : graph_(g), sink_(sink) {
    path_.states.push_back(std::move(start));
  }

  Walker& walk_to(std::int64_t along) {
    for (int guard = 0; guard < 100000 && here().along_coordinate_dbu != along; ++guard) {
      auto events = br::wire_event_coordinates(graph_, here(), sink_);
      EXPECT_TRUE(events);
      const bool up = along > here().along_coordinate_dbu;
      const auto next = up ? events->upper : events->lower;
      EXPECT_TRUE(next.has_value());
      if (!next) break;
      State s = here();
      s.along_coordinate_dbu = *next;
      const auto length = static_cast<std::uint64_t>(up ? *next - here().along_coordinate_dbu
                                                         : here().along_coordinate_dbu - *next);
      if (up) {
        path_.transitions.push_back(br::route_search_transition::WirePositive{length});
      } else {
        path_.transitions.push_back(br::route_search_transition::WireNegative{length});
      }
      path_.wire_length_dbu += length;
      path_.states.push_back(std::move(s));
    }
    return *this;
  }

  Walker& via(bool up) {
    const State a = here();
    for (const auto& e : graph_.via_edges) {
      if ((up ? e.lower_layer_ordinal : e.upper_layer_ordinal) != a.layer_ordinal) continue;
      const auto& from = graph_.track_patterns[a.layer_ordinal];
      const auto& to = graph_.track_patterns[up ? e.upper_layer_ordinal : e.lower_layer_ordinal];
      State b;
      b.layer_id = to.layer_id;
      b.layer_ordinal = to.layer_ordinal;
      b.track_ordinal = static_cast<std::uint32_t>((a.along_coordinate_dbu - to.origin_dbu) /
                                                   static_cast<std::int64_t>(to.pitch_dbu));
      b.along_coordinate_dbu = from.origin_dbu + static_cast<std::int64_t>(a.track_ordinal * from.pitch_dbu);
      if (up) {
        path_.transitions.push_back(br::route_search_transition::ViaUpper{e.via_rule_id});
      } else {
        path_.transitions.push_back(br::route_search_transition::ViaLower{e.via_rule_id});
      }
      ++path_.via_count;
      path_.states.push_back(std::move(b));
      return *this;
    }
    ADD_FAILURE() << "no via edge";
    return *this;
  }

  Path done() {
    path_.hop_count = static_cast<std::uint32_t>(path_.transitions.size());
    return path_;
  }

 private:
  const State& here() const { return path_.states.back(); }
  const rd::PhysicalSyntheticRouteDemandTrackGraphV0& graph_;
  const sp::PhysicalSyntheticRouteSearchTerminalDomainV0& sink_;
  Path path_;
};

inline State state(const char* layer, std::uint16_t ordinal, std::uint32_t track, std::int64_t along) {
  return State{layer, ordinal, track, along};
}

struct ResultChain {
  Chain c;
  br::PhysicalSyntheticBoundedRouteSearchResultV0 result;
};

inline br::PhysicalSyntheticBoundedRouteSearchResultV0 complete_result(const Chain& c) {
  const auto& g = c.track_graph;
  const auto& p = c.problem.commodities;
  std::vector<Path> paths;
  // net 0: pad a (m1 y=400, x 100..104) to AND.A (m1 y=150, x=100)
  paths.push_back(Walker(g, p[0].sinks[0], state("m1", 0, 40, 100)).via(true).walk_to(150).via(false).done());
  // net 1: pad b (m2 x=100, y 502..510) to AND.B (m2 x=110, y=145)
  paths.push_back(Walker(g, p[1].sinks[0], state("m2", 1, 20, 502))
                      .walk_to(500)
                      .via(false)
                      .walk_to(110)
                      .via(true)
                      .walk_to(145)
                      .done());
  // net 2: AND.Y (m1 y=150, x=120) to INV.A (m2 x=140, y=125)
  paths.push_back(Walker(g, p[2].sinks[0], state("m1", 0, 15, 120)).walk_to(140).via(true).walk_to(125).done());
  // net 3: INV.Y (m1 y=120, x=160) to pad y (m1 y=400, x 896..900)
  paths.push_back(Walker(g, p[3].sinks[0], state("m1", 0, 12, 160))
                      .via(true)
                      .walk_to(400)
                      .via(false)
                      .walk_to(896)
                      .done());
  br::PhysicalSyntheticBoundedRouteSearchResultV0 r;
  r.schema = std::string(br::kBoundedRouteSearchResultSchemaV0);
  r.producer = {std::string(br::kSearchProducerId), std::string(br::kSearchProducerVersion),
                std::string(br::kSearchAlgorithmId), std::string(br::kSearchAlgorithmVersion)};
  r.deterministic_seed = c.problem.deterministic_seed;
  r.route_search_problem_sha256 = *c.problem.content_sha256();
  r.route_search_policy_sha256 = *c.policy.content_sha256();
  r.route_demand_track_graph_sha256 = *c.track_graph.content_sha256();
  r.status = br::search_status::Complete{};
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::uint64_t expanded = paths[i].states.size() + 3;
    r.connections.push_back({p[i].logic_net, p[i].sinks[0].endpoint, expanded, paths[i]});
    r.total_expanded_states += expanded;
  }
  return r;
}

}  // namespace route_result_fixture
