#include "rtl_engine/artifact_store/schematic_store.hpp"

#include <map>
#include <set>

namespace quor_rtl_engine::artifact_store {
namespace {

using quor_base::Bytes;
using quor_base::ByteView;
using Err = RtlArtifactStoreError;

constexpr StoreWording kWording{
    "rtl-schematic",
    "schematic store directory escaped workspace: ",
    "list schematic manifests",
    "read schematic manifest directory",
    "inspect schematic manifest entry",
    "schematic manifest filename is not UTF-8",
    "unexpected schematic manifest filename ",
};

constexpr std::string_view kNotBound = "schematic manifest is not bound to the stored receipt";

// Unicode general category Cc: U+0000-U+001F and U+007F-U+009F. The text is
// valid UTF-8, so U+0080-U+009F are exactly the pairs C2 80 to C2 9F.
bool has_control(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < s.size()) {
      auto d = static_cast<unsigned char>(s[i + 1]);
      if (d >= 0x80 && d <= 0x9F) return true;
    }
  }
  return false;
}

Err invalid(std::string_view message) { return Err::invalid_result(message); }

StoreResult<void> check_source(const SchematicSourceRef& ref) { return validate_schematic_source_ref(ref.path); }

// Ports of one module or instance; returns their names.
StoreResult<std::set<std::string>> check_ports(const std::vector<SchematicPort>& ports, std::string_view label,
                                               std::string_view duplicated, std::string_view unknown_net,
                                               const std::set<std::string>& net_ids) {
  std::set<std::string> names;
  for (const SchematicPort& p : ports) {
    if (auto r = validate_schematic_identity(p.name, label); !r) return std::unexpected(r.error());
    if (auto r = check_source(p.source_ref); !r) return std::unexpected(r.error());
    if ((p.width && *p.width == 0) || !names.insert(p.name).second) return std::unexpected(invalid(duplicated));
    if (p.net_id && !net_ids.contains(*p.net_id)) return std::unexpected(invalid(unknown_net));
  }
  return names;
}

SchematicStatus expected_status(const SchematicDocument& d) {
  if (d.modules.empty()) return SchematicStatus::Failed;
  if (!d.unsupported.empty()) return SchematicStatus::Partial;
  return SchematicStatus::Complete;
}

