#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_contracts/job.hpp"
#include "engine_contracts/tests/job_fixture.hpp"

namespace ec = quor_engine_contracts;
using ec::testing::probe_job;
using ec::testing::valid_job;

namespace {

struct Case {
  const char* name;
  std::function<void(ec::EngineJobV1&)> edit;
  std::string expected;  // "ok" or the display text
};

void run_cases(const ec::EngineJobV1& base, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ec::EngineJobV1 job = base;
    c.edit(job);
    auto r = job.validate();
    EXPECT_EQ(r ? std::string("ok") : r.error().display(), c.expected);
  }
}

ec::DeviceSelectionV1 backend(std::string id) { return ec::DeviceSelectionV1(std::in_place_index<2>, std::move(id)); }

}  // namespace

TEST(JobValidation, ChecksFieldsInTheFixedOrder) {
  using P = ec::DeviceFallbackPolicyV1;
  using C = ec::DeviceClassV1;
  const std::vector<Case> cases = {
      {"valid", [](auto&) {}, "ok"},
      {"empty schema wins over everything",
       [](auto& j) { j.schema = ""; j.job_id = ""; }, "unsupported job.schema ``"},
      {"schema version digit", [](auto& j) { j.schema = "tessavirn.engine.job.v2"; },
       "unsupported job.schema `tessavirn.engine.job.v2`"},
      {"schema case", [](auto& j) { j.schema = "Tessavirn.engine.job.v1"; },
       "unsupported job.schema `Tessavirn.engine.job.v1`"},
      {"job id of 256", [](auto& j) { j.job_id = std::string(256, 'j'); }, "ok"},
      {"job id of 257", [](auto& j) { j.job_id = std::string(257, 'j'); },
       "invalid job.job_id: exceeds the identifier length limit"},
      {"job id with a space", [](auto& j) { j.job_id = "a b"; },
       "invalid job.job_id: contains unsupported identifier characters"},
      {"job id with U+00E9", [](auto& j) { j.job_id = "\xC3\xA9"; },
       "invalid job.job_id: contains unsupported identifier characters"},
      {"engine id", [](auto& j) { j.operation.engine_id = ""; }, "invalid operation.engine_id: must not be empty"},
      {"operation id", [](auto& j) { j.operation.operation_id = "x y"; },
       "invalid operation.operation_id: contains unsupported identifier characters"},
      {"contract id", [](auto& j) { j.operation.contract_id = ""; },
       "invalid operation.contract_id: must not be empty"},
      {"empty backend id",
       [](auto& j) { j.device_preference.selection = backend(""); },
       "invalid device_preference.selection.value: must not be empty"},
      {"backend id of 300",
       [](auto& j) { j.device_preference.selection = backend(std::string(300, 'b')); },
       "invalid device_preference.selection.value: exceeds the identifier length limit"},
      {"cpu may not fall back", [](auto& j) { j.device_preference.fallback = P::AllowCpuReference; },
       "invalid device_preference.fallback: a CPU request cannot fall back to the CPU reference path"},
      {"portable gpu may fall back",
       [](auto& j) {
         j.device_preference = {C::PortableGpu, P::AllowCpuReference};
         j.resources.device_slots = 1;
       },
       "ok"},
      {"all zero names cpu slots",
       [](auto& j) { j.resources.cpu_slots = 0; j.resources.memory_bytes = 0; j.resources.max_wall_time_ms = 0; },
       "invalid resources.cpu_slots: must be non-zero"},
      {"memory", [](auto& j) { j.resources.memory_bytes = 0; j.resources.max_wall_time_ms = 0; },
       "invalid resources.memory_bytes: must be non-zero"},
      {"wall time", [](auto& j) { j.resources.max_wall_time_ms = 0; },
       "invalid resources.max_wall_time_ms: must be non-zero"},
      {"cpu with a device slot", [](auto& j) { j.resources.device_slots = 1; j.resources.device_memory_bytes = 0; },
       "invalid resources.device_slots: a CPU-only request cannot reserve accelerator resources"},
      {"cpu with a device slot and memory",
       [](auto& j) { j.resources.device_slots = 1; j.resources.device_memory_bytes = 1 << 20; },
       "invalid resources.device_slots: a CPU-only request cannot reserve accelerator resources"},
      {"specialized gpu without slot or memory",
       [](auto& j) { j.device_preference.selection = C::SpecializedGpu; },
       "invalid resources.device_slots: an accelerator class request requires at least one device slot"},
      {"specialized gpu with memory but no slot",
       [](auto& j) { j.device_preference.selection = C::SpecializedGpu; j.resources.device_memory_bytes = 1; },
       "invalid resources.device_memory_bytes: must be zero when no device slot is requested"},
      {"auto without devices", [](auto& j) { j.device_preference.selection = ec::DeviceSelectionAuto{}; }, "ok"},
      {"auto with two slots and memory",
       [](auto& j) {
         j.device_preference.selection = ec::DeviceSelectionAuto{};
         j.resources.device_slots = 2;
         j.resources.device_memory_bytes = 123;
       },
       "ok"},
      {"exact backend without devices", [](auto& j) { j.device_preference.selection = backend("cuda:0"); }, "ok"},
      {"empty inputs", [](auto& j) { j.inputs.clear(); }, "invalid job.inputs: must contain at least one artifact"},
      {"input URI", [](auto& j) { j.inputs[0].uri = "a b"; },
       "invalid job.inputs: artifact URI contains whitespace or control characters"},
      {"cancellation id", [](auto& j) { j.cancellation.cancellation_id = ""; },
       "invalid cancellation.cancellation_id: must not be empty"},
      {"zero deadline", [](auto& j) { j.cancellation.deadline_unix_ms = 0; },
       "invalid cancellation.deadline_unix_ms: must be non-zero when present"},
      {"deadline", [](auto& j) { j.cancellation.deadline_unix_ms = 1; }, "ok"},
  };
  run_cases(valid_job(), cases);
}

TEST(JobValidation, OnlyTheExactCapabilityProbeMayOmitInputs) {
  const std::string none = "invalid job.inputs: must contain at least one artifact";
  const std::vector<Case> cases = {
      {"probe", [](auto&) {}, "ok"},
      {"probe with an input", [](auto& j) { j.inputs = valid_job().inputs; }, "ok"},
      {"probe with a bad input", [](auto& j) { j.inputs = valid_job().inputs; j.inputs[0].role = ""; },
       "invalid artifact.role: must not be empty"},
      {"with a deadline", [](auto& j) { j.cancellation.deadline_unix_ms = 5; }, none},
      {"placed locally", [](auto& j) { j.execution_placement = ec::ExecutionPlacementV1::Local; }, none},
      {"30001 ms", [](auto& j) { j.resources.max_wall_time_ms = 30001; }, none},
      {"two cpu slots", [](auto& j) { j.resources.cpu_slots = 2; }, none},
      {"other memory", [](auto& j) { j.resources.memory_bytes = 536870913; }, none},
      {"auto selection", [](auto& j) { j.device_preference.selection = ec::DeviceSelectionAuto{}; }, none},
      {"other engine", [](auto& j) { j.operation.engine_id = "rtl-engine2"; }, none},
      {"other operation", [](auto& j) { j.operation.operation_id = "simulate-v2"; }, none},
      {"other contract", [](auto& j) { j.operation.contract_id = "tessavirn.rtl.simulation-capabilities.v1"; }, none},
  };
  run_cases(probe_job(), cases);
}
