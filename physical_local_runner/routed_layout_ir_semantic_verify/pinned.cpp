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

Verified<PinnedSourcePath> PinnedSourcePath::open(const PinnedDirectory& root, std::string_view relative_path,
                                                std::uint64_t limit) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto slash = relative_path.find('/', start);
    const auto part = relative_path.substr(start, slash == std::string_view::npos ? std::string_view::npos
                                                                                  : slash - start);
    if (part.empty() || part == "." || part == "..") return fail(VerifyError::InvalidArtifact);
    if (parts.size() == 64) return fail(VerifyError::InvalidArtifact);
    parts.push_back(part);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  PinnedSourcePath p;
  p.path = std::string(relative_path);
  p.directories.reserve(parts.size() - 1);
  int parent = root.fd.get();
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    auto d = PinnedDirectory::open(parent, parts[i]);
    if (!d) return std::unexpected(d.error());
    p.directories.push_back(std::move(*d));
    parent = p.directories.back().fd.get();
  }
  const auto name = parts.back();
  if (name.find('\0') != std::string_view::npos) return fail(VerifyError::InvalidArtifact);
  auto file = rt::PinnedOutputFile::open_source(parent, name, limit);
  if (!file) return fail(from_fault(file.error()));
  p.file = std::move(*file);
  return p;
}

Verified<void> PinnedSourcePath::verify_unchanged() const {
  for (const auto& d : directories) {
    if (auto ok = d.verify_identity(); !ok) return ok;
  }
  auto ok = file.verify_unchanged();
  if (!ok) return fail(from_fault(ok.error()));
  return {};
}

Verified<void> PinnedSourcePath::verify_same(const PinnedSourcePath& other) const {
  if (path != other.path || directories.size() != other.directories.size()) {
    return fail(VerifyError::ChangedDuringReadback);
  }
  for (std::size_t i = 0; i < directories.size(); ++i) {
    const auto& a = directories[i].snapshot;
    const auto& b = other.directories[i].snapshot;
    if (a.dev != b.dev || a.ino != b.ino) return fail(VerifyError::ChangedDuringReadback);
  }
  if (!fs::same(file.snapshot(), other.file.snapshot(), fs::kAllStatFields)) {
    return fail(VerifyError::ChangedDuringReadback);
  }
  return {};
}

Verified<void> validate_distinct_pinned_sources(const PinnedFiles& files, const PinnedSourcePath& netlist,
                                                const PinnedSourcePath& track_graph,
                                                const PinnedSourcePath& route_tree) {
  const auto same = [](const fs::FileStat& a, const fs::FileStat& b) { return a.dev == b.dev && a.ino == b.ino; };
  const auto in_set = [&](const PinnedSourcePath& s) {
    for (const auto& f : files.files) {
      if (same(f.snapshot(), s.file.snapshot())) return true;
    }
    return false;
  };
  const auto& n = netlist.file.snapshot();
  const auto& t = track_graph.file.snapshot();
  const auto& r = route_tree.file.snapshot();
  const bool distinct = !in_set(netlist) && track_graph.path != netlist.path && !same(t, n) && !in_set(track_graph) &&
                        route_tree.path != netlist.path && route_tree.path != track_graph.path && !same(r, n) &&
                        !same(r, t) && !in_set(route_tree);
  if (!distinct) return fail(VerifyError::FileSetMismatch);
  return {};
}

using Transaction = PhysicalRoutedLayoutIrTerminalAnchorPinnedTransaction;

std::expected<Transaction, PinnedTransactionError> Transaction::begin(
    std::string_view workspace_root, std::string_view job_sha256, std::string_view set_sha256,
    std::string_view netlist_path, std::string_view track_graph_path, std::string_view route_tree_path) {
  const auto set_side = [](VerifyError k) {
    return std::unexpected(PinnedTransactionError{k, PinnedTransactionSide::OutputSetSide});
  };
  const auto source_side = [](VerifyError k) {
    return std::unexpected(PinnedTransactionError{k, PinnedTransactionSide::SourcesSide});
  };
  if (!valid_sha256(job_sha256) || !valid_sha256(set_sha256)) return set_side(VerifyError::InvalidSha256);
  auto dirs = PinnedDirectories::open(workspace_root, job_sha256, set_sha256);
  if (!dirs) return set_side(dirs.error());
  if (auto ok = require_exact_files(*dirs); !ok) return set_side(ok.error());
  auto files = PinnedFiles::open(*dirs);
  if (!files) return set_side(files.error());
  if (auto ok = files->validate_total_size(); !ok) return set_side(ok.error());
  const std::string_view paths[3] = {netlist_path, track_graph_path, route_tree_path};
  for (const auto p : paths) {
    if (!quor_base::text::valid_utf8(p)) return source_side(VerifyError::InvalidArtifact);
  }
  std::vector<PinnedSourcePath> sources;
  sources.reserve(3);
  for (const auto p : paths) {
    auto s = PinnedSourcePath::open(dirs->root, p, kSourceLimit);
    if (!s) return source_side(s.error());
    sources.push_back(std::move(*s));
  }
  if (!validate_distinct_pinned_sources(*files, sources[0], sources[1], sources[2])) {
    return source_side(VerifyError::FileSetMismatch);
  }
  std::uint64_t total = 0;
  for (const auto& s : sources) {
    if (__builtin_add_overflow(total, s.file.snapshot().size, &total)) return source_side(VerifyError::LimitExceeded);
  }
  if (total > kSourcesTotalLimit) return source_side(VerifyError::LimitExceeded);
  Transaction t;
  t.root_ = std::string(workspace_root);
  t.job_ = std::string(job_sha256);
  t.set_ = std::string(set_sha256);
  t.dirs_ = std::move(*dirs);
  t.files_ = std::move(*files);
  t.sources_ = std::move(sources);
  return t;
}

