#pragma once
// Admission of a target-analysis request and its source bundle, and the two
// fixed documents that say what target analysis offers: the capabilities
// and the execution readiness. Only the structural half is performed here;
// the execution stages are reported as unavailable and never run.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/json/json.hpp"
#include "rtl_engine/target_analysis/source_bundle.hpp"
#include "rtl_engine/target_analysis/vocabulary.hpp"

namespace quor_rtl_engine::target_analysis {

inline constexpr std::string_view kAdmissionSchema = "tessavirn.rtl.target-analysis-direct-admission.v1";
inline constexpr std::string_view kCapabilitySchema = "tessavirn.rtl.target-analysis-capability.v1";
inline constexpr std::string_view kReadinessSchema = "tessavirn.rtl.target-analysis-execution-readiness.v1";
inline constexpr std::string_view kProfileSelectionSchema = "tessavirn.rtl.target-analysis-profile-selection.v1";

// Bounds, all inclusive.
inline constexpr std::uint64_t kMaxStdinBytes = 16777216;
inline constexpr std::size_t kMaxIdentifierBytes = 256;
inline constexpr std::size_t kMaxTargets = 4;
inline constexpr std::size_t kMaxTools = 7;
inline constexpr std::size_t kMaxProfileIdBytes = 128;
inline constexpr std::uint32_t kMinCpuSlots = 1;
inline constexpr std::uint32_t kMaxCpuSlots = 32;
inline constexpr std::uint64_t kMinMemoryBytes = 268435456;
inline constexpr std::uint64_t kMaxMemoryBytes = 68719476736;
inline constexpr std::uint64_t kMinWallTimeMs = 1000;
inline constexpr std::uint64_t kMaxWallTimeMs = 86400000;
inline constexpr std::size_t kMaxSources = 128;
inline constexpr std::size_t kMaxRoots = 128;
inline constexpr std::size_t kMaxIncludeDirs = 128;
inline constexpr std::size_t kMaxDefines = 256;
inline constexpr std::uint64_t kMaxSourceTextBytes = 4194304;
inline constexpr std::uint64_t kMaxBundleTextBytes = 16777216;
inline constexpr std::size_t kMaxLogicalPathBytes = 1024;
inline constexpr std::size_t kMaxDefineValueBytes = 4096;

// Why execution is not offered, in the order every document lists them.
inline constexpr std::array<std::string_view, 4> kExecutionReadinessReasons{
    "rtl.target_analysis.host_port.not_attested",
    "rtl.target_analysis.profile_manifest.not_verified",
    "rtl.target_analysis.artifact_publisher.not_attested",
    "rtl.target_analysis.submit.disabled",
};
inline constexpr std::array<std::string_view, 4> kReadinessBlockers{
    "rtl.target_analysis.signed_profile.unavailable",
    "rtl.target_analysis.trust_root.unavailable",
    "rtl.target_analysis.cpu_host.unqualified",
    "rtl.target_analysis.installed_binding.unavailable",
};
inline constexpr std::array<std::string_view, 5> kFixedStages{"elaborate", "synth", "timing", "power", "report"};

struct TargetAnalysisProfileSelectionV1 {
  std::string schema;
  std::string profile_id;
};

struct TargetAnalysisDirectAdmissionV1 {
  std::string schema;
  std::string request_sha256;
  std::string source_bundle_sha256;
  std::string profile_selection_sha256;
  std::string toolchain_profile_id;
  std::optional<std::string> toolchain_manifest_sha256;  // always null
  std::string module;
  std::string top;
  std::vector<TargetAnalysisTargetIdV1> targets;
  TargetAnalysisTargetIdV1 primary_target = TargetAnalysisTargetIdV1::GenericAsic;
  std::vector<TargetAnalysisToolIdV1> tools;
  TargetAnalysisReportDetailV1 report_detail_level = TargetAnalysisReportDetailV1::Brief;
  bool cell_decomposition = false;
  TargetAnalysisDirectResourcesV1 resources;
  std::uint64_t deadline_unix_ms = 0;
  bool structural_preflight_available = true;
  bool execution_available = false;
  bool submit_available = false;
  std::vector<std::string> execution_readiness_reasons;
  bool operator==(const TargetAnalysisDirectAdmissionV1&) const = default;
};

struct TargetAnalysisDirectCapabilityV1 {
  std::string schema;
  std::vector<std::string> commands;
  std::string stdin_schema;
  std::uint64_t max_stdin_bytes = kMaxStdinBytes;
  std::vector<TargetAnalysisTargetIdV1> targets;
  std::vector<TargetAnalysisToolIdV1> tools;
  std::vector<TargetAnalysisReportDetailV1> report_detail_levels;
  bool structural_preflight_available = true;
  bool execution_available = false;
  bool submit_available = false;
  std::optional<std::string> toolchain_manifest_sha256;  // always null
  std::vector<std::string> execution_readiness_reasons;
};

struct TargetAnalysisReadinessAttestationDigestsV1 {
  std::string fixed_stage_contract_sha256;
  std::optional<std::string> readiness_attestation_sha256;
  std::optional<std::string> config_sha256;
  std::optional<std::string> delegated_root_attestation_sha256;
  std::optional<std::string> profile_catalog_sha256;
  std::optional<std::string> pinned_trust_root_sha256;
};

struct TargetAnalysisExecutionReadinessV1 {
  std::string schema;
  std::string operation_id;
  bool code_ready = true;
  bool fixed_stages = true;
  bool publisher = true;
  bool readback = true;
  bool signed_profile = false;
  bool trust_root = false;
  bool qualified_cpu_host = false;
  bool installed_binding = false;
  bool executable = false;
  std::vector<std::string> blockers;
  TargetAnalysisReadinessAttestationDigestsV1 attestation_digests;
};

// 1 to 1024 bytes, relative, no backslash, no Cc character, and no empty,
// "." or ".." component between slashes.
bool logical_path(std::string_view path);
bool all_unique(const std::vector<TargetAnalysisToolIdV1>& tools);
std::string sha256_hex(quor_base::ByteView bytes);

// The compact array of the stage names, whose digest the readiness carries.
std::string fixed_stage_contract_json();

[[nodiscard]] TargetAnalysisResult<TargetAnalysisDirectAdmissionV1> admit_target_analysis_direct_v1(
    TargetAnalysisDirectRequestV1 request, quor_base::ByteView bundle_bytes);
TargetAnalysisExecutionReadinessV1 target_analysis_execution_readiness_v1();
TargetAnalysisDirectCapabilityV1 target_analysis_capabilities_v1();

}  // namespace quor_rtl_engine::target_analysis

