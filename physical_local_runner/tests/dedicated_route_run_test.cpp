// The three dedicated route stages run in process on the small chain: the
// search through the bridge, the tree and the accounting through stand-in
// computations derived from the documents; then the builders' refusals and
// what a run does with a different set already at its identity.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "physical_local_runner/readback/root_pinning.hpp"
#include "physical_local_runner/tests/dedicated_route_fixture.hpp"

namespace ec = quor_engine_contracts;
namespace br = quor_physical_runner_bridge;
namespace rb = quor_physical_local_runner::readback;
namespace pt = quor_physical_local_runner::testing;
namespace dt = quor_physical_local_runner::testing::dedicated;
namespace dr = quor_physical_local_runner::dedicated_route;
namespace bsr = quor_physical_local_runner::bounded_route_search;
namespace rra_s = quor_physical_local_runner::route_resource_accounting;
namespace rtm = quor_physical_local_runner::route_tree_materialization;
using dt::Stage;
using pt::edited;

namespace {

// What the stand-ins hand over instead of the chain's document.
std::string g_override;

std::expected<br::PhysicalBridgeOutputV0, std::string> tree_stand_in(const ec::EngineJobV1&,
                                                                     std::span<const quor_base::Bytes>) {
  return dt::bridge_output(Stage::RouteTreeMaterialization,
                           g_override.empty() ? dt::docs().bytes[4] : g_override);
}
std::expected<br::PhysicalBridgeOutputV0, std::string> accounting_stand_in(const ec::EngineJobV1&,
                                                                           std::span<const quor_base::Bytes>) {
  return dt::bridge_output(Stage::RouteResourceAccounting,
                           g_override.empty() ? dt::docs().accounting_bytes : g_override);
}
bool g_slow = false;
std::expected<br::PhysicalBridgeOutputV0, std::string> search_stand_in(const ec::EngineJobV1&,
                                                                       std::span<const quor_base::Bytes>) {
  if (g_slow) std::this_thread::sleep_for(std::chrono::milliseconds(3));
  return dt::bridge_output(Stage::BoundedRouteSearch, g_override.empty() ? dt::docs().bytes[3] : g_override);
}

struct StageRun {
  quor_testing::TempWorkspace ws;
  StageRun() {
    dt::write_inputs(ws);
    g_override.clear();
  }
  ec::EngineResultV1 operator()(Stage stage, const ec::EngineJobV1& job, bool stand_in = true) {
    auto root = rb::open_physical_workspace_root(ws.path());
    EXPECT_TRUE(root);
    switch (stage) {
      case Stage::BoundedRouteSearch:
        return stand_in && !g_override.empty() ? bsr::execute_linux_with(job, ws.path(), root->get(), &search_stand_in)
                                               : bsr::execute_linux(job, ws.path(), root->get());
      case Stage::RouteTreeMaterialization:
        return stand_in ? rtm::execute_linux_with(job, ws.path(), root->get(), &tree_stand_in)
                        : rtm::execute_linux(job, ws.path(), root->get());
      case Stage::RouteResourceAccounting:
        return stand_in ? rra_s::execute_linux_with(job, ws.path(), root->get(), &accounting_stand_in)
                        : rra_s::execute_linux(job, ws.path(), root->get());
    }
    return {};
  }
  ec::EngineResultV1 operator()(Stage stage, bool stand_in = true) { return (*this)(stage, dt::stage_job(stage), stand_in); }
};

quor_eda_artifacts::physical_route_search_policy::PhysicalSyntheticRouteSearchPolicyV0 fx_policy_with_frontier(
    const dt::Docs& d, std::uint64_t frontier) {
  namespace po = quor_eda_artifacts::physical_route_search_policy;
  return po::PhysicalSyntheticRouteSearchPolicyV0::derive(d.c.problem, po::materialization_producer(),
                                                          {frontier, 1048576, 8388608})
      .value();
}

std::string code_of(const ec::EngineResultV1& r) { return r.failure ? r.failure->code : std::string(); }

constexpr std::array<Stage, 3> kStages{Stage::BoundedRouteSearch, Stage::RouteTreeMaterialization,
                                       Stage::RouteResourceAccounting};

}  // namespace

