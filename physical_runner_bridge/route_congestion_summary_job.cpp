#include "physical_runner_bridge/route_congestion_summary_job.hpp"

#include <array>

namespace quor_physical_runner_bridge::route_congestion_summary_job {

namespace {

using detail::RoutePosition;
using detail::RouteValidationKind;

constexpr std::array<RoutePosition, 1> kPositions{{
    {"route_resource_accounting", "physical-synthetic-route-resource-accounting.v0"},
}};

constexpr detail::RouteStageSpec kSpec{"route-congestion-summary", "physical-route-congestion-summary-job.v0", false,
                                       false, kPositions};

PhysicalRouteCongestionSummaryJobError::Kind kind_of(RouteValidationKind k) {
  switch (k) {
    case RouteValidationKind::InvalidJob:
      return PhysicalRouteCongestionSummaryJobError::Kind::InvalidJob;
    case RouteValidationKind::UnsupportedOperation:
      return PhysicalRouteCongestionSummaryJobError::Kind::UnsupportedOperation;
    case RouteValidationKind::UnsupportedPlacement:
      break;  // this stage does not check placement
    case RouteValidationKind::UnsupportedResources:
      return PhysicalRouteCongestionSummaryJobError::Kind::UnsupportedResources;
    case RouteValidationKind::InputIdentity:
      return PhysicalRouteCongestionSummaryJobError::Kind::InputIdentity;
  }
  return PhysicalRouteCongestionSummaryJobError::Kind::UnsupportedResources;
}

}  // namespace

quor_engine_contracts::EngineOperationV1 physical_route_congestion_summary_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalRouteCongestionSummaryJobInputRefsV0, PhysicalRouteCongestionSummaryJobError>
validate_physical_route_congestion_summary_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalRouteCongestionSummaryJobError{kind_of(ok.error().kind), std::move(ok.error().contract)});
  }
  PhysicalRouteCongestionSummaryJobInputRefsV0 refs;
  refs.route_resource_accounting = &job.inputs[0];
  return refs;
}

}  // namespace quor_physical_runner_bridge::route_congestion_summary_job
