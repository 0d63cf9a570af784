#pragma once
// The committed identity of a succeeded physical implementation run: under a
// key derived from the job and set identities, the readback summary of the
// run's output set, published once and re-verified against a fresh readback
// of the set whenever it is read.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/json.hpp"
#include "engine_contracts/job.hpp"
#include "engine_contracts/result.hpp"
#include "physical_local_runner/committed_identity/record_store.hpp"
#include "physical_local_runner/output_set_manifest.hpp"
#include "physical_local_runner/readback/output_set_documents.hpp"
#include "physical_local_runner/readback_summary.hpp"

namespace quor_physical_local_runner::committed_identity {

inline constexpr std::string_view kIdentitySchema = "tessavirn.physical.local-committed-identity.v0";
inline constexpr std::string_view kIdentityEntrySchema = "tessavirn.physical.local-committed-identity-entry.v0";
inline constexpr std::string_view kIdentityListSchema = "tessavirn.physical.local-committed-identity-list.v0";
inline constexpr std::string_view kIdentityKeySchema = "tessavirn.physical.local-committed-identity-key.v0";

struct PhysicalLocalCommittedIdentityV0 {
  std::string schema;
  std::string job_sha256;
  std::string set_sha256;
  std::string run_kind;
  std::string layout_producer_id;
  std::string layout_producer_version;
  std::string numeric_policy_id;
  std::string layout_sha256;
  std::string geometry_sha256;
  std::string connectivity_sha256;
  std::uint32_t stage_count = 0;
  std::uint32_t capability_count = 0;
  std::uint32_t instance_count = 0;
  bool operator==(const PhysicalLocalCommittedIdentityV0&) const = default;

  // The summary with the identity schema in place of its own.
  static PhysicalLocalCommittedIdentityV0 from_summary(PhysicalLocalReadbackSummaryV0 summary);
};

struct PhysicalLocalCommittedIdentityEntryV0 {
  std::string schema;
  std::string identity_key_sha256;
  std::string record_sha256;
  PhysicalLocalCommittedIdentityV0 identity;
  bool operator==(const PhysicalLocalCommittedIdentityEntryV0&) const = default;
};

struct PhysicalLocalCommittedIdentityListV0 {
  std::string schema;
  std::vector<PhysicalLocalCommittedIdentityEntryV0> identities;
  bool operator==(const PhysicalLocalCommittedIdentityListV0&) const = default;
};

// Schema and the five digests; other members are not looked at.
[[nodiscard]] IdentityResult<void> validate_identity_shape(const PhysicalLocalCommittedIdentityV0& identity);
// SHA-256 of key schema, NUL, job identity, NUL, set identity.
[[nodiscard]] std::string identity_key(const PhysicalLocalCommittedIdentityV0& identity);

// "workspace://outputs/<job>/<set>/<file name>" exactly: the two identities.
[[nodiscard]] IdentityResult<std::pair<std::string, std::string>> exact_output_uri_identity(std::string_view uri,
                                                                                            std::string_view file_name);
// The result's reference names the manifest entry, at the URI given.
[[nodiscard]] bool result_artifact_matches(const quor_engine_contracts::EngineArtifactRefV1& artifact,
                                           const PhysicalLocalOutputManifestEntryV0& entry,
                                           std::string_view expected_uri);

// Reads the named set back below the pinned root (which stays the caller's),
// checks the result describes exactly that set, and publishes its identity.
[[nodiscard]] IdentityResult<PhysicalLocalCommittedIdentityEntryV0> commit_succeeded_result_identity(
    int root, const quor_engine_contracts::EngineJobV1& job, const quor_engine_contracts::EngineResultV1& result,
    const readback::OutputSetDocumentDecoders& decoders = readback::output_set_document_decoders());

// One record by key, re-verified: canonical, under its own key, and equal to
// the identity a fresh readback of its set gives.
[[nodiscard]] IdentityResult<PhysicalLocalCommittedIdentityEntryV0> read_entry_by_key(
    int root, int namespace_dir, std::string_view key,
    const readback::OutputSetDocumentDecoders& decoders = readback::output_set_document_decoders());

// Every record of the workspace, ascending by key; a workspace without the
// namespace has none.
[[nodiscard]] IdentityResult<PhysicalLocalCommittedIdentityListV0> list_physical_local_committed_identities(
    quor_base::ByteView workspace_root,
    const readback::OutputSetDocumentDecoders& decoders = readback::output_set_document_decoders());

}  // namespace quor_physical_local_runner::committed_identity

template <>
struct quor_json::Describe<quor_physical_local_runner::committed_identity::PhysicalLocalCommittedIdentityV0> {
  using T = quor_physical_local_runner::committed_identity::PhysicalLocalCommittedIdentityV0;
  static constexpr auto json = record<T>(
      "PhysicalLocalCommittedIdentityV0", field<&T::schema>("schema"), field<&T::job_sha256>("job_sha256"),
      field<&T::set_sha256>("set_sha256"), field<&T::run_kind>("run_kind"),
      field<&T::layout_producer_id>("layout_producer_id"),
      field<&T::layout_producer_version>("layout_producer_version"),
      field<&T::numeric_policy_id>("numeric_policy_id"), field<&T::layout_sha256>("layout_sha256"),
      field<&T::geometry_sha256>("geometry_sha256"), field<&T::connectivity_sha256>("connectivity_sha256"),
      field<&T::stage_count>("stage_count"), field<&T::capability_count>("capability_count"),
      field<&T::instance_count>("instance_count"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::committed_identity::PhysicalLocalCommittedIdentityEntryV0> {
  using T = quor_physical_local_runner::committed_identity::PhysicalLocalCommittedIdentityEntryV0;
  static constexpr auto json = record<T>("PhysicalLocalCommittedIdentityEntryV0", field<&T::schema>("schema"),
                                         field<&T::identity_key_sha256>("identity_key_sha256"),
                                         field<&T::record_sha256>("record_sha256"), field<&T::identity>("identity"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::committed_identity::PhysicalLocalCommittedIdentityListV0> {
  using T = quor_physical_local_runner::committed_identity::PhysicalLocalCommittedIdentityListV0;
  static constexpr auto json = record<T>("PhysicalLocalCommittedIdentityListV0", field<&T::schema>("schema"),
                                         field<&T::identities>("identities"));
};
