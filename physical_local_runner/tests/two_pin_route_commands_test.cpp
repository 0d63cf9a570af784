// The six two-pin route words of quor-physical-runner: exact documents of the
// worked examples on standard output, unroutable answers printed before their
// exit 5, and every failure as its category with nothing printed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hash/sha256.hpp"
#include "base/json/value.hpp"
#include "base/testing/testing.hpp"
#include "physical_local_runner/runner_error.hpp"

namespace pr = quor_physical_local_runner;
using quor_base::hash::sha256_hex;
using quor_testing::run_program;
using E = pr::PhysicalLocalRunnerError;

namespace {

const std::string kObstacleInput =
    R"({"grid_bounds":{"x_min":0,"y_min":0,"x_max":3,"y_max":3},"net_id":"n1","source":{"x":0,"y":0},"sink":{"x":2,"y":1},"blocked_unit_edges":[]})";
const std::string kWalledInput =
    R"({"grid_bounds":[0,0,1,1],"net_id":"n1","source":[0,0],"sink":[1,1],"blocked_unit_edges":[[[0,0],[1,0]],[[0,1],[0,0]]]})";
const std::string kObstacleAuthority =
    R"({"multi_net_negotiation_authority":false,"congestion_optimization_authority":false,"non_uniform_capacity_authority":false,"per_layer_capacity_authority":false,"layer_authority":false,"via_authority":false,"detailed_routing_authority":false,"drc_authority":false,"timing_authority":false,"signoff_authority":false,"external_tool_authority":false,"cloud_execution_authority":false,"publication_authority":false})";
const std::string kPath = R"([{"x":0,"y":0},{"x":1,"y":0},{"x":2,"y":0},{"x":2,"y":1}])";

quor_testing::ProgramRun runner(const std::string& word, const std::string& input) {
  return run_program("quor-physical-runner", {word}, input);
}

void expect_failure(const quor_testing::ProgramRun& r, E e, bool printed = false) {
  EXPECT_EQ(r.status, pr::exit_code(e));
  EXPECT_EQ(r.err, pr::json_line(e));
  if (!printed) {
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace

TEST(TwoPinRouteCommands, ObstacleRoutePrintsTheExampleDocument) {
  const std::string semantic =
      R"({"grid_bounds":{"x_min":0,"y_min":0,"x_max":3,"y_max":3},"net_id":"n1","source":{"x":0,"y":0},"sink":{"x":2,"y":1},"normalized_blocked_unit_edges":[]})";
  const std::string expected =
      R"({"schema":"tessavirn.physical.local-two-pin-obstacle-route.v0","algorithm_id":"deterministic_unit_grid_bfs_shortest_path","algorithm_version":"0","neighbor_order":"east_north_west_south","route_search_performed":true,"execution_scope":"local_single_two_pin_obstacle_aware_unit_grid_bfs","routed":true,"requested_input":)" +
      kObstacleInput + R"(,"requested_input_sha256":")" + sha256_hex(kObstacleInput) +
      R"(","normalized_blocked_unit_edges":[],"normalized_blocked_unit_edges_sha256":")" + sha256_hex("[]") +
      R"(","semantic_request_sha256":")" + sha256_hex(semantic) + R"(","path_points":)" + kPath +
      R"(,"path_sha256":")" + sha256_hex(kPath) +
      R"(","manhattan_length_dbu":3,"node_visit_limit":65536,"edge_visit_limit":262144,"node_visit_count":8,"edge_visit_count":10,"authority":)" +
      kObstacleAuthority + "}\n";
  auto r = runner("two-pin-obstacle-route", kObstacleInput);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expected);
}

