#include "physical_local_runner/multi_net_edge_capacity_route_verification.hpp"

#include <map>

#include "physical_local_runner/detail/claim_checks.hpp"
#include "physical_local_runner/detail/multi_net_verification.hpp"
#include "physical_local_runner/detail/rederived_document.hpp"
#include "physical_local_runner/multi_net_uniform_capacity_route.hpp"

namespace quor_physical_local_runner {

namespace {

using Error = PhysicalTwoPinObstacleRouteError;
using Claim = PhysicalMultiNetEdgeCapacityRouteClaimedOutcomeV0;
using Occupancy = PhysicalMultiNetEdgeCapacityRouteEdgeOccupancyV0;
using Override = PhysicalMultiNetEdgeCapacityRouteEdgeCapacityOverrideV0;
using Route = PhysicalMultiNetEdgeCapacityRouteV0;
namespace mn = multi_net;

// The four fields of one side of a mismatch that describe an occupancy record.
void set_expected(mn::Mismatch& m, const Occupancy& r) {
  m.expected_unit_edge = UnitEdge{r.start, r.end};
  m.expected_capacity = r.capacity;
  m.expected_occupancy = r.occupancy;
  m.expected_utilization = mn::Ratio{r.occupancy, r.capacity};
}
void set_actual(mn::Mismatch& m, const Occupancy& r) {
  m.actual_unit_edge = UnitEdge{r.start, r.end};
  m.actual_capacity = r.capacity;
  m.actual_occupancy = r.occupancy;
  m.actual_utilization = mn::Ratio{r.occupancy, r.capacity};
}

bool same_occupancy(const Occupancy& a, const Occupancy& b) { return a == b; }

// An override at position k of the claimed list, with the canonical one at k.
mn::Mismatch override_mismatch(std::string_view reason, std::size_t k, const std::vector<Override>& claimed,
                               const std::vector<Override>& canonical, bool with_expected) {
  mn::Mismatch m = mn::named(reason);
  m.path_index = k;
  if (with_expected && k < canonical.size()) {
    m.expected_unit_edge = UnitEdge{canonical[k].start, canonical[k].end};
    m.expected_capacity = canonical[k].capacity;
  }
  if (k < claimed.size()) {
    m.actual_unit_edge = UnitEdge{claimed[k].start, claimed[k].end};
    m.actual_capacity = claimed[k].capacity;
  }
  return m;
}

std::optional<mn::Mismatch> check_overrides(const std::vector<Override>& claimed, const Route& route,
                                            const UnitEdgeSet& fixed) {
  const auto& canonical = route.normalized_edge_capacity_overrides;
  const DbuRectV0& bounds = route.requested_input.grid_bounds;
  for (std::size_t k = 0; k < claimed.size(); ++k) {
    const Override& o = claimed[k];
    auto d = step_distance(o.start, o.end);
    if (!PointLess{}(o.start, o.end) || !d || *d != 1 || !inside(bounds, o.start) || !inside(bounds, o.end)) {
      return override_mismatch("override_not_normalized_unit_edge", k, claimed, canonical, true);
    }
    if (fixed.contains(UnitEdge{o.start, o.end})) {
      return override_mismatch("override_conflicts_with_fixed_blocker", k, claimed, canonical, false);
    }
    if (o.capacity < 1 || o.capacity > kMaxEdgeCapacity) {
      return override_mismatch("override_capacity_mismatch", k, claimed, canonical, true);
    }
    if (k >= 1 && !UnitEdgeLess{}(UnitEdge{claimed[k - 1].start, claimed[k - 1].end}, UnitEdge{o.start, o.end})) {
      return override_mismatch("overrides_not_sorted_unique", k, claimed, canonical, true);
    }
  }
  if (claimed == canonical) return std::nullopt;
  const std::size_t i =
      mn::first_different_index(claimed, canonical, [](const Override& a, const Override& b) { return a == b; });
  const bool capacity_only = i < claimed.size() && i < canonical.size() && claimed[i].start == canonical[i].start &&
                             claimed[i].end == canonical[i].end;
  return override_mismatch(capacity_only ? "override_capacity_mismatch" : "canonical_overrides_mismatch", i, claimed,
                           canonical, true);
}

// Two occupancy lists at their first difference; the net id is "".
mn::Mismatch occupancy_mismatch(std::string_view reason, const std::vector<Occupancy>& claimed,
                                const std::vector<Occupancy>& expected, std::size_t i) {
  mn::Mismatch m = mn::for_net(reason, std::string());
  if (i < expected.size()) set_expected(m, expected[i]);
  if (i < claimed.size()) set_actual(m, claimed[i]);
  return m;
}

mn::Check verify_success_structure(const Claim& claim, const Route& route, const UnitEdgeSet& fixed,
                                   const mn::Capacities& capacities) {
  const mn::WalkContext ctx{route.requested_input.grid_bounds, fixed, capacities, mn::CapacityReport::EdgeExceeded};
  mn::OccupancyMap loads;
  auto routes = mn::verify_routes_structure(claim.routes, route.normalized_nets, claim.total_unit_edge_wirelength,
                                            claim.total_bend_count, ctx, loads);
  if (!routes || *routes) return routes;
  if (!mn::normalized_edges_strictly_increasing(claim.edge_occupancy)) return mn::named("occupancy_not_sorted_unique");
  std::vector<Occupancy> computed;
  computed.reserve(loads.size());
  for (const auto& [edge, load] : loads) computed.push_back({edge.start, edge.end, load.occupancy, capacities.of(edge)});
  if (claim.edge_occupancy != computed) {
    const std::size_t i = mn::first_different_index(claim.edge_occupancy, computed, same_occupancy);
    const bool capacity_only = i < claim.edge_occupancy.size() && i < computed.size() &&
                               claim.edge_occupancy[i].start == computed[i].start &&
                               claim.edge_occupancy[i].end == computed[i].end &&
                               claim.edge_occupancy[i].capacity != computed[i].capacity;
    return occupancy_mismatch(capacity_only ? "occupancy_capacity_mismatch" : "occupancy_coverage_mismatch",
                              claim.edge_occupancy, computed, i);
  }
  const auto best = mn::max_utilization_index(computed);
  const bool same = best ? (claim.max_utilization && *claim.max_utilization == computed[*best])
                         : !claim.max_utilization.has_value();
  if (!same) {
    mn::Mismatch m = mn::named("max_utilization_mismatch");
    if (best) set_expected(m, computed[*best]);
    if (claim.max_utilization) set_actual(m, *claim.max_utilization);
    return m;
  }
  return std::nullopt;
}

mn::OutcomeScalars scalars(const Claim& c) {
  const bool ok = c.routing_succeeded;
  return {c.routing_succeeded,
          c.first_unroutable_net_id,
          c.provisional_route_count_before_failure,
          c.provisional_edge_occupancy_count_before_failure,
          ok ? c.total_unit_edge_wirelength : 0,
          ok ? c.total_bend_count : 0,
          c.provisional_total_unit_edge_wirelength_before_failure,
          c.provisional_total_bend_count_before_failure};
}

mn::Check verify_claim(const Claim& claim, const Claim& canonical, const Route& route) {
  const UnitEdgeSet fixed = UnitEdgeSet::from_sorted(route.normalized_fixed_blocked_unit_edges);
  if (auto m = check_overrides(claim.normalized_edge_capacity_overrides, route, fixed)) return *m;
  if (claim.routing_succeeded) {
    if (claim.first_unroutable_net_id) {
      return mn::for_net("success_claim_has_unroutable_net", claim.first_unroutable_net_id);
    }
    if (claim.provisional_route_count_before_failure != claim.routes.size()) {
      return mn::named("success_provisional_route_count_mismatch");
    }
    if (claim.provisional_edge_occupancy_count_before_failure != claim.edge_occupancy.size()) {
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
    std::map<UnitEdge, std::uint64_t, UnitEdgeLess> overrides;
    for (const Override& o : route.normalized_edge_capacity_overrides) overrides.emplace(UnitEdge{o.start, o.end}, o.capacity);
    const mn::Capacities capacities{route.requested_input.default_edge_capacity, &overrides};
    auto structure = verify_success_structure(claim, route, fixed, capacities);
    if (!structure || *structure) return structure;
  } else {
    const std::optional<std::string>& net = claim.first_unroutable_net_id;
    if (!net) return mn::named("failure_claim_missing_unroutable_net");
    if (!claim.routes.empty()) return mn::for_net("atomic_failure_contains_routes", claim.routes.front().net_id);
    if (!claim.edge_occupancy.empty()) {
      mn::Mismatch m = mn::for_net("atomic_failure_contains_used_edges", std::string());
      m.actual_unit_edge = UnitEdge{claim.edge_occupancy.front().start, claim.edge_occupancy.front().end};
      return m;
    }
    if (claim.total_unit_edge_wirelength != 0) {
      return mn::metric("atomic_failure_has_nonzero_wirelength", net, 0, claim.total_unit_edge_wirelength);
    }
    if (claim.total_bend_count != 0) {
      return mn::metric("atomic_failure_has_nonzero_bends", net, 0, claim.total_bend_count);
    }
    if (claim.max_utilization) {
      mn::Mismatch m = mn::for_net("atomic_failure_has_max_utilization", net);
      set_actual(m, *claim.max_utilization);
      return m;
    }
  }
  if (auto m = mn::compare_canonical_scalars(scalars(claim), scalars(canonical), true)) return m;
  if (auto m = mn::compare_canonical_routes(claim.routes, claim.routes.size(), canonical.routes)) return m;
  if (claim.edge_occupancy != canonical.edge_occupancy) {
    const std::size_t i = mn::first_different_index(claim.edge_occupancy, canonical.edge_occupancy, same_occupancy);
    return occupancy_mismatch("canonical_occupancy_mismatch", claim.edge_occupancy, canonical.edge_occupancy, i);
  }
  return std::nullopt;
}

PhysicalMultiNetEdgeCapacityRouteFirstMismatchV0 to_record(mn::Mismatch m) {
  auto ratio = [](const std::optional<mn::Ratio>& r) -> std::optional<PhysicalMultiNetEdgeCapacityRouteUtilizationRatioV0> {
    if (!r) return std::nullopt;
    return PhysicalMultiNetEdgeCapacityRouteUtilizationRatioV0{r->occupancy, r->capacity};
  };
  return {mn::reason_named<PhysicalMultiNetEdgeCapacityRouteMismatchReasonV0>(m.reason),
          std::move(m.net_id),
          m.path_index,
          m.expected_point,
          m.actual_point,
          m.expected_unit_edge,
          m.actual_unit_edge,
          m.expected_capacity,
          m.actual_capacity,
          m.expected_occupancy,
          m.actual_occupancy,
          ratio(m.expected_utilization),
          ratio(m.actual_utilization),
          m.expected_metric,
          m.actual_metric};
}

}  // namespace

PhysicalMultiNetEdgeCapacityRouteClaimedOutcomeV0 claimed_outcome_from_result(const Route& doc) {
  return {doc.routing_succeeded,
          doc.normalized_edge_capacity_overrides,
          doc.routes,
          doc.edge_occupancy,
          doc.first_unroutable_net_id,
          doc.provisional_route_count_before_failure,
          doc.provisional_edge_occupancy_count_before_failure,
          doc.total_unit_edge_wirelength,
          doc.total_bend_count,
          doc.provisional_total_unit_edge_wirelength_before_failure,
          doc.provisional_total_bend_count_before_failure,
          doc.max_utilization};
}

std::expected<PhysicalMultiNetEdgeCapacityRouteVerificationV0, PhysicalTwoPinObstacleRouteError>
PhysicalMultiNetEdgeCapacityRouteVerificationV0::derive(PhysicalMultiNetEdgeCapacityRouteVerificationInputV0 input) {
  const Claim& claim = input.claimed_outcome;
  if (claim.routes.size() > mn::kNetLimit || claim.normalized_edge_capacity_overrides.size() > mn::kTrackedUnitEdgeLimit ||
      claim.edge_occupancy.size() > mn::kTrackedUnitEdgeLimit) {
    return std::unexpected(Error::LimitExceeded);
  }
  if (auto ok = mn::check_claimed_paths(claim.routes); !ok) return std::unexpected(ok.error());
  const std::uint64_t tracked = claim.normalized_edge_capacity_overrides.size() +
                                input.original_input.fixed_blocked_unit_edges.size() + claim.edge_occupancy.size();
  if (tracked > mn::kTrackedUnitEdgeLimit) return std::unexpected(Error::LimitExceeded);

  const mn::VerifierNames names{
      kMultiNetEdgeCapacityRouteVerificationSchema,
      "exact_greedy_edge_capacity_route_rematerialization",
      "local_bounded_multi_net_edge_capacity_route_verification",
      kBendAwareNodeVisitLimit,
      kBendAwareEdgeInspectionLimit
  };
  auto doc = mn::rematerialized_verification<PhysicalMultiNetEdgeCapacityRouteVerificationV0, Route>(
      std::move(input), names, [](const auto& c, const auto& k, const auto& r) { return verify_claim(c, k, r); },
      [](auto m) { return to_record(std::move(m)); });
  if (doc) doc->combined_fixed_override_tracked_unit_edge_limit = mn::kTrackedUnitEdgeLimit;
  return doc;
}

std::expected<void, PhysicalTwoPinObstacleRouteError> PhysicalMultiNetEdgeCapacityRouteVerificationV0::validate() const {
  return detail::validate_by_rederivation(*this);
}

std::expected<std::string, PhysicalTwoPinObstacleRouteError>
PhysicalMultiNetEdgeCapacityRouteVerificationV0::canonical_json_bytes() const {
  return detail::validated_compact_bytes(*this);
}

std::expected<HandlerDocument, HandlerFailure> run_multi_net_edge_capacity_route_verify_cli(quor_base::ByteView input) {
  auto request = read_handler_input<PhysicalMultiNetEdgeCapacityRouteVerificationInputV0>(input);
  if (!request) return std::unexpected(request.error());
  auto doc = PhysicalMultiNetEdgeCapacityRouteVerificationV0::derive(std::move(*request));
  if (!doc) return std::unexpected(handler_failure(doc.error()));
  auto bytes = doc->canonical_json_bytes();
  if (!bytes) return std::unexpected(handler_failure(bytes.error()));
  return HandlerDocument{std::move(*bytes), doc->verified};
}

}  // namespace quor_physical_local_runner
