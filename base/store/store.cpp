#include "base/store/store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <new>

#include "base/fs/fs.hpp"
#include "base/hash/sha256.hpp"
#include "base/text/text.hpp"

namespace quor_base::store {
namespace {

using Kind = StoreFault::Kind;

StoreFault fault(Kind kind, ByteView path, std::string_view action = {}, int os_error = 0) {
  return StoreFault{kind, action, Bytes(path), os_error};
}

bool c_path(ByteView path, std::string& out) {
  if (path.find('\0') != ByteView::npos) return false;
  out.assign(path);
  return true;
}

// Decodes one UTF-8 sequence at s[i]; returns its length or 0 when invalid.
std::size_t utf8_len(ByteView s, std::size_t i, char32_t& cp) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  std::size_t n = 0;
  char32_t min = 0;
  if ((c & 0xE0) == 0xC0) {
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

std::expected<struct stat, StoreFault> lstat_path(ByteView path, std::string_view action) {
  std::string p;
  if (!c_path(path, p)) return std::unexpected(fault(Kind::Io, path, action, EINVAL));
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) return std::unexpected(fault(Kind::Io, path, action, errno));
  return st;
}

// Component prefix: "/a/b" is inside "/a" but "/ab" is not.
bool inside(ByteView path, ByteView root) {
  if (!path.starts_with(root)) return false;
  if (path.size() == root.size()) return true;
  return root.ends_with('/') || path[root.size()] == '/';
}

}  // namespace

std::string quote_debug(ByteView s) {
  static constexpr char kHex[] = "0123456789abcdef";
  static constexpr char kHexUpper[] = "0123456789ABCDEF";
  std::string out = "\"";
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t cp = 0;
    std::size_t n = utf8_len(s, i, cp);
    if (n == 0) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      out += "\\x";
      out += kHexUpper[c >> 4];
      out += kHexUpper[c & 0xF];
      ++i;
      continue;
    }
    switch (cp) {
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\0':
        out += "\\0";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      default:
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
          out += "\\u{";
          std::string hex;
          for (char32_t v = cp; v != 0 || hex.empty(); v >>= 4) hex.insert(hex.begin(), kHex[v & 0xF]);
          out += hex;
          out += '}';
        } else {
          out.append(s.substr(i, n));
        }
    }
    i += n;
  }
  out += '"';
  return out;
}

std::expected<Bytes, StoreFault> canonicalize(ByteView path, std::string_view action) {
  std::string p;
  if (!c_path(path, p)) return std::unexpected(fault(Kind::Io, path, action, EINVAL));
  char* resolved = ::realpath(p.c_str(), nullptr);
  if (resolved == nullptr) return std::unexpected(fault(Kind::Io, path, action, errno));
  Bytes out(resolved);
  std::free(resolved);
  return out;
}

std::expected<void, StoreFault> require_directory(ByteView path) {
  auto st = lstat_path(path, "inspect directory");
  if (!st) return std::unexpected(st.error());
  if (S_ISLNK(st->st_mode)) return std::unexpected(fault(Kind::Symlink, path));
  if (!S_ISDIR(st->st_mode)) return std::unexpected(fault(Kind::NonDirectory, path));
  return {};
}

std::expected<void, StoreFault> require_regular_file(ByteView path) {
  auto st = lstat_path(path, "inspect file");
  if (!st) return std::unexpected(st.error());
  if (S_ISLNK(st->st_mode)) return std::unexpected(fault(Kind::Symlink, path));
  if (!S_ISREG(st->st_mode)) return std::unexpected(fault(Kind::NotRegularFile, path));
  return {};
}

std::expected<bool, StoreFault> path_exists_without_following(ByteView path) {
  auto st = lstat_path(path, "inspect path");
  if (!st) {
    if (st.error().os_error == ENOENT) return false;
    return std::unexpected(st.error());
  }
  if (S_ISLNK(st->st_mode)) return std::unexpected(fault(Kind::Symlink, path));
  if (!S_ISREG(st->st_mode)) return std::unexpected(fault(Kind::NotRegularFile, path));
  return true;
}

std::expected<Bytes, StoreFault> ensure_child_directory(ByteView canonical_parent, std::string_view name,
                                                        mode_t mode) {
  Bytes child(canonical_parent);
  if (child.empty() || child.back() != '/') child += '/';
  child += name;
  std::string p;
  if (!c_path(child, p) || name.empty() || name.find('/') != std::string_view::npos)
    return std::unexpected(fault(Kind::Io, child, "create directory", EINVAL));
  if (::mkdir(p.c_str(), mode) != 0 && errno != EEXIST)
    return std::unexpected(fault(Kind::Io, child, "create directory", errno));
  if (auto d = require_directory(child); !d) return std::unexpected(d.error());
  auto canonical = canonicalize(child, "canonicalize directory");
  if (!canonical) return std::unexpected(canonical.error());
  std::size_t slash = canonical->rfind('/');
  ByteView parent = slash == 0 ? ByteView("/") : ByteView(*canonical).substr(0, slash);
  if (slash == Bytes::npos || parent != canonical_parent) return std::unexpected(fault(Kind::OutsideWorkspace, child));
  return canonical;
}

