#include "cli/release/trusted_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/hash/sha256.hpp"

namespace quor_cli::release {

namespace fs = quor_base::fs;

namespace {

constexpr std::size_t kDigestBlockBytes = 65536;
constexpr std::uint32_t kPermissionMask = 07777;
constexpr std::uint32_t kTrustedFileMode = 0644;
constexpr std::uint32_t kGroupOtherWrite = 0022;

// Status by path without following a final link.
ReleaseResult<fs::FileStat> lstat_path(std::string_view path) {
  auto st = fs::lstat_at(AT_FDCWD, path);
  if (!st) return std::unexpected(ReleaseError::from_fs(st.error()));
  return *st;
}

ReleaseResult<void> require_canonical(std::string_view path, std::string_view label, bool directory) {
  const std::string_view tail =
      directory ? std::string_view(" is not a canonical directory") : std::string_view(" is not a canonical regular file");
  auto st = lstat_path(path);
  if (!st) return fail_label(label, " is missing");
  if (directory ? !st->is_directory() : !st->is_regular()) return fail_label(label, tail);
  auto canonical = canonicalize(path);
  if (!canonical) return std::unexpected(canonical.error());
  if (!same_components(*canonical, path)) return fail_label(label, tail);
  return {};
}

// Reads to end of file but never more than max_bytes + 1 bytes in total.
ReleaseResult<quor_base::Bytes> read_at_most(int fd, std::uint64_t expected, std::uint64_t max_bytes) {
  quor_base::Bytes out;
  out.reserve(static_cast<std::size_t>(expected));
  const std::uint64_t cap = max_bytes + 1;
  char buf[kDigestBlockBytes];
  while (out.size() < cap) {
    std::uint64_t want = cap - out.size();
    if (want > sizeof buf) want = sizeof buf;
    ssize_t n = ::read(fd, buf, static_cast<std::size_t>(want));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(ReleaseError::os(errno));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace

FileIdentity FileIdentity::of(const fs::FileStat& st) {
  FileIdentity id;
  id.device = st.dev;
  id.inode = st.ino;
  id.size = st.size;
  id.link_count = st.nlink;
  id.mtime = st.mtime_s;
  id.mtime_nsec = st.mtime_ns;
  id.ctime = st.ctime_s;
  id.ctime_nsec = st.ctime_ns;
  id.mode = st.mode;
  id.owner_uid = st.uid;
  return id;
}

std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  if (!path.empty() && path[0] == '/') {
    out.push_back("/");
    i = 1;
  }
  bool first = true;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view piece = path.substr(i, j - i);
    // A leading "." of a relative path stays; interior ones do not count.
    if (!piece.empty() && (piece != "." || (first && out.empty()))) out.push_back(piece);
    if (!piece.empty()) first = false;
    i = j + 1;
  }
  return out;
}

bool same_components(std::string_view a, std::string_view b) { return path_components(a) == path_components(b); }

std::optional<std::string> parent_path(std::string_view path) {
  auto parts = path_components(path);
  if (parts.empty() || (parts.size() == 1 && parts[0] == "/")) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] == "/") {
      out = "/";
      continue;
    }
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out.append(parts[i]);
  }
  return out;
}

std::optional<std::string_view> file_name(std::string_view path) {
  auto parts = path_components(path);
  if (parts.empty()) return std::nullopt;
  std::string_view last = parts.back();
  if (last == "/" || last == ".." || last == ".") return std::nullopt;
  return last;
}

std::string join_path(std::string_view dir, std::string_view rel) {
  std::string out(dir);
  if (!out.empty() && out.back() != '/') out.push_back('/');
  out.append(rel);
  return out;
}

ReleaseResult<std::string> canonicalize(std::string_view path) {
  std::string p(path);
  if (p.find('\0') != std::string::npos) return std::unexpected(ReleaseError::other("invalid path segment"));
  char* r = ::realpath(p.c_str(), nullptr);
  if (r == nullptr) return std::unexpected(ReleaseError::os(errno));
  std::string out(r);
  std::free(r);
  return out;
}

ReleaseResult<void> require_canonical_regular_file(std::string_view path, std::string_view label) {
  return require_canonical(path, label, false);
}

ReleaseResult<void> require_canonical_directory(std::string_view path, std::string_view label) {
  return require_canonical(path, label, true);
}

