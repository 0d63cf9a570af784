// The optimize-global-route word of quor-physical-runner: exact documents for
// the two-net worked examples on a 2 x 2 x 2 grid, and its refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hash/sha256.hpp"
#include "base/testing/testing.hpp"
#include "physical_local_runner/optimize_global_route.hpp"
#include "physical_local_runner/runner_error.hpp"

namespace pr = quor_physical_local_runner;
using quor_base::hash::sha256_hex;
using quor_testing::run_program;
using E = pr::PhysicalLocalRunnerError;

namespace {

struct P {
  int x, y, l;
};

std::string point(P p) {
  return R"({"x":)" + std::to_string(p.x) + R"(,"y":)" + std::to_string(p.y) + R"(,"layer":)" + std::to_string(p.l) +
         "}";
}
std::string edge(P a, P b) { return R"({"start":)" + point(a) + R"(,"end":)" + point(b) + "}"; }

struct Usage {
  P a, b;
  const char* kind;
  int usage;
  int history;
};

// The twelve edges of the 2 x 2 x 2 grid in edge order, with the usage and
// history that a test gives them (all capacities and costs 1).
std::string edge_usage(const std::vector<Usage>& rows) {
  std::string out = "[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Usage& u = rows[i];
    if (i > 0) out += ",";
    out += R"({"edge":)" + edge(u.a, u.b) + R"(,"kind":")" + u.kind + R"(","obstacle":false,"capacity":1,"usage":)" +
           std::to_string(u.usage) + R"(,"overflow_units":)" + std::to_string(u.usage > 1 ? u.usage - 1 : 0) +
           R"(,"base_cost":1,"negotiated_history_cost":)" + std::to_string(u.history) + "}";
  }
  return out + "]";
}

std::vector<Usage> grid_edges() {
  return {{{0, 0, 0}, {0, 0, 1}, "via", 0, 0},        {{0, 0, 0}, {0, 1, 0}, "vertical", 0, 0},
          {{0, 0, 0}, {1, 0, 0}, "horizontal", 0, 0}, {{0, 0, 1}, {0, 1, 1}, "vertical", 0, 0},
          {{0, 0, 1}, {1, 0, 1}, "horizontal", 0, 0}, {{0, 1, 0}, {0, 1, 1}, "via", 0, 0},
          {{0, 1, 0}, {1, 1, 0}, "horizontal", 0, 0}, {{0, 1, 1}, {1, 1, 1}, "horizontal", 0, 0},
          {{1, 0, 0}, {1, 0, 1}, "via", 0, 0},        {{1, 0, 0}, {1, 1, 0}, "vertical", 0, 0},
          {{1, 0, 1}, {1, 1, 1}, "vertical", 0, 0},   {{1, 1, 0}, {1, 1, 1}, "via", 0, 0}};
}

std::string route(const std::string& id, const std::vector<std::string>& edges, int planar, int vias, int touching) {
  std::string list = "[";
  for (std::size_t i = 0; i < edges.size(); ++i) list += (i > 0 ? "," : "") + edges[i];
  list += "]";
  return R"({"net_id":")" + id + R"(","connected":true,"edges":)" + list + R"(,"planar_wirelength_units":)" +
         std::to_string(planar) + R"(,"via_count":)" + std::to_string(vias) + R"(,"touching_overflow_units":)" +
         std::to_string(touching) + R"(,"route_sha256":")" + sha256_hex(list) + R"("})";
}

std::string objective(int unrouted, int overflow, int planar, int vias) {
  return R"({"unrouted_net_count":)" + std::to_string(unrouted) + R"(,"total_overflow_units":)" +
         std::to_string(overflow) + R"(,"total_planar_wirelength_units":)" + std::to_string(planar) +
         R"(,"total_via_count":)" + std::to_string(vias) + "}";
}

std::string iteration(int i, const char* order, const std::string& obj, int overflowing, int expansions) {
  return R"({"iteration":)" + std::to_string(i) + R"(,"net_order":)" + order + R"(,"objective":)" + obj +
         R"(,"overflowing_edge_count":)" + std::to_string(overflowing) + R"(,"search_expansions_after_iteration":)" +
         std::to_string(expansions) + "}";
}

