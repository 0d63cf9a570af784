#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_contracts/result.hpp"
#include "engine_contracts/tests/job_fixture.hpp"

namespace ec = quor_engine_contracts;
using ec::testing::result_for;
using ec::testing::valid_job;
using Status = ec::EngineResultStatusV1;
using State = ec::EngineCancellationStateV1;
using C = ec::DeviceClassV1;
using P = ec::DeviceFallbackPolicyV1;

namespace {

const ec::EngineFailureV1 kFailure{"physical.local_runner.output_write", "could not write", false};

struct Case {
  const char* name;
  std::function<void(ec::EngineResultV1&)> edit;
  std::string expected;
};

std::string outcome(const ec::ContractCheck& r) { return r ? std::string("ok") : r.error().display(); }

}  // namespace

TEST(ResultValidation, ChecksFieldsAndStatesInTheFixedOrder) {
  const std::vector<Case> cases = {
      {"valid", [](auto&) {}, "ok"},
      {"schema", [](auto& r) { r.schema = ""; r.job_id = ""; }, "unsupported result.schema ``"},
      {"job id", [](auto& r) { r.job_id = ""; }, "invalid result.job_id: must not be empty"},
      {"outputs", [](auto& r) { r.outputs.push_back(r.outputs[0]); }, "duplicate artifact id `layout`"},
      {"output URI names the list", [](auto& r) { r.outputs[0].uri = ""; },
       "invalid result.outputs: artifact URI must not be empty"},
      {"cancellation id", [](auto& r) { r.cancellation.cancellation_id = "a b"; },
       "invalid cancellation_outcome.cancellation_id: contains unsupported identifier characters"},
      {"runner build", [](auto& r) { r.provenance.runner_build_id = ""; },
       "invalid provenance.runner_build_id: must not be empty"},
      {"numeric policy after backend",
       [](auto& r) { r.provenance.numeric_policy_id = ""; r.provenance.backend_id = " "; },
       "invalid provenance.backend_id: contains unsupported identifier characters"},
      {"upper-case job digest", [](auto& r) { r.provenance.job_sha256 = std::string(64, 'A'); },
       "invalid provenance.job_sha256: must be a lowercase SHA-256 digest"},
      {"63-character job digest", [](auto& r) { r.provenance.job_sha256.pop_back(); },
       "invalid provenance.job_sha256: must be a lowercase SHA-256 digest"},
      {"empty fallback reason", [](auto& r) { r.provenance.fallback_reason = ""; },
       "invalid provenance.fallback_reason: must not be empty"},
      {"4097-byte fallback reason", [](auto& r) { r.provenance.fallback_reason = std::string(4097, 'r'); },
       "invalid provenance.fallback_reason: exceeds the text length limit"},
      {"succeeded with failure and no outputs",
       [](auto& r) { r.failure = kFailure; r.outputs.clear(); },
       "invalid result state: a successful result cannot carry failure"},
      {"succeeded without outputs", [](auto& r) { r.outputs.clear(); },
       "invalid result state: a successful result requires an output"},
      {"succeeded while requested", [](auto& r) { r.cancellation.state = State::Requested; }, "ok"},
      {"failed and acknowledged",
       [](auto& r) { r.status = Status::Failed; r.cancellation.state = State::Acknowledged; },
       "invalid result state: an acknowledged cancellation must end as cancelled"},
      {"failed without failure", [](auto& r) { r.status = Status::Failed; },
       "invalid result state: a failed result requires failure"},
      {"failed with outputs", [](auto& r) { r.status = Status::Failed; r.failure = kFailure; }, "ok"},
      {"failed with an empty message",
       [](auto& r) { r.status = Status::Failed; r.failure = kFailure; r.failure->message = ""; },
       "invalid failure.message: must not be empty"},
      {"failed with a bad code",
       [](auto& r) { r.status = Status::Failed; r.failure = kFailure; r.failure->code = ""; },
       "invalid failure.code: must not be empty"},
      {"failure message with a tab",
       [](auto& r) { r.status = Status::Failed; r.failure = kFailure; r.failure->message = "a\tb"; },
       "invalid failure.message: contains control characters"},
      {"cancelled while requested", [](auto& r) { r.status = Status::Cancelled; r.cancellation.state = State::Requested; },
       "invalid result state: a cancelled result requires acknowledged cancellation"},
      {"cancelled with failure",
       [](auto& r) { r.status = Status::Cancelled; r.cancellation.state = State::Requested; r.failure = kFailure; },
       "invalid result state: a cancelled result cannot carry failure"},
      {"cancelled and acknowledged without outputs",
       [](auto& r) { r.status = Status::Cancelled; r.cancellation.state = State::Acknowledged; r.outputs.clear(); },
       "ok"},
  };
  const ec::EngineResultV1 base = result_for(valid_job());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ec::EngineResultV1 r = base;
    c.edit(r);
    EXPECT_EQ(outcome(r.validate()), c.expected);
  }
}