TEST(DedicatedRouteRun, EachStageCommitsAReverifiedSetAndASecondRunReturnsTheSameReferences) {
  StageRun run;
  for (Stage stage : kStages) {
    const dr::DedicatedStageRow& row = dr::row_of(stage);
    SCOPED_TRACE(std::string(row.operation_id));
    const ec::EngineJobV1 job = dt::stage_job(stage);
    const std::string job_sha = job.content_sha256().value();
    const ec::EngineResultV1 r = run(stage);
    ASSERT_EQ(r.status, ec::EngineResultStatusV1::Succeeded) << code_of(r);
    EXPECT_TRUE(r.validate_against(job));
    ASSERT_EQ(r.outputs.size(), 2u);
    const dt::HandSet expected(stage);
    const std::string base = "workspace://outputs/" + job_sha + "/" + expected.set_sha256() + "/";
    EXPECT_EQ(r.outputs[0].uri, base + std::string(row.document_file_name));
    EXPECT_EQ(r.outputs[0].sha256, quor_base::hash::sha256_hex(dt::document_bytes(stage)));
    EXPECT_EQ(r.outputs[0].artifact_id, row.document_artifact_id);
    EXPECT_EQ(r.outputs[1].uri, base + std::string(row.envelope_file_name));
    EXPECT_EQ(r.outputs[1].role, "run_evidence");
    EXPECT_EQ(r.outputs[1].sha256, quor_base::hash::sha256_hex(expected.envelope));
    EXPECT_EQ(r.provenance.runtime_fingerprint, "linux-in-process-" + std::string(row.operation_id) + "-completed");
    EXPECT_EQ(r.provenance.engine_build_id, std::string(row.engine_word) + "-0.1.0-source-unqualified");
    EXPECT_EQ(r.provenance.job_sha256, job_sha);
    EXPECT_EQ(run.ws.read(expected.file(0)), dt::document_bytes(stage));
    EXPECT_EQ(run.ws.read(expected.file(2)), expected.manifest_bytes());

    const ec::EngineResultV1 again = run(stage);
    EXPECT_EQ(again.status, ec::EngineResultStatusV1::Succeeded);
    EXPECT_EQ(again.outputs, r.outputs);
  }
}

