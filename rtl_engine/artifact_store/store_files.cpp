#include "rtl_engine/artifact_store/store_files.hpp"

#include <algorithm>
#include <array>

#include "base/fs/fs.hpp"
#include "base/hash/sha256.hpp"
#include "base/text/text.hpp"

namespace quor_rtl_engine::artifact_store {
namespace {

using quor_base::Bytes;
using quor_base::ByteView;
using quor_base::store::StoreFault;
using Err = RtlArtifactStoreError;

enum class Context : std::uint8_t { Open, Boundary, Other };

Err from_fault(const StoreFault& f, std::uint64_t limit = kMaxResultBytes, Context ctx = Context::Other,
               std::string_view escaped = {}) {
  using K = StoreFault::Kind;
  switch (f.kind) {
    case K::Io:
      return Err::io(f.action, f.path, f.os_error);
    case K::Symlink:
      return Err::of(Err::Kind::Symlink, f.path);
    case K::NonDirectory:
      return Err::of(Err::Kind::NotDirectory, f.path);
    case K::NotRegularFile:
      return Err::of(Err::Kind::NotRegularFile, f.path);
    case K::TooLarge:
      return limit == kMaxResultBytes ? Err::result_too_large() : Err::invalid_manifest("manifest exceeds size limit");
    case K::InvalidName:
      return Err::invalid_workspace(std::string(f.action));
    case K::OutsideWorkspace:
      if (ctx == Context::Boundary)
        return Err::invalid_workspace(std::string(escaped) + quor_base::store::quote_debug(f.path));
      return Err::invalid_workspace("directory escaped fixed store boundary: " + quor_base::store::quote_debug(f.path));
  }
  return Err::io(f.action, f.path, f.os_error);
}

Bytes join(ByteView dir, std::string_view name) {
  Bytes p(dir);
  if (p.empty() || p.back() != '/') p += '/';
  p += name;
  return p;
}

}  // namespace

std::string sha256_hex(ByteView bytes) { return quor_base::hash::sha256_hex(bytes); }

bool is_lower_sha256_text(std::string_view text) { return quor_base::hash::is_lower_sha256_hex(text); }

StoreResult<void> require_directory(ByteView path) {
  auto r = quor_base::store::require_directory(path);
  if (!r) return std::unexpected(from_fault(r.error()));
  return {};
}

StoreResult<void> require_regular_file(ByteView path) {
  auto r = quor_base::store::require_regular_file(path);
  if (!r) return std::unexpected(from_fault(r.error()));
  return {};
}

StoreResult<bool> path_exists_without_following(ByteView path) {
  auto r = quor_base::store::path_exists_without_following(path);
  if (!r) return std::unexpected(from_fault(r.error()));
  return *r;
}

StoreResult<Bytes> read_regular_file(ByteView path, std::uint64_t limit) {
  auto r = quor_base::store::read_regular_file(path, limit);
  if (!r) return std::unexpected(from_fault(r.error(), limit));
  return std::move(*r);
}

StoreResult<std::optional<Bytes>> publish_no_replace(ByteView target, ByteView bytes, std::uint64_t limit) {
  std::size_t slash = target.rfind('/');
  if (slash != ByteView::npos && !quor_base::text::valid_utf8(target.substr(slash + 1)))
    return std::unexpected(Err::invalid_workspace("invalid target name"));
  auto r = quor_base::store::publish_no_replace(target, bytes, limit);
  if (!r) return std::unexpected(from_fault(r.error(), limit));
  return std::move(*r);
}

StoreResult<std::uint64_t> unix_time_ms() {
  auto t = quor_base::store::unix_time_ms();
  if (!t) return std::unexpected(Err::invalid_workspace("system clock precedes Unix epoch"));
  return *t;
}

StoreResult<StoreDirs> StoreDirs::open(ByteView workspace, const StoreWording& wording) {
  const std::array<std::string_view, 3> root{".tessavirn", "artifacts", wording.family};
  auto p = quor_base::store::PathStore::open(workspace, root, 0777);
  if (!p) return std::unexpected(from_fault(p.error(), kMaxResultBytes, Context::Open));
  return StoreDirs(std::move(*p), wording);
}

StoreResult<void> StoreDirs::verify_boundary() const {
  auto r = paths_.recheck();
  if (!r) return std::unexpected(from_fault(r.error(), kMaxResultBytes, Context::Boundary, wording_->escaped_boundary));
  return {};
}

Bytes StoreDirs::manifest_path(std::string_view entry_id) const {
  return join(manifests_dir(), std::string(entry_id) + ".json");
}

Bytes StoreDirs::result_path(std::string_view entry_id) const {
  return join(results_dir(), std::string(entry_id) + ".json");
}

StoreResult<std::vector<std::string>> StoreDirs::list_manifest_ids() const {
  const Bytes& dir = manifests_dir();
  auto fd = quor_base::fs::open_dir_path_nofollow(dir);
  if (!fd) return std::unexpected(Err::io(wording_->list_dir, dir, fd.error().os_error));
  auto names = quor_base::fs::list_dir_fd(fd->get());
  if (!names) return std::unexpected(Err::io(wording_->read_dir, dir, names.error().os_error));
  std::vector<std::string> ids;
  for (const Bytes& name : *names) {
    auto st = quor_base::fs::lstat_at(fd->get(), name);
    if (!st) return std::unexpected(Err::io(wording_->inspect_entry, join(dir, name), st.error().os_error));
    if (st->is_symlink()) return std::unexpected(Err::of(Err::Kind::Symlink, join(dir, name)));
    if (!st->is_regular()) return std::unexpected(Err::of(Err::Kind::NotRegularFile, join(dir, name)));
    if (!quor_base::text::valid_utf8(name)) return std::unexpected(Err::invalid_manifest(wording_->name_not_utf8));
    // A publication in progress, or one a crash interrupted.
    if (name.size() >= 4 && name.starts_with('.') && name.ends_with(".tmp")) continue;
    if (name.size() != 69 || !name.ends_with(".json") || !is_lower_sha256_text(ByteView(name).substr(0, 64)))
      return std::unexpected(Err::invalid_manifest(std::string(wording_->unexpected_name) + "`" + name + "`"));
    ids.emplace_back(name.substr(0, 64));
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace quor_rtl_engine::artifact_store
