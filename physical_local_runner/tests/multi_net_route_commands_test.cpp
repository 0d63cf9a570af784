// The multi-net obstacle route words of quor-physical-runner: exact documents
// for a detour with a crossing and for an atomic failure, a reordered request
// that changes only its own record, verifications that hold and fail, and
// the metrics of a verified route.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "base/testing/testing.hpp"
#include "physical_local_runner/runner_error.hpp"

namespace pr = quor_physical_local_runner;
namespace json = quor_json;
using quor_testing::run_program;
using E = pr::PhysicalLocalRunnerError;

namespace {

std::string data(const std::string& name) {
  std::ifstream f(std::string(QUOR_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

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

// {"original_input": the document's request, "claimed_outcome": its outcome fields}.
std::string claim_of(const std::string& printed, const std::vector<std::string>& keys) {
  const json::Value doc = *json::parse_value(printed);
  json::Value claim;
  for (const auto& k : keys) claim.insert(k, doc[k]);
  json::Value in;
  in.insert("original_input", doc["requested_input"]);
  in.insert("claimed_outcome", std::move(claim));
  return json::to_compact_value(in);
}

const std::vector<std::string> kOutcome = {"routing_succeeded",
                                           "routes",
                                           "used_unit_edges",
                                           "first_unroutable_net_id",
                                           "provisional_route_count_before_failure",
                                           "provisional_used_unit_edge_count_before_failure"};
const std::vector<std::string> kBendAwareOutcome = {"routing_succeeded",
                                                    "routes",
                                                    "used_unit_edges",
                                                    "first_unroutable_net_id",
                                                    "provisional_route_count_before_failure",
                                                    "provisional_used_unit_edge_count_before_failure",
                                                    "total_unit_edge_wirelength",
                                                    "total_bend_count",
                                                    "provisional_total_unit_edge_wirelength_before_failure",
                                                    "provisional_total_bend_count_before_failure"};

}  // namespace

TEST(MultiNetRouteCommands, PrintTheCrossingDetourDocuments) {
  auto bfs = runner("multi-net-obstacle-route", data("multi_net_crossing_input.json"));
  EXPECT_EQ(bfs.status, 0) << bfs.err;
  EXPECT_EQ(bfs.out, data("multi_net_crossing_route.json"));
  auto bend = runner("multi-net-obstacle-route-bend-aware", data("multi_net_crossing_input.json"));
  EXPECT_EQ(bend.status, 0) << bend.err;
  EXPECT_EQ(bend.out, data("multi_net_crossing_route_bend_aware.json"));
}

TEST(MultiNetRouteCommands, AReorderedRequestChangesOnlyItsRecord) {
  const std::string reordered =
      R"({"nets":[{"net_id":"a","source":[0,2],"sink":[4,2]},["b",[2,0],[2,4]]],"fixed_blocked_unit_edges":[[[1,2],[2,2]]],"grid_bounds":[0,0,4,4]})";
  auto r = runner("multi-net-obstacle-route", reordered);
  ASSERT_EQ(r.status, 0) << r.err;
  json::Value got = *json::parse_value(r.out);
  json::Value want = *json::parse_value(data("multi_net_crossing_route.json"));
  EXPECT_NE(got["requested_input_sha256"], want["requested_input_sha256"]);
  EXPECT_NE(got["requested_input"], want["requested_input"]);
  for (json::Value* v : {&got, &want}) {
    v->insert("requested_input", json::Value());
    v->insert("requested_input_sha256", json::Value());
  }
  EXPECT_EQ(got, want);
}

TEST(MultiNetRouteCommands, AnAtomicFailureIsPrintedThenReported) {
  auto r = runner("multi-net-obstacle-route", data("multi_net_one_corridor_input.json"));
  expect_failure(r, E::MultiNetObstacleRouteUnroutable, true);
  EXPECT_EQ(r.out, data("multi_net_one_corridor_route.json"));
  auto bend = runner("multi-net-obstacle-route-bend-aware", data("multi_net_one_corridor_input.json"));
  expect_failure(bend, E::MultiNetObstacleRouteBendAwareUnroutable, true);
  EXPECT_NE(bend.out.find(R"("routes":[],)"), std::string::npos);
}

TEST(MultiNetRouteCommands, VerificationsHoldAndFail) {
  const std::string route = data("multi_net_crossing_route.json");
  auto good = runner("multi-net-obstacle-route-verify", claim_of(route, kOutcome));
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_NE(good.out.find(R"("verified":true,"first_mismatch":null,)"), std::string::npos);
  EXPECT_TRUE(good.out.ends_with("}\n"));

  std::string wrong = claim_of(route, kOutcome);
  wrong.replace(wrong.find(R"("provisional_route_count_before_failure":2)"), 42,
                R"("provisional_route_count_before_failure":1)");
  auto bad = runner("multi-net-obstacle-route-verify", wrong);
  expect_failure(bad, E::MultiNetObstacleRouteVerifyMismatch, true);
  EXPECT_NE(bad.out.find(
                R"("verified":false,"first_mismatch":{"reason":"success_provisional_route_count_mismatch","net_id":null,"path_index":null,"expected_point":null,"actual_point":null,"expected_unit_edge":null,"actual_unit_edge":null},)"),
            std::string::npos);

  const std::string bend_route = data("multi_net_crossing_route_bend_aware.json");
  auto bend_good = runner("multi-net-obstacle-route-bend-aware-verify", claim_of(bend_route, kBendAwareOutcome));
  EXPECT_EQ(bend_good.status, 0) << bend_good.err;
  std::string bend_wrong = claim_of(bend_route, kBendAwareOutcome);
  bend_wrong.replace(bend_wrong.find(R"("total_bend_count":2)"), 20, R"("total_bend_count":3)");
  auto bend_bad = runner("multi-net-obstacle-route-bend-aware-verify", bend_wrong);
  expect_failure(bend_bad, E::MultiNetObstacleRouteBendAwareVerifyMismatch, true);
  EXPECT_NE(bend_bad.out.find(R"("reason":"success_provisional_bend_count_mismatch")"), std::string::npos);

  auto failure_claim = runner("multi-net-obstacle-route-verify",
                              claim_of(data("multi_net_one_corridor_route.json"), kOutcome));
  EXPECT_EQ(failure_claim.status, 0) << failure_claim.err;
}

TEST(MultiNetRouteCommands, MetricsOfAVerifiedRoute) {
  auto r = runner("multi-net-route-metrics", claim_of(data("multi_net_crossing_route.json"), kOutcome));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, data("multi_net_crossing_metrics.json"));
  EXPECT_NE(r.out.find(
                R"("aggregate_metrics":{"route_count":2,"total_unit_edge_wirelength":10,"total_bend_count":3,"total_detour_unit_edges":2,"max_unit_edge_wirelength":6,"max_unit_edge_wirelength_net_id":"a","used_unit_edge_count":10},)"),
            std::string::npos);
  // A correct failure claim verifies, but has nothing to measure.
  expect_failure(runner("multi-net-route-metrics", claim_of(data("multi_net_one_corridor_route.json"), kOutcome)),
                 E::MultiNetRouteMetricsRouteMismatch);
}

TEST(MultiNetRouteCommands, FailuresPrintNothing) {
  struct Case {
    const char* name;
    std::string word;
    std::string input;
    E expected;
  };
  std::string too_many = R"({"grid_bounds":[0,0,600,600],"fixed_blocked_unit_edges":[],"nets":[)";
  for (int i = 0; i < 257; ++i) too_many += (i ? "," : "") + std::string(R"(["n)") + std::to_string(i) + R"(",[)" + std::to_string(i) + R"(,0],[)" + std::to_string(i) + ",1]]";
  too_many += "]}";
  const std::string no_nets = R"({"grid_bounds":[0,0,3,3],"fixed_blocked_unit_edges":[],"nets":[]})";
  const std::string trivial = R"({"grid_bounds":[0,0,3,3],"fixed_blocked_unit_edges":[],"nets":[["n",[1,1],[1,1]]]})";
  const std::vector<Case> cases = {
      {"no nets", "multi-net-obstacle-route", no_nets, E::MultiNetObstacleRouteInvalidContract},
      {"257 nets", "multi-net-obstacle-route", too_many, E::MultiNetObstacleRouteLimit},
      {"a trivial net", "multi-net-obstacle-route", trivial, E::MultiNetObstacleRouteInvalidContract},
      {"bend-aware: no nets", "multi-net-obstacle-route-bend-aware", no_nets,
       E::MultiNetObstacleRouteBendAwareInvalidContract},
      {"bend-aware: 257 nets", "multi-net-obstacle-route-bend-aware", too_many,
       E::MultiNetObstacleRouteBendAwareLimit},
      {"verify: empty input", "multi-net-obstacle-route-verify", "", E::MultiNetObstacleRouteVerifyInvalidContract},
      {"verify: over the byte bound", "multi-net-obstacle-route-verify", std::string(131073, ' '),
       E::MultiNetObstacleRouteVerifyLimit},
      {"verify: invalid request", "multi-net-obstacle-route-verify",
       R"({"original_input":)" + no_nets + R"(,"claimed_outcome":[true,[],[],null,0,0]})",
       E::MultiNetObstacleRouteVerifyInvalidContract},
      {"bend-aware verify: schema key", "multi-net-obstacle-route-bend-aware-verify", R"({"schema":1})",
       E::MultiNetObstacleRouteBendAwareVerifyInvalidContract},
      {"metrics: 257 routes", "multi-net-route-metrics",
       R"({"original_input":)" + no_nets + R"(,"claimed_outcome":[true,[)" + [] {
         std::string s;
         for (int i = 0; i < 257; ++i) s += (i ? "," : "") + std::string(R"(["n",[0,0],[0,0],[],0,"",""])");
         return s;
       }() + R"(],[],null,0,0]})",
       E::MultiNetRouteMetricsLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_failure(runner(c.word, c.input), c.expected);
  }
  EXPECT_EQ(runner("multi-net-obstacle-route-bend-aware", trivial).status, 0);
}
