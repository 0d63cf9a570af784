#include "physical_local_runner/artifact_store/artifact_store.hpp"

#include <algorithm>
#include <cerrno>

#include "base/hash/sha256.hpp"

namespace quor_physical_local_runner::artifact_store {

using quor_base::Bytes;
using quor_base::ByteView;
using Dir = quor_base::store::PathStore::Dir;
using Fault = quor_base::store::StoreFault;
using K = PhysicalArtifactStoreErrorKind;

namespace {

// Where a directory that resolves elsewhere was found: while the store was
// opened (a child left its parent) or at a later boundary check.
enum class Stage : std::uint8_t { Open, Use };

PhysicalArtifactStoreError with_path(K kind, ByteView path) {
  PhysicalArtifactStoreError e;
  e.kind = kind;
  e.path = Bytes(path);
  return e;
}

PhysicalArtifactStoreError invalid_workspace(std::string message) {
  PhysicalArtifactStoreError e;
  e.kind = K::InvalidWorkspace;
  e.message = std::move(message);
  return e;
}

// A fault of the store kit in this store's terms; `limit` is the limit of
// the read that may have found a file too large.
PhysicalArtifactStoreError from_fault(const Fault& f, std::uint64_t limit = 0, Stage stage = Stage::Use) {
  switch (f.kind) {
    case Fault::Kind::Io: return io_error(f.action, f.path, f.os_error);
    case Fault::Kind::Symlink: return with_path(K::Symlink, f.path);
    case Fault::Kind::NonDirectory: return with_path(K::NonDirectory, f.path);
    case Fault::Kind::NotRegularFile: return with_path(K::NonRegularFile, f.path);
    case Fault::Kind::OutsideWorkspace:
      return invalid_workspace((stage == Stage::Open ? "directory escaped fixed store boundary: "
                                                     : "store directory escaped workspace: ") +
                               quor_base::store::quote_debug(f.path));
    case Fault::Kind::TooLarge: return size_error(limit);
    case Fault::Kind::InvalidName: return invalid_workspace(std::string(f.action));
  }
  return io_error(f.action, f.path, f.os_error);
}

template <class T>
std::unexpected<PhysicalArtifactStoreError> fail(const std::expected<T, Fault>& r, std::uint64_t limit = 0) {
  return std::unexpected(from_fault(r.error(), limit));
}

std::string file_name(std::string_view entry_id) { return std::string(entry_id) + ".json"; }

}  // namespace

std::string sha256_hex(ByteView bytes) { return quor_base::hash::sha256_hex(bytes); }

StoreResult<PhysicalArtifactStore> PhysicalArtifactStore::open(ByteView workspace) {
  auto paths = quor_base::store::PathStore::open(workspace, kStoreRoot, 0777);
  if (!paths) return std::unexpected(from_fault(paths.error(), 0, Stage::Open));
  return PhysicalArtifactStore(std::move(*paths));
}

StoreResult<void> PhysicalArtifactStore::verify_boundary() const {
  if (auto r = paths_.recheck(); !r) return fail(r);
  return {};
}

StoreResult<PhysicalArtifactManifestV1> PhysicalArtifactStore::store_result_json(ByteView text) const {
  if (text.size() > kResultLimit) return std::unexpected(size_error(kResultLimit));
  auto result = operation::read_physical_command_result(text);
  if (!result) return std::unexpected(json_error(std::move(result.error())));
  return store_validated(*result, text);
}

StoreResult<PhysicalArtifactManifestV1> PhysicalArtifactStore::store_result(
    const PhysicalCommandResultV1& result) const {
  return store_validated(result, std::nullopt);
}

StoreResult<PhysicalArtifactManifestV1> PhysicalArtifactStore::store_validated(
    const PhysicalCommandResultV1& result, std::optional<ByteView> presented) const {
  if (auto r = verify_boundary(); !r) return std::unexpected(r.error());
  auto validated = validate_result(result, presented);
  if (!validated) return std::unexpected(validated.error());
  const ByteView bytes = validated->canonical_bytes();
  const ResultMetadata& metadata = validated->metadata;
  const std::string entry_id = sha256_hex(bytes);
  const Bytes result_path = paths_.path_of(Dir::Results, file_name(entry_id));
  const Bytes manifest_path = paths_.path_of(Dir::Manifests, file_name(entry_id));

  // An entry already complete is returned as it is, once it proves to hold
  // these very bytes.
  auto exists = quor_base::store::path_exists_without_following(manifest_path);
  if (!exists) return fail(exists);
  if (*exists) {
    auto existing = read_manifest(entry_id);
    if (!existing) return std::unexpected(existing.error());
    if (auto r = validate_manifest_binding(*existing, metadata, entry_id); !r) return std::unexpected(r.error());
    auto stored = quor_base::store::read_regular_file(result_path, kResultLimit);
    if (!stored) return fail(stored, kResultLimit);
    if (*stored != bytes) return std::unexpected(with_path(K::DigestCollision, result_path));
    return std::move(*existing);
  }

  // The result first; an interrupted store leaves it without a manifest,
  // and the next store of the same result finds equal bytes here.
  auto published = quor_base::store::publish_no_replace(result_path, bytes, kResultLimit);
  if (!published) return fail(published, kResultLimit);
  if (*published && **published != bytes) return std::unexpected(with_path(K::DigestCollision, result_path));
  // The result's link must be on the device before a manifest can point at
  // it, or a power loss could keep a manifest whose result vanished.
  if (auto r = paths_.sync(Dir::Results); !r) return fail(r);

  const auto now = quor_base::store::unix_time_ms();
  if (!now) return std::unexpected(invalid_workspace("system clock precedes Unix epoch"));
  PhysicalArtifactManifestV1 manifest{std::string(kManifestSchema),
                                      entry_id,
                                      metadata.artifact_id,
                                      metadata.artifact_schema,
                                      metadata.operation_id,
                                      metadata.command,
                                      metadata.content_sha256,
                                      metadata.request_sha256,
                                      entry_id,
                                      "results/" + file_name(entry_id),
                                      *now};
  const std::string encoded = quor_json::to_compact(manifest);
  auto linked = quor_base::store::publish_no_replace(manifest_path, encoded, kManifestLimit);
  if (!linked) return fail(linked, kManifestLimit);
  if (*linked) {
    // A concurrent storer won: its manifest is the entry's.
    auto theirs = quor_json::read<PhysicalArtifactManifestV1>(**linked);
    if (!theirs) return std::unexpected(json_error(std::move(theirs.error())));
    if (auto r = validate_manifest_binding(*theirs, metadata, entry_id); !r) return std::unexpected(r.error());
    manifest = std::move(*theirs);
  }
  if (auto r = paths_.sync(Dir::Manifests); !r) return fail(r);
  return manifest;
}

StoreResult<std::vector<PhysicalArtifactManifestV1>> PhysicalArtifactStore::list() const {
  const quor_base::store::PathStore::StrictListing actions{"list manifests", "read manifest directory",
                                                          "inspect manifest entry"};
  auto names = paths_.list_ids_strict(Dir::Manifests, actions);
  if (!names) {
    const Fault& f = names.error();
    if (f.kind == Fault::Kind::InvalidName) {
      if (f.action == "name is not UTF-8") return std::unexpected(invalid_manifest("manifest filename is not UTF-8"));
      return std::unexpected(invalid_manifest("unexpected manifest filename `" + f.path + "`"));
    }
    return fail(names);
  }
  std::vector<PhysicalArtifactManifestV1> out;
  out.reserve(names->size());
  for (const std::string& name : *names) {
    auto manifest = read_manifest(std::string_view(name).substr(0, 64));
    if (!manifest) return std::unexpected(manifest.error());
    out.push_back(std::move(*manifest));
  }
  return out;
}

StoreResult<PhysicalArtifactManifestV1> PhysicalArtifactStore::read_manifest(std::string_view entry_id) const {
  if (!quor_base::hash::is_lower_sha256_hex(entry_id)) {
    return std::unexpected(invalid_manifest("entry id must be a lowercase SHA-256 digest"));
  }
  auto bytes = quor_base::store::read_regular_file(paths_.path_of(Dir::Manifests, file_name(entry_id)), kManifestLimit);
  if (!bytes) {
    if (bytes.error().kind == Fault::Kind::Io && bytes.error().os_error == ENOENT) {
      return std::unexpected(with_path(K::EntryNotFound, entry_id));
    }
    return fail(bytes, kManifestLimit);
  }
  auto manifest = quor_json::read<PhysicalArtifactManifestV1>(*bytes);
  if (!manifest) return std::unexpected(json_error(std::move(manifest.error())));
  if (auto r = validate_manifest(*manifest, entry_id); !r) return std::unexpected(r.error());
  if (auto r = quor_base::store::require_regular_file(paths_.path_of(Dir::Results, file_name(entry_id))); !r) {
    return fail(r);
  }
  return std::move(*manifest);
}

StoreResult<Bytes> PhysicalArtifactStore::load_result_json(std::string_view entry_id) const {
  if (auto r = verify_boundary(); !r) return std::unexpected(r.error());
  auto manifest = read_manifest(entry_id);
  if (!manifest) return std::unexpected(manifest.error());
  auto stored = quor_base::store::read_regular_file(paths_.path_of(Dir::Results, file_name(entry_id)), kResultLimit);
  if (!stored) return fail(stored, kResultLimit);
  auto result = operation::read_physical_command_result(*stored);
  if (!result) return std::unexpected(json_error(std::move(result.error())));
  auto validated = validate_result(*result, *stored);
  if (!validated) return std::unexpected(validated.error());
  if (*stored != validated->canonical_bytes()) return std::unexpected(invalid_result("stored result is not canonical JSON"));
  if (auto r = validate_manifest_binding(*manifest, validated->metadata, entry_id); !r) {
    return std::unexpected(r.error());
  }
  if (sha256_hex(*stored) != entry_id) {
    return std::unexpected(invalid_result("stored envelope digest does not match entry id"));
  }
  return std::move(*stored);
}

}  // namespace quor_physical_local_runner::artifact_store
