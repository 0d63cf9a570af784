#include "physical_local_runner/multi_net_obstacle_route_bend_aware.hpp"

#include "physical_local_runner/detail/rederived_document.hpp"
#include "physical_local_runner/detail/multi_net.hpp"

namespace quor_physical_local_runner {

namespace {

using Error = PhysicalTwoPinObstacleRouteError;
namespace mn = multi_net;

std::string semantic_request_identity(const DbuRectV0& bounds, const std::vector<UnitEdge>& fixed,
                                      const std::vector<PhysicalMultiNetObstacleRouteBendAwareNetV0>& nets) {
  quor_json::HashSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    w.begin_object();
    w.key("grid_bounds");
    quor_json::write(w, bounds);
    w.key("normalized_fixed_blocked_unit_edges");
    quor_json::write(w, fixed);
    w.key("normalized_nets");
    quor_json::write(w, nets);
    w.key("capacity_per_unit_edge");
    w.u64(1);
    w.key("objective_order");
    w.string(kBendAwareObjectiveOrder);
    w.key("canonical_tie_policy");
    w.string(kBendAwareTiePolicy);
    w.end_object();
    w.flush();
  }
  return sink.finish_hex();
}

}  // namespace

std::expected<PhysicalMultiNetObstacleRouteBendAwareV0, PhysicalTwoPinObstacleRouteError>
PhysicalMultiNetObstacleRouteBendAwareV0::derive(PhysicalMultiNetObstacleRouteBendAwareInputV0 input) {
  if (input.nets.empty()) return std::unexpected(Error::InvalidContract);
  if (input.nets.size() > mn::kNetLimit) return std::unexpected(Error::LimitExceeded);
  PhysicalMultiNetObstacleRouteBendAwareV0 doc;
  doc.requested_input_sha256 = quor_json::content_sha256(input);
  doc.normalized_nets = mn::sorted_by_net_id(input.nets);
  const DbuRectV0 bounds = input.grid_bounds;
  const std::span<const PhysicalMultiNetObstacleRouteBendAwareNetV0> nets(doc.normalized_nets);
  if (!mn::sorted_nets_in_contract(nets, bounds, true)) return std::unexpected(Error::InvalidContract);
  auto fixed = normalize_blocked_edges(bounds, input.fixed_blocked_unit_edges);
  if (!fixed) return std::unexpected(fixed.error());
  doc.normalized_fixed_blocked_unit_edges = fixed->edges();
  doc.normalized_fixed_blocked_unit_edges_sha256 =
      canonical_sha256(std::span<const UnitEdge>(doc.normalized_fixed_blocked_unit_edges));
  doc.semantic_request_sha256 =
      semantic_request_identity(bounds, doc.normalized_fixed_blocked_unit_edges, doc.normalized_nets);

  const auto views = mn::net_views(nets);
  auto outcome = mn::route_greedy(views, bounds, *fixed, mn::Capacities{}, mn::TrackedCheck::BeforeCommit);
  if (!outcome) return std::unexpected(outcome.error());

  doc.routes.reserve(outcome->routes.size());
  for (auto& r : outcome->routes) {
    doc.routes.push_back(mn::to_net_result<PhysicalMultiNetObstacleRouteBendAwareNetResultV0>(std::move(r)));
  }
  doc.used_unit_edges.reserve(outcome->occupancy.size());
  for (auto& [edge, load] : outcome->occupancy) doc.used_unit_edges.push_back({edge.start, edge.end, load.net_id});
  doc.routes_sha256 = quor_json::content_sha256(doc.routes);
  doc.used_unit_edges_sha256 = quor_json::content_sha256(doc.used_unit_edges);
  doc.routing_succeeded = outcome->routing_succeeded;
  doc.atomic_route_set_materialized = outcome->routing_succeeded;
  doc.first_unroutable_net_id = std::move(outcome->first_unroutable_net_id);
  doc.route_attempt_count = outcome->route_attempt_count;
  doc.atomic_route_count = doc.routes.size();
  doc.provisional_route_count_before_failure = outcome->provisional_route_count;
  doc.atomic_used_unit_edge_count = doc.used_unit_edges.size();
  doc.provisional_used_unit_edge_count_before_failure = outcome->provisional_edge_count;
  doc.total_unit_edge_wirelength = outcome->total_unit_edge_wirelength;
  doc.total_bend_count = outcome->total_bend_count;
  doc.provisional_total_unit_edge_wirelength_before_failure = outcome->provisional_total_unit_edge_wirelength;
  doc.provisional_total_bend_count_before_failure = outcome->provisional_total_bend_count;
  doc.aggregate_node_visit_count = outcome->effort.node_visits;
  doc.aggregate_edge_inspection_count = outcome->effort.edge_inspections;
  doc.aggregate_expanded_state_count = outcome->effort.expanded_states;
  doc.aggregate_expanded_inspection_count = outcome->effort.expanded_inspections;

  doc.schema = kMultiNetObstacleRouteBendAwareSchema;
  doc.algorithm_id = "lexicographic_sequential_capacity_one_shortest_path_then_minimum_bends_distance_dag";
  doc.algorithm_version = "0";
  doc.neighbor_order = kNeighborOrder;
  doc.objective_order = kBendAwareObjectiveOrder;
  doc.canonical_tie_policy = kBendAwareTiePolicy;
  doc.execution_scope = "local_bounded_atomic_greedy_multi_net_bend_aware_obstacle_route";
  doc.route_search_performed = true;
  doc.capacity_per_unit_edge = 1;
  doc.requested_input = std::move(input);
  doc.net_limit = mn::kNetLimit;
  doc.fixed_blocked_unit_edge_limit = mn::kTrackedUnitEdgeLimit;
  doc.committed_unit_edge_limit = mn::kTrackedUnitEdgeLimit;
  doc.per_net_node_visit_limit = kBendAwareNodeVisitLimit;
  doc.per_net_edge_inspection_limit = kBendAwareEdgeInspectionLimit;
  doc.per_net_expanded_state_limit = kBendAwareExpandedStateLimit;
  doc.per_net_expanded_inspection_limit = kBendAwareExpandedInspectionLimit;
  doc.aggregate_node_visit_limit = mn::kAggregateNodeVisitLimit;
  doc.aggregate_edge_inspection_limit = mn::kAggregateEdgeInspectionLimit;
  doc.aggregate_expanded_state_limit = mn::kAggregateExpandedStateLimit;
  doc.aggregate_expanded_inspection_limit = mn::kAggregateExpandedInspectionLimit;
  doc.authority = {};
  return doc;
}

