#include "physical_local_runner/multi_net_edge_capacity_route.hpp"

#include <map>

#include "physical_local_runner/detail/rederived_document.hpp"
#include "physical_local_runner/detail/multi_net.hpp"
#include "physical_local_runner/multi_net_uniform_capacity_route.hpp"

namespace quor_physical_local_runner {

namespace {

using Error = PhysicalTwoPinObstacleRouteError;
using Override = PhysicalMultiNetEdgeCapacityRouteEdgeCapacityOverrideV0;
namespace mn = multi_net;

std::string semantic_request_identity(const PhysicalMultiNetEdgeCapacityRouteV0& doc, const DbuRectV0& bounds,
                                      std::uint64_t default_capacity) {
  quor_json::HashSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    w.begin_object();
    w.key("grid_bounds");
    quor_json::write(w, bounds);
    w.key("normalized_fixed_blocked_unit_edges");
    quor_json::write(w, doc.normalized_fixed_blocked_unit_edges);
    w.key("normalized_edge_capacity_overrides");
    quor_json::write(w, doc.normalized_edge_capacity_overrides);
    w.key("normalized_nets");
    quor_json::write(w, doc.normalized_nets);
    w.key("default_edge_capacity");
    w.u64(default_capacity);
    w.key("objective_order");
    w.string(kBendAwareObjectiveOrder);
    w.key("canonical_tie_policy");
    w.string(kBendAwareTiePolicy);
    w.end_object();
    w.flush();
  }
  return sink.finish_hex();
}

bool valid_capacity(std::uint64_t c) { return c >= 1 && c <= kMaxEdgeCapacity; }

}  // namespace