TEST(DedicatedRouteRun, EarlyFailuresCarryTheStagesCodeAndItsOneMessage) {
  StageRun run;
  const ec::EngineJobV1 search = dt::stage_job(Stage::BoundedRouteSearch);

  const ec::EngineJobV1 nameless = edited(search, [](auto& j) { j.job_id.clear(); });
  const ec::EngineResultV1 zeros = run(Stage::BoundedRouteSearch, nameless);
  EXPECT_EQ(code_of(zeros), "physical.local_runner.bounded_route_search_input");
  EXPECT_EQ(zeros.failure->message,
            "local Physical bounded route-search execution failed within the requested boundary");
  EXPECT_FALSE(zeros.failure->retryable);
  EXPECT_EQ(zeros.provenance.job_sha256, std::string(64, '0'));
  EXPECT_EQ(zeros.provenance.runtime_fingerprint, "linux-in-process-bounded-route-search-failed");

  const ec::EngineJobV1 past = edited(search, [](auto& j) { j.cancellation.deadline_unix_ms = 1; });
  const ec::EngineResultV1 c = run(Stage::BoundedRouteSearch, past);
  EXPECT_EQ(c.status, ec::EngineResultStatusV1::Cancelled);
  EXPECT_EQ(c.cancellation.state, ec::EngineCancellationStateV1::Acknowledged);
  EXPECT_EQ(c.provenance.runtime_fingerprint, "linux-in-process-bounded-route-search-cancelled");
  EXPECT_FALSE(std::filesystem::exists(run.ws.file("outputs")));

  const ec::EngineJobV1 swapped = edited(search, [](auto& j) { std::swap(j.inputs[0], j.inputs[1]); });
  EXPECT_EQ(code_of(run(Stage::BoundedRouteSearch, swapped)), "physical.local_runner.bounded_route_search_input");
  const ec::EngineJobV1 fewer = edited(dt::stage_job(Stage::RouteTreeMaterialization), [](auto& j) { j.inputs.pop_back(); });
  EXPECT_EQ(code_of(run(Stage::RouteTreeMaterialization, fewer)),
            "physical.local_runner.route_tree_materialization_input");

  // An empty input is read and then refused by the search as the stage code.
  run.ws.write("inputs/q.json", "");
  const ec::EngineJobV1 empty = edited(search, [](auto& j) { j.inputs[1].sha256 = quor_base::hash::sha256_hex(""); });
  EXPECT_EQ(code_of(run(Stage::BoundedRouteSearch, empty)), "physical.local_runner.bounded_route_search");
  dt::write_inputs(run.ws);

  // A wall time used up by the computation.
  g_slow = true;
  g_override = dt::docs().bytes[3];
  const ec::EngineJobV1 tight = edited(search, [](auto& j) { j.resources.max_wall_time_ms = 1; });
  EXPECT_EQ(code_of(run(Stage::BoundedRouteSearch, tight)), "physical.local_runner.max_wall_time");
  EXPECT_FALSE(std::filesystem::exists(run.ws.file("outputs")));
  g_slow = false;
  g_override.clear();

  // An input the bridge refuses is the input code for the tree and the
  // accounting.
  run.ws.write("inputs/r.json", "");
  for (Stage stage : {Stage::RouteTreeMaterialization, Stage::RouteResourceAccounting}) {
    const ec::EngineJobV1 job =
        edited(dt::stage_job(stage), [](auto& j) { j.inputs[3].sha256 = quor_base::hash::sha256_hex(""); });
    const ec::EngineResultV1 r = run(stage, job, false);
    EXPECT_EQ(code_of(r), dr::failure_code(stage, "input"));
    EXPECT_EQ(r.failure->message, dr::row_of(stage).failure_message);
  }
}

// The bridge's own tree and accounting, after the bridge's search.
TEST(DedicatedRouteRun, TheBridgesTreeAndAccountingCommitTheChainsDocuments) {
  StageRun run;
  for (Stage stage : kStages) {
    const ec::EngineResultV1 r = run(stage, false);
    ASSERT_EQ(r.status, ec::EngineResultStatusV1::Succeeded) << code_of(r);
    EXPECT_EQ(r.outputs[0].sha256, quor_base::hash::sha256_hex(dt::document_bytes(stage)));
  }
}

// With a frontier budget of one the search is incomplete: it still commits
// a set whose summary says so, and the tree refuses to materialize it.
TEST(DedicatedRouteRun, AnIncompleteSearchIsCommittedButNotMaterializable) {
  StageRun run;
  const dt::Docs& d = dt::docs();
  auto policy = fx_policy_with_frontier(d, 1);
  const std::string policy_bytes = policy.canonical_json_bytes().value();
  run.ws.write("inputs/q.json", policy_bytes);
  const ec::EngineJobV1 search = edited(dt::stage_job(Stage::BoundedRouteSearch),
                                        [&](auto& j) { j.inputs[1].sha256 = quor_base::hash::sha256_hex(policy_bytes); });
  const ec::EngineResultV1 r = run(Stage::BoundedRouteSearch, search);
  ASSERT_EQ(r.status, ec::EngineResultStatusV1::Succeeded) << code_of(r);
  const std::string result_bytes = run.ws.read(r.outputs[0].uri.substr(std::string("workspace://").size()));
  const std::string set_sha = r.outputs[0].uri.substr(std::string("workspace://outputs/").size() + 65, 64);

  const auto summary = quor_testing::run_program(
      "quor-physical-runner", {"bounded-route-search-readback", "--workspace-root", run.ws.path(), "--job-sha256",
                               r.provenance.job_sha256, "--set-sha256", set_sha});
  EXPECT_EQ(summary.status, 0) << summary.err;
  EXPECT_NE(summary.out.find("\"complete\":false,\"completed_connection_count\":0,"), std::string::npos) << summary.out;

  run.ws.write("inputs/r.json", result_bytes);
  const ec::EngineJobV1 tree = edited(dt::stage_job(Stage::RouteTreeMaterialization), [&](auto& j) {
    j.inputs[1].sha256 = quor_base::hash::sha256_hex(policy_bytes);
    j.inputs[3].sha256 = quor_base::hash::sha256_hex(result_bytes);
  });
  EXPECT_EQ(code_of(run(Stage::RouteTreeMaterialization, tree, false)),
            "physical.local_runner.route_tree_materialization_not_materializable");
}

