#pragma once
// The inspection receipt store below a workspace
// (".tessavirn/artifacts/eda-inspect" with "results" and "manifests"): each
// entry is the canonical receipt under its SHA-256 and a manifest of the
// same name. Receipts are re-validated in full before they are stored and
// on every readback; nothing is replaced or removed; a GDS receipt enters
// only after its source was inspected again and reproduced it byte for byte.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/fs/fs.hpp"
#include "base/json/json.hpp"
#include "base/store/pinned_store.hpp"
#include "qj/qj_io/eda_artifact_inspect/documents.hpp"

namespace qj_io::eda_artifact_inspect_store {

using eda_artifact_inspect::EdaArtifactInspectFormatV1;
using quor_base::Bytes;
using quor_base::ByteView;

inline constexpr std::uint64_t kResultLimit = 67108864;
inline constexpr std::uint64_t kReceiptFileLimit = 67108865;
inline constexpr std::uint64_t kManifestLimit = 65536;
inline constexpr std::uint64_t kReplayAggregateLimit = 134217728;
inline constexpr std::string_view kManifestSchema = "tessavirn.eda-inspect.artifact-manifest.v1";
inline constexpr std::string_view kBindingSchema = "tessavirn.eda-inspect.gds-source-replay-binding.v1";

enum class StoreErrorKind : std::uint8_t {
  InvalidWorkspace,
  Symlink,
  NonRegularFile,
  UnsafeMetadata,
  NonDirectory,
  ReceiptTooLarge,
  InvalidReceipt,
  InvalidManifest,
  EntryNotFound,
  DigestCollision,
  Io,
  Json,
};

struct EdaArtifactInspectStoreError {
  StoreErrorKind kind = StoreErrorKind::InvalidWorkspace;
  std::string text;          // InvalidWorkspace, InvalidReceipt, InvalidManifest, Json, EntryNotFound (id)
  Bytes path;                // path-carrying kinds
  std::string_view action;   // Io
  int os_error = 0;          // Io (0: a write that stored nothing)

  static EdaArtifactInspectStoreError of(StoreErrorKind k, std::string text) { return {k, std::move(text), {}, {}, 0}; }
  static EdaArtifactInspectStoreError at(StoreErrorKind k, ByteView path) { return {k, {}, Bytes(path), {}, 0}; }
  static EdaArtifactInspectStoreError receipt(std::string text) { return of(StoreErrorKind::InvalidReceipt, std::move(text)); }
  static EdaArtifactInspectStoreError manifest(std::string text) { return of(StoreErrorKind::InvalidManifest, std::move(text)); }
  static EdaArtifactInspectStoreError io(std::string_view action, ByteView path, int os_error) {
    return {StoreErrorKind::Io, {}, Bytes(path), action, os_error};
  }
  std::string message() const;
};

template <class T>
using StoreResult = std::expected<T, EdaArtifactInspectStoreError>;

struct EdaArtifactInspectGdsReplayBindingV1 {
  std::string schema;
  std::uint32_t version = 0;
  std::string source_sha256;
  std::uint64_t source_byte_length = 0;
  std::string canonical_receipt_sha256;
  friend bool operator==(const EdaArtifactInspectGdsReplayBindingV1&, const EdaArtifactInspectGdsReplayBindingV1&) = default;
};

struct EdaArtifactInspectManifestV1 {
  std::string schema;
  std::uint32_t version = 0;
  std::string entry_id;
  std::string operation_id;
  std::string result_schema;
  EdaArtifactInspectFormatV1 format = EdaArtifactInspectFormatV1::SdcArtifact;
  std::string input_sha256;
  std::uint64_t input_byte_length = 0;
  std::string request_sha256;
  std::string parser_engine;
  std::string parser_engine_version;
  std::string parser_id;
  std::string parser_version;
  std::string implementation_source;
  std::string inventory_sha256;
  std::string diagnostics_sha256;
  std::string provenance_sha256;
  std::string envelope_sha256;
  std::string relative_path;
  std::optional<EdaArtifactInspectGdsReplayBindingV1> replay_binding;
  std::uint64_t created_at = 0;
  friend bool operator==(const EdaArtifactInspectManifestV1&, const EdaArtifactInspectManifestV1&) = default;
};

enum class ReceiptValidationMode : std::uint8_t { Submission, GdsSourceReplay, StoredEntry, StoredEntryWithReplayBinding };

struct ReceiptMetadata {
  std::string input_sha256;
  std::string request_sha256;
  std::string parser_engine_version;
  std::string parser_id;
  std::string parser_version;
  std::string implementation_source;
  std::string inventory_sha256;
  std::string diagnostics_sha256;
  std::string provenance_sha256;
  std::uint64_t input_byte_length = 0;
  EdaArtifactInspectFormatV1 format = EdaArtifactInspectFormatV1::SdcArtifact;
};

struct ValidatedReceipt {
  Bytes canonical;
  ReceiptMetadata metadata;
};

enum class NameRule : std::uint8_t { Absent, Optional, Required };
enum class ReferencedContentRule : std::uint8_t { Absent, AnyDigest, InputDigest };

struct ExpectedParserIdentity {
  std::string_view summary_kind;
  std::string_view parser_id;
  std::string_view parser_version;
  std::string_view implementation_source;
  std::string_view primary_code;
  NameRule name_rule;
  ReferencedContentRule referenced_content_rule;
  eda_artifact_inspect::EdaArtifactSemanticAuthorityLevelV1 authority_level;
  eda_artifact_inspect::EdaArtifactInspectDiagnosticSeverityV1 primary_severity;
};

ExpectedParserIdentity expected_identity_for_parser(EdaArtifactInspectFormatV1 format, std::string_view parser_id,
                                                    std::string_view parser_version,
                                                    std::string_view implementation_source);
bool is_source_replay_gds_parser_version(std::string_view version);
StoreResult<ValidatedReceipt> validate_receipt_json(ByteView bytes, ReceiptValidationMode mode);

// Per-format inventory checks (yes or no).
bool validate_inventory_keys(const eda_artifact_inspect::EdaArtifactInspectResultV1& r);
// The LEF and DEF semantic revisions, re-derived from the carried model.
// The SDC receipt: the carried constraint set is written canonically again
// and recounted; every count and property must agree.
bool validate_sdc_inventory(const eda_artifact_inspect::EdaArtifactNormalizedSummaryV1& s);
bool validate_lef_inventory(const eda_artifact_inspect::EdaArtifactNormalizedSummaryV1& s,
                            std::string_view input_sha256);
bool validate_def_inventory(const eda_artifact_inspect::EdaArtifactNormalizedSummaryV1& s,
                            std::string_view input_sha256);
// The Liberty semantic revision, re-derived from the carried model.
bool validate_liberty_inventory(const eda_artifact_inspect::EdaArtifactNormalizedSummaryV1& s,
                                std::string_view input_sha256);

StoreResult<void> validate_manifest(const EdaArtifactInspectManifestV1& m, std::string_view id);
StoreResult<void> validate_manifest_binding(const EdaArtifactInspectManifestV1& m, const ReceiptMetadata& meta,
                                            std::string_view id);

struct VerifiedGdsSourceReplay {
  ValidatedReceipt receipt;
  EdaArtifactInspectGdsReplayBindingV1 binding;
  bool matches = false;
};

class EdaArtifactInspectStore {
 public:
  static StoreResult<EdaArtifactInspectStore> open(ByteView workspace);
  static StoreResult<EdaArtifactInspectStore> open_from_workspace_file(ByteView workspace, quor_base::fs::UniqueFd held);

