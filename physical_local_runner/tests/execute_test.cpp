// The execute command end to end. Stage workers run under an address-space
// limit, which a sanitized build cannot start under; the runs that need a
// working worker use the unsanitized copy of the program when there is one.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/testing.hpp"
#include "engine_contracts/result.hpp"
#include "physical_local_runner/runner_error.hpp"
#include "physical_local_runner/tests/job_fixtures.hpp"

namespace ec = quor_engine_contracts;
namespace pr = quor_physical_local_runner;
using E = pr::PhysicalLocalRunnerError;
using pr::testing::edited;

namespace {

// The program whose workers can start: the unsanitized copy when it was built.
std::string worker_capable_runner() {
  const std::string unsanitized = QUOR_TEST_BIN_DIR + "/quor_physical_runner_test_worker";
  if (::access(unsanitized.c_str(), X_OK) == 0) return unsanitized;
  return QUOR_TEST_BIN_DIR + "/quor-physical-runner";
}

quor_testing::ProgramRun execute(const std::string& root, const std::string& job,
                                 const std::string& program = QUOR_TEST_BIN_DIR + "/quor-physical-runner") {
  return quor_testing::run_path(program, {"execute", "--workspace-root", root}, job);
}

std::string bytes_of(const ec::EngineJobV1& j) { return j.canonical_json_bytes().value(); }

ec::EngineResultV1 printed(const quor_testing::ProgramRun& run) {
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.ends_with("\n"));
  auto r = ec::EngineResultV1::read_json(run.out);
  EXPECT_TRUE(r) << run.out;
  EXPECT_EQ(r->json_bytes() + "\n", run.out);
  return r.value_or(ec::EngineResultV1{});
}

}  // namespace

TEST(Execute, RefusesBeforeTheWorkspaceIsOpened) {
  quor_testing::TempWorkspace ws;
  const std::string job = bytes_of(pr::testing::search_job());
  ASSERT_EQ(::symlink(ws.path().c_str(), ws.file("link").c_str()), 0);
  struct Case {
    const char* name;
    std::string root;
    std::string input;
    E error;
  };
  const std::vector<Case> cases = {
      {"one byte over 32 MiB", ws.path(), job + std::string(33554433 - job.size(), ' '), E::InputTooLarge},
      {"only spaces and newlines", ws.path(), "  \n \n", E::EmptyInput},
      {"not JSON, root missing", ws.file("missing"), "{", E::InvalidJson},
      {"not a job, root missing", ws.file("missing"), R"({"schema":1})", E::InvalidJob},
      {"cloud placement, root missing", ws.file("missing"),
       bytes_of(edited(pr::testing::search_job(), [](auto& j) { j.execution_placement = ec::ExecutionPlacementV1::Cloud; })),
       E::UnsupportedPlacement},
      {"exactly 32 MiB reaches the root check", "relative", job + std::string(33554432 - job.size(), ' '),
       E::ReadbackInvalidWorkspaceRoot},
      {"relative root", "relative", job, E::ReadbackInvalidWorkspaceRoot},
      {"missing root", ws.file("missing"), job, E::ReadbackIo},
      {"root through a symbolic link", ws.file("link"), job, E::ReadbackIo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = execute(c.root, c.input);
    EXPECT_EQ(run.status, pr::exit_code(c.error));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, pr::json_line(c.error));
  }
  struct stat st {};
  EXPECT_NE(::stat(ws.file("missing").c_str(), &st), 0);
}

TEST(Execute, AStageBelowItsFloorFailsUnstarted) {
  quor_testing::TempWorkspace ws;
  const ec::EngineJobV1 job = pr::testing::problem_job(2147483648);
  const ec::EngineResultV1 r = printed(execute(ws.path(), bytes_of(job)));
  EXPECT_EQ(r.status, ec::EngineResultStatusV1::Failed);
  EXPECT_EQ(r.failure->code, "physical.local_runner.route_search_problem_projection_worker_input");
  EXPECT_TRUE(r.validate_against(job));
}

TEST(Execute, TheRoutedLayoutStageRunsInProcess) {
  quor_testing::TempWorkspace ws;
  const ec::EngineJobV1 job = pr::testing::materialization_job();
  const ec::EngineResultV1 r = printed(execute(ws.path(), bytes_of(job)));
  EXPECT_EQ(r.status, ec::EngineResultStatusV1::Failed);
  // Its inputs are missing: a failed read is the stage's limit.
  EXPECT_EQ(r.failure->code, "physical.local_runner.routed_layout_ir.limit");
  EXPECT_EQ(r.provenance.backend_id, "physical-routed-layout-ir-materialization");
}

TEST(Execute, AnImplementationJobAnswersFromItsWorker) {
  quor_testing::TempWorkspace ws;
  const std::string runner = worker_capable_runner();
  if (runner.ends_with("/quor-physical-runner")) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitized runner cannot start its workers and no unsanitized copy was built";
#endif
  }
  const ec::EngineJobV1 job = pr::testing::implement_job();
  ec::EngineResultV1 r = printed(execute(ws.path(), bytes_of(job), runner));
  EXPECT_EQ(r.status, ec::EngineResultStatusV1::Failed);
  EXPECT_EQ(r.failure->code, "physical.local_runner.workspace_input");
  EXPECT_EQ(r.provenance.backend_id, "physical-fixed-floorplan-not-started");

  const ec::EngineJobV1 past = edited(job, [](auto& j) { j.cancellation.deadline_unix_ms = 1; });
  r = printed(execute(ws.path(), bytes_of(past), runner));
  EXPECT_EQ(r.status, ec::EngineResultStatusV1::Cancelled);
  EXPECT_EQ(r.cancellation.state, ec::EngineCancellationStateV1::Acknowledged);

  // With its inputs the run reaches its placement stage.
  for (auto role : {"physical_request", "logic_netlist", "constraints", "library", "process_target"}) {
    ws.write(std::string("inputs/") + role + ".json", "{}");
  }
  r = printed(execute(ws.path(), bytes_of(job), runner));
  EXPECT_EQ(r.failure->code, "physical.local_runner.fixed_floorplan");
  EXPECT_EQ(r.provenance.backend_id, "physical-fixed-floorplan-attempted");
}

TEST(Execute, AWorkerThatCannotRunGivesTheFailedCode) {
  // Under the sanitizers the runner's own worker cannot start under its
  // limit; elsewhere a search job's worker runs and fails like its stage.
  quor_testing::TempWorkspace ws;
  const ec::EngineJobV1 job = pr::testing::search_job();
  const ec::EngineResultV1 r = printed(execute(ws.path(), bytes_of(job)));
  EXPECT_EQ(r.status, ec::EngineResultStatusV1::Failed);
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(r.failure->code, "physical.local_runner.bounded_route_search_worker_failed");
#else
  EXPECT_EQ(r.failure->code, "physical.local_runner.fixed_floorplan");
#endif
}