std::expected<PhysicalMultiNetEdgeCapacityRouteV0, PhysicalTwoPinObstacleRouteError>
PhysicalMultiNetEdgeCapacityRouteV0::derive(PhysicalMultiNetEdgeCapacityRouteInputV0 input) {
  // Input phase: every check in its fixed order, before any routing.
  if (input.nets.empty() || !valid_capacity(input.default_edge_capacity)) return std::unexpected(Error::InvalidContract);
  if (input.nets.size() > mn::kNetLimit) return std::unexpected(Error::LimitExceeded);
  PhysicalMultiNetEdgeCapacityRouteV0 doc;
  doc.requested_input_sha256 = quor_json::content_sha256(input);
  doc.normalized_nets = mn::sorted_by_net_id(input.nets);
  const DbuRectV0 bounds = input.grid_bounds;
  const std::span<const PhysicalMultiNetEdgeCapacityRouteNetV0> nets(doc.normalized_nets);
  if (!mn::sorted_nets_in_contract(nets, bounds, true)) return std::unexpected(Error::InvalidContract);
  auto fixed = normalize_blocked_edges(bounds, input.fixed_blocked_unit_edges);
  if (!fixed) return std::unexpected(fixed.error());
  doc.normalized_fixed_blocked_unit_edges = fixed->edges();
  doc.normalized_fixed_blocked_unit_edges_sha256 =
      canonical_sha256(std::span<const UnitEdge>(doc.normalized_fixed_blocked_unit_edges));
  auto combined = mn::add(fixed->size(), input.edge_capacity_overrides.size());
  if (!combined) return std::unexpected(combined.error());
  if (*combined > mn::kTrackedUnitEdgeLimit) return std::unexpected(Error::LimitExceeded);
  for (const Override& o : input.edge_capacity_overrides) {
    if (!valid_capacity(o.capacity)) return std::unexpected(Error::InvalidContract);
  }
  std::vector<UnitEdge> override_edges;
  override_edges.reserve(input.edge_capacity_overrides.size());
  for (const Override& o : input.edge_capacity_overrides) override_edges.push_back({o.start, o.end});
  if (auto ok = normalize_blocked_edges(bounds, override_edges); !ok) return std::unexpected(ok.error());
  std::map<UnitEdge, std::uint64_t, UnitEdgeLess> overrides;
  for (const Override& o : input.edge_capacity_overrides) {
    const UnitEdge e = normal_edge(o.start, o.end);
    if (fixed->contains(e)) return std::unexpected(Error::InvalidContract);
    overrides.emplace(e, o.capacity);
  }
  doc.normalized_edge_capacity_overrides.reserve(overrides.size());
  for (const auto& [e, c] : overrides) doc.normalized_edge_capacity_overrides.push_back({e.start, e.end, c});
  doc.normalized_edge_capacity_overrides_sha256 = quor_json::content_sha256(doc.normalized_edge_capacity_overrides);
  doc.semantic_request_sha256 = semantic_request_identity(doc, bounds, input.default_edge_capacity);

  const mn::Capacities capacities{input.default_edge_capacity, &overrides};
  const auto views = mn::net_views(nets);
  auto outcome = mn::route_greedy(views, bounds, *fixed, capacities, mn::TrackedCheck::AfterCommit);
  if (!outcome) return std::unexpected(outcome.error());

  doc.routes.reserve(outcome->routes.size());
  for (auto& r : outcome->routes) {
    doc.routes.push_back(mn::to_net_result<PhysicalMultiNetEdgeCapacityRouteNetResultV0>(std::move(r)));
  }
  doc.edge_occupancy.reserve(outcome->occupancy.size());
  for (const auto& [edge, load] : outcome->occupancy) {
    doc.edge_occupancy.push_back({edge.start, edge.end, load.occupancy, capacities.of(edge)});
  }
  if (auto best = mn::max_utilization_index(doc.edge_occupancy)) doc.max_utilization = doc.edge_occupancy[*best];
  doc.routes_sha256 = quor_json::content_sha256(doc.routes);
  doc.edge_occupancy_sha256 = quor_json::content_sha256(doc.edge_occupancy);
  doc.routing_succeeded = outcome->routing_succeeded;
  doc.atomic_route_set_materialized = outcome->routing_succeeded;
  doc.first_unroutable_net_id = std::move(outcome->first_unroutable_net_id);
  doc.route_attempt_count = outcome->route_attempt_count;
  doc.atomic_route_count = doc.routes.size();
  doc.provisional_route_count_before_failure = outcome->provisional_route_count;
  doc.atomic_edge_occupancy_count = doc.edge_occupancy.size();
  doc.provisional_edge_occupancy_count_before_failure = outcome->provisional_edge_count;
  doc.total_unit_edge_wirelength = outcome->total_unit_edge_wirelength;
  doc.total_bend_count = outcome->total_bend_count;
  doc.provisional_total_unit_edge_wirelength_before_failure = outcome->provisional_total_unit_edge_wirelength;
  doc.provisional_total_bend_count_before_failure = outcome->provisional_total_bend_count;
  doc.aggregate_node_visit_count = outcome->effort.node_visits;
  doc.aggregate_edge_inspection_count = outcome->effort.edge_inspections;
  doc.aggregate_expanded_state_count = outcome->effort.expanded_states;
  doc.aggregate_expanded_inspection_count = outcome->effort.expanded_inspections;

  doc.schema = kMultiNetEdgeCapacityRouteSchema;
  doc.algorithm_id = "lexicographic_sequential_edge_capacity_shortest_path_then_minimum_bends_distance_dag";
  doc.algorithm_version = "0";
  doc.neighbor_order = kNeighborOrder;
  doc.objective_order = kBendAwareObjectiveOrder;
  doc.canonical_tie_policy = kBendAwareTiePolicy;
  doc.execution_scope = "local_bounded_atomic_greedy_multi_net_edge_capacity_route";
  doc.route_search_performed = true;
  doc.default_edge_capacity = input.default_edge_capacity;
  doc.requested_input = std::move(input);
  doc.net_limit = mn::kNetLimit;
  doc.fixed_blocked_unit_edge_limit = mn::kTrackedUnitEdgeLimit;
  doc.committed_unit_edge_limit = mn::kTrackedUnitEdgeLimit;
  doc.combined_fixed_override_tracked_unit_edge_limit = mn::kTrackedUnitEdgeLimit;
  doc.per_net_node_visit_limit = kBendAwareNodeVisitLimit;
  doc.per_net_edge_inspection_limit = kBendAwareEdgeInspectionLimit;
  doc.per_net_expanded_state_limit = kBendAwareExpandedStateLimit;
  doc.per_net_expanded_inspection_limit = kBendAwareExpandedInspectionLimit;
  doc.aggregate_node_visit_limit = mn::kAggregateNodeVisitLimit;
  doc.aggregate_edge_inspection_limit = mn::kAggregateEdgeInspectionLimit;
  doc.aggregate_expanded_state_limit = mn::kAggregateExpandedStateLimit;
  doc.aggregate_expanded_inspection_limit = mn::kAggregateExpandedInspectionLimit;
  doc.authority = {};
  doc.authority.per_edge_variable_capacity_authority = true;
  doc.authority.non_uniform_capacity_authority = true;
  return doc;
}

std::expected<void, PhysicalTwoPinObstacleRouteError> PhysicalMultiNetEdgeCapacityRouteV0::validate() const {
  return detail::validate_by_rederivation(*this);
}

std::expected<std::string, PhysicalTwoPinObstacleRouteError> PhysicalMultiNetEdgeCapacityRouteV0::canonical_json_bytes()
    const {
  return detail::validated_compact_bytes(*this);
}

quor_json::Result<PhysicalMultiNetEdgeCapacityRouteV0> read_multi_net_edge_capacity_route_json_value(
    const quor_json::Value& value) {
  return quor_json::read_value<PhysicalMultiNetEdgeCapacityRouteV0>(value);
}

std::expected<HandlerDocument, HandlerFailure> run_multi_net_edge_capacity_route_cli(quor_base::ByteView input) {
  auto request = read_handler_input<PhysicalMultiNetEdgeCapacityRouteInputV0>(input);
  if (!request) return std::unexpected(request.error());
  auto doc = PhysicalMultiNetEdgeCapacityRouteV0::derive(std::move(*request));
  if (!doc) return std::unexpected(handler_failure(doc.error()));
  auto bytes = doc->canonical_json_bytes();
  if (!bytes) return std::unexpected(handler_failure(bytes.error()));
  return HandlerDocument{std::move(*bytes), doc->routing_succeeded};
}

}  // namespace quor_physical_local_runner
