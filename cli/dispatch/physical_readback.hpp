#pragma once
// The read-only physical commands whose runner answers quor re-validates
// before it shows them.
#include <optional>
#include <string>
#include <vector>

#include "base/json/json.hpp"
#include "cli/dispatch/engine_run.hpp"

namespace quor_cli::dispatch::physical_readback {

// Mirror records of the runner's committed route-evidence closure identities.
struct PublicPhysicalRouteEvidenceIdentityV0 {
  std::string schema, job_sha256, set_sha256, closure_sha256, closure_uri, route_demand_track_graph_sha256,
      route_tree_sha256, route_resource_accounting_sha256;
  friend bool operator==(const PublicPhysicalRouteEvidenceIdentityV0&,
                         const PublicPhysicalRouteEvidenceIdentityV0&) = default;
};
struct PublicPhysicalRouteEvidenceIdentityEntryV0 {
  std::string schema, identity_key_sha256, record_sha256;
  PublicPhysicalRouteEvidenceIdentityV0 identity;
  friend bool operator==(const PublicPhysicalRouteEvidenceIdentityEntryV0&,
                         const PublicPhysicalRouteEvidenceIdentityEntryV0&) = default;
};
struct PublicPhysicalRouteEvidenceIdentityListV0 {
  std::string schema;
  std::vector<PublicPhysicalRouteEvidenceIdentityEntryV0> identities;
};

inline constexpr std::size_t kClosureListMaxEntries = 256;

bool closure_entry_valid(const PublicPhysicalRouteEvidenceIdentityEntryV0& entry);
// Schema, size, every entry, then strictly ascending keys; the message of
// the first failing rule.
std::expected<void, std::string> check_closure_list(const PublicPhysicalRouteEvidenceIdentityListV0& list);
// Canonical compact bytes, members in declaration order, no line feed.
std::string closure_entry_encoding(const PublicPhysicalRouteEvidenceIdentityEntryV0& entry);
std::expected<PublicPhysicalRouteEvidenceIdentityListV0, std::string> read_closure_list(std::string_view bytes);
std::expected<PublicPhysicalRouteEvidenceIdentityEntryV0, std::string> read_closure_entry(std::string_view bytes);

// The list (no key) or list-then-read protocol in the canonical project.
Outcome run_route_evidence_closure(const Context& ctx, const std::string& canonical_project,
                                   const std::optional<std::string>& identity_key);

}  // namespace quor_cli::dispatch::physical_readback


template <>
struct quor_json::Describe<quor_cli::dispatch::physical_readback::PublicPhysicalRouteEvidenceIdentityV0> {
  using T = quor_cli::dispatch::physical_readback::PublicPhysicalRouteEvidenceIdentityV0;
  static constexpr auto json = record<T>(
      "PublicPhysicalRouteEvidenceIdentityV0", field<&T::schema>("schema"), field<&T::job_sha256>("job_sha256"),
      field<&T::set_sha256>("set_sha256"), field<&T::closure_sha256>("closure_sha256"),
      field<&T::closure_uri>("closure_uri"),
      field<&T::route_demand_track_graph_sha256>("route_demand_track_graph_sha256"),
      field<&T::route_tree_sha256>("route_tree_sha256"),
      field<&T::route_resource_accounting_sha256>("route_resource_accounting_sha256"));
};
template <>
struct quor_json::Describe<quor_cli::dispatch::physical_readback::PublicPhysicalRouteEvidenceIdentityEntryV0> {
  using T = quor_cli::dispatch::physical_readback::PublicPhysicalRouteEvidenceIdentityEntryV0;
  static constexpr auto json =
      record<T>("PublicPhysicalRouteEvidenceIdentityEntryV0", field<&T::schema>("schema"),
                field<&T::identity_key_sha256>("identity_key_sha256"), field<&T::record_sha256>("record_sha256"),
                field<&T::identity>("identity"));
};
template <>
struct quor_json::Describe<quor_cli::dispatch::physical_readback::PublicPhysicalRouteEvidenceIdentityListV0> {
  using T = quor_cli::dispatch::physical_readback::PublicPhysicalRouteEvidenceIdentityListV0;
  static constexpr auto json = record<T>("PublicPhysicalRouteEvidenceIdentityListV0", field<&T::schema>("schema"),
                                         field<&T::identities>("identities"));
};

