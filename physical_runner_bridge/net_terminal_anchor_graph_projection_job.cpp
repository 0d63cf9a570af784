#include "physical_runner_bridge/net_terminal_anchor_graph_projection_job.hpp"

#include <array>

#include "physical_runner_bridge/route_stage_execution.hpp"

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

namespace ea = quor_eda_artifacts;
namespace ec = quor_engine_contracts;
namespace lir = quor_eda_artifacts::layout_ir;
namespace rd = quor_eda_artifacts::physical_route_demand;
namespace nd = quor_eda_artifacts::physical_net_demand;
namespace nt = quor_eda_artifacts::physical_net_terminal;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
using Error = PhysicalNetTerminalAnchorGraphProjectionJobError;
using Kind = Error::Kind;

constexpr detail::OutputTexts kOutput{"physical-synthetic-net-terminal-anchor-graph", "net_terminal_anchor_graph",
                                      "physical-synthetic-net-terminal-anchor-graph.v0",
                                      "physical-synthetic-net-terminal-anchor-graph-projection-exact.v0"};

}  // namespace

std::string_view code_word(PhysicalNetTerminalAnchorGraphProjectionJobError::Kind kind) {
  using Kind = PhysicalNetTerminalAnchorGraphProjectionJobError::Kind;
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
    case Kind::LayoutInput: return detail::code_word(detail::StageKindWord::LayoutInput);
    case Kind::RouteDemandTrackGraphInput: return detail::code_word(detail::StageKindWord::RouteDemandTrackGraphInput);
    case Kind::NetDemandCommodityGraphInput: return detail::code_word(detail::StageKindWord::NetDemandCommodityGraphInput);
    case Kind::Projection: return detail::code_word(detail::StageKindWord::Projection);
    case Kind::OutputTooLarge: return detail::code_word(detail::StageKindWord::OutputTooLarge);
  }
  return "";
}

quor_engine_contracts::EngineOperationV1 physical_net_terminal_anchor_graph_projection_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalNetTerminalAnchorGraphProjectionJobInputRefsV0, PhysicalNetTerminalAnchorGraphProjectionJobError>
validate_physical_net_terminal_anchor_graph_projection_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalNetTerminalAnchorGraphProjectionJobError{kind_of(ok.error().kind), std::move(ok.error().contract), {}});
  }
  PhysicalNetTerminalAnchorGraphProjectionJobInputRefsV0 refs;
  refs.layout_ir = &job.inputs[0];
  refs.route_demand_track_graph = &job.inputs[1];
  refs.net_demand_commodity_graph = &job.inputs[2];
  return refs;
}

std::expected<PhysicalBridgeOutputV0, Error> execute_physical_net_terminal_anchor_graph_projection_job(
    const ec::EngineJobV1& job, quor_base::ByteView layout_ir, quor_base::ByteView route_demand_track_graph,
    quor_base::ByteView net_demand_commodity_graph) {
  auto refs = validate_physical_net_terminal_anchor_graph_projection_job(job);
  if (!refs) return std::unexpected(std::move(refs.error()));
  const std::array<quor_base::ByteView, 3> inputs{layout_ir, route_demand_track_graph, net_demand_commodity_graph};
  const std::array<std::uint64_t, 3> limits{256 * kMiB, 256 * kMiB, 256 * kMiB};
  const std::array<const ec::EngineArtifactRefV1*, 3> input_refs{refs->layout_ir, refs->route_demand_track_graph,
                                                                 refs->net_demand_commodity_graph};
  if (auto ok = detail::check_input_bytes(inputs, limits, 512 * kMiB, input_refs); !ok) {
    switch (ok.error().check) {
      case detail::InputCheck::Size: return detail::stage_fail<Error>(Kind::InputSize);
      case detail::InputCheck::BundleSize: return detail::stage_fail<Error>(Kind::InputBundleSize);
      case detail::InputCheck::Digest: break;
    }
    return detail::stage_fail<Error>(Kind::InputDigest);
  }
  auto layout = detail::decode_canonical<lir::LayoutIrV0>(inputs[0]);
  if (!layout) return detail::decode_fail<Error>(std::move(layout.error()), Kind::LayoutInput);
  auto track_graph = detail::decode_canonical<rd::PhysicalSyntheticRouteDemandTrackGraphV0>(inputs[1]);
  if (!track_graph) return detail::decode_fail<Error>(std::move(track_graph.error()), Kind::RouteDemandTrackGraphInput);
  auto commodity_graph = detail::decode_canonical<nd::PhysicalSyntheticNetDemandCommodityGraphV0>(inputs[2]);
  if (!commodity_graph) {
    return detail::decode_fail<Error>(std::move(commodity_graph.error()), Kind::NetDemandCommodityGraphInput);
  }

  nt::PhysicalNetTerminalAnchorGraphProducerV0 producer{
      std::string(nt::kProjectionProducerId), std::string(nt::kProjectionProducerVersion),
      std::string(nt::kProjectionAlgorithmId), std::string(nt::kProjectionAlgorithmVersion)};
  auto graph =
      nt::PhysicalSyntheticNetTerminalAnchorGraphV0::derive(*layout, *track_graph, *commodity_graph, std::move(producer));
  if (!graph) return detail::stage_fail<Error>(Kind::Projection, std::move(graph.error()));
  if (auto ok = graph->validate_against_inputs(*layout, *track_graph, *commodity_graph); !ok) {
    return detail::stage_fail<Error>(Kind::Projection, std::move(ok.error()));
  }
  auto bytes = graph->canonical_json_bytes();
  if (!bytes) return detail::stage_fail<Error>(Kind::Projection, std::move(bytes.error()));
  if (bytes->size() > 256 * kMiB) return detail::stage_fail<Error>(Kind::OutputTooLarge);
  return detail::make_output(std::move(*bytes), kOutput);
}

}  // namespace quor_physical_runner_bridge::net_terminal_anchor_graph_projection_job
