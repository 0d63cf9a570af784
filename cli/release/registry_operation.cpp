#include "cli/release/registry_operation.hpp"

#include "cli/release/release_catalog.hpp"

namespace quor_cli::release {

namespace {
bool within(const std::string& s, std::size_t max) { return !s.empty() && s.size() <= max; }
}  // namespace

ReleaseResult<void> validate_registry_operation(const RegistryOperation& op, std::set<std::string>& seen_ids) {
  auto contract = [] { return fail("engine capability operation contract is invalid"); };
  if (!is_dotted_lower_token(op.id)) return contract();
  if (seen_ids.contains(op.id)) return contract();
  seen_ids.insert(op.id);
  if (!is_lower_identifier(op.engine)) return contract();
  if (!within(op.title, kMaxOperationTextBytes) || !within(op.summary, kMaxOperationTextBytes) ||
      !within(op.owner, kMaxOperationOwnerBytes)) {
    return contract();
  }
  if (op.surfaces.empty() || op.surfaces.size() > kMaxSurfaces || op.gaps.size() > kMaxGaps) return contract();
  for (const std::string& gap : op.gaps) {
    if (!within(gap, kMaxOperationTextBytes)) return contract();
  }
  if (op.readiness) {
    const RegistryReadiness& r = *op.readiness;
    if ((r.installed_binding && !r.code_ready) || (r.local_qualification && !r.installed_binding)) return contract();
  }
  for (const RegistrySurface& s : op.surfaces) {
    if (!within(s.name, kMaxSurfaceNameBytes) || !within(s.notes, kMaxSurfaceNotesBytes) ||
        s.evidence.size() > kMaxEvidence) {
      return fail("engine capability surface bounds are invalid");
    }
    for (const Evidence& e : s.evidence) {
      if (!is_lower_identifier(e.repository) || !is_safe_relative_path(e.path)) {
        return fail("engine capability evidence path is invalid");
      }
    }
  }
  return {};
}

void write_registry_status(quor_json::Writer& w, RegistryStatus s) { w.string(quor_base::enum_name(s)); }
void write_evidence_role(quor_json::Writer& w, EvidenceRole r) { w.string(quor_base::enum_name(r)); }

void write_evidence(quor_json::Writer& w, const Evidence& e) {
  w.begin_object();
  w.key("repository");
  w.string(e.repository);
  w.key("path");
  w.string(e.path);
  w.key("role");
  write_evidence_role(w, e.role);
  w.end_object();
}

}  // namespace quor_cli::release
