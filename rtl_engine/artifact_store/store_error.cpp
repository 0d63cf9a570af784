#include "rtl_engine/artifact_store/store_error.hpp"

#include "base/err/error.hpp"
#include "base/store/store.hpp"

namespace quor_rtl_engine::artifact_store {

std::string RtlArtifactStoreError::display() const {
  using quor_base::store::quote_debug;
  switch (kind) {
    case Kind::InvalidWorkspace:
      return "artifact workspace is invalid: " + text;
    case Kind::Symlink:
      return "artifact store path is a symlink: " + quote_debug(text);
    case Kind::NotRegularFile:
      return "artifact store path is not a regular file: " + quote_debug(text);
    case Kind::NotDirectory:
      return "artifact store path is not a directory: " + quote_debug(text);
    case Kind::ResultTooLarge:
      return "RTL operation result exceeds 67108864 bytes";
    case Kind::InvalidResult:
      return "RTL operation result is invalid: " + text;
    case Kind::InvalidManifest:
      return "RTL artifact manifest is invalid: " + text;
    case Kind::EntryNotFound:
      return "RTL artifact entry does not exist: " + text;
    case Kind::DigestCollision:
      return "RTL artifact digest collision at " + quote_debug(text);
    case Kind::Io:
      return "artifact store " + std::string(operation) + " failed for " + quote_debug(text) + ": " +
             quor_base::os_error_text(os_error);
    case Kind::Json:
      return "RTL artifact JSON failed: " + text;
  }
  return {};
}

}  // namespace quor_rtl_engine::artifact_store
