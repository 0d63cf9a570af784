#include "physical_local_runner/implementation_run.hpp"

#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "base/num/checked.hpp"
#include "local_runner/runtime/output_set.hpp"
#include "local_runner/runtime/workspace_input.hpp"

namespace quor_physical_local_runner {

namespace ec = quor_engine_contracts;
namespace rt = quor_local_runner::runtime;

namespace {

struct OutputIdentity {
  std::string_view artifact_id;
  std::string_view role;
  std::string_view schema;
  std::string_view file_name;
};

constexpr OutputIdentity kLayout{"physical-layout-ir", "layout_ir", "layout-ir-0", "layout-ir.json"};
constexpr OutputIdentity kEnvelope{"physical-run-envelope", "run_evidence", "physical-run-envelope.v0",
                                   "physical-run-envelope.json"};
constexpr OutputIdentity kPinAccess{"physical-placed-standard-cell-pin-access", "placed_pin_access",
                                    "physical-synthetic-placed-standard-cell-pin-access.v0",
                                    "placed-standard-cell-pin-access.json"};
constexpr OutputIdentity kPinTrack{"physical-placed-standard-cell-pin-track-access-qualification",
                                   "pin_track_access_qualification",
                                   "physical-synthetic-placed-standard-cell-pin-track-access-qualification.v0",
                                   "placed-standard-cell-pin-track-access-qualification.json"};
constexpr std::string_view kIoPadPolicy = "physical-synthetic-io-pad-placement-exact.v0";
constexpr std::string_view kPinAccessPolicy = "physical-synthetic-standard-cell-pin-access-projection-exact.v0";
constexpr std::string_view kPinTrackPolicy = "physical-synthetic-standard-cell-pin-track-access-qualification-exact.v0";

bool matches(const PhysicalBridgeOutputV0& out, const OutputIdentity& id, std::string_view policy) {
  return out.artifact_id == id.artifact_id && out.role == id.role && out.artifact_schema == id.schema &&
         out.numeric_policy_id == policy && out.sha256 == quor_base::hash::sha256_hex(out.bytes);
}

PhysicalLocalOutputManifestEntryV0 entry(const OutputIdentity& id, std::string_view sha256, std::uint64_t size) {
  return {std::string(id.artifact_id), std::string(id.role), std::string(id.schema), std::string(sha256), size,
          std::string(id.file_name)};
}

bool elapsed_at_least(std::chrono::steady_clock::time_point start, std::uint64_t limit_ms) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return elapsed >= std::chrono::duration<std::uint64_t, std::milli>(limit_ms);
}

}  // namespace

bool deadline_elapsed(const ec::EngineJobV1& job) {
  if (!job.cancellation.deadline_unix_ms) return false;
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  const std::uint64_t now = ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
  return now >= *job.cancellation.deadline_unix_ms;
}

std::optional<ResolvedPhysicalInputs> read_implementation_inputs(const ec::EngineJobV1& job,
                                                                 quor_base::ByteView workspace_root) {
  ResolvedPhysicalInputs inputs;
  std::uint64_t total = 0;
  for (std::size_t role = 0; role < kImplementationRoles.size(); ++role) {
    const ec::EngineArtifactRefV1* ref = nullptr;
    for (const ec::EngineArtifactRefV1& in : job.inputs) {
      if (in.role == kImplementationRoles[role]) {
        ref = &in;
        break;
      }
    }
    if (ref == nullptr) return std::nullopt;
    auto bytes = rt::read_workspace_input_bounded(workspace_root, ref->uri, kImplementationInputLimits[role]);
    if (!bytes) return std::nullopt;
    auto sum = quor_base::num::add<std::uint64_t>(total, bytes->size());
    if (!sum || *sum > kImplementationInputTotalLimit) return std::nullopt;
    total = *sum;
    inputs.bytes[role] = std::move(*bytes);
  }
  return inputs;
}

std::optional<StageOutputs> check_stage_outputs(PhysicalLocalRunKind kind, std::vector<PhysicalBridgeOutputV0> outputs) {
  const bool pin_access = kind == PhysicalLocalRunKind::SyntheticStandardCellPinAccessProjection ||
                          kind == PhysicalLocalRunKind::SyntheticStandardCellPinTrackAccessQualification;
  const bool pin_track = kind == PhysicalLocalRunKind::SyntheticStandardCellPinTrackAccessQualification;
  const std::size_t expected = 1 + (pin_access ? 1 : 0) + (pin_track ? 1 : 0);
  if (outputs.size() != expected) return std::nullopt;
  // The pin stages place with the I/O pad placement and record its policy
  // in the layout.
  const std::string_view layout_policy = pin_access ? kIoPadPolicy : run_kind_row(kind).numeric_policy_id;
  if (!matches(outputs[0], kLayout, layout_policy)) return std::nullopt;
  if (pin_access && !matches(outputs[1], kPinAccess, kPinAccessPolicy)) return std::nullopt;
  if (pin_track && !matches(outputs[2], kPinTrack, kPinTrackPolicy)) return std::nullopt;
  StageOutputs checked{std::move(outputs[0]), std::nullopt, std::nullopt};
  if (pin_access) checked.pin_access = std::move(outputs[1]);
  if (pin_track) checked.pin_track = std::move(outputs[2]);
  return checked;
}

