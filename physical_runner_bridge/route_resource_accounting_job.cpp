#include "physical_runner_bridge/route_resource_accounting_job.hpp"

#include <array>

#include "physical_runner_bridge/route_search_inputs.hpp"
#include "physical_runner_bridge/route_stage_execution.hpp"

namespace quor_physical_runner_bridge::route_resource_accounting_job {

namespace {

using detail::RoutePosition;
using detail::RouteValidationKind;

constexpr std::array<RoutePosition, 5> kPositions{{
    {"route_search_problem", "physical-synthetic-route-search-problem.v0"},
    {"route_search_policy", "physical-synthetic-route-search-policy.v0"},
    {"route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0"},
    {"route_search_result", "physical-synthetic-bounded-route-search-result.v0"},
    {"route_tree", "physical-synthetic-route-tree.v0"},
}};

constexpr detail::RouteStageSpec kSpec{"route-resource-accounting", "physical-route-resource-accounting-job.v0", false,
                                       false, kPositions};

PhysicalRouteResourceAccountingJobError::Kind kind_of(RouteValidationKind k) {
  switch (k) {
    case RouteValidationKind::InvalidJob:
      return PhysicalRouteResourceAccountingJobError::Kind::InvalidJob;
    case RouteValidationKind::UnsupportedOperation:
      return PhysicalRouteResourceAccountingJobError::Kind::UnsupportedOperation;
    case RouteValidationKind::UnsupportedPlacement:
      break;  // this stage does not check placement
    case RouteValidationKind::UnsupportedResources:
      return PhysicalRouteResourceAccountingJobError::Kind::UnsupportedResources;
    case RouteValidationKind::InputIdentity:
      return PhysicalRouteResourceAccountingJobError::Kind::InputIdentity;
  }
  return PhysicalRouteResourceAccountingJobError::Kind::UnsupportedResources;
}

namespace ec = quor_engine_contracts;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
namespace rt = quor_eda_artifacts::physical_route_tree;
namespace ra = quor_eda_artifacts::physical_route_resource_accounting;
using Error = PhysicalRouteResourceAccountingJobError;
using Kind = Error::Kind;

constexpr detail::OutputTexts kOutput{"physical-synthetic-route-resource-accounting", "route_resource_accounting",
                                      "physical-synthetic-route-resource-accounting.v0",
                                      "physical-complete-tree-unit-resource-accounting-exact.v0"};

// The kind of a failure among the four search documents.
Kind search_input_kind(detail::SearchInputFailure f) {
  switch (f) {
    case detail::SearchInputFailure::Malformed: return Kind::MalformedInput;
    case detail::SearchInputFailure::Noncanonical: return Kind::NoncanonicalInput;
    case detail::SearchInputFailure::Problem: return Kind::ProblemInput;
    case detail::SearchInputFailure::Policy: return Kind::PolicyInput;
    case detail::SearchInputFailure::Graph: return Kind::GraphInput;
    case detail::SearchInputFailure::SearchResult: break;
  }
  return Kind::SearchResultInput;
}

}  // namespace

quor_engine_contracts::EngineOperationV1 physical_route_resource_accounting_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalRouteResourceAccountingJobInputRefsV0, PhysicalRouteResourceAccountingJobError>
validate_physical_route_resource_accounting_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalRouteResourceAccountingJobError{kind_of(ok.error().kind), std::move(ok.error().contract), {}});
  }
  PhysicalRouteResourceAccountingJobInputRefsV0 refs;
  refs.route_search_problem = &job.inputs[0];
  refs.route_search_policy = &job.inputs[1];
  refs.route_demand_track_graph = &job.inputs[2];
  refs.route_search_result = &job.inputs[3];
  refs.route_tree = &job.inputs[4];
  return refs;
}

std::expected<PhysicalBridgeOutputV0, Error> execute_physical_route_resource_accounting_job(
    const ec::EngineJobV1& job, quor_base::ByteView route_search_problem, quor_base::ByteView route_search_policy,
    quor_base::ByteView route_demand_track_graph, quor_base::ByteView route_search_result,
    quor_base::ByteView route_tree) {
  auto refs = validate_physical_route_resource_accounting_job(job);
  if (!refs) return std::unexpected(std::move(refs.error()));
  const std::array<quor_base::ByteView, 5> inputs{route_search_problem, route_search_policy, route_demand_track_graph,
                                                  route_search_result, route_tree};
  const std::array<std::uint64_t, 5> limits{64 * kMiB, 64 * kMiB, 64 * kMiB, 256 * kMiB, 256 * kMiB};
  const std::array<const ec::EngineArtifactRefV1*, 5> input_refs{
      refs->route_search_problem, refs->route_search_policy, refs->route_demand_track_graph,
      refs->route_search_result, refs->route_tree};
  if (auto ok = detail::check_input_bytes(inputs, limits, 0, input_refs); !ok) {
    return detail::stage_fail<Error>(ok.error().check == detail::InputCheck::Size ? Kind::InputSize
                                                                                  : Kind::InputDigest);
  }
  auto in = detail::decode_search_inputs({inputs[0], inputs[1], inputs[2], inputs[3]});
  if (!in) return detail::stage_fail<Error>(search_input_kind(in.error()));
  auto tree = detail::decode_checked<rt::PhysicalSyntheticRouteTreeV0>(
      inputs[4], [&](const rt::PhysicalSyntheticRouteTreeV0& t) {
        return t.validate_against_inputs(in->problem, in->policy, in->graph, in->result);
      });
  if (!tree) {
    switch (tree.error().step) {
      case detail::DecodeStep::Malformed: return detail::stage_fail<Error>(Kind::MalformedInput);
      case detail::DecodeStep::Document: return detail::stage_fail<Error>(Kind::TreeInput);
      case detail::DecodeStep::Noncanonical: break;
    }
    return detail::stage_fail<Error>(Kind::NoncanonicalInput);
  }

  ra::PhysicalRouteResourceAccountingProducerV0 producer{
      std::string(ra::kAccountingProducerId), std::string(ra::kAccountingProducerVersion),
      std::string(ra::kAccountingAlgorithmId), std::string(ra::kAccountingAlgorithmVersion)};
  auto accounting = ra::PhysicalSyntheticRouteResourceAccountingV0::derive(*tree, in->graph, std::move(producer));
  if (!accounting) return detail::stage_fail<Error>(Kind::Accounting, std::move(accounting.error()));
  if (auto ok = accounting->validate_against_tree_and_graph(*tree, in->graph); !ok) {
    return detail::stage_fail<Error>(Kind::Accounting, std::move(ok.error()));
  }
  auto bytes = accounting->canonical_json_bytes();
  if (!bytes) return detail::stage_fail<Error>(Kind::Accounting, std::move(bytes.error()));
  if (bytes->size() > 256 * kMiB) return detail::stage_fail<Error>(Kind::OutputTooLarge);
  return detail::make_output(std::move(*bytes), kOutput);
}

}  // namespace quor_physical_runner_bridge::route_resource_accounting_job
