#include "physical_local_runner/committed_identity/physical_identity.hpp"

#include <string>

#include "base/hash/sha256.hpp"
#include "physical_local_runner/readback/output_set_readback.hpp"

namespace quor_physical_local_runner::committed_identity {

namespace ec = quor_engine_contracts;
using E = PhysicalLocalRunnerError;

namespace {

std::unexpected<E> fail(E e) { return std::unexpected(e); }

constexpr std::string_view kOutputsUriPrefix = "workspace://outputs/";

std::string output_uri(std::string_view job, std::string_view set, std::string_view file) {
  return std::string(kOutputsUriPrefix) + std::string(job) + "/" + std::string(set) + "/" + std::string(file);
}

bool same_texts(const ec::EngineArtifactRefV1& ref, const readback::ExpectedOutputEntry& row) {
  return ref.artifact_id == row.artifact_id && ref.role == row.role && ref.artifact_schema == row.artifact_schema;
}

// The identity a readback of the set gives.
IdentityResult<PhysicalLocalCommittedIdentityV0> identity_of_set(int root, std::string_view job,
                                                                 std::string_view set,
                                                                 const readback::OutputSetDocumentDecoders& decoders) {
  auto read = readback::read_physical_local_output_set_from_pinned_root(root, job, set, decoders);
  if (!read) return fail(readback::readback_runner_error(read.error()));
  auto summary = summary_from_readback(readback::summary_source(std::move(*read)));
  if (!summary) return std::unexpected(summary.error());
  return PhysicalLocalCommittedIdentityV0::from_summary(std::move(*summary));
}

}  // namespace

PhysicalLocalCommittedIdentityV0 PhysicalLocalCommittedIdentityV0::from_summary(
    PhysicalLocalReadbackSummaryV0 summary) {
  PhysicalLocalCommittedIdentityV0 id;
  id.schema = std::string(kIdentitySchema);
  id.job_sha256 = std::move(summary.job_sha256);
  id.set_sha256 = std::move(summary.set_sha256);
  id.run_kind = std::move(summary.run_kind);
  id.layout_producer_id = std::move(summary.layout_producer_id);
  id.layout_producer_version = std::move(summary.layout_producer_version);
  id.numeric_policy_id = std::move(summary.numeric_policy_id);
  id.layout_sha256 = std::move(summary.layout_sha256);
  id.geometry_sha256 = std::move(summary.geometry_sha256);
  id.connectivity_sha256 = std::move(summary.connectivity_sha256);
  id.stage_count = summary.stage_count;
  id.capability_count = summary.capability_count;
  id.instance_count = summary.instance_count;
  return id;
}

IdentityResult<void> validate_identity_shape(const PhysicalLocalCommittedIdentityV0& id) {
  if (id.schema != kIdentitySchema || !is_identity_key(id.job_sha256) || !is_identity_key(id.set_sha256) ||
      !is_identity_key(id.layout_sha256) || !is_identity_key(id.geometry_sha256) ||
      !is_identity_key(id.connectivity_sha256)) {
    return fail(E::CommittedIdentityInvalidRecord);
  }
  return {};
}

std::string identity_key(const PhysicalLocalCommittedIdentityV0& id) {
  std::string material(kIdentityKeySchema);
  material += '\0';
  material += id.job_sha256;
  material += '\0';
  material += id.set_sha256;
  return quor_base::hash::sha256_hex(material);
}

IdentityResult<std::pair<std::string, std::string>> exact_output_uri_identity(std::string_view uri,
                                                                              std::string_view file_name) {
  if (!uri.starts_with(kOutputsUriPrefix)) return fail(E::CommittedIdentityInvalidRecord);
  std::string_view rest = uri.substr(kOutputsUriPrefix.size());
  const std::size_t a = rest.find('/');
  if (a == std::string_view::npos) return fail(E::CommittedIdentityInvalidRecord);
  const std::size_t b = rest.find('/', a + 1);
  if (b == std::string_view::npos) return fail(E::CommittedIdentityInvalidRecord);
  const std::string_view job = rest.substr(0, a);
  const std::string_view set = rest.substr(a + 1, b - a - 1);
  const std::string_view file = rest.substr(b + 1);
  if (!is_identity_key(job) || !is_identity_key(set) || file != file_name) {
    return fail(E::CommittedIdentityInvalidRecord);
  }
  return std::pair<std::string, std::string>(job, set);
}

bool result_artifact_matches(const ec::EngineArtifactRefV1& artifact, const PhysicalLocalOutputManifestEntryV0& entry,
                             std::string_view expected_uri) {
  return artifact.artifact_id == entry.artifact_id && artifact.role == entry.role &&
         artifact.artifact_schema == entry.artifact_schema && artifact.sha256 == entry.sha256 &&
         artifact.uri == expected_uri;
}

IdentityResult<PhysicalLocalCommittedIdentityEntryV0> commit_succeeded_result_identity(
    int root, const ec::EngineJobV1& job, const ec::EngineResultV1& result,
    const readback::OutputSetDocumentDecoders& decoders) {
  if (result.status != ec::EngineResultStatusV1::Succeeded) return fail(E::CommittedIdentityInvalidRecord);
  auto job_sha256 = job.content_sha256();
  if (!job_sha256 || *job_sha256 != result.provenance.job_sha256) return fail(E::CommittedIdentityInvalidRecord);

  const auto& refs = result.outputs;
  if (refs.size() < 2 || refs.size() > 4) return fail(E::CommittedIdentityInvalidRecord);
  const auto& rows = readback::kExpectedOutputEntries;
  std::string uri_job, uri_set;
  // Layout and envelope first, then the job they name, then the pin documents.
  auto check_ref = [&](std::size_t i) -> IdentityResult<void> {
    if (!same_texts(refs[i], rows[i])) return fail(E::CommittedIdentityInvalidRecord);
    auto ids = exact_output_uri_identity(refs[i].uri, rows[i].file_name);
    if (!ids) return std::unexpected(ids.error());
    if (i == 0) {
      uri_job = ids->first;
      uri_set = ids->second;
    } else if (ids->first != uri_job || ids->second != uri_set) {
      return fail(E::CommittedIdentityInvalidRecord);
    }
    return {};
  };
  for (std::size_t i = 0; i < 2; ++i) {
    if (auto r = check_ref(i); !r) return std::unexpected(r.error());
  }
  if (uri_job != result.provenance.job_sha256) return fail(E::CommittedIdentityInvalidRecord);
  for (std::size_t i = 2; i < refs.size(); ++i) {
    if (auto r = check_ref(i); !r) return std::unexpected(r.error());
  }

  auto read = readback::read_physical_local_output_set_from_pinned_root(root, uri_job, uri_set, decoders);
  if (!read) return fail(readback::readback_runner_error(read.error()));
  // The result describes exactly the set read: as many references as
  // manifest entries, the optional documents present accordingly, and each
  // reference equal to its entry.
  const auto& entries = read->manifest.outputs;
  const bool pin_access = read->placed_pin_access.has_value();
  const bool pin_track = read->pin_track_access_qualification.has_value();
  const bool shape_ok = (entries.size() == 4 && pin_access && pin_track && refs.size() == 4) ||
                        (entries.size() == 3 && pin_access && !pin_track && refs.size() == 3) ||
                        (entries.size() == 2 && !pin_access && !pin_track && refs.size() == 2);
  if (!shape_ok) return fail(E::CommittedIdentityInvalidRecord);
  for (std::size_t i = 0; i < refs.size(); ++i) {
    if (!result_artifact_matches(refs[i], entries[i], output_uri(read->job_sha256, read->set_sha256,
                                                                 rows[i].file_name))) {
      return fail(E::CommittedIdentityInvalidRecord);
    }
  }
  auto summary = summary_from_readback(readback::summary_source(std::move(*read)));
  if (!summary) return std::unexpected(summary.error());
  PhysicalLocalCommittedIdentityV0 identity = PhysicalLocalCommittedIdentityV0::from_summary(std::move(*summary));
  if (auto r = validate_identity_shape(identity); !r) return std::unexpected(r.error());
  const std::string record = quor_json::to_compact(identity);
  if (record.size() > kPhysicalIdentityNamespace.record_byte_limit) return fail(E::CommittedIdentityInvalidRecord);
  PhysicalLocalCommittedIdentityEntryV0 entry{std::string(kIdentityEntrySchema), identity_key(identity),
                                              quor_base::hash::sha256_hex(record), std::move(identity)};
  if (auto r = publish_record(root, kPhysicalIdentityNamespace, entry.identity_key_sha256, record); !r) {
    return std::unexpected(r.error());
  }
  return entry;
}

IdentityResult<PhysicalLocalCommittedIdentityEntryV0> read_entry_by_key(
    int root, int namespace_dir, std::string_view key, const readback::OutputSetDocumentDecoders& decoders) {
  if (!is_identity_key(key)) return fail(E::CommittedIdentityInvalidRecord);
  auto bytes = read_record_bytes_at(namespace_dir, key, kPhysicalIdentityNamespace);
  if (!bytes) return std::unexpected(bytes.error());
  auto stored = quor_json::read<PhysicalLocalCommittedIdentityV0>(*bytes);
  if (!stored) return fail(E::CommittedIdentityInvalidRecord);
  if (auto r = validate_identity_shape(*stored); !r) return std::unexpected(r.error());
  if (quor_json::to_compact(*stored) != *bytes) return fail(E::CommittedIdentityInvalidRecord);
  if (identity_key(*stored) != key) return fail(E::CommittedIdentityInvalidRecord);
  auto rebuilt = identity_of_set(root, stored->job_sha256, stored->set_sha256, decoders);
  if (!rebuilt) return std::unexpected(rebuilt.error());
  if (!(*rebuilt == *stored)) return fail(E::CommittedIdentityConflict);
  return PhysicalLocalCommittedIdentityEntryV0{std::string(kIdentityEntrySchema), std::string(key),
                                               quor_base::hash::sha256_hex(*bytes), std::move(*stored)};
}

IdentityResult<PhysicalLocalCommittedIdentityListV0> list_physical_local_committed_identities(
    quor_base::ByteView workspace_root, const readback::OutputSetDocumentDecoders& decoders) {
  auto root = readback::open_physical_workspace_root(workspace_root);
  if (!root) {
    return fail(root.error() == readback::ReadbackError::InvalidWorkspaceRoot ? E::CommittedIdentityInvalidWorkspaceRoot
                                                                              : E::CommittedIdentityIo);
  }
  PhysicalLocalCommittedIdentityListV0 list{std::string(kIdentityListSchema), {}};
  auto ns = open_namespace_if_present(root->get(), kPhysicalIdentityNamespace.directory_name);
  if (!ns) return std::unexpected(ns.error());
  if (!*ns) return list;
  auto keys = list_committed_keys((*ns)->get(), kPhysicalIdentityNamespace);
  if (!keys) return std::unexpected(keys.error());
  for (const std::string& key : *keys) {
    auto entry = read_entry_by_key(root->get(), (*ns)->get(), key, decoders);
    if (!entry) return std::unexpected(entry.error());
    list.identities.push_back(std::move(*entry));
  }
  return list;
}

}  // namespace quor_physical_local_runner::committed_identity
