#include "physical_local_runner/implementation_run.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/hash/sha256.hpp"
#include "base/testing/testing.hpp"
#include "physical_local_runner/tests/job_fixtures.hpp"

namespace ec = quor_engine_contracts;
namespace pr = quor_physical_local_runner;
namespace br = quor_physical_runner_bridge;
using pr::RunProgress;
using pr::testing::edited;
using pr::testing::implement_job;
using quor_base::hash::sha256_hex;

namespace {

void write_inputs(const quor_testing::TempWorkspace& ws) {
  for (auto role : pr::kImplementationRoles) ws.write("inputs/" + std::string(role) + ".json", "{}");
}

br::PhysicalBridgeOutputV0 layout_output(std::string bytes = R"({"layout":1})") {
  std::string sha = sha256_hex(bytes);
  return {std::move(bytes), std::move(sha), "physical-layout-ir", "layout_ir", "layout-ir-0",
          "physical-fixed-floorplan-exact.v0"};
}

// Stand-ins for the parts that other libraries provide.
std::optional<std::vector<br::PhysicalBridgeOutputV0>> good_stage(const ec::EngineJobV1&,
                                                                  const pr::ResolvedPhysicalInputs&) {
  return std::vector<br::PhysicalBridgeOutputV0>{layout_output()};
}
std::optional<std::vector<br::PhysicalBridgeOutputV0>> other_stage(const ec::EngineJobV1&,
                                                                   const pr::ResolvedPhysicalInputs&) {
  return std::vector<br::PhysicalBridgeOutputV0>{layout_output(R"({"layout":2})")};
}
std::optional<std::vector<br::PhysicalBridgeOutputV0>> slow_stage(const ec::EngineJobV1& job,
                                                                  const pr::ResolvedPhysicalInputs& in) {
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return good_stage(job, in);
}
bool checks_pass(const ec::EngineJobV1&, pr::PhysicalLocalRunKind, const pr::ResolvedPhysicalInputs&,
                 const pr::StageOutputs&) {
  return true;
}
std::optional<quor_base::Bytes> envelope(const ec::EngineJobV1&, pr::PhysicalLocalRunKind,
                                         const pr::ResolvedPhysicalInputs&, const pr::StageOutputs&,
                                         std::string_view job_sha256) {
  return R"({"envelope":")" + std::string(job_sha256) + R"("})";
}

pr::ImplementationRunParts parts(pr::ImplementationRunParts::Stage stage) {
  pr::ImplementationRunParts p;
  p.stages[0] = stage;
  p.check_documents = &checks_pass;
  p.run_envelope = &envelope;
  return p;
}

}  // namespace

TEST(EngineResults, ProvenanceFollowsTheRunKindAndProgress) {
  const ec::EngineJobV1 job = implement_job();
  const ec::EngineResultV1 cancelled = pr::cancelled_result(job, RunProgress::NotStarted);
  EXPECT_EQ(cancelled.status, ec::EngineResultStatusV1::Cancelled);
  EXPECT_FALSE(cancelled.failure.has_value());
  EXPECT_EQ(cancelled.cancellation.state, ec::EngineCancellationStateV1::Acknowledged);
  EXPECT_EQ(cancelled.provenance.backend_id, "physical-fixed-floorplan-not-started");
  EXPECT_EQ(cancelled.provenance.device_fingerprint, "device-not-observed");
  EXPECT_EQ(cancelled.provenance.runtime_fingerprint, "physical-local-execution-not-started");
  EXPECT_TRUE(cancelled.validate_against(job));

  const ec::EngineJobV1 pin = edited(implement_job(), [](auto& j) {
    j.inputs[2].artifact_schema = "physical-synthetic-io-pad-placement-constraints.v0";
    j.inputs[3].artifact_schema = "physical-synthetic-standard-cell-pin-access-library.v0";
    j.inputs[4].artifact_schema = "physical-synthetic-routing-layer-process-target.v0";
  });
  const ec::EngineResultV1 late = pr::failed_result(pin, "physical.local_runner.max_wall_time", RunProgress::Completed);
  EXPECT_EQ(late.failure->message,
            "local Physical placed standard-cell pin/access projection failed within the requested boundary");
  EXPECT_FALSE(late.failure->retryable);
  EXPECT_EQ(late.provenance.backend_id, "physical-synthetic-standard-cell-pin-access-projection");
  EXPECT_EQ(late.provenance.runtime_fingerprint, "linux-in-process-immutable-output-set-v0");
  EXPECT_EQ(late.provenance.engine_build_id,
            "physical-synthetic-standard-cell-pin-access-projection-0.1.0-source-unqualified");
  EXPECT_EQ(late.provenance.numeric_policy_id, "physical-synthetic-standard-cell-pin-access-projection-exact.v0");

  const ec::EngineResultV1 attempted = pr::failed_result(job, "x", RunProgress::Attempted);
  EXPECT_EQ(attempted.provenance.runtime_fingerprint, "linux-in-process-fixed-floorplan-attempted");
  EXPECT_EQ(attempted.provenance.job_sha256, job.content_sha256().value());
  EXPECT_EQ(attempted.provenance.runner_build_id, "physical-local-runner-0.1.0-source-unqualified");
}

