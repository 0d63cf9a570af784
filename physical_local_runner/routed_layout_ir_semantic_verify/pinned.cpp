// Pinned access to one committed routed layout IR output set. The directory
// chain is walked one descriptor at a time without following links; the set
// directory and its five files are held by the shared pinned output set in
// its sealed strictness, and everything is compared again at the end.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "base/fs/fs.hpp"
#include "base/text/text.hpp"
#include "physical_local_runner/routed_layout_ir_semantic_verify/semantic_verify.hpp"

namespace quor_physical_local_runner::semantic_verify {

namespace fs = quor_base::fs;
namespace rt = quor_local_runner::runtime;

namespace {

std::unexpected<VerifyError> fail(VerifyError e) { return std::unexpected(e); }

VerifyError from_fault(rt::ReadbackFault f) {
  switch (f) {
    case rt::ReadbackFault::Io: return VerifyError::Io;
    case rt::ReadbackFault::InexactFileSet: return VerifyError::FileSetMismatch;
    case rt::ReadbackFault::Changed: return VerifyError::ChangedDuringReadback;
    case rt::ReadbackFault::TooLarge: return VerifyError::LimitExceeded;
  }
  return VerifyError::Io;
}

VerifyError open_error(int err) {
  return err == ENOENT || err == ENOTDIR || err == ELOOP ? VerifyError::FileSetMismatch : VerifyError::Io;
}

Verified<PinnedDirectory> pin_fd(int fd) {
  PinnedDirectory d;
  d.fd = fs::UniqueFd(fd);
  auto st = fs::stat_fd(d.fd.get());
  if (!st) return fail(VerifyError::Io);
  if (!st->is_directory()) return fail(VerifyError::FileSetMismatch);
  d.snapshot = *st;
  return d;
}

// "." written any way that names the current directory component by
// component ("./", "././").
bool is_dot_root(std::string_view root) {
  if (root.empty()) return false;
  std::size_t i = 0;
  while (i < root.size()) {
    const auto next = root.find('/', i);
    const auto part = root.substr(i, next == std::string_view::npos ? std::string_view::npos : next - i);
    if (!part.empty() && part != ".") return false;
    if (part.empty() && i == 0) return false;  // absolute
    if (next == std::string_view::npos) break;
    i = next + 1;
  }
  return true;
}

}  // namespace

Verified<PinnedDirectory> PinnedDirectory::open(int parent, std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return fail(VerifyError::InvalidWorkspaceRoot);
  const std::string n(name);
  const int fd = ::openat(parent, n.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_DIRECTORY | O_NONBLOCK);
  if (fd < 0) return fail(open_error(errno));
  return pin_fd(fd);
}

Verified<void> PinnedDirectory::verify_identity() const {
  auto st = fs::stat_fd(fd.get());
  if (!st) return fail(VerifyError::Io);
  if (st->dev != snapshot.dev || st->ino != snapshot.ino) return fail(VerifyError::ChangedDuringReadback);
  return {};
}

Verified<PinnedDirectories> PinnedDirectories::open(std::string_view workspace_root, std::string_view job_sha256,
                                                    std::string_view set_sha256) {
  std::string_view root_name = workspace_root;
  if (is_dot_root(workspace_root)) {
    root_name = ".";
  } else if (!quor_base::text::valid_utf8(workspace_root)) {
    return fail(VerifyError::InvalidWorkspaceRoot);
  }
  auto root = PinnedDirectory::open(AT_FDCWD, root_name);
  if (!root) return std::unexpected(root.error());
  auto outputs = PinnedDirectory::open(root->fd.get(), "outputs");
  if (!outputs) return std::unexpected(outputs.error());
  auto job = PinnedDirectory::open(outputs->fd.get(), job_sha256);
  if (!job) return std::unexpected(job.error());
  auto set = PinnedDirectory::open(job->fd.get(), set_sha256);
  if (!set) return std::unexpected(set.error());
  if ((set->snapshot.mode & 077u) != 0) return fail(VerifyError::FileSetMismatch);
  PinnedDirectories d{std::move(*root), std::move(*outputs), std::move(*job),
                      rt::PinnedOutputSet::adopt(std::move(set->fd)), set->snapshot};
  return d;
}

Verified<void> PinnedDirectories::verify_unchanged() const {
  for (const auto* d : {&root, &outputs, &job}) {
    if (auto ok = d->verify_identity(); !ok) return ok;
  }
  auto st = fs::stat_fd(set.fd());
  if (!st) return fail(VerifyError::Io);
  if (!fs::same(*st, set_snapshot, fs::kAllStatFields)) return fail(VerifyError::ChangedDuringReadback);
  return {};
}

Verified<void> require_exact_files(const PinnedDirectories& dirs) {
  std::string_view names[5];
  for (std::size_t i = 0; i < 5; ++i) names[i] = kPinnedFiles[i].name;
  auto ok = dirs.set.require_exact_names(names);
  if (!ok) return fail(from_fault(ok.error()));
  return {};
}

Verified<PinnedFiles> PinnedFiles::open(const PinnedDirectories& dirs) {
  PinnedFiles files;
  files.files.reserve(5);
  for (const auto& row : kPinnedFiles) {
    auto f = rt::PinnedOutputFile::open_sealed(dirs.set.fd(), row.name, row.limit, dirs.set_snapshot.uid,
                                               dirs.set_snapshot.gid);
    if (!f) return fail(from_fault(f.error()));
    files.files.push_back(std::move(*f));
  }
  return files;
}

Verified<void> PinnedFiles::validate_total_size() const {
  std::uint64_t total = 0;
  for (const auto& f : files) {
    if (__builtin_add_overflow(total, f.snapshot().size, &total)) return fail(VerifyError::LimitExceeded);
  }
  if (total > kSetTotalLimit) return fail(VerifyError::LimitExceeded);
  return {};
}

Verified<void> PinnedFiles::verify_unchanged() const {
  for (const auto& f : files) {
    if (auto ok = f.verify_unchanged(); !ok) return fail(from_fault(ok.error()));
  }
  return {};
}

Verified<void> PinnedFiles::verify_same(const PinnedFiles& other) const {
  if (files.size() != other.files.size()) return fail(VerifyError::ChangedDuringReadback);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!fs::same(files[i].snapshot(), other.files[i].snapshot(), fs::kAllStatFields)) {
      return fail(VerifyError::ChangedDuringReadback);
    }
  }
  return {};
}

