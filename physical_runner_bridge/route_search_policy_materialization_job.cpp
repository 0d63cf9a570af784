#include "physical_runner_bridge/route_search_policy_materialization_job.hpp"

#include <array>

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

}  // namespace

quor_engine_contracts::EngineOperationV1 physical_route_search_policy_materialization_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalRouteSearchPolicyMaterializationJobInputRefsV0, PhysicalRouteSearchPolicyMaterializationJobError>
validate_physical_route_search_policy_materialization_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalRouteSearchPolicyMaterializationJobError{kind_of(ok.error().kind), std::move(ok.error().contract)});
  }
  PhysicalRouteSearchPolicyMaterializationJobInputRefsV0 refs;
  refs.route_search_problem = &job.inputs[0];
  return refs;
}

}  // namespace quor_physical_runner_bridge::route_search_policy_materialization_job
