#pragma once
// The local output-set manifest of a route-evidence stage: it binds the set
// to its job, the stage's contract and numeric policy, the runner version
// and the one artifact. The SHA-256 of its canonical bytes is the set's
// identity.
#include <cstdint>
#include <expected>
#include <string>

#include "base/bytes.hpp"
#include "base/json/json.hpp"
#include "physical_local_runner/route_evidence/catalogue.hpp"

namespace quor_physical_local_runner::route_evidence {

struct PhysicalRouteEvidenceLocalOutputManifestEntryV0 {
  std::string artifact_id;
  std::string role;
  std::string artifact_schema;
  std::string sha256;
  std::uint64_t size_bytes = 0;
  std::string file_name;
  bool operator==(const PhysicalRouteEvidenceLocalOutputManifestEntryV0&) const = default;
};

struct PhysicalRouteEvidenceLocalOutputSetManifestV0 {
  std::string schema;
  std::string job_sha256;
  std::string operation_contract_id;
  std::string numeric_policy_id;
  std::string runner_version;
  PhysicalRouteEvidenceLocalOutputManifestEntryV0 artifact;
  bool operator==(const PhysicalRouteEvidenceLocalOutputSetManifestV0&) const = default;
};

// The manifest a stage writes for an artifact of these bytes and digest.
[[nodiscard]] PhysicalRouteEvidenceLocalOutputSetManifestV0 stage_manifest(RouteEvidenceKind kind,
                                                                          std::string_view job_sha256,
                                                                          std::string_view artifact_sha256,
                                                                          std::uint64_t artifact_size);

// Compact JSON, keys in declaration order, no trailing newline.
[[nodiscard]] quor_base::Bytes manifest_bytes(const PhysicalRouteEvidenceLocalOutputSetManifestV0& manifest);
// Strict: exactly the declared keys (or the array form); values unchecked.
[[nodiscard]] quor_json::Result<PhysicalRouteEvidenceLocalOutputSetManifestV0> read_manifest(
    quor_base::ByteView bytes);

}  // namespace quor_physical_local_runner::route_evidence

template <>
struct quor_json::Describe<quor_physical_local_runner::route_evidence::PhysicalRouteEvidenceLocalOutputManifestEntryV0> {
  using T = quor_physical_local_runner::route_evidence::PhysicalRouteEvidenceLocalOutputManifestEntryV0;
  static constexpr auto json = record<T>(
      "PhysicalRouteEvidenceLocalOutputManifestEntryV0", field<&T::artifact_id>("artifact_id"),
      field<&T::role>("role"), field<&T::artifact_schema>("artifact_schema"), field<&T::sha256>("sha256"),
      field<&T::size_bytes>("size_bytes"), field<&T::file_name>("file_name"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::route_evidence::PhysicalRouteEvidenceLocalOutputSetManifestV0> {
  using T = quor_physical_local_runner::route_evidence::PhysicalRouteEvidenceLocalOutputSetManifestV0;
  static constexpr auto json = record<T>(
      "PhysicalRouteEvidenceLocalOutputSetManifestV0", field<&T::schema>("schema"),
      field<&T::job_sha256>("job_sha256"), field<&T::operation_contract_id>("operation_contract_id"),
      field<&T::numeric_policy_id>("numeric_policy_id"), field<&T::runner_version>("runner_version"),
      field<&T::artifact>("artifact"));
};
