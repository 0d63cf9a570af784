// Verification of stored detailed routes: clean routes verify under both
// binding forms, findings are hashed evidence and never fail the command,
// and inauthentic sources or bad bindings are refused.
#include "physical_local_runner/verify_detailed_route/verify_detailed_route.hpp"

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
namespace vdr = pr::verify_detailed_route;
namespace op = pr::operation;
namespace json = quor_json;
using E = pr::PhysicalLocalRunnerError;
using Rules = odr::PhysicalOptimizeDetailedRouteRulesV1;
using quor_base::hash::sha256_hex;
using quor_testing::run_program;

namespace {

quor_testing::RunOptions in_dir(const std::string& dir) {
  quor_testing::RunOptions o;
  o.cwd = dir;
  return o;
}

std::string rules_text(int spacing) {
  return R"({"deterministic_seed":5,"tracks_per_corridor":2,"minimum_track_spacing":)" + std::to_string(spacing) +
         R"(,"via_sites_per_transition":1,"max_repair_iterations":2,"max_ripup_nets_per_iteration":8,"lef":null,"def":null,"real_layer_geometry":null,"foundry_drc_rules":[],"antenna_rules":[],"signal_integrity_constraints":[],"timing_constraints":[],"signoff_requested":false})";
}

const std::string kGlobalInput =
    R"({"grid":{"x_tracks":2,"y_tracks":2,"layer_count":2},"layers":[{"layer":0,"horizontal_capacity":2,"vertical_capacity":2,"planar_cost":1,"via_capacity_to_next":1,"via_cost_to_next":1},{"layer":1,"horizontal_capacity":2,"vertical_capacity":2,"planar_cost":1,"via_capacity_to_next":0,"via_cost_to_next":0}],"deterministic_seed":0,"nets":[{"net_id":"a","pins":[{"x":0,"y":0,"layer":0},{"x":1,"y":0,"layer":0}]},{"net_id":"b","pins":[{"x":0,"y":0,"layer":0},{"x":1,"y":0,"layer":0}]},{"net_id":"c","pins":[{"x":0,"y":1,"layer":0},{"x":0,"y":1,"layer":1}]}],"obstacles":[],"capacity_overrides":[],"cost_overrides":[],"negotiation":{"max_iterations":2,"overflow_penalty":10,"history_increment":1},"lef":null,"def":null,"drc_rules":[],"detailed_geometry":null,"timing_constraints":[],"signal_integrity_constraints":[],"antenna_rules":[],"signoff_requested":false})";

std::string store(const quor_testing::TempWorkspace& ws, const op::PhysicalCommandResultV1& r) {
  auto s = pr::artifact_store::PhysicalArtifactStore::open(ws.path());
  EXPECT_TRUE(s.has_value());
  auto m = s->store_result(r);
  EXPECT_TRUE(m.has_value());
  return m ? m->entry_id : std::string(64, '0');
}

// A workspace holding the global route and two detailed routes of it: one
// clean (spacing 1) and one with a spacing violation (spacing 2).
struct Fixture {
  quor_testing::TempWorkspace ws;
  std::string global_entry;
  std::string clean_entry;
  std::string spacing_entry;
  op::PhysicalCommandResultV1 clean;
  op::PhysicalCommandResultV1 global;

