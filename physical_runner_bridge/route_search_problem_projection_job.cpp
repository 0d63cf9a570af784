#include "physical_runner_bridge/route_search_problem_projection_job.hpp"

#include <array>

#include "physical_runner_bridge/route_stage_execution.hpp"

namespace quor_physical_runner_bridge::route_search_problem_projection_job {

namespace {

using detail::RoutePosition;
using detail::RouteValidationKind;

constexpr std::array<RoutePosition, 4> kPositions{{
    {"layout_ir", "layout-ir-0"},
    {"route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0"},
    {"net_demand_commodity_graph", "physical-synthetic-net-demand-commodity-graph.v0"},
    {"net_terminal_anchor_graph", "physical-synthetic-net-terminal-anchor-graph.v0"},
}};

constexpr detail::RouteStageSpec kSpec{"route-search-problem-projection",
                                       "physical-route-search-problem-projection-job.v0", true, false, kPositions};

PhysicalRouteSearchProblemProjectionJobError::Kind kind_of(RouteValidationKind k) {
  switch (k) {
    case RouteValidationKind::InvalidJob:
      return PhysicalRouteSearchProblemProjectionJobError::Kind::InvalidJob;
    case RouteValidationKind::UnsupportedOperation:
      return PhysicalRouteSearchProblemProjectionJobError::Kind::UnsupportedOperation;
    case RouteValidationKind::UnsupportedPlacement:
      return PhysicalRouteSearchProblemProjectionJobError::Kind::UnsupportedPlacement;
    case RouteValidationKind::UnsupportedResources:
      return PhysicalRouteSearchProblemProjectionJobError::Kind::UnsupportedResources;
    case RouteValidationKind::InputIdentity:
      return PhysicalRouteSearchProblemProjectionJobError::Kind::InputIdentity;
  }
  return PhysicalRouteSearchProblemProjectionJobError::Kind::UnsupportedResources;
}

namespace ea = quor_eda_artifacts;
namespace ec = quor_engine_contracts;
namespace lir = quor_eda_artifacts::layout_ir;
namespace rd = quor_eda_artifacts::physical_route_demand;
namespace nd = quor_eda_artifacts::physical_net_demand;
namespace nt = quor_eda_artifacts::physical_net_terminal;
namespace sp = quor_eda_artifacts::physical_route_search_problem;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
using Error = PhysicalRouteSearchProblemProjectionJobError;
using Kind = Error::Kind;

constexpr detail::OutputTexts kOutput{"physical-synthetic-route-search-problem", "route_search_problem",
                                      "physical-synthetic-route-search-problem.v0",
                                      "physical-synthetic-route-search-problem-projection-exact.v0"};

}  // namespace

std::string_view code_word(PhysicalRouteSearchProblemProjectionJobError::Kind kind) {
  using Kind = PhysicalRouteSearchProblemProjectionJobError::Kind;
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
    case Kind::NetTerminalAnchorGraphInput: return detail::code_word(detail::StageKindWord::NetTerminalAnchorGraphInput);
    case Kind::Projection: return detail::code_word(detail::StageKindWord::Projection);
    case Kind::OutputTooLarge: return detail::code_word(detail::StageKindWord::OutputTooLarge);
  }
  return "";
}

quor_engine_contracts::EngineOperationV1 physical_route_search_problem_projection_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalRouteSearchProblemProjectionJobInputRefsV0, PhysicalRouteSearchProblemProjectionJobError>
validate_physical_route_search_problem_projection_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalRouteSearchProblemProjectionJobError{kind_of(ok.error().kind), std::move(ok.error().contract), {}});
  }
  PhysicalRouteSearchProblemProjectionJobInputRefsV0 refs;
  refs.layout_ir = &job.inputs[0];
  refs.route_demand_track_graph = &job.inputs[1];
  refs.net_demand_commodity_graph = &job.inputs[2];
  refs.net_terminal_anchor_graph = &job.inputs[3];
  return refs;
}

std::expected<PhysicalBridgeOutputV0, Error> execute_physical_route_search_problem_projection_job(
    const ec::EngineJobV1& job, quor_base::ByteView layout_ir, quor_base::ByteView route_demand_track_graph,
    quor_base::ByteView net_demand_commodity_graph, quor_base::ByteView net_terminal_anchor_graph) {
  auto refs = validate_physical_route_search_problem_projection_job(job);
  if (!refs) return std::unexpected(std::move(refs.error()));
  const std::array<quor_base::ByteView, 4> inputs{layout_ir, route_demand_track_graph, net_demand_commodity_graph,
                                                  net_terminal_anchor_graph};
  const std::array<std::uint64_t, 4> limits{512 * kMiB, 256 * kMiB, 256 * kMiB, 512 * kMiB};
  const std::array<const ec::EngineArtifactRefV1*, 4> input_refs{refs->layout_ir, refs->route_demand_track_graph,
                                                                 refs->net_demand_commodity_graph,
                                                                 refs->net_terminal_anchor_graph};
  if (auto ok = detail::check_input_bytes(inputs, limits, 0, input_refs); !ok) {
    return detail::stage_fail<Error>(ok.error().check == detail::InputCheck::Size ? Kind::InputSize
                                                                                  : Kind::InputDigest);
  }
  auto layout = detail::decode_canonical<lir::LayoutIrV0>(inputs[0]);
  if (!layout) return detail::decode_fail<Error>(std::move(layout.error()), Kind::LayoutInput);
  auto track_graph = detail::decode_canonical<rd::PhysicalSyntheticRouteDemandTrackGraphV0>(inputs[1]);
  if (!track_graph) return detail::decode_fail<Error>(std::move(track_graph.error()), Kind::RouteDemandTrackGraphInput);
  auto commodity_graph = detail::decode_canonical<nd::PhysicalSyntheticNetDemandCommodityGraphV0>(inputs[2]);
  if (!commodity_graph) {
    return detail::decode_fail<Error>(std::move(commodity_graph.error()), Kind::NetDemandCommodityGraphInput);
  }
  auto anchor_graph = detail::decode_canonical<nt::PhysicalSyntheticNetTerminalAnchorGraphV0>(inputs[3]);
  if (!anchor_graph) {
    return detail::decode_fail<Error>(std::move(anchor_graph.error()), Kind::NetTerminalAnchorGraphInput);
  }

  sp::PhysicalRouteSearchProblemProducerV0 producer{
      std::string(sp::kProjectionProducerId), std::string(sp::kProjectionProducerVersion),
      std::string(sp::kProjectionAlgorithmId), std::string(sp::kProjectionAlgorithmVersion)};
  auto problem = sp::PhysicalSyntheticRouteSearchProblemV0::derive(*layout, *track_graph, *commodity_graph,
                                                                   *anchor_graph, std::move(producer));
  if (!problem) return detail::stage_fail<Error>(Kind::Projection, std::move(problem.error()));
  if (auto ok = problem->validate_against_inputs(*layout, *track_graph, *commodity_graph, *anchor_graph); !ok) {
    return detail::stage_fail<Error>(Kind::Projection, std::move(ok.error()));
  }
  auto bytes = problem->canonical_json_bytes();
  if (!bytes) return detail::stage_fail<Error>(Kind::Projection, std::move(bytes.error()));
  if (bytes->size() > 64 * kMiB) return detail::stage_fail<Error>(Kind::OutputTooLarge);
  return detail::make_output(std::move(*bytes), kOutput);
}

}  // namespace quor_physical_runner_bridge::route_search_problem_projection_job
