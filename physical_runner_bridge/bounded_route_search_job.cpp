#include "physical_runner_bridge/bounded_route_search_job.hpp"

#include <array>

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

}  // namespace quor_physical_runner_bridge::bounded_route_search_job
