#pragma once
// The error of every operation of the physical artifact store.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/json/json.hpp"

namespace quor_physical_local_runner::artifact_store {

enum class PhysicalArtifactStoreErrorKind : std::uint8_t {
  InvalidWorkspace,  // message: the boundary, a publication precondition or the clock
  Symlink,           // path
  NonRegularFile,    // path
  NonDirectory,      // path
  ResultTooLarge,    // none
  InvalidResult,     // message
  InvalidManifest,   // message
  EntryNotFound,     // the entry id, held in `path`
  DigestCollision,   // path: the file that holds other bytes
  Io,                // path, context, os_error
  Json,              // json: the reader's error
};

struct PhysicalArtifactStoreError {
  PhysicalArtifactStoreErrorKind kind = PhysicalArtifactStoreErrorKind::Io;
  std::string message;
  quor_base::Bytes path;
  std::string_view context;
  int os_error = 0;
  quor_json::ReadError json;

  // A display text; only the messages and contexts are fixed.
  std::string describe() const;
};

using StoreErrorKind = PhysicalArtifactStoreErrorKind;

// The result size limit, and the manifest file limit.
inline constexpr std::uint64_t kResultLimit = 67108864;
inline constexpr std::uint64_t kManifestLimit = 65536;

// ResultTooLarge at the result limit, "manifest exceeds size limit" at any other.
[[nodiscard]] PhysicalArtifactStoreError size_error(std::uint64_t limit);
[[nodiscard]] PhysicalArtifactStoreError invalid_result(std::string_view message);
[[nodiscard]] PhysicalArtifactStoreError invalid_manifest(std::string_view message);
[[nodiscard]] PhysicalArtifactStoreError io_error(std::string_view context, quor_base::ByteView path, int os_error);
// The failure to remove a temporary file.
[[nodiscard]] PhysicalArtifactStoreError io_error(quor_base::ByteView path, int os_error);
[[nodiscard]] PhysicalArtifactStoreError json_error(quor_json::ReadError error);

}  // namespace quor_physical_local_runner::artifact_store