StoreResult<void> check_document(const SchematicDocument& d) {
  namespace sch = quor_rtl_compiler::schematic;
  if (d.schema != kSchematicDocumentSchema || d.source != sch::kSource || d.tool.name != sch::kToolName ||
      !is_bounded_schematic_text(d.tool.version))
    return std::unexpected(invalid("unexpected schematic identity or provenance"));
  if (d.modules.size() > kMaxSchematicModules || d.instances.size() > kMaxSchematicInstances ||
      d.nets.size() > kMaxSchematicNets || d.connections.size() > kMaxSchematicConnections ||
      d.diagnostics.size() > kMaxSchematicDiagnostics || d.unsupported.size() > kMaxSchematicUnsupported)
    return std::unexpected(invalid("schematic receipt exceeds its item bounds"));
  if (d.status != expected_status(d))
    return std::unexpected(invalid("schematic status does not match document contents"));

  std::set<std::string> net_ids;
  for (const SchematicNet& n : d.nets) {
    if (auto r = validate_schematic_identity(n.id, "net id"); !r) return r;
    if (auto r = validate_schematic_identity(n.name, "net name"); !r) return r;
    if (auto r = check_source(n.source_ref); !r) return r;
    if ((n.width && *n.width == 0) || !net_ids.insert(n.id).second)
      return std::unexpected(invalid("schematic net width or identity is invalid"));
  }

  std::set<std::string> module_ids, module_names;
  for (const SchematicModule& m : d.modules) {
    if (auto r = validate_schematic_identity(m.id, "module id"); !r) return r;
    if (auto r = validate_schematic_identity(m.name, "module name"); !r) return r;
    if (auto r = check_source(m.source_ref); !r) return r;
    if (!module_ids.insert(m.id).second || !module_names.insert(m.name).second)
      return std::unexpected(invalid("schematic module identity is duplicated"));
    auto ports = check_ports(m.ports, "module port", "schematic module port is invalid or duplicated",
                             "schematic module port references an unknown net", net_ids);
    if (!ports) return std::unexpected(ports.error());
  }

  bool top_ok = d.modules.empty() ? !d.top_module.has_value()
                                  : d.top_module.has_value() && module_names.contains(*d.top_module);
  if (!top_ok) return std::unexpected(invalid("schematic top module is missing or unknown"));

  std::map<std::string, std::set<std::string>> instance_ports;
  for (const SchematicInstance& in : d.instances) {
    if (auto r = validate_schematic_identity(in.id, "instance id"); !r) return r;
    if (auto r = validate_schematic_identity(in.name, "instance name"); !r) return r;
    if (auto r = validate_schematic_identity(in.module_ref, "instance module ref"); !r) return r;
    if (auto r = check_source(in.source_ref); !r) return r;
    if (instance_ports.contains(in.id)) return std::unexpected(invalid("schematic instance identity is duplicated"));
    auto ports = check_ports(in.ports, "instance port", "schematic instance port is invalid or duplicated",
                             "schematic instance port references an unknown net", net_ids);
    if (!ports) return std::unexpected(ports.error());
    instance_ports.emplace(in.id, std::move(*ports));
  }

  std::set<std::string> connection_ids;
  for (const SchematicConnection& c : d.connections) {
    if (auto r = validate_schematic_identity(c.id, "connection id"); !r) return r;
    if (auto r = validate_schematic_identity(c.port, "connection port"); !r) return r;
    if (auto r = check_source(c.source_ref); !r) return r;
    auto inst = instance_ports.find(c.instance_id);
    if (!connection_ids.insert(c.id).second || !net_ids.contains(c.net_id) || inst == instance_ports.end() ||
        !inst->second.contains(c.port))
      return std::unexpected(invalid("schematic connection identity or endpoint reference is invalid"));
  }

  for (const SchematicDiagnostic& g : d.diagnostics) {
    if (auto r = validate_schematic_identity(g.code, "diagnostic code"); !r) return r;
    if (!is_bounded_schematic_text(g.message)) return std::unexpected(invalid("schematic diagnostic message is invalid"));
    if (g.source_ref) {
      if (auto r = check_source(*g.source_ref); !r) return r;
    }
  }
  for (const SchematicUnsupported& u : d.unsupported) {
    if (auto r = validate_schematic_identity(u.code, "unsupported code"); !r) return r;
    if (!is_bounded_schematic_text(u.construct) || !is_bounded_schematic_text(u.detail))
      return std::unexpected(invalid("schematic unsupported detail is invalid"));
    if (u.source_ref) {
      if (auto r = check_source(*u.source_ref); !r) return r;
    }
  }
  return {};
}

bool bound_to(const RtlSchematicArtifactManifestV1& m, const SchematicDocument& d) {
  return m.status == d.status && m.top_module == d.top_module;
}

constexpr auto kCheck = [](const RtlSchematicArtifactManifestV1& m, std::string_view entry_id) {
  return validate_schematic_manifest(m, entry_id);
};

}  // namespace

StoreResult<void> validate_schematic_identity(std::string_view text, std::string_view label) {
  if (text.empty() || text.size() > kMaxSchematicIdentityBytes || has_control(text))
    return std::unexpected(invalid("schematic " + std::string(label) + " is invalid"));
  return {};
}

bool is_bounded_schematic_text(std::string_view text) {
  return !text.empty() && text.size() <= kMaxSchematicTextBytes && !has_control(text);
}

StoreResult<void> validate_schematic_source_ref(std::string_view path) {
  if (path.empty() || path.size() > kMaxSchematicPathBytes || has_control(path) ||
      path.find_first_of("\\:") != std::string_view::npos)
    return std::unexpected(invalid("schematic source path is invalid"));
  if (path.starts_with('/')) return std::unexpected(invalid("schematic source path must be relative"));
  std::size_t kept = 0;
  bool first = true;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view seg = path.substr(start, end - start);
    if (seg == ".." || (first && seg == "."))
      return std::unexpected(invalid("schematic source path escaped its workspace"));
    if (!seg.empty() && seg != ".") ++kept;
    first = false;
    start = end + 1;
  }
  if (kept < 1 || kept > kMaxSchematicPathSegments)
    return std::unexpected(invalid("schematic source path is empty or too deep"));
  return {};
}

