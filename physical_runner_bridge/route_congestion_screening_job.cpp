#include "physical_runner_bridge/route_congestion_screening_job.hpp"

#include <array>

namespace quor_physical_runner_bridge::route_congestion_screening_job {

namespace {

using detail::RoutePosition;
using detail::RouteValidationKind;

constexpr std::array<RoutePosition, 1> kPositions{{
    {"route_congestion_summary", "physical-synthetic-route-congestion-summary.v0"},
}};

constexpr detail::RouteStageSpec kSpec{"route-congestion-screening", "physical-route-congestion-screening-job.v0",
                                       false, false, kPositions};

PhysicalRouteCongestionScreeningJobError::Kind kind_of(RouteValidationKind k) {
  switch (k) {
    case RouteValidationKind::InvalidJob:
      return PhysicalRouteCongestionScreeningJobError::Kind::InvalidJob;
    case RouteValidationKind::UnsupportedOperation:
      return PhysicalRouteCongestionScreeningJobError::Kind::UnsupportedOperation;
    case RouteValidationKind::UnsupportedPlacement:
      break;  // this stage does not check placement
    case RouteValidationKind::UnsupportedResources:
      return PhysicalRouteCongestionScreeningJobError::Kind::UnsupportedResources;
    case RouteValidationKind::InputIdentity:
      return PhysicalRouteCongestionScreeningJobError::Kind::InputIdentity;
  }
  return PhysicalRouteCongestionScreeningJobError::Kind::UnsupportedResources;
}

}  // namespace

quor_engine_contracts::EngineOperationV1 physical_route_congestion_screening_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalRouteCongestionScreeningJobInputRefsV0, PhysicalRouteCongestionScreeningJobError>
validate_physical_route_congestion_screening_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalRouteCongestionScreeningJobError{kind_of(ok.error().kind), std::move(ok.error().contract)});
  }
  PhysicalRouteCongestionScreeningJobInputRefsV0 refs;
  refs.route_congestion_summary = &job.inputs[0];
  return refs;
}

}  // namespace quor_physical_runner_bridge::route_congestion_screening_job
