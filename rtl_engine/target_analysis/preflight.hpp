#pragma once
// The structural half of target analysis: the direct result that embeds the
// admission and the compiler's diagnostics, coverage and hierarchy
// documents, each bound by the SHA-256 and size of its compact bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// What the compiler's in-memory bundle entry is given for an admitted
// bundle: the sources, roots and tops in bundle order, and preprocessing
// options with the bundle's include directories and defines, every other
// setting at the checker's command-line default.
struct StructuralBundleInput {
  std::vector<std::pair<std::string, std::string>> sources;  // logical path, text
  std::vector<std::string> roots;
  std::optional<std::vector<std::string>> tops;
  std::vector<std::string> include_dirs;
  std::vector<std::pair<std::string, std::optional<std::string>>> defines;  // no value: a name only
  std::uint64_t max_output_bytes = 67108864;
  std::uint16_t max_macro_depth = 64;
  std::uint16_t max_include_depth = 32;
  // Findings of unknown confidence are withheld, as without --include-unknown.
  bool withhold_unknown_confidence = true;
};

struct StructuralPreflightPlan {
  TargetAnalysisDirectAdmissionV1 admission;
  StructuralBundleInput input;
};

// The three envelopes of one compiler run, each in its writer's compact form.
struct StructuralEnvelopes {
  std::string diagnostics;
  std::string coverage;
  std::string hierarchy;
};

// Preflight up to the compiler run: admission (its error unchanged), then
// the same bytes read again and moved into the compiler's input.
[[nodiscard]] TargetAnalysisResult<StructuralPreflightPlan> plan_structural_preflight(
    TargetAnalysisDirectRequestV1 request, quor_base::ByteView bundle_bytes);

// The direct result from the admission and the run's envelopes, products in
// the order diagnostics, coverage, hierarchy.
[[nodiscard]] TargetAnalysisResult<TargetAnalysisDirectResultV1> assemble_direct_result(
    TargetAnalysisDirectAdmissionV1 admission, const StructuralEnvelopes& envelopes);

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
