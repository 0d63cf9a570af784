#include "physical_runner_bridge/route_centerline_projection_job.hpp"

#include <array>

namespace quor_physical_runner_bridge::route_centerline_projection_job {

namespace {

using detail::RoutePosition;
using detail::RouteValidationKind;

constexpr std::array<RoutePosition, 4> kPositions{{
    {"route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0"},
    {"route_tree", "physical-synthetic-route-tree.v0"},
    {"route_congestion_summary", "physical-synthetic-route-congestion-summary.v0"},
    {"route_congestion_screening_certificate", "physical-synthetic-route-congestion-screening-certificate.v0"},
}};

constexpr detail::RouteStageSpec kSpec{"route-centerline-projection", "physical-route-centerline-projection-job.v0",
                                       false, false, kPositions};

PhysicalRouteCenterlineProjectionJobError::Kind kind_of(RouteValidationKind k) {
  switch (k) {
    case RouteValidationKind::InvalidJob:
      return PhysicalRouteCenterlineProjectionJobError::Kind::InvalidJob;
    case RouteValidationKind::UnsupportedOperation:
      return PhysicalRouteCenterlineProjectionJobError::Kind::UnsupportedOperation;
    case RouteValidationKind::UnsupportedPlacement:
      break;  // this stage does not check placement
    case RouteValidationKind::UnsupportedResources:
      return PhysicalRouteCenterlineProjectionJobError::Kind::UnsupportedResources;
    case RouteValidationKind::InputIdentity:
      return PhysicalRouteCenterlineProjectionJobError::Kind::InputIdentity;
  }
  return PhysicalRouteCenterlineProjectionJobError::Kind::UnsupportedResources;
}

}  // namespace

quor_engine_contracts::EngineOperationV1 physical_route_centerline_projection_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalRouteCenterlineProjectionJobInputRefsV0, PhysicalRouteCenterlineProjectionJobError>
validate_physical_route_centerline_projection_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalRouteCenterlineProjectionJobError{kind_of(ok.error().kind), std::move(ok.error().contract)});
  }
  PhysicalRouteCenterlineProjectionJobInputRefsV0 refs;
  refs.route_demand_track_graph = &job.inputs[0];
  refs.route_tree = &job.inputs[1];
  refs.route_congestion_summary = &job.inputs[2];
  refs.route_congestion_screening_certificate = &job.inputs[3];
  return refs;
}

}  // namespace quor_physical_runner_bridge::route_centerline_projection_job
