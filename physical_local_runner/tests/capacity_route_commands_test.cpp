// The capacity route words of quor-physical-runner where two nets must share
// edges: a uniform capacity of 2 succeeds, 1 fails atomically, and per-edge
// overrides rescue the second net; the verifications hold and fail.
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

std::string claim_of(const std::string& printed, const std::vector<std::string>& keys) {
  const json::Value doc = *json::parse_value(printed);
  json::Value claim;
  for (const auto& k : keys) claim.insert(k, doc[k]);
  json::Value in;
  in.insert("original_input", doc["requested_input"]);
  in.insert("claimed_outcome", std::move(claim));
  return json::to_compact_value(in);
}

const std::vector<std::string> kUniformOutcome = {
    "routing_succeeded", "routes", "edge_occupancy", "first_unroutable_net_id",
    "provisional_route_count_before_failure", "provisional_edge_occupancy_count_before_failure",
    "total_unit_edge_wirelength", "total_bend_count", "provisional_total_unit_edge_wirelength_before_failure",
    "provisional_total_bend_count_before_failure", "max_occupancy", "max_occupancy_unit_edge"};
const std::vector<std::string> kEdgeOutcome = {
    "routing_succeeded", "normalized_edge_capacity_overrides", "routes", "edge_occupancy", "first_unroutable_net_id",
    "provisional_route_count_before_failure", "provisional_edge_occupancy_count_before_failure",
    "total_unit_edge_wirelength", "total_bend_count", "provisional_total_unit_edge_wirelength_before_failure",
    "provisional_total_bend_count_before_failure", "max_utilization"};

}  // namespace

TEST(CapacityRouteCommands, CapacityTwoSharesEdgesAndOneFailsAtomically) {
  auto two = runner("multi-net-uniform-capacity-route", data("capacity_shared_uniform2_input.json"));
  EXPECT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(two.out, data("capacity_shared_uniform2_route.json"));
  EXPECT_NE(two.out.find(R"({"start":{"x":1,"y":0},"end":{"x":2,"y":0},"occupancy":2})"), std::string::npos);

  auto one = runner("multi-net-uniform-capacity-route", data("capacity_shared_uniform1_input.json"));
  expect_failure(one, E::MultiNetUniformCapacityRouteUnroutable, true);
  EXPECT_EQ(one.out, data("capacity_shared_uniform1_route.json"));
  EXPECT_NE(one.out.find(R"("routes":[],)"), std::string::npos);
  EXPECT_NE(one.out.find(R"("first_unroutable_net_id":"b","route_attempt_count":2,"atomic_route_count":0,"provisional_route_count_before_failure":1,)"),
            std::string::npos);
}

