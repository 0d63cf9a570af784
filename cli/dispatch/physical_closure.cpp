// Route-evidence closure identities: quor checks the runner's committed list
// itself, and reads one identity back by handing the runner the exact entry
// it selected and requiring the same entry in return.
#include "base/json/json.hpp"
#include "cli/dispatch/paths.hpp"
#include "cli/dispatch/physical_readback.hpp"
#include "cli/runner/launch.hpp"

namespace quor_cli::dispatch::physical_readback {

namespace {

constexpr std::string_view kListSchema = "tessavirn.physical.local-route-evidence-closure-committed-identity-list.v0";
constexpr std::string_view kEntrySchema =
    "tessavirn.physical.local-route-evidence-closure-committed-identity-entry.v0";
constexpr std::string_view kIdentitySchema = "tessavirn.physical.local-route-evidence-closure-committed-identity.v0";
constexpr std::string_view kClosureFile = "physical-synthetic-route-evidence-closure.json";
constexpr std::string_view kProgram = "quor-physical-runner";

constexpr std::string_view kInvalidList = "invalid Physical route-evidence closure committed identity list";
constexpr std::string_view kInvalidEntry = "invalid Physical route-evidence closure committed identity";
constexpr std::string_view kNotCanonical = "Physical route-evidence closure identity list is not canonical";
constexpr std::string_view kBadKey = "Physical route-evidence closure read requires a lowercase SHA-256 identity key";
constexpr std::string_view kUnknownKey = "Physical route-evidence closure identity key is not in the current committed list";
constexpr std::string_view kChanged = "Physical route-evidence closure identity changed during readback";

bool digest(std::string_view s) { return is_lower_hex_digits(s, 64); }

runner::LocalEngineInvocation closure_invocation(std::string_view operation, std::string_view engine_operation,
                                                 const std::string& project) {
  runner::LocalEngineInvocation inv;
  inv.domain = "physical";
  inv.operation = std::string(operation);
  inv.program = std::string(kProgram);
  inv.engine_operation = std::string(engine_operation);
  inv.arguments = {"--workspace-root", "."};
  inv.project = project;
  return inv;
}

}  // namespace

bool closure_entry_valid(const PublicPhysicalRouteEvidenceIdentityEntryV0& e) {
  const auto& i = e.identity;
  return e.schema == kEntrySchema && digest(e.identity_key_sha256) && digest(e.record_sha256) &&
         i.schema == kIdentitySchema && digest(i.job_sha256) && digest(i.set_sha256) && digest(i.closure_sha256) &&
         digest(i.route_demand_track_graph_sha256) && digest(i.route_tree_sha256) &&
         digest(i.route_resource_accounting_sha256) &&
         i.closure_uri == "workspace://outputs/" + i.job_sha256 + "/" + i.set_sha256 + "/" + std::string(kClosureFile);
}

std::expected<void, std::string> check_closure_list(const PublicPhysicalRouteEvidenceIdentityListV0& list) {
  if (list.schema != kListSchema || list.identities.size() > kClosureListMaxEntries)
    return std::unexpected(std::string(kInvalidList));
  for (const auto& e : list.identities)
    if (!closure_entry_valid(e)) return std::unexpected(std::string(kInvalidEntry));
  for (std::size_t i = 1; i < list.identities.size(); ++i)
    if (!(list.identities[i - 1].identity_key_sha256 < list.identities[i].identity_key_sha256))
      return std::unexpected(std::string(kNotCanonical));
  return {};
}

std::string closure_entry_encoding(const PublicPhysicalRouteEvidenceIdentityEntryV0& entry) {
  return quor_json::to_compact(entry);
}

std::expected<PublicPhysicalRouteEvidenceIdentityListV0, std::string> read_closure_list(std::string_view bytes) {
  auto r = quor_json::read<PublicPhysicalRouteEvidenceIdentityListV0>(bytes);
  if (!r) return std::unexpected(r.error().describe());
  return std::move(*r);
}

std::expected<PublicPhysicalRouteEvidenceIdentityEntryV0, std::string> read_closure_entry(std::string_view bytes) {
  auto r = quor_json::read<PublicPhysicalRouteEvidenceIdentityEntryV0>(bytes);
  if (!r) return std::unexpected(r.error().describe());
  return std::move(*r);
}

Outcome run_route_evidence_closure(const Context& ctx, const std::string& project,
                                   const std::optional<std::string>& identity_key) {
  auto listed = runner::run_packaged_local_engine(
      closure_invocation("route-evidence-closure-list", "route-evidence-closure-committed-identities", project),
      runner::LocalEngineIo{runner::LocalEngineIo::Inherit{}}, false, false);
  if (listed.exit_code() != 0) return report(ctx, listed);
  auto list = read_closure_list(listed.stdout_bytes());
  if (!list) return fail(std::move(list).error());
  if (auto ok = check_closure_list(*list); !ok) return fail(std::move(ok).error());
  if (!identity_key) return report(ctx, listed);

  if (!digest(*identity_key)) return fail(std::string(kBadKey));
  const PublicPhysicalRouteEvidenceIdentityEntryV0* selected = nullptr;
  for (const auto& e : list->identities)
    if (e.identity_key_sha256 == *identity_key) selected = &e;
  if (selected == nullptr) return fail(std::string(kUnknownKey));

  auto read = runner::run_packaged_local_engine(
      closure_invocation("route-evidence-closure-read", "route-evidence-closure-committed-identity", project),
      runner::LocalEngineIo{runner::LocalEngineIo::Request{closure_entry_encoding(*selected)}}, false, false);
  if (read.exit_code() != 0) return report(ctx, read);
  auto returned = read_closure_entry(read.stdout_bytes());
  if (!returned) return fail(std::move(returned).error());
  if (!closure_entry_valid(*returned)) return fail(std::string(kInvalidEntry));
  if (!(*returned == *selected)) return fail(std::string(kChanged));
  return report(ctx, read);
}

}  // namespace quor_cli::dispatch::physical_readback