  Fixture() {
    auto g = op::execute_command_v1_for_cli(op::physical_command_request_v1({"optimize-global-route", kGlobalInput}));
    global = g->result;
    global_entry = store(ws, global);
    auto c = odr::execute_optimize_detailed_route_v1(ws.path(), global_entry, *json::read<Rules>(rules_text(1)));
    clean = *c;
    clean_entry = store(ws, clean);
    auto s = odr::execute_optimize_detailed_route_v1(ws.path(), global_entry, *json::read<Rules>(rules_text(2)));
    spacing_entry = store(ws, *s);
  }
};

vdr::PhysicalVerifyDetailedRouteV1 report_of(const op::PhysicalCommandResultV1& r) {
  // The report has no reader of its own; its parts are compared as values.
  vdr::PhysicalVerifyDetailedRouteV1 out;
  const json::Value& p = r.artifact.payload;
  out.summary = *json::read_value<vdr::PhysicalVerifyDetailedRouteSummaryV1>(*p.find("summary"));
  out.violations = *json::read_value<vdr::PhysicalVerifyDetailedRouteViolationReportV1>(*p.find("violations"));
  out.source_binding_mismatches =
      *json::read_value<std::vector<vdr::PhysicalVerifyDetailedRouteEvidenceV1>>(*p.find("source_binding_mismatches"));
  out.provenance = *json::read_value<vdr::PhysicalVerifyDetailedRouteProvenanceV1>(*p.find("provenance"));
  return out;
}

quor_testing::ProgramRun verify(const std::string& root, const std::string& entry, const std::string& stdin_text,
                                bool source_bound = false) {
  std::vector<std::string> args{"verify-detailed-route", "--workspace-root", root, "--entry-id", entry};
  if (source_bound) args.push_back("--source-bound-rules");
  return run_program("quor-physical-runner", args, stdin_text);
}

void expect_failure(const quor_testing::ProgramRun& run, E e) {
  EXPECT_EQ(run.status, pr::exit_code(e));
  EXPECT_EQ(run.err, pr::json_line(e));
  EXPECT_EQ(run.out, "");
}

}  // namespace

TEST(VerifyDetailedRoute, ClassifiesEdgesInEitherDirection) {
  const pr::PhysicalGlobalRouteGridV1 g{4, 3, 2};
  using P = pr::PhysicalGlobalRoutePointV1;
  EXPECT_EQ(vdr::classify_edge({P{3, 1, 0}, P{2, 1, 0}}, g), 0);
  EXPECT_EQ(vdr::classify_edge({P{2, 1, 0}, P{2, 2, 0}}, g), 1);
  EXPECT_EQ(vdr::classify_edge({P{2, 1, 1}, P{2, 1, 0}}, g), 2);
  for (const pr::PhysicalGlobalRouteEdgeV1& e :
       {pr::PhysicalGlobalRouteEdgeV1{P{0, 0, 0}, P{2, 0, 0}}, {P{3, 0, 0}, P{4, 0, 0}}, {P{1, 1, 0}, P{1, 1, 0}},
        {P{0, 0, 0}, P{0, 0, 2}}, {P{0, 0, 0}, P{1, 0, 1}}}) {
    EXPECT_EQ(vdr::classify_edge(e, g), 3);
  }
}

TEST(VerifyDetailedRoute, BindingReader) {
  const std::string digest(64, 'a');
  auto positional = json::read<vdr::PhysicalVerifyDetailedRouteRuleBindingV1>(
      R"(["source_bound_rules_digest",")" + digest + R"("])");
  ASSERT_TRUE(positional.has_value());
  EXPECT_EQ(std::get<vdr::rule_binding::SourceBoundRulesDigest>(*positional).source_rules_sha256, digest);
  auto late_mode =
      json::read<vdr::PhysicalVerifyDetailedRouteRuleBindingV1>(R"({"rules":)" + rules_text(1) + R"(,"mode":"explicit_rules"})");
  ASSERT_TRUE(late_mode.has_value());
  EXPECT_EQ(json::to_compact(*late_mode), R"({"mode":"explicit_rules","rules":)" + rules_text(1) + "}");
  const std::vector<std::string> bad_bindings{
      "[]", R"({"rules":{}})", R"({"mode":"Explicit_rules"})", R"({"mode":"explicit_rules","mode":"explicit_rules"})",
      R"({"mode":"explicit_rules","rules":)" + rules_text(1) + R"(,"source_rules_sha256":"x"})",
      R"(["source_bound_rules_digest","a","b"])"};
  for (const std::string& bad : bad_bindings) {
    EXPECT_FALSE(json::read<vdr::PhysicalVerifyDetailedRouteRuleBindingV1>(bad).has_value()) << bad;
  }
}

