#include "physical_local_runner/artifact_store/store_error.hpp"

#include "base/err/error.hpp"
#include "base/store/store.hpp"

namespace quor_physical_local_runner::artifact_store {

using K = PhysicalArtifactStoreErrorKind;

std::string PhysicalArtifactStoreError::describe() const {
  switch (kind) {
    case K::InvalidWorkspace: return "invalid workspace: " + message;
    case K::Symlink: return "symbolic link in the store path: " + quor_base::store::quote_debug(path);
    case K::NonRegularFile: return "not a regular file: " + quor_base::store::quote_debug(path);
    case K::NonDirectory: return "not a directory: " + quor_base::store::quote_debug(path);
    case K::ResultTooLarge: return "result exceeds the size limit";
    case K::InvalidResult: return "invalid result: " + message;
    case K::InvalidManifest: return "invalid manifest: " + message;
    case K::EntryNotFound: return "entry not found: " + path;
    case K::DigestCollision: return "digest collision: " + quor_base::store::quote_debug(path);
    case K::Io:
      return std::string(context) + " " + quor_base::store::quote_debug(path) + ": " +
             quor_base::OsError{os_error}.text();
    case K::Json: return "invalid JSON: " + json.describe();
  }
  return "artifact store error";
}

PhysicalArtifactStoreError size_error(std::uint64_t limit) {
  if (limit == kResultLimit) return PhysicalArtifactStoreError{K::ResultTooLarge, {}, {}, {}, 0, {}};
  return invalid_manifest("manifest exceeds size limit");
}

PhysicalArtifactStoreError invalid_result(std::string_view message) {
  return PhysicalArtifactStoreError{K::InvalidResult, std::string(message), {}, {}, 0, {}};
}

PhysicalArtifactStoreError invalid_manifest(std::string_view message) {
  return PhysicalArtifactStoreError{K::InvalidManifest, std::string(message), {}, {}, 0, {}};
}

PhysicalArtifactStoreError io_error(std::string_view context, quor_base::ByteView path, int os_error) {
  return PhysicalArtifactStoreError{K::Io, {}, quor_base::Bytes(path), context, os_error, {}};
}

PhysicalArtifactStoreError io_error(quor_base::ByteView path, int os_error) {
  return io_error("remove temporary file", path, os_error);
}

PhysicalArtifactStoreError json_error(quor_json::ReadError error) {
  return PhysicalArtifactStoreError{K::Json, {}, {}, {}, 0, std::move(error)};
}

}  // namespace quor_physical_local_runner::artifact_store