TEST(TwoPinRouteCommands, BendAwareRoutePrintsTheExampleDocument) {
  const std::string semantic =
      R"({"grid_bounds":{"x_min":0,"y_min":0,"x_max":3,"y_max":3},"net_id":"n1","source":{"x":0,"y":0},"sink":{"x":2,"y":1},"normalized_blocked_unit_edges":[],"objective_order":"unit_edge_wirelength_then_bend_count_then_canonical_tie_key","canonical_tie_policy":"east_north_west_south_then_next_point_then_predecessor_point"})";
  const std::string steps =
      R"([{"direction":"east","direction_rank":0,"predecessor":{"x":0,"y":0},"point":{"x":1,"y":0}},{"direction":"east","direction_rank":0,"predecessor":{"x":1,"y":0},"point":{"x":2,"y":0}},{"direction":"north","direction_rank":1,"predecessor":{"x":2,"y":0},"point":{"x":2,"y":1}}])";
  const std::string expected =
      R"({"schema":"tessavirn.physical.local-two-pin-obstacle-route-bend-aware.v0","algorithm_id":"shortest_path_then_minimum_bends_distance_dag","algorithm_version":"0","objective_order":"unit_edge_wirelength_then_bend_count_then_canonical_tie_key","neighbor_order":"east_north_west_south","canonical_tie_policy":"east_north_west_south_then_next_point_then_predecessor_point","execution_scope":"local_single_two_pin_lexicographic_bend_aware_route","route_search_performed":true,"routed":true,"requested_input":)" +
      kObstacleInput + R"(,"requested_input_sha256":")" + sha256_hex(kObstacleInput) +
      R"(","normalized_blocked_unit_edges":[],"normalized_blocked_unit_edges_sha256":")" + sha256_hex("[]") +
      R"(","semantic_request_sha256":")" + sha256_hex(semantic) + R"(","path_points":)" + kPath +
      R"(,"path_sha256":")" + sha256_hex(kPath) + R"(","canonical_tie_steps":)" + steps +
      R"(,"canonical_tie_key_sha256":")" + sha256_hex(steps) +
      R"(","objective":{"unit_edge_wirelength":3,"bend_count":1,"canonical_tie_key_sha256":")" + sha256_hex(steps) +
      R"("},"node_visit_limit":65536,"edge_inspection_limit":262144,"expanded_state_limit":262144,"expanded_inspection_limit":1048576,"node_visit_count":15,"edge_inspection_count":33,"expanded_state_count":44,"expanded_inspection_count":130,"authority":{"multi_net_global_optimization_authority":false,"rip_up_reroute_authority":false,"negotiated_congestion_authority":false,"non_uniform_capacity_authority":false,"per_layer_capacity_authority":false,"layer_authority":false,"via_authority":false,"detailed_routing_authority":false,"drc_authority":false,"timing_authority":false,"signoff_authority":false,"external_tool_authority":false,"cloud_execution_authority":false,"publication_authority":false}})" +
      "\n";
  // The array form of the same input reads to the same record.
  auto r = runner("two-pin-obstacle-route-bend-aware",
                  R"([[0,0,3,3],"n1",{"y":0,"x":0},[2,1],[]])");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
}

TEST(TwoPinRouteCommands, UnroutableRoutesArePrintedThenReported) {
  auto bfs = runner("two-pin-obstacle-route", kWalledInput);
  expect_failure(bfs, E::TwoPinObstacleRouteUnroutable, true);
  EXPECT_TRUE(bfs.out.ends_with(R"("node_visit_count":1,"edge_visit_count":2,"authority":)" + kObstacleAuthority + "}\n"));
  EXPECT_NE(bfs.out.find(R"("routed":false,)"), std::string::npos);
  EXPECT_NE(bfs.out.find(R"("path_points":[],"path_sha256":")" + sha256_hex("[]") + R"(","manhattan_length_dbu":null,)"),
            std::string::npos);

  auto bend = runner("two-pin-obstacle-route-bend-aware", kWalledInput);
  expect_failure(bend, E::TwoPinObstacleRouteBendAwareUnroutable, true);
  EXPECT_NE(bend.out.find(R"("objective":null,)"), std::string::npos);
  EXPECT_NE(bend.out.find(R"("node_visit_count":3,"edge_inspection_count":6,"expanded_state_count":0,)"),
            std::string::npos);
}