TEST(VerifyDetailedRoute, CleanRouteVerifiesUnderBothBindings) {
  Fixture f;
  auto bound = vdr::execute_verify_detailed_route_source_bound_v1(f.ws.path(), f.clean_entry);
  ASSERT_TRUE(bound.has_value());
  const auto report = report_of(*bound);
  EXPECT_TRUE(report.summary.verified);
  EXPECT_EQ(report.summary.assignment_count, 3u);
  EXPECT_TRUE(report.source_binding_mismatches.empty());
  const std::string rules_digest = sha256_hex(rules_text(1));
  EXPECT_EQ(report.provenance.source_rules_sha256, rules_digest);
  EXPECT_EQ(report.provenance.applied_rules_sha256, rules_digest);
  EXPECT_EQ(report.provenance.source_global_route_entry_id, f.global_entry);
  EXPECT_EQ(*f.clean.artifact.payload.find("provenance")->find("source_entry_id")->as_string(), f.global_entry);
  EXPECT_EQ(json::to_compact(*bound->artifact.payload.find("rules_binding")),
            R"({"mode":"source_bound_rules_digest","source_rules_sha256":")" + rules_digest + R"("})");
  const std::string payload = json::to_compact(bound->artifact.payload);
  EXPECT_EQ(payload.rfind(R"({"authority":{"antenna_authority":false,"bounded_abstract_verifier":true,)", 0), 0u);
  EXPECT_EQ(bound->artifact.content_sha256, sha256_hex(payload));
  EXPECT_EQ(bound->provenance.request_sha256,
            sha256_hex(R"({"schema":"tessavirn.physical.verify-detailed-route.request.v1","version":1,"source_entry_id":")" +
                       f.clean_entry + R"(","rules_binding":{"mode":"source_bound_rules_digest","source_rules_sha256":")" +
                       rules_digest + R"("}})"));

  auto r = verify(f.ws.path(), f.clean_entry, "", true);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, op::result_canonical_bytes(*bound) + "\n");
  auto through_quor = run_program("quor", {"physical", "verify-detailed-route", "--entry-id", f.clean_entry}, "",
                                  in_dir(f.ws.path()));
  EXPECT_EQ(through_quor.status, 0) << through_quor.err;
  EXPECT_EQ(through_quor.out, r.out);

  // An explicit binding repeating the stored rules differs only in the binding.
  const std::string explicit_binding = R"({"mode":"explicit_rules","rules":)" + rules_text(1) + "}";
  auto e = verify(f.ws.path(), f.clean_entry, explicit_binding);
  ASSERT_EQ(e.status, 0) << e.err;
  auto explicit_result = op::read_physical_command_result(e.out);
  ASSERT_TRUE(explicit_result.has_value());
  EXPECT_TRUE(report_of(*explicit_result).summary.verified);
  json::Value a = bound->artifact.payload;
  json::Value b = explicit_result->artifact.payload;
  EXPECT_NE(a, b);
  EXPECT_EQ(json::to_compact(*b.find("rules_binding")), json::to_compact(*json::parse_value(explicit_binding)));
  EXPECT_EQ(json::to_compact(*a.find("provenance")), json::to_compact(*b.find("provenance")));
  EXPECT_EQ(json::to_compact(*a.find("summary")), json::to_compact(*b.find("summary")));
  EXPECT_NE(explicit_result->provenance.request_sha256, bound->provenance.request_sha256);
}