TEST(DedicatedRouteRun, ABridgeOutputThatFailsCrossValidationCommitsNothing) {
  StageRun run;
  auto other = dt::docs().tree;
  other.deterministic_seed += 1;
  g_override = other.canonical_json_bytes().value();
  EXPECT_EQ(code_of(run(Stage::RouteTreeMaterialization)), "physical.local_runner.route_tree_materialization");
  EXPECT_FALSE(std::filesystem::exists(run.ws.file("outputs")));
}

// The search commits its bytes as produced; its own readback then refuses
// them and the set stays. The tree's builder refuses them before the commit.
TEST(DedicatedRouteRun, NoncanonicalBytesFailTheSearchAtReadbackAndTheTreeAtTheBuilder) {
  StageRun run;
  g_override = dt::docs().bytes[3] + "\n";
  const ec::EngineResultV1 search = run(Stage::BoundedRouteSearch);
  EXPECT_EQ(code_of(search), "physical.local_runner.bounded_route_search_readback");
  EXPECT_TRUE(std::filesystem::exists(run.ws.file("outputs")));

  StageRun tree_run;
  g_override = dt::docs().bytes[4] + "\n";
  EXPECT_EQ(code_of(tree_run(Stage::RouteTreeMaterialization)), "physical.local_runner.route_tree_materialization_output");
  EXPECT_FALSE(std::filesystem::exists(tree_run.ws.file("outputs")));
}

TEST(DedicatedRouteRun, ADifferentSetAtTheTargetIsLeftAloneAndReported) {
  StageRun run;
  const ec::EngineResultV1 first = run(Stage::RouteResourceAccounting);
  ASSERT_EQ(first.status, ec::EngineResultStatusV1::Succeeded) << code_of(first);
  const dt::HandSet set(Stage::RouteResourceAccounting);
  const std::string path = run.ws.file(set.file(1));
  ::chmod(path.c_str(), 0600);
  ::unlink(path.c_str());
  run.ws.write(set.file(1), "changed");
  const ec::EngineResultV1 r = run(Stage::RouteResourceAccounting);
  EXPECT_EQ(code_of(r), "physical.local_runner.route_resource_accounting_output_exists");
  EXPECT_EQ(run.ws.read(set.file(1)), "changed");
}

