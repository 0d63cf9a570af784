#include "local_runner/runtime/workspace_input.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <stdexcept>
#include <vector>

#include "base/hash/sha256.hpp"

namespace quor_local_runner::runtime {
namespace {

namespace fs = quor_base::fs;
using E = WorkspaceInputError;

// Splits on every "/" keeping empty segments, which the segment rule refuses.
std::size_t count_segments(ByteView rest) {
  std::size_t n = 1;
  for (char c : rest)
    if (c == '/') ++n;
  return n;
}

void split_segments(ByteView rest, std::vector<ByteView>& out) {
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = rest.find('/', start);
    if (slash == ByteView::npos) {
      out.push_back(rest.substr(start));
      return;
    }
    out.push_back(rest.substr(start, slash - start));
    start = slash + 1;
  }
}

// Rules shared by both forms for the part after the prefix.
bool plausible_rest(ByteView rest) {
  return !rest.empty() && rest.find('\\') == ByteView::npos && rest.front() != '/';
}

std::expected<Bytes, E> read_input(int root, const std::vector<ByteView>& segments, std::uint64_t limit) {
  auto dir = open_directory_at(root, "inputs");
  if (!dir) return std::unexpected(E::Io);
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    auto next = open_directory_at(dir->get(), segments[i]);
    if (!next) return std::unexpected(E::Io);
    *dir = std::move(*next);
  }
  auto file = open_regular_file_at(dir->get(), segments.back());
  if (!file) return std::unexpected(E::Io);
  dir->reset();
  auto st = fs::stat_fd(file->first.get());
  if (!st) return std::unexpected(E::Io);
  return read_open_regular_file_bounded(file->first.get(), st->mode, st->size, limit);
}

std::expected<Bytes, E> read_output(fs::UniqueFd root, ByteView job, ByteView set, ByteView name,
                                    std::uint64_t limit) {
  OpenedWorkspaceOutput opened;
  try {
    opened.job_sha256.assign(job);
    opened.set_sha256.assign(set);
    opened.file_name.assign(name);
  } catch (const std::bad_alloc&) {
    return std::unexpected(E::Allocation);
  }
  opened.root = std::move(root);
  auto file = reopen_workspace_output(opened);
  if (!file) return std::unexpected(file.error());
  opened.file = std::move(*file);

  auto first = fs::stat_fd(opened.file.get());
  if (!first || !first->is_regular() || first->nlink != 1) return std::unexpected(E::Io);
  auto bytes = read_open_regular_file_bounded(opened.file.get(), first->mode, first->size, limit);
  if (!bytes) return std::unexpected(bytes.error());
  auto second = fs::stat_fd(opened.file.get());
  if (!second || second->nlink != 1) return std::unexpected(E::Io);
  if (!(ImmutableFileSnapshot{*second} == ImmutableFileSnapshot{*first})) return std::unexpected(E::Io);
  // The path must still name the very file that was read.
  auto again = reopen_workspace_output(opened);
  if (!again) return std::unexpected(E::Io);
  auto third = fs::stat_fd(again->get());
  if (!third || !third->is_regular()) return std::unexpected(E::Io);
  if (!(ImmutableFileSnapshot{*third} == ImmutableFileSnapshot{*second})) return std::unexpected(E::Io);
  return bytes;
}

}  // namespace

std::expected<fs::UniqueFd, WorkspaceInputError> reopen_workspace_output(const OpenedWorkspaceOutput& opened) {
  auto outputs = open_directory_at(opened.root.get(), "outputs");
  if (!outputs) return std::unexpected(E::Io);
  auto job = open_directory_at(outputs->get(), opened.job_sha256);
  if (!job) return std::unexpected(E::Io);
  auto set = open_directory_at(job->get(), opened.set_sha256);
  if (!set) return std::unexpected(E::Io);
  auto file = open_regular_file_at(set->get(), opened.file_name);
  if (!file) return std::unexpected(E::Io);
  return std::move(file->first);
}

std::expected<Bytes, WorkspaceInputError> read_open_regular_file_bounded(int fd, std::uint32_t mode,
                                                                         std::uint64_t size, std::uint64_t limit) {
  if (!S_ISREG(mode)) return std::unexpected(E::Io);
  if (size > limit || limit == UINT64_MAX) return std::unexpected(E::LimitExceeded);
  Bytes out;
  try {
    out.reserve(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return std::unexpected(E::Allocation);
  } catch (const std::length_error&) {
    return std::unexpected(E::Allocation);
  }
  char buf[kWorkspaceReadChunk];
  const std::uint64_t cap = limit + 1;
  while (out.size() < cap) {
    std::uint64_t want = std::min<std::uint64_t>(sizeof buf, cap - out.size());
    ssize_t n = ::read(fd, buf, static_cast<std::size_t>(want));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(E::Io);
    }
    if (n == 0) break;
    try {
      if (out.size() + static_cast<std::size_t>(n) > out.capacity()) {
        // Grow to exactly the new length: the file outgrew its fstat size.
        Bytes grown;
        grown.reserve(out.size() + static_cast<std::size_t>(n));
        grown.append(out);
        out.swap(grown);
      }
      out.append(buf, static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
      return std::unexpected(E::Allocation);
    } catch (const std::length_error&) {
      return std::unexpected(E::Allocation);
    }
  }
  if (out.size() > limit) return std::unexpected(E::LimitExceeded);
  return out;
}

std::expected<Bytes, WorkspaceInputError> read_workspace_input_bounded(ByteView root, ByteView reference,
                                                                       std::uint64_t limit) {
  if (reference.size() > kMaxWorkspaceReferenceBytes) return std::unexpected(E::InvalidReference);

  if (reference.starts_with(kInputsPrefix)) {
    ByteView rest = reference.substr(kInputsPrefix.size());
    if (!plausible_rest(rest)) return std::unexpected(E::InvalidReference);
    std::size_t count = count_segments(rest);
    if (count < 1 || count > kMaxInputSegments) return std::unexpected(E::InvalidReference);
    std::vector<ByteView> segments;
    try {
      segments.reserve(count);
      split_segments(rest, segments);
    } catch (const std::bad_alloc&) {
      return std::unexpected(E::Allocation);
    }
    for (ByteView s : segments)
      if (!portable_path_segment(s)) return std::unexpected(E::InvalidReference);
    auto root_fd = fs::open_dir_path_nofollow(root);
    if (!root_fd) return std::unexpected(E::Io);
    return read_input(root_fd->get(), segments, limit);
  }

  if (reference.starts_with(kOutputsPrefix)) {
    ByteView rest = reference.substr(kOutputsPrefix.size());
    if (!plausible_rest(rest)) return std::unexpected(E::InvalidReference);
    if (count_segments(rest) != 3) return std::unexpected(E::InvalidReference);
    std::vector<ByteView> parts;
    try {
      parts.reserve(3);
      split_segments(rest, parts);
    } catch (const std::bad_alloc&) {
      return std::unexpected(E::Allocation);
    }
    if (!quor_base::hash::is_lower_sha256_hex(parts[0]) || !quor_base::hash::is_lower_sha256_hex(parts[1]) ||
        !portable_path_segment(parts[2]))
      return std::unexpected(E::InvalidReference);
    auto root_fd = fs::open_dir_path_nofollow(root);
    if (!root_fd) return std::unexpected(E::Io);
    return read_output(std::move(*root_fd), parts[0], parts[1], parts[2], limit);
  }

  return std::unexpected(E::InvalidReference);
}

}  // namespace quor_local_runner::runtime
