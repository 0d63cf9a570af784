#include "physical_runner_bridge/route_demand_track_graph_projection_job.hpp"

#include <array>

#include "physical_runner_bridge/route_stage_execution.hpp"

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

namespace ea = quor_eda_artifacts;
namespace rd = quor_eda_artifacts::physical_route_demand;
using Error = PhysicalRouteDemandTrackGraphProjectionJobError;
using Kind = Error::Kind;

constexpr std::uint64_t kQualificationLimit = std::uint64_t{256} << 20;
constexpr std::uint64_t kProcessTargetLimit = std::uint64_t{64} << 20;
constexpr std::uint64_t kOutputLimit = std::uint64_t{64} << 20;

constexpr detail::OutputTexts kOutput{"physical-synthetic-route-demand-track-graph", "route_demand_track_graph",
                                      "physical-synthetic-route-demand-track-graph.v0",
                                      "physical-synthetic-route-demand-track-graph-projection-exact.v0"};

}  // namespace

std::string_view code_word(PhysicalRouteDemandTrackGraphProjectionJobError::Kind kind) {
  using Kind = PhysicalRouteDemandTrackGraphProjectionJobError::Kind;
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
    case Kind::QualificationInput: return detail::code_word(detail::StageKindWord::QualificationInput);
    case Kind::ProcessTargetInput: return detail::code_word(detail::StageKindWord::ProcessTargetInput);
    case Kind::Projection: return detail::code_word(detail::StageKindWord::Projection);
    case Kind::OutputTooLarge: return detail::code_word(detail::StageKindWord::OutputTooLarge);
  }
  return "";
}

quor_engine_contracts::EngineOperationV1 physical_route_demand_track_graph_projection_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalRouteDemandTrackGraphProjectionJobInputRefsV0, PhysicalRouteDemandTrackGraphProjectionJobError>
validate_physical_route_demand_track_graph_projection_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalRouteDemandTrackGraphProjectionJobError{kind_of(ok.error().kind), std::move(ok.error().contract), {}});
  }
  PhysicalRouteDemandTrackGraphProjectionJobInputRefsV0 refs;
  refs.pin_track_access_qualification = &job.inputs[0];
  refs.track_via_process_target = &job.inputs[1];
  return refs;
}

std::expected<PhysicalBridgeOutputV0, Error> execute_physical_route_demand_track_graph_projection_job(
    const quor_engine_contracts::EngineJobV1& job, quor_base::ByteView pin_track_access_qualification,
    quor_base::ByteView track_via_process_target) {
  auto refs = validate_physical_route_demand_track_graph_projection_job(job);
  if (!refs) return std::unexpected(std::move(refs.error()));
  const std::array<quor_base::ByteView, 2> inputs{pin_track_access_qualification, track_via_process_target};
  const std::array<std::uint64_t, 2> limits{kQualificationLimit, kProcessTargetLimit};
  const std::array<const quor_engine_contracts::EngineArtifactRefV1*, 2> input_refs{
      refs->pin_track_access_qualification, refs->track_via_process_target};
  if (auto ok = detail::check_input_bytes(inputs, limits, 0, input_refs); !ok) {
    return detail::stage_fail<Error>(ok.error().check == detail::InputCheck::Size ? Kind::InputSize : Kind::InputDigest);
  }
  auto qualification =
      detail::decode_canonical<ea::PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0>(inputs[0]);
  if (!qualification) return detail::decode_fail<Error>(std::move(qualification.error()), Kind::QualificationInput);
  auto target = detail::decode_canonical<ea::PhysicalSyntheticTrackViaProcessTargetV0>(inputs[1]);
  if (!target) return detail::decode_fail<Error>(std::move(target.error()), Kind::ProcessTargetInput);

  rd::PhysicalRouteDemandTrackGraphProducerV0 producer{
      std::string(rd::kProjectionProducerId), std::string(rd::kProjectionProducerVersion),
      std::string(rd::kProjectionAlgorithmId), std::string(rd::kProjectionAlgorithmVersion)};
  auto graph = rd::PhysicalSyntheticRouteDemandTrackGraphV0::derive(*qualification, *target, std::move(producer));
  if (!graph) return detail::stage_fail<Error>(Kind::Projection, std::move(graph.error()));
  if (auto ok = graph->validate_against_inputs(*qualification, *target); !ok) {
    return detail::stage_fail<Error>(Kind::Projection, std::move(ok.error()));
  }
  auto bytes = graph->canonical_json_bytes();
  if (!bytes) return detail::stage_fail<Error>(Kind::Projection, std::move(bytes.error()));
  if (bytes->size() > kOutputLimit) return detail::stage_fail<Error>(Kind::OutputTooLarge);
  return detail::make_output(std::move(*bytes), kOutput);
}

}  // namespace quor_physical_runner_bridge::route_demand_track_graph_projection_job
