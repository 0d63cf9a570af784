// Detailed routing of a stored global route: the rules readers and admission,
// the derivation over a hand-checked global route (a spacing violation whose
// repairs are rejected, a route over a via) and the command on a workspace.
#include "physical_local_runner/optimize_detailed_route/optimize_detailed_route.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/det/det.hpp"
#include "base/hash/sha256.hpp"
#include "base/testing/testing.hpp"
#include "physical_local_runner/artifact_store/artifact_store.hpp"
#include "physical_local_runner/operation/dispatcher.hpp"
#include "physical_local_runner/runner_error.hpp"
#include "physical_local_runner/tests/stored_result_fixture.hpp"

namespace pr = quor_physical_local_runner;
namespace odr = pr::optimize_detailed_route;
namespace op = pr::operation;
namespace json = quor_json;
using odr::PhysicalOptimizeDetailedRouteRulesV1;
using Rules = PhysicalOptimizeDetailedRouteRulesV1;
using E = pr::PhysicalLocalRunnerError;
using quor_base::hash::sha256_hex;
using quor_testing::run_program;

namespace {

quor_testing::RunOptions in_dir(const std::string& dir) {
  quor_testing::RunOptions o;
  o.cwd = dir;
  return o;
}

const std::string kRules =
    R"({"deterministic_seed":5,"tracks_per_corridor":2,"minimum_track_spacing":2,"via_sites_per_transition":1,"max_repair_iterations":2,"max_ripup_nets_per_iteration":8,"lef":null,"def":null,"real_layer_geometry":null,"foundry_drc_rules":[],"antenna_rules":[],"signal_integrity_constraints":[],"timing_constraints":[],"signoff_requested":false})";

// Nets a and b share the edge (0,0,0)-(1,0,0) of capacity 2; c climbs the
// via at (0,1).
const std::string kGlobalInput =
    R"({"grid":{"x_tracks":2,"y_tracks":2,"layer_count":2},"layers":[{"layer":0,"horizontal_capacity":2,"vertical_capacity":2,"planar_cost":1,"via_capacity_to_next":1,"via_cost_to_next":1},{"layer":1,"horizontal_capacity":2,"vertical_capacity":2,"planar_cost":1,"via_capacity_to_next":0,"via_cost_to_next":0}],"deterministic_seed":0,"nets":[{"net_id":"a","pins":[{"x":0,"y":0,"layer":0},{"x":1,"y":0,"layer":0}]},{"net_id":"b","pins":[{"x":0,"y":0,"layer":0},{"x":1,"y":0,"layer":0}]},{"net_id":"c","pins":[{"x":0,"y":1,"layer":0},{"x":0,"y":1,"layer":1}]}],"obstacles":[],"capacity_overrides":[],"cost_overrides":[],"negotiation":{"max_iterations":2,"overflow_penalty":10,"history_increment":1},"lef":null,"def":null,"drc_rules":[],"detailed_geometry":null,"timing_constraints":[],"signal_integrity_constraints":[],"antenna_rules":[],"signoff_requested":false})";

const std::string kDirect = R"({"start":{"x":0,"y":0,"layer":0},"end":{"x":1,"y":0,"layer":0}})";
const std::string kVia = R"({"start":{"x":0,"y":1,"layer":0},"end":{"x":0,"y":1,"layer":1}})";

Rules rules() { return *json::read<Rules>(kRules); }

op::PhysicalCommandResultV1 global_receipt(const std::string& input = kGlobalInput) {
  auto d = op::execute_command_v1_for_cli(op::physical_command_request_v1({"optimize-global-route", input}));
  EXPECT_TRUE(d.has_value());
  return d->result;
}

std::string store(const quor_testing::TempWorkspace& ws, const op::PhysicalCommandResultV1& r) {
  auto s = pr::artifact_store::PhysicalArtifactStore::open(ws.path());
  EXPECT_TRUE(s.has_value());
  auto m = s->store_result(r);
  EXPECT_TRUE(m.has_value());
  return m ? m->entry_id : std::string(64, '0');
}

std::uint8_t preferred(std::uint64_t seed, std::uint32_t pass, std::string_view net, int n) {
  quor_base::det::LeBytes item;
  item.raw(net).u16(0).u16(0).u8(0).u16(1).u16(0).u8(0);
  return quor_base::det::seeded_digest(seed, pass, item.bytes())[0] % n;
}

quor_testing::ProgramRun optimize(const std::string& root, const std::string& entry, const std::string& stdin_text) {
  return run_program("quor-physical-runner",
                     {"optimize-detailed-route", "--workspace-root", root, "--entry-id", entry}, stdin_text);
}

}  // namespace