Verified<void> finalize_pinned_output_set(std::string_view workspace_root, std::string_view job_sha256,
                                          std::string_view set_sha256, const PinnedDirectories& dirs,
                                          const PinnedFiles& files) {
  auto main_sequence = [&]() -> Verified<void> {
    if (auto ok = dirs.verify_unchanged(); !ok) return ok;
    if (auto ok = files.verify_unchanged(); !ok) return ok;
    if (auto ok = require_exact_files(dirs); !ok) return ok;
    auto fresh = PinnedDirectories::open(workspace_root, job_sha256, set_sha256);
    if (!fresh) return std::unexpected(fresh.error());
    const auto same_identity = [](const fs::FileStat& a, const fs::FileStat& b) {
      return a.dev == b.dev && a.ino == b.ino;
    };
    if (!same_identity(fresh->root.snapshot, dirs.root.snapshot) ||
        !same_identity(fresh->outputs.snapshot, dirs.outputs.snapshot) ||
        !same_identity(fresh->job.snapshot, dirs.job.snapshot) ||
        !fs::same(fresh->set_snapshot, dirs.set_snapshot, fs::kAllStatFields)) {
      return fail(VerifyError::ChangedDuringReadback);
    }
    if (auto ok = require_exact_files(*fresh); !ok) return ok;
    auto fresh_files = PinnedFiles::open(*fresh);
    if (!fresh_files) return std::unexpected(fresh_files.error());
    if (auto ok = dirs.verify_unchanged(); !ok) return ok;
    if (auto ok = files.verify_unchanged(); !ok) return ok;
    if (auto ok = fresh->verify_unchanged(); !ok) return ok;
    if (auto ok = fresh_files->verify_unchanged(); !ok) return ok;
    return files.verify_same(*fresh_files);
  };
  const auto main = main_sequence();
  Verified<void> final_check = dirs.verify_unchanged();
  if (final_check) final_check = files.verify_unchanged();
  if (!final_check && final_check.error() == VerifyError::ChangedDuringReadback) return final_check;
  if (!main) return main;
  return final_check;
}

}  // namespace quor_physical_local_runner::semantic_verify