TEST(VerifyDetailedRoute, FindingsAreEvidenceAndNeverFailTheCommand) {
  Fixture f;
  // Another digest under a source-bound binding: exactly one finding.
  const std::string other = sha256_hex("other rules");
  auto r = verify(f.ws.path(), f.clean_entry,
                  R"({"mode":"source_bound_rules_digest","source_rules_sha256":")" + other + R"("})");
  ASSERT_EQ(r.status, 0) << r.err;
  auto result = op::read_physical_command_result(r.out);
  ASSERT_TRUE(result.has_value());
  auto report = report_of(*result);
  EXPECT_FALSE(report.summary.verified);
  ASSERT_EQ(report.source_binding_mismatches.size(), 1u);
  const auto& m = report.source_binding_mismatches[0];
  const std::string stored = sha256_hex(rules_text(1));
  EXPECT_EQ(m.code, "source_bound_rules_sha256");
  EXPECT_EQ(m.expected, stored);
  EXPECT_EQ(m.actual, other);
  EXPECT_EQ(m.evidence_sha256,
            sha256_hex(R"({"code":"source_bound_rules_sha256","net_ids":[],"edge":null,"slots":[],"expected":")" +
                       stored + R"(","actual":")" + other + R"("})"));

  // The stored spacing violation is found again, and the claims agree.
  auto s = vdr::execute_verify_detailed_route_source_bound_v1(f.ws.path(), f.spacing_entry);
  ASSERT_TRUE(s.has_value());
  auto spacing = report_of(*s);
  EXPECT_FALSE(spacing.summary.verified);
  EXPECT_TRUE(spacing.source_binding_mismatches.empty());
  ASSERT_EQ(spacing.violations.spacing.size(), 1u);
  const auto& ev = spacing.violations.spacing[0];
  EXPECT_EQ(ev.code, "minimum_track_spacing");
  EXPECT_EQ(ev.net_ids, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ev.expected, "slot distance >= 2");
  EXPECT_EQ(ev.actual, "slot distance 1");
  EXPECT_EQ(spacing.provenance.claimed_violations_sha256, spacing.provenance.reconstructed_violations_sha256);

  // The clean route checked against spacing 2: the verifier's own finding,
  // and the stored claims no longer match its rebuild.
  auto strict = vdr::execute_verify_detailed_route_v1(
      f.ws.path(), f.clean_entry, vdr::rule_binding::ExplicitRules{*json::read<Rules>(rules_text(2))});
  ASSERT_TRUE(strict.has_value());
  auto strict_report = report_of(*strict);
  EXPECT_EQ(strict_report.violations.spacing.size(), 1u);
  std::vector<std::string> codes;
  for (const auto& e : strict_report.source_binding_mismatches) codes.push_back(e.code);
  EXPECT_EQ(codes, (std::vector<std::string>{"claimed_violations_sha256", "metrics_sha256", "selected_objective_sha256"}));

  // A stored detailed route edited before storing: its own digests and
  // counts no longer agree, and the track short is found.
  std::string edited = json::to_compact(f.clean.artifact.payload);
  const auto at = edited.find(R"("track_index":)");
  ASSERT_NE(at, std::string::npos);
  const char old_track = edited[at + 14];
  const auto second = edited.find(R"("track_index":)", at + 1);
  edited[second + 14] = old_track;
  const std::string edited_entry = store(f.ws, stored_result_fixture::result("optimize-detailed-route", edited));
  auto t = vdr::execute_verify_detailed_route_source_bound_v1(f.ws.path(), edited_entry);
  ASSERT_TRUE(t.has_value());
  auto tampered = report_of(*t);
  EXPECT_EQ(tampered.violations.shorts.size(), 1u);
  EXPECT_EQ(tampered.violations.shorts[0].actual, std::string("shared track ") + old_track);
  codes.clear();
  for (const auto& e : tampered.source_binding_mismatches) codes.push_back(e.code);
  EXPECT_EQ(codes, (std::vector<std::string>{"route.b.assignment_sha256", "claimed_violations_sha256", "metrics_sha256",
                                             "selected_objective_sha256"}));
}

TEST(VerifyDetailedRoute, RefusesBadSourcesAndBindings) {
  Fixture f;
  const std::string bound = R"({"mode":"source_bound_rules_digest","source_rules_sha256":")";
  expect_failure(verify(f.ws.path(), "ABC", "", true), E::ReadbackInvalidIdentity);
  expect_failure(verify(f.ws.path(), f.clean_entry, ""), E::EmptyInput);
  expect_failure(verify(f.ws.path(), f.clean_entry, std::string(65537, ' ')), E::InputTooLarge);
  expect_failure(verify(f.ws.path(), f.clean_entry, R"({"mode":"other"})"), E::InvalidJson);
  expect_failure(verify(f.ws.path(), f.clean_entry, bound + std::string(63, 'a') + R"("})"), E::InvalidJob);
  expect_failure(verify(f.ws.path(), f.clean_entry, bound + std::string(64, 'A') + R"("})"), E::InvalidJob);
  std::string lef = rules_text(1);
  lef.replace(lef.find(R"("lef":null)"), 10, R"("lef":"x")");
  expect_failure(verify(f.ws.path(), f.clean_entry, R"({"mode":"explicit_rules","rules":)" + lef + "}"), E::InvalidJob);
  // A global-route entry is not a detailed route.
  expect_failure(verify(f.ws.path(), f.global_entry, "", true), E::InvalidJob);
  auto direct = vdr::execute_verify_detailed_route_source_bound_v1(f.ws.path(), f.global_entry);
  ASSERT_FALSE(direct.has_value());
  EXPECT_EQ(std::get<vdr::SourceMismatch>(direct.error()).reason, "entry is not an exact optimize-detailed-route receipt");
  expect_failure(verify(f.ws.path(), std::string(64, 'b'), "", true), E::InvalidJob);
}

