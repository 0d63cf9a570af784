// The improvement words of quor-physical-runner: exact documents for a
// baseline without overflow, an applied reroute, a reroute without a path
// and two hotspots; their verifiers over object, pretty and array forms, and
// the failures that print nothing.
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

// The verification input that claims a printed document for its own input:
// as a compact object (keys sorted), an indented object or a two-element
// array.
enum class Form { Object, Pretty, Array };
std::string claim_of(const std::string& printed, Form form) {
  const std::string doc(printed.substr(0, printed.size() - 1));
  const json::Value v = *json::parse_value(doc);
  const std::string original = json::to_compact_value(v["requested_input"]);
  switch (form) {
    case Form::Object: return R"({"claimed_outcome":)" + doc + R"(,"original_input":)" + original + "}";
    case Form::Pretty: return "{\n  \"original_input\": " + original + ",\n  \"claimed_outcome\":\n" + json::to_compact_value(v) + "\n}\n";
    case Form::Array: return "[" + original + ",\n" + doc + "]";
  }
  return {};
}

// The claim with its last route dropped and nothing else changed.
std::string without_last_route(const std::string& claim) {
  json::Value v = *json::parse_value(claim);
  json::Value doc = v["claimed_outcome"];
  json::Value routes = doc["routes"];
  routes.as_array()->pop_back();
  doc.insert("routes", std::move(routes));
  v.insert("claimed_outcome", std::move(doc));
  return json::to_compact_value(v);
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const auto at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

}  // namespace

