#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/testing.hpp"
#include "engine_contracts/tests/job_fixture.hpp"
#include "physical_local_runner/stage_worker.hpp"

namespace ec = quor_engine_contracts;
namespace pr = quor_physical_local_runner;
using ec::testing::result_for;
using ec::testing::valid_job;

namespace {

ec::EngineJobV1 search_job(std::uint64_t memory) {
  ec::EngineJobV1 job = valid_job();
  job.operation = {"physical-implementation", "bounded-route-search", "physical-bounded-route-search-job.v0"};
  job.resources.memory_bytes = memory;
  job.resources.max_wall_time_ms = 20000;
  return job;
}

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
  ec::EngineJobV1 invalid = search_job(536870912);
  invalid.job_id = "";
  auto r = pr::execute_stage_worker(pr::WorkerStage::BoundedRouteSearch, invalid, ws.path(), runner());
  EXPECT_EQ(r.error(), pr::StageWorkerFailure::Input);
  const ec::EngineJobV1 job = search_job(536870912);
  EXPECT_EQ(pr::execute_stage_worker(pr::WorkerStage::BoundedRouteSearch, job, "", runner()).error(),
            pr::StageWorkerFailure::Input);
  EXPECT_EQ(pr::execute_stage_worker(pr::WorkerStage::BoundedRouteSearch, job, std::string(4097, 'w'), runner())
                .error(),
            pr::StageWorkerFailure::Input);
}

TEST(StageWorker, MemoryBelowTheStageFloorDoesNotStart) {
  quor_testing::TempWorkspace ws;
  const ec::EngineJobV1 job = search_job(536870911);
  EXPECT_EQ(pr::execute_stage_worker(pr::WorkerStage::BoundedRouteSearch, job, ws.path(), runner()).error(),
            pr::StageWorkerFailure::Start);
  EXPECT_EQ(pr::execute_stage_worker(pr::WorkerStage::BoundedRouteSearch, search_job(536870912), ws.path(),
                                     ws.file("missing-executable"))
                .error(),
            pr::StageWorkerFailure::Start);
}

TEST(StageWorker, AWorkerWithoutItsStageFails) {
  quor_testing::TempWorkspace ws;
  const ec::EngineJobV1 job = search_job(4294967296);
  EXPECT_EQ(pr::execute_stage_worker(pr::WorkerStage::BoundedRouteSearch, job, ws.path(), runner()).error(),
            pr::StageWorkerFailure::Failed);
}