StoreResult<ValidatedSchematicDocument> validate_schematic_document_json(ByteView bytes) {
  if (bytes.size() > kMaxResultBytes) return std::unexpected(Err::result_too_large());
  auto doc = read_schematic_document_json(bytes);
  if (!doc) return std::unexpected(Err::json(doc.error().describe()));
  if (auto r = check_document(*doc); !r) return std::unexpected(r.error());
  std::string canonical = doc->to_compact_json();
  if (canonical.size() > kMaxResultBytes) return std::unexpected(Err::result_too_large());
  return ValidatedSchematicDocument{std::move(canonical), std::move(*doc)};
}

StoreResult<void> validate_schematic_manifest(const RtlSchematicArtifactManifestV1& m, std::string_view entry_id) {
  if (m.schema != kSchematicManifestSchema || m.artifact_schema != kSchematicDocumentSchema ||
      m.entry_id != entry_id || m.content_sha256 != entry_id || m.envelope_sha256 != entry_id || m.created_at == 0)
    return std::unexpected(
        Err::invalid_manifest("schematic manifest identity, schema, digest, or creation time is invalid"));
  if (m.relative_path != "results/" + std::string(entry_id) + ".json")
    return std::unexpected(Err::invalid_manifest("schematic manifest relative path escaped the fixed result boundary"));
  return {};
}

StoreResult<void> validate_schematic_manifest_binding(const RtlSchematicArtifactManifestV1& m,
                                                      const SchematicDocument& d, std::string_view entry_id) {
  if (auto r = validate_schematic_manifest(m, entry_id); !r) return r;
  if (!bound_to(m, d)) return std::unexpected(Err::invalid_manifest(kNotBound));
  return {};
}

StoreResult<RtlSchematicArtifactStore> RtlSchematicArtifactStore::open(ByteView workspace) {
  auto d = StoreDirs::open(workspace, kWording);
  if (!d) return std::unexpected(d.error());
  return RtlSchematicArtifactStore(std::move(*d));
}

StoreResult<RtlSchematicArtifactManifestV1> RtlSchematicArtifactStore::read_manifest(std::string_view entry_id) const {
  return read_entry_manifest<RtlSchematicArtifactManifestV1>(dirs_, entry_id, kCheck);
}

StoreResult<RtlSchematicArtifactManifestV1> RtlSchematicArtifactStore::store_document_json(ByteView bytes) const {
  if (auto r = dirs_.verify_boundary(); !r) return std::unexpected(r.error());
  auto v = validate_schematic_document_json(bytes);
  if (!v) return std::unexpected(v.error());
  const SchematicDocument& d = v->document;
  auto bind = [&d](const RtlSchematicArtifactManifestV1& m, std::string_view entry_id) {
    return validate_schematic_manifest_binding(m, d, entry_id);
  };
  auto make = [&d](const std::string& entry_id, std::uint64_t now) {
    return RtlSchematicArtifactManifestV1{std::string(kSchematicManifestSchema),
                                          entry_id,
                                          std::string(kSchematicDocumentSchema),
                                          d.status,
                                          d.top_module,
                                          entry_id,
                                          entry_id,
                                          "results/" + entry_id + ".json",
                                          now};
  };
  return publish_entry<RtlSchematicArtifactManifestV1>(dirs_, v->canonical, kCheck, bind, make);
}

StoreResult<std::vector<RtlSchematicArtifactManifestV1>> RtlSchematicArtifactStore::list() const {
  return list_entry_manifests<RtlSchematicArtifactManifestV1>(dirs_, kCheck);
}

StoreResult<Bytes> RtlSchematicArtifactStore::load_document_json(std::string_view entry_id) const {
  auto entry = read_entry<RtlSchematicArtifactManifestV1>(dirs_, entry_id, kCheck);
  if (!entry) return std::unexpected(entry.error());
  const Bytes& stored = entry->bytes;
  auto v = validate_schematic_document_json(stored);
  if (!v) return std::unexpected(v.error());
  if (v->canonical != stored) return std::unexpected(invalid("stored schematic receipt is not canonical JSON"));
  if (auto r = validate_schematic_manifest_binding(entry->manifest, v->document, entry_id); !r)
    return std::unexpected(r.error());
  if (sha256_hex(stored) != entry_id) return std::unexpected(invalid("stored schematic digest does not match entry id"));
  return std::move(entry->bytes);
}

}  // namespace quor_rtl_engine::artifact_store
