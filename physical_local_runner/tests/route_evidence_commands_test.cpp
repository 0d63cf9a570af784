// The route-evidence stages through the program: execute answers with the
// stage's exact result from its worker, and the nine readback commands
// report any failed readback as one invalid-artifact error.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "base/testing/testing.hpp"
#include "engine_contracts/result.hpp"
#include "physical_local_runner/route_evidence/stage_run.hpp"
#include "physical_local_runner/stage_worker.hpp"
#include "physical_local_runner/tests/job_fixtures.hpp"
#include "physical_local_runner/tests/route_evidence_fixture.hpp"

namespace ec = quor_engine_contracts;
namespace rte = quor_physical_local_runner::route_evidence;
namespace pt = quor_physical_local_runner::testing;
using pt::edited;
using K = rte::RouteEvidenceKind;

namespace {

std::string worker_capable_runner() {
  const std::string unsanitized = QUOR_TEST_BIN_DIR + "/quor_physical_runner_test_worker";
  if (::access(unsanitized.c_str(), X_OK) == 0) return unsanitized;
  return QUOR_TEST_BIN_DIR + "/quor-physical-runner";
}

ec::EngineJobV1 summary_job() {
  return pt::route_job("route-congestion-summary",
                       {pt::job_input("route_resource_accounting", "physical-synthetic-route-resource-accounting.v0",
                                      "r.json")});
}

TEST(RouteEvidenceCommands, ExecutePrintsTheStagesExactResult) {
  const std::string runner = worker_capable_runner();
  if (runner.ends_with("/quor-physical-runner")) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitized runner cannot start its workers and no unsanitized copy was built";
#endif
  }
  quor_testing::TempWorkspace ws;
  auto execute = [&](const ec::EngineJobV1& job) {
    const auto run = quor_testing::run_path(runner, {"execute", "--workspace-root", ws.path()},
                                            job.canonical_json_bytes().value());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return run.out;
  };
  const ec::EngineJobV1 job = summary_job();
  const std::string sha = job.content_sha256().value();
  // The printed line is exactly the stage's own result.
  EXPECT_EQ(execute(job), rte::failed(job, "physical.local_runner.route_congestion_summary_input",
                                      rte::Outcome::Attempted).json_bytes() + "\n");

  const ec::EngineJobV1 past = edited(job, [](auto& j) { j.cancellation.deadline_unix_ms = 1; });
  EXPECT_EQ(execute(past), rte::cancelled(past, K::RouteCongestionSummary, past.content_sha256().value()).json_bytes() + "\n");

  // An input whose digest is not the declared one is the bridge's to refuse;
  // a bridge computation failure of this stage is its bare code.
  ws.write("inputs/r.json", "{}");
  const std::string out = execute(job);
  EXPECT_EQ(out, rte::failed(job, "physical.local_runner.route_congestion_summary", rte::Outcome::Attempted).json_bytes() + "\n");
  EXPECT_NE(out.find("\"runtime_fingerprint\":\"linux-in-process-physical-route-congestion-summary-attempted\""),
            std::string::npos);
  EXPECT_NE(out.find("\"job_sha256\":\"" + sha + "\""), std::string::npos);
}

TEST(RouteEvidenceCommands, EveryReadbackFailureIsAnInvalidArtifact) {
  quor_testing::TempWorkspace ws;
  const std::string line =
      R"({"schema":"tessavirn.localRunner.error.v1","category":"readback_invalid_artifact","message":"Physical output artifact is invalid"})"
      "\n";
  for (const auto& stage : rte::kRouteEvidenceStages) {
    SCOPED_TRACE(std::string(stage.readback_word));
    pt::HandSet set(stage.kind);
    set.write(ws);
    // This build proves no stage document valid yet; a missing set fails the same way.
    for (const std::string& id : {set.set_sha256(), std::string(64, 'f')}) {
      const auto run = quor_testing::run_program(
          "quor-physical-runner",
          {std::string(stage.readback_word), "--workspace-root", ws.path(), "--job-sha256", set.job, "--set-sha256", id});
      EXPECT_EQ(run.status, 27);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, line);
    }
  }
}

TEST(RouteEvidenceCommands, AWorkerThatFailsIsTheStagesOwnFailedResult) {
  quor_testing::TempWorkspace ws;
  namespace pr = quor_physical_local_runner;
  const ec::EngineJobV1 job = pt::closure_job();
  ec::EngineResultV1 r = pr::execute_worker_stage(pr::WorkerStage::RouteEvidenceClosure, job, ws.path(), ws.file("missing"));
  EXPECT_EQ(r.json_bytes(),
            rte::failed(job, "physical.local_runner.route_evidence_closure_worker_start", rte::Outcome::NotStarted)
                .json_bytes());
  r = pr::execute_worker_stage(pr::WorkerStage::RouteEvidenceClosure, job, ws.path(), "/usr/bin/false");
  EXPECT_EQ(r.failure->code, "physical.local_runner.route_evidence_closure_worker_failed");
  EXPECT_EQ(r.provenance.runtime_fingerprint, "linux-in-process-physical-route-evidence-closure-attempted");
  EXPECT_TRUE(r.validate_against(job));
}

}  // namespace
