#include "physical_runner_bridge/route_tree_materialization_job.hpp"

#include <array>

namespace quor_physical_runner_bridge::route_tree_materialization_job {

namespace {

using detail::RoutePosition;
using detail::RouteValidationKind;

constexpr std::array<RoutePosition, 4> kPositions{{
    {"route_search_problem", "physical-synthetic-route-search-problem.v0"},
    {"route_search_policy", "physical-synthetic-route-search-policy.v0"},
    {"route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0"},
    {"route_search_result", "physical-synthetic-bounded-route-search-result.v0"},
}};

constexpr detail::RouteStageSpec kSpec{"route-tree-materialization", "physical-route-tree-materialization-job.v0",
                                       false, false, kPositions};

PhysicalRouteTreeMaterializationJobError::Kind kind_of(RouteValidationKind k) {
  switch (k) {
    case RouteValidationKind::InvalidJob:
      return PhysicalRouteTreeMaterializationJobError::Kind::InvalidJob;
    case RouteValidationKind::UnsupportedOperation:
      return PhysicalRouteTreeMaterializationJobError::Kind::UnsupportedOperation;
    case RouteValidationKind::UnsupportedPlacement:
      break;  // this stage does not check placement
    case RouteValidationKind::UnsupportedResources:
      return PhysicalRouteTreeMaterializationJobError::Kind::UnsupportedResources;
    case RouteValidationKind::InputIdentity:
      return PhysicalRouteTreeMaterializationJobError::Kind::InputIdentity;
  }
  return PhysicalRouteTreeMaterializationJobError::Kind::UnsupportedResources;
}

}  // namespace

quor_engine_contracts::EngineOperationV1 physical_route_tree_materialization_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalRouteTreeMaterializationJobInputRefsV0, PhysicalRouteTreeMaterializationJobError>
validate_physical_route_tree_materialization_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalRouteTreeMaterializationJobError{kind_of(ok.error().kind), std::move(ok.error().contract)});
  }
  PhysicalRouteTreeMaterializationJobInputRefsV0 refs;
  refs.route_search_problem = &job.inputs[0];
  refs.route_search_policy = &job.inputs[1];
  refs.route_demand_track_graph = &job.inputs[2];
  refs.route_search_result = &job.inputs[3];
  return refs;
}

}  // namespace quor_physical_runner_bridge::route_tree_materialization_job
