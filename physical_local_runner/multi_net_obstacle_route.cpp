#include "physical_local_runner/multi_net_obstacle_route.hpp"

#include <map>

#include "physical_local_runner/detail/rederived_document.hpp"
#include "physical_local_runner/detail/multi_net.hpp"

namespace quor_physical_local_runner {

namespace {

using Error = PhysicalMultiNetObstacleRouteError;
namespace mn = multi_net;

std::string semantic_request_identity(const DbuRectV0& bounds, const std::vector<UnitEdge>& fixed,
                                      const std::vector<PhysicalMultiNetObstacleRouteNetV0>& nets) {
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
    w.end_object();
    w.flush();
  }
  return sink.finish_hex();
}

}  // namespace

std::expected<PhysicalMultiNetObstacleRouteV0, PhysicalMultiNetObstacleRouteError>
PhysicalMultiNetObstacleRouteV0::derive(PhysicalMultiNetObstacleRouteInputV0 input) {
  if (input.nets.empty()) return std::unexpected(Error::InvalidContract);
  if (input.nets.size() > mn::kNetLimit) return std::unexpected(Error::LimitExceeded);
  PhysicalMultiNetObstacleRouteV0 doc;
  doc.requested_input_sha256 = quor_json::content_sha256(input);
  doc.normalized_nets = mn::sorted_by_net_id(input.nets);
  const DbuRectV0 bounds = input.grid_bounds;
  if (!mn::sorted_nets_in_contract(std::span<const PhysicalMultiNetObstacleRouteNetV0>(doc.normalized_nets), bounds,
                                   false)) {
    return std::unexpected(Error::InvalidContract);
  }
  auto fixed = normalize_blocked_edges(bounds, input.fixed_blocked_unit_edges);
  if (!fixed) return std::unexpected(fixed.error());
  doc.normalized_fixed_blocked_unit_edges = fixed->edges();
  doc.normalized_fixed_blocked_unit_edges_sha256 =
      canonical_sha256(std::span<const UnitEdge>(doc.normalized_fixed_blocked_unit_edges));
  doc.semantic_request_sha256 =
      semantic_request_identity(bounds, doc.normalized_fixed_blocked_unit_edges, doc.normalized_nets);

  // Committed edges and the net that holds each.
  std::map<UnitEdge, std::string, UnitEdgeLess> committed;
  std::vector<PhysicalMultiNetObstacleRouteNetResultV0> routes;
  routes.reserve(doc.normalized_nets.size());
  std::uint64_t attempts = 0;
  std::uint64_t node_visits = 0;
  std::uint64_t edge_inspections = 0;
  const std::uint64_t fixed_count = fixed->size();
  for (const auto& net : doc.normalized_nets) {
    auto before = mn::add(fixed_count, committed.size());
    if (!before) return std::unexpected(before.error());
    if (*before > mn::kTrackedUnitEdgeLimit) return std::unexpected(Error::LimitExceeded);
    PhysicalTwoPinObstacleRouteInputV0 request{bounds, net.net_id, net.source, net.sink, {}};
    request.blocked_unit_edges.reserve(*before);
    request.blocked_unit_edges.insert(request.blocked_unit_edges.end(), fixed->begin(), fixed->end());
    for (const auto& [edge, owner] : committed) request.blocked_unit_edges.push_back(edge);
    auto found = detail::materialize_search_only(std::move(request));
    if (!found) return std::unexpected(found.error());
    auto n = mn::add(node_visits, found->node_visit_count);
    if (!n) return std::unexpected(n.error());
    auto e = mn::add(edge_inspections, found->edge_visit_count);
    if (!e) return std::unexpected(e.error());
    node_visits = *n;
    edge_inspections = *e;
    if (node_visits > mn::kAggregateNodeVisitLimit || edge_inspections > mn::kAggregateEdgeInspectionLimit) {
      return std::unexpected(Error::LimitExceeded);
    }
    ++attempts;
    if (!found->routed) {
      doc.first_unroutable_net_id = net.net_id;
      break;
    }
    auto edges = mn::path_unit_edges(found->path_points);
    if (!edges) return std::unexpected(Error::NonCanonicalMaterialization);
    auto after = mn::add(*before, edges->size());
    if (!after) return std::unexpected(after.error());
    if (*after > mn::kTrackedUnitEdgeLimit) return std::unexpected(Error::LimitExceeded);
    for (const UnitEdge& edge : *edges) {
      if (fixed->contains(edge) || !committed.try_emplace(edge, net.net_id).second) {
        return std::unexpected(Error::NonCanonicalMaterialization);
      }
    }
    if (!found->manhattan_length_dbu) return std::unexpected(Error::NonCanonicalMaterialization);
    routes.push_back({net.net_id, net.source, net.sink, std::move(found->path_points), *found->manhattan_length_dbu,
                      std::move(found->path_sha256), std::move(found->semantic_request_sha256)});
  }

  const bool succeeded = !doc.first_unroutable_net_id.has_value();
  doc.provisional_route_count_before_failure = routes.size();
  doc.provisional_used_unit_edge_count_before_failure = committed.size();
  if (succeeded) {
    doc.routes = std::move(routes);
    doc.used_unit_edges.reserve(committed.size());
    for (auto& [edge, owner] : committed) doc.used_unit_edges.push_back({edge.start, edge.end, std::move(owner)});
  }
  doc.routes_sha256 = quor_json::content_sha256(doc.routes);
  doc.used_unit_edges_sha256 = quor_json::content_sha256(doc.used_unit_edges);
  doc.routing_succeeded = succeeded;
  doc.atomic_route_set_materialized = succeeded;
  doc.route_attempt_count = attempts;
  doc.atomic_route_count = doc.routes.size();
  doc.atomic_used_unit_edge_count = doc.used_unit_edges.size();
  doc.aggregate_node_visit_count = node_visits;
  doc.aggregate_edge_inspection_count = edge_inspections;

  doc.schema = kMultiNetObstacleRouteSchema;
  doc.algorithm_id = "lexicographic_sequential_capacity_one_unit_grid_bfs";
  doc.algorithm_version = "0";
  doc.neighbor_order = kNeighborOrder;
  doc.execution_scope = "local_bounded_atomic_multi_net_obstacle_route";
  doc.route_search_performed = true;
  doc.capacity_per_unit_edge = 1;
  doc.requested_input = std::move(input);
  doc.net_limit = mn::kNetLimit;
  doc.fixed_blocked_unit_edge_limit = mn::kTrackedUnitEdgeLimit;
  doc.committed_unit_edge_limit = mn::kTrackedUnitEdgeLimit;
  doc.per_net_node_visit_limit = kObstacleRouteNodeVisitLimit;
  doc.per_net_edge_inspection_limit = kObstacleRouteEdgeVisitLimit;
  doc.aggregate_node_visit_limit = mn::kAggregateNodeVisitLimit;
  doc.aggregate_edge_inspection_limit = mn::kAggregateEdgeInspectionLimit;
  doc.authority = {};
  return doc;
}

