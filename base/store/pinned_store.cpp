#include "base/store/pinned_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <new>

#include "base/store/store.hpp"

namespace quor_base::store {
namespace {

using K = PinnedFault::Kind;

PinnedFault fault(K kind, ByteView path, std::string_view action = {}, int os_error = 0) {
  return PinnedFault{kind, action, Bytes(path), os_error, 0};
}

bool has_nul(ByteView s) { return s.find('\0') != ByteView::npos; }

StoreFileSnapshot snapshot_of(const struct stat& st) {
  StoreFileSnapshot s;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.nlink = st.st_nlink;
  s.size = static_cast<std::uint64_t>(st.st_size);
  s.mtime_s = st.st_mtim.tv_sec;
  s.mtime_ns = st.st_mtim.tv_nsec;
  s.ctime_s = st.st_ctim.tv_sec;
  s.ctime_ns = st.st_ctim.tv_nsec;
  s.mode = st.st_mode;
  s.uid = st.st_uid;
  s.gid = st.st_gid;
  return s;
}

std::atomic<std::uint64_t>& temp_sequence() {
  static std::atomic<std::uint64_t> seq{0};
  return seq;
}

PinnedResult<Bytes> read_to_end(int fd, ByteView path, std::uint64_t reserve, std::uint64_t limit) {
  Bytes out;
  try {
    out.reserve(static_cast<std::size_t>(reserve));
  } catch (const std::bad_alloc&) {
    return std::unexpected(fault(K::Io, path, "read store file", ENOMEM));
  }
  char buf[65536];
  const std::uint64_t cap = limit + 1;
  while (out.size() < cap) {
    std::uint64_t want = std::min<std::uint64_t>(sizeof buf, cap - out.size());
    ssize_t n = ::read(fd, buf, static_cast<std::size_t>(want));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(fault(K::Io, path, "read store file", errno));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace

Bytes join_path(ByteView dir, std::string_view name) {
  Bytes p(dir);
  if (p.empty() || p.back() != '/') p += '/';
  p += name;
  return p;
}

PinnedResult<fs::UniqueFd> open_directory_at(int dirfd, ByteView name, ByteView path) {
  std::string n(name);
  if (has_nul(name)) return std::unexpected(fault(K::EmbeddedNul, path));
  int raw = ::openat(dirfd, n.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (raw < 0) {
    int e = errno;
    if (e == ENOTDIR) return std::unexpected(fault(K::NonDirectory, path));
    if (e == ELOOP) return std::unexpected(fault(K::Symlink, path));
    return std::unexpected(fault(K::Io, path, "open directory", e));
  }
  return fs::UniqueFd(raw);
}

PinnedResult<std::pair<std::uint64_t, std::uint64_t>> directory_identity(int fd, ByteView path) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::unexpected(fault(K::Io, path, "inspect open directory", errno));
  if (!S_ISDIR(st.st_mode)) return std::unexpected(fault(K::NonDirectory, path));
  return std::pair<std::uint64_t, std::uint64_t>{st.st_dev, st.st_ino};
}

PinnedResult<PinnedDirectory> open_pinned_directory_path(ByteView path) {
  if (has_nul(path)) return std::unexpected(fault(K::EmbeddedNul, path));
  auto fd = open_directory_at(AT_FDCWD, path, path);
  if (!fd) return std::unexpected(fd.error());
  auto id = directory_identity(fd->get(), path);
  if (!id) return std::unexpected(id.error());
  return PinnedDirectory{std::make_shared<fs::UniqueFd>(std::move(*fd)), id->first, id->second};
}

PinnedResult<std::pair<Bytes, PinnedDirectory>> ensure_pinned_child_directory(const PinnedDirectory& parent,
                                                                             ByteView parent_path,
                                                                             std::string_view name, mode_t mode) {
  Bytes child = join_path(parent_path, name);
  std::string n(name);
  if (::mkdirat(parent.get(), n.c_str(), mode) != 0 && errno != EEXIST)
    return std::unexpected(fault(K::Io, child, "create directory", errno));
  auto fd = open_directory_at(parent.get(), name, child);
  if (!fd) return std::unexpected(fd.error());
  auto id = directory_identity(fd->get(), child);
  if (!id) return std::unexpected(id.error());
  if (::fsync(parent.get()) != 0) return std::unexpected(fault(K::Io, parent_path, "sync parent directory", errno));
  return std::pair{std::move(child),
                   PinnedDirectory{std::make_shared<fs::UniqueFd>(std::move(*fd)), id->first, id->second}};
}

PinnedResult<fs::UniqueFd> reopen_pinned_child_directory(int parent_fd, ByteView child_path, std::string_view name,
                                                         std::uint64_t dev, std::uint64_t ino) {
  auto fd = open_directory_at(parent_fd, name, child_path);
  if (!fd) return std::unexpected(fd.error());
  auto id = directory_identity(fd->get(), child_path);
  if (!id) return std::unexpected(id.error());
  if (id->first != dev || id->second != ino) return std::unexpected(fault(K::IdentityChanged, child_path));
  return std::move(*fd);
}

PinnedResult<StoreFileSnapshot> store_file_snapshot(int fd, ByteView path, std::uint64_t limit) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::unexpected(fault(K::Io, path, "inspect open store file", errno));
  if (!S_ISREG(st.st_mode)) return std::unexpected(fault(K::NonRegularFile, path));
  if (st.st_nlink != 1 || (st.st_mode & (S_ISUID | S_ISGID)) != 0)
    return std::unexpected(fault(K::UnsafeMetadata, path));
  if (static_cast<std::uint64_t>(st.st_size) > limit) {
    auto f = fault(K::TooLarge, path);
    f.limit = limit;
    return std::unexpected(f);
  }
  return snapshot_of(st);
}

PinnedResult<std::pair<StoreFileSnapshot, Bytes>> read_store_file_once_at(int dirfd, std::string_view name,
                                                                          ByteView path, std::uint64_t limit) {
  std::string n(name);
  int raw = ::openat(dirfd, n.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (raw < 0) {
    if (errno == ELOOP) return std::unexpected(fault(K::Symlink, path));
    return std::unexpected(fault(K::Io, path, "open store file", errno));
  }
  fs::UniqueFd fd(raw);
  auto first = store_file_snapshot(fd.get(), path, limit);
  if (!first) return std::unexpected(first.error());
  auto bytes = read_to_end(fd.get(), path, first->size, limit);
  if (!bytes) return std::unexpected(bytes.error());
  if (bytes->size() > limit) {
    auto f = fault(K::TooLarge, path);
    f.limit = limit;
    return std::unexpected(f);
  }
  auto second = store_file_snapshot(fd.get(), path, limit);
  if (!second) return std::unexpected(second.error());
  if (!(*first == *second) || bytes->size() != first->size) return std::unexpected(fault(K::ChangedDuringRead, path));
  return std::pair{*first, std::move(*bytes)};
}

PinnedResult<Bytes> read_store_file_at_exact(int dirfd, std::string_view name, ByteView path, std::uint64_t limit) {
  auto a = read_store_file_once_at(dirfd, name, path, limit);
  if (!a) return std::unexpected(a.error());
  auto b = read_store_file_once_at(dirfd, name, path, limit);
  if (!b) return std::unexpected(b.error());
  if (!(a->first == b->first) || a->second != b->second) return std::unexpected(fault(K::ChangedAcrossReopen, path));
  return std::move(a->second);
}

PinnedResult<Publication> publish_no_replace_at(int dirfd, std::string_view name, ByteView path, ByteView bytes,
                                                std::uint64_t limit) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::uint64_t seq = temp_sequence().fetch_add(1);
    std::string temp = "." + std::string(name) + "." + std::to_string(::getpid()) + "." + std::to_string(seq) + ".tmp";
    Bytes temp_path(path);
    std::size_t slash = temp_path.rfind('/');
    temp_path = (slash == Bytes::npos ? Bytes() : temp_path.substr(0, slash + 1)) + temp;
    int raw = ::openat(dirfd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (raw < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(fault(K::Io, temp_path, "create temporary file", errno));
    }
    {
      fs::UniqueFd fd(raw);
      std::size_t done = 0;
      int err = -1;
      while (done < bytes.size()) {
        ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
          if (errno == EINTR) continue;
          err = errno;
          break;
        }
        if (n == 0) {
          err = 0;  // stored nothing
          break;
        }
        done += static_cast<std::size_t>(n);
      }
      if (err < 0 && ::fsync(fd.get()) != 0) err = errno;
      if (err >= 0) {
        fd.reset();
        ::unlinkat(dirfd, temp.c_str(), 0);
        return std::unexpected(fault(K::Io, temp_path, "write temporary file", err));
      }
    }
    std::string final_name(name);
    auto renamed = fs::rename_no_replace_at(dirfd, temp, final_name);
    if (!renamed) {
      int rename_err = renamed.error().os_error;
      if (::unlinkat(dirfd, temp.c_str(), 0) != 0)
        return std::unexpected(fault(K::Io, temp_path, "remove temporary file", errno));
      if (rename_err == EEXIST) {
        auto existing = read_store_file_at_exact(dirfd, name, path, limit);
        if (!existing) return std::unexpected(existing.error());
        return Publication{false, std::move(*existing), false};
      }
      return std::unexpected(fault(K::Io, path, "publish artifact", rename_err));
    }
    if (::fsync(dirfd) != 0) {
      std::size_t s = path.rfind('/');
      return std::unexpected(fault(K::Io, s == ByteView::npos ? path : path.substr(0, s), "sync store directory", errno));
    }
    auto back = read_store_file_at_exact(dirfd, name, path, limit);
    if (!back) return std::unexpected(back.error());
    return Publication{true, {}, *back != bytes};
  }
  return std::unexpected(fault(K::TempNamesExhausted, path));
}

PinnedResult<PinnedStore> PinnedStore::build(Bytes workspace_path, PinnedDirectory workspace,
                                              std::span<const std::string_view> root,
                                              std::span<const std::string_view> leaves, mode_t mode) {
  PinnedStore s;
  s.workspace_path_ = std::move(workspace_path);
  s.workspace_ = std::move(workspace);
  const PinnedDirectory* parent = &s.workspace_;
  Bytes parent_path = s.workspace_path_;
  for (std::string_view name : root) {
    auto child = ensure_pinned_child_directory(*parent, parent_path, name, mode);
    if (!child) return std::unexpected(child.error());
    s.chain_names_.emplace_back(name);
    s.chain_paths_.push_back(child->first);
    s.chain_.push_back(std::move(child->second));
    parent = &s.chain_.back();
    parent_path = s.chain_paths_.back();
  }
  for (std::string_view name : leaves) {
    auto child = ensure_pinned_child_directory(*parent, parent_path, name, mode);
    if (!child) return std::unexpected(child.error());
    s.leaf_names_.emplace_back(name);
    s.leaf_paths_.push_back(child->first);
    s.leaves_.push_back(std::move(child->second));
  }
  return s;
}

PinnedResult<PinnedStore> PinnedStore::open(ByteView workspace, std::span<const std::string_view> root,
                                            std::span<const std::string_view> leaves, mode_t mode) {
  auto dir = require_directory(workspace);
  if (!dir) {
    const auto& f = dir.error();
    if (f.kind == StoreFault::Kind::Symlink) return std::unexpected(fault(K::Symlink, workspace));
    if (f.kind == StoreFault::Kind::NonDirectory) return std::unexpected(fault(K::NonDirectory, workspace));
    return std::unexpected(fault(K::Io, workspace, "inspect workspace", f.os_error));
  }
  auto canonical = canonicalize(workspace, "canonicalize workspace");
  if (!canonical) return std::unexpected(fault(K::Io, workspace, "canonicalize workspace", canonical.error().os_error));
  auto pinned = open_pinned_directory_path(*canonical);
  if (!pinned) return std::unexpected(pinned.error());
  return build(std::move(*canonical), std::move(*pinned), root, leaves, mode);
}

PinnedResult<PinnedStore> PinnedStore::open_from_held(ByteView workspace, fs::UniqueFd held,
                                                      std::span<const std::string_view> root,
                                                      std::span<const std::string_view> leaves, mode_t mode) {
  std::string p(workspace);
  struct stat st;
  if (has_nul(workspace)) return std::unexpected(fault(K::EmbeddedNul, workspace));
  if (::lstat(p.c_str(), &st) != 0) return std::unexpected(fault(K::Io, workspace, "inspect workspace", errno));
  if (S_ISLNK(st.st_mode)) return std::unexpected(fault(K::Symlink, workspace));
  if (!S_ISDIR(st.st_mode)) return std::unexpected(fault(K::NonDirectory, workspace));
  auto canonical = canonicalize(workspace, "canonicalize workspace");
  if (!canonical) return std::unexpected(fault(K::Io, workspace, "canonicalize workspace", canonical.error().os_error));
  auto id = directory_identity(held.get(), *canonical);
  if (!id) return std::unexpected(id.error());
  if (id->first != st.st_dev || id->second != st.st_ino) return std::unexpected(fault(K::HeldMismatch, workspace));
  PinnedDirectory dir{std::make_shared<fs::UniqueFd>(std::move(held)), id->first, id->second};
  return build(std::move(*canonical), std::move(dir), root, leaves, mode);
}

PinnedResult<void> PinnedStore::verify_boundary() const {
  std::string p(workspace_path_);
  if (has_nul(workspace_path_)) return std::unexpected(fault(K::EmbeddedNul, workspace_path_));
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0)
    return std::unexpected(fault(K::Io, workspace_path_, "inspect directory", errno));
  if (S_ISLNK(st.st_mode)) return std::unexpected(fault(K::Symlink, workspace_path_));
  if (!S_ISDIR(st.st_mode)) return std::unexpected(fault(K::NonDirectory, workspace_path_));
  auto fresh = open_directory_at(AT_FDCWD, workspace_path_, workspace_path_);
  if (!fresh) return std::unexpected(fresh.error());
  auto id = directory_identity(fresh->get(), workspace_path_);
  if (!id) return std::unexpected(id.error());
  if (id->first != workspace_.dev || id->second != workspace_.ino)
    return std::unexpected(fault(K::IdentityChanged, workspace_path_));
  fs::UniqueFd current = std::move(*fresh);
  for (std::size_t i = 0; i < chain_.size(); ++i) {
    auto next = reopen_pinned_child_directory(current.get(), chain_paths_[i], chain_names_[i], chain_[i].dev,
                                              chain_[i].ino);
    if (!next) return std::unexpected(next.error());
    current = std::move(*next);
  }
  for (std::size_t i = 0; i < leaves_.size(); ++i) {
    auto leaf = reopen_pinned_child_directory(current.get(), leaf_paths_[i], leaf_names_[i], leaves_[i].dev,
                                              leaves_[i].ino);
    if (!leaf) return std::unexpected(leaf.error());
  }
  return {};
}

}  // namespace quor_base::store
