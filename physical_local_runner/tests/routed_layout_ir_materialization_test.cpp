// The routed layout IR materialisation stage through `execute`: the results
// of jobs that cannot be materialised, each with its exact code.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/hash/sha256.hpp"
#include "base/testing/testing.hpp"
#include "engine_contracts/result.hpp"
#include "physical_local_runner/tests/job_fixtures.hpp"

namespace ec = quor_engine_contracts;
namespace pr = quor_physical_local_runner;
using pr::testing::edited;

namespace {

quor_testing::ProgramRun execute(const std::string& root, const ec::EngineJobV1& job) {
  return quor_testing::run_path(QUOR_TEST_BIN_DIR + "/quor-physical-runner", {"execute", "--workspace-root", root},
                                job.canonical_json_bytes().value());
}

const char* const kInputFiles[] = {"l.json", "p.json", "g.json", "t.json", "s.json", "c.json"};

void write_inputs(const quor_testing::TempWorkspace& ws, std::size_t size) {
  for (const char* name : kInputFiles) ws.write(std::string("inputs/") + name, std::string(size, '{'));
}

bool has_outputs(const quor_testing::TempWorkspace& ws) {
  struct stat st {};
  return ::stat(ws.file("outputs").c_str(), &st) == 0;
}

}  // namespace

TEST(RoutedLayoutIrMaterialization, BadJobsGiveTheirExactResults) {
  const std::string prefix = "physical.local_runner.routed_layout_ir.";
  struct Case {
    const char* name;
    ec::EngineJobV1 job;
    std::function<void(const quor_testing::TempWorkspace&)> prepare;
    ec::EngineResultStatusV1 status;
    std::string code;  // empty for cancelled
  };
  const auto none = [](const quor_testing::TempWorkspace&) {};
  const std::vector<Case> cases = {
      {"a passed deadline, inputs never read",
       edited(pr::testing::materialization_job(), [](auto& j) { j.cancellation.deadline_unix_ms = 1; }), none,
       ec::EngineResultStatusV1::Cancelled, ""},
      {"missing inputs", pr::testing::materialization_job(), none, ec::EngineResultStatusV1::Failed, "limit"},
      {"an input one byte above 4 MiB", pr::testing::materialization_job(),
       [](const auto& ws) {
         write_inputs(ws, 16);
         ws.write("inputs/g.json", std::string(4194305, ' '));
       },
       ec::EngineResultStatusV1::Failed, "limit"},
      {"six inputs of 3 MiB exceed 16 MiB together", pr::testing::materialization_job(),
       [](const auto& ws) { write_inputs(ws, 3145728); }, ec::EngineResultStatusV1::Failed, "limit"},
      {"inputs that do not match their digests", pr::testing::materialization_job(),
       [](const auto& ws) { write_inputs(ws, 16); }, ec::EngineResultStatusV1::Failed, "invalid_contract"},
      {"inputs matching their digests that are not documents",
       edited(pr::testing::materialization_job(),
              [](auto& j) {
                for (auto& input : j.inputs) input.sha256 = quor_base::hash::sha256_hex(std::string(16, '{'));
              }),
       [](const auto& ws) { write_inputs(ws, 16); }, ec::EngineResultStatusV1::Failed, "invalid_contract"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quor_testing::TempWorkspace ws;
    c.prepare(ws);
    const auto run = execute(ws.path(), c.job);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    auto r = ec::EngineResultV1::read_json(run.out);
    ASSERT_TRUE(r) << run.out;
    EXPECT_EQ(r->json_bytes() + "\n", run.out);
    EXPECT_TRUE(r->validate_against(c.job));
    EXPECT_EQ(r->status, c.status);
    EXPECT_TRUE(r->outputs.empty());
    EXPECT_EQ(r->job_id, c.job.job_id);
    EXPECT_EQ(r->cancellation.cancellation_id, "cancel-1");
    EXPECT_EQ(r->provenance.job_sha256, c.job.content_sha256().value());
    EXPECT_EQ(r->provenance.engine_build_id, "physical-routed-layout-ir-materialization-0.1.0-source-unqualified");
    EXPECT_EQ(r->provenance.numeric_policy_id,
              "physical-zero-overflow-single-layer-centerline-to-layout-ir-exact.v0");
    if (c.code.empty()) {
      EXPECT_EQ(r->cancellation.state, ec::EngineCancellationStateV1::Acknowledged);
      EXPECT_FALSE(r->failure.has_value());
      EXPECT_EQ(r->provenance.runtime_fingerprint, "linux-in-process-routed-layout-ir-cancelled");
    } else {
      EXPECT_EQ(r->cancellation.state, ec::EngineCancellationStateV1::NotRequested);
      ASSERT_TRUE(r->failure.has_value());
      EXPECT_EQ(r->failure->code, prefix + c.code);
      EXPECT_EQ(r->failure->message, "local routed LayoutIR materialization failed within the requested boundary");
      EXPECT_FALSE(r->failure->retryable);
      EXPECT_EQ(r->provenance.runtime_fingerprint, "linux-in-process-routed-layout-ir-failed");
    }
    EXPECT_FALSE(has_outputs(ws));
  }
}
