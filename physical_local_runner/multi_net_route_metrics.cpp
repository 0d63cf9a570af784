#include "physical_local_runner/multi_net_route_metrics.hpp"

#include <algorithm>

#include "physical_local_runner/detail/rederived_document.hpp"
#include "physical_local_runner/detail/multi_net.hpp"

namespace quor_physical_local_runner {

namespace {

using Error = PhysicalMultiNetRouteMetricsError;
namespace mn = multi_net;

// A verification error under the same name (its number plus one).
Error lift(PhysicalTwoPinObstacleRouteError e) { return static_cast<Error>(static_cast<std::uint8_t>(e) + 1); }

std::uint64_t distance(std::int64_t a, std::int64_t b) {
  auto ua = static_cast<std::uint64_t>(a);
  auto ub = static_cast<std::uint64_t>(b);
  return a >= b ? ua - ub : ub - ua;
}

}  // namespace

std::expected<PhysicalMultiNetRouteMetricsV0, PhysicalMultiNetRouteMetricsError> PhysicalMultiNetRouteMetricsV0::derive(
    PhysicalMultiNetRouteMetricsInputV0 input) {
  PhysicalMultiNetRouteMetricsV0 doc;
  doc.requested_input_sha256 = quor_json::content_sha256(input);
  auto verification =
      PhysicalMultiNetObstacleRouteVerificationV0::derive({input.original_input, input.claimed_outcome});
  if (!verification) return std::unexpected(lift(verification.error()));
  if (!verification->verified || !input.claimed_outcome.routing_succeeded ||
      !verification->canonical_routing_succeeded) {
    return std::unexpected(Error::RouteMismatch);
  }

  PhysicalMultiNetRouteAggregateMetricsV0& agg = doc.aggregate_metrics;
  for (const auto& route : input.claimed_outcome.routes) {
    const auto& path = route.path_points;
    if (path.empty()) return std::unexpected(Error::RouteMismatch);
    auto lower = mn::add(distance(route.sink.x, route.source.x), distance(route.sink.y, route.source.y));
    if (!lower) return std::unexpected(Error::ArithmeticOverflow);
    const std::uint64_t wirelength = path.size() - 1;
    if (wirelength < *lower) return std::unexpected(Error::RouteMismatch);
    PhysicalMultiNetRoutePerNetMetricsV0 m;
    m.net_id = route.net_id;
    m.unit_edge_wirelength = wirelength;
    m.bend_count = mn::bend_count(path);
    m.manhattan_lower_bound = *lower;
    m.detour_unit_edges = wirelength - *lower;
    m.path_bounds = {path[0].x, path[0].y, path[0].x, path[0].y};
    for (const auto& p : path) {
      m.path_bounds.x_min = std::min(m.path_bounds.x_min, p.x);
      m.path_bounds.y_min = std::min(m.path_bounds.y_min, p.y);
      m.path_bounds.x_max = std::max(m.path_bounds.x_max, p.x);
      m.path_bounds.y_max = std::max(m.path_bounds.y_max, p.y);
    }
    m.path_sha256 = route.path_sha256;
    auto wl = mn::add(agg.total_unit_edge_wirelength, m.unit_edge_wirelength);
    if (!wl) return std::unexpected(Error::ArithmeticOverflow);
    auto bends = mn::add(agg.total_bend_count, m.bend_count);
    if (!bends) return std::unexpected(Error::ArithmeticOverflow);
    auto detour = mn::add(agg.total_detour_unit_edges, m.detour_unit_edges);
    if (!detour) return std::unexpected(Error::ArithmeticOverflow);
    agg.total_unit_edge_wirelength = *wl;
    agg.total_bend_count = *bends;
    agg.total_detour_unit_edges = *detour;
    // A tie keeps the earlier route.
    if (doc.per_net_metrics.empty() || m.unit_edge_wirelength > agg.max_unit_edge_wirelength) {
      agg.max_unit_edge_wirelength = m.unit_edge_wirelength;
      agg.max_unit_edge_wirelength_net_id = m.net_id;
    }
    doc.per_net_metrics.push_back(std::move(m));
  }
  agg.route_count = doc.per_net_metrics.size();
  agg.used_unit_edge_count = input.claimed_outcome.used_unit_edges.size();
  doc.per_net_metrics_sha256 = quor_json::content_sha256(doc.per_net_metrics);
  doc.aggregate_metrics_sha256 = quor_json::content_sha256(agg);

  doc.schema = kMultiNetRouteMetricsSchema;
  doc.algorithm_id = "validated_unit_edge_wirelength_bend_detour_metrics";
  doc.algorithm_version = "0";
  doc.analysis_scope = "local_read_only_validated_multi_net_route_metrics";
  doc.route_validation_performed = true;
  doc.canonical_route_comparison_performed = true;
  doc.metrics_analysis_performed = true;
  doc.routing_execution_performed = false;
  doc.source_verification_identity_sha256 = verification->verification_identity_sha256;
  doc.source_semantic_request_sha256 = verification->original_semantic_request_sha256;
  doc.source_claimed_outcome_sha256 = verification->claimed_outcome_sha256;
  doc.net_limit = mn::kNetLimit;
  doc.fixed_blocked_unit_edge_limit = mn::kTrackedUnitEdgeLimit;
  doc.committed_unit_edge_limit = mn::kTrackedUnitEdgeLimit;
  doc.per_net_node_visit_limit = kObstacleRouteNodeVisitLimit;
  doc.per_net_edge_inspection_limit = kObstacleRouteEdgeVisitLimit;
  doc.aggregate_node_visit_limit = mn::kAggregateNodeVisitLimit;
  doc.aggregate_edge_inspection_limit = mn::kAggregateEdgeInspectionLimit;
  doc.requested_input = std::move(input);
  doc.authority = {};
  return doc;
}

std::expected<void, PhysicalMultiNetRouteMetricsError> PhysicalMultiNetRouteMetricsV0::validate() const {
  return detail::validate_by_rederivation(*this);
}

std::expected<std::string, PhysicalMultiNetRouteMetricsError> PhysicalMultiNetRouteMetricsV0::canonical_json_bytes()
    const {
  return detail::validated_compact_bytes(*this);
}

std::expected<HandlerDocument, HandlerFailure> run_multi_net_route_metrics_cli(quor_base::ByteView input) {
  auto request = read_handler_input<PhysicalMultiNetRouteMetricsInputV0>(input);
  if (!request) return std::unexpected(request.error());
  auto fold = [](Error e) {
    switch (e) {
      case Error::RouteMismatch: return HandlerFailure::RouteMismatch;
      case Error::InvalidContract: return HandlerFailure::InvalidContract;
      case Error::LimitExceeded: return HandlerFailure::LimitExceeded;
      case Error::ArithmeticOverflow: return HandlerFailure::ArithmeticOverflow;
      case Error::NonCanonicalMaterialization: return HandlerFailure::NonCanonicalMaterialization;
      case Error::Serialization: return HandlerFailure::Serialization;
    }
    return HandlerFailure::Serialization;
  };
  auto doc = PhysicalMultiNetRouteMetricsV0::derive(std::move(*request));
  if (!doc) return std::unexpected(fold(doc.error()));
  auto bytes = doc->canonical_json_bytes();
  if (!bytes) return std::unexpected(fold(bytes.error()));
  return HandlerDocument{std::move(*bytes), true};
}

}  // namespace quor_physical_local_runner
