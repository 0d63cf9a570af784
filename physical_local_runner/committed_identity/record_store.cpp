#include "physical_local_runner/committed_identity/record_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <string>

#include "base/hash/sha256.hpp"
#include "base/text/text.hpp"

namespace quor_physical_local_runner::committed_identity {

using quor_base::Bytes;
using quor_base::ByteView;
using quor_base::fs::UniqueFd;
using E = PhysicalLocalRunnerError;

namespace {

std::unexpected<E> fail(E e) { return std::unexpected(e); }

int retry_openat(int dir, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(dir, name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Owned by the effective user with exactly the permission bits 0700 and no
// special bit.
bool private_directory(const quor_base::fs::FileStat& st) {
  return st.uid == ::geteuid() && (st.mode & 07777) == 0700;
}

IdentityResult<void> require_private(int fd, E otherwise) {
  auto st = quor_base::fs::stat_fd(fd);
  if (!st) return fail(E::CommittedIdentityIo);
  if (!st->is_directory() || !private_directory(*st)) return fail(otherwise);
  return {};
}

std::string staging_name(const CommittedIdentityNamespace& ns, std::uint64_t sequence) {
  return std::string(ns.staging_prefix) + std::to_string(static_cast<std::uint32_t>(::getpid())) + "." +
         std::to_string(sequence) + std::string(ns.staging_suffix);
}

bool is_staging_name(std::string_view name, const CommittedIdentityNamespace& ns) {
  return name.starts_with(ns.staging_prefix) && name.ends_with(ns.staging_suffix);
}

// Writes the record file into the staging directory: exclusive, 0600 while
// written, then 0400, flushed.
bool write_record_file(int staging, std::string_view name, ByteView record) {
  const std::string z(name);
  const int raw = retry_openat(staging, z.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (raw < 0) return false;
  UniqueFd fd(raw);
  if (!quor_base::fs::write_all_fd(fd.get(), record)) return false;
  if (::fchmod(fd.get(), 0400) != 0) return false;
  if (!quor_base::fs::fsync_fd(fd.get())) return false;
  return fd.close() == 0;
}

}  // namespace

std::atomic<std::uint64_t>& staging_sequence() {
  static std::atomic<std::uint64_t> sequence{0};
  return sequence;
}

IdentityResult<FileSnapshot> FileSnapshot::read(int fd) {
  auto st = quor_base::fs::stat_fd(fd);
  if (!st) return fail(E::CommittedIdentityIo);
  return FileSnapshot{*st};
}

bool is_identity_key(std::string_view text) { return quor_base::hash::is_lower_sha256_hex(text); }

IdentityResult<UniqueFd> open_directory_at_bytes(int parent, ByteView name) {
  if (name.find('\0') != ByteView::npos) return fail(E::CommittedIdentityInvalidRecord);
  const std::string z(name);
  const int fd = retry_openat(parent, z.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(E::CommittedIdentityIo);
  return UniqueFd(fd);
}

IdentityResult<void> sync_usable_namespace(int root, int namespace_dir) {
  if (!quor_base::fs::fsync_fd(namespace_dir) || !quor_base::fs::fsync_fd(root)) return fail(E::CommittedIdentityIo);
  return {};
}

IdentityResult<std::optional<UniqueFd>> open_namespace_if_present(int root, std::string_view directory_name) {
  if (!quor_base::fs::fsync_fd(root)) return fail(E::CommittedIdentityIo);
  const std::string z(directory_name);
  const int raw = retry_openat(root, z.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (raw < 0) {
    if (errno == ENOENT) return std::optional<UniqueFd>();
    return fail(E::CommittedIdentityIo);
  }
  UniqueFd ns(raw);
  if (auto r = require_private(ns.get(), E::CommittedIdentityIo); !r) return std::unexpected(r.error());
  if (auto r = sync_usable_namespace(root, ns.get()); !r) return std::unexpected(r.error());
  return std::optional<UniqueFd>(std::move(ns));
}

IdentityResult<std::vector<std::string>> list_committed_keys(int namespace_dir,
                                                             const CommittedIdentityNamespace& ns) {
  // The listing gives up past the entry limit; names come in byte order.
  auto names = quor_base::fs::list_dir_fd(namespace_dir, ns.directory_entry_limit);
  if (!names) return fail(names.error().os_error == E2BIG ? E::CommittedIdentityTooMany : E::CommittedIdentityIo);
  std::vector<std::string> keys;
  for (Bytes& name : *names) {
    if (!quor_base::text::valid_utf8(name)) return fail(E::CommittedIdentityInvalidRecord);
    if (is_staging_name(name, ns)) continue;
    if (!is_identity_key(name)) return fail(E::CommittedIdentityInvalidRecord);
    if (keys.size() >= ns.key_limit) return fail(E::CommittedIdentityTooMany);
    keys.push_back(std::move(name));
  }
  if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) return fail(E::CommittedIdentityInvalidRecord);
  return keys;
}

IdentityResult<void> require_exact_record_file(int key_dir, std::string_view record_file_name) {
  const int raw = retry_openat(key_dir, ".", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (raw < 0) return fail(E::CommittedIdentityIo);
  UniqueFd here(raw);
  auto names = quor_base::fs::list_dir_fd(here.get(), 1);
  if (!names || names->size() != 1 || names->front() != record_file_name) {
    return fail(E::CommittedIdentityInvalidRecord);
  }
  return {};
}

IdentityResult<Bytes> read_record_bytes_at(int namespace_dir, std::string_view key,
                                           const CommittedIdentityNamespace& ns) {
  auto key_dir = open_directory_at_bytes(namespace_dir, key);
  if (!key_dir) return std::unexpected(key_dir.error());
  if (auto r = require_private(key_dir->get(), E::CommittedIdentityInvalidRecord); !r) return std::unexpected(r.error());
  if (auto r = require_exact_record_file(key_dir->get(), ns.record_file_name); !r) return std::unexpected(r.error());

  const std::string record_name(ns.record_file_name);
  const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  const int raw = retry_openat(key_dir->get(), record_name.c_str(), flags);
  if (raw < 0) return fail(E::CommittedIdentityIo);
  UniqueFd file(raw);
  auto first = FileSnapshot::read(file.get());
  if (!first) return std::unexpected(first.error());
  const auto& st = first->stat;
  if ((st.mode & 0xFFFF) != (S_IFREG | 0400) || st.uid != ::geteuid() || st.nlink != 1 ||
      st.size > ns.record_byte_limit) {
    return fail(E::CommittedIdentityInvalidRecord);
  }

  Bytes bytes;
  try {
    bytes.reserve(static_cast<std::size_t>(st.size));
  } catch (const std::bad_alloc&) {
    return fail(E::CommittedIdentityIo);
  }
  std::array<char, 4096> buf;
  const std::uint64_t cap = ns.record_byte_limit + 1;
  while (bytes.size() < cap) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), cap - bytes.size()));
    const ssize_t n = ::read(file.get(), buf.data(), want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(E::CommittedIdentityIo);
    }
    if (n == 0) break;
    bytes.append(buf.data(), static_cast<std::size_t>(n));
  }
  if (bytes.size() != st.size) return fail(E::CommittedIdentityInvalidRecord);

  auto second = FileSnapshot::read(file.get());
  if (!second) return std::unexpected(second.error());
  if (!(*second == *first)) return fail(E::CommittedIdentityConflict);
  if (auto r = require_exact_record_file(key_dir->get(), ns.record_file_name); !r) return std::unexpected(r.error());
  const int again_raw = retry_openat(key_dir->get(), record_name.c_str(), flags);
  if (again_raw < 0) return fail(E::CommittedIdentityIo);
  UniqueFd again(again_raw);
  auto third = FileSnapshot::read(again.get());
  if (!third) return std::unexpected(third.error());
  if (!(*third == *first)) return fail(E::CommittedIdentityConflict);
  return bytes;
}

bool cleanup_directory(int namespace_dir, std::string_view staging_name, std::string_view record_file_name) {
  {
    auto staging = open_directory_at_bytes(namespace_dir, staging_name);
    if (!staging) return false;
    const std::string record(record_file_name);
    if (::unlinkat(staging->get(), record.c_str(), 0) != 0 && errno != ENOENT) return false;
  }
  const std::string z(staging_name);
  return ::unlinkat(namespace_dir, z.c_str(), AT_REMOVEDIR) == 0;
}

IdentityResult<void> publish_record(int root, const CommittedIdentityNamespace& ns, std::string_view key,
                                    ByteView record) {
  // The namespace: created private on first use, then required private.
  const std::string ns_name(ns.directory_name);
  bool created = ::mkdirat(root, ns_name.c_str(), 0700) == 0;
  if (!created && errno != EEXIST) return fail(E::CommittedIdentityIo);
  auto opened = open_directory_at_bytes(root, ns.directory_name);
  if (!opened) return fail(E::CommittedIdentityIo);
  const int nsfd = opened->get();
  // The creation mode was narrowed by the umask.
  if (created && ::fchmod(nsfd, 0700) != 0) return fail(E::CommittedIdentityIo);
  if (auto r = require_private(nsfd, E::CommittedIdentityIo); !r) return r;
  if (auto r = sync_usable_namespace(root, nsfd); !r) return r;

  // A staging directory of a name no other publisher uses.
  std::string staging;
  for (int attempt = 0;; ++attempt) {
    if (attempt == kStagingAttempts) return fail(E::CommittedIdentityIo);
    std::string name = staging_name(ns, staging_sequence().fetch_add(1));
    if (::mkdirat(nsfd, name.c_str(), 0700) == 0) {
      staging = std::move(name);
      break;
    }
    if (errno != EEXIST) return fail(E::CommittedIdentityIo);
  }
  auto cleanup_and_fail = [&] {
    (void)cleanup_directory(nsfd, staging, ns.record_file_name);
    return fail(E::CommittedIdentityIo);
  };
  {
    auto staged = open_directory_at_bytes(nsfd, staging);
    if (!staged) return fail(E::CommittedIdentityIo);
    if (::fchmod(staged->get(), 0700) != 0) {
      staged->reset();
      return cleanup_and_fail();
    }
    if (!write_record_file(staged->get(), ns.record_file_name, record)) {
      staged->reset();
      return cleanup_and_fail();
    }
    if (!quor_base::fs::fsync_fd(staged->get()) || staged->close() != 0) return cleanup_and_fail();
  }

  if (key.find('\0') != std::string_view::npos) {
    (void)cleanup_directory(nsfd, staging, ns.record_file_name);
    return fail(E::CommittedIdentityInvalidRecord);
  }
  auto renamed = quor_base::fs::rename_no_replace_at(nsfd, staging, key);
  if (renamed) {
    if (sync_usable_namespace(root, nsfd)) return {};
    // Not durable: take the record back out of sight before reporting.
    if (quor_base::fs::rename_no_replace_at(nsfd, key, staging)) {
      (void)cleanup_directory(nsfd, staging, ns.record_file_name);
    }
    (void)sync_usable_namespace(root, nsfd);
    return fail(E::CommittedIdentityIo);
  }
  const int rename_error = renamed.error().os_error;
  const bool cleaned = cleanup_directory(nsfd, staging, ns.record_file_name);
  if (rename_error == EEXIST && cleaned && sync_usable_namespace(root, nsfd)) {
    auto existing = read_record_bytes_at(nsfd, key, ns);
    if (!existing) return std::unexpected(existing.error());
    if (*existing == record) return {};
    return fail(E::CommittedIdentityConflict);
  }
  return fail(E::CommittedIdentityIo);
}

}  // namespace quor_physical_local_runner::committed_identity
