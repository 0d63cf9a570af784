#include "physical_local_runner/multi_net_obstacle_route_bend_aware_verification.hpp"

#include "physical_local_runner/detail/claim_checks.hpp"
#include "physical_local_runner/detail/multi_net_verification.hpp"
#include "physical_local_runner/detail/rederived_document.hpp"

namespace quor_physical_local_runner {

namespace {

using Error = PhysicalTwoPinObstacleRouteError;
using Claim = PhysicalMultiNetObstacleRouteBendAwareClaimedOutcomeV0;
using Used = PhysicalMultiNetObstacleRouteBendAwareUsedUnitEdgeV0;
using Route = PhysicalMultiNetObstacleRouteBendAwareV0;
namespace mn = multi_net;

mn::Mismatch used_edge_mismatch(std::string_view reason, const std::vector<Used>& claimed,
                                const std::vector<Used>& expected) {
  const std::size_t k =
      mn::first_different_index(claimed, expected, [](const Used& a, const Used& b) { return a == b; });
  mn::Mismatch m = mn::for_net(reason, k < claimed.size() ? claimed[k].net_id : expected[k].net_id);
  if (k < expected.size()) m.expected_unit_edge = UnitEdge{expected[k].start, expected[k].end};
  if (k < claimed.size()) m.actual_unit_edge = UnitEdge{claimed[k].start, claimed[k].end};
  return m;
}

mn::Check verify_success_structure(const Claim& claim, const Route& route) {
  const UnitEdgeSet fixed = UnitEdgeSet::from_sorted(route.normalized_fixed_blocked_unit_edges);
  const mn::Capacities capacity_one;
  const mn::WalkContext ctx{route.requested_input.grid_bounds, fixed, capacity_one,
                            mn::CapacityReport::CapacityOneConflict};
  mn::OccupancyMap used;
  auto routes = mn::verify_routes_structure(claim.routes, route.normalized_nets, claim.total_unit_edge_wirelength,
                                            claim.total_bend_count, ctx, used);
  if (!routes || *routes) return routes;
  if (claim.used_unit_edges.size() >= 2 && !mn::normalized_edges_strictly_increasing(claim.used_unit_edges)) {
    return mn::named("used_edges_not_sorted_unique");
  }
  std::vector<Used> derived;
  derived.reserve(used.size());
  for (const auto& [edge, load] : used) derived.push_back({edge.start, edge.end, load.net_id});
  if (claim.used_unit_edges != derived) {
    return used_edge_mismatch("used_edge_coverage_mismatch", claim.used_unit_edges, derived);
  }
  return std::nullopt;
}

mn::OutcomeScalars scalars(const Claim& c) {
  const bool ok = c.routing_succeeded;
  return {c.routing_succeeded,
          c.first_unroutable_net_id,
          c.provisional_route_count_before_failure,
          c.provisional_used_unit_edge_count_before_failure,
          ok ? c.total_unit_edge_wirelength : 0,
          ok ? c.total_bend_count : 0,
          c.provisional_total_unit_edge_wirelength_before_failure,
          c.provisional_total_bend_count_before_failure};
}

mn::Check verify_claim(const Claim& claim, const Claim& canonical, const Route& route) {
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
    if (claim.provisional_total_unit_edge_wirelength_before_failure != claim.total_unit_edge_wirelength) {
      return mn::metric("success_provisional_wirelength_mismatch", std::nullopt, claim.total_unit_edge_wirelength,
                        claim.provisional_total_unit_edge_wirelength_before_failure);
    }
    if (claim.provisional_total_bend_count_before_failure != claim.total_bend_count) {
      return mn::metric("success_provisional_bend_count_mismatch", std::nullopt, claim.total_bend_count,
                        claim.provisional_total_bend_count_before_failure);
    }
    auto structure = verify_success_structure(claim, route);
    if (!structure || *structure) return structure;
  } else {
    const std::optional<std::string>& net = claim.first_unroutable_net_id;
    if (!net) return mn::named("failure_claim_missing_unroutable_net");
    if (!claim.routes.empty()) return mn::for_net("atomic_failure_contains_routes", claim.routes.front().net_id);
    if (!claim.used_unit_edges.empty()) {
      const Used& e = claim.used_unit_edges.front();
      mn::Mismatch m = mn::for_net("atomic_failure_contains_used_edges", e.net_id);
      m.actual_unit_edge = UnitEdge{e.start, e.end};
      return m;
    }
    if (claim.total_unit_edge_wirelength != 0) {
      return mn::metric("atomic_failure_has_nonzero_wirelength", net, 0, claim.total_unit_edge_wirelength);
    }
    if (claim.total_bend_count != 0) {
      return mn::metric("atomic_failure_has_nonzero_bends", net, 0, claim.total_bend_count);
    }
  }
  if (auto m = mn::compare_canonical_scalars(scalars(claim), scalars(canonical), true)) return m;
  if (auto m = mn::compare_canonical_routes(claim.routes, claim.routes.size(), canonical.routes)) return m;
  if (claim.used_unit_edges != canonical.used_unit_edges) {
    return used_edge_mismatch("canonical_used_edge_mismatch", claim.used_unit_edges, canonical.used_unit_edges);
  }
  return std::nullopt;
}

PhysicalMultiNetObstacleRouteBendAwareFirstMismatchV0 to_record(mn::Mismatch m) {
  return {mn::reason_named<PhysicalMultiNetObstacleRouteBendAwareMismatchReasonV0>(m.reason),
          std::move(m.net_id),
          m.path_index,
          m.expected_point,
          m.actual_point,
          m.expected_unit_edge,
          m.actual_unit_edge,
          m.expected_metric,
          m.actual_metric};
}

}  // namespace

