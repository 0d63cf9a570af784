// The route-evidence stage run in process, with a stand-in computation in
// place of the bridge: the results of every early failure, the committed
// set and its readback, and what the run does with a bad bridge output or a
// different set already at its identity.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "base/hash/sha256.hpp"
#include "physical_local_runner/readback/root_pinning.hpp"
#include "physical_local_runner/route_evidence/stage_run.hpp"
#include "physical_local_runner/tests/job_fixtures.hpp"
#include "physical_local_runner/tests/route_evidence_fixture.hpp"

namespace ec = quor_engine_contracts;
namespace rte = quor_physical_local_runner::route_evidence;
namespace rb = quor_physical_local_runner::readback;
namespace pt = quor_physical_local_runner::testing;
using K = rte::RouteEvidenceKind;
using pt::edited;
using pt::job_input;

namespace {

constexpr std::string_view kSummarySchema = "physical-synthetic-route-congestion-summary.v0";

ec::EngineJobV1 screening_job() {
  return pt::route_job("route-congestion-screening", {job_input("route_congestion_summary", std::string(kSummarySchema), "s.json")});
}
ec::EngineJobV1 policy_job() {
  return pt::route_job("route-search-policy-materialization",
                       {job_input("route_search_problem", "physical-synthetic-route-search-problem.v0", "p.json")});
}

// The stand-in computation returns these bytes as the stage's document.
struct Stand {
  std::string bytes = std::string(pt::kDocument);
  std::string canonical = std::string(pt::kDocument);
  int sleep_ms = 0;
  int calls = 0;
};
Stand g_stand;

std::expected<rte::ComputedArtifact, std::string> stand_in(const ec::EngineJobV1& job,
                                                           std::span<const quor_base::Bytes> inputs) {
  ++g_stand.calls;
  (void)inputs;
  if (g_stand.sleep_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(g_stand.sleep_ms));
  const auto& stage = rte::stage_of(*rte::kind_from_job(job));
  rte::ComputedArtifact c;
  c.output.bytes = g_stand.bytes;
  c.output.sha256 = quor_base::hash::sha256_hex(g_stand.bytes);
  c.output.artifact_id = stage.artifact_id;
  c.output.role = stage.artifact_role;
  c.output.artifact_schema = stage.artifact_schema;
  c.output.numeric_policy_id = stage.numeric_policy_id;
  c.canonical = g_stand.canonical;
  return c;
}

struct StageRun {
  quor_testing::TempWorkspace ws;
  rte::RouteEvidenceComputations computations{};
  rte::RouteEvidenceDocuments documents = pt::json_documents();
  StageRun() {
    computations.fill(&stand_in);
    g_stand = Stand{};
  }
  ec::EngineResultV1 operator()(const ec::EngineJobV1& job, bool with_computation = true) {
    auto root = rb::open_physical_workspace_root(ws.path());
    EXPECT_TRUE(root);
    const rte::RouteEvidenceComputations none{};
    rte::RouteEvidenceBackends backends{with_computation ? &computations : &none, &documents};
    ec::EngineResultV1 r = rte::execute_linux_with(job, ws.path(), root->get(), backends);
    return r;
  }
};

std::string code_of(const ec::EngineResultV1& r) { return r.failure ? r.failure->code : std::string(); }

TEST(RouteEvidenceRun, AJobOfNoStageIsAnsweredAsTheSummaryStage) {
  StageRun run;
  const ec::EngineJobV1 job = pt::search_job();
  const ec::EngineResultV1 r = run(job);
  EXPECT_EQ(r.status, ec::EngineResultStatusV1::Failed);
  EXPECT_EQ(code_of(r), "physical.local_runner.route_evidence_unsupported");
  EXPECT_EQ(r.failure->message, "local physical-route-congestion-summary execution failed within the requested boundary");
  EXPECT_FALSE(r.failure->retryable);
  EXPECT_EQ(r.provenance.runtime_fingerprint, "linux-in-process-physical-route-congestion-summary-not_started");
  EXPECT_EQ(r.provenance.numeric_policy_id, "physical-synthetic-unit-resource-overflow-summary-exact.v0");
  EXPECT_EQ(r.provenance.job_sha256, job.content_sha256().value());
  EXPECT_EQ(g_stand.calls, 0);
  EXPECT_TRUE(r.validate_against(job));
}

TEST(RouteEvidenceRun, AJobWithoutIdentityIsAnsweredWithZeros) {
  StageRun run;
  const ec::EngineJobV1 job = edited(screening_job(), [](auto& j) { j.job_id.clear(); });
  ASSERT_FALSE(job.content_sha256());
  const ec::EngineResultV1 r = run(job);
  EXPECT_EQ(code_of(r), "physical.local_runner.route_congestion_screening_input");
  EXPECT_EQ(r.provenance.job_sha256, std::string(64, '0'));
  EXPECT_EQ(r.provenance.runtime_fingerprint, "linux-in-process-physical-route-congestion-screening-not_started");
}

TEST(RouteEvidenceRun, APastDeadlineIsCancelledBeforeAnyInputIsRead) {
  StageRun run;
  const ec::EngineJobV1 job = edited(screening_job(), [](auto& j) { j.cancellation.deadline_unix_ms = 1; });
  const ec::EngineResultV1 r = run(job);
  EXPECT_EQ(r.status, ec::EngineResultStatusV1::Cancelled);
  EXPECT_TRUE(r.outputs.empty());
  EXPECT_FALSE(r.failure);
  EXPECT_EQ(r.cancellation.state, ec::EngineCancellationStateV1::Acknowledged);
  EXPECT_EQ(r.provenance.runtime_fingerprint, "linux-in-process-physical-route-congestion-screening-cancelled");
  EXPECT_EQ(g_stand.calls, 0);
}

TEST(RouteEvidenceRun, EarlyFailuresCarryTheirStageCodes) {
  struct Case {
    const char* name;
    ec::EngineJobV1 job;
    std::string code;
  };
  const ec::EngineJobV1 track = pt::route_job(
      "route-demand-track-graph-projection",
      {job_input("pin_track_access_qualification",
                 "physical-synthetic-placed-standard-cell-pin-track-access-qualification.v0", "q.json"),
       job_input("track_via_process_target", "physical-synthetic-track-via-process-target.v0", "t.json")});
  const ec::EngineJobV1 commodity = pt::route_job(
      "net-demand-commodity-graph-projection",
      {job_input("logic_netlist", "logic-netlist-0", "n.json"),
       job_input("route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0", "g.json")});
  const std::vector<Case> cases{
      {"missing input", screening_job(), "physical.local_runner.route_congestion_screening_input"},
      {"wrong role, stage without variant codes",
       pt::route_job("route-congestion-summary",
                     {job_input("route_congestion_summary", "physical-synthetic-route-resource-accounting.v0", "s.json")}),
       "physical.local_runner.route_congestion_summary_input"},
      {"netlist schema outside the three",
       edited(commodity, [](auto& j) { j.inputs[0].artifact_schema = "logic-netlist-3"; }),
       "physical.local_runner.net_demand_commodity_graph_projection_input_identity"},
      {"cloud placement", edited(track, [](auto& j) { j.execution_placement = ec::ExecutionPlacementV1::Cloud; }),
       "physical.local_runner.route_demand_track_graph_projection_unsupported_placement"},
      {"a fourth input",
       edited(pt::closure_job(), [](auto& j) { j.inputs.push_back(j.inputs[0]); j.inputs[3].artifact_id = "d"; }),
       "physical.local_runner.route_evidence_closure_input"},
      {"an accelerator",
       edited(policy_job(), [](auto& j) {
         j.device_preference.selection = ec::DeviceClassV1::PortableGpu;
         j.resources.device_slots = 1;
       }),
       "physical.local_runner.route_search_policy_materialization_unsupported_resources"},
      {"closure job check", edited(pt::closure_job(), [](auto& j) { j.inputs.pop_back(); }),
       "physical.local_runner.route_evidence_closure_input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StageRun run;
    const ec::EngineResultV1 r = run(c.job);
    EXPECT_EQ(code_of(r), c.code);
    EXPECT_TRUE(r.provenance.runtime_fingerprint.ends_with("-attempted"));
    EXPECT_EQ(g_stand.calls, 0);
    EXPECT_FALSE(std::filesystem::exists(run.ws.file("outputs")));
  }
}

TEST(RouteEvidenceRun, AnInputPastItsPositionsBoundIsNotPassedOn) {
  StageRun run;
  const ec::EngineJobV1 job = edited(pt::route_job("route-centerline-projection",
                                                   {job_input("route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0", "g.json"),
                                                    job_input("route_tree", "physical-synthetic-route-tree.v0", "t.json"),
                                                    job_input("route_congestion_summary", std::string(kSummarySchema), "s.json"),
                                                    job_input("route_congestion_screening_certificate",
                                                              "physical-synthetic-route-congestion-screening-certificate.v0", "c.json")}, 1073741824),
                                     [](auto&) {});
  for (auto f : {"g.json", "t.json", "s.json"}) run.ws.write(std::string("inputs/") + f, "{}");
  run.ws.write("inputs/c.json", std::string(65537, ' '));
  EXPECT_EQ(code_of(run(job)), "physical.local_runner.route_centerline_projection_input");
  EXPECT_EQ(g_stand.calls, 0);
  run.ws.write("inputs/c.json", std::string(65536, ' '));
  EXPECT_EQ(run(job).status, ec::EngineResultStatusV1::Succeeded);
}

TEST(RouteEvidenceRun, WithoutTheBridgeComputationTheStageFailsWithItsBareCode) {
  StageRun run;
  run.ws.write("inputs/s.json", "{}");
  const ec::EngineResultV1 r = run(screening_job(), false);
  EXPECT_EQ(code_of(r), "physical.local_runner.route_congestion_screening");
  EXPECT_EQ(r.provenance.runtime_fingerprint, "linux-in-process-physical-route-congestion-screening-attempted");
}

TEST(RouteEvidenceRun, CommitsReadsBackAndAnswersTheSameTwice) {
  StageRun run;
  run.ws.write("inputs/s.json", "{}");
  const ec::EngineJobV1 job = screening_job();
  const ec::EngineResultV1 r = run(job);
  ASSERT_EQ(r.status, ec::EngineResultStatusV1::Succeeded) << code_of(r);
  EXPECT_TRUE(r.validate_against(job));
  ASSERT_EQ(r.outputs.size(), 1u);
  const auto& out = r.outputs[0];
  EXPECT_EQ(out.artifact_id, "physical-synthetic-route-congestion-screening-certificate");
  EXPECT_EQ(out.role, "route_congestion_screening_certificate");
  EXPECT_EQ(out.sha256, quor_base::hash::sha256_hex(pt::kDocument));
  EXPECT_TRUE(out.uri.ends_with("/physical-synthetic-route-congestion-screening-certificate.json"));
  EXPECT_EQ(r.provenance.runtime_fingerprint, "linux-in-process-physical-route-congestion-screening-completed");
  EXPECT_EQ(r.provenance.engine_build_id, "physical-route-congestion-screening-0.1.0-source-unqualified");
  EXPECT_EQ(r.provenance.backend_id, "physical-route-congestion-screening");
  EXPECT_EQ(r.provenance.numeric_policy_id, "physical-synthetic-zero-overflow-route-congestion-screening-exact.v0");
  EXPECT_EQ(r.cancellation.state, ec::EngineCancellationStateV1::NotRequested);

  const std::string job_sha = job.content_sha256().value();
  const std::string prefix = "workspace://outputs/" + job_sha + "/";
  ASSERT_TRUE(out.uri.starts_with(prefix));
  const std::string set = out.uri.substr(prefix.size(), 64);
  auto record = rte::read_route_evidence_output_set(K::RouteCongestionScreening, run.ws.path(), job_sha, set, run.documents);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->document, pt::kDocument);
  EXPECT_EQ(record->manifest.job_sha256, job_sha);

  const ec::EngineResultV1 again = run(job);
  EXPECT_EQ(again.json_bytes(), r.json_bytes());
}

TEST(RouteEvidenceRun, ABadBridgeOutputIsTheOutputFailureAndCommitsNothing) {
  struct Case {
    const char* name;
    ec::EngineJobV1 job;
    std::string bytes, canonical, code;
  };
  const std::string big = "{\"a\":\"" + std::string(65536 - 7, 'x') + "\"}";
  const std::vector<Case> cases{
      {"a trailing newline", screening_job(), std::string(pt::kDocument) + "\n", std::string(pt::kDocument),
       "physical.local_runner.route_congestion_screening_output"},
      {"a policy of 65537 bytes", policy_job(), big, big, "physical.local_runner.route_search_policy_materialization_output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StageRun run;
    run.ws.write("inputs/s.json", "{}");
    run.ws.write("inputs/p.json", "{}");
    g_stand.bytes = c.bytes;
    g_stand.canonical = c.canonical;
    EXPECT_EQ(code_of(run(c.job)), c.code);
    EXPECT_FALSE(std::filesystem::exists(run.ws.file("outputs")));
  }
  ASSERT_EQ(big.size(), 65537u);
}

TEST(RouteEvidenceRun, WallTimeIsCheckedOnlyAfterTheComputation) {
  StageRun run;
  run.ws.write("inputs/s.json", "{}");
  g_stand.sleep_ms = 5;
  const ec::EngineJobV1 job = edited(screening_job(), [](auto& j) { j.resources.max_wall_time_ms = 1; });
  ec::EngineResultV1 r = run(job);
  EXPECT_EQ(code_of(r), "physical.local_runner.max_wall_time");
  EXPECT_TRUE(r.provenance.runtime_fingerprint.ends_with("-attempted"));
  EXPECT_EQ(g_stand.calls, 1);

  // A deadline that passes during the computation makes it cancelled instead.
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  g_stand.sleep_ms = 600;
  const ec::EngineJobV1 both =
      edited(job, [&](auto& j) { j.cancellation.deadline_unix_ms = static_cast<std::uint64_t>(now) + 300; });
  r = run(both);
  EXPECT_EQ(r.status, ec::EngineResultStatusV1::Cancelled);
}

TEST(RouteEvidenceRun, ADifferentSetAtTheIdentityIsJudgedByTheReadback) {
  StageRun run;
  run.ws.write("inputs/s.json", "{}");
  const ec::EngineJobV1 job = screening_job();
  const std::string job_sha = job.content_sha256().value();
  const auto set = rte::build_output_set(K::RouteCongestionScreening, job_sha,
                                         stand_in(job, {}).value().output);
  g_stand.calls = 0;
  // The manifest the run will build, beside an artifact that is not its own.
  const std::string dir = "outputs/" + job_sha + "/" + set.set_sha256 + "/";
  run.ws.write(dir + ".tessavirn-output-set.json", set.manifest_bytes);
  run.ws.write(dir + "physical-synthetic-route-congestion-screening-certificate.json", R"({"a":2,"b":[2,3]})");
  const ec::EngineResultV1 r = run(job);
  EXPECT_EQ(code_of(r), "physical.local_runner.route_evidence_readback.digest_mismatch");
  EXPECT_TRUE(r.outputs.empty());
  EXPECT_EQ(run.ws.read(dir + "physical-synthetic-route-congestion-screening-certificate.json"), R"({"a":2,"b":[2,3]})");
}

}  // namespace
