#include "physical_runner_bridge/routed_layout_ir_materialization_job.hpp"

#include <array>

#include "physical_runner_bridge/route_stage_execution.hpp"

namespace quor_physical_runner_bridge::routed_layout_ir_materialization_job {

namespace {

using detail::RoutePosition;
using detail::RouteValidationKind;

constexpr std::array<RoutePosition, 6> kPositions{{
    {"base_layout_ir", "layout-ir-0", "physical-layout-ir"},
    {"route_search_problem", "physical-synthetic-route-search-problem.v0", "physical-synthetic-route-search-problem"},
    {"route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0",
     "physical-synthetic-route-demand-track-graph"},
    {"route_tree", "physical-synthetic-route-tree.v0", "physical-synthetic-route-tree"},
    {"route_congestion_summary", "physical-synthetic-route-congestion-summary.v0",
     "physical-synthetic-route-congestion-summary"},
    {"route_congestion_screening_certificate", "physical-synthetic-route-congestion-screening-certificate.v0",
     "physical-synthetic-route-congestion-screening-certificate"},
}};

constexpr detail::RouteStageSpec kSpec{"routed-layout-ir-materialization",
                                       "physical-routed-layout-ir-materialization-job.v0", false, true, kPositions};

PhysicalRoutedLayoutIrMaterializationJobError::Kind kind_of(RouteValidationKind k) {
  switch (k) {
    case RouteValidationKind::InvalidJob:
      return PhysicalRoutedLayoutIrMaterializationJobError::Kind::InvalidJob;
    case RouteValidationKind::UnsupportedOperation:
      return PhysicalRoutedLayoutIrMaterializationJobError::Kind::UnsupportedOperation;
    case RouteValidationKind::UnsupportedPlacement:
      break;  // this stage does not check placement
    case RouteValidationKind::UnsupportedResources:
      return PhysicalRoutedLayoutIrMaterializationJobError::Kind::UnsupportedResources;
    case RouteValidationKind::InputIdentity:
      return PhysicalRoutedLayoutIrMaterializationJobError::Kind::InputIdentity;
  }
  return PhysicalRoutedLayoutIrMaterializationJobError::Kind::UnsupportedResources;
}

namespace ec = quor_engine_contracts;
namespace ea = quor_eda_artifacts;
namespace lir = quor_eda_artifacts::layout_ir;
namespace sp = quor_eda_artifacts::physical_route_search_problem;
namespace rd = quor_eda_artifacts::physical_route_demand;
namespace rt = quor_eda_artifacts::physical_route_tree;
namespace cs = quor_eda_artifacts::physical_route_congestion_summary;
namespace sc = quor_eda_artifacts::physical_route_congestion_screening;
namespace rl = quor_eda_artifacts::physical_routed_layout_ir_materialization;
using Error = PhysicalRoutedLayoutIrMaterializationJobError;
using Kind = Error::Kind;

constexpr std::uint64_t kInputLimit = std::uint64_t{4} << 20;
constexpr std::uint64_t kBundleLimit = std::uint64_t{16} << 20;
constexpr std::uint64_t kProjectionLimit = std::uint64_t{4} << 20;
constexpr std::uint64_t kLayoutLimit = std::uint64_t{8} << 20;
constexpr std::uint64_t kEvidenceLimit = std::uint64_t{256} << 10;

std::unexpected<Error> fail(Kind kind) { return std::unexpected(Error{kind, {}}); }

}  // namespace

quor_engine_contracts::EngineOperationV1 physical_routed_layout_ir_materialization_operation_v0() {
  return detail::route_stage_operation(kSpec);
}

std::expected<PhysicalRoutedLayoutIrMaterializationJobInputRefsV0, PhysicalRoutedLayoutIrMaterializationJobError>
validate_physical_routed_layout_ir_materialization_job(const quor_engine_contracts::EngineJobV1& job) {
  if (auto ok = detail::validate_route_stage_job(job, kSpec); !ok) {
    return std::unexpected(
        PhysicalRoutedLayoutIrMaterializationJobError{kind_of(ok.error().kind), std::move(ok.error().contract)});
  }
  PhysicalRoutedLayoutIrMaterializationJobInputRefsV0 refs;
  refs.base_layout_ir = &job.inputs[0];
  refs.route_search_problem = &job.inputs[1];
  refs.route_demand_track_graph = &job.inputs[2];
  refs.route_tree = &job.inputs[3];
  refs.route_congestion_summary = &job.inputs[4];
  refs.route_congestion_screening_certificate = &job.inputs[5];
  return refs;
}

std::expected<PhysicalRoutedLayoutIrMaterializationBridgeOutputV0, Error>
execute_physical_routed_layout_ir_materialization_job(const ec::EngineJobV1& job, quor_base::ByteView base_layout_ir,
                                                      quor_base::ByteView route_search_problem,
                                                      quor_base::ByteView route_demand_track_graph,
                                                      quor_base::ByteView route_tree,
                                                      quor_base::ByteView route_congestion_summary,
                                                      quor_base::ByteView route_congestion_screening_certificate) {
  auto refs = validate_physical_routed_layout_ir_materialization_job(job);
  if (!refs) return std::unexpected(std::move(refs.error()));
  const std::array<quor_base::ByteView, 6> inputs{base_layout_ir,           route_search_problem,
                                                  route_demand_track_graph, route_tree,
                                                  route_congestion_summary, route_congestion_screening_certificate};
  std::array<std::uint64_t, 6> limits{};
  limits.fill(kInputLimit);
  std::array<const ec::EngineArtifactRefV1*, 6> input_refs{};
  for (std::size_t i = 0; i < input_refs.size(); ++i) input_refs[i] = &job.inputs[i];
  if (auto ok = detail::check_input_bytes(inputs, limits, kBundleLimit, input_refs); !ok) {
    return fail(ok.error().check == detail::InputCheck::Digest ? Kind::InputDigest : Kind::InputSize);
  }
  auto layout = parse_canonical<lir::LayoutIrV0>(inputs[0]);
  if (!layout) return std::unexpected(std::move(layout.error()));
  auto problem = parse_canonical<sp::PhysicalSyntheticRouteSearchProblemV0>(inputs[1]);
  if (!problem) return std::unexpected(std::move(problem.error()));
  auto graph = parse_canonical<rd::PhysicalSyntheticRouteDemandTrackGraphV0>(inputs[2]);
  if (!graph) return std::unexpected(std::move(graph.error()));
  auto tree = parse_canonical<rt::PhysicalSyntheticRouteTreeV0>(inputs[3]);
  if (!tree) return std::unexpected(std::move(tree.error()));
  auto summary = parse_canonical<cs::PhysicalSyntheticRouteCongestionSummaryV0>(inputs[4]);
  if (!summary) return std::unexpected(std::move(summary.error()));
  auto certificate = parse_canonical<sc::PhysicalSyntheticRouteCongestionScreeningCertificateV0>(inputs[5]);
  if (!certificate) return std::unexpected(std::move(certificate.error()));

  std::vector<ea::PhysicalRunArtifactRefV0> run_refs;
  run_refs.reserve(job.inputs.size());
  for (const auto& r : job.inputs) run_refs.push_back({r.artifact_id, r.role, r.artifact_schema, r.sha256});
  ea::PhysicalRunProducerV0 producer{"physical-local-runner-0.1.0-source-unqualified",
                                     "physical-routed-layout-ir-materialization-0.1.0-source-unqualified",
                                     "physical-zero-overflow-single-layer-centerline-to-layout-ir-exact.v0"};
  const lir::PhysicalStageResourceBudgetV0 budget{1, 0, job.resources.memory_bytes};
  auto out = rl::materialize_physical_routed_layout_ir(*layout, *problem, *graph, *tree, *summary, *certificate,
                                                       std::move(run_refs), std::move(producer), budget);
  if (!out) {
    Error e{Kind::Materialization, {}};
    e.materialization = out.error().kind;
    return std::unexpected(std::move(e));
  }
  auto projection_bytes = out->projection.canonical_json_bytes();
  if (!projection_bytes) return fail(Kind::OutputSerialization);
  auto layout_bytes = out->layout_ir.canonical_json_bytes();
  if (!layout_bytes) return fail(Kind::OutputSerialization);
  auto evidence_bytes = out->evidence.canonical_json_bytes();
  if (!evidence_bytes) return fail(Kind::OutputSerialization);
  if (projection_bytes->size() > kProjectionLimit || layout_bytes->size() > kLayoutLimit ||
      evidence_bytes->size() > kEvidenceLimit) {
    return fail(Kind::OutputTooLarge);
  }
  PhysicalRoutedLayoutIrMaterializationBridgeOutputV0 result;
  result.centerline_projection_sha256 = sha256_hex(*projection_bytes);
  result.centerline_projection_bytes = std::move(*projection_bytes);
  result.layout_ir_sha256 = sha256_hex(*layout_bytes);
  result.layout_ir_bytes = std::move(*layout_bytes);
  result.evidence_sha256 = sha256_hex(*evidence_bytes);
  result.evidence_bytes = std::move(*evidence_bytes);
  result.deterministic_seed = out->projection.deterministic_seed;
  return result;
}

}  // namespace quor_physical_runner_bridge::routed_layout_ir_materialization_job
