#pragma once
// Reading a committed output set without trusting the disk: the set
// directory is reached from a pinned workspace root one directory at a time
// without following links, its listing must be exactly the published names,
// and every file is opened once, snapshotted with fstat, read through its
// descriptor within a byte bound and re-checked before anything is reported.
// The manifest and its record are each runner's own; this layer only pins
// directories and files.
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/fs/fs.hpp"

namespace quor_local_runner::runtime {

enum class ReadbackFault : std::uint8_t {
  Io,              // an open, stat, listing or read failed; a missing, linked or non-regular entry
  InexactFileSet,  // the set directory does not list exactly the expected names
  Changed,         // a pinned file changed while it was held
  TooLarge,        // a file is longer than its bound (or empty, where that is refused)
};

// How strictly a pinned file is held to what the commit guarantees.
enum class Strictness : std::uint8_t {
  // Any regular file within its bound; every status field is compared again
  // at the re-check.
  Regular,
  // A regular file with exactly one link and 1 to bound bytes (an empty or
  // longer file is TooLarge); device, inode, size and both times compared.
  SingleLink,
  // SingleLink, owned by the effective user, permission bits exactly 0600;
  // any size outside 1 to bound is Io; mode, owner and link count are
  // compared as well.
  OwnedPrivate,
  // A sealed file of a published set: regular, exactly one link, no group or
  // other permission bit, the owner and group of the set directory, and 1 to
  // bound bytes. A missing entry, a link or any of these faults is
  // InexactFileSet, a size outside the bound TooLarge; every status field is
  // compared at the re-check, and a file that shrank or grew while it was
  // read is Changed.
  Sealed,
  // A source document named by the caller: regular, exactly one link,
  // neither set-user-id nor set-group-id, 1 to bound bytes; no rule on
  // permission bits or owner. A missing entry, a link or any of these faults
  // is InexactFileSet, a size outside the bound TooLarge; every status field
  // is compared at the re-check, and a file that grew while it was read is
  // Changed.
  Source,
};

// One open output file with its snapshot from right after the open.
class PinnedOutputFile {
 public:
  static std::expected<PinnedOutputFile, ReadbackFault> open(int dir, std::string_view name, std::uint64_t limit,
                                                             Strictness strictness);
  // A Sealed file whose owner and group must be these (the set directory's).
  static std::expected<PinnedOutputFile, ReadbackFault> open_sealed(int dir, std::string_view name,
                                                                    std::uint64_t limit, std::uint32_t owner_uid,
                                                                    std::uint32_t owner_gid);
  // A Source file; a name holding a NUL byte is InexactFileSet.
  static std::expected<PinnedOutputFile, ReadbackFault> open_source(int dir, std::string_view name,
                                                                    std::uint64_t limit);
  // The whole file through at most limit + 1 bytes; the count must be the
  // snapshot's size, and the file unchanged afterwards.
  std::expected<quor_base::Bytes, ReadbackFault> read_bounded();
  // The descriptor's status again: still an acceptable file of this
  // strictness and equal to the snapshot.
  std::expected<void, ReadbackFault> verify_unchanged() const;
  // The two snapshots agree in every field this strictness compares.
  [[nodiscard]] bool same_snapshot(const PinnedOutputFile& other) const;
  [[nodiscard]] const quor_base::fs::FileStat& snapshot() const { return snapshot_; }
  [[nodiscard]] std::uint64_t limit() const { return limit_; }

 private:
  std::expected<void, ReadbackFault> check_status(const quor_base::fs::FileStat& st) const;

  std::uint64_t limit_ = 0;
  Strictness strictness_ = Strictness::Regular;
  std::uint32_t owner_uid_ = 0;
  std::uint32_t owner_gid_ = 0;
  quor_base::fs::FileStat snapshot_;
  quor_base::fs::UniqueFd fd_;
};

// The set directory outputs/<job>/<set>/ held open below a pinned root.
class PinnedOutputSet {
 public:
  // Each of "outputs", the job and the set opened directory-only without
  // following a link; anything missing, not a directory or a link is Io.
  // The identities are the caller's to check before.
  static std::expected<PinnedOutputSet, ReadbackFault> open(int root, std::string_view job_sha256,
                                                            std::string_view set_sha256);
  // A set directory the caller opened and identified itself.
  static PinnedOutputSet adopt(quor_base::fs::UniqueFd set_dir);
  [[nodiscard]] int fd() const { return dir_.get(); }

  // The names in the directory, sorted bytewise; the listing stops once it
  // has seen more than `max_names` (InexactFileSet) and fails otherwise as Io.
  [[nodiscard]] std::expected<std::vector<quor_base::Bytes>, ReadbackFault> names(std::size_t max_names) const;
  // Exactly these names, each once (given in any order); the listing costs
  // at most one name more than expected.
  [[nodiscard]] std::expected<void, ReadbackFault> require_exact_names(
      std::span<const std::string_view> expected) const;
  [[nodiscard]] std::expected<PinnedOutputFile, ReadbackFault> pin(std::string_view name, std::uint64_t limit,
                                                                   Strictness strictness) const;

 private:
  quor_base::fs::UniqueFd dir_;
};

}  // namespace quor_local_runner::runtime