std::expected<void, PhysicalTwoPinObstacleRouteError> PhysicalMultiNetObstacleRouteBendAwareV0::validate() const {
  return detail::validate_by_rederivation(*this);
}

std::expected<std::string, PhysicalTwoPinObstacleRouteError>
PhysicalMultiNetObstacleRouteBendAwareV0::canonical_json_bytes() const {
  return detail::validated_compact_bytes(*this);
}

quor_json::Result<PhysicalMultiNetObstacleRouteBendAwareV0> read_multi_net_obstacle_route_bend_aware_json_value(
    const quor_json::Value& value) {
  return quor_json::read_value<PhysicalMultiNetObstacleRouteBendAwareV0>(value);
}

std::expected<HandlerDocument, HandlerFailure> run_multi_net_obstacle_route_bend_aware_cli(quor_base::ByteView input) {
  auto request = read_handler_input<PhysicalMultiNetObstacleRouteBendAwareInputV0>(input);
  if (!request) return std::unexpected(request.error());
  auto doc = PhysicalMultiNetObstacleRouteBendAwareV0::derive(std::move(*request));
  if (!doc) return std::unexpected(handler_failure(doc.error()));
  auto bytes = doc->canonical_json_bytes();
  if (!bytes) return std::unexpected(handler_failure(bytes.error()));
  return HandlerDocument{std::move(*bytes), doc->routing_succeeded};
}

}  // namespace quor_physical_local_runner
