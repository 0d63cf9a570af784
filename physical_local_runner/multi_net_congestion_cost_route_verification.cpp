#include "physical_local_runner/multi_net_congestion_cost_route_verification.hpp"

#include <map>
#include <set>

#include "physical_local_runner/detail/claim_checks.hpp"
#include "physical_local_runner/detail/multi_net_verification.hpp"
#include "physical_local_runner/detail/rederived_document.hpp"

namespace quor_physical_local_runner {

namespace {

using Error = PhysicalMultiNetCongestionCostRouteError;
using Claim = PhysicalMultiNetCongestionCostRouteClaimedOutcomeV0;
using Mismatch = PhysicalMultiNetCongestionCostRouteFirstMismatchV0;
using Reason = PhysicalMultiNetCongestionCostRouteMismatchReasonV0;
using Occupancy = PhysicalMultiNetCongestionCostRouteEdgeOccupancyV0;
using Overflow = PhysicalMultiNetCongestionCostRouteEdgeOverflowV0;
using Override = PhysicalMultiNetCongestionCostRouteEdgeCapacityOverrideV0;
using NetResult = PhysicalMultiNetCongestionCostRouteNetResultV0;
using Route = PhysicalMultiNetCongestionCostRouteV0;
using EdgeMap = std::map<UnitEdge, std::uint64_t, UnitEdgeLess>;
namespace mn = multi_net;
namespace cc = congestion_cost;

// No mismatch, the first one, or an error that ends the verification.
using Check = std::expected<std::optional<Mismatch>, Error>;

Mismatch named(Reason r, std::optional<std::string> net_id = std::nullopt) {
  Mismatch m;
  m.reason = r;
  m.net_id = std::move(net_id);
  return m;
}
Mismatch metric(Reason r, std::optional<std::string> net_id, std::uint64_t expected, std::uint64_t actual) {
  Mismatch m = named(r, std::move(net_id));
  m.expected_metric = expected;
  m.actual_metric = actual;
  return m;
}
Mismatch at_path(Reason r, const std::string& net_id, std::uint64_t index) {
  Mismatch m = named(r, net_id);
  m.path_index = index;
  return m;
}

Mismatch occupancy_mismatch(Reason r, const Occupancy* expected, const Occupancy* actual) {
  Mismatch m = named(r);
  if (expected != nullptr) {
    m.expected_unit_edge = UnitEdge{expected->start, expected->end};
    m.expected_capacity = expected->capacity;
    m.expected_occupancy = expected->occupancy;
  }
  if (actual != nullptr) {
    m.actual_unit_edge = UnitEdge{actual->start, actual->end};
    m.actual_capacity = actual->capacity;
    m.actual_occupancy = actual->occupancy;
  }
  return m;
}

Mismatch overflow_mismatch(Reason r, const Overflow* expected, const Overflow* actual) {
  Mismatch m = named(r);
  if (expected != nullptr) {
    m.expected_unit_edge = UnitEdge{expected->start, expected->end};
    m.expected_capacity = expected->capacity;
    m.expected_occupancy = expected->occupancy;
    m.expected_overflow_units = expected->overflow_units;
  }
  if (actual != nullptr) {
    m.actual_unit_edge = UnitEdge{actual->start, actual->end};
    m.actual_capacity = actual->capacity;
    m.actual_occupancy = actual->occupancy;
    m.actual_overflow_units = actual->overflow_units;
  }
  return m;
}

template <class T>
const T* element(const std::vector<T>& v, std::size_t i) {
  return i < v.size() ? &v[i] : nullptr;
}

// A mismatch of the shared route comparison in this verifier's record.
Mismatch from_shared(mn::Mismatch m) {
  Mismatch r = named(mn::reason_named<Reason>(m.reason), std::move(m.net_id));
  r.path_index = m.path_index;
  r.expected_point = m.expected_point;
  r.actual_point = m.actual_point;
  return r;
}

// Stage A: the claimed override list on its own, then against the
// canonical normalisation.
Mismatch override_mismatch(Reason r, std::size_t k, const std::vector<Override>& claimed,
                           const std::vector<Override>& canonical, bool with_expected) {
  Mismatch m = named(r);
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

std::optional<Mismatch> check_overrides(const std::vector<Override>& claimed, const Route& route,
                                        const UnitEdgeSet& fixed) {
  const auto& canonical = route.normalized_edge_capacity_overrides;
  const DbuRectV0& bounds = route.requested_input.grid_bounds;
  for (std::size_t k = 0; k < claimed.size(); ++k) {
    const Override& o = claimed[k];
    auto d = step_distance(o.start, o.end);
    if (!PointLess{}(o.start, o.end) || !d || *d != 1 || !inside(bounds, o.start) || !inside(bounds, o.end)) {
      return override_mismatch(Reason::OverrideNotNormalizedUnitEdge, k, claimed, canonical, true);
    }
    if (fixed.contains(UnitEdge{o.start, o.end})) {
      return override_mismatch(Reason::OverrideConflictsWithFixedBlocker, k, claimed, canonical, false);
    }
    if (o.capacity < cc::kMinEdgeCapacity || o.capacity > cc::kMaxEdgeCapacity) {
      return override_mismatch(Reason::OverrideCapacityMismatch, k, claimed, canonical, true);
    }
    if (k >= 1 && !UnitEdgeLess{}(UnitEdge{claimed[k - 1].start, claimed[k - 1].end}, UnitEdge{o.start, o.end})) {
      return override_mismatch(Reason::OverridesNotSortedUnique, k, claimed, canonical, true);
    }
  }
  if (claimed == canonical) return std::nullopt;
  const std::size_t i =
      mn::first_different_index(claimed, canonical, [](const Override& a, const Override& b) { return a == b; });
  const bool capacity_only = i < claimed.size() && i < canonical.size() && claimed[i].start == canonical[i].start &&
                             claimed[i].end == canonical[i].end;
  return override_mismatch(capacity_only ? Reason::OverrideCapacityMismatch : Reason::CanonicalOverridesMismatch, i,
                           claimed, canonical, true);
}

// What the structure walk knows of the canonical input.
struct Context {
  const DbuRectV0& bounds;
  std::uint64_t default_capacity;
  const UnitEdgeSet& fixed;
  const EdgeMap& overrides;
  std::uint64_t capacity(const UnitEdge& e) const {
    auto it = overrides.find(e);
    return it == overrides.end() ? default_capacity : it->second;
  }
};

std::expected<void, Error> add_to(std::uint64_t& sum, std::uint64_t v) {
  auto r = mn::add(sum, v);
  if (!r) return std::unexpected(r.error());
  sum = *r;
  return {};
}

std::uint8_t direction_code(const DbuPointV0& p, const DbuPointV0& q) {
  if (q.x > p.x) return 0;
  if (q.y > p.y) return 1;
  if (q.x < p.x) return 2;
  return 3;
}

// One claimed route replayed step by step on top of `occupancy` (the routes
// before it), the checks of a route in their fixed order.
Check walk_route(const NetResult& r, const PhysicalMultiNetCongestionCostRouteNetV0& net, const Route& route,
                 const Context& ctx, EdgeMap& occupancy, std::uint64_t totals[3]) {
  if (!(r.source == net.source) || !(r.sink == net.sink)) {
    Mismatch m = at_path(Reason::RouteEndpointMismatch, r.net_id, 0);
    m.expected_point = net.source;
    m.actual_point = r.source;
    return m;
  }
  const auto& path = r.path_points;
  if (path.empty()) return named(Reason::RoutePathEmpty, r.net_id);
  if (!(path.front() == r.source)) {
    Mismatch m = at_path(Reason::RouteEndpointMismatch, r.net_id, 0);
    m.expected_point = r.source;
    m.actual_point = path.front();
    return m;
  }
  if (!(path.back() == r.sink)) {
    Mismatch m = at_path(Reason::RouteEndpointMismatch, r.net_id, path.size() - 1);
    m.expected_point = r.sink;
    m.actual_point = path.back();
    return m;
  }
  const std::string search_sha256 = cc::route_search_sha256(
      ctx.bounds, net, route.normalized_fixed_blocked_unit_edges, route.normalized_edge_capacity_overrides, occupancy,
      ctx.overrides, ctx.default_capacity);
  std::set<DbuPointV0, PointLess> nodes{path.front()};
  std::set<UnitEdge, UnitEdgeLess> edges;
  std::vector<std::uint8_t> codes;
  codes.reserve(path.size());
  std::uint64_t new_overflow = 0;
  for (std::size_t i = 1; i < path.size(); ++i) {
    const DbuPointV0& p = path[i - 1];
    const DbuPointV0& q = path[i];
    if (!inside(ctx.bounds, q)) {
      Mismatch m = at_path(Reason::RoutePointOutOfBounds, r.net_id, i);
      m.actual_point = q;
      return m;
    }
    const UnitEdge e = normal_edge(p, q);
    auto d = step_distance(p, q);
    if (!d || *d != 1) {
      Mismatch m = at_path(Reason::RouteStepIsNotAxisAlignedUnitEdge, r.net_id, i);
      m.actual_unit_edge = e;
      return m;
    }
    if (ctx.fixed.contains(e)) {
      Mismatch m = at_path(Reason::RouteTraversesFixedBlockedEdge, r.net_id, i);
      m.expected_unit_edge = e;
      m.actual_unit_edge = e;
      return m;
    }
    if (!edges.insert(e).second) {
      Mismatch m = at_path(Reason::RouteRepeatsUnitEdge, r.net_id, i);
      m.actual_unit_edge = e;
      return m;
    }
    if (!nodes.insert(q).second) {
      Mismatch m = at_path(Reason::RouteRepeatsNode, r.net_id, i);
      m.actual_point = q;
      return m;
    }
    codes.push_back(direction_code(p, q));
    std::uint64_t& occ = occupancy[e];
    if (occ == UINT64_MAX) return std::unexpected(Error::ArithmeticOverflow);
    if (occ >= ctx.capacity(e)) {
      if (auto ok = add_to(new_overflow, 1); !ok) return std::unexpected(ok.error());
    }
    ++occ;
  }
  if (r.new_overflow_units != new_overflow) {
    return metric(Reason::RouteNewOverflowMismatch, r.net_id, new_overflow, r.new_overflow_units);
  }
  const std::uint64_t steps = path.size() - 1;
  if (r.unit_edge_wirelength != steps) {
    return metric(Reason::RouteWirelengthMismatch, r.net_id, steps, r.unit_edge_wirelength);
  }
  std::uint64_t bends = 0;
  for (std::size_t k = 1; k < codes.size(); ++k) bends += codes[k] != codes[k - 1] ? 1 : 0;
  if (r.bend_count != bends) return metric(Reason::RouteBendCountMismatch, r.net_id, bends, r.bend_count);
  if (r.path_sha256 != canonical_sha256(std::span<const DbuPointV0>(path))) {
    return named(Reason::RoutePathSha256Mismatch, r.net_id);
  }
  if (r.canonical_tie_key_sha256 != cc::tie_key_sha256(codes)) {
    return named(Reason::RouteCanonicalTieKeySha256Mismatch, r.net_id);
  }
  if (r.route_search_sha256 != search_sha256) return named(Reason::RouteSearchSha256Mismatch, r.net_id);
  if (auto ok = add_to(totals[0], new_overflow); !ok) return std::unexpected(ok.error());
  if (auto ok = add_to(totals[1], steps); !ok) return std::unexpected(ok.error());
  if (auto ok = add_to(totals[2], bends); !ok) return std::unexpected(ok.error());
  return std::nullopt;
}

// A claimed success re-derived from its own routes and the canonical
// normalised input; the canonical routes are not consulted.
Check verify_success_structure(const Claim& claim, const Route& route, const UnitEdgeSet& fixed) {
  const auto& routes = claim.routes;
  for (std::size_t i = 1; i < routes.size(); ++i) {
    if (!(routes[i - 1].net_id < routes[i].net_id)) return named(Reason::RoutesNotSortedUnique);
  }
  const auto& nets = route.normalized_nets;
  const std::size_t p = mn::first_different_index(
      routes, nets, [](const NetResult& r, const PhysicalMultiNetCongestionCostRouteNetV0& n) { return r.net_id == n.net_id; });
  if (p < routes.size() || p < nets.size()) {
    return named(Reason::NetCoverageMismatch, p < routes.size() ? routes[p].net_id : nets[p].net_id);
  }
  EdgeMap overrides;
  for (const Override& o : route.normalized_edge_capacity_overrides) overrides.emplace(UnitEdge{o.start, o.end}, o.capacity);
  const Context ctx{route.requested_input.grid_bounds, route.requested_input.default_edge_capacity, fixed, overrides};
  EdgeMap occupancy;
  std::uint64_t totals[3] = {0, 0, 0};
  for (std::size_t i = 0; i < routes.size(); ++i) {
    // Coverage put the net of this id at the same position.
    if (nets[i].net_id != routes[i].net_id) return std::unexpected(Error::NonCanonicalMaterialization);
    auto walked = walk_route(routes[i], nets[i], route, ctx, occupancy, totals);
    if (!walked || *walked) return walked;
  }
  if (claim.total_overflow_units != totals[0]) {
    return metric(Reason::AggregateOverflowMismatch, std::nullopt, totals[0], claim.total_overflow_units);
  }
  if (claim.total_unit_edge_wirelength != totals[1]) {
    return metric(Reason::AggregateWirelengthMismatch, std::nullopt, totals[1], claim.total_unit_edge_wirelength);
  }
  if (claim.total_bend_count != totals[2]) {
    return metric(Reason::AggregateBendCountMismatch, std::nullopt, totals[2], claim.total_bend_count);
  }

  if (!mn::normalized_edges_strictly_increasing(claim.edge_occupancy)) return named(Reason::OccupancyNotSortedUnique);
  std::vector<Occupancy> expected;
  expected.reserve(occupancy.size());
  for (const auto& [e, count] : occupancy) expected.push_back({e.start, e.end, count, ctx.capacity(e)});
  if (claim.edge_occupancy != expected) {
    const auto& c = claim.edge_occupancy;
    const std::size_t i = mn::first_different_index(c, expected, [](const Occupancy& a, const Occupancy& b) { return a == b; });
    Reason reason = Reason::OccupancyCoverageMismatch;
    if (i < expected.size() && i < c.size() && c[i].start == expected[i].start && c[i].end == expected[i].end) {
      reason = c[i].capacity != expected[i].capacity ? Reason::OccupancyCapacityMismatch : Reason::OccupancyValueMismatch;
    }
    return occupancy_mismatch(reason, element(expected, i), element(c, i));
  }

  if (!mn::normalized_edges_strictly_increasing(claim.edge_overflow)) return named(Reason::OverflowNotSortedUnique);
  const std::vector<Overflow> expected_overflow = cc::overflow_of(expected);
  if (claim.edge_overflow != expected_overflow) {
    const auto& c = claim.edge_overflow;
    const auto& x = expected_overflow;
    const std::size_t i = mn::first_different_index(c, x, [](const Overflow& a, const Overflow& b) { return a == b; });
    Reason reason = Reason::OverflowCoverageMismatch;
    if (i < x.size() && i < c.size() && c[i].start == x[i].start && c[i].end == x[i].end) {
      reason = c[i].capacity != x[i].capacity     ? Reason::OverflowCapacityMismatch
               : c[i].occupancy != x[i].occupancy ? Reason::OverflowOccupancyMismatch
                                                  : Reason::OverflowValueMismatch;
    }
    return overflow_mismatch(reason, element(x, i), element(c, i));
  }

  std::uint64_t overflowing = 0;
  const Overflow* max = nullptr;
  for (const Overflow& o : expected_overflow) {
    if (o.overflow_units > 0) ++overflowing;
    if (o.overflow_units > 0 && (max == nullptr || o.overflow_units > max->overflow_units)) max = &o;
  }
  if (claim.overflowing_edge_count != overflowing) {
    return metric(Reason::OverflowingEdgeCountMismatch, std::nullopt, overflowing, claim.overflowing_edge_count);
  }
  const std::uint64_t max_units = max == nullptr ? 0 : max->overflow_units;
  if (claim.max_overflow_units != max_units) {
    return metric(Reason::MaxOverflowMismatch, std::nullopt, max_units, claim.max_overflow_units);
  }
  const std::optional<UnitEdge> max_edge =
      max == nullptr ? std::nullopt : std::optional<UnitEdge>(UnitEdge{max->start, max->end});
  if (claim.max_overflow_unit_edge != max_edge) {
    Mismatch m = named(Reason::MaxOverflowEdgeMismatch);
    m.expected_unit_edge = max_edge;
    m.actual_unit_edge = claim.max_overflow_unit_edge;
    return m;
  }
  return std::nullopt;
}

// Stage B for a claim of success.
Check success_consistency(const Claim& claim, const Route& route, const UnitEdgeSet& fixed) {
  if (claim.first_unroutable_net_id) return named(Reason::SuccessClaimHasUnroutableNet, claim.first_unroutable_net_id);
  if (claim.provisional_route_count_before_failure != claim.routes.size()) {
    return named(Reason::SuccessProvisionalRouteCountMismatch);
  }
  if (claim.provisional_edge_occupancy_count_before_failure != claim.edge_occupancy.size()) {
    return named(Reason::SuccessProvisionalOccupancyCountMismatch);
  }
  if (claim.total_overflow_units != claim.provisional_total_overflow_units_before_failure) {
    return metric(Reason::SuccessProvisionalOverflowMismatch, std::nullopt, claim.total_overflow_units,
                  claim.provisional_total_overflow_units_before_failure);
  }
  if (claim.total_unit_edge_wirelength != claim.provisional_total_unit_edge_wirelength_before_failure) {
    return metric(Reason::SuccessProvisionalWirelengthMismatch, std::nullopt, claim.total_unit_edge_wirelength,
                  claim.provisional_total_unit_edge_wirelength_before_failure);
  }
  if (claim.total_bend_count != claim.provisional_total_bend_count_before_failure) {
    return metric(Reason::SuccessProvisionalBendCountMismatch, std::nullopt, claim.total_bend_count,
                  claim.provisional_total_bend_count_before_failure);
  }
  return verify_success_structure(claim, route, fixed);
}

// Stage B for a claim of failure: the atomic form.
std::optional<Mismatch> failure_consistency(const Claim& claim) {
  const std::optional<std::string>& net = claim.first_unroutable_net_id;
  if (!net) return named(Reason::FailureClaimMissingUnroutableNet);
  if (!claim.routes.empty()) return named(Reason::AtomicFailureContainsRoutes, claim.routes.front().net_id);
  if (!claim.edge_occupancy.empty()) {
    return occupancy_mismatch(Reason::AtomicFailureContainsOccupancy, nullptr, &claim.edge_occupancy.front());
  }
  if (!claim.edge_overflow.empty()) {
    return overflow_mismatch(Reason::AtomicFailureContainsOverflow, nullptr, &claim.edge_overflow.front());
  }
  if (claim.total_overflow_units != 0) {
    return metric(Reason::AtomicFailureHasNonzeroOverflow, net, 0, claim.total_overflow_units);
  }
  if (claim.overflowing_edge_count != 0) {
    return metric(Reason::AtomicFailureHasOverflowingEdges, net, 0, claim.overflowing_edge_count);
  }
  if (claim.max_overflow_units != 0 || claim.max_overflow_unit_edge) {
    return metric(Reason::AtomicFailureHasMaxOverflow, net, 0, claim.max_overflow_units);
  }
  if (claim.total_unit_edge_wirelength != 0) {
    return metric(Reason::AtomicFailureHasNonzeroWirelength, net, 0, claim.total_unit_edge_wirelength);
  }
  if (claim.total_bend_count != 0) return metric(Reason::AtomicFailureHasNonzeroBends, net, 0, claim.total_bend_count);
  return std::nullopt;
}

// Stage C: every claimed field against the canonical outcome.
std::optional<Mismatch> compare_canonical(const Claim& claim, const Claim& canonical) {
  const bool success = claim.routing_succeeded;
  const std::optional<std::string> net = success ? std::nullopt : claim.first_unroutable_net_id;
  if (claim.routing_succeeded != canonical.routing_succeeded) return named(Reason::ClaimedRoutingStatusMismatch, net);
  if (success ? canonical.first_unroutable_net_id.has_value()
              : canonical.first_unroutable_net_id != claim.first_unroutable_net_id) {
    return named(Reason::FirstUnroutableNetMismatch, net);
  }
  if (claim.provisional_route_count_before_failure != canonical.provisional_route_count_before_failure) {
    return named(Reason::ProvisionalRouteCountMismatch, net);
  }
  if (claim.provisional_edge_occupancy_count_before_failure !=
      canonical.provisional_edge_occupancy_count_before_failure) {
    return named(Reason::ProvisionalOccupancyCountMismatch, net);
  }
  const std::array<std::tuple<Reason, std::uint64_t Claim::*>, 8> metrics{{
      {Reason::AggregateOverflowMismatch, &Claim::total_overflow_units},
      {Reason::OverflowingEdgeCountMismatch, &Claim::overflowing_edge_count},
      {Reason::MaxOverflowMismatch, &Claim::max_overflow_units},
      {Reason::AggregateWirelengthMismatch, &Claim::total_unit_edge_wirelength},
      {Reason::AggregateBendCountMismatch, &Claim::total_bend_count},
      {Reason::ProvisionalOverflowMismatch, &Claim::provisional_total_overflow_units_before_failure},
      {Reason::ProvisionalWirelengthMismatch, &Claim::provisional_total_unit_edge_wirelength_before_failure},
      {Reason::ProvisionalBendCountMismatch, &Claim::provisional_total_bend_count_before_failure},
  }};
  for (const auto& [reason, field] : metrics) {
    if (claim.*field != canonical.*field) return metric(reason, net, canonical.*field, claim.*field);
  }
  if (claim.max_overflow_unit_edge != canonical.max_overflow_unit_edge) {
    Mismatch m = named(Reason::MaxOverflowEdgeMismatch);
    m.expected_unit_edge = canonical.max_overflow_unit_edge;
    m.actual_unit_edge = claim.max_overflow_unit_edge;
    return m;
  }
  const std::size_t route_count = success ? claim.routes.size() : 0;
  if (auto m = mn::compare_canonical_routes(claim.routes, route_count, canonical.routes)) return from_shared(*m);
  static const std::vector<Occupancy> kNone;
  const std::vector<Occupancy>& occupancy = success ? claim.edge_occupancy : kNone;
  if (occupancy != canonical.edge_occupancy) {
    const std::size_t i = mn::first_different_index(occupancy, canonical.edge_occupancy,
                                                    [](const Occupancy& a, const Occupancy& b) { return a == b; });
    return occupancy_mismatch(Reason::CanonicalOccupancyMismatch, element(canonical.edge_occupancy, i),
                              element(occupancy, i));
  }
  if (claim.edge_overflow != canonical.edge_overflow) {
    const std::size_t i = mn::first_different_index(claim.edge_overflow, canonical.edge_overflow,
                                                    [](const Overflow& a, const Overflow& b) { return a == b; });
    return overflow_mismatch(Reason::CanonicalOverflowMismatch, element(canonical.edge_overflow, i),
                             element(claim.edge_overflow, i));
  }
  return std::nullopt;
}

Check verify_claim(const Claim& claim, const Claim& canonical, const Route& route) {
  const UnitEdgeSet fixed = UnitEdgeSet::from_sorted(route.normalized_fixed_blocked_unit_edges);
  if (auto m = check_overrides(claim.normalized_edge_capacity_overrides, route, fixed)) return m;
  if (claim.routing_succeeded) {
    auto structure = success_consistency(claim, route, fixed);
    if (!structure || *structure) return structure;
  } else if (auto m = failure_consistency(claim)) {
    return m;
  }
  return compare_canonical(claim, canonical);
}

// The claim's size, bounded before anything is hashed or routed.
std::expected<void, Error> bound_claim(const PhysicalMultiNetCongestionCostRouteVerificationInputV0& input) {
  const Claim& claim = input.claimed_outcome;
  if (claim.routes.size() > mn::kNetLimit || claim.normalized_edge_capacity_overrides.size() > mn::kTrackedUnitEdgeLimit ||
      claim.edge_occupancy.size() > mn::kTrackedUnitEdgeLimit || claim.edge_overflow.size() > mn::kTrackedUnitEdgeLimit) {
    return std::unexpected(Error::LimitExceeded);
  }
  if (auto ok = mn::check_claimed_paths(claim.routes); !ok) return ok;
  const std::uint64_t tracked = claim.normalized_edge_capacity_overrides.size() +
                                input.original_input.fixed_blocked_unit_edges.size() + claim.edge_occupancy.size();
  if (tracked > mn::kTrackedUnitEdgeLimit) return std::unexpected(Error::LimitExceeded);
  return {};
}

}  // namespace

Claim claimed_outcome_from_result(const Route& doc) {
  return {doc.routing_succeeded,
          doc.normalized_edge_capacity_overrides,
          doc.routes,
          doc.edge_occupancy,
          doc.edge_overflow,
          doc.first_unroutable_net_id,
          doc.provisional_route_count_before_failure,
          doc.provisional_edge_occupancy_count_before_failure,
          doc.total_overflow_units,
          doc.overflowing_edge_count,
          doc.max_overflow_units,
          doc.max_overflow_unit_edge,
          doc.total_unit_edge_wirelength,
          doc.total_bend_count,
          doc.provisional_total_overflow_units_before_failure,
          doc.provisional_total_unit_edge_wirelength_before_failure,
          doc.provisional_total_bend_count_before_failure};
}

std::expected<PhysicalMultiNetCongestionCostRouteVerificationV0, Error>
PhysicalMultiNetCongestionCostRouteVerificationV0::derive(PhysicalMultiNetCongestionCostRouteVerificationInputV0 input) {
  if (auto ok = bound_claim(input); !ok) return std::unexpected(ok.error());
  const mn::VerifierNames names{kMultiNetCongestionCostRouteVerificationSchema,
                                "exact_sequential_congestion_cost_route_rematerialization",
                                "local_bounded_multi_net_congestion_cost_route_verification", cc::kPerNetNodeVisitLimit,
                                cc::kPerNetEdgeInspectionLimit};
  auto doc = mn::rematerialized_verification<PhysicalMultiNetCongestionCostRouteVerificationV0, Route>(
      std::move(input), names, [](const auto& c, const auto& k, const auto& r) { return verify_claim(c, k, r); },
      [](Mismatch m) { return m; });
  if (doc) doc->combined_fixed_override_tracked_unit_edge_limit = mn::kTrackedUnitEdgeLimit;
  return doc;
}

std::expected<void, Error> PhysicalMultiNetCongestionCostRouteVerificationV0::validate() const { return detail::validate_by_rederivation(*this); }

std::expected<std::string, Error> PhysicalMultiNetCongestionCostRouteVerificationV0::canonical_json_bytes() const {
  return detail::validated_compact_bytes(*this);
}

std::expected<HandlerDocument, HandlerFailure> run_multi_net_congestion_cost_route_verify_cli(
    quor_base::ByteView input) {
  auto request = read_handler_input<PhysicalMultiNetCongestionCostRouteVerificationInputV0>(input);
  if (!request) return std::unexpected(request.error());
  auto doc = PhysicalMultiNetCongestionCostRouteVerificationV0::derive(std::move(*request));
  if (!doc) return std::unexpected(handler_failure(doc.error()));
  auto bytes = doc->canonical_json_bytes();
  if (!bytes) return std::unexpected(handler_failure(bytes.error()));
  return HandlerDocument{std::move(*bytes), doc->verified};
}

}  // namespace quor_physical_local_runner