TEST(DetailedRouteRules, ReadersAndAdmission) {
  const std::string no_optionals =
      R"({"signoff_requested":false,"timing_constraints":[],"signal_integrity_constraints":[],"antenna_rules":[],"foundry_drc_rules":[],"max_ripup_nets_per_iteration":8,"max_repair_iterations":2,"via_sites_per_transition":1,"minimum_track_spacing":2,"tracks_per_corridor":2,"deterministic_seed":5})";
  auto a = json::read<Rules>(no_optionals);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(*a, rules());
  EXPECT_EQ(odr::rules_sha256(*a), sha256_hex(kRules));
  auto positional = json::read<Rules>("[5,2,2,1,2,8,null,null,null,[],[],[],[],false]\n ");
  ASSERT_TRUE(positional.has_value());
  EXPECT_EQ(*positional, rules());
  for (const char* bad : {"[5,2,2,1,2,8,null,null,[],[],[],[],false]", R"({"lef":null,"lef":null})",
                          R"({"foundry_drc_rules":null})", R"({"tracks_per_corridor":256})",
                          R"({"deterministic_seed":-0})", R"({"schema":"x"})"}) {
    EXPECT_FALSE(json::read<Rules>(bad).has_value()) << bad;
  }
  struct Row {
    void (*edit)(Rules&);
    odr::RulesAdmission want;
  };
  const Row rows[] = {
      {[](Rules&) {}, odr::RulesAdmission::Admitted},
      {[](Rules& r) { r.minimum_track_spacing = 4; }, odr::RulesAdmission::Admitted},
      {[](Rules& r) { r.minimum_track_spacing = 5; }, odr::RulesAdmission::OutOfRange},
      {[](Rules& r) { r.tracks_per_corridor = 0; }, odr::RulesAdmission::OutOfRange},
      {[](Rules& r) { r.max_repair_iterations = 9; }, odr::RulesAdmission::OutOfRange},
      {[](Rules& r) { r.lef = ""; }, odr::RulesAdmission::ForbiddenInput},
      {[](Rules& r) { r.foundry_drc_rules = {"x"}; }, odr::RulesAdmission::ForbiddenInput},
      {[](Rules& r) {
         r.tracks_per_corridor = 9;
         r.lef = "x";
       },
       odr::RulesAdmission::OutOfRange},
  };
  for (const Row& row : rows) {
    Rules r = rules();
    row.edit(r);
    EXPECT_EQ(odr::admit_rules(r), row.want);
  }
}

