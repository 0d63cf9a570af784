#include "physical_runner_bridge/route_centerline_projection_job.hpp"

#include <array>

#include "physical_runner_bridge/route_stage_execution.hpp"

namespace quor_physical_runner_bridge::route_centerline_projection_job {

namespace {

using detail::RoutePosition;
using detail::RouteValidationKind;

constexpr std::array<RoutePosition, 4> kPositions{{
    {"route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0"},
    {"route_tree", "physical-synthetic-route-tree.v0"},
    {"route_congestion_summary", "physical-synthetic-route-congestion-summary.v0"},
    {"route_congestion_screening_certificate", "physical-synthetic-route-congestion-screening-certificate.v0"},
}};

constexpr detail::RouteStageSpec kSpec{"route-centerline-projection", "physical-route-centerline-projection-job.v0",
                                       false, false, kPositions};

PhysicalRouteCenterlineProjectionJobError::Kind kind_of(RouteValidationKind k) {
  switch (k) {
    case RouteValidationKind::InvalidJob:
      return PhysicalRouteCenterlineProjectionJobError::Kind::InvalidJob;
    case RouteValidationKind::UnsupportedOperation:
      return PhysicalRouteCenterlineProjectionJobError::Kind::UnsupportedOperation;
    case RouteValidationKind::UnsupportedPlacement:
      break;  // this stage does not check placement
    case RouteValidationKind::UnsupportedResources:
      return PhysicalRouteCenterlineProjectionJobError::Kind::UnsupportedResources;
    case RouteValidationKind::InputIdentity:
      return PhysicalRouteCenterlineProjectionJobError::Kind::InputIdentity;
  }
  return PhysicalRouteCenterlineProjectionJobError::Kind::UnsupportedResources;
}

namespace ec = quor_engine_contracts;
namespace rd = quor_eda_artifacts::physical_route_demand;
namespace rt = quor_eda_artifacts::physical_route_tree;
namespace ra = quor_eda_artifacts::physical_route_resource_accounting;
namespace cs = quor_eda_artifacts::physical_route_congestion_summary;
namespace sc = quor_eda_artifacts::physical_route_congestion_screening;
namespace cl = quor_eda_artifacts::physical_route_centerline_projection;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// A decoding failure: MalformedInput, the input's own kind, NoncanonicalInput.
template <class Error, class E>
std::unexpected<Error> refuse(detail::DecodeFailure<E> f, typename Error::Kind document_kind, bool carry) {
  switch (f.step) {
    case detail::DecodeStep::Malformed: return detail::stage_fail<Error>(Error::Kind::MalformedInput);
    case detail::DecodeStep::Document:
      return carry ? detail::stage_fail<Error>(document_kind, std::move(*f.error))
                   : detail::stage_fail<Error>(document_kind);
    case detail::DecodeStep::Noncanonical: break;
  }
  return detail::stage_fail<Error>(Error::Kind::NoncanonicalInput);
}
using Error = PhysicalRouteCenterlineProjectionJobError;
using Kind = Error::Kind;

constexpr detail::OutputTexts kOutput{"physical-synthetic-route-centerline-projection", "route_centerline_projection",
                                      "physical-synthetic-route-centerline-projection.v0",
                                      "physical-synthetic-route-centerline-projection-exact.v0"};

}  // namespace

quor_engine_contracts::EngineOperationV1 physical_route_centerline_projection_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalRouteCenterlineProjectionJobInputRefsV0, PhysicalRouteCenterlineProjectionJobError>
validate_physical_route_centerline_projection_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalRouteCenterlineProjectionJobError{kind_of(ok.error().kind), std::move(ok.error().contract), {}});
  }
  PhysicalRouteCenterlineProjectionJobInputRefsV0 refs;
  refs.route_demand_track_graph = &job.inputs[0];
  refs.route_tree = &job.inputs[1];
  refs.route_congestion_summary = &job.inputs[2];
  refs.route_congestion_screening_certificate = &job.inputs[3];
  return refs;
}

std::expected<PhysicalBridgeOutputV0, Error> execute_physical_route_centerline_projection_job(
    const ec::EngineJobV1& job, quor_base::ByteView route_demand_track_graph, quor_base::ByteView route_tree,
    quor_base::ByteView route_congestion_summary, quor_base::ByteView route_congestion_screening_certificate) {
  auto refs = validate_physical_route_centerline_projection_job(job);
  if (!refs) return std::unexpected(std::move(refs.error()));
  const std::array<quor_base::ByteView, 4> inputs{route_demand_track_graph, route_tree, route_congestion_summary,
                                                  route_congestion_screening_certificate};
  const std::array<std::uint64_t, 4> limits{64 * kMiB, 256 * kMiB, 8 * kMiB, 65536};
  const std::array<const ec::EngineArtifactRefV1*, 4> input_refs{
      refs->route_demand_track_graph, refs->route_tree, refs->route_congestion_summary,
      refs->route_congestion_screening_certificate};
  if (auto ok = detail::check_input_bytes(inputs, limits, 0, input_refs); !ok) {
    return detail::stage_fail<Error>(ok.error().check == detail::InputCheck::Size ? Kind::InputSize
                                                                                  : Kind::InputDigest);
  }
  auto graph = detail::decode_canonical<rd::PhysicalSyntheticRouteDemandTrackGraphV0>(inputs[0]);
  if (!graph) return refuse<Error>(std::move(graph.error()), Kind::GraphInput, true);
  auto tree = detail::decode_canonical<rt::PhysicalSyntheticRouteTreeV0>(inputs[1]);
  if (!tree) return refuse<Error>(std::move(tree.error()), Kind::TreeInput, true);
  auto summary = detail::decode_canonical<cs::PhysicalSyntheticRouteCongestionSummaryV0>(inputs[2]);
  if (!summary) return refuse<Error>(std::move(summary.error()), Kind::SummaryInput, true);
  auto certificate = detail::decode_checked<sc::PhysicalSyntheticRouteCongestionScreeningCertificateV0>(
      inputs[3], [&](const sc::PhysicalSyntheticRouteCongestionScreeningCertificateV0& c) {
        return c.validate_against_summary(*summary);
      });
  if (!certificate) return refuse<Error>(std::move(certificate.error()), Kind::CertificateInput, true);

  cl::PhysicalRouteCenterlineProjectionProducerV0 producer{
      std::string(cl::kCenterlineProducerId), "0.1.0", std::string(cl::kCenterlineAlgorithmId),
      std::string(cl::kCenterlineAlgorithmVersion)};
  auto projection = cl::PhysicalSyntheticRouteCenterlineProjectionV0::derive(*graph, *tree, *summary, *certificate,
                                                                             std::move(producer));
  if (!projection) return detail::stage_fail<Error>(Kind::Projection, std::move(projection.error()));
  if (auto ok = projection->validate_against_inputs(*graph, *tree, *summary, *certificate); !ok) {
    return detail::stage_fail<Error>(Kind::Projection, std::move(ok.error()));
  }
  auto bytes = projection->canonical_json_bytes();
  if (!bytes) return detail::stage_fail<Error>(Kind::Projection, std::move(bytes.error()));
  if (bytes->size() > 512 * kMiB) return detail::stage_fail<Error>(Kind::OutputTooLarge);
  return detail::make_output(std::move(*bytes), kOutput);
}

std::string_view code_word(PhysicalRouteCenterlineProjectionJobError::Kind kind) {
  // Every failure of this stage is reported by the stage's bare code.
  static_cast<void>(kind);
  return "";
}

}  // namespace quor_physical_runner_bridge::route_centerline_projection_job
