#pragma once
#include <string>

#include "engine_contracts/job.hpp"
#include "engine_contracts/result.hpp"
#include "engine_contracts/result.hpp"

namespace quor_engine_contracts::testing {

// A small valid local job with one input.
inline EngineJobV1 valid_job() {
  EngineJobV1 job;
  job.schema = std::string(kEngineJobSchema);
  job.job_id = "job-1";
  job.operation = {"physical", "implement", "tessavirn.physical.implementation.v1"};
  job.execution_placement = ExecutionPlacementV1::Local;
  job.device_preference = {DeviceClassV1::Cpu, DeviceFallbackPolicyV1::Deny};
  job.resources = {1, 1073741824, 0, 0, 60000};
  job.inputs = {{"netlist", "logic-netlist", "logic-netlist-2", "workspace://inputs/netlist.json",
                 std::string(64, '0')}};
  job.cancellation = {"cancel-1", std::nullopt};
  return job;
}

// The RTL engine's simulation capability probe, without inputs.
inline EngineJobV1 probe_job() {
  EngineJobV1 job = valid_job();
  job.operation = {"rtl-engine", "simulate-v2-capabilities", "tessavirn.rtl.simulation-capabilities.v2"};
  job.execution_placement = ExecutionPlacementV1::Cloud;
  job.resources = {1, 536870912, 0, 0, 30000};
  job.inputs.clear();
  return job;
}

}  // namespace quor_engine_contracts::testing

namespace quor_engine_contracts::testing {

// A succeeded result bound to `job`.
inline EngineResultV1 result_for(const EngineJobV1& job) {
  EngineResultV1 r;
  r.schema = std::string(kEngineResultSchema);
  r.job_id = job.job_id;
  r.status = EngineResultStatusV1::Succeeded;
  r.outputs = {{"layout", "layout", "layout-ir-0", "workspace://outputs/x/y/layout.json", std::string(64, '1')}};
  r.cancellation = {job.cancellation.cancellation_id, EngineCancellationStateV1::NotRequested};
  r.provenance.runner_build_id = "runner-0.1.0";
  r.provenance.engine_build_id = "engine-0.1.0";
  r.provenance.resolved_placement = job.execution_placement;
  r.provenance.resolved_device_class = DeviceClassV1::Cpu;
  r.provenance.backend_id = "cpu-reference";
  r.provenance.device_fingerprint = "host";
  r.provenance.runtime_fingerprint = "linux";
  r.provenance.numeric_policy_id = "exact";
  r.provenance.job_sha256 = job.content_sha256().value();
  return r;
}

}  // namespace quor_engine_contracts::testing
