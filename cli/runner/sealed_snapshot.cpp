#include "cli/runner/sealed_snapshot.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/text/text.hpp"

namespace quor_cli::runner {

using quor_base::fs::FileStat;
using quor_base::fs::UniqueFd;
using quor_base::hash::Digest;
using quor_base::hash::Sha256Stream;

bool identity_matches(const FileIdentity& identity, const FileStat& status) {
  return identity == FileIdentity::of(status);
}

namespace {

constexpr unsigned kAllSeals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

bool has_execute_bit(const FileStat& st) { return (st.mode & 0111) != 0; }

std::string sibling_message(std::string_view program, std::string_view tail) {
  std::string m = "required packaged local engine sibling ";
  m += program;
  m += tail;
  return m;
}

LaunchFailure failed(std::string message) {
  return LaunchFailure{std::string(kStatusFailed), std::move(message), 126};
}

// pread of up to n bytes at offset, retried on interruption.
ssize_t read_at(int fd, char* buf, std::size_t n, std::uint64_t offset) {
  for (;;) {
    ssize_t got = ::pread(fd, buf, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

// Reads exactly `size` bytes of `fd` from its start, in chunks that go to
// `each` and then into the digest. A file that ends early or holds more than
// `size` bytes changed while it was read (`changed`).
template <class Each>
std::expected<Digest, IoError> hash_exactly(int fd, std::uint64_t size, std::string_view changed, Each each) {
  std::vector<char> buf(kSnapshotChunkBytes, 0);
  Sha256Stream hash;
  std::uint64_t offset = 0;
  while (offset < size) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - offset, kSnapshotChunkBytes));
    ssize_t got = read_at(fd, buf.data(), want, offset);
    if (got < 0) return std::unexpected(IoError::os(errno));
    if (got == 0) return std::unexpected(IoError::message(IoKind::UnexpectedEof, changed));
    const std::string_view chunk(buf.data(), static_cast<std::size_t>(got));
    if (auto ok = each(chunk); !ok) return std::unexpected(std::move(ok.error()));
    hash.update(chunk);
    offset += static_cast<std::uint64_t>(got);
  }
  char probe = 0;
  ssize_t extra = read_at(fd, &probe, 1, size);
  if (extra < 0) return std::unexpected(IoError::os(errno));
  if (extra > 0) return std::unexpected(IoError::message(IoKind::InvalidData, changed));
  return hash.finish();
}

// Writes the whole chunk, retrying on interruption and short writes.
std::expected<void, IoError> write_whole(int fd, std::string_view chunk) {
  std::size_t done = 0;
  while (done < chunk.size()) {
    ssize_t w = ::write(fd, chunk.data() + done, chunk.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::os(errno));
    }
    if (w == 0) return std::unexpected(IoError::message(IoKind::WriteZero, kWriteWholeBuffer));
    done += static_cast<std::size_t>(w);
  }
  return {};
}

// Copies the sibling into the snapshot while hashing it; the file must hold
// exactly `size` bytes throughout.
std::expected<Digest, IoError> copy_and_hash(int sibling, int snapshot, std::uint64_t size) {
  auto digest = hash_exactly(sibling, size, kSiblingChangedWhileSnapshotting,
                             [&](std::string_view chunk) { return write_whole(snapshot, chunk); });
  if (!digest) return digest;
  if (::fchmod(snapshot, kSnapshotMode) != 0) return std::unexpected(IoError::os(errno));
  if (::fcntl(snapshot, F_ADD_SEALS, kAllSeals) != 0) return std::unexpected(IoError::os(errno));
  if (auto ok = verify_sealed_snapshot(snapshot, size, *digest); !ok) return std::unexpected(std::move(ok.error()));
  return digest;
}

}  // namespace

std::expected<Digest, IoError> hash_executable_descriptor(int fd, std::uint64_t size) {
  if (size > kSiblingMaxBytes) return std::unexpected(IoError::message(IoKind::InvalidData, kSiblingExceedsLimit));
  return hash_exactly(fd, size, kSiblingChangedWhileHashing,
                      [](std::string_view) -> std::expected<void, IoError> { return {}; });
}