TEST(ResultValidation, BindsTheResultToItsJob) {
  struct JobCase {
    const char* name;
    std::function<void(ec::EngineJobV1&)> edit_job;  // applied after the result was made
    std::function<void(ec::EngineResultV1&)> edit_result;
    std::string expected;
  };
  auto none_j = [](ec::EngineJobV1&) {};
  auto none_r = [](ec::EngineResultV1&) {};
  const std::vector<JobCase> cases = {
      {"bound", none_j, none_r, "ok"},
      {"invalid job wins over an invalid result", [](auto& j) { j.job_id = ""; },
       [](auto& r) { r.schema = "x"; }, "invalid job.job_id: must not be empty"},
      {"job id", none_j, [](auto& r) { r.job_id = "other"; }, "result job id does not match the job"},
      {"cancellation id", none_j, [](auto& r) { r.cancellation.cancellation_id = "other"; },
       "result cancellation id does not match the job"},
      {"placement", none_j, [](auto& r) { r.provenance.resolved_placement = ec::ExecutionPlacementV1::Cloud; },
       "resolved placement does not match the requested placement"},
      {"job changed elsewhere", [](auto& j) { j.resources.memory_bytes += 1; }, none_r,
       "result provenance does not bind the submitted job"},
  };
  for (const JobCase& c : cases) {
    SCOPED_TRACE(c.name);
    ec::EngineJobV1 job = valid_job();
    ec::EngineResultV1 r = result_for(job);
    c.edit_job(job);
    c.edit_result(r);
    EXPECT_EQ(outcome(r.validate_against(job)), c.expected);
  }
}

TEST(ResultValidation, AcceptsOnlyAuthorizedDeviceFallbacks) {
  struct DeviceCase {
    const char* name;
    ec::DeviceSelectionV1 selection;
    P policy;
    std::uint16_t device_slots;
    C resolved;
    std::string backend;
    std::optional<std::string> reason;
    std::string expected;
  };
  const std::string mismatch = "invalid device fallback: fallback provenance is present without a selection mismatch";
  const ec::DeviceSelectionV1 auto_sel = ec::DeviceSelectionAuto{};
  const ec::DeviceSelectionV1 gpu = C::PortableGpu;
  const ec::DeviceSelectionV1 exact(std::in_place_index<2>, "cuda:0");
  const std::vector<DeviceCase> cases = {
      {"auto with a reason", auto_sel, P::Deny, 0, C::Cpu, "cpu", "slow", mismatch},
      {"auto resolved to an accelerator without a slot", auto_sel, P::Deny, 0, C::SpecializedGpu, "x",
       std::nullopt, "invalid resources.device_slots: the resolved accelerator requires a reserved device slot"},
      {"auto resolved to an accelerator with a slot", auto_sel, P::Deny, 1, C::SpecializedGpu, "x", std::nullopt,
       "ok"},
      {"gpu to cpu, allowed with a reason", gpu, P::AllowCpuReference, 1, C::Cpu, "cpu", "no device", "ok"},
      {"gpu to cpu, allowed without a reason", gpu, P::AllowCpuReference, 1, C::Cpu, "cpu", std::nullopt,
       "invalid device fallback: fallback provenance requires a reason"},
      {"gpu to cpu, denied with a reason", gpu, P::Deny, 1, C::Cpu, "cpu", "no device",
       "device fallback was not authorized"},
      {"gpu to cpu, denied without a reason", gpu, P::Deny, 1, C::Cpu, "cpu", std::nullopt,
       "device fallback was not authorized"},
      {"gpu to another accelerator", gpu, P::AllowCpuReference, 1, C::SpecializedGpu, "x", "r",
       "invalid device fallback: v1 permits fallback only to the CPU reference class"},
      {"gpu as asked with a reason", gpu, P::AllowCpuReference, 1, C::PortableGpu, "x", "r", mismatch},
      {"exact backend matched, any class", exact, P::Deny, 1, C::SpecializedGpu, "cuda:0", std::nullopt, "ok"},
      {"exact backend matched needs a slot", exact, P::Deny, 0, C::SpecializedGpu, "cuda:0", std::nullopt,
       "invalid resources.device_slots: the resolved accelerator requires a reserved device slot"},
      {"exact backend missed", exact, P::Deny, 1, C::Cpu, "cpu", std::nullopt, "device fallback was not authorized"},
  };
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.name);
    ec::EngineJobV1 job = valid_job();
    job.device_preference = {c.selection, c.policy};
    job.resources.device_slots = c.device_slots;
    ec::EngineResultV1 r = result_for(job);
    r.provenance.resolved_device_class = c.resolved;
    r.provenance.backend_id = c.backend;
    r.provenance.fallback_reason = c.reason;
    EXPECT_EQ(outcome(r.validate_against(job)), c.expected);
  }
}