// The two-pin document of the cross-check for planar edges given as
// (x0, y0) -> (x1, y1) on a 2 x 2 grid.
std::string two_pin_document(const std::vector<std::pair<P, P>>& edges) {
  std::string nets = "[";
  std::string order = "[";
  std::string routes = "[";
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const auto& [a, b] = edges[i];
    const std::string id = "global_route_edge_" + std::to_string(i);
    const std::string src = R"({"x":)" + std::to_string(a.x) + R"(,"y":)" + std::to_string(a.y) + "}";
    const std::string snk = R"({"x":)" + std::to_string(b.x) + R"(,"y":)" + std::to_string(b.y) + "}";
    const std::string sep = i > 0 ? "," : "";
    nets += sep + R"({"net_id":")" + id + R"(","source":)" + src + R"(,"sink":)" + snk + "}";
    order += sep + "\"" + id + "\"";
    routes += sep + R"({"net_id":")" + id + R"(","source":)" + src + R"(,"sink":)" + snk +
              R"(,"segments":[{"start":)" + src + R"(,"end":)" + snk + R"(,"length_dbu":1}],"manhattan_length_dbu":1})";
  }
  const std::string input = R"({"grid_bounds":{"x_min":0,"y_min":0,"x_max":1,"y_max":1},"nets":)" + nets + "]}";
  return R"({"schema":"tessavirn.physical.local-two-pin-manhattan-route.v0","algorithm_id":"horizontal_then_vertical_two_pin_manhattan","algorithm_version":"0","execution_performed":true,"execution_scope":"local_in_process_two_pin_horizontal_then_vertical","authority":{"obstacle_authority":false,"congestion_authority":false,"capacity_authority":false,"layer_authority":false,"via_authority":false,"multi_pin_authority":false,"detailed_routing_authority":false,"drc_authority":false,"timing_authority":false,"signoff_authority":false,"external_tool_authority":false,"cloud_execution_authority":false,"publication_authority":false},"requested_input":)" +
         input + R"(,"requested_net_order":)" + order + R"(],"requested_input_sha256":")" + sha256_hex(input) +
         R"(","routes":)" + routes + R"(],"total_manhattan_length_dbu":)" + std::to_string(edges.size()) + "}";
}

const std::string kLayers =
    R"([{"layer":0,"horizontal_capacity":1,"vertical_capacity":1,"planar_cost":1,"via_capacity_to_next":1,"via_cost_to_next":1},{"layer":1,"horizontal_capacity":1,"vertical_capacity":1,"planar_cost":1,"via_capacity_to_next":0,"via_cost_to_next":0}])";
const std::string kTwoNets =
    R"([{"net_id":"a","pins":[{"x":0,"y":0,"layer":0},{"x":1,"y":0,"layer":0}]},{"net_id":"b","pins":[{"x":0,"y":0,"layer":0},{"x":1,"y":0,"layer":0}]}])";
const std::string kTail =
    R"("lef":null,"def":null,"drc_rules":[],"detailed_geometry":null,"timing_constraints":[],"signal_integrity_constraints":[],"antenna_rules":[],"signoff_requested":false})";

std::string example_input(int penalty, int iterations) {
  return R"({"grid":{"x_tracks":2,"y_tracks":2,"layer_count":2},"layers":)" + kLayers +
         R"(,"deterministic_seed":0,"nets":)" + kTwoNets +
         R"(,"obstacles":[],"capacity_overrides":[],"cost_overrides":[],"negotiation":{"max_iterations":)" +
         std::to_string(iterations) + R"(,"overflow_penalty":)" + std::to_string(penalty) +
         R"(,"history_increment":1},)" + kTail;
}

std::string result_document(const std::string& input, const std::string& selected, const std::string& routes,
                            const std::string& usage, const std::string& iterations, int executed, int selected_i,
                            int expansions, const std::string& crosscheck_hash, int crosscheck_edges) {
  return R"({"schema":"tessavirn.physical.optimize-global-route.v1","algorithm_id":"bounded_deterministic_multilayer_negotiated_congestion_ripup_reroute","algorithm_version":"1","scope":"abstract_unit_edge_multilayer_capacity_grid","objective_order":["unrouted_net_count","total_overflow_units","total_planar_wirelength_units","total_via_count"],"authority":{"bounded_partial_global_router":true,"negotiated_congestion":true,"rip_up_and_reroute":true,"production_global_router":false,"detailed_router":false,"lef_def_authority":false,"drc_authority":false,"timing_authority":false,"signal_integrity_authority":false,"antenna_authority":false,"signoff_authority":false},"requested_input_sha256":")" +
         sha256_hex(input) + R"(","input":)" + input + R"(,"selected_objective":)" + selected +
         R"(,"unrouted_net_ids":[],"routes":)" + routes + R"(,"edge_usage":)" + usage + R"(,"iterations":)" +
         iterations +
         R"(,"provenance":{"engine":"physical","engine_version":"0.1.0","implementation":"quor_physical_local_runner","deterministic":true,"deterministic_seed":0,"network_used":false,"external_process_used":false,"iterations_executed":)" +
         std::to_string(executed) + R"(,"selected_iteration":)" + std::to_string(selected_i) +
         R"(,"search_expansions":)" + std::to_string(expansions) +
         R"(,"planar_crosscheck_primitive_schema":"tessavirn.physical.local-two-pin-manhattan-route.v0","planar_crosscheck_sha256":")" +
         crosscheck_hash + R"(","planar_crosscheck_edge_count":)" + std::to_string(crosscheck_edges) +
         R"(,"inherited_congestion_evidence_schema":"tessavirn.physical.local-multi-net-congestion-cost-route.v0"}})";
}

