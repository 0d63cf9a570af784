#include "physical_local_runner/multi_net_congestion_cost_route_two_pass_improvement.hpp"

#include "physical_local_runner/detail/rederived_document.hpp"

namespace quor_physical_local_runner {

namespace {

using Error = PhysicalMultiNetCongestionCostRouteImprovementError;
using Input = PhysicalMultiNetCongestionCostRouteInputV0;
using Doc = PhysicalMultiNetCongestionCostRouteTwoPassImprovementV0;
using First = PhysicalMultiNetCongestionCostRouteImprovementV0;

}  // namespace

std::expected<Doc, Error> Doc::derive(Input input) {
  auto first = First::derive(input);
  if (!first) return std::unexpected(first.error());
  Doc doc;
  doc.first_pass_artifact_sha256 = quor_json::content_sha256(*first);
  auto set = materialize_route_set(input, first->routes);
  if (!set) return std::unexpected(set.error());
  if (set->total_overflow_units != first->total_overflow_units || set->edge_occupancy != first->edge_occupancy ||
      set->edge_overflow != first->edge_overflow) {
    return std::unexpected(Error::NonCanonicalMaterialization);
  }
  if (set->total_overflow_units > 0 && first->improvement_applied) {
    auto pass = derive_canonical_congestion_cost_route_improvement_pass(input, std::move(*set));
    if (!pass) return std::unexpected(pass.error());
    doc.second_hotspot_unit_edge = pass->hotspot_unit_edge;
    doc.second_selected_net_id = std::move(pass->selected_net_id);
    doc.second_improvement_attempted = pass->improvement_attempted;
    doc.second_candidate_routed = pass->candidate_routed;
    doc.second_improvement_applied = pass->improvement_applied;
    doc.second_reroute_blocked_unit_edges = std::move(pass->reroute_blocked_unit_edges);
    doc.second_reroute_semantic_request_sha256 = std::move(pass->reroute_semantic_request_sha256);
    doc.second_reroute_node_visit_count = pass->reroute_node_visit_count;
    doc.second_reroute_edge_inspection_count = pass->reroute_edge_inspection_count;
    doc.second_reroute_expanded_state_count = pass->reroute_expanded_state_count;
    doc.second_reroute_expanded_inspection_count = pass->reroute_expanded_inspection_count;
    *set = std::move(pass->route_set);
  }
  doc.second_reroute_blocked_unit_edges_sha256 =
      canonical_sha256(std::span<const UnitEdge>(doc.second_reroute_blocked_unit_edges));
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

  doc.schema = kMultiNetCongestionCostRouteTwoPassImprovementSchema;
  doc.algorithm_id = "two_pass_single_hotspot_saturated_edge_blocking_bend_aware_reroute";
  doc.algorithm_version = "0";
  doc.selection_policy = "per_pass_maximum_overflow_then_canonical_edge_then_lexicographic_net_id";
  doc.acceptance_policy = "per_pass_strict_total_overflow_reduction";
  doc.execution_scope = "local_2d_single_layer_at_most_two_single_hotspot_single_net_reroutes";
  doc.requested_input = std::move(input);
  doc.requested_input_sha256 = first->requested_input_sha256;
  doc.initial_total_overflow_units = first->baseline_total_overflow_units;
  doc.first_pass_improvement_attempted = first->improvement_attempted;
  doc.first_pass_candidate_routed = first->candidate_routed;
  doc.first_pass_improvement_applied = first->improvement_applied;
  doc.first_pass_routes_sha256 = first->routes_sha256;
  doc.first_pass_total_overflow_units = first->total_overflow_units;
  doc.reroute_blocked_unit_edge_limit = kRerouteBlockedUnitEdgeLimit;
  doc.pass_limit = 2;
  doc.authority = {};
  doc.authority.overflow_improvement_authority = true;
  doc.authority.bounded_two_pass_local_reroute_authority = true;
  return doc;
}

std::expected<void, Error> Doc::validate() const { return detail::validate_by_rederivation(*this); }

std::expected<std::string, Error> Doc::canonical_json_bytes() const {
  return detail::validated_compact_bytes(*this);
}

quor_json::Result<Doc> read_multi_net_congestion_cost_route_two_pass_improvement_json_value(
    const quor_json::Value& value) {
  return quor_json::read_value<Doc>(value);
}

std::expected<HandlerDocument, HandlerFailure> run_multi_net_congestion_cost_route_improve_two_pass_cli(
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