TEST(ImproveCommands, PrintExactDocuments) {
  struct Case {
    std::string word;
    std::string input;
    std::string expected;
    std::vector<std::string> facts;
  };
  const std::string improve = "multi-net-congestion-cost-route-improve";
  const std::string two_pass = "multi-net-congestion-cost-route-improve-two-pass";
  const std::vector<Case> cases{
      {improve, "congestion_detour_input.json", "improve_no_overflow_route.json",
       {R"("hotspot_unit_edge":null,"selected_net_id":null,"improvement_attempted":false,"candidate_routed":false,"improvement_applied":false,"reroute_blocked_unit_edges":[],"reroute_blocked_unit_edges_sha256":"4f53cda18c2baa0c0354bb5f9a3ecbe5ed12ab4d8e11ba873c2f11161202b945","reroute_semantic_request_sha256":null,"reroute_node_visit_count":0,)"}},
      {improve, "improve_applied_input.json", "improve_applied_route.json",
       {R"("baseline_total_overflow_units":1,)", R"("selected_net_id":"a","improvement_attempted":true,"candidate_routed":true,"improvement_applied":true,)",
        R"("path_points":[{"x":0,"y":0},{"x":0,"y":1},{"x":1,"y":1},{"x":2,"y":1},{"x":3,"y":1},{"x":3,"y":0}],)",
        R"("edge_overflow":[],)", R"("max_overflow_unit_edge":null,)"}},
      {improve, "improve_unroutable_reroute_input.json", "improve_unroutable_reroute_route.json",
       {R"("improvement_attempted":true,"candidate_routed":false,"improvement_applied":false,)",
        R"("total_overflow_units":1,"overflowing_edge_count":1,"max_overflow_units":1,)"}},
      {improve, "improve_two_hotspot_input.json", "improve_two_hotspot_route.json",
       {R"("baseline_total_overflow_units":2,)", R"("total_overflow_units":1,)"}},
      {two_pass, "improve_two_hotspot_input.json", "two_pass_two_hotspot_route.json",
       {R"("initial_total_overflow_units":2,)", R"("first_pass_total_overflow_units":1,)",
        R"("second_hotspot_unit_edge":{"start":{"x":1,"y":3},"end":{"x":2,"y":3}},"second_selected_net_id":"c","second_improvement_attempted":true,"second_candidate_routed":true,"second_improvement_applied":true,)",
        R"("total_overflow_units":0,)", R"("pass_limit":2,)"}},
      {two_pass, "improve_applied_input.json", "two_pass_applied_route.json",
       {R"("second_hotspot_unit_edge":null,"second_selected_net_id":null,"second_improvement_attempted":false,)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    auto r = runner(c.word, data(c.input));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, data(c.expected));
    for (const std::string& fact : c.facts) EXPECT_NE(r.out.find(fact), std::string::npos) << fact;
  }
}

TEST(ImproveCommands, QuorReachesTheImprovement) {
  const std::string input = data("improve_applied_input.json");
  auto through = run_program("quor", {"physical", "multi-net-congestion-cost-route-improve"}, input);
  EXPECT_EQ(through.status, 0) << through.err;
  EXPECT_EQ(through.out, data("improve_applied_route.json"));
}

TEST(ImproveCommands, VerifiersVerifyTheirOwnOutputs) {
  struct Case {
    std::string word;
    std::string printed;
  };
  const std::vector<Case> cases{
      {"multi-net-congestion-cost-route-improve-verify", "improve_no_overflow_route.json"},
      {"multi-net-congestion-cost-route-improve-verify", "improve_applied_route.json"},
      {"multi-net-congestion-cost-route-improve-verify", "improve_unroutable_reroute_route.json"},
      {"multi-net-congestion-cost-route-improve-two-pass-verify", "two_pass_two_hotspot_route.json"},
      {"multi-net-congestion-cost-route-improve-two-pass-verify", "two_pass_applied_route.json"},
  };
  for (const Case& c : cases) {
    std::string first;
    for (Form form : {Form::Object, Form::Pretty, Form::Array}) {
      SCOPED_TRACE(c.printed + " form " + std::to_string(static_cast<int>(form)));
      auto r = runner(c.word, claim_of(data(c.printed), form));
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.out.find(R"("verified":true,"first_mismatch":null,)"), std::string::npos);
      // The claim is hashed as re-written, so every form gives the same bytes.
      if (first.empty()) first = r.out;
      EXPECT_EQ(r.out, first);
    }
  }
  auto single = runner("multi-net-congestion-cost-route-improve-verify",
                       claim_of(data("improve_applied_route.json"), Form::Object));
  EXPECT_NE(single.out.find(
                R"("canonical_hotspot_unit_edge":{"end":{"x":2,"y":0},"start":{"x":1,"y":0}},"canonical_selected_net_id":"a",)"),
            std::string::npos);
  auto two = runner("multi-net-congestion-cost-route-improve-two-pass-verify",
                    claim_of(data("two_pass_two_hotspot_route.json"), Form::Object));
  EXPECT_NE(two.out.find(
                R"("canonical_second_pass_eligible":true,"canonical_second_hotspot_unit_edge":{"start":{"x":1,"y":3},"end":{"x":2,"y":3}},)"),
            std::string::npos);
}

TEST(ImproveCommands, VerifiersNameTheFirstMismatchBySortedKey) {
  struct Case {
    const char* name;
    std::string word;
    std::string claim;
    std::string mismatch;
  };
  const std::string single = claim_of(data("improve_applied_route.json"), Form::Object);
  const std::string two = claim_of(data("two_pass_two_hotspot_route.json"), Form::Object);
  const std::string improve_verify = "multi-net-congestion-cost-route-improve-verify";
  const std::string two_pass_verify = "multi-net-congestion-cost-route-improve-two-pass-verify";
  const std::vector<Case> cases{
      {"total overflow", improve_verify, replaced(single, R"("total_overflow_units":0,)", R"("total_overflow_units":7,)"),
       R"("first_mismatch":{"reason":"value_mismatch","field_path":"$.total_overflow_units","expected_value":0,"actual_value":7},)"},
      {"algorithm id before routes", improve_verify,
       replaced(replaced(single, R"("routes":[{"net_id":"a")", R"("routes":[{"net_id":"z")"),
                R"("algorithm_id":"single_hotspot)", R"("algorithm_id":"x_single_hotspot)"),
       R"("first_mismatch":{"reason":"value_mismatch","field_path":"$.algorithm_id",)"},
      {"one route fewer", improve_verify, without_last_route(single),
       R"("first_mismatch":{"reason":"array_length_mismatch","field_path":"$.routes","expected_value":2,"actual_value":1},)"},
      {"hotspot dropped", improve_verify,
       replaced(single, R"("hotspot_unit_edge":{"start":{"x":1,"y":0},"end":{"x":2,"y":0}},)", ""),
       R"("first_mismatch":{"reason":"value_mismatch","field_path":"$.hotspot_unit_edge","expected_value":{"end":{"x":2,"y":0},"start":{"x":1,"y":0}},"actual_value":null},)"},
      {"authority before bends", two_pass_verify,
       replaced(replaced(two, R"("signoff_authority":false)", R"("signoff_authority":true)"), R"("total_bend_count":4,)",
                R"("total_bend_count":5,)"),
       R"("first_mismatch":{"reason":"value_mismatch","field_path":"$.authority.signoff_authority","expected_value":false,"actual_value":true},)"},
      {"pass limit", two_pass_verify, replaced(two, R"("pass_limit":2,)", R"("pass_limit":3,)"),
       R"("first_mismatch":{"reason":"value_mismatch","field_path":"$.pass_limit","expected_value":2,"actual_value":3},)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = runner(c.word, c.claim);
    if (c.word == improve_verify) {
      expect_failure(r, E::MultiNetCongestionCostRouteImproveVerifyMismatch, true);
    } else {
      expect_failure(r, E::MultiNetCongestionCostRouteImproveTwoPassVerifyMismatch, true);
    }
    EXPECT_NE(r.out.find(c.mismatch), std::string::npos) << r.out.substr(0, 1200);
  }
}

TEST(ImproveCommands, FailuresPrintNothing) {
  struct Case {
    const char* name;
    std::string word;
    std::string input;
    E expected;
  };
  const std::string improve = "multi-net-congestion-cost-route-improve";
  const std::string two_pass = "multi-net-congestion-cost-route-improve-two-pass";
  const std::string verify = "multi-net-congestion-cost-route-improve-verify";
  const std::string two_verify = "multi-net-congestion-cost-route-improve-two-pass-verify";
  const std::string walled = data("congestion_walled_input.json");
  const std::string single_claim = claim_of(data("improve_applied_route.json"), Form::Object);
  const std::string two_claim = claim_of(data("two_pass_two_hotspot_route.json"), Form::Object);
  std::string deep(200, '[');
  const std::vector<Case> cases{
      {"unroutable baseline", improve, walled, E::MultiNetCongestionCostRouteImproveUnroutable},
      {"two-pass: unroutable baseline", two_pass, walled, E::MultiNetCongestionCostRouteImproveTwoPassUnroutable},
      {"capacity 0", improve,
       R"({"grid_bounds":[0,0,3,3],"fixed_blocked_unit_edges":[],"nets":[["n",[0,0],[1,0]]],"default_edge_capacity":0,"edge_capacity_overrides":[]})",
       E::MultiNetCongestionCostRouteImproveInvalidContract},
      {"trailing bytes", improve, data("improve_applied_input.json") + " x", E::InvalidJson},
      {"verify: two-pass claim", verify, two_claim, E::MultiNetCongestionCostRouteImproveVerifyInvalidContract},
      {"verify: repeated key", verify,
       single_claim.substr(0, single_claim.size() - 1) + R"(,"original_input":)" + data("improve_applied_input.json") + "}",
       E::MultiNetCongestionCostRouteImproveVerifyInvalidContract},
      {"verify: trailing bytes", verify, single_claim + "]", E::MultiNetCongestionCostRouteImproveVerifyInvalidContract},
      {"verify: deep nesting", verify, deep, E::MultiNetCongestionCostRouteImproveVerifyInvalidContract},
      {"verify: unroutable baseline", verify,
       R"({"original_input":)" + walled + R"(,"claimed_outcome":)" +
           json::to_compact_value((*json::parse_value(single_claim))["claimed_outcome"]) + "}",
       E::MultiNetCongestionCostRouteImproveVerifyInvalidContract},
      {"verify: over the byte bound", verify, std::string(131073, ' '),
       E::MultiNetCongestionCostRouteImproveVerifyLimit},
      {"two-pass verify: single claim", two_verify, single_claim,
       E::MultiNetCongestionCostRouteImproveTwoPassVerifyInvalidContract},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_failure(runner(c.word, c.input), c.expected);
  }
}