ReleaseResult<void> require_trusted_parent(std::string_view path, std::uint32_t owner, std::string_view label) {
  auto parent = parent_path(path);
  if (!parent) return fail_label(label, " has no parent directory");
  if (auto r = require_canonical_directory(*parent, label); !r) return r;
  auto st = lstat_path(*parent);
  if (!st) return std::unexpected(st.error());
  if (st->uid != owner || (st->mode & kGroupOtherWrite) != 0) return fail_label(label, " parent ownership is invalid");
  return {};
}

ReleaseResult<TrustedReleaseFile> read_trusted_release_file(std::string_view path, std::uint64_t limit,
                                                            std::uint32_t owner, std::string_view label) {
  if (auto r = require_canonical_regular_file(path, label); !r) return std::unexpected(r.error());
  if (auto r = require_trusted_parent(path, owner, label); !r) return std::unexpected(r.error());
  auto a = lstat_path(path);
  if (!a) return std::unexpected(a.error());
  std::string p(path);
  int raw = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (raw < 0) return std::unexpected(ReleaseError::os(errno));
  fs::UniqueFd fd(raw);
  auto b = fs::stat_fd(fd.get());
  if (!b) return std::unexpected(ReleaseError::from_fs(b.error()));
  constexpr unsigned kCompared = fs::kAllStatFields & ~static_cast<unsigned>(fs::Gid);
  if (!fs::same(*a, *b, kCompared) || a->uid != owner || a->nlink != 1 ||
      (a->mode & kPermissionMask) != kTrustedFileMode || a->size < 1 || a->size > limit) {
    return fail_label(label, " ownership or mode is invalid");
  }
  auto bytes = read_at_most(fd.get(), a->size, limit);
  if (!bytes) return std::unexpected(bytes.error());
  if (bytes->size() != a->size) return fail_label(label, " changed while it was read");
  auto c = fs::stat_fd(fd.get());
  if (!c) return std::unexpected(ReleaseError::from_fs(c.error()));
  FileIdentity recorded = FileIdentity::of(*a);
  if (!identity_matches(recorded, FileIdentity::of(*c))) return fail_label(label, " changed while it was read");
  TrustedReleaseFile out;
  out.path = std::string(path);
  out.contents = std::move(*bytes);
  out.identity = recorded;
  out.descriptor = std::move(fd);
  return out;
}

ReleaseResult<std::string> release_file_digest_hex(std::string_view path, std::string_view label) {
  if (auto r = require_canonical_regular_file(path, label); !r) return std::unexpected(r.error());
  std::string p(path);
  int raw = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (raw < 0) return std::unexpected(ReleaseError::os(errno));
  fs::UniqueFd fd(raw);
  quor_base::hash::Sha256Stream sha;
  std::string buf(kDigestBlockBytes, '\0');
  for (;;) {
    ssize_t n = ::read(fd.get(), buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(ReleaseError::os(errno));
    }
    if (n == 0) break;
    sha.update(std::string_view(buf.data(), static_cast<std::size_t>(n)));
  }
  return sha.finish_hex();
}

std::string release_digest_hex(quor_base::ByteView bytes) { return quor_base::hash::sha256_hex(bytes); }

ReleaseResult<void> recheck_trusted_release_file(const TrustedReleaseFile& file, std::string_view label) {
  auto st = lstat_path(file.path);
  if (!st) return fail_label(label, " is missing");
  if (!st->is_regular()) return fail_label(label, " changed during authentication");
  auto canonical = canonicalize(file.path);
  if (!canonical) return std::unexpected(canonical.error());
  if (!same_components(*canonical, file.path)) return fail_label(label, " changed during authentication");
  if (!identity_matches(FileIdentity::of(*st), file.identity)) return fail_label(label, " changed during authentication");
  auto by_fd = fs::stat_fd(file.descriptor.get());
  if (!by_fd) return std::unexpected(ReleaseError::from_fs(by_fd.error()));
  if (!identity_matches(FileIdentity::of(*by_fd), file.identity)) {
    return fail_label(label, " changed during authentication");
  }
  return {};
}

ReleaseResult<void> rewind_trusted_release_file(const TrustedReleaseFile& file) {
  if (::lseek(file.descriptor.get(), 0, SEEK_SET) < 0) return std::unexpected(ReleaseError::os(errno));
  return {};
}

}  // namespace quor_cli::release