quor_testing::ProgramRun runner(const std::string& input) {
  return run_program("quor-physical-runner", {"optimize-global-route"}, input);
}

void expect_failure(const quor_testing::ProgramRun& r, E e) {
  EXPECT_EQ(r.status, pr::exit_code(e));
  EXPECT_EQ(r.err, pr::json_line(e));
  EXPECT_EQ(r.out, "");
}

const std::string kDirect = edge({0, 0, 0}, {1, 0, 0});
const std::vector<std::string> kDetour{edge({0, 0, 0}, {0, 0, 1}), edge({0, 0, 1}, {1, 0, 1}),
                                       edge({1, 0, 0}, {1, 0, 1})};

}  // namespace

TEST(OptimizeGlobalRouteCommand, HighPenaltySendsTheSecondNetAroundAndStopsAtOnce) {
  const std::string input = example_input(10, 4);
  std::vector<Usage> usage = grid_edges();
  usage[0].usage = usage[2].usage = usage[4].usage = usage[8].usage = 1;
  const std::string routes = "[" + route("a", {kDirect}, 1, 0, 0) + "," + route("b", kDetour, 1, 2, 0) + "]";
  const std::string iterations = "[" + iteration(0, R"(["a","b"])", objective(0, 0, 2, 2), 0, 10) + "]";
  const std::string cross = sha256_hex(two_pin_document({{{0, 0, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 1}}}));
  const std::string expected =
      result_document(input, objective(0, 0, 2, 2), routes, edge_usage(usage), iterations, 1, 0, 10, cross, 2) + "\n";
  auto r = runner(input);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expected);
}

TEST(OptimizeGlobalRouteCommand, LowPenaltyNegotiatesUntilTheThirdIteration) {
  const std::string input = example_input(1, 5);
  std::vector<Usage> usage = grid_edges();
  usage[0].usage = usage[2].usage = usage[4].usage = usage[8].usage = 1;
  usage[2].history = 2;  // the direct edge overflowed twice before the selected iteration
  const std::string routes = "[" + route("a", kDetour, 1, 2, 0) + "," + route("b", {kDirect}, 1, 0, 0) + "]";
  auto r = runner(input);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string iterations = "[" + iteration(0, R"(["a","b"])", objective(0, 1, 2, 0), 1, 7) + "," +
                                 iteration(1, R"(["a","b"])", objective(0, 1, 2, 0), 1, 18) + "," +
                                 iteration(2, R"(["b","a"])", objective(0, 0, 2, 2), 0, 32) + "]";
  const std::string cross = sha256_hex(two_pin_document({{{0, 0, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 1}}}));
  const std::string expected =
      result_document(input, objective(0, 0, 2, 2), routes, edge_usage(usage), iterations, 3, 2, 32, cross, 2) + "\n";
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expected);
}

TEST(OptimizeGlobalRouteCommand, ReorderedRequestsGiveTheSameBytes) {
  // Nets, pins and layers in another order, array forms and whitespace.
  const std::string reordered =
      R"( {"grid":[2,2,2],"layers":[[1,1,1,1,0,0],[0,1,1,1,1,1]],"deterministic_seed":0,"nets":[["b",[[1,0,0],[0,0,0]]],{"pins":[[1,0,0],[0,0,0]],"net_id":"a"}],"obstacles":[],"capacity_overrides":[],"cost_overrides":[],"negotiation":[4,10,1],"drc_rules":[],"timing_constraints":[],"signal_integrity_constraints":[],"antenna_rules":[],"signoff_requested":false}
)";
  auto a = runner(example_input(10, 4));
  auto b = runner(reordered);
  EXPECT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(a.out, b.out);
}