namespace {

using P = pr::PhysicalGlobalRoutePointV1;
using Edge = pr::PhysicalGlobalRouteEdgeV1;
using Assignment = odr::PhysicalDetailedRouteEdgeAssignmentV1;
using K = pr::PhysicalGlobalRouteEdgeKindV1;

pr::PhysicalOptimizedGlobalNetRouteV1 global_net(std::string id, std::vector<Edge> edges) {
  pr::PhysicalOptimizedGlobalNetRouteV1 r;
  r.net_id = std::move(id);
  r.connected = true;
  r.edges = std::move(edges);
  return r;
}

odr::PhysicalDetailedNetRouteV1 detailed_net(std::string id, std::vector<Assignment> assignments) {
  odr::PhysicalDetailedNetRouteV1 r;
  r.net_id = std::move(id);
  r.source_global_route_connected = true;
  r.assignments = std::move(assignments);
  r.assignment_sha256 = json::content_sha256(r.assignments);
  for (const auto& a : r.assignments) (a.kind == K::Via ? r.via_count : r.planar_wirelength_units) += 1;
  return r;
}

std::vector<std::string> codes_of(const std::vector<vdr::PhysicalVerifyDetailedRouteEvidenceV1>& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e.code + "|" + e.expected + "|" + e.actual);
  return out;
}

}  // namespace

TEST(VerifyDetailedRoute, FindingCatalogueOnAHandMadeRoute) {
  const Edge h{P{0, 0, 0}, P{1, 0, 0}};
  const Edge v{P{0, 0, 0}, P{0, 0, 1}};
  const Edge wide{P{0, 0, 0}, P{2, 0, 0}};
  const Edge unlisted{P{0, 1, 0}, P{1, 1, 0}};
  pr::PhysicalOptimizeGlobalRouteV1 g;
  g.input.grid = {4, 3, 2};
  g.routes = {global_net("a", {h, v}), global_net("b", {h}), global_net("c", {h, wide}), global_net("d", {unlisted}),
              global_net("m", {})};
  for (const Edge& e : {h, v}) {
    pr::PhysicalOptimizedGlobalEdgeUsageV1 u;
    u.edge = e;
    u.capacity = 5;
    g.edge_usage.push_back(u);
  }
  Rules rules = *json::read<Rules>(rules_text(1));  // 2 tracks, 1 via site
  odr::PhysicalOptimizeDetailedRouteV1 d;
  d.rules = rules;
  d.routes = {
      detailed_net("a", {{h, K::Horizontal, 0, std::nullopt}, {v, K::Via, 0, 0}}),
      detailed_net("b", {{h, K::Vertical, 0, std::nullopt}}),
      detailed_net("c", {{h, K::Horizontal, 2, std::nullopt}, {wide, K::Horizontal, std::nullopt, std::nullopt}}),
      detailed_net("d", {{unlisted, K::Horizontal, 1, std::nullopt}}),
      detailed_net("x", {{h, K::Horizontal, 1, std::nullopt}}),
  };
  const op::PhysicalCommandResultV1 receipt;
  const std::string detailed_entry(64, 'd');
  const std::string global_entry(64, 'e');
  const vdr::VerifyInputs in{detailed_entry, receipt, d, global_entry, receipt, g};
  auto report = vdr::verify_assignments(in, rules, vdr::rule_binding::ExplicitRules{rules}, "", "");
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->summary.assignment_count, 7u);
  EXPECT_EQ(codes_of(report->violations.off_grid),
            (std::vector<std::string>{
                "invalid_planar_track_assignment|trackIndex in [0,2) and viaSiteIndex absent|trackIndex=Some(2),viaSiteIndex=None",
                "off_grid_or_non_unit_edge|one in-bounds abstract unit grid corridor|" + json::to_compact(wide)}));
  EXPECT_EQ(codes_of(report->violations.via),
            (std::vector<std::string>{
                "invalid_via_site_assignment|viaSiteIndex in [0,1) and trackIndex absent|trackIndex=Some(0),viaSiteIndex=Some(0)"}));
  // a and b share track 0 on h; c's out-of-range track 2 still takes part.
  EXPECT_EQ(codes_of(report->violations.shorts),
            (std::vector<std::string>{"planar_track_short|distinct planar tracks|shared track 0"}));
  EXPECT_EQ(report->violations.shorts[0].net_ids, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(codes_of(report->violations.capacity),
            (std::vector<std::string>{"effective_edge_capacity|usage <= 2|usage=3,overflow=1",
                                      "effective_edge_capacity|usage <= 0|usage=1,overflow=1"}));
  std::vector<std::string> mismatch_codes;
  for (const auto& e : report->source_binding_mismatches) mismatch_codes.push_back(e.code);
  EXPECT_EQ(mismatch_codes,
            (std::vector<std::string>{"detailed.provenance.source_entry_id", "detailed.provenance.source_envelope_sha256",
                                      "source_global_route_rematerialized", "assignment_edge_kind",
                                      "route.c.planar_wirelength_units", "unknown_detailed_route_net_id", "missing_detailed_route_net_id",
                                      "assignment_edge_global_capacity_binding", "claimed_violations_sha256",
                                      "metrics_sha256", "selected_objective_sha256"}));
  const auto& kind = report->source_binding_mismatches[3];
  EXPECT_EQ(kind.net_ids, (std::vector<std::string>{"b"}));
  EXPECT_EQ(kind.expected, "Horizontal");
  EXPECT_EQ(kind.actual, "Vertical");
  EXPECT_EQ(kind.slots, (std::vector<std::uint8_t>{0}));
  EXPECT_FALSE(report->summary.verified);

  // Bounds: 33 routes, or 4097 assignments.
  odr::PhysicalOptimizeDetailedRouteV1 many = d;
  many.routes.resize(33);
  EXPECT_TRUE(std::holds_alternative<vdr::LimitExceeded>(
      vdr::verify_assignments({in.detailed_entry_id, receipt, many, in.global_entry_id, receipt, g}, rules,
                              vdr::rule_binding::ExplicitRules{rules}, "", "")
          .error()));
  odr::PhysicalOptimizeDetailedRouteV1 big = d;
  big.routes[0].assignments.resize(4097 - 5);
  EXPECT_TRUE(std::holds_alternative<vdr::LimitExceeded>(
      vdr::verify_assignments({in.detailed_entry_id, receipt, big, in.global_entry_id, receipt, g}, rules,
                              vdr::rule_binding::ExplicitRules{rules}, "", "")
          .error()));
  big.routes[0].assignments.resize(4096 - 5);
  EXPECT_TRUE(vdr::verify_assignments({in.detailed_entry_id, receipt, big, in.global_entry_id, receipt, g}, rules,
                                      vdr::rule_binding::ExplicitRules{rules}, "", "")
                  .has_value());
}