TEST(ImplementationRun, InputsAreReadUnderTheirLimits) {
  quor_testing::TempWorkspace ws;
  const ec::EngineJobV1 job = implement_job();
  auto r = pr::execute_admitted_job_with(job, ws.path(), parts(&good_stage));
  EXPECT_EQ(r.failure->code, "physical.local_runner.workspace_input");
  EXPECT_EQ(r.provenance.backend_id, "physical-fixed-floorplan-not-started");
  write_inputs(ws);
  ws.write("inputs/physical_request.json", std::string(65537, ' '));
  r = pr::execute_admitted_job_with(job, ws.path(), parts(&good_stage));
  EXPECT_EQ(r.failure->code, "physical.local_runner.workspace_input");
  ws.write("inputs/physical_request.json", std::string(65536, ' '));
  r = pr::execute_admitted_job_with(job, ws.path(), parts(&good_stage));
  EXPECT_EQ(r.status, ec::EngineResultStatusV1::Succeeded);
}

TEST(ImplementationRun, CancelsBeforeReadingWhenTheDeadlinePassed) {
  quor_testing::TempWorkspace ws;
  const ec::EngineJobV1 past = edited(implement_job(), [](auto& j) { j.cancellation.deadline_unix_ms = 1; });
  auto r = pr::execute_admitted_job_with(past, ws.path(), parts(&good_stage));
  EXPECT_EQ(r.status, ec::EngineResultStatusV1::Cancelled);
  EXPECT_EQ(r.provenance.backend_id, "physical-fixed-floorplan-not-started");
  EXPECT_TRUE(r.validate_against(past));
  write_inputs(ws);
  const ec::EngineJobV1 future =
      edited(implement_job(), [](auto& j) { j.cancellation.deadline_unix_ms = 32503680000000; });
  EXPECT_EQ(pr::execute_admitted_job_with(future, ws.path(), parts(&good_stage)).status,
            ec::EngineResultStatusV1::Succeeded);
}

TEST(ImplementationRun, AMissingOrFailingStepFailsWithTheKindsCode) {
  quor_testing::TempWorkspace ws;
  write_inputs(ws);
  const ec::EngineJobV1 job = implement_job();
  auto code_of = [&](const pr::ImplementationRunParts& p) {
    auto r = pr::execute_admitted_job_with(job, ws.path(), p);
    EXPECT_EQ(r.provenance.backend_id, "physical-fixed-floorplan-attempted");
    EXPECT_TRUE(r.validate_against(job));
    return r.failure ? r.failure->code : std::string("none");
  };
  EXPECT_EQ(code_of(pr::implementation_run_parts()), "physical.local_runner.fixed_floorplan");
  EXPECT_EQ(code_of(parts(nullptr)), "physical.local_runner.fixed_floorplan");
  auto bad_digest = parts([](const ec::EngineJobV1&, const pr::ResolvedPhysicalInputs&)
                              -> std::optional<std::vector<br::PhysicalBridgeOutputV0>> {
    auto out = layout_output();
    out.sha256 = std::string(64, '0');
    return std::vector<br::PhysicalBridgeOutputV0>{out};
  });
  EXPECT_EQ(code_of(bad_digest), "physical.local_runner.fixed_floorplan");
  auto extra_pin_access = parts([](const ec::EngineJobV1&, const pr::ResolvedPhysicalInputs&)
                                    -> std::optional<std::vector<br::PhysicalBridgeOutputV0>> {
    auto pin = layout_output(R"({"pins":1})");
    pin.artifact_id = "physical-placed-standard-cell-pin-access";
    pin.role = "placed_pin_access";
    pin.artifact_schema = "physical-synthetic-placed-standard-cell-pin-access.v0";
    pin.numeric_policy_id = "physical-synthetic-standard-cell-pin-access-projection-exact.v0";
    return std::vector<br::PhysicalBridgeOutputV0>{layout_output(), pin};
  });
  EXPECT_EQ(code_of(extra_pin_access), "physical.local_runner.fixed_floorplan");
  auto no_checks = parts(&good_stage);
  no_checks.check_documents = nullptr;
  EXPECT_EQ(code_of(no_checks), "physical.local_runner.fixed_floorplan");
}