TEST(DedicatedRouteBuilders, RefuseForeignOutputsAndUnrepresentableResources) {
  const ec::EngineJobV1 job = dt::stage_job(Stage::BoundedRouteSearch);
  const std::string sha = job.content_sha256().value();
  const std::uint64_t seed = dt::docs().result.deterministic_seed;
  auto output = [] { return dt::bridge_output(Stage::BoundedRouteSearch, dt::docs().bytes[3]); };
  EXPECT_TRUE(bsr::build_output_set(job, sha, output(), seed));

  auto upper = output();
  for (char& c : upper.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_FALSE(bsr::build_output_set(job, sha, std::move(upper), seed));
  auto foreign = output();
  foreign.role = "route_tree";
  EXPECT_FALSE(bsr::build_output_set(job, sha, std::move(foreign), seed));
  EXPECT_FALSE(bsr::build_output_set(edited(job, [](auto& j) { j.resources.cpu_slots = 65536; }), sha, output(), seed));
  auto four = bsr::build_output_set(edited(job, [](auto& j) { j.resources.cpu_slots = 4; }), sha, output(), seed);
  ASSERT_TRUE(four);
  EXPECT_EQ(four->run_envelope.requested_resources.cpu_threads, 4u);

  // The envelope lists the job's inputs without their URIs, in job order,
  // and names the document by its declared digest.
  ASSERT_EQ(four->run_envelope.inputs.size(), 3u);
  EXPECT_EQ(four->run_envelope.inputs[2].role, "route_demand_track_graph");
  EXPECT_EQ(four->run_envelope.inputs[2].sha256, job.inputs[2].sha256);
  EXPECT_EQ(four->run_envelope.output.sha256, output().sha256);
  const auto manifest = dr::read_manifest(four->manifest_bytes).value();
  ASSERT_EQ(manifest.outputs.size(), 2u);
  EXPECT_EQ(manifest.outputs[0].file_name, "bounded-route-search-result.json");
  EXPECT_EQ(manifest.outputs[1].sha256, four->run_envelope_sha256);

  // A tree must be its canonical bytes exactly.
  const ec::EngineJobV1 tree_job = dt::stage_job(Stage::RouteTreeMaterialization);
  const std::string tree_sha = tree_job.content_sha256().value();
  EXPECT_TRUE(rtm::build_output_set(tree_job, tree_sha,
                                    dt::bridge_output(Stage::RouteTreeMaterialization, dt::docs().bytes[4]),
                                    dt::docs().tree));
  EXPECT_FALSE(rtm::build_output_set(tree_job, tree_sha,
                                     dt::bridge_output(Stage::RouteTreeMaterialization, dt::docs().bytes[4] + "\n"),
                                     dt::docs().tree));
}

// Through the program: the search runs in its supervised worker, and the
// readback command then summarises the very set the worker committed.
TEST(DedicatedRouteCommands, ExecuteRunsTheSearchInItsWorkerAndTheReadbackSummarisesIt) {
  std::string runner = QUOR_TEST_BIN_DIR + "/quor_physical_runner_test_worker";
  if (::access(runner.c_str(), X_OK) != 0) {
    runner = QUOR_TEST_BIN_DIR + "/quor-physical-runner";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitized runner cannot start its workers and no unsanitized copy was built";
#endif
  }
  StageRun run;
  const ec::EngineJobV1 job = dt::stage_job(Stage::BoundedRouteSearch);
  const auto executed = quor_testing::run_path(runner, {"execute", "--workspace-root", run.ws.path()},
                                               job.canonical_json_bytes().value());
  ASSERT_EQ(executed.status, 0) << executed.err;
  const dt::HandSet set(Stage::BoundedRouteSearch);
  const ec::EngineResultV1 in_process = run(Stage::BoundedRouteSearch);
  EXPECT_EQ(executed.out, in_process.json_bytes() + "\n");

  const auto summary = quor_testing::run_program(
      "quor-physical-runner", {"bounded-route-search-readback", "--workspace-root", run.ws.path(), "--job-sha256",
                               set.job_sha256, "--set-sha256", set.set_sha256()});
  EXPECT_EQ(summary.status, 0) << summary.err;
  EXPECT_NE(summary.out.find("\"complete\":true,\"completed_connection_count\":4,"), std::string::npos);
  // A digest the parser refuses never reaches the readback.
  const auto bad = quor_testing::run_program(
      "quor-physical-runner", {"bounded-route-search-readback", "--workspace-root", run.ws.path(), "--job-sha256",
                               set.job_sha256, "--set-sha256", std::string(64, 'F')});
  EXPECT_EQ(bad.status, 20);
}
