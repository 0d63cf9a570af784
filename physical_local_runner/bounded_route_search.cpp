#include "physical_local_runner/bounded_route_search.hpp"

#include <limits>

#include "eda_artifacts/physical_route_demand.hpp"
#include "eda_artifacts/physical_route_search_policy.hpp"
#include "eda_artifacts/physical_route_search_problem.hpp"
#include "physical_runner_bridge/bounded_route_search_job.hpp"

namespace quor_physical_local_runner::bounded_route_search {

namespace ec = quor_engine_contracts;
namespace br = quor_physical_runner_bridge;
namespace dr = dedicated_route;
namespace sp = quor_eda_artifacts::physical_route_search_problem;
namespace po = quor_eda_artifacts::physical_route_search_policy;
namespace rd = quor_eda_artifacts::physical_route_demand;
using quor_base::Bytes;
constexpr dr::DedicatedStage kStage = dr::DedicatedStage::BoundedRouteSearch;

namespace {

struct Verified {
  sp::PhysicalSyntheticRouteSearchProblemV0 problem;
  po::PhysicalSyntheticRouteSearchPolicyV0 policy;
  rd::PhysicalSyntheticRouteDemandTrackGraphV0 graph;
  Document document;
};

std::expected<br::PhysicalBridgeOutputV0, std::string> search(const ec::EngineJobV1& job,
                                                               std::span<const Bytes> inputs) {
  if (inputs.size() != 3) return std::unexpected(dr::failure_code(kStage, ""));
  auto out = br::bounded_route_search_job::execute_physical_bounded_route_search_job(job, inputs[0], inputs[1],
                                                                                     inputs[2]);
  if (!out) return std::unexpected(dr::failure_code(kStage, ""));
  return std::move(*out);
}

struct Stage {
  static constexpr dr::DedicatedStage kStage = dr::DedicatedStage::BoundedRouteSearch;

  static std::optional<std::vector<const ec::EngineArtifactRefV1*>> check_job(const ec::EngineJobV1& job) {
    auto refs = br::bounded_route_search_job::validate_physical_bounded_route_search_job(job);
    if (!refs) return std::nullopt;
    return std::vector<const ec::EngineArtifactRefV1*>{refs->route_search_problem, refs->route_search_policy,
                                                       refs->route_demand_track_graph};
  }

  static std::optional<Verified> decode_and_check(std::span<const Bytes> inputs, quor_base::ByteView output) {
    auto problem = sp::PhysicalSyntheticRouteSearchProblemV0::read_json(inputs[0]);
    auto policy = po::PhysicalSyntheticRouteSearchPolicyV0::read_json(inputs[1]);
    auto graph = rd::PhysicalSyntheticRouteDemandTrackGraphV0::read_json(inputs[2]);
    if (!problem || !policy || !graph) return std::nullopt;
    auto document = Document::read_json(output);
    if (!document) return std::nullopt;
    if (!document->validate_against_inputs(*problem, *policy, *graph)) return std::nullopt;
    return Verified{std::move(*problem), std::move(*policy), std::move(*graph), std::move(*document)};
  }

  static std::optional<OutputSet> build_output_set(const ec::EngineJobV1& job, std::string_view job_sha256,
                                                   br::PhysicalBridgeOutputV0 output, const Verified& v) {
    return bounded_route_search::build_output_set(job, job_sha256, std::move(output), v.document.deterministic_seed);
  }

  static auto read_from_pinned_root(int root, std::string_view job, std::string_view set) {
    return read_physical_bounded_route_search_output_set_from_pinned_root(root, job, set);
  }

  static bool cross_validate_again(const Document& document, const Verified& v) {
    return document.validate_against_inputs(v.problem, v.policy, v.graph).has_value();
  }

  static ec::EngineResultV1 succeeded(const ec::EngineJobV1& job, OutputSet set) {
    return bounded_route_search::succeeded(job, std::move(set));
  }
};

}  // namespace

std::optional<OutputSet> build_output_set(const ec::EngineJobV1& job, std::string_view job_sha256,
                                          br::PhysicalBridgeOutputV0 output, std::uint64_t deterministic_seed) {
  // No canonical comparison here: the bytes go as produced, and the
  // post-commit readback is what refuses a non-canonical result.
  if (!dr::bridge_output_is_stage(kStage, output)) return std::nullopt;
  return dr::assemble_output_set<RunEnvelope>(kStage, job, job_sha256, std::move(output), deterministic_seed);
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

std::optional<PhysicalBoundedRouteSearchLocalReadbackSummaryV0> readback_summary(
    const PhysicalBoundedRouteSearchLocalOutputSetReadbackV0& record) {
  const Document& d = record.document;
  if (d.connections.size() > std::numeric_limits<std::uint32_t>::max() || record.manifest.outputs.empty()) {
    return std::nullopt;
  }
  return PhysicalBoundedRouteSearchLocalReadbackSummaryV0{
      std::string(dr::row_of(kStage).summary_schema), record.job_sha256, record.set_sha256,
      record.manifest.outputs[0].sha256, d.deterministic_seed, d.is_complete(),
      static_cast<std::uint32_t>(d.connections.size()), d.total_expanded_states};
}

dr::DedicatedComputation bounded_route_search_computation() { return &search; }

ec::EngineResultV1 execute_linux_with(const ec::EngineJobV1& job, quor_base::ByteView workspace_root, int pinned_root,
                                      dr::DedicatedComputation compute) {
  return dr::run_dedicated_stage<Stage>(job, workspace_root, pinned_root, compute);
}

ec::EngineResultV1 execute_linux(const ec::EngineJobV1& job, quor_base::ByteView workspace_root, int pinned_root) {
  return execute_linux_with(job, workspace_root, pinned_root, bounded_route_search_computation());
}

}  // namespace quor_physical_local_runner::bounded_route_search
