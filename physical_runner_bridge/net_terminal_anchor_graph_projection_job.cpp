#include "physical_runner_bridge/net_terminal_anchor_graph_projection_job.hpp"

#include <array>

namespace quor_physical_runner_bridge::net_terminal_anchor_graph_projection_job {

namespace {

using detail::RoutePosition;
using detail::RouteValidationKind;

constexpr std::array<RoutePosition, 3> kPositions{{
    {"layout_ir", "layout-ir-0"},
    {"route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0"},
    {"net_demand_commodity_graph", "physical-synthetic-net-demand-commodity-graph.v0"},
}};

constexpr detail::RouteStageSpec kSpec{"net-terminal-anchor-graph-projection",
                                       "physical-net-terminal-anchor-graph-projection-job.v0", true, false, kPositions};

PhysicalNetTerminalAnchorGraphProjectionJobError::Kind kind_of(RouteValidationKind k) {
  switch (k) {
    case RouteValidationKind::InvalidJob:
      return PhysicalNetTerminalAnchorGraphProjectionJobError::Kind::InvalidJob;
    case RouteValidationKind::UnsupportedOperation:
      return PhysicalNetTerminalAnchorGraphProjectionJobError::Kind::UnsupportedOperation;
    case RouteValidationKind::UnsupportedPlacement:
      return PhysicalNetTerminalAnchorGraphProjectionJobError::Kind::UnsupportedPlacement;
    case RouteValidationKind::UnsupportedResources:
      return PhysicalNetTerminalAnchorGraphProjectionJobError::Kind::UnsupportedResources;
    case RouteValidationKind::InputIdentity:
      return PhysicalNetTerminalAnchorGraphProjectionJobError::Kind::InputIdentity;
  }
  return PhysicalNetTerminalAnchorGraphProjectionJobError::Kind::UnsupportedResources;
}

}  // namespace

quor_engine_contracts::EngineOperationV1 physical_net_terminal_anchor_graph_projection_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalNetTerminalAnchorGraphProjectionJobInputRefsV0, PhysicalNetTerminalAnchorGraphProjectionJobError>
validate_physical_net_terminal_anchor_graph_projection_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalNetTerminalAnchorGraphProjectionJobError{kind_of(ok.error().kind), std::move(ok.error().contract)});
  }
  PhysicalNetTerminalAnchorGraphProjectionJobInputRefsV0 refs;
  refs.layout_ir = &job.inputs[0];
  refs.route_demand_track_graph = &job.inputs[1];
  refs.net_demand_commodity_graph = &job.inputs[2];
  return refs;
}

}  // namespace quor_physical_runner_bridge::net_terminal_anchor_graph_projection_job
