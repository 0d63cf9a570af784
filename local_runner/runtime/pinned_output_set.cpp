#include "local_runner/runtime/pinned_output_set.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "base/io/io.hpp"

namespace quor_local_runner::runtime {

namespace fs = quor_base::fs;
using quor_base::Bytes;

namespace {

std::unexpected<ReadbackFault> fail(ReadbackFault f) { return std::unexpected(f); }

unsigned compared_fields(Strictness s) {
  switch (s) {
    case Strictness::Regular: return fs::kAllStatFields;
    case Strictness::SingleLink: return fs::Dev | fs::Ino | fs::Size | fs::Mtime | fs::Ctime;
    case Strictness::OwnedPrivate:
      return fs::Dev | fs::Ino | fs::Size | fs::Mode | fs::Uid | fs::Nlink | fs::Mtime | fs::Ctime;
    case Strictness::Sealed: return fs::kAllStatFields;
    case Strictness::Source: return fs::kAllStatFields;
  }
  return fs::kAllStatFields;
}

}  // namespace

std::expected<void, ReadbackFault> PinnedOutputFile::check_status(const fs::FileStat& st) const {
  if (!st.is_regular()) {
    const bool shape = strictness_ == Strictness::Sealed || strictness_ == Strictness::Source;
    return fail(shape ? ReadbackFault::InexactFileSet : ReadbackFault::Io);
  }
  switch (strictness_) {
    case Strictness::Regular:
      if (st.size > limit_) return fail(ReadbackFault::TooLarge);
      return {};
    case Strictness::SingleLink:
      if (st.nlink != 1) return fail(ReadbackFault::Io);
      if (st.size == 0 || st.size > limit_) return fail(ReadbackFault::TooLarge);
      return {};
    case Strictness::OwnedPrivate:
      if (st.nlink != 1 || st.uid != ::geteuid() || (st.mode & 0777u) != 0600u) return fail(ReadbackFault::Io);
      if (st.size == 0 || st.size > limit_) return fail(ReadbackFault::Io);
      return {};
    case Strictness::Sealed:
      if (st.nlink != 1 || (st.mode & 077u) != 0 || st.uid != owner_uid_ || st.gid != owner_gid_) {
        return fail(ReadbackFault::InexactFileSet);
      }
      if (st.size == 0 || st.size > limit_) return fail(ReadbackFault::TooLarge);
      return {};
    case Strictness::Source:
      if (st.nlink != 1 || (st.mode & 06000u) != 0) return fail(ReadbackFault::InexactFileSet);
      if (st.size == 0 || st.size > limit_) return fail(ReadbackFault::TooLarge);
      return {};
  }
  return fail(ReadbackFault::Io);
}

std::expected<PinnedOutputFile, ReadbackFault> PinnedOutputFile::open(int dir, std::string_view name,
                                                                      std::uint64_t limit, Strictness strictness) {
  if (name.find('\0') != std::string_view::npos) return fail(ReadbackFault::Io);
  auto opened = fs::open_regular_at(dir, name);
  if (!opened) return fail(ReadbackFault::Io);
  PinnedOutputFile f;
  f.limit_ = limit;
  f.strictness_ = strictness;
  f.snapshot_ = opened->second;
  f.fd_ = std::move(opened->first);
  // On a failure the descriptor closes with `f`.
  if (auto ok = f.check_status(f.snapshot_); !ok) return std::unexpected(ok.error());
  return f;
}

namespace {

// Opens a file whose absence or wrong kind is a fault of the named shape.
std::expected<std::pair<fs::UniqueFd, fs::FileStat>, ReadbackFault> open_shaped(int dir, std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return fail(ReadbackFault::InexactFileSet);
  auto opened = fs::open_regular_at(dir, name);
  if (!opened) {
    const auto& e = opened.error();
    // A missing name, a link in its place or a non-file is the shape being
    // wrong, not the system failing.
    const bool shape = e.fault != fs::FsFault::Os || e.os_error == ENOENT || e.os_error == ENOTDIR ||
                       e.os_error == ELOOP;
    return fail(shape ? ReadbackFault::InexactFileSet : ReadbackFault::Io);
  }
  return std::move(*opened);
}

}  // namespace

std::expected<PinnedOutputFile, ReadbackFault> PinnedOutputFile::open_source(int dir, std::string_view name,
                                                                             std::uint64_t limit) {
  auto opened = open_shaped(dir, name);
  if (!opened) return std::unexpected(opened.error());
  PinnedOutputFile f;
  f.limit_ = limit;
  f.strictness_ = Strictness::Source;
  f.snapshot_ = opened->second;
  f.fd_ = std::move(opened->first);
  if (auto ok = f.check_status(f.snapshot_); !ok) return std::unexpected(ok.error());
  return f;
}

std::expected<PinnedOutputFile, ReadbackFault> PinnedOutputFile::open_sealed(int dir, std::string_view name,
                                                                             std::uint64_t limit,
                                                                             std::uint32_t owner_uid,
                                                                             std::uint32_t owner_gid) {
  auto opened = open_shaped(dir, name);
  if (!opened) return std::unexpected(opened.error());
  PinnedOutputFile f;
  f.limit_ = limit;
  f.strictness_ = Strictness::Sealed;
  f.owner_uid_ = owner_uid;
  f.owner_gid_ = owner_gid;
  f.snapshot_ = opened->second;
  f.fd_ = std::move(opened->first);
  if (auto ok = f.check_status(f.snapshot_); !ok) return std::unexpected(ok.error());
  return f;
}

std::expected<Bytes, ReadbackFault> PinnedOutputFile::read_bounded() {
  auto bytes = quor_base::io::read_fd_bounded(fd_.get(), limit_);
  if (!bytes) {
    if (bytes.error().fault == quor_base::io::ReadFault::TooLarge) {
      // A sealed file was within its bound when snapshotted: it grew.
      if (strictness_ == Strictness::Sealed || strictness_ == Strictness::Source) return fail(ReadbackFault::Changed);
      return fail(strictness_ == Strictness::OwnedPrivate ? ReadbackFault::Io : ReadbackFault::TooLarge);
    }
    return fail(ReadbackFault::Io);
  }
  if (bytes->size() != snapshot_.size) return fail(ReadbackFault::Changed);
  if (auto same = verify_unchanged(); !same) return std::unexpected(same.error());
  return std::move(*bytes);
}

std::expected<void, ReadbackFault> PinnedOutputFile::verify_unchanged() const {
  auto now = fs::stat_fd(fd_.get());
  if (!now) return fail(ReadbackFault::Io);
  // A file that stopped being acceptable reports why; one that is still
  // acceptable but different reports the change.
  if (strictness_ == Strictness::Regular || strictness_ == Strictness::SingleLink) {
    if (auto ok = check_status(*now); !ok) return ok;
  }
  if (!fs::same(*now, snapshot_, compared_fields(strictness_))) return fail(ReadbackFault::Changed);
  return {};
}

bool PinnedOutputFile::same_snapshot(const PinnedOutputFile& other) const {
  return fs::same(snapshot_, other.snapshot_, compared_fields(strictness_));
}

std::expected<PinnedOutputSet, ReadbackFault> PinnedOutputSet::open(int root, std::string_view job_sha256,
                                                                    std::string_view set_sha256) {
  auto outputs = fs::open_dir_at(root, "outputs");
  if (!outputs) return fail(ReadbackFault::Io);
  auto job = fs::open_dir_at(outputs->get(), job_sha256);
  if (!job) return fail(ReadbackFault::Io);
  auto set = fs::open_dir_at(job->get(), set_sha256);
  if (!set) return fail(ReadbackFault::Io);
  PinnedOutputSet s;
  s.dir_ = std::move(*set);
  return s;
}

PinnedOutputSet PinnedOutputSet::adopt(fs::UniqueFd set_dir) {
  PinnedOutputSet s;
  s.dir_ = std::move(set_dir);
  return s;
}

std::expected<std::vector<Bytes>, ReadbackFault> PinnedOutputSet::names(std::size_t max_names) const {
  auto listed = fs::list_dir_fd(dir_.get(), max_names);
  if (!listed) {
    return fail(listed.error().os_error == E2BIG ? ReadbackFault::InexactFileSet : ReadbackFault::Io);
  }
  return std::move(*listed);
}

std::expected<void, ReadbackFault> PinnedOutputSet::require_exact_names(
    std::span<const std::string_view> expected) const {
  auto listed = names(expected.size());
  if (!listed) return std::unexpected(listed.error());
  std::vector<std::string_view> want(expected.begin(), expected.end());
  std::sort(want.begin(), want.end());
  if (listed->size() != want.size()) return fail(ReadbackFault::InexactFileSet);
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (std::string_view((*listed)[i]) != want[i]) return fail(ReadbackFault::InexactFileSet);
  }
  return {};
}

std::expected<PinnedOutputFile, ReadbackFault> PinnedOutputSet::pin(std::string_view name, std::uint64_t limit,
                                                                    Strictness strictness) const {
  return PinnedOutputFile::open(dir_.get(), name, limit, strictness);
}

}  // namespace quor_local_runner::runtime
