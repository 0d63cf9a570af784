#include "physical_runner_bridge/route_search_policy_materialization_job.hpp"

#include <array>

#include "physical_runner_bridge/route_stage_execution.hpp"
#include <optional>

namespace quor_physical_runner_bridge::route_search_policy_materialization_job {

namespace {

using detail::RoutePosition;
using detail::RouteValidationKind;

constexpr std::array<RoutePosition, 1> kPositions{{
    {"route_search_problem", "physical-synthetic-route-search-problem.v0"},
}};

constexpr detail::RouteStageSpec kSpec{"route-search-policy-materialization",
                                       "physical-route-search-policy-materialization-job.v0", true, false, kPositions};

PhysicalRouteSearchPolicyMaterializationJobError::Kind kind_of(RouteValidationKind k) {
  switch (k) {
    case RouteValidationKind::InvalidJob:
      return PhysicalRouteSearchPolicyMaterializationJobError::Kind::InvalidJob;
    case RouteValidationKind::UnsupportedOperation:
      return PhysicalRouteSearchPolicyMaterializationJobError::Kind::UnsupportedOperation;
    case RouteValidationKind::UnsupportedPlacement:
      return PhysicalRouteSearchPolicyMaterializationJobError::Kind::UnsupportedPlacement;
    case RouteValidationKind::UnsupportedResources:
      return PhysicalRouteSearchPolicyMaterializationJobError::Kind::UnsupportedResources;
    case RouteValidationKind::InputIdentity:
      return PhysicalRouteSearchPolicyMaterializationJobError::Kind::InputIdentity;
  }
  return PhysicalRouteSearchPolicyMaterializationJobError::Kind::UnsupportedResources;
}

namespace ec = quor_engine_contracts;
namespace sp = quor_eda_artifacts::physical_route_search_problem;
namespace po = quor_eda_artifacts::physical_route_search_policy;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
using Error = PhysicalRouteSearchPolicyMaterializationJobError;
using Kind = Error::Kind;

constexpr detail::OutputTexts kOutput{"physical-synthetic-route-search-policy", "route_search_policy",
                                      "physical-synthetic-route-search-policy.v0",
                                      "physical-synthetic-route-search-policy-materialization-exact.v0"};

}  // namespace

std::string_view code_word(PhysicalRouteSearchPolicyMaterializationJobError::Kind kind) {
  using Kind = PhysicalRouteSearchPolicyMaterializationJobError::Kind;
  switch (kind) {
    case Kind::InvalidJob: return detail::code_word(RouteValidationKind::InvalidJob);
    case Kind::UnsupportedOperation: return detail::code_word(RouteValidationKind::UnsupportedOperation);
    case Kind::UnsupportedPlacement: return detail::code_word(RouteValidationKind::UnsupportedPlacement);
    case Kind::UnsupportedResources: return detail::code_word(RouteValidationKind::UnsupportedResources);
    case Kind::InputIdentity: return detail::code_word(RouteValidationKind::InputIdentity);
    case Kind::InputSize: return detail::code_word(detail::StageKindWord::InputSize);
    case Kind::InputDigest: return detail::code_word(detail::StageKindWord::InputDigest);
    case Kind::MalformedInput: return detail::code_word(detail::StageKindWord::MalformedInput);
    case Kind::NoncanonicalInput: return detail::code_word(detail::StageKindWord::NoncanonicalInput);
    case Kind::ProblemInput: return detail::code_word(detail::StageKindWord::ProblemInput);
    case Kind::Materialization: return "";
    case Kind::WorkBudget: return "";
    case Kind::OutputTooLarge: return detail::code_word(detail::StageKindWord::OutputTooLarge);
  }
  return "";
}

quor_engine_contracts::EngineOperationV1 physical_route_search_policy_materialization_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalRouteSearchPolicyMaterializationJobInputRefsV0, PhysicalRouteSearchPolicyMaterializationJobError>
validate_physical_route_search_policy_materialization_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalRouteSearchPolicyMaterializationJobError{kind_of(ok.error().kind), std::move(ok.error().contract), {}});
  }
  PhysicalRouteSearchPolicyMaterializationJobInputRefsV0 refs;
  refs.route_search_problem = &job.inputs[0];
  return refs;
}

std::expected<PhysicalBridgeOutputV0, Error> execute_physical_route_search_policy_materialization_job(
    const ec::EngineJobV1& job, quor_base::ByteView route_search_problem) {
  auto refs = validate_physical_route_search_policy_materialization_job(job);
  if (!refs) return std::unexpected(std::move(refs.error()));
  const std::array<quor_base::ByteView, 1> inputs{route_search_problem};
  const std::array<std::uint64_t, 1> limits{64 * kMiB};
  const std::array<const ec::EngineArtifactRefV1*, 1> input_refs{refs->route_search_problem};
  if (auto ok = detail::check_input_bytes(inputs, limits, 0, input_refs); !ok) {
    return detail::stage_fail<Error>(ok.error().check == detail::InputCheck::Size ? Kind::InputSize
                                                                                  : Kind::InputDigest);
  }
  auto problem = detail::decode_canonical<sp::PhysicalSyntheticRouteSearchProblemV0>(inputs[0]);
  if (!problem) return detail::decode_fail<Error>(std::move(problem.error()), Kind::ProblemInput);

  po::PhysicalRouteSearchPolicyProducerV0 producer{
      std::string(po::kMaterializationProducerId), std::string(po::kMaterializationProducerVersion),
      std::string(po::kAdmittedAlgorithmId), std::string(po::kAdmittedAlgorithmVersion)};
  // The budget shares the total among the connections: a checked sum of the
  // sinks, at most the total budget of them.
  const std::optional<std::uint64_t> connections = problem->connection_count();
  if (!connections) return detail::stage_fail<Error>(Kind::WorkBudget);
  const std::optional<po::PhysicalRouteSearchWorkBudgetV0> budget = po::materialization_work_budget(*connections);
  if (!budget) return detail::stage_fail<Error>(Kind::WorkBudget);

  auto policy = po::PhysicalSyntheticRouteSearchPolicyV0::derive(*problem, std::move(producer), *budget);
  if (!policy) return detail::stage_fail<Error>(Kind::Materialization, std::move(policy.error()));
  if (auto ok = policy->validate_against_problem(*problem); !ok) {
    return detail::stage_fail<Error>(Kind::Materialization, std::move(ok.error()));
  }
  auto bytes = policy->canonical_json_bytes();
  if (!bytes) return detail::stage_fail<Error>(Kind::Materialization, std::move(bytes.error()));
  if (bytes->size() > 64 * std::uint64_t{1024}) return detail::stage_fail<Error>(Kind::OutputTooLarge);
  return detail::make_output(std::move(*bytes), kOutput);
}

}  // namespace quor_physical_runner_bridge::route_search_policy_materialization_job