TEST(TwoPinRouteCommands, ObstacleRouteFailuresPrintNothing) {
  struct Case {
    const char* name;
    std::string word;
    std::string input;
    E expected;
  };
  const std::string far = R"({"grid_bounds":[0,0,1000,1000],"net_id":"n","source":[0,0],"sink":[1000,1000],"blocked_unit_edges":[]})";
  const std::string flat = R"({"grid_bounds":[0,0,0,3],"net_id":"n","source":[0,0],"sink":[0,1],"blocked_unit_edges":[]})";
  const std::string extremes =
      R"({"grid_bounds":[-9223372036854775808,-9223372036854775808,9223372036854775807,9223372036854775807],"net_id":"n","source":[0,0],"sink":[1,0],"blocked_unit_edges":[[[-9223372036854775808,-9223372036854775808],[9223372036854775807,9223372036854775807]]]})";
  const std::string schema_key = R"({"schema":"x","grid_bounds":[0,0,3,3],"net_id":"n","source":[0,0],"sink":[1,0],"blocked_unit_edges":[]})";
  std::string too_large = kObstacleInput;
  too_large.append(131073 - too_large.size(), ' ');
  std::string at_limit = kObstacleInput;
  at_limit.append(131072 - at_limit.size(), ' ');
  const std::vector<Case> cases = {
      {"bfs past the point limit", "two-pin-obstacle-route", far, E::TwoPinObstacleRouteLimit},
      {"bend-aware past the point limit", "two-pin-obstacle-route-bend-aware", far,
       E::TwoPinObstacleRouteBendAwareLimit},
      {"flat grid", "two-pin-obstacle-route", flat, E::TwoPinObstacleRouteInvalidContract},
      {"bend-aware flat grid", "two-pin-obstacle-route-bend-aware", flat,
       E::TwoPinObstacleRouteBendAwareInvalidContract},
      {"overflowing blocked edge", "two-pin-obstacle-route", extremes, E::TwoPinObstacleRouteInvalidContract},
      {"bend-aware overflowing blocked edge", "two-pin-obstacle-route-bend-aware", extremes,
       E::TwoPinObstacleRouteBendAwareInvalidContract},
      // The command line reads the typed input first, under the published bound.
      {"unknown key", "two-pin-obstacle-route", schema_key, E::InvalidJson},
      {"blank", "two-pin-obstacle-route", " \n\t", E::EmptyInput},
      {"one byte over the bound", "two-pin-obstacle-route-bend-aware", too_large, E::InputTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_failure(runner(c.word, c.input), c.expected);
  }
  EXPECT_EQ(runner("two-pin-obstacle-route", at_limit).status, 0);
}

TEST(TwoPinRouteCommands, ObstacleRouteVerificationPrintsItsVerdict) {
  const std::string head = R"({"grid_bounds":[0,0,3,3],"net_id":"n1","source":[0,0],"sink":[2,1],"blocked_unit_edges":[],)";
  auto good = runner("two-pin-obstacle-route-verify", head + R"("candidate_path_points":[[0,0],[1,0],[2,0],[2,1]]})");
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.err, "");
  EXPECT_TRUE(good.out.starts_with(
      R"({"schema":"tessavirn.physical.local-two-pin-obstacle-route-verification.v0","verifier_id":"exact_bounded_obstacle_route_bfs_rematerialization","verifier_version":"0","neighbor_order":"east_north_west_south","verification_scope":"local_single_two_pin_obstacle_route_verification","verification_performed":true,"rematerialization_performed":true,"routing_execution_performed":false,"verified":true,"first_mismatch":null,)"));
  EXPECT_TRUE(good.out.ends_with("}\n"));

  auto other = runner("two-pin-obstacle-route-verify", head + R"("candidate_path_points":[[0,0],[0,1],[1,1],[2,1]]})");
  expect_failure(other, E::TwoPinObstacleRouteVerifyMismatch, true);
  EXPECT_NE(other.out.find(
                R"("verified":false,"first_mismatch":{"reason":"candidate_path_point_mismatch","path_index":1,"expected_point":{"x":1,"y":0},"actual_point":{"x":0,"y":1},"actual_unit_edge":null},)"),
            std::string::npos);
  EXPECT_NE(other.out.find(R"("candidate_manhattan_length_dbu":3,"canonical_manhattan_length_dbu":3,)"),
            std::string::npos);

  expect_failure(runner("two-pin-obstacle-route-verify", ""), E::TwoPinObstacleRouteVerifyInvalidContract);
  expect_failure(runner("two-pin-obstacle-route-verify",
                        R"({"grid_bounds":[0,0,1000,1000],"net_id":"n","source":[0,0],"sink":[1000,1000],"blocked_unit_edges":[],"candidate_path_points":[]})"),
                 E::TwoPinObstacleRouteVerifyLimit);
  expect_failure(runner("two-pin-obstacle-route-verify",
                        R"({"grid_bounds":[0,0,3,3],"net_id":"","source":[0,0],"sink":[2,1],"blocked_unit_edges":[],"candidate_path_points":[]})"),
                 E::TwoPinObstacleRouteVerifyInvalidContract);
  expect_failure(runner("two-pin-obstacle-route-verify", std::string(131073, ' ')), E::TwoPinObstacleRouteVerifyLimit);
}

