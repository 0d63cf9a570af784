#include "qj/qj_io/bin/quor_eda_artifact_inspect/scoped_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "base/err/error.hpp"
#include "base/json/number.hpp"
#include "base/text/text.hpp"

namespace quor_eda_artifact_inspect {
namespace {

using quor_base::Bytes;
using quor_base::ByteView;
using quor_base::fs::UniqueFd;

constexpr int kDirFlags = O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int kFileFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;

CommandError path_invalid(std::string message) { return command_error(category::kInputPathInvalid, std::move(message)); }
CommandError changed(std::string message) { return command_error(category::kInputSnapshotChanged, std::move(message)); }
std::string sys(std::string_view prefix, int err) { return std::string(prefix) + quor_base::os_error_text(err); }

ScopedSnapshot from_stat(const struct stat& st) {
  ScopedSnapshot s;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.nlink = st.st_nlink;
  s.mode = st.st_mode;
  s.uid = st.st_uid;
  s.gid = st.st_gid;
  s.size = st.st_size;
  s.mtime_s = st.st_mtim.tv_sec;
  s.mtime_ns = st.st_mtim.tv_nsec;
  s.ctime_s = st.st_ctim.tv_sec;
  s.ctime_ns = st.st_ctim.tv_nsec;
  return s;
}

// openat + fstat; `open_fail` and `stat_fail` are the message prefixes.
CommandResult<std::pair<UniqueFd, ScopedSnapshot>> open_snapshot(int dirfd, const std::string& name, int flags,
                                                                 std::string_view open_fail,
                                                                 std::string_view stat_fail,
                                                                 CommandError (*make)(std::string)) {
  int raw = ::openat(dirfd, name.c_str(), flags);
  if (raw < 0) return std::unexpected(make(sys(open_fail, errno)));
  UniqueFd fd(raw);
  auto snap = snapshot_of(fd.get());
  if (!snap) return std::unexpected(make(std::string(stat_fail) + snap.error().message));
  return std::pair{std::move(fd), *snap};
}

int parent_of(const ScopedInput& in, const ScopedRoot& root) {
  return in.ancestors.empty() ? root.fd.get() : in.ancestors.back().fd.get();
}

}  // namespace

CommandResult<ScopedSnapshot> snapshot_of(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::unexpected(CommandError{3, category::kInputPathInvalid, quor_base::os_error_text(errno)});
  return from_stat(st);
}

CommandResult<std::vector<std::string>> validate_scoped_input_path(ByteView path) {
  if (!quor_base::text::valid_utf8(path)) return std::unexpected(path_invalid("input path must be valid UTF-8"));
  if (path.empty() || path.size() > kMaxScopedPathBytes)
    return std::unexpected(path_invalid("input path must contain 1..=4096 UTF-8 bytes"));
  if (path.front() == '/') return std::unexpected(path_invalid("input path must be project-relative"));
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    parts.emplace_back(path.substr(start, slash == ByteView::npos ? ByteView::npos : slash - start));
    if (parts.size() > kMaxScopedComponents)
      return std::unexpected(path_invalid("input path must contain at most 64 components"));
    if (slash == ByteView::npos) break;
    start = slash + 1;
  }
  for (const auto& c : parts) {
    if (c.empty() || c == "." || c == "..")
      return std::unexpected(path_invalid("input path must contain only nonempty normal components"));
    if (c.size() > kMaxScopedComponentBytes)
      return std::unexpected(path_invalid("input path components must not exceed 255 UTF-8 bytes"));
    if (c.find('\0') != std::string::npos) return std::unexpected(path_invalid("input path must not contain NUL bytes"));
  }
  return parts;
}

CommandResult<ScopedRoot> ScopedRoot::open() {
  auto opened = open_snapshot(AT_FDCWD, ".", kDirFlags, "cannot open workspace root: ", "cannot inspect workspace root: ",
                              &path_invalid);
  if (!opened) return std::unexpected(std::move(opened.error()));
  ScopedRoot r;
  r.fd = std::move(opened->first);
  r.snapshot = opened->second;
  return r;
}

CommandResult<ScopedInput> ScopedInput::open_validated(int root_fd, const std::vector<std::string>& components) {
  ScopedInput in;
  int dir = root_fd;
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    auto opened = open_snapshot(dir, components[i], kDirFlags, "cannot open input parent directory: ",
                                "cannot inspect input parent directory: ", &path_invalid);
    if (!opened) return std::unexpected(std::move(opened.error()));
    in.ancestors.push_back(ScopedAncestor{components[i], std::move(opened->first), opened->second});
    dir = in.ancestors.back().fd.get();
  }
  in.file_name = components.back();
  auto opened = open_snapshot(dir, in.file_name, kFileFlags, "cannot open input file: ", "cannot inspect input file: ",
                              &path_invalid);
  if (!opened) return std::unexpected(std::move(opened.error()));
  const ScopedSnapshot& s = opened->second;
  if (!S_ISREG(s.mode)) return std::unexpected(path_invalid("input must be a regular file"));
  if (s.nlink != 1) return std::unexpected(path_invalid("input must have exactly one hard link"));
  if ((s.mode & (S_ISUID | S_ISGID)) != 0)
    return std::unexpected(path_invalid("input must not have set-user-ID or set-group-ID bits"));
  in.fd = std::move(opened->first);
  in.snapshot = s;
  return in;
}

