#include "physical_local_runner/optimize_detailed_route/optimize_detailed_route.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "base/det/det.hpp"
#include "base/hash/sha256.hpp"
#include "base/num/checked.hpp"
#include "physical_local_runner/artifact_store/artifact_store.hpp"

namespace quor_physical_local_runner::optimize_detailed_route {

namespace {

using Edge = PhysicalGlobalRouteEdgeV1;
using Kind = PhysicalGlobalRouteEdgeKindV1;
using Objective = PhysicalOptimizeDetailedRouteObjectiveV1;
using Error = PhysicalOptimizeDetailedRouteError;
using Fail = std::unexpected<Error>;

constexpr std::array<std::string_view, 8> kObjectiveOrder{
    "source_unrouted_net_count", "unresolved_short_count",        "spacing_violation_count",
    "off_grid_violation_count",  "via_violation_count",           "capacity_overflow_units",
    "total_planar_wirelength_units", "total_via_count"};

// The working kinds: the three edge kinds and the off-grid edges.
enum class Working : std::uint8_t { Horizontal, Vertical, Via, OffGrid };

struct WorkingAssignment {
  std::string net_id;
  Edge edge;
  bool assigned = false;
  std::uint8_t slot = 0;
  Working kind = Working::OffGrid;
};

std::uint32_t gap(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : b - a; }

Working classify(const Edge& e, const PhysicalGlobalRouteGridV1& g) {
  const bool in_bounds = e.start.x < g.x_tracks && e.end.x < g.x_tracks && e.start.y < g.y_tracks &&
                         e.end.y < g.y_tracks && e.start.layer < g.layer_count && e.end.layer < g.layer_count;
  if (!in_bounds) return Working::OffGrid;
  const std::uint32_t dx = gap(e.start.x, e.end.x);
  const std::uint32_t dy = gap(e.start.y, e.end.y);
  const std::uint32_t dl = gap(e.start.layer, e.end.layer);
  if (dx == 1 && dy == 0 && dl == 0) return Working::Horizontal;
  if (dx == 0 && dy == 1 && dl == 0) return Working::Vertical;
  if (dx == 0 && dy == 0 && dl == 1) return Working::Via;
  return Working::OffGrid;
}

std::uint8_t slot_count(Working k, const PhysicalOptimizeDetailedRouteRulesV1& rules) {
  return k == Working::Via ? rules.via_sites_per_transition : rules.tracks_per_corridor;
}

Kind public_kind(Working k) {
  switch (k) {
    case Working::Vertical: return Kind::Vertical;
    case Working::Via: return Kind::Via;
    case Working::Horizontal:
    case Working::OffGrid: return Kind::Horizontal;
  }
  return Kind::Horizontal;
}

bool working_less(const WorkingAssignment& a, const WorkingAssignment& b) {
  if (a.net_id != b.net_id) return a.net_id < b.net_id;
  return a.edge < b.edge;
}

// The slots already taken on each edge, with the net that took them, so an
// assignment looks up its occupants without scanning the whole list.
// Entries are positions in the list being built.
using Occupancy = std::map<Edge, std::vector<std::size_t>>;

void occupy(Occupancy& occ, const std::vector<WorkingAssignment>& list, std::size_t i) {
  if (list[i].assigned) occ[list[i].edge].push_back(i);
}

struct Context {
  const PhysicalGlobalRouteGridV1& grid;
  const PhysicalOptimizeDetailedRouteRulesV1& rules;
  const std::map<Edge, std::uint16_t>& capacity;
};

// Appends one assignment per edge of the route, in the route's order.
void assign_one_route(std::vector<WorkingAssignment>& list, Occupancy& occ,
                      const PhysicalOptimizedGlobalNetRouteV1& route, const Context& cx, std::uint32_t pass) {
  for (const Edge& e : route.edges) {
    WorkingAssignment w;
    w.net_id = route.net_id;
    w.edge = e;
    w.kind = classify(e, cx.grid);
    if (w.kind == Working::OffGrid) {
      list.push_back(std::move(w));
      continue;
    }
    const std::uint32_t n = slot_count(w.kind, cx.rules);
    std::uint8_t chosen = 0;
    if (n > 1) {
      quor_base::det::LeBytes item;
      item.raw(route.net_id)
          .u16(e.start.x)
          .u16(e.start.y)
          .u8(e.start.layer)
          .u16(e.end.x)
          .u16(e.end.y)
          .u8(e.end.layer);
      const std::uint32_t preferred =
          quor_base::det::seeded_digest(cx.rules.deterministic_seed, pass, item.bytes())[0] % n;
      const auto found = occ.find(e);
      std::tuple<std::uint32_t, std::uint32_t, std::uint32_t> best{~0u, ~0u, ~0u};
      for (std::uint32_t k = 0; k < n; ++k) {
        std::uint32_t shorts = 0;
        std::uint32_t spacing = 0;
        if (found != occ.end()) {
          for (std::size_t at : found->second) {
            const WorkingAssignment& o = list[at];
            if (o.net_id == route.net_id) continue;  // a net's own edges never count
            const std::uint32_t slot = o.slot;
            if (slot == k) {
              ++shorts;
            } else if (w.kind != Working::Via && gap(k, slot) < cx.rules.minimum_track_spacing) {
              ++spacing;
            }
          }
        }
        const std::tuple<std::uint32_t, std::uint32_t, std::uint32_t> key{shorts, spacing, (k + n - preferred) % n};
        if (key < best) {
          best = key;
          chosen = static_cast<std::uint8_t>(k);
        }
      }
    }
    w.assigned = true;
    w.slot = chosen;
    list.push_back(std::move(w));
    occupy(occ, list, list.size() - 1);
  }
}

std::expected<std::uint32_t, Error> count32(std::size_t n) {
  auto v = quor_base::num::narrow<std::uint32_t>(n);
  if (!v) return Fail(LimitExceeded{});
  return *v;
}

std::expected<PhysicalDetailedRouteViolationsV1, Error> evaluate_violations(const std::vector<WorkingAssignment>& list,
                                                                            const Context& cx) {
  PhysicalDetailedRouteViolationsV1 v;
  std::map<Edge, std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const WorkingAssignment& w = list[i];
    if (w.kind == Working::OffGrid || classify(w.edge, cx.grid) == Working::OffGrid) {
      v.off_grid_violations.push_back({w.net_id, w.edge, std::string(kOffGridReason)});
      continue;
    }
    groups[w.edge].push_back(i);
  }
  for (const auto& [edge, members] : groups) {
    const Working kind = list[members.front()].kind;
    for (std::size_t i = 0; i < members.size(); ++i) {
      const WorkingAssignment& a = list[members[i]];
      if (!a.assigned) continue;
      for (std::size_t j = i + 1; j < members.size(); ++j) {
        const WorkingAssignment& b = list[members[j]];
        if (!b.assigned) continue;
        PhysicalDetailedRoutePairViolationV1 pair{edge, a.net_id, b.net_id, a.slot, b.slot};
        if (kind == Working::Via) {
          if (a.slot == b.slot) v.via_violations.push_back(std::move(pair));
        } else if (a.slot == b.slot) {
          v.unresolved_shorts.push_back(std::move(pair));
        } else if (gap(a.slot, b.slot) < cx.rules.minimum_track_spacing) {
          v.spacing_violations.push_back(std::move(pair));
        }
      }
    }
    auto usage = quor_base::num::narrow<std::uint32_t>(members.size());
    if (!usage) return Fail(LimitExceeded{});
    const auto cap = cx.capacity.find(edge);
    const std::uint32_t map_capacity = cap == cx.capacity.end() ? 0 : cap->second;
    const auto effective = static_cast<std::uint8_t>(std::min<std::uint32_t>(map_capacity, slot_count(kind, cx.rules)));
    if (effective < *usage) {
      PhysicalDetailedRouteCapacityViolationV1 c;
      c.edge = edge;
      c.kind = public_kind(kind);
      c.effective_capacity = effective;
      c.usage = *usage;
      c.overflow_units = *usage - effective;
      c.net_ids.reserve(members.size());
      for (std::size_t m : members) c.net_ids.push_back(list[m].net_id);
      v.capacity_violations.push_back(std::move(c));
    }
  }
  return v;
}

std::expected<Objective, Error> objective_of(const std::vector<WorkingAssignment>& list,
                                             const PhysicalDetailedRouteViolationsV1& v, std::size_t unrouted) {
  Objective o;
  auto a = count32(unrouted);
  auto b = count32(v.unresolved_shorts.size());
  auto c = count32(v.spacing_violations.size());
  auto d = count32(v.off_grid_violations.size());
  auto e = count32(v.via_violations.size());
  if (!a || !b || !c || !d || !e) return Fail(LimitExceeded{});
  o.source_unrouted_net_count = *a;
  o.unresolved_short_count = *b;
  o.spacing_violation_count = *c;
  o.off_grid_violation_count = *d;
  o.via_violation_count = *e;
  for (const auto& cv : v.capacity_violations) {
    auto sum = quor_base::num::add(o.capacity_overflow_units, std::uint64_t{cv.overflow_units});
    if (!sum) return Fail(Overflow{});
    o.capacity_overflow_units = *sum;
  }
  for (const WorkingAssignment& w : list) {
    if (w.kind == Working::Via) {
      ++o.total_via_count;
    } else if (w.kind != Working::OffGrid) {
      ++o.total_planar_wirelength_units;
    }
  }
  return o;
}

std::expected<PhysicalOptimizeDetailedRouteMetricsV1, Error> metrics(const std::vector<WorkingAssignment>& list,
                                                                     std::size_t unrouted,
                                                                     const PhysicalDetailedRouteViolationsV1& v) {
  PhysicalOptimizeDetailedRouteMetricsV1 m;
  std::set<std::string_view> nets;
  for (const WorkingAssignment& w : list) {
    nets.insert(w.net_id);
    if (!w.assigned) {
      ++m.unassigned_edge_count;
    } else if (w.kind == Working::Via) {
      ++m.assigned_via_count;
    } else {
      ++m.assigned_planar_edge_count;
    }
  }
  m.total_planar_wirelength_units = m.assigned_planar_edge_count;
  m.total_via_count = m.assigned_via_count;
  auto routed = count32(nets.size());
  auto source = count32(unrouted);
  auto shorts = count32(v.unresolved_shorts.size());
  auto spacing = count32(v.spacing_violations.size());
  auto off = count32(v.off_grid_violations.size());
  auto via = count32(v.via_violations.size());
  auto cap = count32(v.capacity_violations.size());
  if (!routed || !source || !shorts || !spacing || !off || !via || !cap) return Fail(LimitExceeded{});
  m.routed_net_count = *routed;
  m.source_unrouted_net_count = *source;
  m.unresolved_short_count = *shorts;
  m.spacing_violation_count = *spacing;
  m.off_grid_violation_count = *off;
  m.via_violation_count = *via;
  m.capacity_violation_count = *cap;
  for (const auto& cv : v.capacity_violations) {
    auto sum = quor_base::num::add(m.capacity_overflow_units, std::uint64_t{cv.overflow_units});
    if (!sum) return Fail(Overflow{});
    m.capacity_overflow_units = *sum;
  }
  return m;
}

// Ascending ids, then stably by SHA-256(seed, iteration, id).
std::vector<std::string> deterministic_net_order(const std::set<std::string>& ids, std::uint64_t seed,
                                                 std::uint32_t iteration) {
  std::vector<std::pair<quor_base::hash::Digest, std::string>> keyed;
  keyed.reserve(ids.size());
  for (const std::string& id : ids) keyed.emplace_back(quor_base::det::seeded_digest(seed, iteration, id), id);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  out.reserve(keyed.size());
  for (auto& [digest, id] : keyed) out.push_back(std::move(id));
  return out;
}

std::set<std::string> candidates(const PhysicalDetailedRouteViolationsV1& v) {
  std::set<std::string> out;
  for (const auto* list : {&v.unresolved_shorts, &v.spacing_violations, &v.via_violations}) {
    for (const auto& p : *list) {
      out.insert(p.first_net_id);
      out.insert(p.second_net_id);
    }
  }
  for (const auto& o : v.off_grid_violations) out.insert(o.net_id);
  for (const auto& c : v.capacity_violations) out.insert(c.net_ids.begin(), c.net_ids.end());
  return out;
}

std::size_t edge_total(const PhysicalOptimizeGlobalRouteV1& g) {
  std::size_t n = 0;
  for (const auto& r : g.routes) n += r.edges.size();
  return n;
}

struct Held {
  std::vector<WorkingAssignment> list;
  PhysicalDetailedRouteViolationsV1 violations;
  Objective objective;
};

std::expected<Held, Error> evaluate(std::vector<WorkingAssignment> list, const Context& cx, std::size_t unrouted) {
  std::stable_sort(list.begin(), list.end(), working_less);
  auto v = evaluate_violations(list, cx);
  if (!v) return Fail(v.error());
  auto o = objective_of(list, *v, unrouted);
  if (!o) return Fail(o.error());
  return Held{std::move(list), std::move(*v), *o};
}

std::string json_error_text(const quor_json::ReadError& e) { return e.describe(); }

}  // namespace

