#pragma once
// The one error type of the RTL result store and the schematic store, with
// the fixed texts users see, and the size limits both stores share.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.hpp"

namespace quor_rtl_engine::artifact_store {

// A stored operation result or schematic document, read or written.
inline constexpr std::uint64_t kMaxResultBytes = 67108864;
// A manifest file, read or written.
inline constexpr std::uint64_t kMaxManifestBytes = 65536;

struct RtlArtifactStoreError {
  enum class Kind : std::uint8_t {
    InvalidWorkspace,  // text: message
    Symlink,           // text: path
    NotRegularFile,    // text: path
    NotDirectory,      // text: path
    ResultTooLarge,    // nothing
    InvalidResult,     // text: message
    InvalidManifest,   // text: message
    EntryNotFound,     // text: entry id
    DigestCollision,   // text: path
    Io,                // operation, text: path, os_error
    Json,              // text: the JSON error's description
  };
  Kind kind = Kind::Io;
  std::string text;
  std::string_view operation;  // Io only: fixed words
  int os_error = 0;            // Io only

  // The message users see.
  std::string display() const;

  static RtlArtifactStoreError of(Kind k, std::string text) { return {k, std::move(text), {}, 0}; }

  static RtlArtifactStoreError invalid_workspace(std::string message) {
    return of(Kind::InvalidWorkspace, std::move(message));
  }
  static RtlArtifactStoreError invalid_result(std::string_view message) {
    return of(Kind::InvalidResult, std::string(message));
  }
  static RtlArtifactStoreError invalid_manifest(std::string_view message) {
    return of(Kind::InvalidManifest, std::string(message));
  }
  static RtlArtifactStoreError result_too_large() { return of(Kind::ResultTooLarge, {}); }
  static RtlArtifactStoreError entry_not_found(std::string_view id) { return of(Kind::EntryNotFound, std::string(id)); }
  static RtlArtifactStoreError digest_collision(quor_base::ByteView path) {
    return of(Kind::DigestCollision, std::string(path));
  }
  static RtlArtifactStoreError json(std::string description) { return of(Kind::Json, std::move(description)); }
  static RtlArtifactStoreError io(std::string_view operation, quor_base::ByteView path, int os_error) {
    return {Kind::Io, std::string(path), operation, os_error};
  }
  // The temporary-file cleanup form.
  static RtlArtifactStoreError io(quor_base::ByteView path, int os_error) {
    return io("remove temporary file", path, os_error);
  }
};

}  // namespace quor_rtl_engine::artifact_store
