#pragma once
// File handling shared by the RTL result store and the schematic store: the
// fixed directories below the workspace, the boundary re-check that runs
// before any store file is touched, bounded no-follow reads, publication
// that never replaces a file, and the entry discipline both stores follow
// (a result under the digest of its canonical bytes, then its manifest).
// Everything works on paths; nothing is cached.
#include <cerrno>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/json/json.hpp"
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

// A manifest file's record; a reader error keeps the reader's text.
template <class M>
StoreResult<M> parse_manifest_json(quor_base::ByteView bytes) {
  auto m = quor_json::read<M>(bytes);
  if (!m) return std::unexpected(RtlArtifactStoreError::json(m.error().describe()));
  return std::move(*m);
}

// The manifest of one entry, passed through the family's own
// `check(manifest, entry_id)`; the result file it names must still be a
// regular file.
template <class M, class Check>
StoreResult<M> read_entry_manifest(const StoreDirs& dirs, std::string_view entry_id, const Check& check) {
  using Err = RtlArtifactStoreError;
  if (!is_lower_sha256_text(entry_id))
    return std::unexpected(Err::invalid_manifest("entry id must be a lowercase SHA-256 digest"));
  auto bytes = read_regular_file(dirs.manifest_path(entry_id), kMaxManifestBytes);
  if (!bytes) {
    if (bytes.error().kind == Err::Kind::Io && bytes.error().os_error == ENOENT)
      return std::unexpected(Err::entry_not_found(entry_id));
    return std::unexpected(bytes.error());
  }
  auto m = parse_manifest_json<M>(*bytes);
  if (!m) return m;
  if (auto r = check(*m, entry_id); !r) return std::unexpected(r.error());
  if (auto r = require_regular_file(dirs.result_path(entry_id)); !r) return std::unexpected(r.error());
  return m;
}

// Every manifest of the store in entry id order, after the boundary re-check.
template <class M, class Check>
StoreResult<std::vector<M>> list_entry_manifests(const StoreDirs& dirs, const Check& check) {
  if (auto r = dirs.verify_boundary(); !r) return std::unexpected(r.error());
  auto ids = dirs.list_manifest_ids();
  if (!ids) return std::unexpected(ids.error());
  std::vector<M> out;
  out.reserve(ids->size());
  for (const std::string& id : *ids) {
    auto m = read_entry_manifest<M>(dirs, id, check);
    if (!m) return std::unexpected(m.error());
    out.push_back(std::move(*m));
  }
  return out;
}

// Publishes validated canonical bytes as one entry named by their digest:
// the result file first, then the manifest `make(entry_id, created_at)`,
// neither ever replaced. An entry already there is returned when its
// manifest is bound to these contents (`bind(manifest, entry_id)`) and its
// result holds these bytes; so is a manifest another writer published
// meanwhile. Different bytes under the same name are a digest collision.
template <class M, class Check, class Bind, class Make>
StoreResult<M> publish_entry(const StoreDirs& dirs, const std::string& canonical, const Check& check,
                             const Bind& bind, const Make& make) {
  using Err = RtlArtifactStoreError;
  const std::string entry_id = sha256_hex(canonical);
  const quor_base::Bytes result_path = dirs.result_path(entry_id);
  const quor_base::Bytes manifest_path = dirs.manifest_path(entry_id);

  auto exists = path_exists_without_following(manifest_path);
  if (!exists) return std::unexpected(exists.error());
  if (*exists) {
    auto m = read_entry_manifest<M>(dirs, entry_id, check);
    if (!m) return m;
    if (auto r = bind(*m, entry_id); !r) return std::unexpected(r.error());
    auto stored = read_regular_file(result_path, kMaxResultBytes);
    if (!stored) return std::unexpected(stored.error());
    if (*stored != canonical) return std::unexpected(Err::digest_collision(result_path));
    return m;
  }

  auto published = publish_no_replace(result_path, canonical, kMaxResultBytes);
  if (!published) return std::unexpected(published.error());
  if (*published && **published != canonical) return std::unexpected(Err::digest_collision(result_path));

  auto now = unix_time_ms();
  if (!now) return std::unexpected(now.error());
  M m = make(entry_id, *now);
  auto written = publish_no_replace(manifest_path, quor_json::to_compact(m), kMaxManifestBytes);
  if (!written) return std::unexpected(written.error());
  if (!*written) return m;
  auto theirs = parse_manifest_json<M>(**written);
  if (!theirs) return theirs;
  if (auto r = bind(*theirs, entry_id); !r) return std::unexpected(r.error());
  return theirs;
}

// The manifest and the stored result bytes of one entry, after the boundary
// re-check; the family re-validates the bytes against both.
template <class M>
struct StoredEntry {
  M manifest;
  quor_base::Bytes bytes;
};

template <class M, class Check>
StoreResult<StoredEntry<M>> read_entry(const StoreDirs& dirs, std::string_view entry_id, const Check& check) {
  if (auto r = dirs.verify_boundary(); !r) return std::unexpected(r.error());
  auto m = read_entry_manifest<M>(dirs, entry_id, check);
  if (!m) return std::unexpected(m.error());
  auto stored = read_regular_file(dirs.result_path(entry_id), kMaxResultBytes);
  if (!stored) return std::unexpected(stored.error());
  return StoredEntry<M>{std::move(*m), std::move(*stored)};
}

}  // namespace quor_rtl_engine::artifact_store