TEST(OptimizeGlobalRouteCommand, RefusesWithTheRunnerCategories) {
  expect_failure(runner("{"), E::InvalidJson);
  expect_failure(runner(R"({"grid":[2,2,2]})"), E::InvalidJson);
  std::string lef = example_input(10, 4);
  lef.replace(lef.find(R"("lef":null)"), 10, R"("lef":"x")");
  expect_failure(runner(lef), E::InvalidJob);
  std::string big = example_input(10, 4);
  big.replace(big.find(R"("x_tracks":2)"), 12, R"("x_tracks":17)");
  expect_failure(runner(big), E::InvalidJob);
  // 262144 bytes are read; one more is too large.
  std::string padded = example_input(10, 4);
  padded.append(262144 - padded.size(), ' ');
  auto ok = runner(padded);
  EXPECT_EQ(ok.status, 0) << ok.err;
  expect_failure(runner(padded + " "), E::InputTooLarge);
}

TEST(OptimizeGlobalRouteCommand, QuorPhysicalReachesTheRunner) {
  quor_testing::TempWorkspace ws;
  quor_testing::RunOptions in_workspace;
  in_workspace.cwd = ws.path();
  const std::string input = example_input(10, 4);
  auto direct = runner(input);
  auto r = run_program("quor", {"physical", "optimize-global-route"}, input, in_workspace);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, direct.out);
  std::string bad = input;
  bad.replace(bad.find(R"("signoff_requested":false)"), 25, R"("signoff_requested":true)");
  auto refused = run_program("quor", {"physical", "optimize-global-route"}, bad, in_workspace);
  EXPECT_EQ(refused.status, pr::exit_code(E::InvalidJob));
  EXPECT_EQ(refused.out, "");
}

TEST(OptimizeGlobalRouteCommand, WalledInPinAndSeededOrdersThroughTheCommand) {
  // Net b's second pin (1,1,0) has every edge blocked.
  auto replace_once = [](std::string& s, const std::string& from, const std::string& to) {
    const auto at = s.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    s.replace(at, from.size(), to);
  };
  std::string walled = example_input(10, 3);
  replace_once(walled, R"({"x":0,"y":0,"layer":0},{"x":1,"y":0,"layer":0}]}])",
               R"({"x":0,"y":0,"layer":0},{"x":1,"y":1,"layer":0}]}])");
  replace_once(walled, R"("obstacles":[])",
               R"("obstacles":[)" + edge({0, 1, 0}, {1, 1, 0}) + "," + edge({1, 0, 0}, {1, 1, 0}) + "," +
                   edge({1, 1, 0}, {1, 1, 1}) + "]");
  auto r = runner(walled);
  ASSERT_EQ(r.status, 0) << r.err;
  auto in = quor_json::read<pr::PhysicalOptimizeGlobalRouteInputV1>(walled);
  ASSERT_TRUE(in.has_value());
  auto derived = pr::PhysicalOptimizeGlobalRouteV1::derive(*in, "0.1.0");
  ASSERT_TRUE(derived.has_value());
  EXPECT_EQ(r.out, *derived->canonical_json_bytes() + "\n");
  EXPECT_NE(r.out.find(R"("unrouted_net_ids":["b"])"), std::string::npos);
  EXPECT_NE(r.out.find(R"({"net_id":"b","connected":false,"edges":[],"planar_wirelength_units":0,"via_count":0,"touching_overflow_units":0,"route_sha256":")" +
                       sha256_hex("[]") + "\"}"),
            std::string::npos);
  EXPECT_NE(r.out.find(R"("iterations_executed":3,"selected_iteration":0)"), std::string::npos);

  // Seed 0 routes n1, n3, n2; seed 1 puts clk before rst.
  std::string three = example_input(10, 1);
  replace_once(three, kTwoNets,
                R"([{"net_id":"n2","pins":[[0,1,0],[1,1,0]]},{"net_id":"n1","pins":[[0,0,0],[1,0,0]]},{"net_id":"n3","pins":[[0,0,1],[1,0,1]]}])");
  auto ordered = runner(three);
  ASSERT_EQ(ordered.status, 0) << ordered.err;
  EXPECT_NE(ordered.out.find(R"("net_order":["n1","n3","n2"])"), std::string::npos);
}
