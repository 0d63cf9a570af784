#include "physical_local_runner/verify_detailed_route/verify_detailed_route.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "base/hash/sha256.hpp"
#include "base/num/checked.hpp"
#include "physical_local_runner/artifact_store/artifact_store.hpp"

namespace quor_physical_local_runner::verify_detailed_route {

namespace {

using Edge = PhysicalGlobalRouteEdgeV1;
using Kind = PhysicalGlobalRouteEdgeKindV1;
using Evidence = PhysicalVerifyDetailedRouteEvidenceV1;
using EvidenceList = std::vector<Evidence>;
using Error = PhysicalVerifyDetailedRouteError;
using Fail = std::unexpected<Error>;
using optimize_detailed_route::PhysicalDetailedRouteCapacityViolationV1;
using optimize_detailed_route::PhysicalDetailedRouteEdgeAssignmentV1;
using optimize_detailed_route::PhysicalDetailedRoutePairViolationV1;
using optimize_detailed_route::PhysicalOptimizeDetailedRouteMetricsV1;
using optimize_detailed_route::PhysicalOptimizeDetailedRouteObjectiveV1;

constexpr std::string_view kOffGridReason = "edge is not one in-bounds abstract unit grid corridor";
constexpr std::string_view kPlanarReason = "planar track assignment is absent, out of range, or carries a via site";
constexpr std::string_view kForbiddenInputs = "foundry, geometry, antenna, SI, timing, and signoff inputs are forbidden";

// The six members that an evidence digest covers, in this order.
struct EvidenceDigestText {
  std::string_view code;
  const std::vector<std::string>& net_ids;
  const std::optional<Edge>& edge;
  const std::vector<std::uint8_t>& slots;
  std::string_view expected;
  std::string_view actual;
};

std::string evidence_digest(const EvidenceDigestText& e) {
  quor_json::StringSink sink;
  quor_json::Writer w(sink, quor_json::Layout::Compact);
  w.begin_object();
  w.key("code");
  w.string(e.code);
  w.key("net_ids");
  quor_json::write(w, e.net_ids);
  w.key("edge");
  if (e.edge) {
    quor_json::write(w, *e.edge);
  } else {
    w.null();
  }
  w.key("slots");
  quor_json::write(w, e.slots);
  w.key("expected");
  w.string(e.expected);
  w.key("actual");
  w.string(e.actual);
  w.end_object();
  w.flush();
  return quor_base::hash::sha256_hex(sink.out);
}

std::expected<void, Error> push_evidence(EvidenceList& list, std::string code, std::vector<std::string> net_ids,
                                         std::optional<Edge> edge, std::vector<std::uint8_t> slots,
                                         std::string expected, std::string actual) {
  if (list.size() >= kMaxFindingsPerList) return Fail(LimitExceeded{});
  Evidence e;
  e.evidence_sha256 = evidence_digest({code, net_ids, edge, slots, expected, actual});
  e.code = std::move(code);
  e.net_ids = std::move(net_ids);
  e.edge = edge;
  e.slots = std::move(slots);
  e.expected = std::move(expected);
  e.actual = std::move(actual);
  list.push_back(std::move(e));
  return {};
}

std::expected<void, Error> compare_binding(EvidenceList& list, std::string code, std::string actual,
                                           std::string expected) {
  if (actual == expected) return {};
  return push_evidence(list, std::move(code), {}, std::nullopt, {}, std::move(expected), std::move(actual));
}

std::string flag(bool b) { return b ? "true" : "false"; }
std::string dec(std::uint64_t v) { return std::to_string(v); }
std::string option_text(const std::optional<std::uint8_t>& v) {
  return v ? "Some(" + std::to_string(*v) + ")" : std::string("None");
}
std::uint32_t distance(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : b - a; }

Kind kind_of_class(std::uint8_t c) {
  return c == 0 ? Kind::Horizontal : c == 1 ? Kind::Vertical : Kind::Via;
}
std::string display(Kind k) { return std::string(quor_physical_local_runner::display_name(k)); }

template <class T>
std::string digest(const T& v) {
  return quor_json::content_sha256(v);
}

std::expected<std::uint32_t, Error> narrow32(std::uint64_t n) {
  auto v = quor_base::num::narrow<std::uint32_t>(n);
  if (!v) return Fail(LimitExceeded{});
  return *v;
}

std::expected<PhysicalOptimizeDetailedRouteMetricsV1, Error> reconstruct_metrics(
    std::size_t unrouted, const std::vector<ReconstructedOccupancyV1>& occupancy,
    const PhysicalDetailedRouteViolationsV1& v) {
  PhysicalOptimizeDetailedRouteMetricsV1 m;
  std::set<std::string_view> nets;
  for (const auto& r : occupancy) {
    nets.insert(r.net_id);
    if (!r.slot) {
      ++m.unassigned_edge_count;
    } else if (r.kind_rank == 0 || r.kind_rank == 1) {
      ++m.assigned_planar_edge_count;
    } else if (r.kind_rank == 2) {
      ++m.assigned_via_count;
    }
  }
  m.total_planar_wirelength_units = m.assigned_planar_edge_count;
  m.total_via_count = m.assigned_via_count;
  const std::uint64_t counts[] = {nets.size(),
                                  unrouted,
                                  v.unresolved_shorts.size(),
                                  v.spacing_violations.size(),
                                  v.off_grid_violations.size(),
                                  v.via_violations.size(),
                                  v.capacity_violations.size()};
  std::uint32_t* fields[] = {&m.routed_net_count,          &m.source_unrouted_net_count, &m.unresolved_short_count,
                             &m.spacing_violation_count,   &m.off_grid_violation_count,  &m.via_violation_count,
                             &m.capacity_violation_count};
  for (std::size_t i = 0; i < 7; ++i) {
    auto n = narrow32(counts[i]);
    if (!n) return Fail(n.error());
    *fields[i] = *n;
  }
  for (const auto& c : v.capacity_violations) {
    auto sum = quor_base::num::add(m.capacity_overflow_units, std::uint64_t{c.overflow_units});
    if (!sum) return Fail(Overflow{});
    m.capacity_overflow_units = *sum;
  }
  return m;
}

PhysicalDetailedRoutePairViolationV1 pair_violation(const Edge& edge, const ReconstructedOccupancyV1& a,
                                                    const ReconstructedOccupancyV1& b, std::uint8_t first,
                                                    std::uint8_t second) {
  return {edge, a.net_id, b.net_id, first, second};
}

std::vector<std::uint8_t> slot_list(const std::optional<std::uint8_t>& slot) {
  return slot ? std::vector<std::uint8_t>{*slot} : std::vector<std::uint8_t>{};
}

bool lower_sha256(std::string_view s) { return quor_base::hash::is_lower_sha256_hex(s); }

}  // namespace

std::uint8_t classify_edge(const Edge& e, const PhysicalGlobalRouteGridV1& g) {
  auto inside = [&](const PhysicalGlobalRoutePointV1& p) {
    return p.x < g.x_tracks && p.y < g.y_tracks && p.layer < g.layer_count;
  };
  if (!inside(e.start) || !inside(e.end)) return 3;
  const std::uint32_t dx = distance(e.start.x, e.end.x);
  const std::uint32_t dy = distance(e.start.y, e.end.y);
  const std::uint32_t dl = distance(e.start.layer, e.end.layer);
  if (dl == 0 && dy == 0 && dx == 1) return 0;
  if (dl == 0 && dx == 0 && dy == 1) return 1;
  if (dx == 0 && dy == 0 && dl == 1) return 2;
  return 3;
}

std::expected<PhysicalVerifyDetailedRouteV1, PhysicalVerifyDetailedRouteError> verify_assignments(
    const VerifyInputs& in, PhysicalOptimizeDetailedRouteRulesV1 applied_rules,
    PhysicalVerifyDetailedRouteRuleBindingV1 binding, std::string_view source_rules_sha256,
    std::string_view applied_rules_sha256) {
  const PhysicalOptimizeDetailedRouteV1& detailed = in.detailed_route;
  const PhysicalOptimizeGlobalRouteV1& global = in.global_route;
  const PhysicalGlobalRouteGridV1& grid = global.input.grid;

  // 1. Bounds.
  if (detailed.routes.size() > kMaxRoutes) return Fail(LimitExceeded{});
  std::uint64_t assignment_count = 0;
  for (const auto& r : detailed.routes) {
    auto sum = quor_base::num::add(assignment_count, std::uint64_t{r.assignments.size()});
    if (!sum) return Fail(Overflow{});
    assignment_count = *sum;
  }
  if (assignment_count > kMaxAssignments) return Fail(LimitExceeded{});

  // 2. Lookups over the trusted global route; later duplicates win.
  std::map<Edge, std::uint16_t> capacities;
  for (const auto& u : global.edge_usage) capacities[u.edge] = u.capacity;
  std::map<std::string_view, const PhysicalOptimizedGlobalNetRouteV1*> global_routes;
  for (const auto& r : global.routes) global_routes[r.net_id] = &r;

  EvidenceList mismatches;
  PhysicalVerifyDetailedRouteViolationReportV1 findings;
  PhysicalDetailedRouteViolationsV1 rebuilt;
  auto check = [](std::expected<void, Error> r) { return r; };

  // 3. Source bindings.
  const auto& prov = detailed.provenance;
  const std::string global_entry(in.global_entry_id);
  if (auto r = check(compare_binding(mismatches, "detailed.provenance.source_entry_id", prov.source_entry_id,
                                     global_entry));
      !r) {
    return Fail(r.error());
  }
  if (auto r = compare_binding(mismatches, "detailed.provenance.source_envelope_sha256", prov.source_envelope_sha256,
                               global_entry);
      !r) {
    return Fail(r.error());
  }
  if (auto r = compare_binding(mismatches, "detailed.provenance.source_content_sha256", prov.source_content_sha256,
                               in.global_result.artifact.content_sha256);
      !r) {
    return Fail(r.error());
  }
  if (auto r = compare_binding(mismatches, "detailed.provenance.source_operation_id", prov.source_operation_id,
                               in.global_result.operation_id);
      !r) {
    return Fail(r.error());
  }
  if (auto r = compare_binding(mismatches, "detailed.provenance.source_artifact_schema", prov.source_artifact_schema,
                               in.global_result.artifact.artifact_schema);
      !r) {
    return Fail(r.error());
  }
  if (!prov.source_global_route_rematerialized) {
    if (auto r = push_evidence(mismatches, "source_global_route_rematerialized", {}, std::nullopt, {}, "true", "false");
        !r) {
      return Fail(r.error());
    }
  }
  if (const auto* bound = std::get_if<rule_binding::SourceBoundRulesDigest>(&binding)) {
    if (auto r = compare_binding(mismatches, "source_bound_rules_sha256", bound->source_rules_sha256,
                                 std::string(source_rules_sha256));
        !r) {
      return Fail(r.error());
    }
  }

  // 4. Routes.
  std::set<std::string_view> seen;
  std::vector<ReconstructedOccupancyV1> occupancy;
  occupancy.reserve(assignment_count);
  std::map<Edge, std::vector<std::size_t>> by_edge;
  for (const auto& route : detailed.routes) {
    const std::string& net = route.net_id;
    if (!seen.insert(net).second) {
      if (auto r = push_evidence(mismatches, "duplicate_detailed_route_net_id", {net}, std::nullopt, {},
                                 "one route per net", "duplicate route");
          !r) {
        return Fail(r.error());
      }
    }
    const auto g = global_routes.find(net);
    if (g == global_routes.end()) {
      if (auto r = push_evidence(mismatches, "unknown_detailed_route_net_id", {net}, std::nullopt, {},
                                 "net present in rematerialized global route", "net absent");
          !r) {
        return Fail(r.error());
      }
      continue;
    }
    const PhysicalOptimizedGlobalNetRouteV1& source = *g->second;
    if (auto r = compare_binding(mismatches, "route." + net + ".connected", flag(route.source_global_route_connected),
                                 flag(source.connected));
        !r) {
      return Fail(r.error());
    }
    std::vector<Edge> stored_edges;
    stored_edges.reserve(route.assignments.size());
    for (const auto& a : route.assignments) stored_edges.push_back(a.edge);
    if (auto r = compare_binding(mismatches, "route." + net + ".edge_sequence_sha256", digest(stored_edges),
                                 digest(source.edges));
        !r) {
      return Fail(r.error());
    }
    if (auto r = compare_binding(mismatches, "route." + net + ".assignment_sha256", route.assignment_sha256,
                                 digest(route.assignments));
        !r) {
      return Fail(r.error());
    }
    std::uint64_t planar = 0;
    std::uint64_t vias = 0;
    for (const PhysicalDetailedRouteEdgeAssignmentV1& a : route.assignments) {
      const std::uint8_t cls = classify_edge(a.edge, grid);
      const std::optional<std::uint8_t> slot = a.track_index ? a.track_index : a.via_site_index;
      occupancy.push_back({net, a.edge, cls, slot});
      if (cls == 3) {
        rebuilt.off_grid_violations.push_back({net, a.edge, std::string(kOffGridReason)});
        if (auto r = push_evidence(findings.off_grid, "off_grid_or_non_unit_edge", {net}, a.edge, slot_list(slot),
                                   "one in-bounds abstract unit grid corridor", quor_json::to_compact(a.edge));
            !r) {
          return Fail(r.error());
        }
        continue;
      }
      by_edge[a.edge].push_back(occupancy.size() - 1);
      const Kind expected_kind = kind_of_class(cls);
      if (a.kind != expected_kind) {
        if (auto r = push_evidence(mismatches, "assignment_edge_kind", {net}, a.edge, slot_list(slot),
                                   display(expected_kind), display(a.kind));
            !r) {
          return Fail(r.error());
        }
      }
      const std::string actual = "trackIndex=" + option_text(a.track_index) + ",viaSiteIndex=" + option_text(a.via_site_index);
      if (cls == 0 || cls == 1) {
        auto sum = quor_base::num::add(planar, std::uint64_t{1});
        if (!sum) return Fail(Overflow{});
        planar = *sum;
        const bool valid = !a.via_site_index && a.track_index && *a.track_index < applied_rules.tracks_per_corridor;
        if (!valid) {
          rebuilt.off_grid_violations.push_back({net, a.edge, std::string(kPlanarReason)});
          if (auto r = push_evidence(findings.off_grid, "invalid_planar_track_assignment", {net}, a.edge,
                                     slot_list(slot),
                                     "trackIndex in [0," + dec(applied_rules.tracks_per_corridor) +
                                         ") and viaSiteIndex absent",
                                     actual);
              !r) {
            return Fail(r.error());
          }
        }
      } else {
        auto sum = quor_base::num::add(vias, std::uint64_t{1});
        if (!sum) return Fail(Overflow{});
        vias = *sum;
        const bool valid =
            !a.track_index && a.via_site_index && *a.via_site_index < applied_rules.via_sites_per_transition;
        if (!valid) {
          if (auto r = push_evidence(findings.via, "invalid_via_site_assignment", {net}, a.edge, slot_list(slot),
                                     "viaSiteIndex in [0," + dec(applied_rules.via_sites_per_transition) +
                                         ") and trackIndex absent",
                                     actual);
              !r) {
            return Fail(r.error());
          }
        }
      }
    }
    if (auto r = compare_binding(mismatches, "route." + net + ".planar_wirelength_units",
                                 dec(route.planar_wirelength_units), dec(planar));
        !r) {
      return Fail(r.error());
    }
    if (auto r = compare_binding(mismatches, "route." + net + ".via_count", dec(route.via_count), dec(vias)); !r) {
      return Fail(r.error());
    }
  }

  // 5. Nets of the global route without a detailed route.
  for (const auto& r : global.routes) {
    if (seen.contains(r.net_id)) continue;
    if (auto ok = push_evidence(mismatches, "missing_detailed_route_net_id", {r.net_id}, std::nullopt, {},
                                "route present", "route absent");
        !ok) {
      return Fail(ok.error());
    }
  }

  // 6. Occupancy, edge by edge.
  for (const auto& [edge, positions] : by_edge) {
    const std::uint8_t cls = classify_edge(edge, grid);
    for (std::size_t i = 0; i < positions.size(); ++i) {
      const ReconstructedOccupancyV1& a = occupancy[positions[i]];
      for (std::size_t j = i + 1; j < positions.size(); ++j) {
        const ReconstructedOccupancyV1& b = occupancy[positions[j]];
        if (!a.slot || !b.slot) continue;
        const std::uint8_t sa = *a.slot;
        const std::uint8_t sb = *b.slot;
        if (cls == 2) {
          if (sa != sb) continue;
          rebuilt.via_violations.push_back(pair_violation(edge, a, b, sa, sa));
          if (auto r = push_evidence(findings.via, "via_site_collision", {a.net_id, b.net_id}, edge, {sa, sa},
                                     "distinct via sites", "shared via site " + dec(sa));
              !r) {
            return Fail(r.error());
          }
        } else if (sa == sb) {
          rebuilt.unresolved_shorts.push_back(pair_violation(edge, a, b, sa, sa));
          if (auto r = push_evidence(findings.shorts, "planar_track_short", {a.net_id, b.net_id}, edge, {sa, sa},
                                     "distinct planar tracks", "shared track " + dec(sa));
              !r) {
            return Fail(r.error());
          }
        } else if (distance(sa, sb) < applied_rules.minimum_track_spacing) {
          rebuilt.spacing_violations.push_back(pair_violation(edge, a, b, sa, sb));
          if (auto r = push_evidence(findings.spacing, "minimum_track_spacing", {a.net_id, b.net_id}, edge, {sa, sb},
                                     "slot distance >= " + dec(applied_rules.minimum_track_spacing),
                                     "slot distance " + dec(distance(sa, sb)));
              !r) {
            return Fail(r.error());
          }
        }
      }
    }
    std::vector<std::string> nets;
    nets.reserve(positions.size());
    for (std::size_t p : positions) nets.push_back(occupancy[p].net_id);
    const std::uint32_t rule_capacity =
        cls == 2 ? applied_rules.via_sites_per_transition : applied_rules.tracks_per_corridor;
    std::uint32_t global_capacity = 0;
    if (const auto c = capacities.find(edge); c != capacities.end()) {
      global_capacity = c->second;
    } else if (auto r = push_evidence(mismatches, "assignment_edge_global_capacity_binding", nets, edge, {},
                                      "edge present in rematerialized global-route usage", "edge absent");
               !r) {
      return Fail(r.error());
    }
    const std::uint32_t effective = std::min(rule_capacity, global_capacity);
    auto usage = narrow32(positions.size());
    if (!usage) return Fail(usage.error());
    if (*usage > effective) {
      const std::uint32_t overflow = *usage - effective;
      PhysicalDetailedRouteCapacityViolationV1 cv;
      cv.edge = edge;
      cv.kind = kind_of_class(cls);
      cv.effective_capacity = static_cast<std::uint8_t>(effective);
      cv.usage = *usage;
      cv.overflow_units = overflow;
      cv.net_ids = nets;
      rebuilt.capacity_violations.push_back(std::move(cv));
      if (auto r = push_evidence(findings.capacity, "effective_edge_capacity", std::move(nets), edge, {},
                                 "usage <= " + dec(effective), "usage=" + dec(*usage) + ",overflow=" + dec(overflow));
          !r) {
        return Fail(r.error());
      }
    }
  }

  // 7. The occupancy digest over the sorted list.
  std::stable_sort(occupancy.begin(), occupancy.end());
  const std::string occupancy_sha256 = digest(occupancy);

  // 8. Violations: the claimed arrays are compared only through digests.
  const std::string claimed_violations = digest(detailed.violations);
  const std::string rebuilt_violations = digest(rebuilt);
  if (auto r = compare_binding(mismatches, "claimed_violations_sha256", claimed_violations, rebuilt_violations); !r) {
    return Fail(r.error());
  }

  // 9. - 11. Metrics, objective and unrouted nets.
  auto metrics = reconstruct_metrics(detailed.source_unrouted_net_ids.size(), occupancy, rebuilt);
  if (!metrics) return Fail(metrics.error());
  if (auto r = compare_binding(mismatches, "metrics_sha256", digest(detailed.metrics), digest(*metrics)); !r) {
    return Fail(r.error());
  }
  PhysicalOptimizeDetailedRouteObjectiveV1 objective;
  objective.source_unrouted_net_count = metrics->source_unrouted_net_count;
  objective.unresolved_short_count = metrics->unresolved_short_count;
  objective.spacing_violation_count = metrics->spacing_violation_count;
  objective.off_grid_violation_count = metrics->off_grid_violation_count;
  objective.via_violation_count = metrics->via_violation_count;
  objective.capacity_overflow_units = metrics->capacity_overflow_units;
  objective.total_planar_wirelength_units = metrics->total_planar_wirelength_units;
  objective.total_via_count = metrics->total_via_count;
  if (auto r = compare_binding(mismatches, "selected_objective_sha256", digest(detailed.selected_objective),
                               digest(objective));
      !r) {
    return Fail(r.error());
  }
  if (auto r = compare_binding(mismatches, "source_unrouted_net_ids_sha256", digest(detailed.source_unrouted_net_ids),
                               digest(global.unrouted_net_ids));
      !r) {
    return Fail(r.error());
  }

  // 12. Summary.
  PhysicalVerifyDetailedRouteV1 report;
  PhysicalVerifyDetailedRouteSummaryV1& s = report.summary;
  const std::size_t lengths[] = {findings.shorts.size(), findings.spacing.size(), findings.off_grid.size(),
                                 findings.via.size(),    findings.capacity.size(), mismatches.size()};
  std::uint32_t* counts[] = {&s.short_count, &s.spacing_count,  &s.off_grid_count,
                             &s.via_count,   &s.capacity_count, &s.source_binding_mismatch_count};
  bool verified = true;
  for (std::size_t i = 0; i < 6; ++i) {
    auto n = narrow32(lengths[i]);
    if (!n) return Fail(n.error());
    *counts[i] = *n;
    verified = verified && *n == 0;
  }
  s.verified = verified;
  s.assignment_count = assignment_count;

  // 13. Assembly.
  report.schema = kVerifyReportSchema;
  report.verifier_id = kVerifierId;
  report.verifier_version = "1";
  report.scope = kVerifierScope;
  report.authority.bounded_abstract_verifier = true;
  report.authority.trusted_persisted_artifacts_only = true;
  report.authority.independent_occupancy_reconstruction = true;
  report.source_entry_id = in.detailed_entry_id;
  report.source_global_route_entry_id = in.global_entry_id;
  report.rules = std::move(applied_rules);
  report.rules_binding = std::move(binding);
  report.violations = std::move(findings);
  report.source_binding_mismatches = std::move(mismatches);
  PhysicalVerifyDetailedRouteProvenanceV1& p = report.provenance;
  p.engine = operation::kEngineName;
  p.engine_version = operation::kEngineVersion;
  p.implementation = kVerifyAssignmentsImplementation;
  p.verifier_id = kVerifierId;
  p.verifier_version = "1";
  p.deterministic = true;
  p.source_detailed_route_entry_id = in.detailed_entry_id;
  p.source_detailed_route_content_sha256 = in.detailed_result.artifact.content_sha256;
  p.source_global_route_entry_id = in.global_entry_id;
  p.source_global_route_content_sha256 = in.global_result.artifact.content_sha256;
  p.source_rules_sha256 = source_rules_sha256;
  p.applied_rules_sha256 = applied_rules_sha256;
  p.reconstructed_occupancy_sha256 = occupancy_sha256;
  p.claimed_violations_sha256 = claimed_violations;
  p.reconstructed_violations_sha256 = rebuilt_violations;
  p.claimed_violation_arrays_trusted = false;
  p.source_global_route_rematerialized = true;
  p.workspace_read_used = true;
  p.network_used = false;
  p.external_process_used = false;
  return report;
}

namespace {

struct LoadedDetailed {
  operation::PhysicalCommandResultV1 result;
  PhysicalOptimizeDetailedRouteV1 route;
};

std::expected<LoadedDetailed, Error> load_detailed_source(const artifact_store::PhysicalArtifactStore& store,
                                                          std::string_view entry_id) {
  if (!lower_sha256(entry_id)) return Fail(InvalidInput{"source entry ID must be lowercase SHA-256"});
  auto bytes = store.load_result_json(entry_id);
  if (!bytes) return Fail(Store{bytes.error()});
  auto result = operation::read_physical_command_result(*bytes);
  if (!result) return Fail(Json{result.error().describe()});
  if (result->command != "optimize-detailed-route" ||
      result->operation_id != operation::command_operation_id("optimize-detailed-route") ||
      result->artifact.artifact_schema != optimize_detailed_route::kDetailedRouteSchema ||
      !result->provenance.workspace_read_used) {
    return Fail(SourceMismatch{"entry is not an exact optimize-detailed-route receipt"});
  }
  auto route = PhysicalOptimizeDetailedRouteV1::read_json_value(result->artifact.payload);
  if (!route) return Fail(Json{route.error().describe()});
  if (route->schema != optimize_detailed_route::kDetailedRouteSchema) {
    return Fail(SourceMismatch{"detailed-route payload schema is invalid"});
  }
  return LoadedDetailed{std::move(*result), std::move(*route)};
}

std::expected<void, Error> admit(const PhysicalOptimizeDetailedRouteRulesV1& rules) {
  switch (optimize_detailed_route::admit_rules(rules)) {
    case optimize_detailed_route::RulesAdmission::OutOfRange: return Fail(LimitExceeded{});
    case optimize_detailed_route::RulesAdmission::ForbiddenInput: return Fail(InvalidInput{std::string(kForbiddenInputs)});
    case optimize_detailed_route::RulesAdmission::Admitted: break;
  }
  return {};
}

std::expected<operation::PhysicalCommandResultV1, Error> execute_loaded(
    const artifact_store::PhysicalArtifactStore& store, std::string_view entry_id, const LoadedDetailed& detailed,
    PhysicalVerifyDetailedRouteRuleBindingV1 binding) {
  const PhysicalOptimizeDetailedRouteRulesV1& stored_rules = detailed.route.rules;
  if (auto ok = admit(stored_rules); !ok) return Fail(ok.error());
  const std::string source_rules_sha256 = quor_json::content_sha256(stored_rules);
  PhysicalOptimizeDetailedRouteRulesV1 applied;
  if (const auto* bound = std::get_if<rule_binding::SourceBoundRulesDigest>(&binding)) {
    if (!lower_sha256(bound->source_rules_sha256)) {
      return Fail(InvalidInput{"source rules digest must be lowercase SHA-256"});
    }
    applied = stored_rules;
  } else {
    const auto& rules = std::get<rule_binding::ExplicitRules>(binding).rules;
    if (auto ok = admit(rules); !ok) return Fail(ok.error());
    applied = rules;
  }
  const std::string applied_rules_sha256 = quor_json::content_sha256(applied);
  const PhysicalVerifyDetailedRouteRequestV1 request{std::string(kVerifyRequestSchema), 1, std::string(entry_id),
                                                     binding};
  const std::string request_sha256 = quor_json::content_sha256(request);

  const std::string global_entry = detailed.route.source_entry_id;
  if (!lower_sha256(global_entry)) {
    return Fail(SourceMismatch{"embedded global-route entry ID is not lowercase SHA-256"});
  }
  auto bytes = store.load_result_json(global_entry);
  if (!bytes) return Fail(Store{bytes.error()});
  auto global_result = operation::read_physical_command_result(*bytes);
  if (!global_result) return Fail(Json{global_result.error().describe()});
  if (global_result->command != "optimize-global-route" ||
      global_result->operation_id != operation::command_operation_id("optimize-global-route") ||
      global_result->artifact.artifact_schema != kOptimizeGlobalRouteSchema ||
      global_result->provenance.workspace_read_used) {
    return Fail(SourceMismatch{"embedded source is not an exact optimize-global-route receipt"});
  }
  auto global = PhysicalOptimizeGlobalRouteV1::read_json_value(global_result->artifact.payload);
  if (!global) return Fail(Json{global.error().describe()});
  auto again = PhysicalOptimizeGlobalRouteV1::derive(global->input.clone(), global_result->provenance.engine_version);
  if (!again) return Fail(SourceMismatch{"global-route source cannot be independently rematerialized"});
  auto again_value = again->to_json_value();
  if (!again_value) return Fail(Json{"the global route has no value form"});
  if (!(*again_value == global_result->artifact.payload)) {
    return Fail(SourceMismatch{"global-route source differs from independent rematerialization"});
  }

  const VerifyInputs inputs{entry_id, detailed.result, detailed.route, global_entry, *global_result, *global};
  auto report = verify_assignments(inputs, std::move(applied), std::move(binding), source_rules_sha256,
                                   applied_rules_sha256);
  if (!report) return Fail(report.error());
  quor_json::Value payload = report->write_json_value();
  const std::string text = quor_json::to_compact(payload);

  operation::PhysicalCommandResultV1 out;
  out.schema = operation::kCommandResultSchema;
  out.version = operation::kCommandContractVersion;
  out.operation_id = operation::command_operation_id("verify-detailed-route");
  out.command = "verify-detailed-route";
  out.input_schema = kVerifyRequestSchema;
  out.artifact.content_sha256 = quor_base::hash::sha256_hex(text);
  out.artifact.artifact_id = operation::command_artifact_id("verify-detailed-route", out.artifact.content_sha256);
  out.artifact.artifact_schema = kVerifyReportSchema;
  out.artifact.media_type = operation::kMediaTypeJson;
  out.artifact.size_bytes = text.size();
  out.artifact.execution_semantics = kVerifyDetailedRouteSemantics;
  out.artifact.payload = std::move(payload);
  auto& p = out.provenance;
  p.contract_version = operation::kCommandContractVersion;
  p.engine = operation::kEngineName;
  p.engine_version = operation::kEngineVersion;
  p.implementation = kVerifyDetailedRouteImplementation;
  p.operation_id = out.operation_id;
  p.request_sha256 = request_sha256;
  p.deterministic = true;
  p.workspace_read_used = true;
  return out;
}

}  // namespace

std::expected<operation::PhysicalCommandResultV1, PhysicalVerifyDetailedRouteError> execute_verify_detailed_route_v1(
    quor_base::ByteView workspace_root, std::string_view source_entry_id,
    PhysicalVerifyDetailedRouteRuleBindingV1 binding) {
  auto store = artifact_store::PhysicalArtifactStore::open(workspace_root);
  if (!store) return Fail(Store{store.error()});
  auto detailed = load_detailed_source(*store, source_entry_id);
  if (!detailed) return Fail(detailed.error());
  return execute_loaded(*store, source_entry_id, *detailed, std::move(binding));
}

std::expected<operation::PhysicalCommandResultV1, PhysicalVerifyDetailedRouteError>
execute_verify_detailed_route_source_bound_v1(quor_base::ByteView workspace_root, std::string_view source_entry_id) {
  auto store = artifact_store::PhysicalArtifactStore::open(workspace_root);
  if (!store) return Fail(Store{store.error()});
  auto detailed = load_detailed_source(*store, source_entry_id);
  if (!detailed) return Fail(detailed.error());
  PhysicalVerifyDetailedRouteRuleBindingV1 binding{
      rule_binding::SourceBoundRulesDigest{quor_json::content_sha256(detailed->route.rules)}};
  return execute_loaded(*store, source_entry_id, *detailed, std::move(binding));
}

}  // namespace quor_physical_local_runner::verify_detailed_route
