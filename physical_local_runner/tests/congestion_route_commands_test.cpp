// The congestion-cost route words of quor-physical-runner: exact documents
// for a tie, a detour around a full edge, a forced overflow and a walled net,
// their verification, and the failures that print nothing.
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

const std::vector<std::string> kOutcome = {
    "routing_succeeded", "normalized_edge_capacity_overrides", "routes", "edge_occupancy", "edge_overflow",
    "first_unroutable_net_id", "provisional_route_count_before_failure",
    "provisional_edge_occupancy_count_before_failure", "total_overflow_units", "overflowing_edge_count",
    "max_overflow_units", "max_overflow_unit_edge", "total_unit_edge_wirelength", "total_bend_count",
    "provisional_total_overflow_units_before_failure", "provisional_total_unit_edge_wirelength_before_failure",
    "provisional_total_bend_count_before_failure"};

// The verification input that claims a printed route document's outcome.
std::string claim_of(const std::string& printed) {
  const json::Value doc = *json::parse_value(printed);
  json::Value claim;
  for (const auto& k : kOutcome) claim.insert(k, doc[k]);
  json::Value in;
  in.insert("original_input", doc["requested_input"]);
  in.insert("claimed_outcome", std::move(claim));
  return json::to_compact_value(in);
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const auto at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

}  // namespace

