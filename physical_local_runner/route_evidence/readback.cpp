#include "physical_local_runner/route_evidence/readback.hpp"

#include <algorithm>
#include <utility>

#include "base/hash/sha256.hpp"
#include "eda_artifacts/physical_net_demand.hpp"
#include "eda_artifacts/physical_net_terminal.hpp"
#include "eda_artifacts/physical_route_centerline_projection.hpp"
#include "eda_artifacts/physical_route_congestion_screening.hpp"
#include "eda_artifacts/physical_route_congestion_summary.hpp"
#include "eda_artifacts/physical_route_demand.hpp"
#include "eda_artifacts/physical_route_evidence_closure.hpp"
#include "eda_artifacts/physical_route_search_policy.hpp"
#include "eda_artifacts/physical_route_search_problem.hpp"
#include "physical_local_runner/readback/root_pinning.hpp"

namespace quor_physical_local_runner::route_evidence {

namespace rt = quor_local_runner::runtime;
namespace rb = quor_physical_local_runner::readback;
using quor_base::Bytes;
using quor_base::ByteView;
using E = RouteEvidenceReadbackError;

namespace {

std::unexpected<E> fail(E e) { return std::unexpected(e); }

constexpr std::array<std::string_view, 13> kErrorNames{
    "invalid_identity",      "invalid_workspace_root", "unsupported_platform", "io",
    "inexact_file_set",      "snapshot_changed",       "too_large",            "invalid_manifest",
    "noncanonical_manifest", "invalid_artifact",       "noncanonical_artifact", "digest_mismatch",
    "identity_mismatch"};

// The workspace root services' errors as this readback reports them.
E root_error(rb::ReadbackError e) {
  switch (e) {
    case rb::ReadbackError::InvalidWorkspaceRoot: return E::InvalidWorkspaceRoot;
    case rb::ReadbackError::Unsupported: return E::UnsupportedPlatform;
    case rb::ReadbackError::Changed: return E::SnapshotChanged;
    default: return E::Io;
  }
}

bool runner_version_ok(std::string_view v) {
  if (v.size() < 20 || v.size() > 275 || !v.ends_with(kBuildQualifier)) return false;
  const std::string_view stem = v.substr(0, v.size() - kBuildQualifier.size());
  return std::all_of(stem.begin(), stem.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.' || c == '_';
  });
}

namespace ea = quor_eda_artifacts;

// In kind order.
const RouteEvidenceDocuments kDocuments{
    &canonical_document<ea::physical_route_demand::PhysicalSyntheticRouteDemandTrackGraphV0>,
    &canonical_document<ea::physical_net_demand::PhysicalSyntheticNetDemandCommodityGraphV0>,
    &canonical_document<ea::physical_net_terminal::PhysicalSyntheticNetTerminalAnchorGraphV0>,
    &canonical_document<ea::physical_route_search_problem::PhysicalSyntheticRouteSearchProblemV0>,
    &canonical_document<ea::physical_route_search_policy::PhysicalSyntheticRouteSearchPolicyV0>,
    &canonical_document<ea::physical_route_congestion_summary::PhysicalSyntheticRouteCongestionSummaryV0>,
    &canonical_document<ea::physical_route_congestion_screening::PhysicalSyntheticRouteCongestionScreeningCertificateV0>,
    &canonical_document<ea::physical_route_centerline_projection::PhysicalSyntheticRouteCenterlineProjectionV0>,
    &canonical_document<ea::physical_route_evidence_closure::PhysicalSyntheticRouteEvidenceClosureV0>,
};

}  // namespace

std::string_view error_name(E e) { return kErrorNames[static_cast<std::size_t>(e)]; }

std::string readback_failure_code(E e) {
  std::string code(code::kReadbackPrefix);
  code.append(error_name(e));
  return code;
}

E readback_error_of(rt::ReadbackFault fault) {
  switch (fault) {
    case rt::ReadbackFault::Io: return E::Io;
    case rt::ReadbackFault::InexactFileSet: return E::InexactFileSet;
    case rt::ReadbackFault::Changed: return E::SnapshotChanged;
    case rt::ReadbackFault::TooLarge: return E::TooLarge;
  }
  return E::Io;
}

