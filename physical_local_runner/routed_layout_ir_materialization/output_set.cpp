#include "physical_local_runner/routed_layout_ir_materialization/output_set.hpp"

#include <utility>

#include "base/hash/sha256.hpp"
#include "physical_local_runner/routed_layout_ir_materialization/stage_run.hpp"

namespace quor_physical_local_runner::routed_layout_ir_materialization {

namespace ec = quor_engine_contracts;
namespace ea = quor_eda_artifacts;
using quor_base::Bytes;

const std::array<OutputRow, 4> kOutputRows{{
    {"physical-synthetic-route-centerline-projection", "route_centerline_projection",
     "physical-synthetic-route-centerline-projection.v0", "physical-synthetic-route-centerline-projection.json",
     4194304},
    {"physical-layout-ir", "layout_ir", "layout-ir-0", "layout-ir.json", 8388608},
    {"physical-routed-layout-ir-materialization-evidence", "materialization_evidence",
     "physical-routed-layout-ir-materialization-evidence.v0",
     "physical-routed-layout-ir-materialization-evidence.json", 262144},
    {"physical-routed-layout-ir-materialization-run-envelope", "run_evidence", kRunEnvelopeSchema,
     "physical-routed-layout-ir-materialization-run-envelope.json", 262144},
}};

namespace {

ea::PhysicalRunArtifactRefV0 row_ref(const OutputRow& row, std::string sha256) {
  return {std::string(row.artifact_id), std::string(row.role), std::string(row.artifact_schema), std::move(sha256)};
}

bool lower_hex64(std::string_view s) { return quor_base::hash::is_lower_sha256_hex(s); }

}  // namespace

ea::PhysicalRunArtifactRefV0 run_ref(const ec::EngineArtifactRefV1& ref) {
  return {ref.artifact_id, ref.role, ref.artifact_schema, ref.sha256};
}

std::expected<OutputSet, std::monostate> build_output_set(
    const ec::EngineJobV1& job, std::string_view job_sha256,
    quor_physical_runner_bridge::routed_layout_ir_materialization_job::PhysicalRoutedLayoutIrMaterializationBridgeOutputV0
        bridge_output) {
  OutputSet set;
  set.job_sha256 = std::string(job_sha256);
  RunEnvelope& env = set.run_envelope;
  env.schema = std::string(kRunEnvelopeSchema);
  env.run_kind = std::string(kRunKind);
  env.job_id = job.job_id;
  env.job_sha256 = std::string(job_sha256);
  env.operation_contract_id = std::string(kOperationContractId);
  env.deterministic_seed = bridge_output.deterministic_seed;
  env.requested_resources = {1, 0, job.resources.memory_bytes};
  env.producer = {"physical-local-runner-0.1.0-source-unqualified",
                  "physical-routed-layout-ir-materialization-0.1.0-source-unqualified",
                  std::string(kNumericPolicyId)};
  for (const ec::EngineArtifactRefV1& input : job.inputs) env.inputs.push_back(run_ref(input));
  env.outputs = {row_ref(kOutputRows[0], bridge_output.centerline_projection_sha256),
                 row_ref(kOutputRows[1], bridge_output.layout_ir_sha256),
                 row_ref(kOutputRows[2], bridge_output.evidence_sha256)};
  // The writer validates first.
  auto envelope_bytes = env.canonical_json_bytes();
  if (!envelope_bytes) return std::unexpected(std::monostate{});
  set.run_envelope_bytes = Bytes(std::move(*envelope_bytes));
  if (set.run_envelope_bytes.size() > kOutputRows[3].bound) return std::unexpected(std::monostate{});
  set.run_envelope_sha256 = quor_base::hash::sha256_hex(set.run_envelope_bytes);

  const std::array<std::pair<std::string_view, std::uint64_t>, 4> files{{
      {bridge_output.centerline_projection_sha256, bridge_output.centerline_projection_bytes.size()},
      {bridge_output.layout_ir_sha256, bridge_output.layout_ir_bytes.size()},
      {bridge_output.evidence_sha256, bridge_output.evidence_bytes.size()},
      {set.run_envelope_sha256, set.run_envelope_bytes.size()},
  }};
  PhysicalRoutedLayoutIrLocalOutputSetManifestV0& m = set.manifest;
  m.schema = std::string(kManifestSchema);
  m.job_sha256 = std::string(job_sha256);
  m.operation_contract_id = std::string(kOperationContractId);
  m.numeric_policy_id = std::string(kNumericPolicyId);
  m.runner_version = std::string(kRunnerVersion);
  // Each file is within its own bound, so the sum cannot overflow.
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const OutputRow& row = kOutputRows[i];
    if (files[i].second == 0 || files[i].second > row.bound) return std::unexpected(std::monostate{});
    total += files[i].second;
    m.outputs.push_back({std::string(row.artifact_id), std::string(row.role), std::string(row.artifact_schema),
                         std::string(files[i].first), files[i].second, std::string(row.file_name)});
  }
  if (!manifest_valid(m, job_sha256)) return std::unexpected(std::monostate{});
  set.manifest_bytes = Bytes(quor_json::to_compact(m));
  if (set.manifest_bytes.size() > kManifestBound) return std::unexpected(std::monostate{});
  total += set.manifest_bytes.size();
  if (total > kSetBound) return std::unexpected(std::monostate{});
  set.set_sha256 = quor_base::hash::sha256_hex(set.manifest_bytes);
  set.bridge_output = std::move(bridge_output);
  return set;
}

quor_json::Result<PhysicalRoutedLayoutIrLocalOutputSetManifestV0> read_manifest(quor_base::ByteView bytes) {
  return quor_json::read<PhysicalRoutedLayoutIrLocalOutputSetManifestV0>(bytes);
}

bool manifest_valid(const PhysicalRoutedLayoutIrLocalOutputSetManifestV0& m, std::string_view job_sha256) {
  constexpr std::string_view kQualifier = "-source-unqualified";
  if (m.schema != kManifestSchema || m.operation_contract_id != kOperationContractId ||
      m.numeric_policy_id != kNumericPolicyId || m.job_sha256 != job_sha256 || m.runner_version.size() < 19 ||
      !m.runner_version.ends_with(kQualifier) || m.outputs.size() != kOutputRows.size()) {
    return false;
  }
  for (std::size_t i = 0; i < kOutputRows.size(); ++i) {
    const auto& e = m.outputs[i];
    const OutputRow& row = kOutputRows[i];
    if (e.artifact_id != row.artifact_id || e.role != row.role || e.artifact_schema != row.artifact_schema ||
        e.file_name != row.file_name || !lower_hex64(e.sha256) || e.size_bytes == 0 || e.size_bytes > row.bound) {
      return false;
    }
  }
  return true;
}

}  // namespace quor_physical_local_runner::routed_layout_ir_materialization