TEST(CongestionRouteCommands, PrintExactDocuments) {
  struct Case {
    const char* name;
    std::vector<std::string> facts;
  };
  const std::vector<Case> cases{
      {"tie",
       {R"("path_points":[{"x":0,"y":0},{"x":1,"y":0},{"x":2,"y":0},{"x":2,"y":1},{"x":2,"y":2}],"new_overflow_units":0,"unit_edge_wirelength":4,"bend_count":1,)"}},
      {"detour",
       {R"("net_id":"b","source":{"x":0,"y":1},"sink":{"x":4,"y":1},"path_points":[{"x":0,"y":1},{"x":0,"y":2},{"x":1,"y":2},{"x":2,"y":2},{"x":3,"y":2},{"x":4,"y":2},{"x":4,"y":1}],"new_overflow_units":0,)",
        R"("total_overflow_units":0,"overflowing_edge_count":0,"max_overflow_units":0,"max_overflow_unit_edge":null,)"}},
      {"overflow",
       {R"("path_points":[{"x":0,"y":1},{"x":1,"y":1},{"x":1,"y":0},{"x":2,"y":0},{"x":3,"y":0},{"x":3,"y":1}],"new_overflow_units":1,"unit_edge_wirelength":5,"bend_count":3,)",
        R"({"start":{"x":1,"y":0},"end":{"x":2,"y":0},"occupancy":2,"capacity":1,"overflow_units":1})",
        R"({"start":{"x":2,"y":0},"end":{"x":3,"y":0},"occupancy":2,"capacity":2,"overflow_units":0})",
        R"("max_overflow_unit_edge":{"start":{"x":1,"y":0},"end":{"x":2,"y":0}},)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("congestion_") + c.name;
    auto r = runner("multi-net-congestion-cost-route", data(name + "_input.json"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, data(name + "_route.json"));
    for (const std::string& fact : c.facts) EXPECT_NE(r.out.find(fact), std::string::npos) << fact;
  }
  // The walled net: the atomic failure document, then exit 5.
  auto walled = runner("multi-net-congestion-cost-route", data("congestion_walled_input.json"));
  expect_failure(walled, E::MultiNetCongestionCostRouteUnroutable, true);
  EXPECT_EQ(walled.out, data("congestion_walled_route.json"));
  EXPECT_NE(walled.out.find(
                R"("first_unroutable_net_id":"b","route_attempt_count":2,"atomic_route_count":0,"provisional_route_count_before_failure":1,)"),
            std::string::npos);
}

TEST(CongestionRouteCommands, QuorReachesTheRouter) {
  const std::string input = data("congestion_overflow_input.json");
  auto direct = runner("multi-net-congestion-cost-route", input);
  auto through = run_program("quor", {"physical", "multi-net-congestion-cost-route"}, input);
  EXPECT_EQ(through.status, 0) << through.err;
  EXPECT_EQ(through.out, direct.out);
}

TEST(CongestionRouteCommands, VerificationHoldsAndNamesTheFirstMismatch) {
  for (const char* name : {"congestion_overflow_route.json", "congestion_walled_route.json"}) {
    SCOPED_TRACE(name);
    auto good = runner("multi-net-congestion-cost-route-verify", claim_of(data(name)));
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_NE(good.out.find(R"("verified":true,"first_mismatch":null,)"), std::string::npos);
  }
  const std::string claim = claim_of(data("congestion_overflow_route.json"));
  struct Case {
    const char* name;
    std::string claim;
    std::string mismatch;
  };
  const std::vector<Case> cases{
      {"max overflow", replaced(claim, R"("max_overflow_units":1)", R"("max_overflow_units":2)"),
       R"("first_mismatch":{"reason":"max_overflow_mismatch","net_id":null,"path_index":null,"expected_point":null,"actual_point":null,"expected_unit_edge":null,"actual_unit_edge":null,"expected_capacity":null,"actual_capacity":null,"expected_occupancy":null,"actual_occupancy":null,"expected_overflow_units":null,"actual_overflow_units":null,"expected_metric":1,"actual_metric":2},)"},
      {"claimed failure", replaced(claim, R"("routing_succeeded":true)", R"("routing_succeeded":false)"),
       R"("first_mismatch":{"reason":"failure_claim_missing_unroutable_net",)"},
      {"zero overflow record left out",
       replaced(claim, R"("edge_overflow":[{"capacity":1,"end":{"x":1,"y":0},"occupancy":1,"overflow_units":0,"start":{"x":0,"y":0}},)",
                R"("edge_overflow":[)"),
       R"("first_mismatch":{"reason":"overflow_coverage_mismatch",)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bad = runner("multi-net-congestion-cost-route-verify", c.claim);
    expect_failure(bad, E::MultiNetCongestionCostRouteVerifyMismatch, true);
    EXPECT_NE(bad.out.find(c.mismatch), std::string::npos) << bad.out;
  }
}

TEST(CongestionRouteCommands, FailuresPrintNothing) {
  struct Case {
    const char* name;
    std::string word;
    std::string input;
    E expected;
  };
  const std::string route = "multi-net-congestion-cost-route";
  const std::string verify = "multi-net-congestion-cost-route-verify";
  const std::string walled_source =
      R"({"grid_bounds":[0,0,1000,1000],"fixed_blocked_unit_edges":[[[0,0],[1,0]],[[0,0],[0,1]]],"nets":[["n",[0,0],[500,500]]],"default_edge_capacity":1,"edge_capacity_overrides":[]})";
  std::string deep(200, '[');
  const std::vector<Case> cases = {
      {"capacity 17", route,
       R"({"grid_bounds":[0,0,3,3],"fixed_blocked_unit_edges":[],"nets":[["n",[0,0],[1,0]]],"default_edge_capacity":17,"edge_capacity_overrides":[]})",
       E::MultiNetCongestionCostRouteInvalidContract},
      {"walled source trips a search limit", route, walled_source, E::MultiNetCongestionCostRouteLimit},
      {"capacity -1", route,
       R"({"grid_bounds":[0,0,3,3],"fixed_blocked_unit_edges":[],"nets":[["n",[0,0],[1,0]]],"default_edge_capacity":-1,"edge_capacity_overrides":[]})",
       E::InvalidJson},
      {"schema key", route,
       R"({"schema":"x","grid_bounds":[0,0,3,3],"fixed_blocked_unit_edges":[],"nets":[["n",[0,0],[1,0]]],"default_edge_capacity":1,"edge_capacity_overrides":[]})",
       E::InvalidJson},
      {"deep nesting", route, deep, E::InvalidJson},
      {"verify: empty", verify, "", E::MultiNetCongestionCostRouteVerifyInvalidContract},
      {"verify: deep nesting", verify, deep, E::MultiNetCongestionCostRouteVerifyInvalidContract},
      {"verify: over the byte bound", verify, std::string(131073, ' '), E::MultiNetCongestionCostRouteVerifyLimit},
      {"verify: empty net list", verify,
       R"({"original_input":{"grid_bounds":[0,0,3,3],"fixed_blocked_unit_edges":[],"nets":[],"default_edge_capacity":1,"edge_capacity_overrides":[]},"claimed_outcome":{"routing_succeeded":true,"normalized_edge_capacity_overrides":[],"routes":[],"edge_occupancy":[],"edge_overflow":[],"provisional_route_count_before_failure":0,"provisional_edge_occupancy_count_before_failure":0,"total_overflow_units":0,"overflowing_edge_count":0,"max_overflow_units":0,"total_unit_edge_wirelength":0,"total_bend_count":0,"provisional_total_overflow_units_before_failure":0,"provisional_total_unit_edge_wirelength_before_failure":0,"provisional_total_bend_count_before_failure":0}})",
       E::MultiNetCongestionCostRouteVerifyInvalidContract},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_failure(runner(c.word, c.input), c.expected);
  }
}
