#include "physical_local_runner/multi_net_obstacle_route_verification.hpp"

#include "physical_local_runner/detail/claim_checks.hpp"
#include "physical_local_runner/detail/multi_net_verification.hpp"
#include "physical_local_runner/detail/rederived_document.hpp"

namespace quor_physical_local_runner {

namespace {

using Error = PhysicalTwoPinObstacleRouteError;
using Claim = PhysicalMultiNetObstacleRouteClaimedOutcomeV0;
using Used = PhysicalMultiNetObstacleRouteUsedUnitEdgeV0;
namespace mn = multi_net;

bool same_used_edge(const Used& a, const Used& b) { return a == b; }

// A mismatch at position k of two used-edge lists.
mn::Mismatch used_edge_mismatch(std::string_view reason, const std::vector<Used>& claimed,
                                const std::vector<Used>& expected) {
  const std::size_t k = mn::first_different_index(claimed, expected, same_used_edge);
  mn::Mismatch m = mn::for_net(reason, k < claimed.size() ? claimed[k].net_id : expected[k].net_id);
  m.path_index = std::nullopt;
  if (k < expected.size()) m.expected_unit_edge = UnitEdge{expected[k].start, expected[k].end};
  if (k < claimed.size()) m.actual_unit_edge = UnitEdge{claimed[k].start, claimed[k].end};
  return m;
}

mn::Check verify_success_structure(const Claim& claim, const PhysicalMultiNetObstacleRouteV0& route) {
  if (auto m = mn::check_route_order_and_coverage(claim.routes, route.normalized_nets)) return *m;
  const UnitEdgeSet fixed = UnitEdgeSet::from_sorted(route.normalized_fixed_blocked_unit_edges);
  const mn::Capacities capacity_one;
  const mn::WalkContext ctx{route.requested_input.grid_bounds, fixed, capacity_one,
                            mn::CapacityReport::CapacityOneConflict};
  mn::OccupancyMap committed;
  for (std::size_t i = 0; i < claim.routes.size(); ++i) {
    const auto& r = claim.routes[i];
    // Coverage put the normalised net of this id at the same position.
    const auto& net = route.normalized_nets[i];
    if (net.net_id != r.net_id) return std::unexpected(Error::NonCanonicalMaterialization);
    auto walked = mn::walk_route(r.net_id, r.source, r.sink, r.path_points, net.source, net.sink, committed, ctx);
    if (!walked) return std::unexpected(walked.error());
    if (*walked) return *walked;
    if (r.manhattan_length_dbu != r.path_points.size() - 1) {
      return mn::for_net("route_manhattan_length_mismatch", r.net_id);
    }
    if (r.path_sha256 != mn::path_sha256(r.path_points)) return mn::for_net("route_path_sha256_mismatch", r.net_id);
  }
  if (!mn::normalized_edges_strictly_increasing(claim.used_unit_edges)) return mn::named("used_edges_not_sorted_unique");
  std::vector<Used> expected;
  expected.reserve(committed.size());
  for (const auto& [edge, load] : committed) expected.push_back({edge.start, edge.end, load.net_id});
  if (claim.used_unit_edges != expected) {
    return used_edge_mismatch("used_edge_coverage_mismatch", claim.used_unit_edges, expected);
  }
  return std::nullopt;
}

// Routes and used edges against the canonical outcome.
std::optional<mn::Mismatch> compare_canonical(const Claim& claim, const Claim& canonical) {
  if (auto m = mn::compare_canonical_routes(claim.routes, claim.routes.size(), canonical.routes)) return m;
  if (claim.used_unit_edges != canonical.used_unit_edges) {
    return used_edge_mismatch("canonical_used_edge_mismatch", claim.used_unit_edges, canonical.used_unit_edges);
  }
  return std::nullopt;
}

mn::Check verify_claim(const Claim& claim, const Claim& canonical, const PhysicalMultiNetObstacleRouteV0& route) {
  if (claim.routing_succeeded) {
    if (claim.first_unroutable_net_id) {
      return mn::for_net("success_claim_has_unroutable_net", claim.first_unroutable_net_id);
    }
    if (claim.provisional_route_count_before_failure != claim.routes.size()) {
      return mn::named("success_provisional_route_count_mismatch");
    }
    if (claim.provisional_used_unit_edge_count_before_failure != claim.used_unit_edges.size()) {
      return mn::named("success_provisional_used_edge_count_mismatch");
    }
    auto structure = verify_success_structure(claim, route);
    if (!structure || *structure) return structure;
    if (!canonical.routing_succeeded) return mn::named("claimed_routing_status_mismatch");
    if (canonical.first_unroutable_net_id) return mn::named("first_unroutable_net_mismatch");
    if (claim.provisional_route_count_before_failure != canonical.provisional_route_count_before_failure) {
      return mn::named("provisional_route_count_mismatch");
    }
    if (claim.provisional_used_unit_edge_count_before_failure !=
        canonical.provisional_used_unit_edge_count_before_failure) {
      return mn::named("provisional_used_edge_count_mismatch");
    }
    return compare_canonical(claim, canonical);
  }
  if (!claim.first_unroutable_net_id) return mn::named("failure_claim_missing_unroutable_net");
  if (!claim.routes.empty()) return mn::for_net("atomic_failure_contains_routes", claim.routes.front().net_id);
  if (!claim.used_unit_edges.empty()) {
    const Used& e = claim.used_unit_edges.front();
    mn::Mismatch m = mn::for_net("atomic_failure_contains_used_edges", e.net_id);
    m.actual_unit_edge = UnitEdge{e.start, e.end};
    return m;
  }
  const std::optional<std::string>& net = claim.first_unroutable_net_id;
  if (canonical.routing_succeeded) return mn::for_net("claimed_routing_status_mismatch", net);
  if (canonical.first_unroutable_net_id != net) return mn::for_net("first_unroutable_net_mismatch", net);
  if (claim.provisional_route_count_before_failure != canonical.provisional_route_count_before_failure) {
    return mn::for_net("provisional_route_count_mismatch", net);
  }
  if (claim.provisional_used_unit_edge_count_before_failure !=
      canonical.provisional_used_unit_edge_count_before_failure) {
    return mn::for_net("provisional_used_edge_count_mismatch", net);
  }
  return compare_canonical(claim, canonical);
}

PhysicalMultiNetObstacleRouteFirstMismatchV0 to_record(mn::Mismatch m) {
  return {mn::reason_named<PhysicalMultiNetObstacleRouteMismatchReasonV0>(m.reason),
          std::move(m.net_id),
          m.path_index,
          m.expected_point,
          m.actual_point,
          m.expected_unit_edge,
          m.actual_unit_edge};
}

}  // namespace

PhysicalMultiNetObstacleRouteClaimedOutcomeV0 claimed_outcome_from_result(const PhysicalMultiNetObstacleRouteV0& doc) {
  return {doc.routing_succeeded,
          doc.routes,
          doc.used_unit_edges,
          doc.first_unroutable_net_id,
          doc.provisional_route_count_before_failure,
          doc.provisional_used_unit_edge_count_before_failure};
}

std::expected<PhysicalMultiNetObstacleRouteVerificationV0, PhysicalTwoPinObstacleRouteError>
PhysicalMultiNetObstacleRouteVerificationV0::derive(PhysicalMultiNetObstacleRouteVerificationInputV0 input) {
  const Claim& claim = input.claimed_outcome;
  if (claim.routes.size() > mn::kNetLimit || claim.used_unit_edges.size() > mn::kTrackedUnitEdgeLimit) {
    return std::unexpected(Error::LimitExceeded);
  }
  if (auto ok = mn::check_claimed_paths(claim.routes); !ok) return std::unexpected(ok.error());

  const mn::VerifierNames names{
      kMultiNetObstacleRouteVerificationSchema,
      "exact_sequential_capacity_one_route_rematerialization",
      "local_bounded_multi_net_obstacle_route_verification",
      kObstacleRouteNodeVisitLimit,
      kObstacleRouteEdgeVisitLimit
  };
  auto doc = mn::rematerialized_verification<PhysicalMultiNetObstacleRouteVerificationV0, PhysicalMultiNetObstacleRouteV0>(
      std::move(input), names, [](const auto& c, const auto& k, const auto& r) { return verify_claim(c, k, r); },
      [](auto m) { return to_record(std::move(m)); });
  return doc;
}

std::expected<void, PhysicalTwoPinObstacleRouteError> PhysicalMultiNetObstacleRouteVerificationV0::validate() const {
  return detail::validate_by_rederivation(*this);
}

std::expected<std::string, PhysicalTwoPinObstacleRouteError>
PhysicalMultiNetObstacleRouteVerificationV0::canonical_json_bytes() const {
  return detail::validated_compact_bytes(*this);
}

std::expected<HandlerDocument, HandlerFailure> run_multi_net_obstacle_route_verify_cli(quor_base::ByteView input) {
  auto request = read_handler_input<PhysicalMultiNetObstacleRouteVerificationInputV0>(input);
  if (!request) return std::unexpected(request.error());
  auto doc = PhysicalMultiNetObstacleRouteVerificationV0::derive(std::move(*request));
  if (!doc) return std::unexpected(handler_failure(doc.error()));
  auto bytes = doc->canonical_json_bytes();
  if (!bytes) return std::unexpected(handler_failure(bytes.error()));
  return HandlerDocument{std::move(*bytes), doc->verified};
}

}  // namespace quor_physical_local_runner
