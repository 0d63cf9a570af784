#include "physical_local_runner/committed_identity/closure_identity.hpp"

#include <string>

#include "base/hash/sha256.hpp"
#include "physical_local_runner/committed_identity/physical_identity.hpp"
#include "eda_artifacts/physical_route_evidence_closure.hpp"
#include "physical_local_runner/readback/root_pinning.hpp"
#include "physical_local_runner/route_evidence/readback.hpp"
#include "physical_runner_bridge/route_evidence_closure_job.hpp"

namespace quor_physical_local_runner::committed_identity {

namespace ec = quor_engine_contracts;
using E = PhysicalLocalRunnerError;
using Closure = PhysicalRouteEvidenceClosureCommittedIdentityV0;
using ClosureEntry = PhysicalRouteEvidenceClosureCommittedIdentityEntryV0;

namespace {

std::unexpected<E> fail(E e) { return std::unexpected(e); }

constexpr std::string_view kClosureArtifactId = "physical-route-evidence-closure";
constexpr std::string_view kClosureRole = "route_evidence_closure";
constexpr std::string_view kClosureSchema = "physical-synthetic-route-evidence-closure.v0";

// The identity the closure set below the root reads back to. Without a
// closure readback in this build nothing can be verified.
IdentityResult<Closure> identity_of_closure_set(int root, std::string_view job, std::string_view set,
                                                RouteEvidenceClosureReadback readback) {
  if (readback == nullptr) return fail(E::CommittedIdentityUnsupportedPlatform);
  auto facts = readback(root, job, set);
  if (!facts) return fail(E::CommittedIdentityInvalidRecord);
  return closure_identity_from_readback(*facts);
}

// Opens the root as the closure commands name it: absolute, or exactly ".".
IdentityResult<quor_base::fs::UniqueFd> open_closure_root(quor_base::ByteView workspace_root) {
  auto root = readback::open_physical_workspace_root_allow_exact_dot(workspace_root);
  if (!root) {
    return fail(root.error() == readback::ReadbackError::InvalidWorkspaceRoot ? E::CommittedIdentityInvalidWorkspaceRoot
                                                                              : E::CommittedIdentityIo);
  }
  return std::move(*root);
}

}  // namespace

namespace {

// The closure set read back below the held root; its identities come from
// the closure document the readback proved valid and canonical.
std::optional<RouteEvidenceClosureReadbackFacts> read_closure_set(int root, std::string_view job_sha256,
                                                                  std::string_view set_sha256) {
  auto record =
      route_evidence::read_physical_route_evidence_closure_output_set_from_pinned_root(root, job_sha256, set_sha256);
  if (!record) return std::nullopt;
  auto closure =
      quor_eda_artifacts::physical_route_evidence_closure::PhysicalSyntheticRouteEvidenceClosureV0::read_json(
          record->document);
  if (!closure) return std::nullopt;
  return RouteEvidenceClosureReadbackFacts{std::move(record->job_sha256),
                                           std::move(record->set_sha256),
                                           std::move(record->manifest.artifact.sha256),
                                           std::move(closure->route_demand_track_graph_sha256),
                                           std::move(closure->route_tree_sha256),
                                           std::move(closure->route_resource_accounting_sha256)};
}

}  // namespace

RouteEvidenceClosureReadback route_evidence_closure_readback() { return &read_closure_set; }

Closure closure_identity_from_readback(const RouteEvidenceClosureReadbackFacts& r) {
  Closure c;
  c.schema = std::string(kClosureIdentitySchema);
  c.job_sha256 = r.job_sha256;
  c.set_sha256 = r.set_sha256;
  c.closure_sha256 = r.closure_file_sha256;
  c.closure_uri = "workspace://outputs/" + r.job_sha256 + "/" + r.set_sha256 + "/" + std::string(kClosureFileName);
  c.route_demand_track_graph_sha256 = r.route_demand_track_graph_sha256;
  c.route_tree_sha256 = r.route_tree_sha256;
  c.route_resource_accounting_sha256 = r.route_resource_accounting_sha256;
  return c;
}

std::string route_evidence_closure_identity_key(const Closure& identity) {
  std::string material(kClosureIdentityKeySchema);
  material += '\0';
  material += identity.job_sha256;
  material += '\0';
  material += identity.set_sha256;
  return quor_base::hash::sha256_hex(material);
}

IdentityResult<void> validate_route_evidence_closure_identity_shape(const Closure& c) {
  if (c.schema != kClosureIdentitySchema) return fail(E::CommittedIdentityInvalidRecord);
  for (const std::string* digest : {&c.job_sha256, &c.set_sha256, &c.closure_sha256,
                                    &c.route_demand_track_graph_sha256, &c.route_tree_sha256,
                                    &c.route_resource_accounting_sha256}) {
    if (!is_identity_key(*digest)) return fail(E::CommittedIdentityInvalidRecord);
  }
  auto named = exact_output_uri_identity(c.closure_uri, kClosureFileName);
  if (!named || named->first != c.job_sha256 || named->second != c.set_sha256) {
    return fail(E::CommittedIdentityInvalidRecord);
  }
  return {};
}

IdentityResult<ClosureEntry> publish_route_evidence_closure_identity(int root, Closure identity) {
  if (auto r = validate_route_evidence_closure_identity_shape(identity); !r) return std::unexpected(r.error());
  const std::string record = quor_json::to_compact(identity);
  if (record.size() > kRouteEvidenceClosureIdentityNamespace.record_byte_limit) {
    return fail(E::CommittedIdentityInvalidRecord);
  }
  ClosureEntry entry{std::string(kClosureIdentityEntrySchema), route_evidence_closure_identity_key(identity),
                     quor_base::hash::sha256_hex(record), std::move(identity)};
  if (auto r = publish_record(root, kRouteEvidenceClosureIdentityNamespace, entry.identity_key_sha256, record); !r) {
    return std::unexpected(r.error());
  }
  return entry;
}

IdentityResult<ClosureEntry> commit_succeeded_route_evidence_closure_identity(int root, const ec::EngineJobV1& job,
                                                                              const ec::EngineResultV1& result,
                                                                              RouteEvidenceClosureReadback readback) {
  if (!(job.operation == quor_physical_runner_bridge::route_evidence_closure_job::physical_route_evidence_closure_operation_v0())) {
    return fail(E::CommittedIdentityInvalidRecord);
  }
  if (result.status != ec::EngineResultStatusV1::Succeeded) return fail(E::CommittedIdentityInvalidRecord);
  auto job_sha256 = job.content_sha256();
  if (!job_sha256) return fail(E::CommittedIdentityInvalidRecord);
  if (result.outputs.size() != 1) return fail(E::CommittedIdentityInvalidRecord);
  const auto& ref = result.outputs.front();
  if (ref.artifact_id != kClosureArtifactId || ref.role != kClosureRole || ref.artifact_schema != kClosureSchema ||
      result.provenance.job_sha256 != *job_sha256) {
    return fail(E::CommittedIdentityInvalidRecord);
  }
  auto named = exact_output_uri_identity(ref.uri, kClosureFileName);
  if (!named || named->first != *job_sha256) return fail(E::CommittedIdentityInvalidRecord);
  auto identity = identity_of_closure_set(root, named->first, named->second, readback);
  if (!identity) return std::unexpected(identity.error());
  if (identity->closure_sha256 != ref.sha256 || identity->closure_uri != ref.uri) {
    return fail(E::CommittedIdentityConflict);
  }
  return publish_route_evidence_closure_identity(root, std::move(*identity));
}

IdentityResult<ClosureEntry> read_route_evidence_closure_entry_by_key(int root, int namespace_dir,
                                                                      std::string_view key,
                                                                      RouteEvidenceClosureReadback readback) {
  if (!is_identity_key(key)) return fail(E::CommittedIdentityInvalidRecord);
  auto bytes = read_record_bytes_at(namespace_dir, key, kRouteEvidenceClosureIdentityNamespace);
  if (!bytes) return std::unexpected(bytes.error());
  auto stored = quor_json::read<Closure>(*bytes);
  if (!stored) return fail(E::CommittedIdentityInvalidRecord);
  if (auto r = validate_route_evidence_closure_identity_shape(*stored); !r) return std::unexpected(r.error());
  if (quor_json::to_compact(*stored) != *bytes) return fail(E::CommittedIdentityInvalidRecord);
  if (route_evidence_closure_identity_key(*stored) != key) return fail(E::CommittedIdentityInvalidRecord);
  auto rebuilt = identity_of_closure_set(root, stored->job_sha256, stored->set_sha256, readback);
  if (!rebuilt) return std::unexpected(rebuilt.error());
  if (!(*rebuilt == *stored)) return fail(E::CommittedIdentityConflict);
  return ClosureEntry{std::string(kClosureIdentityEntrySchema), std::string(key),
                      quor_base::hash::sha256_hex(*bytes), std::move(*stored)};
}

IdentityResult<PhysicalRouteEvidenceClosureCommittedIdentityListV0>
list_physical_route_evidence_closure_committed_identities(quor_base::ByteView workspace_root,
                                                          RouteEvidenceClosureReadback readback) {
  auto root = open_closure_root(workspace_root);
  if (!root) return std::unexpected(root.error());
  PhysicalRouteEvidenceClosureCommittedIdentityListV0 list{std::string(kClosureIdentityListSchema), {}};
  auto ns = open_namespace_if_present(root->get(), kRouteEvidenceClosureIdentityNamespace.directory_name);
  if (!ns) return std::unexpected(ns.error());
  if (!*ns) return list;
  auto keys = list_committed_keys((*ns)->get(), kRouteEvidenceClosureIdentityNamespace);
  if (!keys) return std::unexpected(keys.error());
  for (const std::string& key : *keys) {
    auto entry = read_route_evidence_closure_entry_by_key(root->get(), (*ns)->get(), key, readback);
    if (!entry) return std::unexpected(entry.error());
    list.identities.push_back(std::move(*entry));
  }
  return list;
}

IdentityResult<ClosureEntry> read_physical_route_evidence_closure_committed_identity(
    quor_base::ByteView workspace_root, const ClosureEntry& given, RouteEvidenceClosureReadback readback) {
  if (given.schema != kClosureIdentityEntrySchema || !is_identity_key(given.identity_key_sha256) ||
      !is_identity_key(given.record_sha256)) {
    return fail(E::CommittedIdentityInvalidRecord);
  }
  auto root = open_closure_root(workspace_root);
  if (!root) return std::unexpected(root.error());
  auto ns = open_namespace_if_present(root->get(), kRouteEvidenceClosureIdentityNamespace.directory_name);
  if (!ns) return std::unexpected(ns.error());
  if (!*ns) return fail(E::CommittedIdentityInvalidRecord);
  auto entry = read_route_evidence_closure_entry_by_key(root->get(), (*ns)->get(), given.identity_key_sha256,
                                                        readback);
  if (!entry) return std::unexpected(entry.error());
  if (!(*entry == given)) return fail(E::CommittedIdentityConflict);
  return std::move(*entry);
}

}  // namespace quor_physical_local_runner::committed_identity
