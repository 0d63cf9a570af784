#include "rtl_engine/target_analysis/preflight.hpp"

namespace quor_rtl_engine::target_analysis {

TargetAnalysisResult<TargetAnalysisDirectProductV1> structural_product(std::string_view role,
                                                                       std::string_view artifact_schema,
                                                                       quor_base::ByteView compact) {
  auto value = quor_json::parse_value(compact);
  if (!value) {
    return std::unexpected(
        TargetAnalysisDirectError{TargetAnalysisDirectError::Kind::ProductSerializationFailed, value.error().describe()});
  }
  TargetAnalysisDirectProductV1 p;
  p.schema = std::string(kStructuralProductSchema);
  p.role = std::string(role);
  p.artifact_schema = std::string(artifact_schema);
  p.content_sha256 = sha256_hex(compact);
  p.size_bytes = compact.size();
  p.numeric_policy_id = std::string(kNumericPolicyId);
  p.payload = std::move(*value);
  return p;
}

}  // namespace quor_rtl_engine::target_analysis
