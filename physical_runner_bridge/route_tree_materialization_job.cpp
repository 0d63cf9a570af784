#include "physical_runner_bridge/route_tree_materialization_job.hpp"

#include <array>

#include "physical_runner_bridge/route_search_inputs.hpp"
#include "physical_runner_bridge/route_stage_execution.hpp"

namespace quor_physical_runner_bridge::route_tree_materialization_job {

namespace {

using detail::RoutePosition;
using detail::RouteValidationKind;

constexpr std::array<RoutePosition, 4> kPositions{{
    {"route_search_problem", "physical-synthetic-route-search-problem.v0"},
    {"route_search_policy", "physical-synthetic-route-search-policy.v0"},
    {"route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0"},
    {"route_search_result", "physical-synthetic-bounded-route-search-result.v0"},
}};

constexpr detail::RouteStageSpec kSpec{"route-tree-materialization", "physical-route-tree-materialization-job.v0",
                                       false, false, kPositions};

PhysicalRouteTreeMaterializationJobError::Kind kind_of(RouteValidationKind k) {
  switch (k) {
    case RouteValidationKind::InvalidJob:
      return PhysicalRouteTreeMaterializationJobError::Kind::InvalidJob;
    case RouteValidationKind::UnsupportedOperation:
      return PhysicalRouteTreeMaterializationJobError::Kind::UnsupportedOperation;
    case RouteValidationKind::UnsupportedPlacement:
      break;  // this stage does not check placement
    case RouteValidationKind::UnsupportedResources:
      return PhysicalRouteTreeMaterializationJobError::Kind::UnsupportedResources;
    case RouteValidationKind::InputIdentity:
      return PhysicalRouteTreeMaterializationJobError::Kind::InputIdentity;
  }
  return PhysicalRouteTreeMaterializationJobError::Kind::UnsupportedResources;
}

namespace ec = quor_engine_contracts;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
namespace rt = quor_eda_artifacts::physical_route_tree;
using Error = PhysicalRouteTreeMaterializationJobError;
using Kind = Error::Kind;

constexpr detail::OutputTexts kOutput{"physical-synthetic-route-tree", "route_tree", "physical-synthetic-route-tree.v0",
                                      "physical-complete-witness-route-tree-materialization-exact.v0"};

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

quor_engine_contracts::EngineOperationV1 physical_route_tree_materialization_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalRouteTreeMaterializationJobInputRefsV0, PhysicalRouteTreeMaterializationJobError>
validate_physical_route_tree_materialization_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalRouteTreeMaterializationJobError{kind_of(ok.error().kind), std::move(ok.error().contract), {}});
  }
  PhysicalRouteTreeMaterializationJobInputRefsV0 refs;
  refs.route_search_problem = &job.inputs[0];
  refs.route_search_policy = &job.inputs[1];
  refs.route_demand_track_graph = &job.inputs[2];
  refs.route_search_result = &job.inputs[3];
  return refs;
}

std::expected<PhysicalBridgeOutputV0, Error> execute_physical_route_tree_materialization_job(
    const ec::EngineJobV1& job, quor_base::ByteView route_search_problem, quor_base::ByteView route_search_policy,
    quor_base::ByteView route_demand_track_graph, quor_base::ByteView route_search_result) {
  auto refs = validate_physical_route_tree_materialization_job(job);
  if (!refs) return std::unexpected(std::move(refs.error()));
  const std::array<quor_base::ByteView, 4> inputs{route_search_problem, route_search_policy, route_demand_track_graph,
                                                  route_search_result};
  const std::array<std::uint64_t, 4> limits{64 * kMiB, 64 * kMiB, 64 * kMiB, 256 * kMiB};
  const std::array<const ec::EngineArtifactRefV1*, 4> input_refs{refs->route_search_problem, refs->route_search_policy,
                                                                 refs->route_demand_track_graph,
                                                                 refs->route_search_result};
  if (auto ok = detail::check_input_bytes(inputs, limits, 0, input_refs); !ok) {
    return detail::stage_fail<Error>(ok.error().check == detail::InputCheck::Size ? Kind::InputSize
                                                                                  : Kind::InputDigest);
  }
  auto in = detail::decode_search_inputs(inputs);
  if (!in) return detail::stage_fail<Error>(search_input_kind(in.error()));

  rt::PhysicalRouteTreeProducerV0 producer{std::string(rt::kTreeProducerId), std::string(rt::kTreeProducerVersion),
                                           std::string(rt::kTreeAlgorithmId), std::string(rt::kTreeAlgorithmVersion)};
  auto tree = rt::PhysicalSyntheticRouteTreeV0::derive(in->problem, in->policy, in->graph, in->result,
                                                       std::move(producer));
  if (!tree) return detail::stage_fail<Error>(Kind::Tree, std::move(tree.error()));
  auto bytes = tree->canonical_json_bytes();
  if (!bytes) return detail::stage_fail<Error>(Kind::Tree, std::move(bytes.error()));
  if (bytes->size() > 256 * kMiB) return detail::stage_fail<Error>(Kind::OutputTooLarge);
  return detail::make_output(std::move(*bytes), kOutput);
}

}  // namespace quor_physical_runner_bridge::route_tree_materialization_job