RulesAdmission admit_rules(const PhysicalOptimizeDetailedRouteRulesV1& r) {
  auto in = [](std::uint64_t v, std::uint64_t hi) { return 1 <= v && v <= hi; };
  if (!in(r.tracks_per_corridor, 8) || !in(r.minimum_track_spacing, 4) || !in(r.via_sites_per_transition, 8) ||
      !in(r.max_repair_iterations, 8) || !in(r.max_ripup_nets_per_iteration, 8)) {
    return RulesAdmission::OutOfRange;
  }
  if (r.lef || r.def || r.real_layer_geometry || !r.foundry_drc_rules.empty() || !r.antenna_rules.empty() ||
      !r.signal_integrity_constraints.empty() || !r.timing_constraints.empty() || r.signoff_requested) {
    return RulesAdmission::ForbiddenInput;
  }
  return RulesAdmission::Admitted;
}

std::string rules_sha256(const PhysicalOptimizeDetailedRouteRulesV1& rules) { return quor_json::content_sha256(rules); }

std::expected<PhysicalOptimizeDetailedRouteV1, PhysicalOptimizeDetailedRouteError> derive_detailed_route(
    std::string_view source_entry_id, const operation::PhysicalCommandResultV1& source_receipt,
    const PhysicalOptimizeGlobalRouteV1& global_route, PhysicalOptimizeDetailedRouteRulesV1 rules,
    std::string_view engine_version) {
  std::map<Edge, std::uint16_t> capacity;
  for (const auto& u : global_route.edge_usage) capacity[u.edge] = u.capacity;
  const Context cx{global_route.input.grid, rules, capacity};
  const std::size_t unrouted = global_route.unrouted_net_ids.size();
  const std::size_t total_edges = edge_total(global_route);

  std::vector<WorkingAssignment> initial;
  initial.reserve(total_edges);
  {
    Occupancy occ;
    for (const auto& route : global_route.routes) assign_one_route(initial, occ, route, cx, 0);
  }
  auto first = evaluate(std::move(initial), cx, unrouted);
  if (!first) return Fail(first.error());
  Held held = std::move(*first);
  const Objective initial_objective = held.objective;

  std::vector<PhysicalOptimizeDetailedRouteRepairIterationV1> records;
  for (std::uint32_t i = 1; i <= rules.max_repair_iterations; ++i) {
    const std::set<std::string> ids = candidates(held.violations);
    if (ids.empty()) break;
    std::vector<std::string> order = deterministic_net_order(ids, rules.deterministic_seed, i);
    if (order.size() > rules.max_ripup_nets_per_iteration) order.resize(rules.max_ripup_nets_per_iteration);
    const std::set<std::string_view> ripped(order.begin(), order.end());

    std::vector<WorkingAssignment> next;
    next.reserve(total_edges);
    Occupancy occ;
    for (const WorkingAssignment& w : held.list) {
      if (ripped.contains(w.net_id)) continue;
      next.push_back(w);
    }
    for (std::size_t at = 0; at < next.size(); ++at) occupy(occ, next, at);
    for (const std::string& id : order) {
      const auto route = std::find_if(global_route.routes.begin(), global_route.routes.end(),
                                      [&](const auto& r) { return r.net_id == id; });
      if (route == global_route.routes.end()) return Fail(SourceMismatch{});
      assign_one_route(next, occ, *route, cx, i);
    }
    auto candidate = evaluate(std::move(next), cx, unrouted);
    if (!candidate) return Fail(candidate.error());
    const bool accepted = candidate->objective < held.objective;
    records.push_back({i, order, held.objective, candidate->objective, accepted});
    if (accepted) held = std::move(*candidate);
  }

  PhysicalOptimizeDetailedRouteV1 doc;
  doc.routes.reserve(global_route.routes.size());
  for (const auto& route : global_route.routes) {
    PhysicalDetailedNetRouteV1 r;
    r.net_id = route.net_id;
    r.source_global_route_connected = route.connected;
    // The held list is sorted by net id: the net's entries are one run.
    auto lo = std::lower_bound(held.list.begin(), held.list.end(), route.net_id,
                               [](const WorkingAssignment& w, const std::string& id) { return w.net_id < id; });
    for (auto it = lo; it != held.list.end() && it->net_id == route.net_id; ++it) {
      PhysicalDetailedRouteEdgeAssignmentV1 a;
      a.edge = it->edge;
      a.kind = public_kind(it->kind);
      if (it->assigned && it->kind == Working::Via) {
        a.via_site_index = it->slot;
        ++r.via_count;
      } else {
        if (it->assigned) a.track_index = it->slot;
        ++r.planar_wirelength_units;
      }
      r.assignments.push_back(a);
    }
    r.assignment_sha256 = quor_json::content_sha256(r.assignments);
    doc.routes.push_back(std::move(r));
  }
  auto m = metrics(held.list, unrouted, held.violations);
  if (!m) return Fail(m.error());
  auto executed = count32(records.size());
  if (!executed) return Fail(executed.error());

  doc.schema = kDetailedRouteSchema;
  doc.algorithm_id = kDetailedRouteAlgorithmId;
  doc.algorithm_version = "1";
  doc.scope = kDetailedRouteScope;
  doc.objective_order.assign(kObjectiveOrder.begin(), kObjectiveOrder.end());
  doc.authority.bounded_partial_detailed_router = true;
  doc.authority.trusted_global_route_artifact_only = true;
  doc.authority.deterministic_track_and_via_assignment = true;
  doc.authority.bounded_ripup_and_local_repair = true;
  doc.source_entry_id = source_entry_id;
  doc.source_unrouted_net_ids = global_route.unrouted_net_ids;
  doc.initial_objective = initial_objective;
  doc.selected_objective = held.objective;
  doc.metrics = *m;
  doc.violations = std::move(held.violations);
  doc.repair_iterations = std::move(records);
  PhysicalOptimizeDetailedRouteProvenanceV1& p = doc.provenance;
  p.engine = "physical";
  p.engine_version = engine_version;
  p.implementation = kDetailedRouteAlgorithmId;
  p.deterministic = true;
  p.deterministic_seed = rules.deterministic_seed;
  p.source_entry_id = source_entry_id;
  p.source_envelope_sha256 = source_entry_id;
  p.source_content_sha256 = source_receipt.artifact.content_sha256;
  p.source_operation_id = source_receipt.operation_id;
  p.source_artifact_schema = source_receipt.artifact.artifact_schema;
  p.source_global_route_rematerialized = true;
  p.repair_iterations_executed = *executed;
  p.network_used = false;
  p.external_process_used = false;
  doc.rules = std::move(rules);
  return doc;
}