TEST(VerifyDetailedRoute, SourceBoundRunPrintsTheExactCommandResult) {
  Fixture f;
  quor_base::det::LeBytes item;
  item.raw("a").u16(0).u16(0).u8(0).u16(1).u16(0).u8(0);
  const int pa = quor_base::det::seeded_digest(5, 0, item.bytes())[0] % 2;
  const std::string h = R"({"start":{"x":0,"y":0,"layer":0},"end":{"x":1,"y":0,"layer":0}})";
  const std::string v = R"({"start":{"x":0,"y":1,"layer":0},"end":{"x":0,"y":1,"layer":1}})";
  const std::string occupancy = R"([{"net_id":"a","edge":)" + h + R"(,"kind_rank":0,"slot":)" + std::to_string(pa) +
                                R"(},{"net_id":"b","edge":)" + h + R"(,"kind_rank":0,"slot":)" +
                                std::to_string(1 - pa) + R"(},{"net_id":"c","edge":)" + v +
                                R"(,"kind_rank":2,"slot":0}])";
  const std::string violations = sha256_hex(
      R"({"unresolved_shorts":[],"spacing_violations":[],"off_grid_violations":[],"via_violations":[],"capacity_violations":[]})");
  const std::string rules = sha256_hex(rules_text(1));
  const std::string id = "independent_bounded_abstract_track_via_occupancy_verifier";
  const std::string payload =
      R"({"authority":{"antenna_authority":false,"bounded_abstract_verifier":true,"claimed_violation_arrays_trusted":false,"foundry_drc_authority":false,"independent_occupancy_reconstruction":true,"lef_def_authority":false,"production_detailed_route_verifier":false,"signal_integrity_authority":false,"signoff_authority":false,"timing_authority":false,"trusted_persisted_artifacts_only":true},"provenance":{"applied_rules_sha256":")" +
      rules + R"(","claimed_violation_arrays_trusted":false,"claimed_violations_sha256":")" + violations +
      R"(","deterministic":true,"engine":"physical","engine_version":"0.1.0","external_process_used":false,"implementation":"quor_physical_local_runner::verify_detailed_route::verify_assignments","network_used":false,"reconstructed_occupancy_sha256":")" +
      sha256_hex(occupancy) + R"(","reconstructed_violations_sha256":")" + violations +
      R"(","source_detailed_route_content_sha256":")" + f.clean.artifact.content_sha256 +
      R"(","source_detailed_route_entry_id":")" + f.clean_entry + R"(","source_global_route_content_sha256":")" +
      f.global.artifact.content_sha256 + R"(","source_global_route_entry_id":")" + f.global_entry +
      R"(","source_global_route_rematerialized":true,"source_rules_sha256":")" + rules + R"(","verifier_id":")" + id +
      R"(","verifier_version":"1","workspace_read_used":true},"rules":{"antenna_rules":[],"def":null,"deterministic_seed":5,"foundry_drc_rules":[],"lef":null,"max_repair_iterations":2,"max_ripup_nets_per_iteration":8,"minimum_track_spacing":1,"real_layer_geometry":null,"signal_integrity_constraints":[],"signoff_requested":false,"timing_constraints":[],"tracks_per_corridor":2,"via_sites_per_transition":1},"rules_binding":{"mode":"source_bound_rules_digest","source_rules_sha256":")" +
      rules +
      R"("},"schema":"tessavirn.physical.verify-detailed-route.v1","scope":"trusted_persisted_abstract_detailed_route_track_via_spacing_capacity_verification","source_binding_mismatches":[],"source_entry_id":")" +
      f.clean_entry + R"(","source_global_route_entry_id":")" + f.global_entry +
      R"(","summary":{"assignment_count":3,"capacity_count":0,"off_grid_count":0,"short_count":0,"source_binding_mismatch_count":0,"spacing_count":0,"verified":true,"via_count":0},"verifier_id":")" +
      id + R"(","verifier_version":"1","violations":{"capacity":[],"off_grid":[],"shorts":[],"spacing":[],"via":[]}})";
  const std::string content = sha256_hex(payload);
  const std::string request =
      R"({"schema":"tessavirn.physical.verify-detailed-route.request.v1","version":1,"source_entry_id":")" +
      f.clean_entry + R"(","rules_binding":{"mode":"source_bound_rules_digest","source_rules_sha256":")" + rules +
      R"("}})";
  const std::string expected =
      R"({"schema":"tessavirn.physical.command-result.v1","version":1,"operationId":"tessavirn.physical.cli.verify-detailed-route.v1","command":"verify-detailed-route","inputSchema":"tessavirn.physical.verify-detailed-route.request.v1","artifact":{"artifactId":"physical-command:verify-detailed-route:)" +
      content +
      R"(","artifactSchema":"tessavirn.physical.verify-detailed-route.v1","mediaType":"application/json","contentSha256":")" +
      content + R"(","sizeBytes":)" + std::to_string(payload.size()) +
      R"(,"executionSemantics":"Independent bounded reconstruction of abstract track/via occupancy from revalidated persisted detailed-route and global-route receipts; claimed violation arrays are not trusted, and no foundry DRC, LEF/DEF, antenna, SI, timing, production-router, or signoff authority is claimed.","payload":)" +
      payload +
      R"(},"provenance":{"contractVersion":1,"engine":"physical","engineVersion":"0.1.0","implementation":"quor_physical_local_runner::verify_detailed_route::execute_verify_detailed_route_v1","operationId":"tessavirn.physical.cli.verify-detailed-route.v1","requestSha256":")" +
      sha256_hex(request) +
      R"(","deterministic":true,"workspaceReadUsed":true,"networkUsed":false,"externalProcessUsed":false,"optimizationAuthority":false,"signoffAuthority":false}})"
      "\n";
  auto r = verify(f.ws.path(), f.clean_entry, "", true);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expected);
}