const RouteEvidenceDocuments& route_evidence_documents() { return kDocuments; }

bool is_identity(std::string_view sha256) { return quor_base::hash::is_lower_sha256_hex(sha256); }

RouteReadbackResult<void> validate_manifest(RouteEvidenceKind kind,
                                            const PhysicalRouteEvidenceLocalOutputSetManifestV0& manifest,
                                            std::string_view job_sha256, ByteView artifact) {
  const RouteEvidenceStage& stage = stage_of(kind);
  if (manifest.schema != stage.manifest_schema) return fail(E::IdentityMismatch);
  if (manifest.job_sha256 != job_sha256 || manifest.job_sha256.size() != 64) return fail(E::IdentityMismatch);
  if (manifest.operation_contract_id != stage.contract_id) return fail(E::IdentityMismatch);
  if (manifest.numeric_policy_id != stage.numeric_policy_id) return fail(E::IdentityMismatch);
  if (!runner_version_ok(manifest.runner_version)) return fail(E::IdentityMismatch);
  const auto& entry = manifest.artifact;
  if (entry.artifact_id != stage.artifact_id || entry.role != stage.artifact_role ||
      entry.artifact_schema != stage.artifact_schema || entry.file_name != stage.file_name) {
    return fail(E::IdentityMismatch);
  }
  if (!is_identity(entry.sha256)) return fail(E::IdentityMismatch);
  if (entry.size_bytes < 1 || entry.size_bytes > stage.artifact_bound) return fail(E::IdentityMismatch);
  if (entry.size_bytes != artifact.size()) return fail(E::DigestMismatch);
  if (quor_base::hash::sha256_hex(artifact) != entry.sha256) return fail(E::DigestMismatch);
  return {};
}

RouteReadbackResult<void> validate_artifact(RouteEvidenceKind kind, ByteView artifact,
                                            const RouteEvidenceDocuments& documents) {
  const RouteEvidenceCanonicalizer canonicalize = documents[index_of(kind)];
  if (canonicalize == nullptr) return fail(E::InvalidArtifact);
  auto canonical = canonicalize(artifact);
  if (!canonical) return fail(E::InvalidArtifact);
  if (ByteView(*canonical) != artifact) return fail(E::NoncanonicalArtifact);
  return {};
}

RouteReadbackResult<RawReadback> read_raw_from_pinned_root(int root, RouteEvidenceKind kind,
                                                           std::string_view job_sha256, std::string_view set_sha256,
                                                           const RouteEvidenceDocuments& documents) {
  if (!is_identity(job_sha256) || !is_identity(set_sha256)) return fail(E::InvalidIdentity);
  const RouteEvidenceStage& stage = stage_of(kind);

  auto set = rt::PinnedOutputSet::open(root, job_sha256, set_sha256);
  if (!set) return fail(E::Io);
  const std::array<std::string_view, 2> names{kManifestFileName, stage.file_name};
  if (auto r = set->require_exact_names(names); !r) return fail(readback_error_of(r.error()));

  constexpr auto kStrictness = rt::Strictness::SingleLink;
  auto artifact_file = set->pin(stage.file_name, stage.artifact_bound, kStrictness);
  if (!artifact_file) return fail(readback_error_of(artifact_file.error()));
  auto manifest_file = set->pin(kManifestFileName, kManifestBound, kStrictness);
  if (!manifest_file) return fail(readback_error_of(manifest_file.error()));

  auto artifact = artifact_file->read_bounded();
  if (!artifact) return fail(readback_error_of(artifact.error()));
  auto manifest_bytes = manifest_file->read_bounded();
  if (!manifest_bytes) return fail(readback_error_of(manifest_bytes.error()));

  if (quor_base::hash::sha256_hex(*manifest_bytes) != set_sha256) return fail(E::DigestMismatch);
  auto manifest = read_manifest(*manifest_bytes);
  if (!manifest) return fail(E::InvalidManifest);
  if (auto r = validate_manifest(kind, *manifest, job_sha256, *artifact); !r) return std::unexpected(r.error());
  if (route_evidence::manifest_bytes(*manifest) != *manifest_bytes) return fail(E::NoncanonicalManifest);
  if (auto r = validate_artifact(kind, *artifact, documents); !r) return std::unexpected(r.error());

  if (auto r = artifact_file->verify_unchanged(); !r) return fail(readback_error_of(r.error()));
  if (auto r = manifest_file->verify_unchanged(); !r) return fail(readback_error_of(r.error()));
  if (auto r = set->require_exact_names(names); !r) return fail(readback_error_of(r.error()));
  return RawReadback{std::move(*manifest), std::move(*artifact)};
}