std::expected<operation::PhysicalCommandResultV1, PhysicalOptimizeDetailedRouteError>
execute_optimize_detailed_route_v1(quor_base::ByteView workspace_root, std::string_view source_entry_id,
                                   PhysicalOptimizeDetailedRouteRulesV1 rules) {
  switch (admit_rules(rules)) {
    case RulesAdmission::OutOfRange: return Fail(LimitExceeded{});
    case RulesAdmission::ForbiddenInput: return Fail(InvalidInput{});
    case RulesAdmission::Admitted: break;
  }
  quor_base::Bytes stored;
  {
    auto store = artifact_store::PhysicalArtifactStore::open(workspace_root);
    if (!store) return Fail(Store{store.error()});
    auto bytes = store->load_result_json(source_entry_id);
    if (!bytes) return Fail(Store{bytes.error()});
    stored = std::move(*bytes);
  }
  auto receipt = operation::read_physical_command_result(stored);
  if (!receipt) return Fail(Json{json_error_text(receipt.error())});
  if (receipt->command != "optimize-global-route" ||
      receipt->operation_id != operation::command_operation_id("optimize-global-route") ||
      receipt->artifact.artifact_schema != kOptimizeGlobalRouteSchema || receipt->provenance.workspace_read_used) {
    return Fail(SourceMismatch{});
  }
  auto global = PhysicalOptimizeGlobalRouteV1::read_json_value(receipt->artifact.payload);
  if (!global) return Fail(SourceMismatch{});
  auto again = PhysicalOptimizeGlobalRouteV1::derive(global->input.clone(), receipt->provenance.engine_version);
  if (!again) return Fail(SourceMismatch{});
  auto again_value = again->to_json_value();
  if (!again_value) return Fail(Json{"the global route has no value form"});
  if (!(*again_value == receipt->artifact.payload)) return Fail(SourceMismatch{});

  PhysicalOptimizeDetailedRouteRequestV1 request{std::string(kDetailedRouteRequestSchema), 1,
                                                 std::string(source_entry_id), rules};
  const std::string request_sha256 = quor_json::content_sha256(request);

  auto doc = derive_detailed_route(source_entry_id, *receipt, *global, std::move(rules), operation::kEngineVersion);
  if (!doc) return Fail(doc.error());
  quor_json::Value payload = doc->write_json_value();
  const std::string text = quor_json::to_compact(payload);

  operation::PhysicalCommandResultV1 out;
  out.schema = operation::kCommandResultSchema;
  out.version = operation::kCommandContractVersion;
  out.operation_id = operation::command_operation_id("optimize-detailed-route");
  out.command = "optimize-detailed-route";
  out.input_schema = kDetailedRouteRequestSchema;
  out.artifact.content_sha256 = quor_base::hash::sha256_hex(text);
  out.artifact.artifact_id = operation::command_artifact_id("optimize-detailed-route", out.artifact.content_sha256);
  out.artifact.artifact_schema = kDetailedRouteSchema;
  out.artifact.media_type = operation::kMediaTypeJson;
  out.artifact.size_bytes = text.size();
  out.artifact.execution_semantics = kOptimizeDetailedRouteSemantics;
  out.artifact.payload = std::move(payload);
  auto& p = out.provenance;
  p.contract_version = operation::kCommandContractVersion;
  p.engine = operation::kEngineName;
  p.engine_version = operation::kEngineVersion;
  p.implementation = kOptimizeDetailedRouteImplementation;
  p.operation_id = out.operation_id;
  p.request_sha256 = request_sha256;
  p.deterministic = true;
  p.workspace_read_used = true;
  return out;
}

}  // namespace quor_physical_local_runner::optimize_detailed_route
