#include "physical_runner_bridge/route_evidence_closure_job.hpp"

#include <array>

#include "physical_runner_bridge/route_stage_execution.hpp"

namespace quor_physical_runner_bridge::route_evidence_closure_job {

namespace {

using detail::RoutePosition;
using detail::RouteValidationKind;

constexpr std::array<RoutePosition, 3> kPositions{{
    {"route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0"},
    {"route_tree", "physical-synthetic-route-tree.v0"},
    {"route_resource_accounting", "physical-synthetic-route-resource-accounting.v0"},
}};

constexpr detail::RouteStageSpec kSpec{"route-evidence-closure", "physical-route-evidence-closure-job.v0", true, false,
                                       kPositions};

PhysicalRouteEvidenceClosureJobError::Kind kind_of(RouteValidationKind k) {
  switch (k) {
    case RouteValidationKind::InvalidJob:
      return PhysicalRouteEvidenceClosureJobError::Kind::InvalidJob;
    case RouteValidationKind::UnsupportedOperation:
      return PhysicalRouteEvidenceClosureJobError::Kind::UnsupportedOperation;
    case RouteValidationKind::UnsupportedPlacement:
      return PhysicalRouteEvidenceClosureJobError::Kind::UnsupportedPlacement;
    case RouteValidationKind::UnsupportedResources:
      return PhysicalRouteEvidenceClosureJobError::Kind::UnsupportedResources;
    case RouteValidationKind::InputIdentity:
      return PhysicalRouteEvidenceClosureJobError::Kind::InputIdentity;
  }
  return PhysicalRouteEvidenceClosureJobError::Kind::UnsupportedResources;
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
namespace ev = quor_eda_artifacts::physical_route_evidence_closure;
using Error = PhysicalRouteEvidenceClosureJobError;
using Kind = Error::Kind;

constexpr detail::OutputTexts kOutput{"physical-route-evidence-closure", "route_evidence_closure",
                                      "physical-synthetic-route-evidence-closure.v0",
                                      "physical-synthetic-route-evidence-closure-exact.v0"};
constexpr std::uint64_t kOutputLimit = 603979776;

}  // namespace

quor_engine_contracts::EngineOperationV1 physical_route_evidence_closure_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalRouteEvidenceClosureJobInputRefsV0, PhysicalRouteEvidenceClosureJobError>
validate_physical_route_evidence_closure_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalRouteEvidenceClosureJobError{kind_of(ok.error().kind), std::move(ok.error().contract), {}});
  }
  PhysicalRouteEvidenceClosureJobInputRefsV0 refs;
  refs.route_demand_track_graph = &job.inputs[0];
  refs.route_tree = &job.inputs[1];
  refs.route_resource_accounting = &job.inputs[2];
  return refs;
}

std::string_view code_word(const Error& error) {
  switch (error.kind) {
    case Kind::InvalidJob: return detail::code_word(RouteValidationKind::InvalidJob);
    case Kind::UnsupportedOperation: return detail::code_word(RouteValidationKind::UnsupportedOperation);
    case Kind::UnsupportedPlacement: return detail::code_word(RouteValidationKind::UnsupportedPlacement);
    case Kind::UnsupportedResources: return detail::code_word(RouteValidationKind::UnsupportedResources);
    case Kind::InputIdentity: return detail::code_word(RouteValidationKind::InputIdentity);
    case Kind::InputSize: return "input_size";
    case Kind::InputBundleSize: return "input_bundle_size";
    case Kind::InputDigest: return "input_digest";
    case Kind::MalformedInput: return "malformed_input";
    case Kind::NoncanonicalInput: return "noncanonical_input";
    case Kind::GraphInput: return "graph_input";
    case Kind::TreeInput: return "tree_input";
    case Kind::AccountingInput: return "accounting_input";
    case Kind::Summary: return "summary";
    case Kind::NoCertificate: return "no_certificate";
    case Kind::Centerline: return "centerline";
    case Kind::Closure: {
      const auto* closure = std::get_if<ev::PhysicalRouteEvidenceClosureError>(&error.cause);
      if (closure != nullptr && closure->kind == ev::PhysicalRouteEvidenceClosureErrorKind::CongestionScreening) {
        return "no_certificate";
      }
      return "closure_validation";
    }
    case Kind::OutputTooLarge: return "output";
  }
  return "";
}

