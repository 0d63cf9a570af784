#include "physical_local_runner/route_evidence/manifest.hpp"

namespace quor_physical_local_runner::route_evidence {

PhysicalRouteEvidenceLocalOutputSetManifestV0 stage_manifest(RouteEvidenceKind kind, std::string_view job_sha256,
                                                             std::string_view artifact_sha256,
                                                             std::uint64_t artifact_size) {
  const RouteEvidenceStage& stage = stage_of(kind);
  PhysicalRouteEvidenceLocalOutputSetManifestV0 m;
  m.schema = std::string(stage.manifest_schema);
  m.job_sha256 = std::string(job_sha256);
  m.operation_contract_id = std::string(stage.contract_id);
  m.numeric_policy_id = std::string(stage.numeric_policy_id);
  m.runner_version = std::string(kManifestRunnerVersion);
  m.artifact.artifact_id = std::string(stage.artifact_id);
  m.artifact.role = std::string(stage.artifact_role);
  m.artifact.artifact_schema = std::string(stage.artifact_schema);
  m.artifact.sha256 = std::string(artifact_sha256);
  m.artifact.size_bytes = artifact_size;
  m.artifact.file_name = std::string(stage.file_name);
  return m;
}

quor_base::Bytes manifest_bytes(const PhysicalRouteEvidenceLocalOutputSetManifestV0& manifest) {
  return quor_json::to_compact(manifest);
}

quor_json::Result<PhysicalRouteEvidenceLocalOutputSetManifestV0> read_manifest(quor_base::ByteView bytes) {
  return quor_json::read<PhysicalRouteEvidenceLocalOutputSetManifestV0>(bytes);
}

}  // namespace quor_physical_local_runner::route_evidence