template <>
struct quor_json::Describe<quor_rtl_engine::target_analysis::TargetAnalysisProfileSelectionV1> {
  using T = quor_rtl_engine::target_analysis::TargetAnalysisProfileSelectionV1;
  static constexpr auto json = record<T>("TargetAnalysisProfileSelectionV1", field<&T::schema>("schema"),
                                         field<&T::profile_id>("profileId"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::target_analysis::TargetAnalysisDirectAdmissionV1> {
  using T = quor_rtl_engine::target_analysis::TargetAnalysisDirectAdmissionV1;
  static constexpr auto json =
      record<T>("TargetAnalysisDirectAdmissionV1", field<&T::schema>("schema"),
                field<&T::request_sha256>("requestSha256"), field<&T::source_bundle_sha256>("sourceBundleSha256"),
                field<&T::profile_selection_sha256>("profileSelectionSha256"),
                field<&T::toolchain_profile_id>("toolchainProfileId"),
                field<&T::toolchain_manifest_sha256>("toolchainManifestSha256"), field<&T::module>("module"),
                field<&T::top>("top"), field<&T::targets>("targets"), field<&T::primary_target>("primaryTarget"),
                field<&T::tools>("tools"), field<&T::report_detail_level>("reportDetailLevel"),
                field<&T::cell_decomposition>("cellDecomposition"), field<&T::resources>("resources"),
                field<&T::deadline_unix_ms>("deadlineUnixMs"),
                field<&T::structural_preflight_available>("structuralPreflightAvailable"),
                field<&T::execution_available>("executionAvailable"), field<&T::submit_available>("submitAvailable"),
                field<&T::execution_readiness_reasons>("executionReadinessReasons"))
          .absent(Absent::Null);
};
template <>
struct quor_json::Describe<quor_rtl_engine::target_analysis::TargetAnalysisDirectCapabilityV1> {
  using T = quor_rtl_engine::target_analysis::TargetAnalysisDirectCapabilityV1;
  static constexpr auto json =
      record<T>("TargetAnalysisDirectCapabilityV1", field<&T::schema>("schema"), field<&T::commands>("commands"),
                field<&T::stdin_schema>("stdinSchema"), field<&T::max_stdin_bytes>("maxStdinBytes"),
                field<&T::targets>("targets"), field<&T::tools>("tools"),
                field<&T::report_detail_levels>("reportDetailLevels"),
                field<&T::structural_preflight_available>("structuralPreflightAvailable"),
                field<&T::execution_available>("executionAvailable"), field<&T::submit_available>("submitAvailable"),
                field<&T::toolchain_manifest_sha256>("toolchainManifestSha256"),
                field<&T::execution_readiness_reasons>("executionReadinessReasons"))
          .absent(Absent::Null);
};
template <>
struct quor_json::Describe<quor_rtl_engine::target_analysis::TargetAnalysisReadinessAttestationDigestsV1> {
  using T = quor_rtl_engine::target_analysis::TargetAnalysisReadinessAttestationDigestsV1;
  static constexpr auto json =
      record<T>("TargetAnalysisReadinessAttestationDigestsV1",
                field<&T::fixed_stage_contract_sha256>("fixedStageContractSha256"),
                field<&T::readiness_attestation_sha256>("readinessAttestationSha256"),
                field<&T::config_sha256>("configSha256"),
                field<&T::delegated_root_attestation_sha256>("delegatedRootAttestationSha256"),
                field<&T::profile_catalog_sha256>("profileCatalogSha256"),
                field<&T::pinned_trust_root_sha256>("pinnedTrustRootSha256"))
          .absent(Absent::Null);
};
template <>
struct quor_json::Describe<quor_rtl_engine::target_analysis::TargetAnalysisExecutionReadinessV1> {
  using T = quor_rtl_engine::target_analysis::TargetAnalysisExecutionReadinessV1;
  static constexpr auto json = record<T>(
      "TargetAnalysisExecutionReadinessV1", field<&T::schema>("schema"), field<&T::operation_id>("operationId"),
      field<&T::code_ready>("codeReady"), field<&T::fixed_stages>("fixedStages"), field<&T::publisher>("publisher"),
      field<&T::readback>("readback"), field<&T::signed_profile>("signedProfile"), field<&T::trust_root>("trustRoot"),
      field<&T::qualified_cpu_host>("qualifiedCpuHost"), field<&T::installed_binding>("installedBinding"),
      field<&T::executable>("executable"), field<&T::blockers>("blockers"),
      field<&T::attestation_digests>("attestationDigests"));
};
