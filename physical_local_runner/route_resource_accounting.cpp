#include "physical_local_runner/route_resource_accounting.hpp"

#include "eda_artifacts/physical_bounded_route_search_result.hpp"
#include "eda_artifacts/physical_route_demand.hpp"
#include "eda_artifacts/physical_route_search_policy.hpp"
#include "eda_artifacts/physical_route_search_problem.hpp"
#include "eda_artifacts/physical_route_tree.hpp"
#include "physical_runner_bridge/route_resource_accounting_job.hpp"

namespace quor_physical_local_runner::route_resource_accounting {

namespace ec = quor_engine_contracts;
namespace br = quor_physical_runner_bridge;
namespace dr = dedicated_route;
namespace sp = quor_eda_artifacts::physical_route_search_problem;
namespace po = quor_eda_artifacts::physical_route_search_policy;
namespace rd = quor_eda_artifacts::physical_route_demand;
namespace brs = quor_eda_artifacts::physical_bounded_route_search_result;
namespace rtr = quor_eda_artifacts::physical_route_tree;
using quor_base::Bytes;
constexpr dr::DedicatedStage kStage = dr::DedicatedStage::RouteResourceAccounting;

namespace {

struct Verified {
  rd::PhysicalSyntheticRouteDemandTrackGraphV0 graph;
  rtr::PhysicalSyntheticRouteTreeV0 tree;
  Document document;
};

struct Stage {
  static constexpr dr::DedicatedStage kStage = dr::DedicatedStage::RouteResourceAccounting;

  static std::optional<std::vector<const ec::EngineArtifactRefV1*>> check_job(const ec::EngineJobV1& job) {
    auto refs = br::route_resource_accounting_job::validate_physical_route_resource_accounting_job(job);
    if (!refs) return std::nullopt;
    return std::vector<const ec::EngineArtifactRefV1*>{refs->route_search_problem, refs->route_search_policy,
                                                       refs->route_demand_track_graph, refs->route_search_result,
                                                       refs->route_tree};
  }

  static std::optional<Verified> decode_and_check(std::span<const Bytes> inputs, quor_base::ByteView output) {
    auto problem = sp::PhysicalSyntheticRouteSearchProblemV0::read_json(inputs[0]);
    auto policy = po::PhysicalSyntheticRouteSearchPolicyV0::read_json(inputs[1]);
    auto graph = rd::PhysicalSyntheticRouteDemandTrackGraphV0::read_json(inputs[2]);
    auto result = brs::PhysicalSyntheticBoundedRouteSearchResultV0::read_json(inputs[3]);
    auto tree = rtr::PhysicalSyntheticRouteTreeV0::read_json(inputs[4]);
    if (!problem || !policy || !graph || !result || !tree) return std::nullopt;
    auto document = Document::read_json(output);
    if (!document) return std::nullopt;
    if (!tree->validate_against_inputs(*problem, *policy, *graph, *result)) return std::nullopt;
    if (!document->validate_against_tree_and_graph(*tree, *graph)) return std::nullopt;
    return Verified{std::move(*graph), std::move(*tree), std::move(*document)};
  }

  static std::optional<OutputSet> build_output_set(const ec::EngineJobV1& job, std::string_view job_sha256,
                                                   br::PhysicalBridgeOutputV0 output, const Verified& v) {
    return route_resource_accounting::build_output_set(job, job_sha256, std::move(output), v.document);
  }

  static auto read_from_pinned_root(int root, std::string_view job, std::string_view set) {
    return read_physical_route_resource_accounting_output_set_from_pinned_root(root, job, set);
  }

  static bool cross_validate_again(const Document& document, const Verified& v) {
    return document.validate_against_tree_and_graph(v.tree, v.graph).has_value();
  }

