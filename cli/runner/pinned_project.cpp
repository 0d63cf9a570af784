#include "cli/runner/pinned_project.hpp"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>

#include <cerrno>
#include <memory>

#include "cli/release/trusted_file.hpp"
#include "cli/runner/installed_engine.hpp"

namespace quor_cli::runner {

using quor_base::fs::UniqueFd;

std::expected<Bytes, IoError> canonicalize(std::string_view path) {
  if (path.find('\0') != std::string_view::npos)
    return std::unexpected(IoError::message(IoKind::InvalidInput, kInvalidProjectPathSegment));
  auto r = release::canonicalize(path);
  if (!r) return std::unexpected(from_release_error(r.error()));
  return std::move(*r);
}

std::expected<UniqueFd, IoError> open_physical_project_dir(std::string_view path) {
  if (path.empty() || path.front() != '/')
    return std::unexpected(IoError::message(IoKind::InvalidInput, kPhysicalProjectMustBeAbsolute));
  auto current = quor_base::fs::open_dir_path_nofollow("/");
  if (!current) return std::unexpected(IoError::os(current.error().os_error));
  UniqueFd dir = std::move(*current);
  std::size_t pos = 1;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    std::string_view part = path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    pos = slash == std::string_view::npos ? path.size() + 1 : slash + 1;
    if (part.empty()) continue;  // a repeated or trailing separator adds no component
    if (part == "." || part == "..")
      return std::unexpected(IoError::message(IoKind::InvalidInput, kPhysicalProjectMustBeCanonical));
    if (part.find('\0') != std::string_view::npos)
      return std::unexpected(IoError::message(IoKind::InvalidInput, kInvalidProjectPathSegment));
    auto next = quor_base::fs::open_dir_at(dir.get(), part);
    if (!next) return std::unexpected(IoError::os(next.error().os_error));
    dir = std::move(*next);
  }
  return dir;
}

std::expected<PinnedProject, IoError> open_project_directory(std::string_view path, std::string_view label) {
  if (path.empty() || path.front() != '/')
    return std::unexpected(IoError::message(IoKind::InvalidInput, std::string(label) + " project must be absolute"));
  auto canonical = canonicalize(path);
  if (!canonical) return std::unexpected(std::move(canonical.error()));
  if (*canonical != path)
    return std::unexpected(IoError::message(
        IoKind::InvalidInput, std::string(label) + " project must be canonical and contain no symlink boundary"));
  auto fd = open_physical_project_dir(path);
  if (!fd) return std::unexpected(std::move(fd.error()));
  auto st = quor_base::fs::stat_fd(fd->get());
  if (!st) return std::unexpected(IoError::os(st.error().os_error));
  PinnedProject p;
  p.path = Bytes(path);
  p.label = std::string(label);
  p.device = st->dev;
  p.inode = st->ino;
  p.descriptor = std::move(*fd);
  return p;
}

std::expected<void, IoError> verify_project_unchanged(const PinnedProject& pinned) {
  const auto changed =
      std::unexpected(IoError::message(IoKind::InvalidData, pinned.label + " project changed during execution"));
  auto canonical = canonicalize(pinned.path);
  if (!canonical || *canonical != pinned.path) return changed;
  auto fresh = open_physical_project_dir(pinned.path);  // closed on every outcome
  if (!fresh) return changed;
  auto held = quor_base::fs::stat_fd(pinned.descriptor.get());
  if (!held) return changed;
  auto again = quor_base::fs::stat_fd(fresh->get());
  if (!again) return changed;
  if (held->dev != pinned.device || held->ino != pinned.inode || again->dev != pinned.device ||
      again->ino != pinned.inode)
    return changed;
  return {};
}

}  // namespace quor_cli::runner