  StoreResult<void> verify_boundary() const;
  StoreResult<EdaArtifactInspectManifestV1> store_receipt_path(ByteView path) const;
  StoreResult<EdaArtifactInspectManifestV1> store_receipt_json(ByteView bytes) const;
  StoreResult<EdaArtifactInspectManifestV1> store_validated_receipt(
      const ValidatedReceipt& v, const std::optional<EdaArtifactInspectGdsReplayBindingV1>& binding) const;
  StoreResult<std::vector<EdaArtifactInspectManifestV1>> list() const;
  StoreResult<Bytes> load_receipt_json(std::string_view id) const;
  StoreResult<std::pair<EdaArtifactInspectManifestV1, Bytes>> read_entry(std::string_view id) const;
  StoreResult<Bytes> read_result_file(std::string_view id) const;

  static StoreResult<VerifiedGdsSourceReplay> verify_gds_source_replay(ByteView receipt, Bytes source);
  StoreResult<EdaArtifactInspectManifestV1> store_verified_gds_source_replay(const VerifiedGdsSourceReplay& r) const;

  const Bytes& results_path() const { return store_.leaf_path(0); }
  const Bytes& manifests_path() const { return store_.leaf_path(1); }

 private:
  explicit EdaArtifactInspectStore(quor_base::store::PinnedStore s) : store_(std::move(s)) {}
  quor_base::store::PinnedStore store_;
};

EdaArtifactInspectStoreError from_fault(const quor_base::store::PinnedFault& f);

}  // namespace qj_io::eda_artifact_inspect_store

namespace quor_json {
template <>
struct Describe<qj_io::eda_artifact_inspect_store::EdaArtifactInspectGdsReplayBindingV1> {
  using B = qj_io::eda_artifact_inspect_store::EdaArtifactInspectGdsReplayBindingV1;
  static constexpr auto json =
      record<B>("EdaArtifactInspectGdsReplayBindingV1", field<&B::schema>("schema"), field<&B::version>("version"),
                field<&B::source_sha256>("sourceSha256"), field<&B::source_byte_length>("sourceByteLength"),
                field<&B::canonical_receipt_sha256>("canonicalReceiptSha256"))
          .object_only();
};
template <>
struct Describe<qj_io::eda_artifact_inspect_store::EdaArtifactInspectManifestV1> {
  using M = qj_io::eda_artifact_inspect_store::EdaArtifactInspectManifestV1;
  static constexpr auto json =
      record<M>("EdaArtifactInspectManifestV1", field<&M::schema>("schema"), field<&M::version>("version"),
                field<&M::entry_id>("entryId"), field<&M::operation_id>("operationId"),
                field<&M::result_schema>("resultSchema"), field<&M::format>("format"),
                field<&M::input_sha256>("inputSha256"), field<&M::input_byte_length>("inputByteLength"),
                field<&M::request_sha256>("requestSha256"), field<&M::parser_engine>("parserEngine"),
                field<&M::parser_engine_version>("parserEngineVersion"), field<&M::parser_id>("parserId"),
                field<&M::parser_version>("parserVersion"),
                field<&M::implementation_source>("implementationSource"),
                field<&M::inventory_sha256>("inventorySha256"), field<&M::diagnostics_sha256>("diagnosticsSha256"),
                field<&M::provenance_sha256>("provenanceSha256"), field<&M::envelope_sha256>("envelopeSha256"),
                field<&M::relative_path>("relativePath"), field<&M::replay_binding>("replayBinding"),
                field<&M::created_at>("createdAt"))
          .object_only();
};
}  // namespace quor_json
