#include "base/fs/fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/io/io.hpp"

namespace quor_base::fs {
namespace {

// A NUL-terminated copy of a name, or nothing when the name holds a NUL byte
// (the system would silently cut it there).
bool c_name(std::string_view name, std::string& out) {
  if (name.find('\0') != std::string_view::npos) return false;
  out.assign(name);
  return true;
}

FileStat from_stat(const struct stat& st) {
  FileStat s;
  s.dev = static_cast<std::uint64_t>(st.st_dev);
  s.ino = static_cast<std::uint64_t>(st.st_ino);
  s.nlink = static_cast<std::uint64_t>(st.st_nlink);
  s.size = st.st_size < 0 ? 0 : static_cast<std::uint64_t>(st.st_size);
  s.mode = static_cast<std::uint32_t>(st.st_mode);
  s.uid = static_cast<std::uint32_t>(st.st_uid);
  s.gid = static_cast<std::uint32_t>(st.st_gid);
  s.mtime_s = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  s.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  s.ctime_s = static_cast<std::int64_t>(st.st_ctim.tv_sec);
  s.ctime_ns = static_cast<std::int64_t>(st.st_ctim.tv_nsec);
  return s;
}

std::atomic<std::uint64_t> g_temp_sequence{0};
std::atomic<std::uint64_t> g_scratch_sequence{0};

constexpr int kTempAttempts = 128;
constexpr int kMaxRemoveDepth = 512;

std::expected<void, FsError> remove_tree_depth(int dirfd, std::string_view name, int depth);

}  // namespace

std::string FsError::text() const {
  switch (fault) {
    case FsFault::Os:
      return os_error_text(os_error);
    case FsFault::InvalidPathSegment:
      return "invalid path segment";
    case FsFault::NotAFile:
      return "not a file";
  }
  return "invalid path segment";
}

void UniqueFd::reset(int fd) {
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

int UniqueFd::close() {
  if (fd_ < 0) return 0;
  int fd = release();
  // Linux releases the descriptor even when close reports EINTR, so it is
  // never retried.
  if (::close(fd) != 0) return errno;
  return 0;
}

bool FileStat::is_regular() const { return S_ISREG(mode); }
bool FileStat::is_directory() const { return S_ISDIR(mode); }
bool FileStat::is_symlink() const { return S_ISLNK(mode); }

bool same(const FileStat& a, const FileStat& b, unsigned fields) {
  if ((fields & Dev) && a.dev != b.dev) return false;
  if ((fields & Ino) && a.ino != b.ino) return false;
  if ((fields & Mode) && a.mode != b.mode) return false;
  if ((fields & Nlink) && a.nlink != b.nlink) return false;
  if ((fields & Uid) && a.uid != b.uid) return false;
  if ((fields & Gid) && a.gid != b.gid) return false;
  if ((fields & Size) && a.size != b.size) return false;
  if ((fields & Mtime) && (a.mtime_s != b.mtime_s || a.mtime_ns != b.mtime_ns)) return false;
  if ((fields & Ctime) && (a.ctime_s != b.ctime_s || a.ctime_ns != b.ctime_ns)) return false;
  return true;
}

std::expected<FileStat, FsError> stat_fd(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::unexpected(FsError::os(errno));
  return from_stat(st);
}

std::expected<FileStat, FsError> lstat_at(int dirfd, std::string_view name) {
  std::string n;
  if (!c_name(name, n)) return std::unexpected(FsError::invalid_path_segment());
  struct stat st;
  if (::fstatat(dirfd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::unexpected(FsError::os(errno));
  return from_stat(st);
}

std::expected<UniqueFd, FsError> open_dir_path_nofollow(ByteView path) {
  std::string p;
  if (!c_name(path, p)) return std::unexpected(FsError::invalid_path_segment());
  int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(FsError::os(errno));
  return UniqueFd(fd);
}

std::expected<UniqueFd, FsError> open_dir_at(int dirfd, std::string_view name) {
  std::string n;
  if (!c_name(name, n)) return std::unexpected(FsError::invalid_path_segment());
  int fd = ::openat(dirfd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(FsError::os(errno));
  return UniqueFd(fd);
}

std::expected<std::pair<UniqueFd, FileStat>, FsError> open_regular_at(int dirfd, std::string_view name) {
  std::string n;
  if (!c_name(name, n)) return std::unexpected(FsError::invalid_path_segment());
  int raw = ::openat(dirfd, n.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (raw < 0) return std::unexpected(FsError::os(errno));
  UniqueFd fd(raw);
  auto st = stat_fd(fd.get());
  if (!st) return std::unexpected(st.error());
  if (!st->is_regular()) return std::unexpected(FsError::not_a_file());
  return std::pair<UniqueFd, FileStat>(std::move(fd), *st);
}

std::expected<UniqueFd, FsError> create_exclusive_at(int dirfd, std::string_view name, mode_t mode) {
  std::string n;
  if (!c_name(name, n)) return std::unexpected(FsError::invalid_path_segment());
  int fd = ::openat(dirfd, n.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return std::unexpected(FsError::os(errno));
  return UniqueFd(fd);
}

std::expected<UniqueFd, FsError> mkdir_open_at(int dirfd, std::string_view name, mode_t mode, bool* created) {
  std::string n;
  if (!c_name(name, n)) return std::unexpected(FsError::invalid_path_segment());
  bool made = true;
  if (::mkdirat(dirfd, n.c_str(), mode) != 0) {
    if (errno != EEXIST) return std::unexpected(FsError::os(errno));
    made = false;
  }
  if (created) *created = made;
  return open_dir_at(dirfd, name);
}

std::expected<void, FsError> fsync_fd(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return std::unexpected(FsError::os(errno));
  }
  return {};
}

std::expected<void, FsError> write_all_fd(int fd, ByteView bytes) {
  auto r = io::write_all(fd, bytes);
  if (!r) return std::unexpected(FsError::os(r.error().code));
  return {};
}

namespace {
// Pins an opened directory to the device and inode it has now.
std::expected<PinnedDir, FsError> pin(std::expected<UniqueFd, FsError> fd) {
  if (!fd) return std::unexpected(fd.error());
  auto st = stat_fd(fd->get());
  if (!st) return std::unexpected(st.error());
  PinnedDir d;
  d.fd = std::move(*fd);
  d.dev = st->dev;
  d.ino = st->ino;
  return d;
}
}  // namespace

std::expected<PinnedDir, FsError> PinnedDir::open(ByteView path) { return pin(open_dir_path_nofollow(path)); }

std::expected<PinnedDir, FsError> PinnedDir::open_at(int dirfd, std::string_view name) {
  return pin(open_dir_at(dirfd, name));
}

bool PinnedDir::still_named_by(ByteView path) const {
  auto fd = open_dir_path_nofollow(path);
  if (!fd) return false;
  auto st = stat_fd(fd->get());
  return st && st->dev == dev && st->ino == ino;
}

std::string TempNamer::next(std::string_view target) {
  std::uint64_t seq = g_temp_sequence.fetch_add(1);
  std::string out = ".";
  out += target;
  out += '.';
  out += std::to_string(static_cast<long long>(::getpid()));
  out += '.';
  out += std::to_string(seq);
  out += ".tmp";
  return out;
}

std::expected<Published, PublishFault> publish_link_no_replace(int dirfd, std::string_view name, ByteView bytes,
                                                               TempNamer& namer, std::uint64_t readback_limit,
                                                               mode_t mode) {
  using Kind = PublishFault::Kind;
  std::string final_name;
  if (!c_name(name, final_name) || name.empty()) return std::unexpected(PublishFault{Kind::Io, EINVAL});

  // Compares what already sits under the name with the bytes we meant to put there.
  auto compare_existing = [&]() -> std::expected<Published, PublishFault> {
    auto opened = open_regular_at(dirfd, name);
    if (!opened) {
      const FsError& e = opened.error();
      if (e.fault == FsFault::NotAFile) return std::unexpected(PublishFault{Kind::NotRegular, 0});
      if (e.os_error == ELOOP) return std::unexpected(PublishFault{Kind::NotRegular, ELOOP});
      return std::unexpected(PublishFault{Kind::Io, e.os_error});
    }
    const std::uint64_t size = opened->second.size;
    if (size > readback_limit || size != bytes.size()) return std::unexpected(PublishFault{Kind::Conflict, 0});
    // One byte past the expected length is enough to see a file that grew.
    auto got = io::read_fd_bounded(opened->first.get(), size);
    if (!got) {
      if (got.error().fault == io::ReadFault::Io) return std::unexpected(PublishFault{Kind::Io, got.error().os_error});
      if (got.error().fault == io::ReadFault::Allocation) return std::unexpected(PublishFault{Kind::Io, ENOMEM});
      return std::unexpected(PublishFault{Kind::Conflict, 0});
    }
    if (*got != bytes) return std::unexpected(PublishFault{Kind::Conflict, 0});
    return Published::Identical;
  };

  std::string temp;
  UniqueFd tfd;
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    temp = namer.next(name);
    auto made = create_exclusive_at(dirfd, temp, mode);
    if (made) {
      tfd = std::move(*made);
      break;
    }
    if (made.error().os_error != EEXIST) return std::unexpected(PublishFault{Kind::Io, made.error().os_error});
  }
  if (!tfd) return std::unexpected(PublishFault{Kind::Io, EEXIST});

  auto drop_temp = [&]() { ::unlinkat(dirfd, temp.c_str(), 0); };
  if (auto w = write_all_fd(tfd.get(), bytes); !w) {
    drop_temp();
    return std::unexpected(PublishFault{Kind::Io, w.error().os_error});
  }
  if (auto s = fsync_fd(tfd.get()); !s) {
    drop_temp();
    return std::unexpected(PublishFault{Kind::Io, s.error().os_error});
  }
  if (int e = tfd.close(); e != 0) {
    drop_temp();
    return std::unexpected(PublishFault{Kind::Io, e});
  }
  int link_rc = ::linkat(dirfd, temp.c_str(), dirfd, final_name.c_str(), 0);
  int link_errno = link_rc == 0 ? 0 : errno;
  drop_temp();
  if (link_rc != 0) {
    if (link_errno == EEXIST) return compare_existing();
    return std::unexpected(PublishFault{Kind::Io, link_errno});
  }
  if (auto s = fsync_fd(dirfd); !s) return std::unexpected(PublishFault{Kind::Io, s.error().os_error});
  return Published::New;
}

std::expected<void, FsError> rename_no_replace_at(int from_dir, std::string_view from, int to_dir,
                                                  std::string_view to) {
  std::string f, t;
  if (!c_name(from, f) || !c_name(to, t)) return std::unexpected(FsError::invalid_path_segment());
  if (::renameat2(from_dir, f.c_str(), to_dir, t.c_str(), RENAME_NOREPLACE) != 0)
    return std::unexpected(FsError::os(errno));
  return {};
}

std::expected<std::vector<Bytes>, FsError> list_dir_fd(int dirfd, std::size_t max_entries) {
  // A fresh open of "." has its own read position, unlike a dup.
  int raw = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (raw < 0) return std::unexpected(FsError::os(errno));
  DIR* dir = ::fdopendir(raw);
  if (dir == nullptr) {
    int e = errno;
    ::close(raw);
    return std::unexpected(FsError::os(e));
  }
  std::vector<Bytes> names;
  int err = 0;
  try {
    for (;;) {
      errno = 0;
      struct dirent* ent = ::readdir(dir);
      if (ent == nullptr) {
        err = errno;
        break;
      }
      std::string_view n(ent->d_name);
      if (n == "." || n == "..") continue;
      if (names.size() >= max_entries) {
        err = E2BIG;
        break;
      }
      names.emplace_back(n);
    }
  } catch (const std::bad_alloc&) {
    err = ENOMEM;
  }
  ::closedir(dir);
  if (err != 0) return std::unexpected(FsError::os(err));
  std::sort(names.begin(), names.end());
  return names;
}

bool portable_path_segment(std::string_view s) {
  if (s.empty() || s.size() > kMaxPortableSegmentBytes) return false;
  if (s == "." || s == "..") return false;
  if (s.back() == '.') return false;
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '-';
    if (!ok) return false;
  }
  auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  if (s.size() == 3) {
    std::string u{upper(s[0]), upper(s[1]), upper(s[2])};
    if (u == "CON" || u == "PRN" || u == "AUX" || u == "NUL") return false;
  }
  if (s.size() == 4 && s[3] >= '1' && s[3] <= '9') {
    std::string u{upper(s[0]), upper(s[1]), upper(s[2])};
    if (u == "COM" || u == "LPT") return false;
  }
  return true;
}

namespace {
std::expected<void, FsError> remove_tree_depth(int dirfd, std::string_view name, int depth) {
  std::string n;
  if (!c_name(name, n)) return std::unexpected(FsError::invalid_path_segment());
  auto st = lstat_at(dirfd, name);
  if (!st) {
    if (st.error().os_error == ENOENT) return {};
    return std::unexpected(st.error());
  }
  if (st->is_directory()) {
    if (depth >= kMaxRemoveDepth) return std::unexpected(FsError::os(ELOOP));
    auto sub = open_dir_at(dirfd, name);
    if (!sub) return std::unexpected(sub.error());
    auto names = list_dir_fd(sub->get());
    if (!names) return std::unexpected(names.error());
    for (const auto& child : *names) {
      if (auto r = remove_tree_depth(sub->get(), child, depth + 1); !r) return r;
    }
    if (::unlinkat(dirfd, n.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return std::unexpected(FsError::os(errno));
    return {};
  }
  if (::unlinkat(dirfd, n.c_str(), 0) != 0 && errno != ENOENT) return std::unexpected(FsError::os(errno));
  return {};
}
}  // namespace

std::expected<void, FsError> remove_tree_at(int dirfd, std::string_view name) {
  return remove_tree_depth(dirfd, name, 0);
}

std::expected<ScratchDir, FsError> ScratchDir::create(ByteView parent) {
  Bytes base(parent);
  if (base.empty()) {
    const char* t = std::getenv("TMPDIR");
    base = (t != nullptr && *t != '\0') ? t : "/tmp";
  }
  std::string p;
  if (!c_name(base, p)) return std::unexpected(FsError::invalid_path_segment());
  // The parent itself may be reached through links (TMPDIR often is); what
  // we create below it is not.
  int raw = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (raw < 0) return std::unexpected(FsError::os(errno));
  ScratchDir d;
  d.parent_.reset(raw);
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    std::string name = "quor-scratch." + std::to_string(static_cast<long long>(::getpid())) + "." +
                       std::to_string(g_scratch_sequence.fetch_add(1));
    if (::mkdirat(raw, name.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(FsError::os(errno));
    }
    d.name_ = name;
    auto fd = open_dir_at(raw, name);
    if (!fd) {
      ::unlinkat(raw, name.c_str(), AT_REMOVEDIR);
      d.name_.clear();
      return std::unexpected(fd.error());
    }
    d.dir_ = std::move(*fd);
    d.path_ = base;
    if (d.path_.back() != '/') d.path_ += '/';
    d.path_ += name;
    return d;
  }
  return std::unexpected(FsError::os(EEXIST));
}

ScratchDir::ScratchDir(ScratchDir&& o) noexcept
    : path_(std::move(o.path_)), parent_(std::move(o.parent_)), name_(std::move(o.name_)), dir_(std::move(o.dir_)) {
  o.name_.clear();
}

ScratchDir& ScratchDir::operator=(ScratchDir&& o) noexcept {
  if (this != &o) {
    remove();
    path_ = std::move(o.path_);
    parent_ = std::move(o.parent_);
    name_ = std::move(o.name_);
    dir_ = std::move(o.dir_);
    o.name_.clear();
  }
  return *this;
}

ScratchDir::~ScratchDir() { remove(); }

void ScratchDir::remove() {
  dir_.reset();
  if (parent_ && !name_.empty()) (void)remove_tree_at(parent_.get(), name_);
  name_.clear();
  parent_.reset();
}

std::string SealedMemfd::proc_path() const { return "/proc/self/fd/" + std::to_string(fd.get()); }

std::expected<SealedMemfd, FsError> sealed_copy(int fd, std::uint64_t max_bytes) {
  int raw = ::memfd_create("quor-sealed", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (raw < 0) return std::unexpected(FsError::os(errno));
  SealedMemfd out;
  out.fd.reset(raw);
  char buf[65536];
  std::uint64_t total = 0;
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(FsError::os(errno));
    }
    if (n == 0) break;
    if (static_cast<std::uint64_t>(n) > max_bytes - total) return std::unexpected(FsError::os(EFBIG));
    total += static_cast<std::uint64_t>(n);
    if (auto w = write_all_fd(raw, ByteView(buf, static_cast<std::size_t>(n))); !w) return std::unexpected(w.error());
  }
  if (::fcntl(raw, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
    return std::unexpected(FsError::os(errno));
  if (::lseek(raw, 0, SEEK_SET) < 0) return std::unexpected(FsError::os(errno));
  out.size = total;
  return out;
}

}  // namespace quor_base::fs
