#include "physical_runner_bridge/route_congestion_summary_job.hpp"

#include <array>

#include "physical_runner_bridge/route_search_inputs.hpp"
#include "physical_runner_bridge/route_stage_execution.hpp"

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

namespace ec = quor_engine_contracts;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
namespace ra = quor_eda_artifacts::physical_route_resource_accounting;
namespace cs = quor_eda_artifacts::physical_route_congestion_summary;
using Error = PhysicalRouteCongestionSummaryJobError;
using Kind = Error::Kind;

constexpr detail::OutputTexts kOutput{"physical-synthetic-route-congestion-summary", "route_congestion_summary",
                                      "physical-synthetic-route-congestion-summary.v0",
                                      "physical-synthetic-unit-resource-overflow-summary-exact.v0"};

}  // namespace

quor_engine_contracts::EngineOperationV1 physical_route_congestion_summary_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalRouteCongestionSummaryJobInputRefsV0, PhysicalRouteCongestionSummaryJobError>
validate_physical_route_congestion_summary_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalRouteCongestionSummaryJobError{kind_of(ok.error().kind), std::move(ok.error().contract), {}});
  }
  PhysicalRouteCongestionSummaryJobInputRefsV0 refs;
  refs.route_resource_accounting = &job.inputs[0];
  return refs;
}

std::expected<PhysicalBridgeOutputV0, Error> execute_physical_route_congestion_summary_job(
    const ec::EngineJobV1& job, quor_base::ByteView route_resource_accounting) {
  auto refs = validate_physical_route_congestion_summary_job(job);
  if (!refs) return std::unexpected(std::move(refs.error()));
  const std::array<quor_base::ByteView, 1> inputs{route_resource_accounting};
  const std::array<std::uint64_t, 1> limits{256 * kMiB};
  const std::array<const ec::EngineArtifactRefV1*, 1> input_refs{refs->route_resource_accounting};
  if (auto ok = detail::check_input_bytes(inputs, limits, 0, input_refs); !ok) {
    return detail::stage_fail<Error>(ok.error().check == detail::InputCheck::Size ? Kind::InputSize
                                                                                  : Kind::InputDigest);
  }
  auto accounting = detail::decode_canonical<ra::PhysicalSyntheticRouteResourceAccountingV0>(inputs[0]);
  if (!accounting) {
    switch (accounting.error().step) {
      case detail::DecodeStep::Malformed: return detail::stage_fail<Error>(Kind::MalformedInput);
      case detail::DecodeStep::Document: return detail::stage_fail<Error>(Kind::AccountingInput);
      case detail::DecodeStep::Noncanonical: break;
    }
    return detail::stage_fail<Error>(Kind::NoncanonicalInput);
  }

  cs::PhysicalRouteCongestionSummaryProducerV0 producer{
      std::string(cs::kSummaryProducerId), std::string(cs::kSummaryProducerVersion),
      std::string(cs::kSummaryAlgorithmId), std::string(cs::kSummaryAlgorithmVersion)};
  auto summary = cs::PhysicalSyntheticRouteCongestionSummaryV0::derive(*accounting, std::move(producer));
  if (!summary) return detail::stage_fail<Error>(Kind::Summary, std::move(summary.error()));
  if (auto ok = summary->validate_against_accounting(*accounting); !ok) {
    return detail::stage_fail<Error>(Kind::Summary, std::move(ok.error()));
  }
  auto bytes = summary->canonical_json_bytes();
  if (!bytes) return detail::stage_fail<Error>(Kind::Summary, std::move(bytes.error()));
  if (bytes->size() > 8 * kMiB) return detail::stage_fail<Error>(Kind::OutputTooLarge);
  return detail::make_output(std::move(*bytes), kOutput);
}

}  // namespace quor_physical_runner_bridge::route_congestion_summary_job