TEST(ImplementationRun, CommitsTheSetAndAnswersWithItsOutputs) {
  quor_testing::TempWorkspace ws;
  write_inputs(ws);
  const ec::EngineJobV1 job = implement_job();
  const std::string job_sha = job.content_sha256().value();
  auto r = pr::execute_admitted_job_with(job, ws.path(), parts(&good_stage));
  ASSERT_EQ(r.status, ec::EngineResultStatusV1::Succeeded);
  EXPECT_TRUE(r.validate_against(job));
  ASSERT_EQ(r.outputs.size(), 2u);
  const std::string envelope_bytes = R"({"envelope":")" + job_sha + R"("})";
  const std::string manifest =
      R"({"schema":"tessavirn.physical.local-output-set.v0","job_sha256":")" + job_sha +
      R"(","operation_contract_id":"physical-implementation-request.v0",)"
      R"("numeric_policy_id":"physical-fixed-floorplan-exact.v0","runner_version":"0.1.0-source-unqualified",)"
      R"("outputs":[{"artifact_id":"physical-layout-ir","role":"layout_ir","artifact_schema":"layout-ir-0","sha256":")" +
      sha256_hex(R"({"layout":1})") +
      R"(","size_bytes":12,"file_name":"layout-ir.json"},{"artifact_id":"physical-run-envelope",)"
      R"("role":"run_evidence","artifact_schema":"physical-run-envelope.v0","sha256":")" +
      sha256_hex(envelope_bytes) + R"(","size_bytes":)" + std::to_string(envelope_bytes.size()) +
      R"(,"file_name":"physical-run-envelope.json"}]})";
  const std::string set = sha256_hex(manifest);
  const std::string dir = "outputs/" + job_sha + "/" + set + "/";
  EXPECT_EQ(ws.read(dir + ".tessavirn-output-set.json"), manifest);
  EXPECT_EQ(ws.read(dir + "layout-ir.json"), R"({"layout":1})");
  EXPECT_EQ(ws.read(dir + "physical-run-envelope.json"), envelope_bytes);
  EXPECT_EQ(r.outputs[0].uri, "workspace://" + dir + "layout-ir.json");
  EXPECT_EQ(r.outputs[1].artifact_id, "physical-run-envelope");
  EXPECT_EQ(r.outputs[1].sha256, sha256_hex(envelope_bytes));
  EXPECT_EQ(r.provenance.backend_id, "physical-fixed-floorplan");

  // The same run again finds the identical set.
  EXPECT_EQ(pr::execute_admitted_job_with(job, ws.path(), parts(&good_stage)), r);
  // Another layout gives another set: a second set of the same job.
  EXPECT_EQ(pr::execute_admitted_job_with(job, ws.path(), parts(&other_stage)).status,
            ec::EngineResultStatusV1::Succeeded);
}

TEST(ImplementationRun, TheWallTimeIsCheckedBeforeTheCommit) {
  quor_testing::TempWorkspace ws;
  write_inputs(ws);
  const ec::EngineJobV1 job = edited(implement_job(), [](auto& j) { j.resources.max_wall_time_ms = 1; });
  auto r = pr::execute_admitted_job_with(job, ws.path(), parts(&slow_stage));
  EXPECT_EQ(r.failure->code, "physical.local_runner.max_wall_time");
  EXPECT_EQ(r.provenance.runtime_fingerprint, "linux-in-process-immutable-output-set-v0");
  struct stat st {};
  EXPECT_NE(::stat(ws.file("outputs").c_str(), &st), 0);
}

TEST(ImplementationRun, AnUnwritableWorkspaceIsAnOutputWriteFailure) {
  quor_testing::TempWorkspace ws;
  write_inputs(ws);
  ws.write("outputs", "not a directory");
  auto r = pr::execute_admitted_job_with(implement_job(), ws.path(), parts(&good_stage));
  EXPECT_EQ(r.failure->code, "physical.local_runner.output_write");
}
