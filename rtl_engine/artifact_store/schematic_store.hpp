#pragma once
// Content-addressed store of schematic documents in a workspace
// (".tessavirn/artifacts/rtl-schematic"). A document is validated in full,
// written again in canonical compact form, named by the SHA-256 of those
// bytes and published with a manifest; every load re-verifies the entry.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "rtl_engine/artifact_store/schematic_document.hpp"
#include "rtl_engine/artifact_store/store_files.hpp"

namespace quor_rtl_engine::artifact_store {

inline constexpr std::string_view kSchematicManifestSchema = "tessavirn.rtl-schematic.artifact-manifest.v1";
inline constexpr std::string_view kSchematicDocumentSchema = quor_rtl_compiler::schematic::kSchema;

// Item bounds of one document (inclusive).
inline constexpr std::size_t kMaxSchematicModules = 4096;
inline constexpr std::size_t kMaxSchematicInstances = 4096;
inline constexpr std::size_t kMaxSchematicNets = 65536;
inline constexpr std::size_t kMaxSchematicConnections = 65536;
inline constexpr std::size_t kMaxSchematicDiagnostics = 65536;
inline constexpr std::size_t kMaxSchematicUnsupported = 65536;
// Text bounds in UTF-8 bytes (inclusive).
inline constexpr std::size_t kMaxSchematicIdentityBytes = 4096;
inline constexpr std::size_t kMaxSchematicTextBytes = 16384;
inline constexpr std::size_t kMaxSchematicPathBytes = 4096;
inline constexpr std::size_t kMaxSchematicPathSegments = 128;

struct RtlSchematicArtifactManifestV1 {
  std::string schema;
  std::string entry_id;
  std::string artifact_schema;
  SchematicStatus status = SchematicStatus::Complete;
  std::optional<std::string> top_module;
  std::string content_sha256;
  std::string envelope_sha256;
  std::string relative_path;
  std::uint64_t created_at = 0;
};

struct ValidatedSchematicDocument {
  std::string canonical;
  SchematicDocument document;
};

StoreResult<ValidatedSchematicDocument> validate_schematic_document_json(quor_base::ByteView bytes);
StoreResult<void> validate_schematic_identity(std::string_view text, std::string_view label);
bool is_bounded_schematic_text(std::string_view text);
StoreResult<void> validate_schematic_source_ref(std::string_view path);
StoreResult<void> validate_schematic_manifest(const RtlSchematicArtifactManifestV1& manifest,
                                              std::string_view entry_id);
StoreResult<void> validate_schematic_manifest_binding(const RtlSchematicArtifactManifestV1& manifest,
                                                      const SchematicDocument& document, std::string_view entry_id);

class RtlSchematicArtifactStore {
 public:
  static StoreResult<RtlSchematicArtifactStore> open(quor_base::ByteView workspace);

  StoreResult<RtlSchematicArtifactManifestV1> store_document_json(quor_base::ByteView bytes) const;
  StoreResult<std::vector<RtlSchematicArtifactManifestV1>> list() const;
  StoreResult<quor_base::Bytes> load_document_json(std::string_view entry_id) const;
  StoreResult<RtlSchematicArtifactManifestV1> read_manifest(std::string_view entry_id) const;
  StoreResult<void> verify_boundary() const { return dirs_.verify_boundary(); }

  const StoreDirs& dirs() const { return dirs_; }

 private:
  explicit RtlSchematicArtifactStore(StoreDirs d) : dirs_(std::move(d)) {}
  StoreDirs dirs_;
};

}  // namespace quor_rtl_engine::artifact_store

template <>
struct quor_json::Describe<quor_rtl_engine::artifact_store::RtlSchematicArtifactManifestV1> {
  using T = quor_rtl_engine::artifact_store::RtlSchematicArtifactManifestV1;
  static constexpr auto json =
      record<T>("RtlSchematicArtifactManifestV1", field<&T::schema>("schema"), field<&T::entry_id>("entryId"),
                field<&T::artifact_schema>("artifactSchema"), field<&T::status>("status"),
                field<&T::top_module>("topModule"), field<&T::content_sha256>("contentSha256"),
                field<&T::envelope_sha256>("envelopeSha256"), field<&T::relative_path>("relativePath"),
                field<&T::created_at>("createdAt"));
};
