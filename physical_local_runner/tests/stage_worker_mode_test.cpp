// The worker side of a stage, run in this process with the address-space
// limit it would have verified.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/testing.hpp"
#include "engine_contracts/result.hpp"
#include "local_runner/runtime/worker_frame.hpp"
#include "physical_local_runner/tests/fd_fixture.hpp"
#include "physical_local_runner/tests/job_fixtures.hpp"
#include "physical_local_runner/worker_modes.hpp"

namespace ec = quor_engine_contracts;
namespace pr = quor_physical_local_runner;
using pr::testing::MemoryFile;

namespace {

std::string frame(pr::WorkerStage stage, std::string_view job, std::string_view root) {
  MemoryFile out;
  EXPECT_TRUE(quor_local_runner::runtime::write_two_part_request(out.fd(), pr::worker_stage_row(stage).magic, job,
                                                                 root));
  return out.contents();
}

struct WorkerRun {
  bool ok;
  std::string out;
};

WorkerRun run(pr::WorkerStage stage, std::uint64_t limit, const std::string& request) {
  MemoryFile in(request), out;
  auto r = pr::run_stage_worker_with_limit(stage, limit, in.fd(), out.fd());
  return {r.has_value(), out.contents()};
}

}  // namespace

TEST(StageWorkerMode, ImplementationWorkerAnswersWithItsResult) {
  quor_testing::TempWorkspace ws;
  const ec::EngineJobV1 job = pr::testing::implement_job();
  const std::string bytes = job.canonical_json_bytes().value();
  const auto stage = pr::WorkerStage::PhysicalImplementation;
  WorkerRun w = run(stage, 1073741824, frame(stage, bytes, ws.path()));
  ASSERT_TRUE(w.ok);
  auto result = ec::EngineResultV1::read_json(w.out);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->json_bytes(), w.out);  // compact, no line feed
  EXPECT_EQ(result->failure->code, "physical.local_runner.workspace_input");

  const ec::EngineJobV1 past = pr::testing::edited(job, [](auto& j) { j.cancellation.deadline_unix_ms = 1; });
  w = run(stage, 1073741824, frame(stage, past.canonical_json_bytes().value(), ws.path()));
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(ec::EngineResultV1::read_json(w.out)->status, ec::EngineResultStatusV1::Cancelled);

  // The search worker runs its own stage: its inputs are missing here.
  const ec::EngineJobV1 search = pr::testing::search_job();
  w = run(pr::WorkerStage::BoundedRouteSearch, 536870912,
          frame(pr::WorkerStage::BoundedRouteSearch, search.canonical_json_bytes().value(), ws.path()));
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(ec::EngineResultV1::read_json(w.out)->failure->code, "physical.local_runner.bounded_route_search_input");
}

TEST(StageWorkerMode, RefusesAnyRequestAParentWouldNotSend) {
  quor_testing::TempWorkspace ws;
  const ec::EngineJobV1 job = pr::testing::implement_job();
  const std::string bytes = job.canonical_json_bytes().value();
  const auto stage = pr::WorkerStage::PhysicalImplementation;
  std::string spaced = bytes;
  spaced.insert(1, " ");
  struct Case {
    const char* name;
    std::uint64_t limit;
    std::string request;
  };
  const std::vector<Case> cases = {
      {"another stage's magic", 1073741824, frame(pr::WorkerStage::BoundedRouteSearch, bytes, ws.path())},
      {"a byte after part 2", 1073741824, frame(stage, bytes, ws.path()) + "x"},
      {"a job not in canonical form", 1073741824, frame(stage, spaced, ws.path())},
      {"a limit one byte off", 1073741825, frame(stage, bytes, ws.path())},
      {"an empty root", 1073741824, frame(stage, bytes, "")},
      {"a relative root", 1073741824, frame(stage, bytes, "relative")},
      {"a route job", 1073741824,
       frame(stage, pr::testing::search_job(1073741824).canonical_json_bytes().value(), ws.path())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerRun w = run(stage, c.limit, c.request);
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.out, "");
  }
}
