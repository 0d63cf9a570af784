// Reading a committed route tree materialization set back and summarising
// it: pinning, bounded reads, the manifest, the tree's strict decode,
// validation and canonical rewrite, the run envelope, the cross identity and
// the final re-pinning. The tree holds as many nets as a route tree may
// (65,536), each a straight wire of `nodes` states; at 32 states a net the
// tree passes the 256 MiB bound of a stage document.
#include <benchmark/benchmark.h>

#include <string>

#include "base/fs/fs.hpp"
#include "base/hash/sha256.hpp"
#include "local_runner/runtime/output_set.hpp"
#include "physical_local_runner/route_tree_materialization.hpp"
#include "physical_local_runner/tests/job_fixtures.hpp"

namespace dr = quor_physical_local_runner::dedicated_route;
namespace rtm = quor_physical_local_runner::route_tree_materialization;
namespace rtr = quor_eda_artifacts::physical_route_tree;
namespace nd = quor_eda_artifacts::physical_net_demand;
namespace tr = quor_eda_artifacts::physical_bounded_route_search_result::route_search_transition;
namespace rt = quor_local_runner::runtime;
namespace pt = quor_physical_local_runner::testing;

namespace {

constexpr std::uint32_t kNets = 65536;

rtr::PhysicalSyntheticRouteTreeV0 tree(std::uint32_t nodes) {
  rtr::PhysicalSyntheticRouteTreeV0 t;
  t.schema = std::string(rtr::kRouteTreeSchemaV0);
  t.producer = {std::string(rtr::kTreeProducerId), std::string(rtr::kTreeProducerVersion),
                std::string(rtr::kTreeAlgorithmId), std::string(rtr::kTreeAlgorithmVersion)};
  t.deterministic_seed = 7;
  t.route_search_problem_sha256 = std::string(64, 'a');
  t.route_search_policy_sha256 = std::string(64, 'b');
  t.route_demand_track_graph_sha256 = std::string(64, 'c');
  t.bounded_route_search_result_sha256 = std::string(64, 'd');
  t.nets.resize(kNets);
  for (std::uint32_t i = 0; i < kNets; ++i) {
    auto& net = t.nets[i];
    net.logic_net = i;
    net.driver = nd::net_demand_endpoint::TopPort{"a", i};
    for (std::uint32_t k = 0; k < nodes; ++k) {
      net.nodes.push_back({k, {"m1", 0, i % 1000, static_cast<std::int64_t>(k) * 10}});
      if (k > 0) net.edges.push_back({k - 1, k, tr::WirePositive{10}});
    }
    net.sink_attachments.push_back({nd::net_demand_endpoint::TopPort{"y", i}, nodes - 1});
  }
  return t;
}

void BM_RouteTreeSetReadbackSummary(benchmark::State& state) {
  auto ws = quor_base::fs::ScratchDir::create().value();
  const rtr::PhysicalSyntheticRouteTreeV0 doc = tree(static_cast<std::uint32_t>(state.range(0)));
  auto bytes = doc.canonical_json_bytes();
  if (!bytes) {
    state.SkipWithError(bytes.error().message().c_str());
    return;
  }
  const dr::DedicatedStageRow& row = dr::row_of(dr::DedicatedStage::RouteTreeMaterialization);
  std::vector<quor_engine_contracts::EngineArtifactRefV1> inputs;
  const std::array<char, 4> digits{'a', 'b', 'c', 'd'};
  for (std::size_t i = 0; i < 4; ++i) {
    auto ref = pt::job_input(std::string(row.inputs[i].role), std::string(row.inputs[i].schema), "x.json");
    ref.sha256 = std::string(64, digits[i]);
    inputs.push_back(std::move(ref));
  }
  const auto job = pt::route_job(std::string(row.operation_id), std::move(inputs));
  const std::string job_sha = job.content_sha256().value();
  quor_physical_runner_bridge::PhysicalBridgeOutputV0 out;
  out.sha256 = quor_base::hash::sha256_hex(*bytes);
  out.bytes = *bytes;
  out.artifact_id = row.document_artifact_id;
  out.role = row.document_role;
  out.artifact_schema = row.document_schema;
  out.numeric_policy_id = row.numeric_policy_id;
  auto set = rtm::build_output_set(job, job_sha, std::move(out), doc);
  if (!set) {
    state.SkipWithError("no output set");
    return;
  }
  const std::array<rt::ImmutableOutputFile, 3> files{{
      {std::string(row.document_file_name), set->bridge_output.bytes},
      {std::string(row.envelope_file_name), set->run_envelope_bytes},
      {std::string(dr::kManifestFileName), set->manifest_bytes},
  }};
  if (!rt::commit_immutable_output_set(ws.path(), job_sha, set->set_sha256, files)) {
    state.SkipWithError("commit failed");
    return;
  }
  for (auto _ : state) {
    auto record = rtm::read_physical_route_tree_materialization_output_set(ws.path(), job_sha, set->set_sha256);
    if (!record) {
      state.SkipWithError(std::string(dr::error_name(record.error())).c_str());
      return;
    }
    auto summary = rtm::readback_summary(*record);
    benchmark::DoNotOptimize(summary);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes->size()));
}
BENCHMARK(BM_RouteTreeSetReadbackSummary)->Arg(2)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
