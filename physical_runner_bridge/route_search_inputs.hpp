#pragma once
// The four documents that the route evidence stages after the search read
// first, each checked against the ones before it: the problem on its own,
// the policy against the problem, the graph on its own, the search result
// against all three.
#include <array>
#include <cstdint>
#include <expected>

#include "base/bytes.hpp"
#include "eda_artifacts/physical_bounded_route_search_result.hpp"
#include "eda_artifacts/physical_route_demand.hpp"
#include "eda_artifacts/physical_route_search_policy.hpp"
#include "eda_artifacts/physical_route_search_problem.hpp"

namespace quor_physical_runner_bridge::detail {

struct SearchInputs {
  quor_eda_artifacts::physical_route_search_problem::PhysicalSyntheticRouteSearchProblemV0 problem;
  quor_eda_artifacts::physical_route_search_policy::PhysicalSyntheticRouteSearchPolicyV0 policy;
  quor_eda_artifacts::physical_route_demand::PhysicalSyntheticRouteDemandTrackGraphV0 graph;
  quor_eda_artifacts::physical_bounded_route_search_result::PhysicalSyntheticBoundedRouteSearchResultV0 result;
};

// Which check refused which input.
enum class SearchInputFailure : std::uint8_t { Malformed, Noncanonical, Problem, Policy, Graph, SearchResult };

// In position order: problem, policy, graph, search result; each finished
// before the next is read.
[[nodiscard]] std::expected<SearchInputs, SearchInputFailure> decode_search_inputs(
    const std::array<quor_base::ByteView, 4>& inputs);

}  // namespace quor_physical_runner_bridge::detail
