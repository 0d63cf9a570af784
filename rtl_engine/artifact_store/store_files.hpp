#pragma once
// File handling shared by the RTL result store and the schematic store: the
// fixed directories below the workspace, the boundary re-check that runs
// before any store file is touched, bounded no-follow reads and publication
// that never replaces a file. Everything works on paths; nothing is cached.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/store/store.hpp"
#include "rtl_engine/artifact_store/store_error.hpp"

namespace quor_rtl_engine::artifact_store {

template <class T>
using StoreResult = std::expected<T, RtlArtifactStoreError>;

// Lowercase SHA-256 text of the bytes.
std::string sha256_hex(quor_base::ByteView bytes);
// Exactly 64 characters of 0-9 and a-f.
bool is_lower_sha256_text(std::string_view text);

StoreResult<void> require_directory(quor_base::ByteView path);
StoreResult<void> require_regular_file(quor_base::ByteView path);
// True for a regular file, false when nothing is there.
StoreResult<bool> path_exists_without_following(quor_base::ByteView path);
// Above the limit: ResultTooLarge for kMaxResultBytes, else the manifest
// size error.
StoreResult<quor_base::Bytes> read_regular_file(quor_base::ByteView path, std::uint64_t limit);
// Nothing when the target was created now, else the bytes already there.
StoreResult<std::optional<quor_base::Bytes>> publish_no_replace(quor_base::ByteView target, quor_base::ByteView bytes,
                                                                std::uint64_t limit);
// Milliseconds since the Unix epoch.
StoreResult<std::uint64_t> unix_time_ms();

// Texts that differ between the two stores.
struct StoreWording {
  std::string_view family;            // "rtl" or "rtl-schematic"
  std::string_view escaped_boundary;  // "store directory escaped workspace: "
  std::string_view list_dir;          // "list manifests"
  std::string_view read_dir;          // "read manifest directory"
  std::string_view inspect_entry;     // "inspect manifest entry"
  std::string_view name_not_utf8;     // "manifest filename is not UTF-8"
  std::string_view unexpected_name;   // "unexpected manifest filename "
};

// The four canonical directories of one store.
class StoreDirs {
 public:
  // Creates missing levels one at a time (0777 before the umask).
  static StoreResult<StoreDirs> open(quor_base::ByteView workspace, const StoreWording& wording);

  // The directories are still real directories at their canonical paths
  // inside the workspace; a link swapped in anywhere on the way fails.
  StoreResult<void> verify_boundary() const;

  // Entry ids of the manifest files, ascending; temporary files are skipped,
  // anything else that is not "<id>.json" is refused.
  StoreResult<std::vector<std::string>> list_manifest_ids() const;

  const quor_base::Bytes& workspace_root() const { return paths_.workspace_root(); }
  const quor_base::Bytes& store_dir() const { return paths_.store_dir(); }
  const quor_base::Bytes& manifests_dir() const { return paths_.dir(quor_base::store::PathStore::Dir::Manifests); }
  const quor_base::Bytes& results_dir() const { return paths_.dir(quor_base::store::PathStore::Dir::Results); }
  quor_base::Bytes manifest_path(std::string_view entry_id) const;
  quor_base::Bytes result_path(std::string_view entry_id) const;

 private:
  StoreDirs(quor_base::store::PathStore p, const StoreWording& w) : paths_(std::move(p)), wording_(&w) {}
  quor_base::store::PathStore paths_;
  const StoreWording* wording_;
};

}  // namespace quor_rtl_engine::artifact_store
