#include "cli/release/capability_registry.hpp"

#include <set>

#include "cli/release/installed_release.hpp"

namespace quor_cli::release {

namespace {

template <class E>
std::vector<std::string_view> words_of() {
  std::vector<std::string_view> out;
  for (const auto& row : quor_base::EnumTable<E>::rows) out.push_back(row.name);
  return out;
}

bool within(const std::string& s, std::size_t max) { return !s.empty() && s.size() <= max; }

bool taxonomy_id_ok(std::string_view id) {
  if (id.empty() || !(id[0] >= 'a' && id[0] <= 'z')) return false;
  for (char c : id.substr(1)) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

bool header_ok(const CapabilityRegistry& r) {
  if (r.schema != kCapabilityRegistrySchemaRef || r.schema_version != kEngineCapabilitiesSchema) return false;
  if (r.owner.repository != "engines" || !within(r.owner.document, kMaxOwnerDocumentBytes)) return false;
  const RegistryScope& s = r.scope;
  if (s.included.empty() || s.included.size() > kMaxScopeEntries) return false;
  if (s.excluded.empty() || s.excluded.size() > kMaxScopeEntries) return false;
  if (!within(s.readiness_rule, kMaxScopeTextBytes)) return false;
  for (const auto* list : {&s.included, &s.excluded}) {
    for (const std::string& e : *list) {
      if (!within(e, kMaxScopeTextBytes)) return false;
    }
  }
  return !r.operations.empty() && r.operations.size() <= kMaxOperations;
}

}  // namespace

quor_json::Result<CapabilityRegistry> CapabilityRegistry::from_json_bytes(quor_base::ByteView bytes) {
  return quor_json::read<CapabilityRegistry>(bytes);
}

ReleaseResult<CapabilityRegistry> CapabilityRegistry::parse(quor_base::ByteView bytes) {
  auto r = from_json_bytes(bytes);
  if (!r) return fail("engine capability catalog does not match the v1 schema");
  return std::move(*r);
}

ReleaseResult<void> check_taxonomy(const std::vector<TaxonomyEntry>& taxonomy,
                                   const std::vector<std::string_view>& words) {
  if (taxonomy.size() != words.size()) return fail("engine capability taxonomy is invalid");
  for (const TaxonomyEntry& e : taxonomy) {
    if (!taxonomy_id_ok(e.id) || !within(e.meaning, kMaxTaxonomyMeaningBytes)) {
      return fail("engine capability taxonomy is invalid");
    }
  }
  std::set<std::string_view> ids, expected(words.begin(), words.end());
  for (const TaxonomyEntry& e : taxonomy) ids.insert(e.id);
  if (ids != expected) return fail("engine capability taxonomy identifiers are invalid");
  return {};
}

ReleaseResult<void> validate_capability_registry(const CapabilityRegistry& registry) {
  if (!header_ok(registry)) return fail("engine capability catalog header or bounds are invalid");
  if (auto r = check_taxonomy(registry.status_taxonomy, words_of<RegistryStatus>()); !r) return r;
  if (auto r = check_taxonomy(registry.interface_taxonomy, words_of<SurfaceKind>()); !r) return r;
  std::set<std::string> seen;
  for (const RegistryOperation& op : registry.operations) {
    if (auto r = validate_registry_operation(op, seen); !r) return r;
  }
  return {};
}

}  // namespace quor_cli::release