TEST(DetailedRouteDerive, SpacingViolationSurvivesRejectedRepairs) {
  const op::PhysicalCommandResultV1 receipt = global_receipt();
  auto global = pr::PhysicalOptimizeGlobalRouteV1::read_json_value(receipt.artifact.payload);
  ASSERT_TRUE(global.has_value());
  auto doc = odr::derive_detailed_route(std::string(64, 'e'), receipt, *global, rules(), "0.1.0");
  ASSERT_TRUE(doc.has_value());

  const std::uint8_t pa = preferred(5, 0, "a", 2);
  ASSERT_EQ(doc->routes.size(), 3u);
  EXPECT_EQ(doc->routes[0].assignments.size(), 1u);
  EXPECT_EQ(doc->routes[0].assignments[0].track_index, pa);
  EXPECT_EQ(doc->routes[1].assignments[0].track_index, 1 - pa);
  EXPECT_EQ(doc->routes[2].assignments[0].kind, pr::PhysicalGlobalRouteEdgeKindV1::Via);
  EXPECT_EQ(doc->routes[2].assignments[0].via_site_index, 0);
  EXPECT_FALSE(doc->routes[2].assignments[0].track_index.has_value());
  EXPECT_EQ(doc->routes[2].via_count, 1u);
  EXPECT_EQ(doc->routes[2].assignment_sha256,
            sha256_hex("[{\"edge\":" + kVia + R"(,"kind":"via","track_index":null,"via_site_index":0}])"));

  ASSERT_EQ(doc->violations.spacing_violations.size(), 1u);
  const auto& s = doc->violations.spacing_violations[0];
  EXPECT_EQ(s.first_net_id, "a");
  EXPECT_EQ(s.second_net_id, "b");
  EXPECT_EQ(json::to_compact(doc->violations),
            R"({"unresolved_shorts":[],"spacing_violations":[{"edge":)" + kDirect +
                R"(,"first_net_id":"a","second_net_id":"b","first_slot":)" + std::to_string(pa) +
                R"(,"second_slot":)" + std::to_string(1 - pa) +
                R"(}],"off_grid_violations":[],"via_violations":[],"capacity_violations":[]})");
  const std::string objective =
      R"({"source_unrouted_net_count":0,"unresolved_short_count":0,"spacing_violation_count":1,"off_grid_violation_count":0,"via_violation_count":0,"capacity_overflow_units":0,"total_planar_wirelength_units":2,"total_via_count":1})";
  EXPECT_EQ(json::to_compact(doc->initial_objective), objective);
  EXPECT_EQ(doc->selected_objective, doc->initial_objective);
  ASSERT_EQ(doc->repair_iterations.size(), 2u);
  for (std::uint32_t i = 0; i < 2; ++i) {
    const auto& it = doc->repair_iterations[i];
    EXPECT_EQ(it.iteration, i + 1);
    EXPECT_FALSE(it.accepted);
    EXPECT_EQ(it.objective_after, it.objective_before);
    // Rip-up order: ascending SHA-256 of (seed, iteration, id).
    const auto da = quor_base::det::seeded_digest(5, i + 1, "a");
    const auto db = quor_base::det::seeded_digest(5, i + 1, "b");
    EXPECT_EQ(it.ripped_up_net_ids, (da < db ? std::vector<std::string>{"a", "b"} : std::vector<std::string>{"b", "a"}));
  }
  EXPECT_EQ(doc->provenance.repair_iterations_executed, 2u);
  EXPECT_EQ(doc->metrics.routed_net_count, 3u);
  EXPECT_EQ(doc->metrics.assigned_planar_edge_count, 2u);
  EXPECT_EQ(doc->metrics.assigned_via_count, 1u);
  EXPECT_EQ(doc->provenance.source_content_sha256, receipt.artifact.content_sha256);

  // The stored text lists keys in byte order and reads back to the record.
  const std::string text = json::to_compact(doc->write_json_value());
  EXPECT_EQ(text.rfind(R"({"algorithm_id":)", 0), 0u);
  EXPECT_NE(text.find(R"({"assignment_sha256":")"), std::string::npos);
  auto back = odr::PhysicalOptimizeDetailedRouteV1::read_json_value(*json::parse_value(text));
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(*back, *doc);
}

TEST(DetailedRouteDerive, CapacityAndOffGridEdges) {
  op::PhysicalCommandResultV1 receipt = global_receipt();
  auto global = *pr::PhysicalOptimizeGlobalRouteV1::read_json_value(receipt.artifact.payload);
  // Edited routes (the derivation takes the route as handed over): an edge
  // of length 2 and an edge missing from the usage list.
  global.routes[2].edges.push_back({{0, 0, 0}, {0, 0, 0}});
  global.edge_usage.erase(global.edge_usage.begin() + 2);  // (0,0,0)-(1,0,0)
  Rules r = rules();
  r.max_ripup_nets_per_iteration = 1;
  auto doc = odr::derive_detailed_route(std::string(64, 'e'), receipt, global, r, "0.1.0");
  ASSERT_TRUE(doc.has_value());
  ASSERT_EQ(doc->violations.off_grid_violations.size(), 1u);
  EXPECT_EQ(doc->violations.off_grid_violations[0].net_id, "c");
  EXPECT_EQ(doc->violations.off_grid_violations[0].reason, odr::kOffGridReason);
  ASSERT_EQ(doc->violations.capacity_violations.size(), 1u);
  const auto& c = doc->violations.capacity_violations[0];
  EXPECT_EQ(c.effective_capacity, 0);
  EXPECT_EQ(c.usage, 2u);
  EXPECT_EQ(c.overflow_units, 2u);
  EXPECT_EQ(c.net_ids, (std::vector<std::string>{"a", "b"}));
  // The off-grid edge is listed as horizontal without indexes and counted in
  // its route's planar length only.
  const auto& off = doc->routes[2].assignments[0];
  EXPECT_EQ(off.kind, pr::PhysicalGlobalRouteEdgeKindV1::Horizontal);
  EXPECT_FALSE(off.track_index.has_value());
  EXPECT_FALSE(off.via_site_index.has_value());
  EXPECT_EQ(doc->routes[2].planar_wirelength_units, 1u);
  EXPECT_EQ(doc->metrics.unassigned_edge_count, 1u);
  EXPECT_EQ(doc->selected_objective.total_planar_wirelength_units, 2u);
  for (const auto& it : doc->repair_iterations) EXPECT_EQ(it.ripped_up_net_ids.size(), 1u);
}

TEST(DetailedRouteCommand, PrintsTheCommandResultAndRefusesBadSources) {
  quor_testing::TempWorkspace ws;
  const op::PhysicalCommandResultV1 receipt = global_receipt();
  const std::string entry = store(ws, receipt);

  auto direct = odr::execute_optimize_detailed_route_v1(ws.path(), entry, rules());
  ASSERT_TRUE(direct.has_value());
  const std::string payload = json::to_compact(direct->artifact.payload);
  EXPECT_EQ(direct->artifact.content_sha256, sha256_hex(payload));
  EXPECT_EQ(direct->artifact.size_bytes, payload.size());
  EXPECT_EQ(direct->artifact.artifact_id, "physical-command:optimize-detailed-route:" + sha256_hex(payload));
  EXPECT_EQ(direct->provenance.request_sha256,
            sha256_hex(R"({"schema":"tessavirn.physical.optimize-detailed-route.request.v1","version":1,"source_entry_id":")" +
                       entry + R"(","rules":)" + kRules + "}"));
  EXPECT_EQ(direct->provenance.implementation, odr::kOptimizeDetailedRouteImplementation);
  EXPECT_TRUE(direct->provenance.workspace_read_used);

  auto r = optimize(ws.path(), entry, kRules + "\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, op::result_canonical_bytes(*direct) + "\n");
  // The result is storable as it stands.
  EXPECT_NE(store(ws, *direct), entry);
  auto through_quor = run_program("quor", {"physical", "optimize-detailed-route", "--entry-id", entry}, kRules,
                                  in_dir(ws.path()));
  EXPECT_EQ(through_quor.status, 0) << through_quor.err;
  EXPECT_EQ(through_quor.out, r.out);

  auto expect_failure = [](const quor_testing::ProgramRun& run, E e) {
    EXPECT_EQ(run.status, pr::exit_code(e));
    EXPECT_EQ(run.err, pr::json_line(e));
    EXPECT_EQ(run.out, "");
  };
  expect_failure(optimize(ws.path(), "ABC", kRules), E::ReadbackInvalidIdentity);
  expect_failure(optimize(ws.path(), entry, ""), E::EmptyInput);
  expect_failure(optimize(ws.path(), entry, std::string(65537, ' ')), E::InputTooLarge);
  expect_failure(optimize(ws.path(), entry, "{"), E::InvalidJson);
  expect_failure(optimize(ws.path(), std::string(64, 'a'), kRules), E::InvalidJob);
  std::string forbidden = kRules;
  forbidden.replace(forbidden.find(R"("lef":null)"), 10, R"("lef":"")");
  expect_failure(optimize(ws.path(), entry, forbidden), E::InvalidJob);

  // A receipt of another command, and a global route whose payload its own
  // input does not reproduce.
  auto other = op::execute_command_v1_for_cli(op::physical_command_request_v1(
      {"two-pin-manhattan-route", R"({"grid_bounds":{"x_min":0,"y_min":0,"x_max":1,"y_max":1},"nets":[{"net_id":"n","source":{"x":0,"y":0},"sink":{"x":1,"y":0}}]})"}));
  ASSERT_TRUE(other.has_value());
  expect_failure(optimize(ws.path(), store(ws, other->result), kRules), E::InvalidJob);
  std::string tampered = json::to_compact(receipt.artifact.payload);
  tampered.replace(tampered.find(R"("search_expansions":)"), 20, R"("search_expansions":9)");
  const std::string tampered_entry = store(ws, stored_result_fixture::result("optimize-global-route", tampered));
  auto tampered_direct = odr::execute_optimize_detailed_route_v1(ws.path(), tampered_entry, rules());
  ASSERT_FALSE(tampered_direct.has_value());
  EXPECT_TRUE(std::holds_alternative<odr::SourceMismatch>(tampered_direct.error()));
  expect_failure(optimize(ws.path(), tampered_entry, kRules), E::InvalidJob);
}

namespace {

// A point and an edge as the stored (byte-ordered) text writes them.
std::string sorted_point(int x, int y, int l) {
  return R"({"layer":)" + std::to_string(l) + R"(,"x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + "}";
}

std::string sorted_route(const std::string& id, const std::string& declared_assignment,
                         const std::string& sorted_assignment, int planar, int vias) {
  return R"({"assignment_sha256":")" + sha256_hex("[" + declared_assignment + "]") + R"(","assignments":[)" +
         sorted_assignment + R"(],"net_id":")" + id + R"(","planar_wirelength_units":)" + std::to_string(planar) +
         R"(,"source_global_route_connected":true,"via_count":)" + std::to_string(vias) + "}";
}

}  // namespace

TEST(DetailedRouteCommand, CleanRoutePrintsTheExactCommandResult) {
  quor_testing::TempWorkspace ws;
  const op::PhysicalCommandResultV1 receipt = global_receipt();
  const std::string entry = store(ws, receipt);
  std::string rules_text = kRules;
  rules_text.replace(rules_text.find(R"("minimum_track_spacing":2)"), 25, R"("minimum_track_spacing":1)");

  const int pa = preferred(5, 0, "a", 2);
  const int pb = 1 - pa;
  const std::string h_sorted = R"({"end":)" + sorted_point(1, 0, 0) + R"(,"start":)" + sorted_point(0, 0, 0) + "}";
  const std::string v_sorted = R"({"end":)" + sorted_point(0, 1, 1) + R"(,"start":)" + sorted_point(0, 1, 0) + "}";
  auto planar = [&](int track) {
    return std::pair{R"({"edge":)" + kDirect + R"(,"kind":"horizontal","track_index":)" + std::to_string(track) +
                         R"(,"via_site_index":null})",
                     R"({"edge":)" + h_sorted + R"(,"kind":"horizontal","track_index":)" + std::to_string(track) +
                         R"(,"via_site_index":null})"};
  };
  const auto [a_declared, a_sorted] = planar(pa);
  const auto [b_declared, b_sorted] = planar(pb);
  const std::string c_declared = R"({"edge":)" + kVia + R"(,"kind":"via","track_index":null,"via_site_index":0})";
  const std::string c_sorted = R"({"edge":)" + v_sorted + R"(,"kind":"via","track_index":null,"via_site_index":0})";
  const std::string objective =
      R"({"capacity_overflow_units":0,"off_grid_violation_count":0,"source_unrouted_net_count":0,"spacing_violation_count":0,"total_planar_wirelength_units":2,"total_via_count":1,"unresolved_short_count":0,"via_violation_count":0})";
  const std::string payload =
      R"({"algorithm_id":"bounded_deterministic_abstract_corridor_track_via_assignment_with_local_repair","algorithm_version":"1","authority":{"antenna_authority":false,"bounded_partial_detailed_router":true,"bounded_ripup_and_local_repair":true,"deterministic_track_and_via_assignment":true,"foundry_drc_authority":false,"lef_def_layer_geometry_authority":false,"production_detailed_router":false,"signal_integrity_authority":false,"signoff_authority":false,"timing_authority":false,"trusted_global_route_artifact_only":true},"initial_objective":)" +
      objective +
      R"(,"metrics":{"assigned_planar_edge_count":2,"assigned_via_count":1,"capacity_overflow_units":0,"capacity_violation_count":0,"off_grid_violation_count":0,"routed_net_count":3,"source_unrouted_net_count":0,"spacing_violation_count":0,"total_planar_wirelength_units":2,"total_via_count":1,"unassigned_edge_count":0,"unresolved_short_count":0,"via_violation_count":0},"objective_order":["source_unrouted_net_count","unresolved_short_count","spacing_violation_count","off_grid_violation_count","via_violation_count","capacity_overflow_units","total_planar_wirelength_units","total_via_count"],"provenance":{"deterministic":true,"deterministic_seed":5,"engine":"physical","engine_version":"0.1.0","external_process_used":false,"implementation":"bounded_deterministic_abstract_corridor_track_via_assignment_with_local_repair","network_used":false,"repair_iterations_executed":0,"source_artifact_schema":"tessavirn.physical.optimize-global-route.v1","source_content_sha256":")" +
      receipt.artifact.content_sha256 + R"(","source_entry_id":")" + entry + R"(","source_envelope_sha256":")" + entry +
      R"(","source_global_route_rematerialized":true,"source_operation_id":"tessavirn.physical.cli.optimize-global-route.v1"},"repair_iterations":[],"routes":[)" +
      sorted_route("a", a_declared, a_sorted, 1, 0) + "," + sorted_route("b", b_declared, b_sorted, 1, 0) + "," +
      sorted_route("c", c_declared, c_sorted, 0, 1) +
      R"(],"rules":{"antenna_rules":[],"def":null,"deterministic_seed":5,"foundry_drc_rules":[],"lef":null,"max_repair_iterations":2,"max_ripup_nets_per_iteration":8,"minimum_track_spacing":1,"real_layer_geometry":null,"signal_integrity_constraints":[],"signoff_requested":false,"timing_constraints":[],"tracks_per_corridor":2,"via_sites_per_transition":1},"schema":"tessavirn.physical.optimize-detailed-route.v1","scope":"trusted_persisted_bounded_global_route_abstract_tracks_and_via_sites","selected_objective":)" +
      objective + R"(,"source_entry_id":")" + entry +
      R"(","source_unrouted_net_ids":[],"violations":{"capacity_violations":[],"off_grid_violations":[],"spacing_violations":[],"unresolved_shorts":[],"via_violations":[]}})";
  const std::string content = sha256_hex(payload);
  const std::string request =
      R"({"schema":"tessavirn.physical.optimize-detailed-route.request.v1","version":1,"source_entry_id":")" + entry +
      R"(","rules":)" + rules_text + "}";
  const std::string expected =
      R"({"schema":"tessavirn.physical.command-result.v1","version":1,"operationId":"tessavirn.physical.cli.optimize-detailed-route.v1","command":"optimize-detailed-route","inputSchema":"tessavirn.physical.optimize-detailed-route.request.v1","artifact":{"artifactId":"physical-command:optimize-detailed-route:)" +
      content +
      R"(","artifactSchema":"tessavirn.physical.optimize-detailed-route.v1","mediaType":"application/json","contentSha256":")" +
      content + R"(","sizeBytes":)" + std::to_string(payload.size()) +
      R"(,"executionSemantics":"Deterministic bounded partial abstract track/via assignment derived only from a revalidated persisted global-route receipt; unresolved violations are exact and no LEF/DEF, foundry DRC, antenna, SI, timing, production detailed-router, or signoff authority is claimed.","payload":)" +
      payload +
      R"(},"provenance":{"contractVersion":1,"engine":"physical","engineVersion":"0.1.0","implementation":"quor_physical_local_runner::optimize_detailed_route::execute_optimize_detailed_route_v1","operationId":"tessavirn.physical.cli.optimize-detailed-route.v1","requestSha256":")" +
      sha256_hex(request) +
      R"(","deterministic":true,"workspaceReadUsed":true,"networkUsed":false,"externalProcessUsed":false,"optimizationAuthority":false,"signoffAuthority":false}})"
      "\n";
  auto r = optimize(ws.path(), entry, rules_text);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expected);
}
