#include "physical_runner_bridge/route_congestion_screening_job.hpp"

#include <array>

#include "physical_runner_bridge/route_stage_execution.hpp"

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

namespace ec = quor_engine_contracts;
namespace cs = quor_eda_artifacts::physical_route_congestion_summary;
namespace sc = quor_eda_artifacts::physical_route_congestion_screening;
using Error = PhysicalRouteCongestionScreeningJobError;
using Kind = Error::Kind;

constexpr detail::OutputTexts kOutput{"physical-synthetic-route-congestion-screening-certificate",
                                      "route_congestion_screening_certificate",
                                      "physical-synthetic-route-congestion-screening-certificate.v0",
                                      "physical-synthetic-zero-overflow-route-congestion-screening-exact.v0"};

}  // namespace

quor_engine_contracts::EngineOperationV1 physical_route_congestion_screening_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalRouteCongestionScreeningJobInputRefsV0, PhysicalRouteCongestionScreeningJobError>
validate_physical_route_congestion_screening_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalRouteCongestionScreeningJobError{kind_of(ok.error().kind), std::move(ok.error().contract), {}});
  }
  PhysicalRouteCongestionScreeningJobInputRefsV0 refs;
  refs.route_congestion_summary = &job.inputs[0];
  return refs;
}

std::expected<PhysicalBridgeOutputV0, Error> execute_physical_route_congestion_screening_job(
    const ec::EngineJobV1& job, quor_base::ByteView route_congestion_summary) {
  auto refs = validate_physical_route_congestion_screening_job(job);
  if (!refs) return std::unexpected(std::move(refs.error()));
  const std::array<quor_base::ByteView, 1> inputs{route_congestion_summary};
  const std::array<std::uint64_t, 1> limits{std::uint64_t{8} << 20};
  const std::array<const ec::EngineArtifactRefV1*, 1> input_refs{refs->route_congestion_summary};
  if (auto ok = detail::check_input_bytes(inputs, limits, 0, input_refs); !ok) {
    return detail::stage_fail<Error>(ok.error().check == detail::InputCheck::Size ? Kind::InputSize
                                                                                  : Kind::InputDigest);
  }
  auto summary = cs::PhysicalSyntheticRouteCongestionSummaryV0::read_json(inputs[0]);
  if (!summary) return detail::stage_fail<Error>(Kind::MalformedInput);
  sc::PhysicalRouteCongestionScreeningProducerV0 producer{
      std::string(sc::kScreeningProducerId), std::string(sc::kScreeningProducerVersion),
      std::string(sc::kScreeningAlgorithmId), std::string(sc::kScreeningAlgorithmVersion)};
  auto certificate = sc::PhysicalSyntheticRouteCongestionScreeningCertificateV0::certify(*summary, std::move(producer));
  if (!certificate) return detail::stage_fail<Error>(Kind::Certificate, std::move(certificate.error()));
  auto summary_bytes = summary->canonical_json_bytes();
  if (!summary_bytes) {
    sc::PhysicalRouteCongestionScreeningError e;
    e.kind = sc::PhysicalRouteCongestionScreeningErrorKind::CongestionSummary;
    e.congestion_summary = std::move(summary_bytes.error());
    return detail::stage_fail<Error>(Kind::Certificate, std::move(e));
  }
  if (*summary_bytes != inputs[0]) return detail::stage_fail<Error>(Kind::NoncanonicalInput);
  if (auto ok = certificate->validate_against_summary(*summary); !ok) {
    return detail::stage_fail<Error>(Kind::Certificate, std::move(ok.error()));
  }
  auto bytes = certificate->canonical_json_bytes();
  if (!bytes) return detail::stage_fail<Error>(Kind::Certificate, std::move(bytes.error()));
  if (bytes->size() > 65536) return detail::stage_fail<Error>(Kind::OutputTooLarge);
  return detail::make_output(std::move(*bytes), kOutput);
}

std::string_view code_word(PhysicalRouteCongestionScreeningJobError::Kind kind) {
  // Only a refused certificate has a word of its own; every other failure
  // is reported by the stage's bare code.
  return kind == PhysicalRouteCongestionScreeningJobError::Kind::Certificate ? "no_certificate" : "";
}

}  // namespace quor_physical_runner_bridge::route_congestion_screening_job