std::expected<void, IoError> verify_sealed_snapshot(int fd, std::uint64_t size, const Digest& digest) {
  auto st = quor_base::fs::stat_fd(fd);
  if (!st) return std::unexpected(IoError::os(st.error().os_error));
  if (!st->is_regular() || st->size != size || !has_execute_bit(*st))
    return std::unexpected(IoError::message(IoKind::InvalidData, kSnapshotInvalid));
  int seals = ::fcntl(fd, F_GET_SEALS);
  if (seals < 0) return std::unexpected(IoError::os(errno));
  if ((static_cast<unsigned>(seals) & kAllSeals) != kAllSeals)
    return std::unexpected(IoError::message(IoKind::InvalidData, kSnapshotNotImmutable));
  auto got = hash_executable_descriptor(fd, size);
  if (!got) return std::unexpected(std::move(got.error()));
  if (*got != digest) return std::unexpected(IoError::message(IoKind::InvalidData, kSnapshotDigestMismatch));
  return {};
}

std::expected<ResolvedEngine, LaunchFailure> seal_required_sibling(const Bytes& sibling_path, std::string_view program,
                                                                   const FileStat& resolution_status) {
  const std::uint64_t size = resolution_status.size;
  if (size > kSiblingMaxBytes) return std::unexpected(failed(sibling_message(program, " exceeds its byte limit")));

  std::string c_path = sibling_path;
  if (c_path.find('\0') != std::string::npos)
    return std::unexpected(failed(sibling_message(program, " changed before launch: ") +
                                  IoError::os(EINVAL).text));
  UniqueFd sibling(::open(c_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!sibling)
    return std::unexpected(failed(sibling_message(program, " changed before launch: ") + IoError::os(errno).text));

  auto opened = quor_base::fs::stat_fd(sibling.get());
  if (!opened) {
    std::string m = "cannot inspect opened required packaged local engine sibling ";
    m += program;
    m += ": ";
    m += opened.error().text();
    return std::unexpected(failed(std::move(m)));
  }
  constexpr unsigned kResolutionFields = quor_base::fs::Mode | quor_base::fs::Dev | quor_base::fs::Ino |
                                         quor_base::fs::Size | quor_base::fs::Uid | quor_base::fs::Nlink |
                                         quor_base::fs::Mtime | quor_base::fs::Ctime;
  if (!opened->is_regular() || !has_execute_bit(*opened) ||
      !quor_base::fs::same(*opened, resolution_status, kResolutionFields))
    return std::unexpected(failed(sibling_message(program, " changed before launch")));

  auto cannot_seal = [&](const IoError& e) {
    std::string m = "cannot seal required packaged local engine sibling ";
    m += program;
    m += ": ";
    m += e.text;
    return failed(std::move(m));
  };
  int raw = ::memfd_create(kSnapshotName, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (raw < 0) return std::unexpected(cannot_seal(IoError::os(errno)));
  UniqueFd snapshot(raw);
  auto digest = copy_and_hash(sibling.get(), snapshot.get(), size);
  if (!digest) return std::unexpected(cannot_seal(digest.error()));

  ResolvedEngine engine;
  engine.path = sibling_path;
  engine.resolution = std::string(kResolutionSibling);
  engine.executable = quor_base::text::lossy_utf8(sibling_path);
  engine.sealed = SealedSnapshot{*digest, FileIdentity::of(*opened), std::move(sibling), std::move(snapshot)};
  if (!verify_sibling_unchanged(engine))
    return std::unexpected(
        failed(sibling_message(program, " changed before launch: ") + std::string(kSiblingChangedDuringExecution)));
  return engine;
}

std::expected<void, IoError> verify_sibling_unchanged(const ResolvedEngine& engine) {
  if (!engine.sealed) return {};
  const SealedSnapshot& s = *engine.sealed;
  const auto changed = std::unexpected(IoError::message(IoKind::InvalidData, kSiblingChangedDuringExecution));

  auto path_status = quor_base::fs::lstat_at(AT_FDCWD, engine.path);
  auto fd_status = quor_base::fs::stat_fd(s.sibling.get());
  if (!path_status || !fd_status) return changed;
  if (!path_status->is_regular() || !has_execute_bit(*path_status)) return changed;
  if (!identity_matches(s.identity, *path_status) || FileIdentity::of(*path_status) != FileIdentity::of(*fd_status)) return changed;

  auto on_disk = hash_executable_descriptor(s.sibling.get(), s.identity.size);
  if (!on_disk || *on_disk != s.digest) return changed;
  if (!verify_sealed_snapshot(s.snapshot.get(), s.identity.size, s.digest)) return changed;

  auto path_again = quor_base::fs::lstat_at(AT_FDCWD, engine.path);
  auto fd_again = quor_base::fs::stat_fd(s.sibling.get());
  if (!path_again || !fd_again) return changed;
  if (!identity_matches(s.identity, *path_again) || !identity_matches(s.identity, *fd_again)) return changed;
  return {};
}

}  // namespace quor_cli::runner
