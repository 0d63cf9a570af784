#include "cli/release/capabilities.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/io/io.hpp"
#include "cli/release/release_catalog.hpp"
#include "cli/release/trusted_file.hpp"

namespace quor_cli::release {

namespace fs = quor_base::fs;

namespace {

constexpr std::string_view kCatalogLabel = "installed engine capability catalog";

bool any_of_status(RegistryStatus a, RegistryStatus b, std::initializer_list<RegistryStatus> set) {
  for (RegistryStatus s : set) {
    if (a == s || b == s) return true;
  }
  return false;
}

// Reads the capability catalogue once, sized by its first status, and proves
// it did not change while it was read.
ReleaseResult<quor_base::Bytes> read_capability_catalog(const std::string& path) {
  if (auto r = require_canonical_regular_file(path, kCatalogLabel); !r) return std::unexpected(r.error());
  int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (raw < 0) return std::unexpected(ReleaseError::os(errno));
  fs::UniqueFd fd(raw);
  auto first = fs::stat_fd(fd.get());
  if (!first) return std::unexpected(ReleaseError::from_fs(first.error()));
  if (first->size < 1 || first->size > kMaxCapabilityCatalogBytes) return fail_label(kCatalogLabel, " size is invalid");
  quor_base::Bytes bytes;
  bytes.reserve(static_cast<std::size_t>(first->size));
  char buf[65536];
  while (bytes.size() < kMaxCapabilityCatalogBytes + 1) {
    std::size_t want = std::min<std::size_t>(sizeof buf, kMaxCapabilityCatalogBytes + 1 - bytes.size());
    ssize_t n = ::read(fd.get(), buf, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(ReleaseError::os(errno));
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  auto second = fs::stat_fd(fd.get());
  if (!second) return std::unexpected(ReleaseError::from_fs(second.error()));
  if (bytes.size() != first->size || second->size != first->size) {
    return fail_label(kCatalogLabel, " changed while it was read");
  }
  return bytes;
}

}  // namespace

PublicStatus public_status(RegistryStatus operation, RegistryStatus surface) {
  using S = RegistryStatus;
  if (any_of_status(operation, surface, {S::DefaultOff})) return PublicStatus::DefaultOff;
  if (any_of_status(operation, surface, {S::Scaffold, S::Demo, S::Internal, S::Unsupported})) {
    return PublicStatus::Unavailable;
  }
  if (any_of_status(operation, surface, {S::Partial})) return PublicStatus::Partial;
  return PublicStatus::Real;
}

PublicEngineCapabilities build_public_capability_listing(const CapabilityRegistry& registry,
                                                         std::string manifest_sha256,
                                                         std::string release_catalog_sha256,
                                                         std::string immutable_release_id) {
  PublicEngineCapabilities out;
  out.schema = std::string(kPublicCapabilitiesSchema);
  out.source = PublicCapabilitySource{std::string(kEngineCapabilitiesSchema),
                                      std::string(kReceiptCapabilityCatalogPath), std::move(manifest_sha256),
                                      std::move(release_catalog_sha256), std::move(immutable_release_id)};
  out.scope = std::string(kPublicCapabilitiesScope);
  for (const RegistryOperation& op : registry.operations) {
    if (!op.user_facing) continue;
    for (const RegistrySurface& s : op.surfaces) {
      if (s.kind != SurfaceKind::UserCli || s.audience != SurfaceAudience::User) continue;
      PublicEngineOperation e;
      e.id = op.id;
      e.engine = op.engine;
      e.title = op.title;
      e.summary = op.summary;
      e.status = public_status(op.status, s.status);
      e.operation_registry_status = op.status;
      e.surface_registry_status = s.status;
      e.surface = s.name;
      e.notes = s.notes;
      e.evidence = s.evidence;
      e.gaps = op.gaps;
      out.operations.push_back(std::move(e));
    }
  }
  std::stable_sort(out.operations.begin(), out.operations.end(),
                   [](const PublicEngineOperation& a, const PublicEngineOperation& b) {
                     if (a.engine != b.engine) return a.engine < b.engine;
                     if (a.id != b.id) return a.id < b.id;
                     return a.surface < b.surface;
                   });
  for (const PublicEngineOperation& e : out.operations) {
    switch (e.status) {
      case PublicStatus::Real: ++out.counts.real; break;
      case PublicStatus::Partial: ++out.counts.partial; break;
      case PublicStatus::Unavailable: ++out.counts.unavailable; break;
      case PublicStatus::DefaultOff: ++out.counts.default_off; break;
    }
  }
  return out;
}

void PublicCapabilitySource::write_json(quor_json::Writer& w) const {
  w.begin_object();
  w.key("registrySchemaVersion");
  w.string(registry_schema_version);
  w.key("installedPath");
  w.string(installed_path);
  w.key("manifestSha256");
  w.string(manifest_sha256);
  w.key("releaseCatalogSha256");
  w.string(release_catalog_sha256);
  w.key("immutableReleaseId");
  w.string(immutable_release_id);
  w.end_object();
}

void PublicStatusCounts::write_json(quor_json::Writer& w) const {
  w.begin_object();
  w.key("real");
  w.u64(real);
  w.key("partial");
  w.u64(partial);
  w.key("unavailable");
  w.u64(unavailable);
  w.key("defaultOff");
  w.u64(default_off);
  w.end_object();
}

void PublicEngineOperation::write_json(quor_json::Writer& w) const {
  w.begin_object();
  w.key("id");
  w.string(id);
  w.key("engine");
  w.string(engine);
  w.key("title");
  w.string(title);
  w.key("summary");
  w.string(summary);
  w.key("status");
  w.string(quor_base::enum_name(status));
  w.key("operationRegistryStatus");
  write_registry_status(w, operation_registry_status);
  w.key("surfaceRegistryStatus");
  write_registry_status(w, surface_registry_status);
  w.key("surface");
  w.string(surface);
  w.key("notes");
  w.string(notes);
  w.key("evidence");
  w.begin_array();
  for (const Evidence& e : evidence) write_evidence(w, e);
  w.end_array();
  w.key("gaps");
  w.begin_array();
  for (const std::string& g : gaps) w.string(g);
  w.end_array();
  w.end_object();
}

std::string PublicEngineCapabilities::json_text() const {
  quor_json::StringSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Indented);
    w.begin_object();
    w.key("schema");
    w.string(schema);
    w.key("source");
    source.write_json(w);
    w.key("scope");
    w.string(scope);
    w.key("counts");
    counts.write_json(w);
    w.key("operations");
    w.begin_array();
    for (const PublicEngineOperation& e : operations) e.write_json(w);
    w.end_array();
    w.end_object();
  }
  return std::move(sink.out);
}

std::string PublicEngineCapabilities::text() const {
  std::string t = "Canonical engine user-CLI capabilities\nrelease: ";
  t += source.immutable_release_id;
  t += "\nmanifest sha256: ";
  t += source.manifest_sha256;
  t += "\noperations: " + std::to_string(operations.size()) + " (real " + std::to_string(counts.real) + ", partial " +
       std::to_string(counts.partial) + ", unavailable " + std::to_string(counts.unavailable) + ", default-off " +
       std::to_string(counts.default_off) + ")\n";
  t += scope;
  for (const PublicEngineOperation& e : operations) {
    t += "\n[";
    t += quor_base::enum_name(e.status);
    t += "] " + e.id + " (" + e.engine + "): " + e.surface;
    for (const Evidence& ev : e.evidence) {
      t += "\n  evidence: " + ev.path + " (";
      t += quor_base::enum_name(ev.role);
      t += ")";
    }
  }
  return t;
}

ReleaseResult<std::string> render_engine_capabilities(bool json, const ReleaseSettings& settings) {
  auto located = InstalledRelease::locate(settings);
  if (!located) return std::unexpected(located.error());
  auto verified = verify_installed_release(*located, settings);
  if (!verified) return std::unexpected(verified.error());
  auto entry = check_release_catalog(verified->catalog);
  if (!entry) return std::unexpected(entry.error());
  const ReceiptCapabilityCatalog& bound = verified->receipt.engine_capability_catalog;
  if (entry->sha256 != bound.sha256) return fail("engine capability catalog checksum differs between catalog and receipt");
  auto bytes = read_capability_catalog(join_path(located->release_dir, bound.path));
  if (!bytes) return std::unexpected(bytes.error());
  if (bytes->size() != entry->size || release_digest_hex(*bytes) != entry->sha256) {
    return fail("installed engine capability catalog does not match the signed release catalog");
  }
  auto registry = CapabilityRegistry::parse(*bytes);
  if (!registry) return std::unexpected(registry.error());
  if (auto r = validate_capability_registry(*registry); !r) return std::unexpected(r.error());
  PublicEngineCapabilities listing = build_public_capability_listing(
      *registry, entry->sha256, verified->catalog_sha256, verified->receipt.immutable_id);
  std::string out = json ? listing.json_text() : listing.text();
  out.push_back('\n');
  return out;
}

ReleaseResult<void> print_engine_capabilities(bool json, const CapabilitiesOptions& options) {
  auto text = render_engine_capabilities(json, options.release);
  if (!text) return std::unexpected(text.error());
  if (auto w = quor_base::io::write_all(options.out_fd, *text); !w) {
    return std::unexpected(ReleaseError::os(w.error().code));
  }
  return {};
}

}  // namespace quor_cli::release