std::expected<void, PhysicalMultiNetObstacleRouteError> PhysicalMultiNetObstacleRouteV0::validate() const {
  return detail::validate_by_rederivation(*this);
}

std::expected<std::string, PhysicalMultiNetObstacleRouteError> PhysicalMultiNetObstacleRouteV0::canonical_json_bytes()
    const {
  return detail::validated_compact_bytes(*this);
}

quor_json::Result<PhysicalMultiNetObstacleRouteV0> read_multi_net_obstacle_route_json_value(
    const quor_json::Value& value) {
  return quor_json::read_value<PhysicalMultiNetObstacleRouteV0>(value);
}

std::expected<HandlerDocument, HandlerFailure> run_multi_net_obstacle_route_cli(quor_base::ByteView input) {
  auto request = read_handler_input<PhysicalMultiNetObstacleRouteInputV0>(input);
  if (!request) return std::unexpected(request.error());
  auto doc = PhysicalMultiNetObstacleRouteV0::derive(std::move(*request));
  if (!doc) return std::unexpected(handler_failure(doc.error()));
  auto bytes = doc->canonical_json_bytes();
  if (!bytes) return std::unexpected(handler_failure(bytes.error()));
  return HandlerDocument{std::move(*bytes), doc->routing_succeeded};
}

}  // namespace quor_physical_local_runner
