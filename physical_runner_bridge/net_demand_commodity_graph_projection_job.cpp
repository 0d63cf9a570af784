#include "physical_runner_bridge/net_demand_commodity_graph_projection_job.hpp"

#include <array>

namespace quor_physical_runner_bridge::net_demand_commodity_graph_projection_job {

namespace {

using detail::RoutePosition;
using detail::RouteValidationKind;

constexpr std::array<RoutePosition, 2> kPositions{{
    {"logic_netlist", ""},
    {"route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0"},
}};

constexpr detail::RouteStageSpec kSpec{"net-demand-commodity-graph-projection",
                                       "physical-net-demand-commodity-graph-projection-job.v0", true, false,
                                       kPositions};

PhysicalNetDemandCommodityGraphProjectionJobError::Kind kind_of(RouteValidationKind k) {
  switch (k) {
    case RouteValidationKind::InvalidJob:
      return PhysicalNetDemandCommodityGraphProjectionJobError::Kind::InvalidJob;
    case RouteValidationKind::UnsupportedOperation:
      return PhysicalNetDemandCommodityGraphProjectionJobError::Kind::UnsupportedOperation;
    case RouteValidationKind::UnsupportedPlacement:
      return PhysicalNetDemandCommodityGraphProjectionJobError::Kind::UnsupportedPlacement;
    case RouteValidationKind::UnsupportedResources:
      return PhysicalNetDemandCommodityGraphProjectionJobError::Kind::UnsupportedResources;
    case RouteValidationKind::InputIdentity:
      return PhysicalNetDemandCommodityGraphProjectionJobError::Kind::InputIdentity;
  }
  return PhysicalNetDemandCommodityGraphProjectionJobError::Kind::UnsupportedResources;
}

}  // namespace

quor_engine_contracts::EngineOperationV1 physical_net_demand_commodity_graph_projection_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalNetDemandCommodityGraphProjectionJobInputRefsV0,
              PhysicalNetDemandCommodityGraphProjectionJobError>
validate_physical_net_demand_commodity_graph_projection_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalNetDemandCommodityGraphProjectionJobError{kind_of(ok.error().kind), std::move(ok.error().contract)});
  }
  PhysicalNetDemandCommodityGraphProjectionJobInputRefsV0 refs;
  refs.logic_netlist = &job.inputs[0];
  refs.route_demand_track_graph = &job.inputs[1];
  return refs;
}

}  // namespace quor_physical_runner_bridge::net_demand_commodity_graph_projection_job
