#pragma once
// The store mechanism of committed identity records, shared by every kind of
// committed identity: a private namespace directory below the workspace
// root, one key directory per record holding exactly one read-only record
// file, publication through a staging directory that is renamed to the key
// without replacing anything, and guarded reading that proves the record
// untouched. Everything is reached through descriptors; no link is followed.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/fs/fs.hpp"
#include "physical_local_runner/runner_error.hpp"

namespace quor_physical_local_runner::committed_identity {

template <class T>
using IdentityResult = std::expected<T, PhysicalLocalRunnerError>;

// The constant description of one namespace.
struct CommittedIdentityNamespace {
  std::string_view directory_name;
  std::string_view record_file_name;
  std::string_view staging_prefix;
  std::string_view staging_suffix;
  std::uint64_t record_byte_limit;
  std::size_t key_limit;
  std::size_t directory_entry_limit;
};

inline constexpr CommittedIdentityNamespace kPhysicalIdentityNamespace{
    ".tessavirn-physical-identities.v0", "identity.json", ".quor-physical-identity.", ".tmp", 16384, 256, 512};
inline constexpr CommittedIdentityNamespace kRouteEvidenceClosureIdentityNamespace{
    ".tessavirn-physical-route-evidence-closure-identities.v0", "identity.json",
    ".quor-physical-route-closure-identity.", ".tmp", 16384, 256, 512};

// How many staging names a publication tries.
inline constexpr int kStagingAttempts = 128;

// Advanced once for every staging name tried, by every namespace of the
// process; with the process id it keeps staging names apart across processes.
std::atomic<std::uint64_t>& staging_sequence();

// The status of an open record file, compared on eight fields.
struct FileSnapshot {
  quor_base::fs::FileStat stat;
  static constexpr unsigned kFields = quor_base::fs::Dev | quor_base::fs::Ino | quor_base::fs::Nlink |
                                      quor_base::fs::Size | quor_base::fs::Mtime | quor_base::fs::Mode |
                                      quor_base::fs::Uid;
  static IdentityResult<FileSnapshot> read(int fd);
  friend bool operator==(const FileSnapshot& a, const FileSnapshot& b) {
    return quor_base::fs::same(a.stat, b.stat, kFields);
  }
};

// Exactly 64 of "0123456789abcdef".
[[nodiscard]] bool is_identity_key(std::string_view text);

// One entry below `parent` as a directory: read-only, directory-only,
// no-follow, non-blocking, close-on-exec. A NUL byte in the name is an
// invalid record; a failing open is I/O.
[[nodiscard]] IdentityResult<quor_base::fs::UniqueFd> open_directory_at_bytes(int parent, quor_base::ByteView name);

// Flushes the namespace directory, then the workspace root.
[[nodiscard]] IdentityResult<void> sync_usable_namespace(int root, int namespace_dir);

// The namespace directory if it exists (owned by this user, exactly 0700,
// flushed), or nothing. Reading never creates it.
[[nodiscard]] IdentityResult<std::optional<quor_base::fs::UniqueFd>> open_namespace_if_present(
    int root, std::string_view directory_name);

// The keys of the namespace in ascending order; leftover staging
// directories are skipped, every other name must be a key.
[[nodiscard]] IdentityResult<std::vector<std::string>> list_committed_keys(int namespace_dir,
                                                                           const CommittedIdentityNamespace& ns);

// The key directory holds the record file and nothing else.
[[nodiscard]] IdentityResult<void> require_exact_record_file(int key_dir, std::string_view record_file_name);

// The record bytes under a key, read through one descriptor with three
// snapshots (after the open, after the read, and of a second open).
[[nodiscard]] IdentityResult<quor_base::Bytes> read_record_bytes_at(int namespace_dir, std::string_view key,
                                                                     const CommittedIdentityNamespace& ns);

// Removes a staging directory with its record file; true when it is gone.
[[nodiscard]] bool cleanup_directory(int namespace_dir, std::string_view staging_name,
                                     std::string_view record_file_name);

// Publishes `record` under `key`, creating the namespace on first use. The
// same bytes already under the key are success; other bytes a conflict.
[[nodiscard]] IdentityResult<void> publish_record(int root, const CommittedIdentityNamespace& ns,
                                                  std::string_view key, quor_base::ByteView record);

}  // namespace quor_physical_local_runner::committed_identity
