#pragma once
// The manifest of a physical implementation output set. The set identity is
// the SHA-256 of its compact bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/json.hpp"

namespace quor_physical_local_runner {

inline constexpr std::string_view kOutputSetManifestSchema = "tessavirn.physical.local-output-set.v0";
inline constexpr std::string_view kOutputSetManifestFile = ".tessavirn-output-set.json";
inline constexpr std::string_view kManifestRunnerVersion = "0.1.0-source-unqualified";

struct PhysicalLocalOutputManifestEntryV0 {
  std::string artifact_id;
  std::string role;
  std::string artifact_schema;
  std::string sha256;
  std::uint64_t size_bytes = 0;
  std::string file_name;
  bool operator==(const PhysicalLocalOutputManifestEntryV0&) const = default;
};

struct PhysicalLocalOutputSetManifestV0 {
  std::string schema;
  std::string job_sha256;
  std::string operation_contract_id;
  std::string numeric_policy_id;
  std::string runner_version;
  std::vector<PhysicalLocalOutputManifestEntryV0> outputs;
  bool operator==(const PhysicalLocalOutputSetManifestV0&) const = default;
};

}  // namespace quor_physical_local_runner

template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalLocalOutputManifestEntryV0> {
  using T = quor_physical_local_runner::PhysicalLocalOutputManifestEntryV0;
  static constexpr auto json = record<T>(
      "PhysicalLocalOutputManifestEntryV0", field<&T::artifact_id>("artifact_id"), field<&T::role>("role"),
      field<&T::artifact_schema>("artifact_schema"), field<&T::sha256>("sha256"),
      field<&T::size_bytes>("size_bytes"), field<&T::file_name>("file_name"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalLocalOutputSetManifestV0> {
  using T = quor_physical_local_runner::PhysicalLocalOutputSetManifestV0;
  static constexpr auto json = record<T>(
      "PhysicalLocalOutputSetManifestV0", field<&T::schema>("schema"), field<&T::job_sha256>("job_sha256"),
      field<&T::operation_contract_id>("operation_contract_id"),
      field<&T::numeric_policy_id>("numeric_policy_id"), field<&T::runner_version>("runner_version"),
      field<&T::outputs>("outputs"));
};