PhysicalMultiNetObstacleRouteBendAwareClaimedOutcomeV0 claimed_outcome_from_result(const Route& doc) {
  return {doc.routing_succeeded,
          doc.routes,
          doc.used_unit_edges,
          doc.first_unroutable_net_id,
          doc.provisional_route_count_before_failure,
          doc.provisional_used_unit_edge_count_before_failure,
          doc.total_unit_edge_wirelength,
          doc.total_bend_count,
          doc.provisional_total_unit_edge_wirelength_before_failure,
          doc.provisional_total_bend_count_before_failure};
}

std::expected<PhysicalMultiNetObstacleRouteBendAwareVerificationV0, PhysicalTwoPinObstacleRouteError>
PhysicalMultiNetObstacleRouteBendAwareVerificationV0::derive(
    PhysicalMultiNetObstacleRouteBendAwareVerificationInputV0 input) {
  const Claim& claim = input.claimed_outcome;
  if (claim.routes.size() > mn::kNetLimit || claim.used_unit_edges.size() > mn::kTrackedUnitEdgeLimit) {
    return std::unexpected(Error::LimitExceeded);
  }
  if (auto ok = mn::check_claimed_paths(claim.routes); !ok) return std::unexpected(ok.error());

  const mn::VerifierNames names{
      kMultiNetObstacleRouteBendAwareVerificationSchema,
      "exact_greedy_capacity_one_bend_aware_route_rematerialization",
      "local_bounded_multi_net_bend_aware_obstacle_route_verification",
      kBendAwareNodeVisitLimit,
      kBendAwareEdgeInspectionLimit
  };
  auto doc = mn::rematerialized_verification<PhysicalMultiNetObstacleRouteBendAwareVerificationV0, Route>(
      std::move(input), names, [](const auto& c, const auto& k, const auto& r) { return verify_claim(c, k, r); },
      [](auto m) { return to_record(std::move(m)); });
  return doc;
}

std::expected<void, PhysicalTwoPinObstacleRouteError> PhysicalMultiNetObstacleRouteBendAwareVerificationV0::validate()
    const {
  return detail::validate_by_rederivation(*this);
}

std::expected<std::string, PhysicalTwoPinObstacleRouteError>
PhysicalMultiNetObstacleRouteBendAwareVerificationV0::canonical_json_bytes() const {
  return detail::validated_compact_bytes(*this);
}

std::expected<HandlerDocument, HandlerFailure> run_multi_net_obstacle_route_bend_aware_verify_cli(
    quor_base::ByteView input) {
  auto request = read_handler_input<PhysicalMultiNetObstacleRouteBendAwareVerificationInputV0>(input);
  if (!request) return std::unexpected(request.error());
  auto doc = PhysicalMultiNetObstacleRouteBendAwareVerificationV0::derive(std::move(*request));
  if (!doc) return std::unexpected(handler_failure(doc.error()));
  auto bytes = doc->canonical_json_bytes();
  if (!bytes) return std::unexpected(handler_failure(bytes.error()));
  return HandlerDocument{std::move(*bytes), doc->verified};
}

}  // namespace quor_physical_local_runner
