#include "physical_runner_bridge/routed_layout_ir_materialization_job.hpp"

#include <array>

namespace quor_physical_runner_bridge::routed_layout_ir_materialization_job {

namespace {

using detail::RoutePosition;
using detail::RouteValidationKind;

constexpr std::array<RoutePosition, 6> kPositions{{
    {"base_layout_ir", "layout-ir-0", "physical-layout-ir"},
    {"route_search_problem", "physical-synthetic-route-search-problem.v0", "physical-synthetic-route-search-problem"},
    {"route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0",
     "physical-synthetic-route-demand-track-graph"},
    {"route_tree", "physical-synthetic-route-tree.v0", "physical-synthetic-route-tree"},
    {"route_congestion_summary", "physical-synthetic-route-congestion-summary.v0",
     "physical-synthetic-route-congestion-summary"},
    {"route_congestion_screening_certificate", "physical-synthetic-route-congestion-screening-certificate.v0",
     "physical-synthetic-route-congestion-screening-certificate"},
}};

constexpr detail::RouteStageSpec kSpec{"routed-layout-ir-materialization",
                                       "physical-routed-layout-ir-materialization-job.v0", false, true, kPositions};

PhysicalRoutedLayoutIrMaterializationJobError::Kind kind_of(RouteValidationKind k) {
  switch (k) {
    case RouteValidationKind::InvalidJob:
      return PhysicalRoutedLayoutIrMaterializationJobError::Kind::InvalidJob;
    case RouteValidationKind::UnsupportedOperation:
      return PhysicalRoutedLayoutIrMaterializationJobError::Kind::UnsupportedOperation;
    case RouteValidationKind::UnsupportedPlacement:
      break;  // this stage does not check placement
    case RouteValidationKind::UnsupportedResources:
      return PhysicalRoutedLayoutIrMaterializationJobError::Kind::UnsupportedResources;
    case RouteValidationKind::InputIdentity:
      return PhysicalRoutedLayoutIrMaterializationJobError::Kind::InputIdentity;
  }
  return PhysicalRoutedLayoutIrMaterializationJobError::Kind::UnsupportedResources;
}

}  // namespace

quor_engine_contracts::EngineOperationV1 physical_routed_layout_ir_materialization_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalRoutedLayoutIrMaterializationJobInputRefsV0, PhysicalRoutedLayoutIrMaterializationJobError>
validate_physical_routed_layout_ir_materialization_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalRoutedLayoutIrMaterializationJobError{kind_of(ok.error().kind), std::move(ok.error().contract)});
  }
  PhysicalRoutedLayoutIrMaterializationJobInputRefsV0 refs;
  refs.base_layout_ir = &job.inputs[0];
  refs.route_search_problem = &job.inputs[1];
  refs.route_demand_track_graph = &job.inputs[2];
  refs.route_tree = &job.inputs[3];
  refs.route_congestion_summary = &job.inputs[4];
  refs.route_congestion_screening_certificate = &job.inputs[5];
  return refs;
}

}  // namespace quor_physical_runner_bridge::routed_layout_ir_materialization_job
