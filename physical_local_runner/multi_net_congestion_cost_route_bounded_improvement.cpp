#include "physical_local_runner/multi_net_congestion_cost_route_bounded_improvement.hpp"

#include "physical_local_runner/detail/rederived_document.hpp"

namespace quor_physical_local_runner {

namespace {

using Error = PhysicalMultiNetCongestionCostRouteImprovementError;
using Input = PhysicalMultiNetCongestionCostRouteBoundedImprovementInputV0;
using Doc = PhysicalMultiNetCongestionCostRouteBoundedImprovementV0;
using PassRecord = PhysicalMultiNetCongestionCostRouteBoundedImprovementPassV0;
using Reason = PhysicalMultiNetCongestionCostRouteBoundedImprovementTerminationReasonV0;
using First = PhysicalMultiNetCongestionCostRouteImprovementV0;

// The first-pass route set agrees with the first-pass document: its
// overflow total and both edge lists, and, when strict, every other total
// and the maximum edge too.
bool consistent(const RouteSetMaterialization& set, const First& first, bool strict) {
  if (set.total_overflow_units != first.total_overflow_units || set.edge_occupancy != first.edge_occupancy ||
      set.edge_overflow != first.edge_overflow) {
    return false;
  }
  if (!strict) return true;
  return set.overflowing_edge_count == first.overflowing_edge_count &&
         set.max_overflow_units == first.max_overflow_units &&
         set.max_overflow_unit_edge == first.max_overflow_unit_edge &&
         set.total_unit_edge_wirelength == first.total_unit_edge_wirelength &&
         set.total_bend_count == first.total_bend_count;
}

void set_output(PassRecord& r, const RouteSetMaterialization& set) {
  r.output_routes_sha256 = quor_json::content_sha256(set.routes);
  r.output_edge_occupancy_sha256 = quor_json::content_sha256(set.edge_occupancy);
  r.output_edge_overflow_sha256 = quor_json::content_sha256(set.edge_overflow);
  r.output_total_overflow_units = set.total_overflow_units;
  r.output_overflowing_edge_count = set.overflowing_edge_count;
  r.output_max_overflow_units = set.max_overflow_units;
  r.output_max_overflow_unit_edge = set.max_overflow_unit_edge;
  r.output_total_unit_edge_wirelength = set.total_unit_edge_wirelength;
  r.output_total_bend_count = set.total_bend_count;
}

}  // namespace

namespace bounded_improvement {

PassRecord first_pass_evidence(const First& first) {
  PassRecord r;
  r.pass_index = 1;
  r.input_routes_sha256 = first.baseline_routes_sha256;
  r.input_total_overflow_units = first.baseline_total_overflow_units;
  r.hotspot_unit_edge = first.hotspot_unit_edge;
  r.selected_net_id = first.selected_net_id;
  r.improvement_attempted = first.improvement_attempted;
  r.candidate_routed = first.candidate_routed;
  r.improvement_applied = first.improvement_applied;
  r.reroute_blocked_unit_edges = first.reroute_blocked_unit_edges;
  r.reroute_blocked_unit_edges_sha256 = first.reroute_blocked_unit_edges_sha256;
  r.reroute_semantic_request_sha256 = first.reroute_semantic_request_sha256;
  r.reroute_node_visit_count = first.reroute_node_visit_count;
  r.reroute_edge_inspection_count = first.reroute_edge_inspection_count;
  r.reroute_expanded_state_count = first.reroute_expanded_state_count;
  r.reroute_expanded_inspection_count = first.reroute_expanded_inspection_count;
  r.output_routes_sha256 = first.routes_sha256;
  r.output_edge_occupancy_sha256 = first.edge_occupancy_sha256;
  r.output_edge_overflow_sha256 = first.edge_overflow_sha256;
  r.output_total_overflow_units = first.total_overflow_units;
  r.output_overflowing_edge_count = first.overflowing_edge_count;
  r.output_max_overflow_units = first.max_overflow_units;
  r.output_max_overflow_unit_edge = first.max_overflow_unit_edge;
  r.output_total_unit_edge_wirelength = first.total_unit_edge_wirelength;
  r.output_total_bend_count = first.total_bend_count;
  return r;
}

PassRecord next_pass_evidence(std::uint64_t k, std::string input_routes_sha256, std::uint64_t input_total_overflow_units,
                              const CanonicalCongestionCostRouteImprovementPassV0& pass) {
  PassRecord r;
  r.pass_index = k;
  r.input_routes_sha256 = std::move(input_routes_sha256);
  r.input_total_overflow_units = input_total_overflow_units;
  r.hotspot_unit_edge = pass.hotspot_unit_edge;
  r.selected_net_id = pass.selected_net_id;
  r.improvement_attempted = pass.improvement_attempted;
  r.candidate_routed = pass.candidate_routed;
  r.improvement_applied = pass.improvement_applied;
  r.reroute_blocked_unit_edges = pass.reroute_blocked_unit_edges;
  r.reroute_blocked_unit_edges_sha256 = canonical_sha256(std::span<const UnitEdge>(pass.reroute_blocked_unit_edges));
  r.reroute_semantic_request_sha256 = pass.reroute_semantic_request_sha256;
  r.reroute_node_visit_count = pass.reroute_node_visit_count;
  r.reroute_edge_inspection_count = pass.reroute_edge_inspection_count;
  r.reroute_expanded_state_count = pass.reroute_expanded_state_count;
  r.reroute_expanded_inspection_count = pass.reroute_expanded_inspection_count;
  set_output(r, pass.route_set);
  return r;
}

std::expected<Doc, Error> run_chain(Input input, bool strict) {
  Doc doc;
  doc.requested_input_sha256 = quor_json::content_sha256(input);
  auto first = First::derive(input.route_input);
  if (!first) return std::unexpected(first.error());
  doc.first_pass_artifact_sha256 = quor_json::content_sha256(*first);
  auto set = materialize_route_set(input.route_input, first->routes);
  if (!set) return std::unexpected(set.error());
  if (!consistent(*set, *first, strict)) return std::unexpected(Error::NonCanonicalMaterialization);

  // The termination tests of every pass in their order: no strict
  // improvement, then no overflow left, then the pass limit.
  Reason reason = Reason::ZeroOverflow;
  if (first->baseline_total_overflow_units != 0) {
    doc.passes.push_back(first_pass_evidence(*first));
    if (!first->improvement_applied) {
      reason = Reason::NoStrictImprovement;
    } else if (set->total_overflow_units != 0) {
      reason = Reason::RequestedPassLimitReached;
      for (std::uint64_t k = 2; k <= input.max_passes; ++k) {
        std::string input_routes = quor_json::content_sha256(set->routes);
        const std::uint64_t input_total = set->total_overflow_units;
        auto pass = derive_canonical_congestion_cost_route_improvement_pass(input.route_input, std::move(*set));
        if (!pass) return std::unexpected(pass.error());
        doc.passes.push_back(next_pass_evidence(k, std::move(input_routes), input_total, *pass));
        *set = std::move(pass->route_set);
        if (!pass->improvement_applied) {
          reason = Reason::NoStrictImprovement;
          break;
        }
        if (set->total_overflow_units == 0) {
          reason = Reason::ZeroOverflow;
          break;
        }
      }
    } else {
      reason = Reason::ZeroOverflow;
    }
  }
  doc.executed_pass_count = doc.passes.size();
  for (const PassRecord& p : doc.passes) doc.applied_pass_count += p.improvement_applied ? 1 : 0;
  doc.termination_reason = reason;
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

  doc.schema = kMultiNetCongestionCostRouteBoundedImprovementSchema;
  doc.algorithm_id = "bounded_sequential_single_hotspot_saturated_edge_blocking_bend_aware_reroute";
  doc.algorithm_version = "0";
  doc.selection_policy = "per_pass_maximum_overflow_then_canonical_edge_then_lexicographic_net_id";
  doc.acceptance_policy = "per_pass_strict_total_overflow_reduction";
  doc.termination_policy = "zero_overflow_then_no_strict_improvement_then_requested_pass_limit";
  doc.execution_scope = "local_2d_single_layer_at_most_eight_sequential_single_hotspot_single_net_reroutes";
  doc.requested_input = std::move(input);
  doc.route_input_sha256 = first->requested_input_sha256;
  doc.baseline_artifact_sha256 = first->baseline_artifact_sha256;
  doc.baseline_routes_sha256 = first->baseline_routes_sha256;
  doc.initial_total_overflow_units = first->baseline_total_overflow_units;
  doc.initial_total_unit_edge_wirelength = first->baseline_total_unit_edge_wirelength;
  doc.initial_total_bend_count = first->baseline_total_bend_count;
  doc.reroute_blocked_unit_edge_limit = kRerouteBlockedUnitEdgeLimit;
  doc.hard_max_passes = kHardMaxPasses;
  doc.authority = {};
  doc.authority.overflow_improvement_authority = true;
  doc.authority.bounded_sequential_local_reroute_authority = true;
  doc.authority.caller_selected_bounded_pass_limit_authority = true;
  return doc;
}

}  // namespace bounded_improvement

std::expected<Doc, Error> Doc::derive(Input input) {
  if (input.max_passes == 0) return std::unexpected(Error::InvalidContract);
  if (input.max_passes > kHardMaxPasses) return std::unexpected(Error::LimitExceeded);
  return bounded_improvement::run_chain(std::move(input), false);
}

std::expected<void, Error> Doc::validate() const { return detail::validate_by_rederivation(*this); }

std::expected<std::string, Error> Doc::canonical_json_bytes() const {
  return detail::validated_compact_bytes(*this);
}

quor_json::Result<Doc> read_multi_net_congestion_cost_route_bounded_improvement_json_value(
    const quor_json::Value& value) {
  return quor_json::read_value<Doc>(value);
}

std::expected<HandlerDocument, HandlerFailure> run_multi_net_congestion_cost_route_improve_bounded_cli(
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