TEST(TwoPinRouteCommands, ManhattanRouteAndCongestionPrintTheirDocuments) {
  const std::string input =
      R"({"grid_bounds":{"x_min":0,"y_min":0,"x_max":10,"y_max":10},"nets":[{"net_id":"a","source":{"x":1,"y":1},"sink":{"x":3,"y":2}},{"net_id":"b","source":{"x":3,"y":1},"sink":{"x":1,"y":1}}]})";
  auto route = runner("two-pin-manhattan-route", input);
  EXPECT_EQ(route.status, 0) << route.err;
  const std::string routes =
      R"("routes":[{"net_id":"a","source":{"x":1,"y":1},"sink":{"x":3,"y":2},"segments":[{"start":{"x":1,"y":1},"end":{"x":3,"y":1},"length_dbu":2},{"start":{"x":3,"y":1},"end":{"x":3,"y":2},"length_dbu":1}],"manhattan_length_dbu":3},{"net_id":"b","source":{"x":3,"y":1},"sink":{"x":1,"y":1},"segments":[{"start":{"x":3,"y":1},"end":{"x":1,"y":1},"length_dbu":2}],"manhattan_length_dbu":2}],"total_manhattan_length_dbu":5})";
  const std::string route_doc =
      R"({"schema":"tessavirn.physical.local-two-pin-manhattan-route.v0","algorithm_id":"horizontal_then_vertical_two_pin_manhattan","algorithm_version":"0","execution_performed":true,"execution_scope":"local_in_process_two_pin_horizontal_then_vertical","authority":{"obstacle_authority":false,"congestion_authority":false,"capacity_authority":false,"layer_authority":false,"via_authority":false,"multi_pin_authority":false,"detailed_routing_authority":false,"drc_authority":false,"timing_authority":false,"signoff_authority":false,"external_tool_authority":false,"cloud_execution_authority":false,"publication_authority":false},"requested_input":)" +
      input + R"(,"requested_net_order":["a","b"],"requested_input_sha256":")" + sha256_hex(input) + R"(",)" + routes;
  EXPECT_EQ(route.out, route_doc + "\n");

  const std::string congestion_input = R"({"route_request":)" + input + R"(,"uniform_edge_capacity":1})";
  auto congestion = runner("two-pin-manhattan-route-congestion", congestion_input);
  EXPECT_EQ(congestion.status, 0) << congestion.err;
  const std::string expected =
      R"({"schema":"tessavirn.physical.local-two-pin-manhattan-route-congestion.v0","algorithm_id":"uniform_unit_grid_edge_occupancy","algorithm_version":"0","route_derivation_performed":true,"congestion_analysis_performed":true,"execution_scope":"local_route_derivation_then_uniform_unit_grid_edge_occupancy","capacity_model":"uniform_per_unit_grid_edge","edge_sort_order":"start_x_start_y_end_x_end_y_ascending","requested_input":)" +
      congestion_input + R"(,"requested_input_sha256":")" + sha256_hex(congestion_input) +
      R"(","route_identity":{"schema":"tessavirn.physical.local-two-pin-manhattan-route.v0","algorithm_id":"horizontal_then_vertical_two_pin_manhattan","algorithm_version":"0","requested_input_sha256":")" +
      sha256_hex(input) + R"(","result_sha256":")" + sha256_hex(route_doc) +
      R"("},"used_edges":[{"start":{"x":1,"y":1},"end":{"x":2,"y":1},"occupancy":2,"capacity":1,"overflow":1},{"start":{"x":2,"y":1},"end":{"x":3,"y":1},"occupancy":2,"capacity":1,"overflow":1},{"start":{"x":3,"y":1},"end":{"x":3,"y":2},"occupancy":1,"capacity":1,"overflow":0}],"used_edge_count":3,"total_unit_edge_visits":5,"max_occupancy":2,"total_overflow":2,"congested_edge_count":2,"authority":{"obstacle_avoidance_authority":false,"negotiated_routing_authority":false,"non_uniform_capacity_authority":false,"per_layer_capacity_authority":false,"via_capacity_authority":false,"layer_authority":false,"via_authority":false,"detailed_routing_authority":false,"drc_authority":false,"timing_authority":false,"signoff_authority":false,"external_tool_authority":false,"cloud_execution_authority":false,"publication_authority":false}})";
  EXPECT_EQ(congestion.out, expected + "\n");
}

