#pragma once
// What every multi-net route verification document shares: the identities of
// its request, of the claimed outcome and of the canonical one re-derived
// from the original input, the verification identity, the first mismatch,
// the verdict, and the canonical route's limits and search effort. A
// verifier checks its claim's bounds before, and sets what only its own
// document has after.
#include <cstdint>
#include <expected>
#include <string_view>
#include <utility>

#include "base/json/json.hpp"
#include "physical_local_runner/detail/claim_checks.hpp"
#include "physical_local_runner/detail/multi_net.hpp"

namespace quor_physical_local_runner::multi_net {

struct VerifierNames {
  std::string_view schema;
  std::string_view verifier_id;
  std::string_view verification_scope;
  std::uint64_t per_net_node_visit_limit = 0;
  std::uint64_t per_net_edge_inspection_limit = 0;
};

// `verify_claim(claim, canonical, route)` gives the first mismatch or none;
// `to_record` turns it into the document's record. The claimed outcome of a
// route comes from its `claimed_outcome_from_result`.
template <class Doc, class Route, class Input, class VerifyClaim, class ToRecord>
[[nodiscard]] std::expected<Doc, Error> rematerialized_verification(Input input, const VerifierNames& names,
                                                                    VerifyClaim verify_claim, ToRecord to_record) {
  Doc doc;
  doc.requested_input_sha256 = quor_json::content_sha256(input);
  auto route = Route::derive(input.original_input);
  if (!route) return std::unexpected(route.error());
  const auto canonical = claimed_outcome_from_result(*route);
  doc.claimed_outcome_sha256 = quor_json::content_sha256(input.claimed_outcome);
  doc.canonical_outcome_sha256 = quor_json::content_sha256(canonical);
  doc.original_semantic_request_sha256 = route->semantic_request_sha256;
  doc.verification_identity_sha256 =
      verification_identity_sha256(doc.original_semantic_request_sha256, doc.claimed_outcome_sha256);
  auto mismatch = verify_claim(input.claimed_outcome, canonical, *route);
  if (!mismatch) return std::unexpected(mismatch.error());
  if (*mismatch) doc.first_mismatch = to_record(std::move(**mismatch));

  doc.schema = names.schema;
  doc.verifier_id = names.verifier_id;
  doc.verifier_version = "0";
  doc.neighbor_order = kNeighborOrder;
  if constexpr (requires { doc.objective_order; }) {
    doc.objective_order = route->objective_order;
    doc.canonical_tie_policy = route->canonical_tie_policy;
  }
  doc.verification_scope = names.verification_scope;
  doc.verification_performed = true;
  doc.route_rematerialization_performed = true;
  doc.routing_execution_performed = false;
  doc.verified = !doc.first_mismatch.has_value();
  doc.canonical_routing_succeeded = route->routing_succeeded;
  doc.canonical_first_unroutable_net_id = route->first_unroutable_net_id;
  doc.net_limit = kNetLimit;
  doc.fixed_blocked_unit_edge_limit = kTrackedUnitEdgeLimit;
  doc.committed_unit_edge_limit = kTrackedUnitEdgeLimit;
  doc.per_net_node_visit_limit = names.per_net_node_visit_limit;
  doc.per_net_edge_inspection_limit = names.per_net_edge_inspection_limit;
  doc.aggregate_node_visit_limit = kAggregateNodeVisitLimit;
  doc.aggregate_edge_inspection_limit = kAggregateEdgeInspectionLimit;
  doc.aggregate_node_visit_count = route->aggregate_node_visit_count;
  doc.aggregate_edge_inspection_count = route->aggregate_edge_inspection_count;
  if constexpr (requires { doc.aggregate_expanded_state_count; }) {
    doc.per_net_expanded_state_limit = route->per_net_expanded_state_limit;
    doc.per_net_expanded_inspection_limit = route->per_net_expanded_inspection_limit;
    doc.aggregate_expanded_state_limit = kAggregateExpandedStateLimit;
    doc.aggregate_expanded_inspection_limit = kAggregateExpandedInspectionLimit;
    doc.aggregate_expanded_state_count = route->aggregate_expanded_state_count;
    doc.aggregate_expanded_inspection_count = route->aggregate_expanded_inspection_count;
  }
  doc.requested_input = std::move(input);
  doc.authority = {};
  return doc;
}

}  // namespace quor_physical_local_runner::multi_net
