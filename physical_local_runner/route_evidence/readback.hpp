#pragma once
// Reading a committed route-evidence output set back: exactly the manifest
// and the stage's artifact, each pinned by descriptor and snapshot and read
// within its bound, the manifest hashing to the set identity and naming
// exactly what the stage commits, the artifact valid and canonical, and
// nothing changed while it was read. Nothing is written.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "local_runner/runtime/pinned_output_set.hpp"
#include "physical_local_runner/route_evidence/catalogue.hpp"
#include "physical_local_runner/route_evidence/manifest.hpp"

namespace quor_physical_local_runner::route_evidence {

enum class RouteEvidenceReadbackError : std::uint8_t {
  InvalidIdentity,
  InvalidWorkspaceRoot,
  UnsupportedPlatform,
  Io,
  InexactFileSet,
  SnapshotChanged,
  TooLarge,
  InvalidManifest,
  NoncanonicalManifest,
  InvalidArtifact,
  NoncanonicalArtifact,
  DigestMismatch,
  IdentityMismatch,
};

// "invalid_identity", ... as the failure codes name them.
[[nodiscard]] std::string_view error_name(RouteEvidenceReadbackError e);
// "physical.local_runner.route_evidence_readback." + the name.
[[nodiscard]] std::string readback_failure_code(RouteEvidenceReadbackError e);
[[nodiscard]] RouteEvidenceReadbackError readback_error_of(quor_local_runner::runtime::ReadbackFault fault);

template <class T>
using RouteReadbackResult = std::expected<T, RouteEvidenceReadbackError>;

// A stage document's own reader: the strict read and the document's
// validation, giving its canonical bytes; nullopt when either fails.
using RouteEvidenceCanonicalizer = std::optional<quor_base::Bytes> (*)(quor_base::ByteView bytes);
using RouteEvidenceDocuments = std::array<RouteEvidenceCanonicalizer, kRouteEvidenceKinds>;
// The reader of a document type with a strict `read_json` and a validating
// `canonical_json_bytes`; what a stage's entry in the table below is made of.
template <class Document>
std::optional<quor_base::Bytes> canonical_document(quor_base::ByteView bytes) {
  auto document = Document::read_json(bytes);
  if (!document) return std::nullopt;
  auto canonical = document->canonical_json_bytes();
  if (!canonical) return std::nullopt;
  return quor_base::Bytes(std::move(*canonical));
}

// The stage documents this build reads; each stage's document plugs in here.
// A stage without one cannot prove an artifact valid (invalid_artifact).
[[nodiscard]] const RouteEvidenceDocuments& route_evidence_documents();

struct RawReadback {
  PhysicalRouteEvidenceLocalOutputSetManifestV0 manifest;
  quor_base::Bytes artifact;
};

// 64 lowercase hexadecimal characters.
[[nodiscard]] bool is_identity(std::string_view sha256);

// Manifest values against the stage's: identity_mismatch, or
// digest_mismatch for the artifact's length and digest.
[[nodiscard]] RouteReadbackResult<void> validate_manifest(RouteEvidenceKind kind,
                                                          const PhysicalRouteEvidenceLocalOutputSetManifestV0& manifest,
                                                          std::string_view job_sha256, quor_base::ByteView artifact);
// The artifact is the stage's document in canonical form.
[[nodiscard]] RouteReadbackResult<void> validate_artifact(RouteEvidenceKind kind, quor_base::ByteView artifact,
                                                          const RouteEvidenceDocuments& documents);

// Below a workspace root the caller opened and keeps.
[[nodiscard]] RouteReadbackResult<RawReadback> read_raw_from_pinned_root(
    int root, RouteEvidenceKind kind, std::string_view job_sha256, std::string_view set_sha256,
    const RouteEvidenceDocuments& documents = route_evidence_documents());
// Opens the root path (only the route search policy readback accepts "."),
// reads below it, and proves the path still names that root afterwards.
[[nodiscard]] RouteReadbackResult<RawReadback> read_raw(
    quor_base::ByteView workspace_root, RouteEvidenceKind kind, std::string_view job_sha256,
    std::string_view set_sha256, const RouteEvidenceDocuments& documents = route_evidence_documents());

// A stage's readback record: the two identities, the manifest and the
// document under the stage's key.
struct RouteEvidenceReadbackRecord {
  RouteEvidenceKind kind = RouteEvidenceKind::RouteDemandTrackGraphProjection;
  std::string job_sha256;
  std::string set_sha256;
  PhysicalRouteEvidenceLocalOutputSetManifestV0 manifest;
  quor_base::Bytes document;  // the canonical document bytes
  // {"job_sha256":…,"set_sha256":…,"manifest":{…},"<key>":{…}}, compact.
  [[nodiscard]] quor_base::Bytes json_bytes() const;
};

[[nodiscard]] RouteReadbackResult<RouteEvidenceReadbackRecord> read_route_evidence_output_set(
    RouteEvidenceKind kind, quor_base::ByteView workspace_root, std::string_view job_sha256,
    std::string_view set_sha256, const RouteEvidenceDocuments& documents = route_evidence_documents());

// The closure below a root the caller holds (committed identities).
[[nodiscard]] RouteReadbackResult<RouteEvidenceReadbackRecord>
read_physical_route_evidence_closure_output_set_from_pinned_root(
    int root, std::string_view job_sha256, std::string_view set_sha256,
    const RouteEvidenceDocuments& documents = route_evidence_documents());

// The stage whose readback command is this word.
[[nodiscard]] std::optional<RouteEvidenceKind> kind_of_readback_word(std::string_view word);

}  // namespace quor_physical_local_runner::route_evidence
