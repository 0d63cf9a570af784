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

TargetAnalysisResult<StructuralPreflightPlan> plan_structural_preflight(TargetAnalysisDirectRequestV1 request,
                                                                       quor_base::ByteView bundle_bytes) {
  auto admission = admit_target_analysis_direct_v1(std::move(request), bundle_bytes);
  if (!admission) return std::unexpected(std::move(admission.error()));
  auto bundle = TargetAnalysisSourceBundleV1::read_json(bundle_bytes);
  if (!bundle) {
    return std::unexpected(
        TargetAnalysisDirectError{TargetAnalysisDirectError::Kind::MalformedSourceBundle, bundle.error().describe()});
  }
  StructuralPreflightPlan plan{std::move(*admission), {}};
  StructuralBundleInput& in = plan.input;
  in.sources.reserve(bundle->sources.size());
  for (auto& s : bundle->sources) in.sources.emplace_back(std::move(s.path), std::move(s.text));
  in.roots = std::move(bundle->roots);
  in.tops = std::move(bundle->tops);
  in.include_dirs = std::move(bundle->include_dirs);
  in.defines.reserve(bundle->defines.size());
  for (auto& d : bundle->defines) in.defines.emplace_back(std::move(d.name), std::move(d.value));
  return plan;
}

TargetAnalysisResult<TargetAnalysisDirectResultV1> assemble_direct_result(TargetAnalysisDirectAdmissionV1 admission,
                                                                         const StructuralEnvelopes& envelopes) {
  auto diagnostics = structural_product("diagnostics", kDiagnosticsArtifactSchema, envelopes.diagnostics);
  if (!diagnostics) return std::unexpected(std::move(diagnostics.error()));
  auto coverage = structural_product("coverage", kCoverageArtifactSchema, envelopes.coverage);
  if (!coverage) return std::unexpected(std::move(coverage.error()));
  auto hierarchy = structural_product("hierarchy", kHierarchyArtifactSchema, envelopes.hierarchy);
  if (!hierarchy) return std::unexpected(std::move(hierarchy.error()));
  return TargetAnalysisDirectResultV1{std::string(kDirectResultSchema), std::move(admission), std::move(*diagnostics),
                                      std::move(*coverage), std::move(*hierarchy)};
}

}  // namespace quor_rtl_engine::target_analysis