Verified<quor_base::Bytes> Transaction::read_source(std::size_t index) {
  if (index > 2) return fail(VerifyError::InvalidArtifact);
  auto bytes = sources_[index].file.read_bounded();
  if (!bytes) return fail(from_fault(bytes.error()));
  return std::move(*bytes);
}

Verified<void> Transaction::old_state_unchanged() const {
  if (auto ok = dirs_.verify_unchanged(); !ok) return ok;
  if (auto ok = files_.verify_unchanged(); !ok) return ok;
  for (const auto& s : sources_) {
    if (auto ok = s.verify_unchanged(); !ok) return ok;
  }
  return {};
}

Verified<void> Transaction::finalize() const {
  auto main_sequence = [&]() -> Verified<void> {
    if (auto ok = old_state_unchanged(); !ok) return ok;
    if (auto ok = require_exact_files(dirs_); !ok) return ok;
    auto fresh = PinnedDirectories::open(root_, job_, set_);
    if (!fresh) return std::unexpected(fresh.error());
    const auto same_identity = [](const fs::FileStat& a, const fs::FileStat& b) {
      return a.dev == b.dev && a.ino == b.ino;
    };
    if (!same_identity(fresh->root.snapshot, dirs_.root.snapshot) ||
        !same_identity(fresh->outputs.snapshot, dirs_.outputs.snapshot) ||
        !same_identity(fresh->job.snapshot, dirs_.job.snapshot) ||
        !fs::same(fresh->set_snapshot, dirs_.set_snapshot, fs::kAllStatFields)) {
      return fail(VerifyError::ChangedDuringReadback);
    }
    if (auto ok = require_exact_files(*fresh); !ok) return ok;
    auto fresh_files = PinnedFiles::open(*fresh);
    if (!fresh_files) return std::unexpected(fresh_files.error());
    std::vector<PinnedSourcePath> fresh_sources;
    fresh_sources.reserve(3);
    for (const auto& s : sources_) {
      auto again = PinnedSourcePath::open(fresh->root, s.path, s.file.limit());
      if (!again) return fail(VerifyError::ChangedDuringReadback);
      fresh_sources.push_back(std::move(*again));
    }
    if (!validate_distinct_pinned_sources(*fresh_files, fresh_sources[0], fresh_sources[1], fresh_sources[2])) {
      return fail(VerifyError::ChangedDuringReadback);
    }
    if (auto ok = old_state_unchanged(); !ok) return ok;
    if (auto ok = fresh->verify_unchanged(); !ok) return ok;
    if (auto ok = fresh_files->verify_unchanged(); !ok) return ok;
    for (const auto& s : fresh_sources) {
      if (auto ok = s.verify_unchanged(); !ok) return ok;
    }
    if (auto ok = files_.verify_same(*fresh_files); !ok) return ok;
    for (std::size_t i = 0; i < 3; ++i) {
      if (auto ok = sources_[i].verify_same(fresh_sources[i]); !ok) return ok;
    }
    return {};
  };
  const auto main = main_sequence();
  const auto final_check = old_state_unchanged();
  if (!final_check && final_check.error() == VerifyError::ChangedDuringReadback) return final_check;
  if (!main) return main;
  return final_check;
}

PhysicalRoutedLayoutIrTerminalAnchorVerifyError terminal_anchor_source_error(VerifyError kind) {
  using E = PhysicalRoutedLayoutIrTerminalAnchorVerifyError;
  switch (kind) {
    case VerifyError::LimitExceeded: return E::SourceLimitExceeded;
    case VerifyError::InvalidArtifact: return E::SourceInvalid;
    case VerifyError::NonCanonicalJson: return E::SourceNonCanonicalJson;
    case VerifyError::SizeMismatch:
    case VerifyError::DigestMismatch:
    case VerifyError::IdentityMismatch: return E::SourceMismatch;
    default: return E::SourceIo;
  }
}

PhysicalRoutedLayoutIrTerminalAnchorVerifyError terminal_anchor_set_error(VerifyError kind) {
  return static_cast<PhysicalRoutedLayoutIrTerminalAnchorVerifyError>(static_cast<std::uint8_t>(kind));
}

}  // namespace quor_physical_local_runner::semantic_verify