TEST(TwoPinRouteCommands, ManhattanFailuresAreInvalidJobs) {
  expect_failure(runner("two-pin-manhattan-route", R"({"grid_bounds":[0,0,0,1],"nets":[]})"), E::InvalidJob);
  expect_failure(runner("two-pin-manhattan-route", R"({"grid_bounds":[0,0,1,1],"nets":[]})"), E::InvalidJob);
  expect_failure(runner("two-pin-manhattan-route", R"({"grid_bounds":[0,0,1,1],"nets":[["a",[0,0],[2,0]]]})"),
                 E::InvalidJob);
  expect_failure(runner("two-pin-manhattan-route",
                        R"({"grid_bounds":[-9223372036854775808,0,9223372036854775807,1],"nets":[["a",[-9223372036854775808,0],[9223372036854775807,1]]]})"),
                 E::InvalidJob);
  expect_failure(runner("two-pin-manhattan-route", R"({"grid_bounds":[0,0,1,1]})"), E::InvalidJson);
  expect_failure(runner("two-pin-manhattan-route-congestion",
                        R"({"route_request":{"grid_bounds":[0,0,1,1],"nets":[["a",[0,0],[1,0]]]},"uniform_edge_capacity":0})"),
                 E::InvalidJob);
}

TEST(TwoPinRouteCommands, ManhattanVerificationPrintsItsVerdict) {
  const std::string request = R"({"grid_bounds":[0,0,10,10],"nets":[["a",[1,2],[4,7]]]})";
  auto route = runner("two-pin-manhattan-route", request);
  ASSERT_EQ(route.status, 0);
  std::string claim = route.out.substr(0, route.out.size() - 1);
  const std::string schema = R"("tessavirn.physical.cli.two-pin-manhattan-route-verify.input.v0")";
  auto good = runner("two-pin-manhattan-route-verify",
                     "{\"schema\":" + schema + ",\"original_request\":" + request + ",\"claimed_result\":" + claim + "}");
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_NE(good.out.find(R"("exact_result_match":true,)"), std::string::npos);
  EXPECT_TRUE(good.out.ends_with("\n"));

  std::string changed = claim;
  changed.replace(changed.find(R"("algorithm_version":"0")"), 23, R"("algorithm_version":"1")");
  auto bad = runner("two-pin-manhattan-route-verify",
                    "{\"schema\":" + schema + ",\"original_request\":" + request + ",\"claimed_result\":" + changed + "}");
  expect_failure(bad, E::TwoPinManhattanRouteVerifyMismatch, true);
  EXPECT_NE(bad.out.find(R"("exact_result_match":false,)"), std::string::npos);

  expect_failure(runner("two-pin-manhattan-route-verify",
                        R"({"schema":"x","original_request":)" + request + ",\"claimed_result\":" + claim + "}"),
                 E::TwoPinManhattanRouteVerifyInvalidContract);
  expect_failure(runner("two-pin-manhattan-route-verify", "{}"), E::TwoPinManhattanRouteVerifyInvalidContract);
  std::string big = "{\"schema\":" + schema + ",\"original_request\":" + request + ",\"claimed_result\":" + claim + "}";
  std::string at_limit = big + std::string(524288 - big.size(), ' ');
  EXPECT_EQ(runner("two-pin-manhattan-route-verify", at_limit).status, 0);
  expect_failure(runner("two-pin-manhattan-route-verify", at_limit + " "), E::TwoPinManhattanRouteVerifySizeLimit);
}

TEST(TwoPinRouteCommands, QuorPhysicalReachesTheObstacleRoute) {
  const auto direct = runner("two-pin-obstacle-route", kObstacleInput);
  ASSERT_EQ(direct.status, 0);
  quor_testing::TempWorkspace ws;
  quor_testing::RunOptions in_workspace;
  in_workspace.cwd = ws.path();
  auto r = run_program("quor", {"physical", "two-pin-obstacle-route", "--json"}, kObstacleInput, in_workspace);
  EXPECT_EQ(r.status, 0) << r.err;
  auto receipt = quor_json::parse_value(r.out);
  ASSERT_TRUE(receipt.has_value()) << r.out;
  EXPECT_EQ(*receipt->find("status")->as_string(), "completed");
  EXPECT_EQ(*receipt->find("binary")->as_string(), "quor-physical-runner");
  EXPECT_EQ(*receipt->find("stdout")->as_string(), direct.out);

  auto walled = run_program("quor", {"physical", "two-pin-obstacle-route"}, kWalledInput, in_workspace);
  EXPECT_EQ(walled.status, 5);
  EXPECT_EQ(walled.out, runner("two-pin-obstacle-route", kWalledInput).out);
}
