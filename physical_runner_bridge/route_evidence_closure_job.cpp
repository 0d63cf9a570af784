#include "physical_runner_bridge/route_evidence_closure_job.hpp"

#include <array>

namespace quor_physical_runner_bridge::route_evidence_closure_job {

namespace {

using detail::RoutePosition;
using detail::RouteValidationKind;

constexpr std::array<RoutePosition, 3> kPositions{{
    {"route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0"},
    {"route_tree", "physical-synthetic-route-tree.v0"},
    {"route_resource_accounting", "physical-synthetic-route-resource-accounting.v0"},
}};

constexpr detail::RouteStageSpec kSpec{"route-evidence-closure", "physical-route-evidence-closure-job.v0", true, false,
                                       kPositions};

PhysicalRouteEvidenceClosureJobError::Kind kind_of(RouteValidationKind k) {
  switch (k) {
    case RouteValidationKind::InvalidJob:
      return PhysicalRouteEvidenceClosureJobError::Kind::InvalidJob;
    case RouteValidationKind::UnsupportedOperation:
      return PhysicalRouteEvidenceClosureJobError::Kind::UnsupportedOperation;
    case RouteValidationKind::UnsupportedPlacement:
      return PhysicalRouteEvidenceClosureJobError::Kind::UnsupportedPlacement;
    case RouteValidationKind::UnsupportedResources:
      return PhysicalRouteEvidenceClosureJobError::Kind::UnsupportedResources;
    case RouteValidationKind::InputIdentity:
      return PhysicalRouteEvidenceClosureJobError::Kind::InputIdentity;
  }
  return PhysicalRouteEvidenceClosureJobError::Kind::UnsupportedResources;
}

}  // namespace

quor_engine_contracts::EngineOperationV1 physical_route_evidence_closure_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalRouteEvidenceClosureJobInputRefsV0, PhysicalRouteEvidenceClosureJobError>
validate_physical_route_evidence_closure_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalRouteEvidenceClosureJobError{kind_of(ok.error().kind), std::move(ok.error().contract)});
  }
  PhysicalRouteEvidenceClosureJobInputRefsV0 refs;
  refs.route_demand_track_graph = &job.inputs[0];
  refs.route_tree = &job.inputs[1];
  refs.route_resource_accounting = &job.inputs[2];
  return refs;
}

}  // namespace quor_physical_runner_bridge::route_evidence_closure_job
