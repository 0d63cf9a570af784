#include "physical_runner_bridge/route_demand_track_graph_projection_job.hpp"

#include <array>

namespace quor_physical_runner_bridge::route_demand_track_graph_projection_job {

namespace {

using detail::RoutePosition;
using detail::RouteValidationKind;

constexpr std::array<RoutePosition, 2> kPositions{{
    {"pin_track_access_qualification", "physical-synthetic-placed-standard-cell-pin-track-access-qualification.v0"},
    {"track_via_process_target", "physical-synthetic-track-via-process-target.v0"},
}};

constexpr detail::RouteStageSpec kSpec{"route-demand-track-graph-projection",
                                       "physical-route-demand-track-graph-projection-job.v0", true, false, kPositions};

PhysicalRouteDemandTrackGraphProjectionJobError::Kind kind_of(RouteValidationKind k) {
  switch (k) {
    case RouteValidationKind::InvalidJob:
      return PhysicalRouteDemandTrackGraphProjectionJobError::Kind::InvalidJob;
    case RouteValidationKind::UnsupportedOperation:
      return PhysicalRouteDemandTrackGraphProjectionJobError::Kind::UnsupportedOperation;
    case RouteValidationKind::UnsupportedPlacement:
      return PhysicalRouteDemandTrackGraphProjectionJobError::Kind::UnsupportedPlacement;
    case RouteValidationKind::UnsupportedResources:
      return PhysicalRouteDemandTrackGraphProjectionJobError::Kind::UnsupportedResources;
    case RouteValidationKind::InputIdentity:
      return PhysicalRouteDemandTrackGraphProjectionJobError::Kind::InputIdentity;
  }
  return PhysicalRouteDemandTrackGraphProjectionJobError::Kind::UnsupportedResources;
}

}  // namespace

quor_engine_contracts::EngineOperationV1 physical_route_demand_track_graph_projection_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalRouteDemandTrackGraphProjectionJobInputRefsV0, PhysicalRouteDemandTrackGraphProjectionJobError>
validate_physical_route_demand_track_graph_projection_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalRouteDemandTrackGraphProjectionJobError{kind_of(ok.error().kind), std::move(ok.error().contract)});
  }
  PhysicalRouteDemandTrackGraphProjectionJobInputRefsV0 refs;
  refs.pin_track_access_qualification = &job.inputs[0];
  refs.track_via_process_target = &job.inputs[1];
  return refs;
}

}  // namespace quor_physical_runner_bridge::route_demand_track_graph_projection_job
