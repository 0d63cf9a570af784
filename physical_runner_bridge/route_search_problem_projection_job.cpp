#include "physical_runner_bridge/route_search_problem_projection_job.hpp"

#include <array>

namespace quor_physical_runner_bridge::route_search_problem_projection_job {

namespace {

using detail::RoutePosition;
using detail::RouteValidationKind;

constexpr std::array<RoutePosition, 4> kPositions{{
    {"layout_ir", "layout-ir-0"},
    {"route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0"},
    {"net_demand_commodity_graph", "physical-synthetic-net-demand-commodity-graph.v0"},
    {"net_terminal_anchor_graph", "physical-synthetic-net-terminal-anchor-graph.v0"},
}};

constexpr detail::RouteStageSpec kSpec{"route-search-problem-projection",
                                       "physical-route-search-problem-projection-job.v0", true, false, kPositions};

PhysicalRouteSearchProblemProjectionJobError::Kind kind_of(RouteValidationKind k) {
  switch (k) {
    case RouteValidationKind::InvalidJob:
      return PhysicalRouteSearchProblemProjectionJobError::Kind::InvalidJob;
    case RouteValidationKind::UnsupportedOperation:
      return PhysicalRouteSearchProblemProjectionJobError::Kind::UnsupportedOperation;
    case RouteValidationKind::UnsupportedPlacement:
      return PhysicalRouteSearchProblemProjectionJobError::Kind::UnsupportedPlacement;
    case RouteValidationKind::UnsupportedResources:
      return PhysicalRouteSearchProblemProjectionJobError::Kind::UnsupportedResources;
    case RouteValidationKind::InputIdentity:
      return PhysicalRouteSearchProblemProjectionJobError::Kind::InputIdentity;
  }
  return PhysicalRouteSearchProblemProjectionJobError::Kind::UnsupportedResources;
}

}  // namespace

quor_engine_contracts::EngineOperationV1 physical_route_search_problem_projection_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalRouteSearchProblemProjectionJobInputRefsV0, PhysicalRouteSearchProblemProjectionJobError>
validate_physical_route_search_problem_projection_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalRouteSearchProblemProjectionJobError{kind_of(ok.error().kind), std::move(ok.error().contract)});
  }
  PhysicalRouteSearchProblemProjectionJobInputRefsV0 refs;
  refs.layout_ir = &job.inputs[0];
  refs.route_demand_track_graph = &job.inputs[1];
  refs.net_demand_commodity_graph = &job.inputs[2];
  refs.net_terminal_anchor_graph = &job.inputs[3];
  return refs;
}

}  // namespace quor_physical_runner_bridge::route_search_problem_projection_job
