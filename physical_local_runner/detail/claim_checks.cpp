#include "physical_local_runner/detail/claim_checks.hpp"

#include <set>

namespace quor_physical_local_runner::multi_net {

Check walk_route(const std::string& net_id, const DbuPointV0& source, const DbuPointV0& sink,
                 std::span<const DbuPointV0> path, const DbuPointV0& net_source, const DbuPointV0& net_sink,
                 OccupancyMap& loads, const WalkContext& ctx) {
  auto at = [&](std::string_view reason, std::uint64_t index) {
    Mismatch m = for_net(reason, net_id);
    m.path_index = index;
    return m;
  };
  if (!(source == net_source) || !(sink == net_sink)) {
    Mismatch m = at("route_endpoint_mismatch", 0);
    m.expected_point = net_source;
    m.actual_point = source;
    return m;
  }
  if (path.empty()) return for_net("route_path_empty", net_id);
  if (!(path.front() == source)) {
    Mismatch m = at("route_endpoint_mismatch", 0);
    m.expected_point = source;
    m.actual_point = path.front();
    return m;
  }
  if (!(path.back() == sink)) {
    Mismatch m = at("route_endpoint_mismatch", path.size() - 1);
    m.expected_point = sink;
    m.actual_point = path.back();
    return m;
  }
  std::set<DbuPointV0, PointLess> nodes{path.front()};
  std::set<UnitEdge, UnitEdgeLess> edges;
  for (std::size_t i = 1; i < path.size(); ++i) {
    const DbuPointV0 q = path[i];
    if (!inside(ctx.bounds, q)) {
      Mismatch m = at("route_point_out_of_bounds", i);
      m.actual_point = q;
      return m;
    }
    const UnitEdge e = normal_edge(path[i - 1], q);
    auto d = step_distance(path[i - 1], q);
    if (!d || *d != 1) {
      Mismatch m = at("route_step_is_not_axis_aligned_unit_edge", i);
      m.actual_unit_edge = e;
      return m;
    }
    if (ctx.fixed.contains(e)) {
      Mismatch m = at("route_traverses_fixed_blocked_edge", i);
      m.expected_unit_edge = e;
      m.actual_unit_edge = e;
      return m;
    }
    if (!edges.insert(e).second) {
      Mismatch m = at("route_repeats_unit_edge", i);
      m.actual_unit_edge = e;
      return m;
    }
    if (!nodes.insert(q).second) {
      Mismatch m = at("route_repeats_node", i);
      m.actual_point = q;
      return m;
    }
    auto [it, inserted] = loads.try_emplace(e, EdgeLoad{0, net_id});
    if (it->second.occupancy == UINT64_MAX) return std::unexpected(Error::ArithmeticOverflow);
    const std::uint64_t count = ++it->second.occupancy;
    const std::uint64_t capacity = ctx.capacities.of(e);
    if (count > capacity) {
      switch (ctx.report) {
        case CapacityReport::CapacityOneConflict: {
          Mismatch m = for_net("cross_net_capacity_one_conflict", it->second.net_id);
          m.path_index = i;
          m.actual_unit_edge = e;
          return m;
        }
        case CapacityReport::UniformExceeded: {
          Mismatch m = at("edge_occupancy_exceeds_capacity", i);
          m.actual_unit_edge = e;
          return m;
        }
        case CapacityReport::EdgeExceeded: {
          Mismatch m = at("edge_occupancy_exceeds_capacity", i);
          m.actual_unit_edge = e;
          m.actual_capacity = capacity;
          m.actual_occupancy = count;
          m.actual_utilization = Ratio{count, capacity};
          return m;
        }
      }
    }
  }
  return std::nullopt;
}

std::optional<Mismatch> compare_canonical_scalars(const OutcomeScalars& claimed, const OutcomeScalars& canonical,
                                                  bool totals) {
  const std::optional<std::string> net = claimed.routing_succeeded ? std::nullopt : claimed.first_unroutable_net_id;
  if (claimed.routing_succeeded != canonical.routing_succeeded) return for_net("claimed_routing_status_mismatch", net);
  if (canonical.first_unroutable_net_id != claimed.first_unroutable_net_id) {
    return for_net("first_unroutable_net_mismatch", net);
  }
  if (claimed.provisional_route_count != canonical.provisional_route_count) {
    return for_net("provisional_route_count_mismatch", net);
  }
  if (claimed.provisional_edge_count != canonical.provisional_edge_count) {
    return for_net("provisional_used_edge_count_mismatch", net);
  }
  if (!totals) return std::nullopt;
  if (claimed.total_wirelength != canonical.total_wirelength) {
    return metric("aggregate_wirelength_mismatch", net, canonical.total_wirelength, claimed.total_wirelength);
  }
  if (claimed.total_bends != canonical.total_bends) {
    return metric("aggregate_bend_count_mismatch", net, canonical.total_bends, claimed.total_bends);
  }
  if (claimed.provisional_wirelength != canonical.provisional_wirelength) {
    return metric("provisional_wirelength_mismatch", net, canonical.provisional_wirelength,
                  claimed.provisional_wirelength);
  }
  if (claimed.provisional_bends != canonical.provisional_bends) {
    return metric("provisional_bend_count_mismatch", net, canonical.provisional_bends, claimed.provisional_bends);
  }
  return std::nullopt;
}

std::string verification_identity_sha256(std::string_view semantic, std::string_view claimed) {
  quor_json::HashSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    w.begin_object();
    w.key("original_semantic_request_sha256");
    w.string(semantic);
    w.key("claimed_outcome_sha256");
    w.string(claimed);
    w.end_object();
    w.flush();
  }
  return sink.finish_hex();
}

}  // namespace quor_physical_local_runner::multi_net