PhysicalLocalOutputSetManifestV0 output_set_manifest(PhysicalLocalRunKind kind, std::string_view job_sha256,
                                                     const StageOutputs& outputs, std::string_view envelope_sha256,
                                                     std::uint64_t envelope_size) {
  PhysicalLocalOutputSetManifestV0 m;
  m.schema = std::string(kOutputSetManifestSchema);
  m.job_sha256 = std::string(job_sha256);
  m.operation_contract_id = "physical-implementation-request.v0";
  m.numeric_policy_id = std::string(run_kind_row(kind).numeric_policy_id);
  m.runner_version = std::string(kManifestRunnerVersion);
  m.outputs.push_back(entry(kLayout, outputs.layout.sha256, outputs.layout.bytes.size()));
  m.outputs.push_back(entry(kEnvelope, envelope_sha256, envelope_size));
  if (outputs.pin_access) {
    m.outputs.push_back(entry(kPinAccess, outputs.pin_access->sha256, outputs.pin_access->bytes.size()));
  }
  if (outputs.pin_track) {
    m.outputs.push_back(entry(kPinTrack, outputs.pin_track->sha256, outputs.pin_track->bytes.size()));
  }
  return m;
}

ec::EngineResultV1 execute_admitted_job(const ec::EngineJobV1& job, quor_base::ByteView workspace_root) {
  return execute_admitted_job_with(job, workspace_root, implementation_run_parts());
}

ec::EngineResultV1 execute_admitted_job_with(const ec::EngineJobV1& job, quor_base::ByteView workspace_root,
                                             const ImplementationRunParts& parts) {
  const auto start = std::chrono::steady_clock::now();
  const PhysicalLocalRunKind kind = local_run_kind(job.inputs);
  const std::string_view kind_code = run_kind_row(kind).failure_code;
  if (deadline_elapsed(job)) return cancelled_result(job, RunProgress::NotStarted);

  auto inputs = read_implementation_inputs(job, workspace_root);
  if (!inputs) return failed_result(job, failure_code::kWorkspaceInput, RunProgress::NotStarted);

  const auto stage = parts.stages[static_cast<std::size_t>(kind)];
  if (stage == nullptr) return failed_result(job, kind_code, RunProgress::Attempted);
  auto produced = stage(job, *inputs);
  if (!produced) return failed_result(job, kind_code, RunProgress::Attempted);
  auto outputs = check_stage_outputs(kind, std::move(*produced));
  if (!outputs) return failed_result(job, kind_code, RunProgress::Attempted);
  if (parts.check_documents == nullptr || !parts.check_documents(job, kind, *inputs, *outputs)) {
    return failed_result(job, kind_code, RunProgress::Attempted);
  }
  auto job_sha256 = job.content_sha256();
  if (!job_sha256) return failed_result(job, kind_code, RunProgress::Attempted);
  auto envelope = parts.run_envelope == nullptr ? std::nullopt
                                                : parts.run_envelope(job, kind, *inputs, *outputs, *job_sha256);
  if (!envelope) return failed_result(job, kind_code, RunProgress::Attempted);
  const std::string envelope_sha256 = quor_base::hash::sha256_hex(*envelope);
  const std::string manifest_bytes = quor_json::to_compact(
      output_set_manifest(kind, *job_sha256, *outputs, envelope_sha256, envelope->size()));
  const std::string set_sha256 = quor_base::hash::sha256_hex(manifest_bytes);

  if (deadline_elapsed(job)) return cancelled_result(job, RunProgress::Completed);
  if (elapsed_at_least(start, job.resources.max_wall_time_ms)) {
    return failed_result(job, failure_code::kMaxWallTime, RunProgress::Completed);
  }

  std::vector<rt::ImmutableOutputFile> files;
  files.push_back({std::string(kLayout.file_name), outputs->layout.bytes});
  files.push_back({std::string(kEnvelope.file_name), *envelope});
  if (outputs->pin_access) files.push_back({std::string(kPinAccess.file_name), outputs->pin_access->bytes});
  if (outputs->pin_track) files.push_back({std::string(kPinTrack.file_name), outputs->pin_track->bytes});
  files.push_back({std::string(kOutputSetManifestFile), manifest_bytes});
  if (auto committed = rt::commit_immutable_output_set(workspace_root, *job_sha256, set_sha256, files); !committed) {
    const bool exists = committed.error() == rt::OutputSetCommitError::ExistingSetDiffers;
    return failed_result(job, exists ? failure_code::kOutputExists : failure_code::kOutputWrite,
                         RunProgress::Completed);
  }

  ValidatedOutputSet set{std::move(outputs->layout),
                         std::move(outputs->pin_access),
                         std::move(outputs->pin_track),
                         std::move(*envelope),
                         envelope_sha256,
                         manifest_bytes,
                         set_sha256,
                         std::move(*job_sha256)};
  return succeeded_result(job, std::move(set));
}

}  // namespace quor_physical_local_runner
