#pragma once
// Pinning a workspace root: the root is opened once, from "/" one component
// at a time, never through a symbolic link, and reached afterwards only
// through that descriptor. Before a result is reported, the path must still
// name the very directory that was pinned.
#include <cstdint>
#include <expected>
#include <string_view>

#include "base/bytes.hpp"
#include "base/fs/fs.hpp"
#include "physical_local_runner/runner_error.hpp"

namespace quor_physical_local_runner::readback {

// The failure kinds of root pinning and of the output-set readback.
enum class ReadbackError : std::uint8_t {
  InvalidSha256,
  InvalidWorkspaceRoot,
  Unsupported,
  Io,
  Changed,
  NotExactFileSet,
  LimitExceeded,
  InvalidManifest,
  NonCanonicalManifest,
  InvalidRunEnvelope,
  NonCanonicalRunEnvelope,
  InvalidLayoutIr,
  NonCanonicalLayoutIr,
  InvalidPlacedPinAccess,
  NonCanonicalPlacedPinAccess,
  InvalidPinTrackAccessQualification,
  NonCanonicalPinTrackAccessQualification,
  SizeMismatch,
  DigestMismatch,
  IdentityMismatch,
};

// The runner error a kind is reported as.
[[nodiscard]] PhysicalLocalRunnerError readback_runner_error(ReadbackError e);

struct WorkspaceRootIdentity {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  friend bool operator==(const WorkspaceRootIdentity&, const WorkspaceRootIdentity&) = default;
};

// An absolute path without NUL, empty, "." or ".." components (so no
// doubled or trailing "/"), opened component by component directory-only and
// no-follow. A path breaking the rules is InvalidWorkspaceRoot; a component
// that cannot be opened (missing, not a directory, a symbolic link) is Io.
[[nodiscard]] std::expected<quor_base::fs::UniqueFd, ReadbackError> open_physical_workspace_root(
    quor_base::ByteView path);
// The same, but the path "." opens the current directory.
[[nodiscard]] std::expected<quor_base::fs::UniqueFd, ReadbackError> open_physical_workspace_root_allow_exact_dot(
    quor_base::ByteView path);

// Device and inode of an open directory; not a directory is
// InvalidWorkspaceRoot, a failing status query Io.
[[nodiscard]] std::expected<WorkspaceRootIdentity, ReadbackError> physical_workspace_root_identity(int fd);

// The held descriptor still has `expected`, and the path opened afresh leads
// to a directory with the same identity; otherwise Changed.
[[nodiscard]] std::expected<void, ReadbackError> verify_physical_workspace_root_path(int fd,
                                                                                    WorkspaceRootIdentity expected,
                                                                                    quor_base::ByteView path);
[[nodiscard]] std::expected<void, ReadbackError> verify_physical_workspace_root_path_allow_exact_dot(
    int fd, WorkspaceRootIdentity expected, quor_base::ByteView path);

// One entry below a directory, opened as a directory without following a
// link (read-only, directory-only, no-follow, non-blocking, close-on-exec).
[[nodiscard]] std::expected<quor_base::fs::UniqueFd, ReadbackError> open_directory_at_bytes(int parent,
                                                                                           quor_base::ByteView name);

}  // namespace quor_physical_local_runner::readback
