#include "physical_runner_bridge/bounded_route_search_job.hpp"

#include <array>

#include "physical_runner_bridge/bounded_route_search.hpp"
#include "physical_runner_bridge/route_stage_execution.hpp"

namespace quor_physical_runner_bridge::bounded_route_search_job {

namespace {

using detail::RoutePosition;
using detail::RouteValidationKind;

constexpr std::array<RoutePosition, 3> kPositions{{
    {"route_search_problem", "physical-synthetic-route-search-problem.v0"},
    {"route_search_policy", "physical-synthetic-route-search-policy.v0"},
    {"route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0"},
}};

constexpr detail::RouteStageSpec kSpec{"bounded-route-search", "physical-bounded-route-search-job.v0", false, false,
                                       kPositions};

PhysicalBoundedRouteSearchJobError::Kind kind_of(RouteValidationKind k) {
  switch (k) {
    case RouteValidationKind::InvalidJob:
      return PhysicalBoundedRouteSearchJobError::Kind::InvalidJob;
    case RouteValidationKind::UnsupportedOperation:
      return PhysicalBoundedRouteSearchJobError::Kind::UnsupportedOperation;
    case RouteValidationKind::UnsupportedPlacement:
      break;  // this stage does not check placement
    case RouteValidationKind::UnsupportedResources:
      return PhysicalBoundedRouteSearchJobError::Kind::UnsupportedResources;
    case RouteValidationKind::InputIdentity:
      return PhysicalBoundedRouteSearchJobError::Kind::InputIdentity;
  }
  return PhysicalBoundedRouteSearchJobError::Kind::UnsupportedResources;
}

namespace ec = quor_engine_contracts;
namespace brs = quor_eda_artifacts::physical_bounded_route_search_result;
namespace rd = quor_eda_artifacts::physical_route_demand;
namespace sp = quor_eda_artifacts::physical_route_search_problem;
namespace po = quor_eda_artifacts::physical_route_search_policy;
using Error = PhysicalBoundedRouteSearchJobError;
using Kind = Error::Kind;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

constexpr detail::OutputTexts kOutput{"physical-bounded-route-search-result", "route_search_result",
                                      "physical-synthetic-bounded-route-search-result.v0",
                                      "physical-bounded-synthetic-track-lattice-search-exact.v0"};

std::unexpected<Error> fail(Kind kind) { return std::unexpected(Error{kind, {}}); }

template <class E>
std::unexpected<Error> decode_fail(const detail::DecodeFailure<E>& f, Kind document_kind) {
  switch (f.step) {
    case detail::DecodeStep::Malformed: return fail(Kind::MalformedInput);
    case detail::DecodeStep::Document: return fail(document_kind);
    case detail::DecodeStep::Noncanonical: break;
  }
  return fail(Kind::NoncanonicalInput);
}

}  // namespace

quor_engine_contracts::EngineOperationV1 physical_bounded_route_search_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalBoundedRouteSearchJobInputRefsV0, PhysicalBoundedRouteSearchJobError>
validate_physical_bounded_route_search_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalBoundedRouteSearchJobError{kind_of(ok.error().kind), std::move(ok.error().contract)});
  }
  PhysicalBoundedRouteSearchJobInputRefsV0 refs;
  refs.route_search_problem = &job.inputs[0];
  refs.route_search_policy = &job.inputs[1];
  refs.route_demand_track_graph = &job.inputs[2];
  return refs;
}

std::expected<PhysicalBridgeOutputV0, Error> execute_physical_bounded_route_search_job(
    const ec::EngineJobV1& job, quor_base::ByteView route_search_problem, quor_base::ByteView route_search_policy,
    quor_base::ByteView route_demand_track_graph) {
  auto refs = validate_physical_bounded_route_search_job(job);
  if (!refs) return std::unexpected(std::move(refs.error()));
  const std::array<quor_base::ByteView, 3> inputs{route_search_problem, route_search_policy, route_demand_track_graph};
  const std::array<std::uint64_t, 3> limits{64 * kMiB, 64 * kMiB, 64 * kMiB};
  const std::array<const ec::EngineArtifactRefV1*, 3> input_refs{refs->route_search_problem, refs->route_search_policy,
                                                                 refs->route_demand_track_graph};
  if (auto ok = detail::check_input_bytes(inputs, limits, 192 * kMiB, input_refs); !ok) {
    return fail(ok.error().check == detail::InputCheck::Digest ? Kind::InputDigest : Kind::InputSize);
  }
  auto problem = detail::decode_canonical<sp::PhysicalSyntheticRouteSearchProblemV0>(inputs[0]);
  if (!problem) return decode_fail(problem.error(), Kind::ProblemInput);
  // The policy is valid only against its problem.
  auto policy = po::PhysicalSyntheticRouteSearchPolicyV0::read_json(inputs[1]);
  if (!policy) return fail(Kind::MalformedInput);
  if (auto ok = policy->validate_against_problem(*problem); !ok) return fail(Kind::PolicyInput);
  auto policy_bytes = policy->canonical_json_bytes();
  if (!policy_bytes) return fail(Kind::PolicyInput);
  if (*policy_bytes != inputs[1]) return fail(Kind::NoncanonicalInput);
  auto graph = detail::decode_canonical<rd::PhysicalSyntheticRouteDemandTrackGraphV0>(inputs[2]);
  if (!graph) return decode_fail(graph.error(), Kind::GraphInput);

  brs::PhysicalBoundedRouteSearchProducerV0 producer{
      std::string(brs::kSearchProducerId), std::string(brs::kSearchProducerVersion),
      std::string(brs::kSearchAlgorithmId), std::string(brs::kSearchAlgorithmVersion)};
  auto result = bounded_route_search::execute_bounded_route_search(*problem, *policy, *graph, std::move(producer));
  if (!result) return fail(Kind::Search);
  if (auto ok = result->validate_against_inputs(*problem, *policy, *graph); !ok) return fail(Kind::Search);
  auto bytes = result->canonical_json_bytes();
  if (!bytes) return fail(Kind::Search);
  if (bytes->size() > 256 * kMiB) return fail(Kind::OutputTooLarge);
  return detail::make_output(std::move(*bytes), kOutput);
}

}  // namespace quor_physical_runner_bridge::bounded_route_search_job
