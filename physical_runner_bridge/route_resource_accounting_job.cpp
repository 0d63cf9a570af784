#include "physical_runner_bridge/route_resource_accounting_job.hpp"

#include <array>

namespace quor_physical_runner_bridge::route_resource_accounting_job {

namespace {

using detail::RoutePosition;
using detail::RouteValidationKind;

constexpr std::array<RoutePosition, 5> kPositions{{
    {"route_search_problem", "physical-synthetic-route-search-problem.v0"},
    {"route_search_policy", "physical-synthetic-route-search-policy.v0"},
    {"route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0"},
    {"route_search_result", "physical-synthetic-bounded-route-search-result.v0"},
    {"route_tree", "physical-synthetic-route-tree.v0"},
}};

constexpr detail::RouteStageSpec kSpec{"route-resource-accounting", "physical-route-resource-accounting-job.v0", false,
                                       false, kPositions};

PhysicalRouteResourceAccountingJobError::Kind kind_of(RouteValidationKind k) {
  switch (k) {
    case RouteValidationKind::InvalidJob:
      return PhysicalRouteResourceAccountingJobError::Kind::InvalidJob;
    case RouteValidationKind::UnsupportedOperation:
      return PhysicalRouteResourceAccountingJobError::Kind::UnsupportedOperation;
    case RouteValidationKind::UnsupportedPlacement:
      break;  // this stage does not check placement
    case RouteValidationKind::UnsupportedResources:
      return PhysicalRouteResourceAccountingJobError::Kind::UnsupportedResources;
    case RouteValidationKind::InputIdentity:
      return PhysicalRouteResourceAccountingJobError::Kind::InputIdentity;
  }
  return PhysicalRouteResourceAccountingJobError::Kind::UnsupportedResources;
}

}  // namespace

quor_engine_contracts::EngineOperationV1 physical_route_resource_accounting_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalRouteResourceAccountingJobInputRefsV0, PhysicalRouteResourceAccountingJobError>
validate_physical_route_resource_accounting_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalRouteResourceAccountingJobError{kind_of(ok.error().kind), std::move(ok.error().contract)});
  }
  PhysicalRouteResourceAccountingJobInputRefsV0 refs;
  refs.route_search_problem = &job.inputs[0];
  refs.route_search_policy = &job.inputs[1];
  refs.route_demand_track_graph = &job.inputs[2];
  refs.route_search_result = &job.inputs[3];
  refs.route_tree = &job.inputs[4];
  return refs;
}

}  // namespace quor_physical_runner_bridge::route_resource_accounting_job
