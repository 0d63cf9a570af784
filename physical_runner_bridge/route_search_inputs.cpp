#include "physical_runner_bridge/route_search_inputs.hpp"

#include "physical_runner_bridge/route_stage_execution.hpp"

namespace quor_physical_runner_bridge::detail {

namespace {

template <class E>
SearchInputFailure failure(const DecodeFailure<E>& f, SearchInputFailure document) {
  switch (f.step) {
    case DecodeStep::Malformed: return SearchInputFailure::Malformed;
    case DecodeStep::Document: return document;
    case DecodeStep::Noncanonical: break;
  }
  return SearchInputFailure::Noncanonical;
}

}  // namespace

std::expected<SearchInputs, SearchInputFailure> decode_search_inputs(const std::array<quor_base::ByteView, 4>& inputs) {
  namespace sp = quor_eda_artifacts::physical_route_search_problem;
  namespace po = quor_eda_artifacts::physical_route_search_policy;
  namespace rd = quor_eda_artifacts::physical_route_demand;
  namespace brs = quor_eda_artifacts::physical_bounded_route_search_result;
  SearchInputs in;
  auto problem = decode_canonical<sp::PhysicalSyntheticRouteSearchProblemV0>(inputs[0]);
  if (!problem) return std::unexpected(failure(problem.error(), SearchInputFailure::Problem));
  in.problem = std::move(*problem);
  auto policy = decode_checked<po::PhysicalSyntheticRouteSearchPolicyV0>(
      inputs[1], [&](const po::PhysicalSyntheticRouteSearchPolicyV0& p) { return p.validate_against_problem(in.problem); });
  if (!policy) return std::unexpected(failure(policy.error(), SearchInputFailure::Policy));
  in.policy = std::move(*policy);
  auto graph = decode_canonical<rd::PhysicalSyntheticRouteDemandTrackGraphV0>(inputs[2]);
  if (!graph) return std::unexpected(failure(graph.error(), SearchInputFailure::Graph));
  in.graph = std::move(*graph);
  auto result = decode_checked<brs::PhysicalSyntheticBoundedRouteSearchResultV0>(
      inputs[3], [&](const brs::PhysicalSyntheticBoundedRouteSearchResultV0& r) {
        return r.validate_against_inputs(in.problem, in.policy, in.graph);
      });
  if (!result) return std::unexpected(failure(result.error(), SearchInputFailure::SearchResult));
  in.result = std::move(*result);
  return in;
}

}  // namespace quor_physical_runner_bridge::detail