std::expected<PhysicalBridgeOutputV0, Error> execute_physical_route_evidence_closure_job(
    const ec::EngineJobV1& job, quor_base::ByteView route_demand_track_graph, quor_base::ByteView route_tree,
    quor_base::ByteView route_resource_accounting) {
  auto refs = validate_physical_route_evidence_closure_job(job);
  if (!refs) return std::unexpected(std::move(refs.error()));
  const std::array<quor_base::ByteView, 3> inputs{route_demand_track_graph, route_tree, route_resource_accounting};
  const std::array<std::uint64_t, 3> limits{64 * kMiB, 256 * kMiB, 256 * kMiB};
  const std::array<const ec::EngineArtifactRefV1*, 3> input_refs{refs->route_demand_track_graph, refs->route_tree,
                                                                 refs->route_resource_accounting};
  if (auto ok = detail::check_input_bytes(inputs, limits, 0, input_refs); !ok) {
    return detail::stage_fail<Error>(ok.error().check == detail::InputCheck::Size ? Kind::InputSize
                                                                                  : Kind::InputDigest);
  }
  auto graph = detail::decode_canonical<rd::PhysicalSyntheticRouteDemandTrackGraphV0>(inputs[0]);
  if (!graph) return refuse<Error>(std::move(graph.error()), Kind::GraphInput, true);
  auto tree = detail::decode_canonical<rt::PhysicalSyntheticRouteTreeV0>(inputs[1]);
  if (!tree) return refuse<Error>(std::move(tree.error()), Kind::TreeInput, true);
  auto accounting = detail::decode_checked<ra::PhysicalSyntheticRouteResourceAccountingV0>(
      inputs[2], [&](const ra::PhysicalSyntheticRouteResourceAccountingV0& a) {
        return a.validate_against_tree_and_graph(*tree, *graph);
      });
  if (!accounting) return refuse<Error>(std::move(accounting.error()), Kind::AccountingInput, true);

  // Everything below is derived again; no stored summary, certificate or
  // projection is trusted.
  auto summary = cs::PhysicalSyntheticRouteCongestionSummaryV0::derive(
      *accounting, {"quor_physical_route_evidence_closure_summary", "0.1.0",
                    std::string(cs::kSummaryAlgorithmId), std::string(cs::kSummaryAlgorithmVersion)});
  if (!summary) return detail::stage_fail<Error>(Kind::Summary, std::move(summary.error()));
  auto certificate = sc::PhysicalSyntheticRouteCongestionScreeningCertificateV0::certify(
      *summary, {"quor_physical_route_evidence_closure_screening", "0.1.0", std::string(sc::kScreeningAlgorithmId),
                 std::string(sc::kScreeningAlgorithmVersion)});
  if (!certificate) return detail::stage_fail<Error>(Kind::NoCertificate, std::move(certificate.error()));
  auto projection = cl::PhysicalSyntheticRouteCenterlineProjectionV0::derive(
      *graph, *tree, *summary, *certificate,
      {"quor_physical_route_evidence_closure_centerline", "0.1.0", std::string(cl::kCenterlineAlgorithmId),
       std::string(cl::kCenterlineAlgorithmVersion)});
  if (!projection) return detail::stage_fail<Error>(Kind::Centerline, std::move(projection.error()));

  auto graph_sha = graph->content_sha256();
  if (!graph_sha) return detail::stage_fail<Error>(Kind::GraphInput, std::move(graph_sha.error()));
  auto tree_sha = tree->content_sha256();
  if (!tree_sha) return detail::stage_fail<Error>(Kind::TreeInput, std::move(tree_sha.error()));
  auto accounting_sha = accounting->content_sha256();
  if (!accounting_sha) return detail::stage_fail<Error>(Kind::AccountingInput, std::move(accounting_sha.error()));

  auto closure = ev::PhysicalSyntheticRouteEvidenceClosureV0::close(
      std::move(*graph_sha), std::move(*tree_sha), std::move(*accounting_sha), std::move(*summary),
      std::move(*certificate), std::move(*projection),
      {std::string(ev::kClosureProducerId), "0.1.0", std::string(kOutput.numeric_policy_id)});
  if (!closure) return detail::stage_fail<Error>(Kind::Closure, std::move(closure.error()));
  if (auto ok = closure->validate_against_inputs(*graph, *tree, *accounting); !ok) {
    return detail::stage_fail<Error>(Kind::Closure, std::move(ok.error()));
  }
  auto bytes = closure->canonical_json_bytes();
  if (!bytes) return detail::stage_fail<Error>(Kind::Closure, std::move(bytes.error()));
  if (bytes->size() > kOutputLimit) return detail::stage_fail<Error>(Kind::OutputTooLarge);
  return detail::make_output(std::move(*bytes), kOutput);
}

}  // namespace quor_physical_runner_bridge::route_evidence_closure_job