std::expected<Bytes, StoreFault> read_regular_file(ByteView path, std::uint64_t limit) {
  if (auto r = require_regular_file(path); !r) return std::unexpected(r.error());
  std::string p;
  if (!c_path(path, p)) return std::unexpected(fault(Kind::Io, path, "open file", EINVAL));
  int raw = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (raw < 0) return std::unexpected(fault(Kind::Io, path, "open file", errno));
  fs::UniqueFd fd(raw);
  auto st = fs::stat_fd(fd.get());
  if (!st) return std::unexpected(fault(Kind::Io, path, "inspect open file", st.error().os_error));
  if (!st->is_regular()) return std::unexpected(fault(Kind::NotRegularFile, path));
  if (st->size > limit) return std::unexpected(fault(Kind::TooLarge, path));
  Bytes out;
  try {
    out.reserve(static_cast<std::size_t>(st->size));
    char buf[65536];
    const std::uint64_t cap = limit == UINT64_MAX ? limit : limit + 1;
    while (out.size() < cap) {
      std::uint64_t want = std::min<std::uint64_t>(sizeof buf, cap - out.size());
      ssize_t n = ::read(fd.get(), buf, static_cast<std::size_t>(want));
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(fault(Kind::Io, path, "read file", errno));
      }
      if (n == 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    return std::unexpected(fault(Kind::Io, path, "read file", ENOMEM));
  } catch (const std::length_error&) {
    return std::unexpected(fault(Kind::Io, path, "read file", ENOMEM));
  }
  if (out.size() > limit) return std::unexpected(fault(Kind::TooLarge, path));
  return out;
}

std::expected<std::optional<Bytes>, StoreFault> publish_no_replace(ByteView target, ByteView bytes,
                                                                   std::uint64_t limit) {
  std::size_t slash = target.rfind('/');
  if (slash == ByteView::npos) return std::unexpected(fault(Kind::InvalidName, target, "artifact target has no parent"));
  ByteView parent = slash == 0 ? ByteView("/") : target.substr(0, slash);
  ByteView name = target.substr(slash + 1);
  if (auto d = require_directory(parent); !d) return std::unexpected(d.error());
  if (name.empty() || name == "." || name == ".." || name.find('\0') != ByteView::npos)
    return std::unexpected(fault(Kind::InvalidName, target, "invalid target name"));

  fs::TempNamer namer;
  Bytes temp(parent);
  if (temp.back() != '/') temp += '/';
  temp += namer.next(name);
  std::string t(temp), tgt(target);
  int raw = ::open(t.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (raw < 0) return std::unexpected(fault(Kind::Io, temp, "create temporary file", errno));
  {
    fs::UniqueFd fd(raw);
    auto w = fs::write_all_fd(fd.get(), bytes);
    if (w) w = fs::fsync_fd(fd.get());
    if (!w) {
      fd.reset();
      ::unlink(t.c_str());
      return std::unexpected(fault(Kind::Io, temp, "write temporary file", w.error().os_error));
    }
  }
  if (::link(t.c_str(), tgt.c_str()) == 0) {
    if (::unlink(t.c_str()) != 0) return std::unexpected(fault(Kind::Io, temp, "remove temporary file", errno));
    return std::optional<Bytes>();
  }
  int link_errno = errno;
  if (link_errno == EEXIST) {
    if (::unlink(t.c_str()) != 0) return std::unexpected(fault(Kind::Io, temp, "remove temporary file", errno));
    auto existing = read_regular_file(target, limit);
    if (!existing) return std::unexpected(existing.error());
    return std::optional<Bytes>(std::move(*existing));
  }
  ::unlink(t.c_str());
  return std::unexpected(fault(Kind::Io, target, "publish artifact", link_errno));
}

std::optional<std::uint64_t> unix_time_ms() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  if (ns < 0) return std::nullopt;
  return static_cast<std::uint64_t>(ns) / 1000000u;
}

std::expected<PathStore, StoreFault> PathStore::open(ByteView workspace, std::span<const std::string_view> root,
                                                     mode_t dir_mode) {
  auto st = lstat_path(workspace, "inspect workspace");
  if (!st) return std::unexpected(st.error());
  if (S_ISLNK(st->st_mode)) return std::unexpected(fault(Kind::Symlink, workspace));
  if (!S_ISDIR(st->st_mode)) return std::unexpected(fault(Kind::NonDirectory, workspace));
  auto canonical = canonicalize(workspace, "canonicalize workspace");
  if (!canonical) return std::unexpected(canonical.error());
  PathStore s;
  s.workspace_root_ = *canonical;
  Bytes level = *canonical;
  for (std::string_view segment : root) {
    auto next = ensure_child_directory(level, segment, dir_mode);
    if (!next) return std::unexpected(next.error());
    level = std::move(*next);
  }
  s.store_dir_ = level;
  auto manifests = ensure_child_directory(level, "manifests", dir_mode);
  if (!manifests) return std::unexpected(manifests.error());
  s.manifests_dir_ = std::move(*manifests);
  auto results = ensure_child_directory(level, "results", dir_mode);
  if (!results) return std::unexpected(results.error());
  s.results_dir_ = std::move(*results);
  return s;
}

std::expected<void, StoreFault> PathStore::recheck() const {
  if (auto r = require_directory(workspace_root_); !r) return r;
  for (const Bytes* dir : {&store_dir_, &manifests_dir_, &results_dir_}) {
    if (auto r = require_directory(*dir); !r) return r;
    auto canonical = canonicalize(*dir, "canonicalize store directory");
    if (!canonical) return std::unexpected(canonical.error());
    if (*canonical != *dir || !inside(*canonical, workspace_root_))
      return std::unexpected(fault(Kind::OutsideWorkspace, *dir));
  }
  return {};
}

std::expected<Bytes, StoreFault> PathStore::read(Dir d, std::string_view file_name, std::uint64_t limit) const {
  if (auto r = recheck(); !r) return std::unexpected(r.error());
  return read_regular_file(path_of(d, file_name), limit);
}

std::expected<std::optional<Bytes>, StoreFault> PathStore::publish(Dir d, std::string_view file_name, ByteView bytes,
                                                                   std::uint64_t limit) const {
  if (auto r = recheck(); !r) return std::unexpected(r.error());
  return publish_no_replace(path_of(d, file_name), bytes, limit);
}

std::expected<std::vector<std::string>, StoreFault> PathStore::list_ids(Dir d) const {
  if (auto r = recheck(); !r) return std::unexpected(r.error());
  auto fd = fs::open_dir_path_nofollow(dir(d));
  if (!fd) return std::unexpected(fault(Kind::Io, dir(d), "read directory", fd.error().os_error));
  auto names = fs::list_dir_fd(fd->get());
  if (!names) return std::unexpected(fault(Kind::Io, dir(d), "read directory", names.error().os_error));
  std::vector<std::string> out;
  for (auto& n : *names) {
    if (n.size() == 69 && n.ends_with(".json") && hash::is_lower_sha256_hex(ByteView(n).substr(0, 64)))
      out.push_back(std::move(n));
  }
  return out;
}

std::expected<std::vector<std::string>, StoreFault> PathStore::list_ids_strict(Dir d,
                                                                              const StrictListing& actions) const {
  if (auto r = recheck(); !r) return std::unexpected(r.error());
  const Bytes& path = dir(d);
  auto fd = fs::open_dir_path_nofollow(path);
  if (!fd) return std::unexpected(fault(Kind::Io, path, actions.open_action, fd.error().os_error));
  auto names = fs::list_dir_fd(fd->get());
  if (!names) return std::unexpected(fault(Kind::Io, path, actions.read_action, names.error().os_error));
  std::vector<std::string> out;
  for (auto& n : *names) {
    const Bytes entry = path_of(d, n);
    auto st = fs::lstat_at(fd->get(), n);
    if (!st) return std::unexpected(fault(Kind::Io, entry, actions.inspect_action, st.error().os_error));
    if (st->is_symlink()) return std::unexpected(fault(Kind::Symlink, entry));
    if (!st->is_regular()) return std::unexpected(fault(Kind::NotRegularFile, entry));
    if (!text::valid_utf8(n)) return std::unexpected(fault(Kind::InvalidName, n, "name is not UTF-8"));
    if (n.size() >= 4 && n.starts_with('.') && n.ends_with(".tmp")) continue;
    if (!(n.size() == 69 && n.ends_with(".json") && hash::is_lower_sha256_hex(ByteView(n).substr(0, 64))))
      return std::unexpected(fault(Kind::InvalidName, n, "unexpected name"));
    out.push_back(std::move(n));
  }
  return out;
}

std::expected<void, StoreFault> PathStore::sync(Dir d) const {
  const Bytes& path = dir(d);
  auto fd = fs::open_dir_path_nofollow(path);
  if (!fd) return std::unexpected(fault(Kind::Io, path, "sync directory", fd.error().os_error));
  if (auto r = fs::fsync_fd(fd->get()); !r) return std::unexpected(fault(Kind::Io, path, "sync directory", r.error().os_error));
  return {};
}

}  // namespace quor_base::store