  static ec::EngineResultV1 succeeded(const ec::EngineJobV1& job, OutputSet set) {
    return route_resource_accounting::succeeded(job, std::move(set));
  }
};

}  // namespace

std::optional<OutputSet> build_output_set(const ec::EngineJobV1& job, std::string_view job_sha256,
                                          br::PhysicalBridgeOutputV0 output, const Document& accounting) {
  if (!dr::bridge_output_is_stage(kStage, output)) return std::nullopt;
  auto canonical = accounting.canonical_json_bytes();
  if (!canonical || *canonical != output.bytes) return std::nullopt;
  return dr::assemble_output_set<RunEnvelope>(kStage, job, job_sha256, std::move(output),
                                              accounting.deterministic_seed);
}

ec::EngineResultV1 succeeded(const ec::EngineJobV1& job, OutputSet set) {
  return dr::succeeded_result(kStage, job, set.job_sha256, set.set_sha256, set.bridge_output, set.run_envelope_sha256);
}
ec::EngineResultV1 failed(const ec::EngineJobV1& job, std::string_view code) { return dr::failed(kStage, job, code); }
ec::EngineResultV1 cancelled(const ec::EngineJobV1& job, std::string_view job_sha256) {
  return dr::cancelled(kStage, job, job_sha256);
}
ec::EngineExecutionProvenanceV1 provenance(std::string_view job_sha256, std::string_view status_word) {
  return dr::provenance(kStage, job_sha256, status_word);
}

std::optional<PhysicalRouteResourceAccountingLocalReadbackSummaryV0> readback_summary(
    const PhysicalRouteResourceAccountingLocalOutputSetReadbackV0& record) {
  const Document& d = record.document;
  if (record.manifest.outputs.empty()) return std::nullopt;
  std::uint64_t overflowed = 0;
  for (const auto& span : d.wire_spans) {
    if (span.overflow_count != 0 && __builtin_add_overflow(overflowed, std::uint64_t{1}, &overflowed)) {
      return std::nullopt;
    }
  }
  for (const auto& site : d.via_sites) {
    if (site.overflow_count != 0 && __builtin_add_overflow(overflowed, std::uint64_t{1}, &overflowed)) {
      return std::nullopt;
    }
  }
  return PhysicalRouteResourceAccountingLocalReadbackSummaryV0{
      std::string(dr::row_of(kStage).summary_schema), record.job_sha256, record.set_sha256,
      record.manifest.outputs[0].sha256, d.deterministic_seed, d.wire_spans.size(), d.via_sites.size(), overflowed};
}

namespace {

// The bridge's refusals of the job and its inputs are input failures, of
// the accounting itself the stage code, of its size the output code.
std::expected<br::PhysicalBridgeOutputV0, std::string> account(const ec::EngineJobV1& job,
                                                               std::span<const Bytes> inputs) {
  namespace aj = br::route_resource_accounting_job;
  using K = aj::PhysicalRouteResourceAccountingJobError::Kind;
  if (inputs.size() != 5) return std::unexpected(dr::failure_code(kStage, ""));
  auto out = aj::execute_physical_route_resource_accounting_job(job, inputs[0], inputs[1], inputs[2], inputs[3],
                                                                inputs[4]);
  if (out) return std::move(*out);
  switch (out.error().kind) {
    case K::Accounting: return std::unexpected(dr::failure_code(kStage, ""));
    case K::OutputTooLarge: return std::unexpected(dr::failure_code(kStage, "output"));
    default: break;
  }
  return std::unexpected(dr::failure_code(kStage, "input"));
}

}  // namespace

dr::DedicatedComputation route_resource_accounting_computation() { return &account; }

ec::EngineResultV1 execute_linux_with(const ec::EngineJobV1& job, quor_base::ByteView workspace_root, int pinned_root,
                                      dr::DedicatedComputation compute) {
  return dr::run_dedicated_stage<Stage>(job, workspace_root, pinned_root, compute);
}

ec::EngineResultV1 execute_linux(const ec::EngineJobV1& job, quor_base::ByteView workspace_root, int pinned_root) {
  return execute_linux_with(job, workspace_root, pinned_root, route_resource_accounting_computation());
}

}  // namespace quor_physical_local_runner::route_resource_accounting
