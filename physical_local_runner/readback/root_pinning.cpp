#include "physical_local_runner/readback/root_pinning.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace quor_physical_local_runner::readback {

using quor_base::ByteView;
using quor_base::fs::UniqueFd;

namespace {

std::expected<UniqueFd, ReadbackError> open_dir_flags(int parent, const char* name) {
  int fd;
  do {
    fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(ReadbackError::Io);
  return UniqueFd(fd);
}

using Verify = std::expected<void, ReadbackError>;

template <class Open>
Verify verify_with(int fd, WorkspaceRootIdentity expected, ByteView path, Open open) {
  auto held = physical_workspace_root_identity(fd);
  if (!held) return std::unexpected(held.error());
  if (*held != expected) return std::unexpected(ReadbackError::Changed);
  auto fresh = open(path);
  if (!fresh) return std::unexpected(fresh.error());
  auto again = physical_workspace_root_identity(fresh->get());
  if (!again) return std::unexpected(again.error());
  if (*again != expected) return std::unexpected(ReadbackError::Changed);
  return {};
}

}  // namespace

PhysicalLocalRunnerError readback_runner_error(ReadbackError e) {
  using E = PhysicalLocalRunnerError;
  switch (e) {
    case ReadbackError::InvalidSha256: return E::ReadbackInvalidIdentity;
    case ReadbackError::InvalidWorkspaceRoot: return E::ReadbackInvalidWorkspaceRoot;
    case ReadbackError::Unsupported: return E::ReadbackUnsupportedPlatform;
    case ReadbackError::Io: return E::ReadbackIo;
    case ReadbackError::Changed: return E::ReadbackSnapshotChanged;
    case ReadbackError::NotExactFileSet: return E::ReadbackInexactFileSet;
    case ReadbackError::LimitExceeded: return E::ReadbackTooLarge;
    case ReadbackError::InvalidManifest:
    case ReadbackError::InvalidRunEnvelope:
    case ReadbackError::InvalidLayoutIr:
    case ReadbackError::InvalidPlacedPinAccess:
    case ReadbackError::InvalidPinTrackAccessQualification: return E::ReadbackInvalidArtifact;
    case ReadbackError::NonCanonicalManifest:
    case ReadbackError::NonCanonicalRunEnvelope:
    case ReadbackError::NonCanonicalLayoutIr:
    case ReadbackError::NonCanonicalPlacedPinAccess:
    case ReadbackError::NonCanonicalPinTrackAccessQualification: return E::ReadbackNonCanonicalArtifact;
    case ReadbackError::SizeMismatch: return E::ReadbackSizeMismatch;
    case ReadbackError::DigestMismatch: return E::ReadbackDigestMismatch;
    case ReadbackError::IdentityMismatch: return E::ReadbackIdentityMismatch;
  }
  return E::ReadbackIo;
}

std::expected<UniqueFd, ReadbackError> open_directory_at_bytes(int parent, ByteView name) {
  if (name.find('\0') != ByteView::npos) return std::unexpected(ReadbackError::Io);
  const std::string z(name);
  return open_dir_flags(parent, z.c_str());
}

std::expected<UniqueFd, ReadbackError> open_physical_workspace_root(ByteView path) {
  if (path.empty() || path.front() != '/' || path.find('\0') != ByteView::npos) {
    return std::unexpected(ReadbackError::InvalidWorkspaceRoot);
  }
  // Every component is checked before anything is opened.
  ByteView rest = path.substr(1);
  if (!rest.empty()) {
    std::size_t start = 0;
    while (true) {
      std::size_t end = rest.find('/', start);
      ByteView seg = rest.substr(start, end == ByteView::npos ? ByteView::npos : end - start);
      if (seg.empty() || seg == "." || seg == "..") return std::unexpected(ReadbackError::InvalidWorkspaceRoot);
      if (end == ByteView::npos) break;
      start = end + 1;
    }
  }
  int fd;
  do {
    fd = ::open("/", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(ReadbackError::Io);
  UniqueFd current(fd);
  if (rest.empty()) return current;
  std::size_t start = 0;
  while (true) {
    std::size_t end = rest.find('/', start);
    ByteView seg = rest.substr(start, end == ByteView::npos ? ByteView::npos : end - start);
    auto next = open_directory_at_bytes(current.get(), seg);
    if (!next) return std::unexpected(next.error());
    current = std::move(*next);
    if (end == ByteView::npos) break;
    start = end + 1;
  }
  return current;
}

std::expected<UniqueFd, ReadbackError> open_physical_workspace_root_allow_exact_dot(ByteView path) {
  if (path != ".") return open_physical_workspace_root(path);
  int fd;
  do {
    fd = ::open(".", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(ReadbackError::Io);
  return UniqueFd(fd);
}

std::expected<WorkspaceRootIdentity, ReadbackError> physical_workspace_root_identity(int fd) {
  auto st = quor_base::fs::stat_fd(fd);
  if (!st) return std::unexpected(ReadbackError::Io);
  if (!st->is_directory()) return std::unexpected(ReadbackError::InvalidWorkspaceRoot);
  return WorkspaceRootIdentity{st->dev, st->ino};
}

Verify verify_physical_workspace_root_path(int fd, WorkspaceRootIdentity expected, ByteView path) {
  return verify_with(fd, expected, path, [](ByteView p) { return open_physical_workspace_root(p); });
}

Verify verify_physical_workspace_root_path_allow_exact_dot(int fd, WorkspaceRootIdentity expected, ByteView path) {
  return verify_with(fd, expected, path, [](ByteView p) { return open_physical_workspace_root_allow_exact_dot(p); });
}

}  // namespace quor_physical_local_runner::readback
