#pragma once
// The committed identity of a succeeded route evidence closure: the closure
// document's digest and URI and the three route digests it closes over,
// kept in a namespace of their own with the same publication and reading
// rules as the implementation identities. Every failure to read the closure
// set back counts as an invalid record.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/json.hpp"
#include "engine_contracts/job.hpp"
#include "engine_contracts/result.hpp"
#include "physical_local_runner/committed_identity/record_store.hpp"

namespace quor_physical_local_runner::committed_identity {

inline constexpr std::string_view kClosureIdentitySchema =
    "tessavirn.physical.local-route-evidence-closure-committed-identity.v0";
inline constexpr std::string_view kClosureIdentityEntrySchema =
    "tessavirn.physical.local-route-evidence-closure-committed-identity-entry.v0";
inline constexpr std::string_view kClosureIdentityListSchema =
    "tessavirn.physical.local-route-evidence-closure-committed-identity-list.v0";
inline constexpr std::string_view kClosureIdentityKeySchema =
    "tessavirn.physical.local-route-evidence-closure-committed-identity-key.v0";
inline constexpr std::string_view kClosureFileName = "physical-synthetic-route-evidence-closure.json";
// What a closure entry read from standard input may weigh.
inline constexpr std::uint64_t kClosureEntryInputLimit = 16384;

struct PhysicalRouteEvidenceClosureCommittedIdentityV0 {
  std::string schema;
  std::string job_sha256;
  std::string set_sha256;
  std::string closure_sha256;
  std::string closure_uri;
  std::string route_demand_track_graph_sha256;
  std::string route_tree_sha256;
  std::string route_resource_accounting_sha256;
  bool operator==(const PhysicalRouteEvidenceClosureCommittedIdentityV0&) const = default;
};

struct PhysicalRouteEvidenceClosureCommittedIdentityEntryV0 {
  std::string schema;
  std::string identity_key_sha256;
  std::string record_sha256;
  PhysicalRouteEvidenceClosureCommittedIdentityV0 identity;
  bool operator==(const PhysicalRouteEvidenceClosureCommittedIdentityEntryV0&) const = default;
};

struct PhysicalRouteEvidenceClosureCommittedIdentityListV0 {
  std::string schema;
  std::vector<PhysicalRouteEvidenceClosureCommittedIdentityEntryV0> identities;
  bool operator==(const PhysicalRouteEvidenceClosureCommittedIdentityListV0&) const = default;
};

// What an identity takes from a verified readback of a closure output set:
// the two identities, the digest the set's manifest records for the closure
// document, and three digests from the decoded closure.
struct RouteEvidenceClosureReadbackFacts {
  std::string job_sha256;
  std::string set_sha256;
  std::string closure_file_sha256;
  std::string route_demand_track_graph_sha256;
  std::string route_tree_sha256;
  std::string route_resource_accounting_sha256;
};

// The closure output-set readback below a pinned root: the facts, or
// nothing when any of its checks fails. Null when this build has none.
using RouteEvidenceClosureReadback = std::optional<RouteEvidenceClosureReadbackFacts> (*)(int root,
                                                                                          std::string_view job_sha256,
                                                                                          std::string_view set_sha256);
// The readback this build carries.
[[nodiscard]] RouteEvidenceClosureReadback route_evidence_closure_readback();

[[nodiscard]] PhysicalRouteEvidenceClosureCommittedIdentityV0 closure_identity_from_readback(
    const RouteEvidenceClosureReadbackFacts& readback);
[[nodiscard]] std::string route_evidence_closure_identity_key(
    const PhysicalRouteEvidenceClosureCommittedIdentityV0& identity);
[[nodiscard]] IdentityResult<void> validate_route_evidence_closure_identity_shape(
    const PhysicalRouteEvidenceClosureCommittedIdentityV0& identity);

[[nodiscard]] IdentityResult<PhysicalRouteEvidenceClosureCommittedIdentityEntryV0>
publish_route_evidence_closure_identity(int root, PhysicalRouteEvidenceClosureCommittedIdentityV0 identity);

[[nodiscard]] IdentityResult<PhysicalRouteEvidenceClosureCommittedIdentityEntryV0>
commit_succeeded_route_evidence_closure_identity(int root, const quor_engine_contracts::EngineJobV1& job,
                                                 const quor_engine_contracts::EngineResultV1& result,
                                                 RouteEvidenceClosureReadback readback =
                                                     route_evidence_closure_readback());

[[nodiscard]] IdentityResult<PhysicalRouteEvidenceClosureCommittedIdentityEntryV0>
read_route_evidence_closure_entry_by_key(int root, int namespace_dir, std::string_view key,
                                         RouteEvidenceClosureReadback readback = route_evidence_closure_readback());

// The workspace root may be given as exactly "." (the current directory).
[[nodiscard]] IdentityResult<PhysicalRouteEvidenceClosureCommittedIdentityListV0>
list_physical_route_evidence_closure_committed_identities(
    quor_base::ByteView workspace_root, RouteEvidenceClosureReadback readback = route_evidence_closure_readback());

// The committed entry that equals the given one in all four members.
[[nodiscard]] IdentityResult<PhysicalRouteEvidenceClosureCommittedIdentityEntryV0>
read_physical_route_evidence_closure_committed_identity(
    quor_base::ByteView workspace_root, const PhysicalRouteEvidenceClosureCommittedIdentityEntryV0& entry,
    RouteEvidenceClosureReadback readback = route_evidence_closure_readback());

}  // namespace quor_physical_local_runner::committed_identity

template <>
struct quor_json::Describe<
    quor_physical_local_runner::committed_identity::PhysicalRouteEvidenceClosureCommittedIdentityV0> {
  using T = quor_physical_local_runner::committed_identity::PhysicalRouteEvidenceClosureCommittedIdentityV0;
  static constexpr auto json = record<T>(
      "PhysicalRouteEvidenceClosureCommittedIdentityV0", field<&T::schema>("schema"),
      field<&T::job_sha256>("job_sha256"), field<&T::set_sha256>("set_sha256"),
      field<&T::closure_sha256>("closure_sha256"), field<&T::closure_uri>("closure_uri"),
      field<&T::route_demand_track_graph_sha256>("route_demand_track_graph_sha256"),
      field<&T::route_tree_sha256>("route_tree_sha256"),
      field<&T::route_resource_accounting_sha256>("route_resource_accounting_sha256"));
};
template <>
struct quor_json::Describe<
    quor_physical_local_runner::committed_identity::PhysicalRouteEvidenceClosureCommittedIdentityEntryV0> {
  using T = quor_physical_local_runner::committed_identity::PhysicalRouteEvidenceClosureCommittedIdentityEntryV0;
  static constexpr auto json =
      record<T>("PhysicalRouteEvidenceClosureCommittedIdentityEntryV0", field<&T::schema>("schema"),
                field<&T::identity_key_sha256>("identity_key_sha256"), field<&T::record_sha256>("record_sha256"),
                field<&T::identity>("identity"));
};
template <>
struct quor_json::Describe<
    quor_physical_local_runner::committed_identity::PhysicalRouteEvidenceClosureCommittedIdentityListV0> {
  using T = quor_physical_local_runner::committed_identity::PhysicalRouteEvidenceClosureCommittedIdentityListV0;
  static constexpr auto json = record<T>("PhysicalRouteEvidenceClosureCommittedIdentityListV0",
                                         field<&T::schema>("schema"), field<&T::identities>("identities"));
};