TEST(CapacityRouteCommands, OverridesRescueTheSecondNet) {
  auto r = runner("multi-net-edge-capacity-route", data("capacity_shared_overrides_input.json"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, data("capacity_shared_overrides_route.json"));
  EXPECT_NE(r.out.find(R"("max_utilization":{"start":{"x":0,"y":0},"end":{"x":1,"y":0},"occupancy":1,"capacity":1},)"),
            std::string::npos);
  // Without the overrides the same request is unroutable.
  std::string plain = data("capacity_shared_overrides_input.json");
  plain.replace(plain.find(R"("edge_capacity_overrides":[)"), std::string::npos, R"("edge_capacity_overrides":[]})");
  expect_failure(runner("multi-net-edge-capacity-route", plain), E::MultiNetEdgeCapacityRouteUnroutable, true);
}

TEST(CapacityRouteCommands, VerificationsHoldAndFail) {
  for (const char* name : {"capacity_shared_uniform2_route.json", "capacity_shared_uniform1_route.json"}) {
    SCOPED_TRACE(name);
    auto good = runner("multi-net-uniform-capacity-route-verify", claim_of(data(name), kUniformOutcome));
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_NE(good.out.find(R"("verified":true,)"), std::string::npos);
  }
  std::string wrong = claim_of(data("capacity_shared_uniform2_route.json"), kUniformOutcome);
  wrong.replace(wrong.find(R"("max_occupancy":2)"), 17, R"("max_occupancy":1)");
  auto bad = runner("multi-net-uniform-capacity-route-verify", wrong);
  expect_failure(bad, E::MultiNetUniformCapacityRouteVerifyMismatch, true);
  EXPECT_NE(bad.out.find(
                R"("first_mismatch":{"reason":"max_occupancy_mismatch","net_id":null,"path_index":null,"expected_point":null,"actual_point":null,"expected_unit_edge":null,"actual_unit_edge":null,"expected_metric":2,"actual_metric":1},)"),
            std::string::npos);

  const std::string edge = data("capacity_shared_overrides_route.json");
  auto edge_good = runner("multi-net-edge-capacity-route-verify", claim_of(edge, kEdgeOutcome));
  EXPECT_EQ(edge_good.status, 0) << edge_good.err;
  std::string end_first = claim_of(edge, kEdgeOutcome);
  const std::string first_override =
      R"("normalized_edge_capacity_overrides":[{"capacity":2,"end":{"x":2,"y":0},"start":{"x":1,"y":0}})";
  ASSERT_NE(end_first.find(first_override), std::string::npos);
  end_first.replace(end_first.find(first_override), first_override.size(),
                    R"("normalized_edge_capacity_overrides":[{"capacity":2,"end":{"x":1,"y":0},"start":{"x":2,"y":0}})");
  auto edge_bad = runner("multi-net-edge-capacity-route-verify", end_first);
  expect_failure(edge_bad, E::MultiNetEdgeCapacityRouteVerifyMismatch, true);
  EXPECT_NE(edge_bad.out.find(R"("reason":"override_not_normalized_unit_edge","net_id":null,"path_index":0,)"),
            std::string::npos);
}

TEST(CapacityRouteCommands, FailuresPrintNothing) {
  struct Case {
    const char* name;
    std::string word;
    std::string input;
    E expected;
  };
  const std::string nets300 = [] {
    std::string s;
    for (int i = 0; i < 300; ++i) s += (i ? "," : "") + std::string(R"(["n)") + std::to_string(i) + R"(",[)" + std::to_string(i) + R"(,0],[)" + std::to_string(i) + ",1]]";
    return s;
  }();
  const std::vector<Case> cases = {
      {"capacity 17", "multi-net-uniform-capacity-route",
       R"({"grid_bounds":[0,0,3,3],"fixed_blocked_unit_edges":[],"nets":[["n",[0,0],[1,0]]],"edge_capacity":17})",
       E::MultiNetUniformCapacityRouteInvalidContract},
      {"capacity 0 before 300 nets", "multi-net-uniform-capacity-route",
       R"({"grid_bounds":[0,0,600,600],"fixed_blocked_unit_edges":[],"nets":[)" + nets300 + R"(],"edge_capacity":0})",
       E::MultiNetUniformCapacityRouteInvalidContract},
      {"300 nets", "multi-net-uniform-capacity-route",
       R"({"grid_bounds":[0,0,600,600],"fixed_blocked_unit_edges":[],"nets":[)" + nets300 + R"(],"edge_capacity":1})",
       E::MultiNetUniformCapacityRouteLimit},
      {"override on a fixed edge", "multi-net-edge-capacity-route",
       R"({"grid_bounds":[0,0,3,3],"fixed_blocked_unit_edges":[[[0,1],[1,1]]],"nets":[["n",[0,0],[1,0]]],"default_edge_capacity":1,"edge_capacity_overrides":[[[1,1],[0,1],2]]})",
       E::MultiNetEdgeCapacityRouteInvalidContract},
      {"null overrides", "multi-net-edge-capacity-route",
       R"({"grid_bounds":[0,0,3,3],"fixed_blocked_unit_edges":[],"nets":[["n",[0,0],[1,0]]],"default_edge_capacity":1,"edge_capacity_overrides":null})",
       E::InvalidJson},
      {"uniform verify: empty", "multi-net-uniform-capacity-route-verify", "",
       E::MultiNetUniformCapacityRouteVerifyInvalidContract},
      {"edge verify: over the byte bound", "multi-net-edge-capacity-route-verify", std::string(131073, ' '),
       E::MultiNetEdgeCapacityRouteVerifyLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_failure(runner(c.word, c.input), c.expected);
  }
}