RouteReadbackResult<RawReadback> read_raw(ByteView workspace_root, RouteEvidenceKind kind,
                                          std::string_view job_sha256, std::string_view set_sha256,
                                          const RouteEvidenceDocuments& documents) {
  if (!is_identity(job_sha256) || !is_identity(set_sha256)) return fail(E::InvalidIdentity);
  // Only the route search policy readback takes the current directory as ".".
  const bool allow_dot = kind == RouteEvidenceKind::RouteSearchPolicyMaterialization;
  auto root = allow_dot ? rb::open_physical_workspace_root_allow_exact_dot(workspace_root)
                        : rb::open_physical_workspace_root(workspace_root);
  if (!root) return fail(E::InvalidWorkspaceRoot);
  auto identity = rb::physical_workspace_root_identity(root->get());
  if (!identity) return fail(root_error(identity.error()));
  auto raw = read_raw_from_pinned_root(root->get(), kind, job_sha256, set_sha256, documents);
  if (!raw) return raw;
  auto still = allow_dot ? rb::verify_physical_workspace_root_path_allow_exact_dot(root->get(), *identity,
                                                                                   workspace_root)
                         : rb::verify_physical_workspace_root_path(root->get(), *identity, workspace_root);
  if (!still) return fail(root_error(still.error()));
  return raw;
}

Bytes RouteEvidenceReadbackRecord::json_bytes() const {
  // The identities are 64 hexadecimal characters and both embedded
  // documents are canonical JSON already, so nothing needs escaping.
  const Bytes manifest_json = manifest_bytes(manifest);
  const std::string_view key = stage_of(kind).record_key;
  Bytes line;
  line.reserve(document.size() + manifest_json.size() + 200);
  line.append("{\"job_sha256\":\"").append(job_sha256).append("\",\"set_sha256\":\"").append(set_sha256);
  line.append("\",\"manifest\":").append(manifest_json).append(",\"").append(key).append("\":");
  line.append(document).append("}");
  return line;
}

RouteReadbackResult<RouteEvidenceReadbackRecord> read_route_evidence_output_set(
    RouteEvidenceKind kind, ByteView workspace_root, std::string_view job_sha256, std::string_view set_sha256,
    const RouteEvidenceDocuments& documents) {
  auto raw = read_raw(workspace_root, kind, job_sha256, set_sha256, documents);
  if (!raw) return std::unexpected(raw.error());
  // The artifact passed validate_artifact: its bytes are the document's
  // canonical form, which is what the document's writer prints.
  return RouteEvidenceReadbackRecord{kind, std::string(job_sha256), std::string(set_sha256),
                                     std::move(raw->manifest), std::move(raw->artifact)};
}

RouteReadbackResult<RouteEvidenceReadbackRecord> read_physical_route_evidence_closure_output_set_from_pinned_root(
    int root, std::string_view job_sha256, std::string_view set_sha256, const RouteEvidenceDocuments& documents) {
  constexpr auto kind = RouteEvidenceKind::RouteEvidenceClosure;
  auto raw = read_raw_from_pinned_root(root, kind, job_sha256, set_sha256, documents);
  if (!raw) return std::unexpected(raw.error());
  return RouteEvidenceReadbackRecord{kind, std::string(job_sha256), std::string(set_sha256),
                                     std::move(raw->manifest), std::move(raw->artifact)};
}

std::optional<RouteEvidenceKind> kind_of_readback_word(std::string_view word) {
  for (const RouteEvidenceStage& stage : kRouteEvidenceStages) {
    if (stage.readback_word == word) return stage.kind;
  }
  return std::nullopt;
}

}  // namespace quor_physical_local_runner::route_evidence
