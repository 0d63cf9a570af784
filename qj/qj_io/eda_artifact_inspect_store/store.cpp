#include "qj/qj_io/eda_artifact_inspect_store/store.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "base/err/error.hpp"
#include "base/hash/sha256.hpp"
#include "base/store/store.hpp"
#include "base/text/text.hpp"
#include "qj/qj_io/eda_artifact_inspect/inspect.hpp"

namespace qj_io::eda_artifact_inspect_store {
namespace {

namespace ins = eda_artifact_inspect;
using quor_base::store::PinnedFault;
using Err = EdaArtifactInspectStoreError;

constexpr std::array<std::string_view, 3> kRoot{".tessavirn", "artifacts", "eda-inspect"};
constexpr std::array<std::string_view, 2> kLeaves{"results", "manifests"};
constexpr std::size_t kResults = 0;
constexpr std::size_t kManifests = 1;

std::string quoted(quor_base::ByteView path) { return quor_base::store::quote_debug(path); }

Err size_error(std::uint64_t limit) {
  if (limit == kResultLimit || limit == kReceiptFileLimit) return Err::of(StoreErrorKind::ReceiptTooLarge, {});
  return Err::manifest("manifest exceeds size limit");
}

template <class T>
StoreResult<T> lift(quor_base::store::PinnedResult<T> r) {
  if (!r) return std::unexpected(from_fault(r.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*r);
  }
}

std::string entry_name(std::string_view id) { return std::string(id) + ".json"; }

}  // namespace

std::string EdaArtifactInspectStoreError::message() const {
  switch (kind) {
    case StoreErrorKind::InvalidWorkspace:
      return "EDA inspect artifact workspace is invalid: " + text;
    case StoreErrorKind::Symlink:
      return "EDA inspect artifact store path is a symlink: " + quoted(path);
    case StoreErrorKind::NonRegularFile:
      return "EDA inspect artifact store path is not a regular file: " + quoted(path);
    case StoreErrorKind::UnsafeMetadata:
      return "EDA inspect artifact store file metadata is unsafe: " + quoted(path);
    case StoreErrorKind::NonDirectory:
      return "EDA inspect artifact store path is not a directory: " + quoted(path);
    case StoreErrorKind::ReceiptTooLarge:
      return "EDA inspect receipt exceeds 67108864 bytes";
    case StoreErrorKind::InvalidReceipt:
      return "EDA inspect receipt is invalid: " + text;
    case StoreErrorKind::InvalidManifest:
      return "EDA inspect artifact manifest is invalid: " + text;
    case StoreErrorKind::EntryNotFound:
      return "EDA inspect artifact entry does not exist: " + text;
    case StoreErrorKind::DigestCollision:
      return "EDA inspect artifact digest collision at " + quoted(path);
    case StoreErrorKind::Io:
      return "EDA inspect artifact store " + std::string(action) + " failed for " + quoted(path) + ": " +
             (os_error == 0 ? std::string("failed to write whole buffer") : quor_base::os_error_text(os_error));
    case StoreErrorKind::Json:
      return "EDA inspect artifact JSON failed: " + text;
  }
  return text;
}

EdaArtifactInspectStoreError from_fault(const PinnedFault& f) {
  using K = PinnedFault::Kind;
  switch (f.kind) {
    case K::Io:
      return Err::io(f.action, f.path, f.os_error);
    case K::Symlink:
      return Err::at(StoreErrorKind::Symlink, f.path);
    case K::NonDirectory:
      return Err::at(StoreErrorKind::NonDirectory, f.path);
    case K::NonRegularFile:
      return Err::at(StoreErrorKind::NonRegularFile, f.path);
    case K::UnsafeMetadata:
      return Err::at(StoreErrorKind::UnsafeMetadata, f.path);
    case K::TooLarge:
      return size_error(f.limit);
    case K::IdentityChanged:
      return Err::of(StoreErrorKind::InvalidWorkspace, "store directory identity changed: " + quoted(f.path));
    case K::ChangedDuringRead:
      return Err::of(StoreErrorKind::InvalidWorkspace, "store file changed during readback: " + quoted(f.path));
    case K::ChangedAcrossReopen:
      return Err::of(StoreErrorKind::InvalidWorkspace, "store file changed across exact reopen: " + quoted(f.path));
    case K::TempNamesExhausted:
      return Err::of(StoreErrorKind::InvalidWorkspace, "artifact temporary filename collision retry budget exhausted");
    case K::EmbeddedNul:
      return Err::of(StoreErrorKind::InvalidWorkspace, "store directory path contains an embedded NUL byte");
    case K::HeldMismatch:
      return Err::of(StoreErrorKind::InvalidWorkspace,
                     "caller-held workspace descriptor does not match the requested workspace");
  }
  return Err::of(StoreErrorKind::InvalidWorkspace, "unknown store fault");
}

StoreResult<EdaArtifactInspectStore> EdaArtifactInspectStore::open(ByteView workspace) {
  auto s = quor_base::store::PinnedStore::open(workspace, kRoot, kLeaves, 0700);
  if (!s) return std::unexpected(from_fault(s.error()));
  return EdaArtifactInspectStore(std::move(*s));
}

StoreResult<EdaArtifactInspectStore> EdaArtifactInspectStore::open_from_workspace_file(ByteView workspace,
                                                                                       quor_base::fs::UniqueFd held) {
  auto s = quor_base::store::PinnedStore::open_from_held(workspace, std::move(held), kRoot, kLeaves, 0700);
  if (!s) return std::unexpected(from_fault(s.error()));
  return EdaArtifactInspectStore(std::move(*s));
}

StoreResult<void> EdaArtifactInspectStore::verify_boundary() const { return lift(store_.verify_boundary()); }

StoreResult<EdaArtifactInspectManifestV1> EdaArtifactInspectStore::store_receipt_path(ByteView path) const {
  auto bytes = quor_base::store::read_regular_file(path, kReceiptFileLimit);
  if (!bytes) {
    const auto& f = bytes.error();
    using SK = quor_base::store::StoreFault::Kind;
    switch (f.kind) {
      case SK::Symlink:
        return std::unexpected(Err::at(StoreErrorKind::Symlink, f.path));
      case SK::NotRegularFile:
        return std::unexpected(Err::at(StoreErrorKind::NonRegularFile, f.path));
      case SK::TooLarge:
        return std::unexpected(size_error(kReceiptFileLimit));
      default:
        return std::unexpected(Err::io(f.action, f.path, f.os_error));
    }
  }
  return store_receipt_json(*bytes);
}

StoreResult<EdaArtifactInspectManifestV1> EdaArtifactInspectStore::store_receipt_json(ByteView bytes) const {
  if (auto b = verify_boundary(); !b) return std::unexpected(b.error());
  auto v = validate_receipt_json(bytes, ReceiptValidationMode::Submission);
  if (!v) return std::unexpected(v.error());
  return store_validated_receipt(*v, std::nullopt);
}

StoreResult<Bytes> EdaArtifactInspectStore::read_result_file(std::string_view id) const {
  std::string name = entry_name(id);
  return lift(quor_base::store::read_store_file_at_exact(store_.leaf_fd(kResults), name,
                                                         quor_base::store::join_path(results_path(), name),
                                                         kResultLimit));
}

StoreResult<std::pair<EdaArtifactInspectManifestV1, Bytes>> EdaArtifactInspectStore::read_entry(
    std::string_view id) const {
  if (!quor_base::hash::is_lower_sha256_hex(id))
    return std::unexpected(Err::manifest("entry id must be a lowercase SHA-256 digest"));
  std::string name = entry_name(id);
  auto bytes = quor_base::store::read_store_file_at_exact(store_.leaf_fd(kManifests), name,
                                                          quor_base::store::join_path(manifests_path(), name),
                                                          kManifestLimit);
  if (!bytes) {
    if (bytes.error().kind == PinnedFault::Kind::Io && bytes.error().os_error == ENOENT)
      return std::unexpected(Err::of(StoreErrorKind::EntryNotFound, std::string(id)));
    return std::unexpected(from_fault(bytes.error()));
  }
  auto manifest = quor_json::read<EdaArtifactInspectManifestV1>(*bytes);
  if (!manifest) return std::unexpected(Err::of(StoreErrorKind::Json, manifest.error().describe()));
  if (auto m = validate_manifest(*manifest, id); !m) return std::unexpected(m.error());
  if (quor_json::to_compact(*manifest) != *bytes)
    return std::unexpected(Err::manifest("stored manifest is not canonical JSON"));
  auto receipt = read_result_file(id);
  if (!receipt) return std::unexpected(receipt.error());
  auto v = validate_receipt_json(*receipt, manifest->replay_binding ? ReceiptValidationMode::StoredEntryWithReplayBinding
                                                                    : ReceiptValidationMode::StoredEntry);
  if (!v) return std::unexpected(v.error());
  if (v->canonical != *receipt) return std::unexpected(Err::receipt("stored receipt is not canonical JSON"));
  if (quor_base::hash::sha256_hex(*receipt) != id)
    return std::unexpected(Err::receipt("stored receipt digest does not match entry id"));
  if (auto b = validate_manifest_binding(*manifest, v->metadata, id); !b) return std::unexpected(b.error());
  return std::pair{std::move(*manifest), std::move(*receipt)};
}

StoreResult<Bytes> EdaArtifactInspectStore::load_receipt_json(std::string_view id) const {
  if (auto b = verify_boundary(); !b) return std::unexpected(b.error());
  auto e = read_entry(id);
  if (!e) return std::unexpected(e.error());
  return std::move(e->second);
}

StoreResult<EdaArtifactInspectManifestV1> EdaArtifactInspectStore::store_validated_receipt(
    const ValidatedReceipt& v, const std::optional<EdaArtifactInspectGdsReplayBindingV1>& binding) const {
  const Bytes& b = v.canonical;
  const ReceiptMetadata& m = v.metadata;
  std::string id = quor_base::hash::sha256_hex(b);
  std::string name = entry_name(id);
  Bytes result_path = quor_base::store::join_path(results_path(), name);
  Bytes manifest_path = quor_base::store::join_path(manifests_path(), name);

  struct stat st;
  bool exists = false;
  if (::fstatat(store_.leaf_fd(kManifests), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return std::unexpected(Err::io("inspect store file", manifest_path, errno));
  } else {
    if (S_ISLNK(st.st_mode)) return std::unexpected(Err::at(StoreErrorKind::Symlink, manifest_path));
    if (!S_ISREG(st.st_mode)) return std::unexpected(Err::at(StoreErrorKind::NonRegularFile, manifest_path));
    if (st.st_nlink != 1 || (st.st_mode & (S_ISUID | S_ISGID)) != 0)
      return std::unexpected(Err::at(StoreErrorKind::UnsafeMetadata, manifest_path));
    exists = true;
  }
  if (exists) {
    auto entry = read_entry(id);
    if (!entry) return std::unexpected(entry.error());
    if (auto ok = validate_manifest_binding(entry->first, m, id); !ok) return std::unexpected(ok.error());
    if (entry->first.replay_binding != binding)
      return std::unexpected(Err::at(StoreErrorKind::DigestCollision, manifest_path));
    if (entry->second != b) return std::unexpected(Err::at(StoreErrorKind::DigestCollision, result_path));
    if (auto ok = verify_boundary(); !ok) return std::unexpected(ok.error());
    return std::move(entry->first);
  }

  if (auto ok = verify_boundary(); !ok) return std::unexpected(ok.error());
  auto published = quor_base::store::publish_no_replace_at(store_.leaf_fd(kResults), name, result_path, b, kResultLimit);
  if (!published) return std::unexpected(from_fault(published.error()));
  if (published->newly_published ? published->readback_differs : published->existing != b)
    return std::unexpected(Err::at(StoreErrorKind::DigestCollision, result_path));
  auto back = read_result_file(id);
  if (!back) return std::unexpected(back.error());
  if (*back != b) return std::unexpected(Err::at(StoreErrorKind::DigestCollision, result_path));
  if (auto ok = verify_boundary(); !ok) return std::unexpected(ok.error());

  auto now = quor_base::store::unix_time_ms();
  if (!now) return std::unexpected(Err::of(StoreErrorKind::InvalidWorkspace, "system clock precedes Unix epoch"));
  EdaArtifactInspectManifestV1 manifest;
  manifest.schema = std::string(kManifestSchema);
  manifest.version = 1;
  manifest.entry_id = id;
  manifest.operation_id = std::string(ins::kOperationId);
  manifest.result_schema = std::string(ins::kResultSchema);
  manifest.format = m.format;
  manifest.input_sha256 = m.input_sha256;
  manifest.input_byte_length = m.input_byte_length;
  manifest.request_sha256 = m.request_sha256;
  manifest.parser_engine = std::string(ins::kEngine);
  manifest.parser_engine_version = m.parser_engine_version;
  manifest.parser_id = m.parser_id;
  manifest.parser_version = m.parser_version;
  manifest.implementation_source = m.implementation_source;
  manifest.inventory_sha256 = m.inventory_sha256;
  manifest.diagnostics_sha256 = m.diagnostics_sha256;
  manifest.provenance_sha256 = m.provenance_sha256;
  manifest.envelope_sha256 = id;
  manifest.relative_path = "results/" + name;
  manifest.replay_binding = binding;
  manifest.created_at = *now;
  std::string manifest_bytes = quor_json::to_compact(manifest);
  auto pm = quor_base::store::publish_no_replace_at(store_.leaf_fd(kManifests), name, manifest_path, manifest_bytes,
                                                    kManifestLimit);
  if (!pm) return std::unexpected(from_fault(pm.error()));
  if (!pm->newly_published) {
    auto other = quor_json::read<EdaArtifactInspectManifestV1>(pm->existing);
    if (!other) return std::unexpected(Err::of(StoreErrorKind::Json, other.error().describe()));
    if (auto ok = validate_manifest_binding(*other, m, id); !ok) return std::unexpected(ok.error());
    if (other->replay_binding != binding) return std::unexpected(Err::at(StoreErrorKind::DigestCollision, manifest_path));
  } else if (pm->readback_differs) {
    return std::unexpected(Err::at(StoreErrorKind::DigestCollision, manifest_path));
  }
  if (auto ok = verify_boundary(); !ok) return std::unexpected(ok.error());
  auto entry = read_entry(id);
  if (!entry) return std::unexpected(entry.error());
  if (auto ok = validate_manifest_binding(entry->first, m, id); !ok) return std::unexpected(ok.error());
  if (entry->first.replay_binding != binding || entry->second != b)
    return std::unexpected(Err::at(StoreErrorKind::DigestCollision, manifest_path));
  if (auto ok = verify_boundary(); !ok) return std::unexpected(ok.error());
  return std::move(entry->first);
}

StoreResult<std::vector<EdaArtifactInspectManifestV1>> EdaArtifactInspectStore::list() const {
  if (auto ok = verify_boundary(); !ok) return std::unexpected(ok.error());
  std::string proc = "/proc/self/fd/" + std::to_string(store_.leaf_fd(kManifests));
  int raw = ::open(proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (raw < 0) return std::unexpected(Err::io("list manifests", proc, errno));
  DIR* dir = ::fdopendir(raw);
  if (dir == nullptr) {
    int e = errno;
    ::close(raw);
    return std::unexpected(Err::io("list manifests", proc, e));
  }
  std::vector<std::string> ids;
  StoreResult<void> failure;
  while (true) {
    errno = 0;
    struct dirent* d = ::readdir(dir);
    if (d == nullptr) {
      if (errno != 0) failure = std::unexpected(Err::io("read manifest directory", manifests_path(), errno));
      break;
    }
    std::string_view n = d->d_name;
    if (n == "." || n == "..") continue;
    Bytes entry_path = quor_base::store::join_path(manifests_path(), n);
    unsigned char type = d->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        failure = std::unexpected(Err::io("inspect manifest entry", entry_path, errno));
        break;
      }
      type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_DIR;
    }
    if (type == DT_LNK) {
      failure = std::unexpected(Err::at(StoreErrorKind::Symlink, entry_path));
      break;
    }
    if (type != DT_REG) {
      failure = std::unexpected(Err::at(StoreErrorKind::NonRegularFile, entry_path));
      break;
    }
    if (!quor_base::text::valid_utf8(n)) {
      failure = std::unexpected(Err::manifest("manifest filename is not UTF-8"));
      break;
    }
    if (n.size() >= 4 && n.front() == '.' && n.ends_with(".tmp")) continue;
    if (n.size() == 69 && n.ends_with(".json") && quor_base::hash::is_lower_sha256_hex(n.substr(0, 64))) {
      ids.emplace_back(n.substr(0, 64));
      continue;
    }
    failure = std::unexpected(Err::manifest("unexpected manifest filename `" + std::string(n) + "`"));
    break;
  }
  ::closedir(dir);
  if (!failure) return std::unexpected(failure.error());
  std::sort(ids.begin(), ids.end());
  std::vector<EdaArtifactInspectManifestV1> out;
  for (const auto& id : ids) {
    auto e = read_entry(id);
    if (!e) return std::unexpected(e.error());
    out.push_back(std::move(e->first));
  }
  return out;
}

StoreResult<void> validate_manifest(const EdaArtifactInspectManifestV1& m, std::string_view id) {
  auto expected = expected_identity_for_parser(m.format, m.parser_id, m.parser_version, m.implementation_source);
  using quor_base::hash::is_lower_sha256_hex;
  bool ok = m.schema == kManifestSchema && m.version == 1 && m.entry_id == id && m.operation_id == ins::kOperationId &&
            m.result_schema == ins::kResultSchema && m.envelope_sha256 == id && is_lower_sha256_hex(m.input_sha256) &&
            m.input_byte_length >= 1 && m.input_byte_length <= ins::kMaxInputBytes &&
            is_lower_sha256_hex(m.request_sha256) && m.parser_engine == ins::kEngine &&
            m.parser_engine_version == ins::kEngineVersion && m.parser_id == expected.parser_id &&
            m.parser_version == expected.parser_version && m.implementation_source == expected.implementation_source &&
            is_lower_sha256_hex(m.inventory_sha256) && is_lower_sha256_hex(m.diagnostics_sha256) &&
            is_lower_sha256_hex(m.provenance_sha256) && m.created_at != 0;
  if (!ok) return std::unexpected(Err::manifest("identity, schema, digest, provenance, or creation time is invalid"));
  if (m.relative_path != "results/" + std::string(id) + ".json")
    return std::unexpected(Err::manifest("relative path escaped the fixed result boundary"));
  if (m.replay_binding) {
    const auto& b = *m.replay_binding;
    if (b.schema != kBindingSchema || b.version != 1 || b.source_sha256 != m.input_sha256 ||
        b.source_byte_length != m.input_byte_length || b.canonical_receipt_sha256 != id ||
        m.format != EdaArtifactInspectFormatV1::Gds || !is_source_replay_gds_parser_version(m.parser_version))
      return std::unexpected(Err::manifest("GDS source replay binding is invalid"));
  }
  return {};
}

StoreResult<void> validate_manifest_binding(const EdaArtifactInspectManifestV1& m, const ReceiptMetadata& meta,
                                            std::string_view id) {
  if (auto v = validate_manifest(m, id); !v) return v;
  if (m.format != meta.format || m.input_sha256 != meta.input_sha256 || m.input_byte_length != meta.input_byte_length ||
      m.request_sha256 != meta.request_sha256 || m.parser_engine_version != meta.parser_engine_version ||
      m.parser_id != meta.parser_id || m.parser_version != meta.parser_version ||
      m.implementation_source != meta.implementation_source || m.inventory_sha256 != meta.inventory_sha256 ||
      m.diagnostics_sha256 != meta.diagnostics_sha256 || m.provenance_sha256 != meta.provenance_sha256)
    return std::unexpected(Err::manifest("manifest is not bound to the stored EDA inspection receipt"));
  return {};
}

StoreResult<VerifiedGdsSourceReplay> EdaArtifactInspectStore::verify_gds_source_replay(ByteView receipt, Bytes source) {
  if (receipt.size() > kReceiptFileLimit) return std::unexpected(Err::of(StoreErrorKind::ReceiptTooLarge, {}));
  if (source.empty()) return std::unexpected(Err::receipt("GDS source replay input is empty"));
  if (source.size() > kResultLimit) return std::unexpected(Err::receipt("GDS source replay input exceeds 67108864 bytes"));
  if (receipt.size() + source.size() > kReplayAggregateLimit)
    return std::unexpected(Err::receipt("GDS source replay aggregate exceeds 134217728 bytes"));
  std::string digest = quor_base::hash::sha256_hex(source);
  const std::uint64_t length = source.size();
  auto result = ins::build_eda_artifact_inspect_result_v1(
      ins::EdaArtifactInspectRequestV1::create(EdaArtifactInspectFormatV1::Gds, std::move(source)));
  if (!result) return std::unexpected(Err::receipt("GDS source replay failed: " + result.error().message()));
  auto canonical = ins::canonical_eda_artifact_inspect_result_json_v1(*result);
  if (!canonical) return std::unexpected(Err::receipt("GDS source replay failed: " + canonical.error().message()));
  auto v = validate_receipt_json(*canonical, ReceiptValidationMode::GdsSourceReplay);
  if (!v) return std::unexpected(v.error());
  if (v->metadata.input_sha256 != digest || v->metadata.input_byte_length != length)
    return std::unexpected(Err::receipt("trusted GDS source replay identity does not match held source bytes"));
  const Bytes& c = *canonical;
  bool matches = receipt == ByteView(c) ||
                 (receipt.size() == c.size() + 1 && receipt.back() == '\n' && receipt.substr(0, c.size()) == ByteView(c));
  VerifiedGdsSourceReplay out;
  out.binding = EdaArtifactInspectGdsReplayBindingV1{std::string(kBindingSchema), 1, digest, length,
                                                     quor_base::hash::sha256_hex(c)};
  out.receipt = std::move(*v);
  out.matches = matches;
  return out;
}

StoreResult<EdaArtifactInspectManifestV1> EdaArtifactInspectStore::store_verified_gds_source_replay(
    const VerifiedGdsSourceReplay& r) const {
  if (auto ok = verify_boundary(); !ok) return std::unexpected(ok.error());
  if (!r.matches) return std::unexpected(Err::receipt("submitted GDS receipt does not exactly match trusted source replay"));
  return store_validated_receipt(r.receipt, r.binding);
}

}  // namespace qj_io::eda_artifact_inspect_store