CommandResult<Bytes> ScopedInput::read_bytes(std::uint64_t cap) const {
  std::string over = "input exceeds ";
  quor_json::append_u64(over, cap);
  over += " bytes";
  if (snapshot.size == 0) return std::unexpected(path_invalid("input file is empty"));
  if (static_cast<std::uint64_t>(snapshot.size) > cap) return std::unexpected(path_invalid(over));
  Bytes out;
  out.reserve(static_cast<std::size_t>(snapshot.size));
  char buf[65536];
  const std::uint64_t limit = cap + 1;
  while (out.size() < limit) {
    std::uint64_t want = std::min<std::uint64_t>(sizeof buf, limit - out.size());
    ssize_t n = ::pread(fd.get(), buf, static_cast<std::size_t>(want), static_cast<off_t>(out.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(path_invalid(sys("cannot read input file: ", errno)));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  if (out.size() > cap) return std::unexpected(path_invalid(over));
  return out;
}

CommandResult<UniqueFd> ScopedInput::reopen_parent_verified(const ScopedRoot& root) const {
  auto fresh = open_snapshot(AT_FDCWD, root.path, kDirFlags, "cannot reopen workspace root: ",
                             "cannot reinspect workspace root: ", &changed);
  if (!fresh) return std::unexpected(std::move(fresh.error()));
  if (!(fresh->second == root.snapshot))
    return std::unexpected(changed("workspace root changed while the input was being inspected"));
  UniqueFd current = std::move(fresh->first);
  for (const auto& a : ancestors) {
    auto next = open_snapshot(current.get(), a.name, kDirFlags, "cannot reopen input parent directory: ",
                              "cannot reinspect input parent directory: ", &changed);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!(next->second == a.snapshot))
      return std::unexpected(changed("input parent directory changed while the input was being inspected"));
    current = std::move(next->first);
  }
  return current;
}

CommandResult<void> ScopedInput::verify(const ScopedRoot& root) const {
  auto again = open_snapshot(parent_of(*this, root), file_name, kFileFlags, "cannot reopen input file: ",
                             "cannot reinspect input file: ", &changed);
  if (!again) return std::unexpected(std::move(again.error()));
  if (!(again->second == snapshot)) return std::unexpected(changed("input file changed while it was being inspected"));
  auto parent = reopen_parent_verified(root);
  if (!parent) return std::unexpected(std::move(parent.error()));
  auto last = open_snapshot(parent->get(), file_name, kFileFlags, "cannot finally reopen input file: ",
                            "cannot finally reinspect input file: ", &changed);
  if (!last) return std::unexpected(std::move(last.error()));
  if (!(last->second == snapshot))
    return std::unexpected(changed("input file changed while its parents were being rechecked"));
  return {};
}

CommandResult<void> ScopedInput::verify_transaction_fence(const ScopedRoot& root) const {
  auto held = snapshot_of(fd.get());
  if (!held) return std::unexpected(changed("cannot reinspect held input file: " + held.error().message));
  if (!(*held == snapshot)) return std::unexpected(changed("held input file changed after role verification"));
  auto parent = reopen_parent_verified(root);
  if (!parent) return std::unexpected(std::move(parent.error()));
  auto again = open_snapshot(parent->get(), file_name, kFileFlags, "cannot transactionally reopen input file: ",
                             "cannot transactionally reinspect input file: ", &changed);
  if (!again) return std::unexpected(std::move(again.error()));
  if (!(again->second == snapshot)) return std::unexpected(changed("input file changed after role verification"));
  return {};
}

CommandResult<Bytes> read_regular_file(ByteView path, std::uint64_t cap, std::string_view label) {
  std::string l(label);
  std::string over = l + " exceeds ";
  quor_json::append_u64(over, cap);
  over += " bytes";
  std::string p(path);
  struct stat st;
  // A path with a NUL byte cannot name a file; the system call sees only
  // its first part, so it is refused as the call would refuse a bad name.
  if (p.find('\0') != std::string::npos)
    return std::unexpected(command_error(category::kInputIo, "cannot inspect " + l + " metadata: " +
                                                                 quor_base::os_error_text(EINVAL)));
  if (::lstat(p.c_str(), &st) != 0)
    return std::unexpected(command_error(category::kInputIo, "cannot inspect " + l + " metadata: " +
                                                                 quor_base::os_error_text(errno)));
  if (!S_ISREG(st.st_mode))
    return std::unexpected(command_error(category::kInputNotRegular, l + " must be a non-symlink regular file"));
  if (st.st_size == 0) return std::unexpected(command_error(category::kInputEmpty, l + " file is empty"));
  if (static_cast<std::uint64_t>(st.st_size) > cap)
    return std::unexpected(command_error(category::kInputTooLarge, over));
  int raw = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (raw < 0)
    return std::unexpected(command_error(category::kInputIo, "cannot open " + l + ": " + quor_base::os_error_text(errno)));
  UniqueFd fd(raw);
  Bytes out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  while (out.size() < cap + 1) {
    std::uint64_t want = std::min<std::uint64_t>(sizeof buf, cap + 1 - out.size());
    ssize_t n = ::read(fd.get(), buf, static_cast<std::size_t>(want));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(
          command_error(category::kInputIo, "cannot read " + l + ": " + quor_base::os_error_text(errno)));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  if (out.size() > cap) return std::unexpected(command_error(category::kInputTooLarge, over));
  return out;
}

}  // namespace quor_eda_artifact_inspect
