#include "physical_local_runner/multi_net_congestion_cost_route_improvement.hpp"

#include <map>
#include <set>

#include "physical_local_runner/detail/multi_net.hpp"
#include "physical_local_runner/detail/rederived_document.hpp"
#include "physical_local_runner/two_pin_obstacle_route_bend_aware.hpp"

namespace quor_physical_local_runner {

namespace {

using Error = PhysicalMultiNetCongestionCostRouteImprovementError;
using Input = PhysicalMultiNetCongestionCostRouteInputV0;
using Route = PhysicalMultiNetCongestionCostRouteImprovementRouteV0;
using Doc = PhysicalMultiNetCongestionCostRouteImprovementV0;
using Pass = CanonicalCongestionCostRouteImprovementPassV0;
using EdgeMap = std::map<UnitEdge, std::uint64_t, UnitEdgeLess>;

std::expected<void, Error> add_to(std::uint64_t& sum, std::uint64_t v) {
  if (__builtin_add_overflow(sum, v, &sum)) return std::unexpected(Error::ArithmeticOverflow);
  return {};
}

// Override capacities by normal edge; of two overrides of one edge the
// later one counts.
EdgeMap capacity_map(const Input& input) {
  EdgeMap m;
  for (const auto& o : input.edge_capacity_overrides) m[normal_edge(o.start, o.end)] = o.capacity;
  return m;
}

std::uint64_t capacity_of(const EdgeMap& capacities, const UnitEdge& e, std::uint64_t default_capacity) {
  auto it = capacities.find(e);
  return it == capacities.end() ? default_capacity : it->second;
}

bool route_uses(const Route& r, const UnitEdge& edge) {
  for (std::size_t i = 1; i < r.path_points.size(); ++i) {
    if (normal_edge(r.path_points[i - 1], r.path_points[i]) == edge) return true;
  }
  return false;
}

// The fixed blocked edges, the zero-capacity overrides and every edge the
// other nets already fill to capacity, ascending.
std::expected<std::vector<UnitEdge>, Error> blocked_edges(const Input& input, const EdgeMap& capacities,
                                                          const std::vector<Route>& routes,
                                                          const std::string& selected) {
  std::set<UnitEdge, UnitEdgeLess> blocked;
  for (const UnitEdge& e : input.fixed_blocked_unit_edges) blocked.insert(normal_edge(e.start, e.end));
  for (const auto& o : input.edge_capacity_overrides) {
    if (o.capacity == 0) blocked.insert(normal_edge(o.start, o.end));
  }
  EdgeMap others;
  for (const Route& r : routes) {
    if (r.net_id == selected) continue;
    for (std::size_t i = 1; i < r.path_points.size(); ++i) {
      if (auto ok = add_to(others[normal_edge(r.path_points[i - 1], r.path_points[i])], 1); !ok) {
        return std::unexpected(ok.error());
      }
    }
  }
  for (const auto& [e, count] : others) {
    if (count >= capacity_of(capacities, e, input.default_edge_capacity)) blocked.insert(e);
  }
  if (blocked.size() > kRerouteBlockedUnitEdgeLimit) return std::unexpected(Error::LimitExceeded);
  return std::vector<UnitEdge>(blocked.begin(), blocked.end());
}

// The net of the smallest id among the routes over `hotspot`.
const Route* select_net(const std::vector<Route>& routes, const UnitEdge& hotspot) {
  const Route* best = nullptr;
  for (const Route& r : routes) {
    if (route_uses(r, hotspot) && (best == nullptr || r.net_id < best->net_id)) best = &r;
  }
  return best;
}

// Blocks, reroutes the selected net and judges the candidate against the
// current total; fills everything of the pass but the hotspot and the route
// set, and returns the accepted candidate, if any.
std::expected<std::optional<RouteSetMaterialization>, Error> reroute(const Input& input,
                                                                     const std::vector<Route>& routes,
                                                                     const Route& selected,
                                                                     std::uint64_t current_total, Pass& pass) {
  const EdgeMap capacities = capacity_map(input);
  auto blocked = blocked_edges(input, capacities, routes, selected.net_id);
  if (!blocked) return std::unexpected(blocked.error());
  pass.reroute_blocked_unit_edges = std::move(*blocked);
  pass.selected_net_id = selected.net_id;
  pass.improvement_attempted = true;
  auto kernel = PhysicalTwoPinObstacleRouteBendAwareV0::derive(PhysicalTwoPinObstacleRouteInputV0{
      input.grid_bounds, selected.net_id, selected.source, selected.sink, pass.reroute_blocked_unit_edges});
  if (!kernel) return std::unexpected(improvement_error(kernel.error()));
  pass.reroute_semantic_request_sha256 = kernel->semantic_request_sha256;
  pass.reroute_node_visit_count = kernel->node_visit_count;
  pass.reroute_edge_inspection_count = kernel->edge_inspection_count;
  pass.reroute_expanded_state_count = kernel->expanded_state_count;
  pass.reroute_expanded_inspection_count = kernel->expanded_inspection_count;
  pass.candidate_routed = kernel->routed;
  if (!kernel->routed) return std::nullopt;
  if (!kernel->objective) return std::unexpected(Error::NonCanonicalMaterialization);
  std::vector<Route> candidate = routes;
  Route* entry = nullptr;
  for (Route& r : candidate) {
    if (r.net_id == selected.net_id) entry = &r;
  }
  if (entry == nullptr) return std::unexpected(Error::NonCanonicalMaterialization);
  entry->path_points = std::move(kernel->path_points);
  entry->unit_edge_wirelength = kernel->objective->unit_edge_wirelength;
  entry->bend_count = kernel->objective->bend_count;
  entry->path_sha256 = std::move(kernel->path_sha256);
  auto set = materialize_route_set(input, std::move(candidate));
  if (!set) return std::unexpected(set.error());
  if (set->total_overflow_units >= current_total) return std::nullopt;
  pass.improvement_applied = true;
  return std::move(*set);
}

}  // namespace

PhysicalMultiNetCongestionCostRouteImprovementError improvement_error(PhysicalMultiNetCongestionCostRouteError e) {
  switch (e) {
    case PhysicalMultiNetCongestionCostRouteError::InvalidContract: return Error::InvalidContract;
    case PhysicalMultiNetCongestionCostRouteError::LimitExceeded: return Error::LimitExceeded;
    case PhysicalMultiNetCongestionCostRouteError::ArithmeticOverflow: return Error::ArithmeticOverflow;
    case PhysicalMultiNetCongestionCostRouteError::NonCanonicalMaterialization:
      return Error::NonCanonicalMaterialization;
    case PhysicalMultiNetCongestionCostRouteError::Serialization: return Error::Serialization;
  }
  return Error::NonCanonicalMaterialization;
}

HandlerFailure handler_failure(PhysicalMultiNetCongestionCostRouteImprovementError e) {
  switch (e) {
    case Error::InvalidContract: return HandlerFailure::InvalidContract;
    case Error::LimitExceeded: return HandlerFailure::LimitExceeded;
    case Error::BaselineUnroutable: return HandlerFailure::BaselineUnroutable;
    case Error::ArithmeticOverflow: return HandlerFailure::ArithmeticOverflow;
    case Error::NonCanonicalMaterialization: return HandlerFailure::NonCanonicalMaterialization;
    case Error::Serialization: return HandlerFailure::Serialization;
  }
  return HandlerFailure::Failed;
}

Route improvement_route_of(const PhysicalMultiNetCongestionCostRouteNetResultV0& r) {
  return {r.net_id, r.source, r.sink, r.path_points, r.unit_edge_wirelength, r.bend_count, r.path_sha256};
}

std::expected<RouteSetMaterialization, Error> materialize_route_set(const Input& input, std::vector<Route> routes) {
  const EdgeMap capacities = capacity_map(input);
  RouteSetMaterialization set;
  EdgeMap occupancy;
  for (const Route& r : routes) {
    if (auto ok = add_to(set.total_unit_edge_wirelength, r.unit_edge_wirelength); !ok) return std::unexpected(ok.error());
    if (auto ok = add_to(set.total_bend_count, r.bend_count); !ok) return std::unexpected(ok.error());
    for (std::size_t i = 1; i < r.path_points.size(); ++i) {
      if (auto ok = add_to(occupancy[normal_edge(r.path_points[i - 1], r.path_points[i])], 1); !ok) {
        return std::unexpected(ok.error());
      }
    }
  }
  set.edge_occupancy.reserve(occupancy.size());
  for (const auto& [e, o] : occupancy) {
    const std::uint64_t c = capacity_of(capacities, e, input.default_edge_capacity);
    set.edge_occupancy.push_back({e.start, e.end, o, c});
    if (o <= c) continue;
    const std::uint64_t over = o - c;
    if (auto ok = add_to(set.total_overflow_units, over); !ok) return std::unexpected(ok.error());
    if (over > set.max_overflow_units) {
      set.max_overflow_units = over;
      set.max_overflow_unit_edge = e;
    }
    set.edge_overflow.push_back({e.start, e.end, o, c, over});
  }
  set.overflowing_edge_count = set.edge_overflow.size();
  set.routes = std::move(routes);
  return set;
}

std::expected<Pass, Error> derive_canonical_congestion_cost_route_improvement_pass(const Input& input,
                                                                                  RouteSetMaterialization route_set) {
  if (!route_set.max_overflow_unit_edge) return std::unexpected(Error::NonCanonicalMaterialization);
  const UnitEdge hotspot = *route_set.max_overflow_unit_edge;
  const Route* selected = select_net(route_set.routes, hotspot);
  if (selected == nullptr) return std::unexpected(Error::NonCanonicalMaterialization);
  Pass pass;
  pass.hotspot_unit_edge = hotspot;
  auto accepted = reroute(input, route_set.routes, *selected, route_set.total_overflow_units, pass);
  if (!accepted) return std::unexpected(accepted.error());
  pass.route_set = *accepted ? std::move(**accepted) : std::move(route_set);
  return pass;
}

std::expected<Doc, Error> Doc::derive(Input input) {
  auto baseline = PhysicalMultiNetCongestionCostRouteV0::derive(input);
  if (!baseline) return std::unexpected(improvement_error(baseline.error()));
  if (!baseline->routing_succeeded) return std::unexpected(Error::BaselineUnroutable);
  Doc doc;
  doc.requested_input_sha256 = baseline->requested_input_sha256;
  doc.baseline_artifact_sha256 = quor_json::content_sha256(*baseline);
  doc.baseline_routes_sha256 = baseline->routes_sha256;
  doc.baseline_total_overflow_units = baseline->total_overflow_units;
  doc.baseline_total_unit_edge_wirelength = baseline->total_unit_edge_wirelength;
  doc.baseline_total_bend_count = baseline->total_bend_count;
  doc.hotspot_unit_edge = baseline->max_overflow_unit_edge;

  std::vector<Route> entries;
  entries.reserve(baseline->routes.size());
  for (const auto& r : baseline->routes) entries.push_back(improvement_route_of(r));
  auto set = materialize_route_set(input, std::move(entries));
  if (!set) return std::unexpected(set.error());
  Pass pass;
  if (doc.hotspot_unit_edge) {
    // Routes are in net-id order: the first over the hotspot has the smallest id.
    const Route* selected = select_net(set->routes, *doc.hotspot_unit_edge);
    if (selected == nullptr) return std::unexpected(Error::NonCanonicalMaterialization);
    auto accepted = reroute(input, set->routes, *selected, baseline->total_overflow_units, pass);
    if (!accepted) return std::unexpected(accepted.error());
    if (*accepted) *set = std::move(**accepted);
  }
  doc.selected_net_id = std::move(pass.selected_net_id);
  doc.improvement_attempted = pass.improvement_attempted;
  doc.candidate_routed = pass.candidate_routed;
  doc.improvement_applied = pass.improvement_applied;
  doc.reroute_blocked_unit_edges = std::move(pass.reroute_blocked_unit_edges);
  doc.reroute_blocked_unit_edges_sha256 = canonical_sha256(std::span<const UnitEdge>(doc.reroute_blocked_unit_edges));
  doc.reroute_semantic_request_sha256 = std::move(pass.reroute_semantic_request_sha256);
  doc.reroute_node_visit_count = pass.reroute_node_visit_count;
  doc.reroute_edge_inspection_count = pass.reroute_edge_inspection_count;
  doc.reroute_expanded_state_count = pass.reroute_expanded_state_count;
  doc.reroute_expanded_inspection_count = pass.reroute_expanded_inspection_count;
  doc.routes_sha256 = quor_json::content_sha256(set->routes);
  doc.edge_occupancy_sha256 = quor_json::content_sha256(set->edge_occupancy);
  doc.edge_overflow_sha256 = quor_json::content_sha256(set->edge_overflow);
  doc.routes = std::move(set->routes);
  doc.edge_occupancy = std::move(set->edge_occupancy);
  doc.edge_overflow = std::move(set->edge_overflow);
  doc.total_overflow_units = set->total_overflow_units;
  doc.overflowing_edge_count = set->overflowing_edge_count;
  doc.max_overflow_units = set->max_overflow_units;
  doc.max_overflow_unit_edge = set->max_overflow_unit_edge;
  doc.total_unit_edge_wirelength = set->total_unit_edge_wirelength;
  doc.total_bend_count = set->total_bend_count;

  doc.schema = kMultiNetCongestionCostRouteImprovementSchema;
  doc.algorithm_id = "single_hotspot_saturated_edge_blocking_bend_aware_reroute";
  doc.algorithm_version = "0";
  doc.selection_policy = "maximum_overflow_then_canonical_edge_then_lexicographic_net_id";
  doc.acceptance_policy = "strict_total_overflow_reduction";
  doc.execution_scope = "local_2d_single_layer_single_hotspot_single_net_reroute";
  doc.requested_input = std::move(input);
  doc.reroute_blocked_unit_edge_limit = kRerouteBlockedUnitEdgeLimit;
  doc.authority = {};
  doc.authority.overflow_improvement_authority = true;
  doc.authority.bounded_single_net_reroute_authority = true;
  return doc;
}

std::expected<void, Error> Doc::validate() const { return detail::validate_by_rederivation(*this); }

std::expected<std::string, Error> Doc::canonical_json_bytes() const {
  return detail::validated_compact_bytes(*this);
}

quor_json::Result<Doc> read_multi_net_congestion_cost_route_improvement_json_value(const quor_json::Value& value) {
  return quor_json::read_value<Doc>(value);
}

std::expected<HandlerDocument, HandlerFailure> run_multi_net_congestion_cost_route_improve_cli(
    quor_base::ByteView input) {
  auto request = read_handler_input<Input>(input);
  if (!request) return std::unexpected(request.error());
  auto doc = Doc::derive(std::move(*request));
  if (!doc) return std::unexpected(handler_failure(doc.error()));
  auto bytes = doc->canonical_json_bytes();
  if (!bytes) return std::unexpected(handler_failure(bytes.error()));
  return HandlerDocument{std::move(*bytes), true};
}

}  // namespace quor_physical_local_runner
