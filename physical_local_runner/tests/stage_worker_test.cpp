#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/testing.hpp"
#include "engine_contracts/tests/job_fixture.hpp"
#include "physical_local_runner/stage_worker.hpp"
#include "physical_local_runner/tests/job_fixtures.hpp"

namespace ec = quor_engine_contracts;
namespace pr = quor_physical_local_runner;
using ec::testing::result_for;
using ec::testing::valid_job;
using pr::testing::problem_job;
using pr::testing::search_job;

namespace {

std::string runner() { return QUOR_TEST_BIN_DIR + "/quor-physical-runner"; }

}  // namespace

TEST(WorkerReply, AcceptsOnlyTheCanonicalResultOfTheJob) {
  const ec::EngineJobV1 job = valid_job();
  const std::string canonical = result_for(job).json_bytes();
  ASSERT_TRUE(pr::accept_worker_reply(canonical, job).has_value());
  EXPECT_EQ(*pr::accept_worker_reply(canonical, job), result_for(job));

  ec::EngineJobV1 other = job;
  other.resources.max_wall_time_ms += 1;
  std::string reordered = canonical;
  reordered.replace(0, std::string("{\"schema\":\"tessavirn.engine.result.v1\",\"job_id\":\"job-1\",").size(),
                    "{\"job_id\":\"job-1\",\"schema\":\"tessavirn.engine.result.v1\",");
  struct Case {
    const char* name;
    std::string reply;
    const ec::EngineJobV1* against;
  };
  const std::vector<Case> refused = {
      {"empty", "", &job},
      {"not JSON", "{", &job},
      {"trailing line feed", canonical + "\n", &job},
      {"reordered keys", reordered, &job},
      {"another job", canonical, &other},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(pr::accept_worker_reply(c.reply, *c.against).has_value());
  }
}

TEST(StageWorker, RefusesBadInputBeforeStartingAnything) {
  quor_testing::TempWorkspace ws;
  ec::EngineJobV1 invalid = search_job();
  invalid.job_id = "";
  struct Case {
    const char* name;
    pr::WorkerStage stage;
    ec::EngineJobV1 job;
    std::string root;
  };
  const std::vector<Case> cases = {
      {"invalid job", pr::WorkerStage::BoundedRouteSearch, invalid, ws.path()},
      {"empty root", pr::WorkerStage::BoundedRouteSearch, search_job(), ""},
      {"root over 4096 bytes", pr::WorkerStage::BoundedRouteSearch, search_job(), std::string(4097, 'w')},
      {"another stage's job", pr::WorkerStage::RouteTreeMaterialization, search_job(), ws.path()},
      {"memory below the stage floor", pr::WorkerStage::RouteSearchProblemProjection, problem_job(2147483648),
       ws.path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pr::execute_stage_worker(c.stage, c.job, c.root, runner()).error(), pr::StageWorkerFailure::Input);
  }
  // The parent never fails: the refusal is the stage's input code.
  const ec::EngineJobV1 low = problem_job(2147483648);
  const ec::EngineResultV1 r =
      pr::execute_worker_stage(pr::WorkerStage::RouteSearchProblemProjection, low, ws.path(), runner());
  EXPECT_EQ(r.status, ec::EngineResultStatusV1::Failed);
  EXPECT_EQ(r.failure->code, "physical.local_runner.route_search_problem_projection_worker_input");
  EXPECT_TRUE(r.validate_against(low));
  const std::string root_4096 = "/" + std::string(4095, 'w');
  EXPECT_NE(pr::execute_stage_worker(pr::WorkerStage::BoundedRouteSearch, search_job(), root_4096,
                                     ws.file("missing-executable"))
                .error(),
            pr::StageWorkerFailure::Input);
}

TEST(StageWorker, SupervisionOutcomesBecomeTheStagesCodes) {
  quor_testing::TempWorkspace ws;
  const ec::EngineJobV1 job = search_job();
  EXPECT_EQ(pr::execute_stage_worker(pr::WorkerStage::BoundedRouteSearch, job, ws.path(), ws.file("missing"))
                .error(),
            pr::StageWorkerFailure::Start);
  EXPECT_EQ(pr::execute_stage_worker(pr::WorkerStage::BoundedRouteSearch, job, ws.path(), "/usr/bin/false").error(),
            pr::StageWorkerFailure::Failed);
  const ec::EngineResultV1 r =
      pr::execute_worker_stage(pr::WorkerStage::BoundedRouteSearch, job, ws.path(), "/usr/bin/false");
  EXPECT_EQ(r.failure->code, "physical.local_runner.bounded_route_search_worker_failed");
  // A dedicated stage's worker failure is the stage's own failed result.
  EXPECT_EQ(r.provenance.backend_id, "physical-bounded-route-search");
  EXPECT_EQ(r.provenance.runtime_fingerprint, "linux-in-process-bounded-route-search-failed");
  EXPECT_EQ(r.failure->message, "local Physical bounded route-search execution failed within the requested boundary");

  struct Code {
    pr::WorkerStage stage;
    pr::StageWorkerFailure failure;
    const char* code;
  };
  for (const Code& c : std::vector<Code>{
           {pr::WorkerStage::PhysicalImplementation, pr::StageWorkerFailure::Start,
            "physical.local_runner.physical_implementation_worker_start"},
           {pr::WorkerStage::RouteEvidenceClosure, pr::StageWorkerFailure::Input,
            "physical.local_runner.route_evidence_closure_worker_input"},
           {pr::WorkerStage::NetTerminalAnchorGraphProjection, pr::StageWorkerFailure::WallTime,
            "physical.local_runner.max_wall_time"},
       }) {
    EXPECT_EQ(pr::stage_failure_code(c.stage, c.failure), c.code);
  }
}

TEST(StageWorker, AHungOrFloodingWorkerEndsWithoutAStrayProcess) {
  quor_testing::TempWorkspace ws;
  // A stand-in worker that leaves its pid behind, then hangs or floods.
  ws.write("hang", "#!/bin/sh\necho $$ > " + ws.file("pid") + "\nexec /bin/sleep 60\n");
  ws.write("flood", "#!/bin/sh\nexec /usr/bin/yes\n");
  ASSERT_EQ(::chmod(ws.file("hang").c_str(), 0700), 0);
  ASSERT_EQ(::chmod(ws.file("flood").c_str(), 0700), 0);
  ec::EngineJobV1 job = search_job();
  job.resources.max_wall_time_ms = 500;
  ec::EngineResultV1 r = pr::execute_worker_stage(pr::WorkerStage::BoundedRouteSearch, job, ws.path(), ws.file("hang"));
  EXPECT_EQ(r.failure->code, "physical.local_runner.max_wall_time");
  const std::string pid = ws.read("pid");
  ASSERT_FALSE(pid.empty());
  EXPECT_NE(::kill(static_cast<pid_t>(std::stol(pid)), 0), 0);  // killed and reaped

  job.resources.max_wall_time_ms = 20000;
  r = pr::execute_worker_stage(pr::WorkerStage::BoundedRouteSearch, job, ws.path(), ws.file("flood"));
  EXPECT_EQ(r.failure->code, "physical.local_runner.bounded_route_search_worker_failed");
}
