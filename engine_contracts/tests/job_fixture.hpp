#pragma once
#include <string>

#include "engine_contracts/job.hpp"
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
