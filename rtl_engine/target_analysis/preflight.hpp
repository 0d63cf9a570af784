#pragma once
// The structural half of target analysis: the direct result that embeds the
// admission and the compiler's diagnostics, coverage and hierarchy
// documents, each bound by the SHA-256 and size of its compact bytes.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/json/json.hpp"
#include "base/json/value.hpp"
#include "rtl_engine/target_analysis/admission.hpp"

namespace quor_rtl_engine::target_analysis {

inline constexpr std::string_view kDirectResultSchema = "tessavirn.rtl.target-analysis-direct-result.v1";
inline constexpr std::string_view kStructuralProductSchema = "tessavirn.rtl.target-analysis-structural-product.v1";
inline constexpr std::string_view kNumericPolicyId = "rtl-compiler-structural-exact.v1";
inline constexpr std::string_view kDiagnosticsArtifactSchema = "quor-sv-diagnostics.v1";
inline constexpr std::string_view kCoverageArtifactSchema = "quor-sv-coverage.v2";
inline constexpr std::string_view kHierarchyArtifactSchema = "quor-sv-hierarchy.v1";

struct TargetAnalysisDirectProductV1 {
  std::string schema;
  std::string role;
  std::string artifact_schema;
  std::string content_sha256;
  std::uint64_t size_bytes = 0;
  std::string numeric_policy_id;
  // Objects of a generic value keep their keys in byte order, so the printed
  // payload need not be the digested bytes; the digest is of `compact`.
  quor_json::Value payload;
};

struct TargetAnalysisDirectResultV1 {
  std::string schema;
  TargetAnalysisDirectAdmissionV1 admission;
  TargetAnalysisDirectProductV1 diagnostics;
  TargetAnalysisDirectProductV1 coverage;
  TargetAnalysisDirectProductV1 hierarchy;
};

// One product from an envelope's compact bytes: digest and size of those
// bytes, and the bytes read back as a generic value.
[[nodiscard]] TargetAnalysisResult<TargetAnalysisDirectProductV1> structural_product(
    std::string_view role, std::string_view artifact_schema, quor_base::ByteView compact);

}  // namespace quor_rtl_engine::target_analysis

template <>
struct quor_json::Describe<quor_rtl_engine::target_analysis::TargetAnalysisDirectProductV1> {
  using T = quor_rtl_engine::target_analysis::TargetAnalysisDirectProductV1;
  static constexpr auto json = record<T>(
      "TargetAnalysisDirectProductV1", field<&T::schema>("schema"), field<&T::role>("role"),
      field<&T::artifact_schema>("artifactSchema"), field<&T::content_sha256>("contentSha256"),
      field<&T::size_bytes>("sizeBytes"), field<&T::numeric_policy_id>("numericPolicyId"),
      field<&T::payload>("payload"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::target_analysis::TargetAnalysisDirectResultV1> {
  using T = quor_rtl_engine::target_analysis::TargetAnalysisDirectResultV1;
  static constexpr auto json = record<T>("TargetAnalysisDirectResultV1", field<&T::schema>("schema"),
                                         field<&T::admission>("admission"), field<&T::diagnostics>("diagnostics"),
                                         field<&T::coverage>("coverage"), field<&T::hierarchy>("hierarchy"));
};
