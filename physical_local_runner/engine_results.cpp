#include "physical_local_runner/engine_results.hpp"

#include "physical_local_runner/implementation_job.hpp"

namespace quor_physical_local_runner {

namespace ec = quor_engine_contracts;

namespace {

std::string cat(std::string_view a, std::string_view b) {
  std::string s(a);
  s.append(b);
  return s;
}

ec::EngineResultV1 base_result(const ec::EngineJobV1& job, ec::EngineResultStatusV1 status,
                               ec::EngineCancellationStateV1 state, RunProgress progress) {
  ec::EngineResultV1 r = job_result(job, status, state);
  r.provenance = provenance(job, progress);
  return r;
}

}  // namespace

ec::EngineResultV1 job_result(const ec::EngineJobV1& job, ec::EngineResultStatusV1 status,
                              ec::EngineCancellationStateV1 state) {
  ec::EngineResultV1 r;
  r.schema = std::string(ec::kEngineResultSchema);
  r.job_id = job.job_id;
  r.status = status;
  r.cancellation = {job.cancellation.cancellation_id, state};
  return r;
}

std::string job_sha256_or_zero(const ec::EngineJobV1& job) {
  auto sha = job.content_sha256();
  return sha ? std::move(*sha) : std::string(64, '0');
}

std::string output_uri(std::string_view job_sha256, std::string_view set_sha256, std::string_view file_name) {
  std::string uri = "workspace://outputs/";
  uri.append(job_sha256);
  uri.push_back('/');
  uri.append(set_sha256);
  uri.push_back('/');
  uri.append(file_name);
  return uri;
}

ec::EngineExecutionProvenanceV1 provenance(const ec::EngineJobV1& job, RunProgress progress) {
  const RunKindRow& kind = run_kind_row(local_run_kind(job.inputs));
  std::string_view tail = kind.stage_name;
  if (tail.starts_with("physical-")) tail.remove_prefix(std::string_view("physical-").size());
  ec::EngineExecutionProvenanceV1 p;
  p.runner_build_id = std::string(kRunnerBuildId);
  p.engine_build_id = cat(kind.stage_name, kBuildSuffix);
  p.resolved_placement = ec::ExecutionPlacementV1::Local;
  p.resolved_device_class = ec::DeviceClassV1::Cpu;
  switch (progress) {
    case RunProgress::NotStarted:
      p.backend_id = cat(kind.stage_name, "-not-started");
      p.device_fingerprint = "device-not-observed";
      p.runtime_fingerprint = "physical-local-execution-not-started";
      break;
    case RunProgress::Attempted:
      p.backend_id = cat(kind.stage_name, "-attempted");
      p.device_fingerprint = "host-cpu-unfingerprinted";
      p.runtime_fingerprint = cat(cat("linux-in-process-", tail), "-attempted");
      break;
    case RunProgress::Completed:
      p.backend_id = std::string(kind.stage_name);
      p.device_fingerprint = "host-cpu-unfingerprinted";
      p.runtime_fingerprint = "linux-in-process-immutable-output-set-v0";
      break;
  }
  p.numeric_policy_id = std::string(kind.numeric_policy_id);
  p.job_sha256 = job_sha256_or_zero(job);
  return p;
}

ec::EngineResultV1 failed_result(const ec::EngineJobV1& job, std::string_view code, RunProgress progress) {
  ec::EngineResultV1 r = base_result(job, ec::EngineResultStatusV1::Failed,
                                     ec::EngineCancellationStateV1::NotRequested, progress);
  const RunKindRow& kind = run_kind_row(local_run_kind(job.inputs));
  r.failure = ec::EngineFailureV1{std::string(code), std::string(kind.failure_message), false};
  return r;
}

ec::EngineResultV1 cancelled_result(const ec::EngineJobV1& job, RunProgress progress) {
  return base_result(job, ec::EngineResultStatusV1::Cancelled, ec::EngineCancellationStateV1::Acknowledged,
                     progress);
}

ec::EngineResultV1 succeeded_result(const ec::EngineJobV1& job, ValidatedOutputSet set) {
  ec::EngineResultV1 r = base_result(job, ec::EngineResultStatusV1::Succeeded,
                                     ec::EngineCancellationStateV1::NotRequested, RunProgress::Completed);
  auto ref = [&](const quor_physical_runner_bridge::PhysicalBridgeOutputV0& out, std::string_view file) {
    r.outputs.push_back({std::string(out.artifact_id), std::string(out.role), std::string(out.artifact_schema),
                         output_uri(set.job_sha256, set.set_sha256, file), out.sha256});
  };
  ref(set.layout, "layout-ir.json");
  r.outputs.push_back({"physical-run-envelope", "run_evidence", "physical-run-envelope.v0",
                       output_uri(set.job_sha256, set.set_sha256, "physical-run-envelope.json"),
                       set.envelope_sha256});
  if (set.pin_access) ref(*set.pin_access, "placed-standard-cell-pin-access.json");
  if (set.pin_track) ref(*set.pin_track, "placed-standard-cell-pin-track-access-qualification.json");
  return r;
}

}  // namespace quor_physical_local_runner
