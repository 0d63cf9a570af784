#include "local_runner/runtime/output_set.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>
#include <vector>

namespace quor_local_runner::runtime {
namespace {

namespace fs = quor_base::fs;
using E = OutputSetCommitError;

bool valid_request(std::string_view job, std::string_view set, std::span<const ImmutableOutputFile> files) {
  if (!fs::portable_path_segment(job) || !fs::portable_path_segment(set)) return false;
  if (files.empty() || files.size() > kMaxOutputSetFiles) return false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!fs::portable_path_segment(files[i].name)) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (files[j].name == files[i].name) return false;
  }
  return true;
}

// One file of the existing set against its expected bytes.
bool file_matches(int set_dir, const ImmutableOutputFile& f) {
  auto opened = fs::open_regular_at(set_dir, f.name);
  if (!opened) return false;
  if (opened->second.size != f.bytes.size()) return false;
  int fd = opened->first.get();
  std::unique_ptr<char[]> buf;
  try {
    buf.reset(new char[kOutputCompareChunk]);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::size_t offset = 0;
  while (offset < f.bytes.size()) {
    std::size_t want = std::min(kOutputCompareChunk, f.bytes.size() - offset);
    ssize_t n = ::read(fd, buf.get(), want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    if (ByteView(buf.get(), static_cast<std::size_t>(n)) != ByteView(f.bytes).substr(offset, static_cast<std::size_t>(n)))
      return false;
    offset += static_cast<std::size_t>(n);
  }
  for (;;) {
    ssize_t n = ::read(fd, buf.get(), 1);
    if (n < 0 && errno == EINTR) continue;
    return n == 0;
  }
}

}  // namespace

std::expected<fs::UniqueFd, OutputSetCommitError> create_and_open_directory(int parent, std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::unexpected(E::InvalidRequest);
  std::string n(name);
  if (::mkdirat(parent, n.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(E::Io);
  auto fd = fs::open_directory_at(parent, name);
  if (!fd) return std::unexpected(E::Io);
  return std::move(*fd);
}

std::expected<std::pair<std::string, fs::UniqueFd>, OutputSetCommitError> create_staging_directory(int job_dir) {
  for (int attempt = 0; attempt < kStagingAttempts; ++attempt) {
    std::uint64_t seq = staging_sequence.fetch_add(1);
    std::string name(kStagingPrefix);
    name += std::to_string(static_cast<long long>(::getpid()));
    name += '.';
    name += std::to_string(seq);
    name += ".tmp";
    if (::mkdirat(job_dir, name.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(E::Io);
    }
    auto fd = fs::open_directory_at(job_dir, name);
    if (!fd) return std::unexpected(E::Io);
    return std::pair<std::string, fs::UniqueFd>(std::move(name), std::move(*fd));
  }
  return std::unexpected(E::Io);
}

bool cleanup_staging(int job_dir, std::string_view staging_name, std::span<const ImmutableOutputFile> files) {
  auto dir = fs::open_directory_at(job_dir, staging_name);
  if (!dir) return false;
  bool ok = true;
  for (const auto& f : files) {
    if (::unlinkat(dir->get(), f.name.c_str(), 0) != 0 && errno != ENOENT) ok = false;
  }
  dir->reset();
  std::string n(staging_name);
  if (::unlinkat(job_dir, n.c_str(), AT_REMOVEDIR) != 0) ok = false;
  return ok;
}

bool existing_output_set_matches(int job_dir, std::string_view set_sha256,
                                 std::span<const ImmutableOutputFile> files) {
  auto set = fs::open_directory_at(job_dir, set_sha256);
  if (!set) return false;
  auto names = fs::list_dir_fd(set->get(), kMaxOutputSetFiles + 1);
  if (!names) return false;
  std::vector<bool> seen;
  try {
    seen.assign(files.size(), false);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (const auto& n : *names) {
    bool known = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (!seen[i] && files[i].name == n) {
        seen[i] = true;
        known = true;
        break;
      }
    }
    if (!known) return false;
  }
  for (bool s : seen)
    if (!s) return false;
  for (const auto& f : files)
    if (!file_matches(set->get(), f)) return false;
  return true;
}

std::expected<void, OutputSetCommitError> commit_immutable_output_set(ByteView root, std::string_view job_sha256,
                                                                      std::string_view set_sha256,
                                                                      std::span<const ImmutableOutputFile> files) {
  // 1. Nothing on disk is touched for a bad request.
  if (!valid_request(job_sha256, set_sha256, files)) return std::unexpected(E::InvalidRequest);

  // 2-4. The root, "outputs" and the job directory, each flushed after the
  // directory below it exists.
  auto root_fd = fs::open_dir_path_nofollow(root);
  if (!root_fd) return std::unexpected(E::Io);
  auto outputs = create_and_open_directory(root_fd->get(), "outputs");
  if (!outputs) return std::unexpected(outputs.error());
  if (!fs::fsync_fd(root_fd->get())) return std::unexpected(E::Io);
  root_fd->reset();
  auto job = create_and_open_directory(outputs->get(), job_sha256);
  if (!job) return std::unexpected(job.error());
  if (!fs::fsync_fd(outputs->get())) return std::unexpected(E::Io);
  outputs->reset();

  // 5. A private staging directory.
  auto staging = create_staging_directory(job->get());
  if (!staging) return std::unexpected(staging.error());
  auto& [staging_name, staging_fd] = *staging;

  // 6-7. The files, each flushed, then the staging directory.
  auto abandon = [&]() -> std::expected<void, OutputSetCommitError> {
    staging_fd.reset();
    (void)cleanup_staging(job->get(), staging_name, files);
    return std::unexpected(E::Io);
  };
  for (const auto& f : files) {
    auto file = fs::create_exclusive_at(staging_fd.get(), f.name, 0600);
    if (!file) return abandon();
    if (!fs::write_all_fd(file->get(), f.bytes)) return abandon();
    if (!fs::fsync_fd(file->get())) return abandon();
    if (file->close() != 0) return abandon();
  }
  if (!fs::fsync_fd(staging_fd.get())) return abandon();
  staging_fd.reset();

  // 8. Publication: one rename that never replaces.
  auto renamed = fs::rename_no_replace_at(job->get(), staging_name, set_sha256);
  if (renamed) {
    if (!fs::fsync_fd(job->get())) return std::unexpected(E::Io);
    return {};
  }
  if (renamed.error() != fs::FsError::os(EEXIST)) {
    (void)cleanup_staging(job->get(), staging_name, files);
    return std::unexpected(E::Io);
  }
  const bool matches = existing_output_set_matches(job->get(), set_sha256, files);
  if (!cleanup_staging(job->get(), staging_name, files)) return std::unexpected(E::Io);
  if (!fs::fsync_fd(job->get())) return std::unexpected(E::Io);
  if (!matches) return std::unexpected(E::ExistingSetDiffers);
  return {};
}

}  // namespace quor_local_runner::runtime
