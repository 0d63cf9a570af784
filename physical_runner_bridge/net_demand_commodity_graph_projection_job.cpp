#include "physical_runner_bridge/net_demand_commodity_graph_projection_job.hpp"

#include <array>

#include "physical_runner_bridge/route_stage_execution.hpp"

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

namespace ea = quor_eda_artifacts;
namespace ec = quor_engine_contracts;
namespace lir = quor_eda_artifacts::layout_ir;
namespace rd = quor_eda_artifacts::physical_route_demand;
namespace nd = quor_eda_artifacts::physical_net_demand;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
using Error = PhysicalNetDemandCommodityGraphProjectionJobError;
using Kind = Error::Kind;

constexpr detail::OutputTexts kOutput{"physical-synthetic-net-demand-commodity-graph", "net_demand_commodity_graph",
                                      "physical-synthetic-net-demand-commodity-graph.v0",
                                      "physical-synthetic-net-demand-commodity-graph-projection-exact.v0"};

}  // namespace

std::string_view code_word(PhysicalNetDemandCommodityGraphProjectionJobError::Kind kind) {
  using Kind = PhysicalNetDemandCommodityGraphProjectionJobError::Kind;
  switch (kind) {
    case Kind::InvalidJob: return detail::code_word(RouteValidationKind::InvalidJob);
    case Kind::UnsupportedOperation: return detail::code_word(RouteValidationKind::UnsupportedOperation);
    case Kind::UnsupportedPlacement: return detail::code_word(RouteValidationKind::UnsupportedPlacement);
    case Kind::UnsupportedResources: return detail::code_word(RouteValidationKind::UnsupportedResources);
    case Kind::InputIdentity: return detail::code_word(RouteValidationKind::InputIdentity);
    case Kind::InputSize: return detail::code_word(detail::StageKindWord::InputSize);
    case Kind::InputBundleSize: return detail::code_word(detail::StageKindWord::InputBundleSize);
    case Kind::InputDigest: return detail::code_word(detail::StageKindWord::InputDigest);
    case Kind::MalformedInput: return detail::code_word(detail::StageKindWord::MalformedInput);
    case Kind::NoncanonicalInput: return detail::code_word(detail::StageKindWord::NoncanonicalInput);
    case Kind::LogicNetlistInput: return detail::code_word(detail::StageKindWord::LogicNetlistInput);
    case Kind::RouteDemandTrackGraphInput: return detail::code_word(detail::StageKindWord::RouteDemandTrackGraphInput);
    case Kind::Projection: return detail::code_word(detail::StageKindWord::Projection);
    case Kind::OutputTooLarge: return detail::code_word(detail::StageKindWord::OutputTooLarge);
  }
  return "";
}

quor_engine_contracts::EngineOperationV1 physical_net_demand_commodity_graph_projection_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalNetDemandCommodityGraphProjectionJobInputRefsV0,
              PhysicalNetDemandCommodityGraphProjectionJobError>
validate_physical_net_demand_commodity_graph_projection_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalNetDemandCommodityGraphProjectionJobError{kind_of(ok.error().kind), std::move(ok.error().contract), {}});
  }
  PhysicalNetDemandCommodityGraphProjectionJobInputRefsV0 refs;
  refs.logic_netlist = &job.inputs[0];
  refs.route_demand_track_graph = &job.inputs[1];
  return refs;
}

std::expected<PhysicalBridgeOutputV0, Error> execute_physical_net_demand_commodity_graph_projection_job(
    const ec::EngineJobV1& job, quor_base::ByteView logic_netlist, quor_base::ByteView route_demand_track_graph) {
  auto refs = validate_physical_net_demand_commodity_graph_projection_job(job);
  if (!refs) return std::unexpected(std::move(refs.error()));
  const std::array<quor_base::ByteView, 2> inputs{logic_netlist, route_demand_track_graph};
  const std::array<std::uint64_t, 2> limits{64 * kMiB, 256 * kMiB};
  const std::array<const ec::EngineArtifactRefV1*, 2> input_refs{refs->logic_netlist, refs->route_demand_track_graph};
  if (auto ok = detail::check_input_bytes(inputs, limits, 0, input_refs); !ok) {
    return detail::stage_fail<Error>(ok.error().check == detail::InputCheck::Size ? Kind::InputSize
                                                                                  : Kind::InputDigest);
  }
  auto netlist = detail::decode_logic_netlist(inputs[0]);
  if (!netlist) return detail::decode_fail<Error>(std::move(netlist.error()), Kind::LogicNetlistInput);
  auto track_graph = detail::decode_canonical<rd::PhysicalSyntheticRouteDemandTrackGraphV0>(inputs[1]);
  if (!track_graph) return detail::decode_fail<Error>(std::move(track_graph.error()), Kind::RouteDemandTrackGraphInput);

  nd::PhysicalNetDemandCommodityGraphProducerV0 producer{
      std::string(nd::kProjectionProducerId), std::string(nd::kProjectionProducerVersion),
      std::string(nd::kProjectionAlgorithmId), std::string(nd::kProjectionAlgorithmVersion)};
  auto graph = nd::PhysicalSyntheticNetDemandCommodityGraphV0::derive(*netlist, *track_graph, std::move(producer));
  if (!graph) return detail::stage_fail<Error>(Kind::Projection, std::move(graph.error()));
  if (auto ok = graph->validate_against_inputs(*netlist, *track_graph); !ok) {
    return detail::stage_fail<Error>(Kind::Projection, std::move(ok.error()));
  }
  auto bytes = graph->canonical_json_bytes();
  if (!bytes) return detail::stage_fail<Error>(Kind::Projection, std::move(bytes.error()));
  if (bytes->size() > 256 * kMiB) return detail::stage_fail<Error>(Kind::OutputTooLarge);
  return detail::make_output(std::move(*bytes), kOutput);
}

}  // namespace quor_physical_runner_bridge::net_demand_commodity_graph_projection_job
