#pragma once
// What a typed command result and its manifest must satisfy to enter, or
// come back out of, the physical artifact store. Pure checks: no file is
// read and nothing is kept between calls.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/json.hpp"
#include "physical_local_runner/artifact_store/store_error.hpp"
#include "physical_local_runner/operation/command_documents.hpp"

namespace quor_physical_local_runner::artifact_store {

using operation::PhysicalCommandResultV1;

inline constexpr std::string_view kManifestSchema = "tessavirn.physical.artifact-manifest.v1";

struct PhysicalArtifactManifestV1 {
  std::string schema;
  std::string entry_id;
  std::string artifact_id;
  std::string artifact_schema;
  std::string operation_id;
  std::string command;
  std::string content_sha256;
  std::string request_sha256;
  std::string envelope_sha256;
  std::string relative_path;
  std::uint64_t created_at = 0;
  bool operator==(const PhysicalArtifactManifestV1&) const = default;
};

// The identity fields of a result, in manifest order.
struct ResultMetadata {
  std::string artifact_id;
  std::string artifact_schema;
  std::string operation_id;
  std::string command;
  std::string content_sha256;
  std::string request_sha256;
  bool operator==(const ResultMetadata&) const = default;
};

// The canonical bytes of a validated result and its metadata. When the
// text the result was read from already was its canonical encoding (blanks
// around it aside), the bytes are a view of that text, which must outlive
// this value; otherwise they are owned.
struct ValidatedResult {
  ResultMetadata metadata;
  std::string owned;
  std::string_view presented;
  std::string_view canonical_bytes() const { return owned.empty() ? presented : std::string_view(owned); }
};

template <class T>
using StoreResult = std::expected<T, PhysicalArtifactStoreError>;

// One of the 23 commands whose results may be stored, byte for byte.
[[nodiscard]] bool is_storable_command(std::string_view command);

// The result's invariants in a fixed order (first failure wins), then its
// canonical bytes within the result limit.
[[nodiscard]] StoreResult<ValidatedResult> validate_result(const PhysicalCommandResultV1& result);
// The same checks and bytes, for a result read from `presented`: when that
// text is already canonical its payload is compared with the encoding while
// it is written instead of being kept, and the bytes view the text.
[[nodiscard]] StoreResult<ValidatedResult> validate_result(const PhysicalCommandResultV1& result,
                                                           std::optional<std::string_view> presented);

// The manifest on its own, against the entry id it is stored under.
[[nodiscard]] StoreResult<void> validate_manifest(const PhysicalArtifactManifestV1& manifest,
                                                  std::string_view entry_id);
// The manifest, and its six identity fields equal to the result's.
[[nodiscard]] StoreResult<void> validate_manifest_binding(const PhysicalArtifactManifestV1& manifest,
                                                          const ResultMetadata& metadata, std::string_view entry_id);

}  // namespace quor_physical_local_runner::artifact_store

template <>
struct quor_json::Describe<quor_physical_local_runner::artifact_store::PhysicalArtifactManifestV1> {
  using T = quor_physical_local_runner::artifact_store::PhysicalArtifactManifestV1;
  static constexpr auto json = record<T>(
      "PhysicalArtifactManifestV1", field<&T::schema>("schema"), field<&T::entry_id>("entryId"),
      field<&T::artifact_id>("artifactId"), field<&T::artifact_schema>("artifactSchema"),
      field<&T::operation_id>("operationId"), field<&T::command>("command"),
      field<&T::content_sha256>("contentSha256"), field<&T::request_sha256>("requestSha256"),
      field<&T::envelope_sha256>("envelopeSha256"), field<&T::relative_path>("relativePath"),
      field<&T::created_at>("createdAt"));
};
