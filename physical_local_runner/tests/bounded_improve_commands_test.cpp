// The bounded improvement words of quor-physical-runner: exact documents for
// two hotspots with pass limits 1, 2 and 8, a first pass without a path and
// a baseline without overflow; the verifier over its own outputs, its first
// mismatch by sorted key, and the failures that print nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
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

const std::string kBounded = "multi-net-congestion-cost-route-improve-bounded";
const std::string kVerify = "multi-net-congestion-cost-route-improve-bounded-verify";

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

// The verification input claiming a printed document with the pass limit
// `max_passes` (its own when negative), edited by `edit` first.
std::string claim_of(const std::string& printed, int max_passes = -1,
                     const std::function<void(json::Value&)>& edit = nullptr) {
  json::Value doc = *json::parse_value(printed);
  if (edit) edit(doc);
  json::Value in;
  in.insert("original_input", doc["requested_input"]["route_input"]);
  in.insert("max_passes", max_passes < 0 ? doc["requested_input"]["max_passes"]
                                         : json::Value::u64(static_cast<std::uint64_t>(max_passes)));
  in.insert("claimed_outcome", std::move(doc));
  return json::to_compact_value(in);
}

}  // namespace

TEST(BoundedImproveCommands, PrintExactDocuments) {
  struct Case {
    std::string name;
    std::vector<std::string> facts;
  };
  const std::vector<Case> cases{
      {"bounded_two_hotspot_1",
       {R"("executed_pass_count":1,"applied_pass_count":1,"termination_reason":"requested_pass_limit_reached",)",
        R"("total_overflow_units":1,)"}},
      {"bounded_two_hotspot_2",
       {R"("executed_pass_count":2,"applied_pass_count":2,"termination_reason":"zero_overflow",)",
        R"("pass_index":2,)", R"("selected_net_id":"c",)", R"("output_total_overflow_units":0,)"}},
      {"bounded_two_hotspot_8",
       {R"("executed_pass_count":2,"applied_pass_count":2,"termination_reason":"zero_overflow",)",
        R"("max_passes":8},)"}},
      {"bounded_failed_first_pass",
       {R"("executed_pass_count":1,"applied_pass_count":0,"termination_reason":"no_strict_improvement",)",
        R"("candidate_routed":false,"improvement_applied":false,)"}},
      {"bounded_no_overflow",
       {R"("executed_pass_count":0,"applied_pass_count":0,"termination_reason":"zero_overflow","passes":[],)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = runner(kBounded, data(c.name + "_input.json"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, data(c.name + "_route.json"));
    for (const std::string& fact : c.facts) EXPECT_NE(r.out.find(fact), std::string::npos) << fact;
  }
  // Pass 2 starts from what pass 1 left.
  const json::Value two = *json::parse_value(data("bounded_two_hotspot_2_route.json"));
  const auto& passes = *two["passes"].as_array();
  ASSERT_EQ(passes.size(), 2U);
  EXPECT_EQ(passes[1]["input_routes_sha256"], passes[0]["output_routes_sha256"]);
  EXPECT_EQ(two["routes_sha256"], passes[1]["output_routes_sha256"]);
}

TEST(BoundedImproveCommands, QuorReachesTheChain) {
  auto through = run_program("quor", {"physical", kBounded}, data("bounded_two_hotspot_8_input.json"));
  EXPECT_EQ(through.status, 0) << through.err;
  EXPECT_EQ(through.out, data("bounded_two_hotspot_8_route.json"));
}

TEST(BoundedImproveCommands, VerifierVerifiesItsOwnOutputs) {
  for (const char* name : {"bounded_two_hotspot_1_route.json", "bounded_two_hotspot_2_route.json",
                           "bounded_two_hotspot_8_route.json", "bounded_failed_first_pass_route.json",
                           "bounded_no_overflow_route.json"}) {
    SCOPED_TRACE(name);
    auto r = runner(kVerify, claim_of(data(name)));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(R"("verified":true,"first_mismatch":null,)"), std::string::npos);
  }
  auto none = runner(kVerify, claim_of(data("bounded_no_overflow_route.json")));
  EXPECT_NE(none.out.find(
                R"("canonical_executed_pass_count":0,"canonical_applied_pass_count":0,"canonical_termination_reason":"zero_overflow","canonical_passes_sha256":"4f53cda18c2baa0c0354bb5f9a3ecbe5ed12ab4d8e11ba873c2f11161202b945",)"),
            std::string::npos);
}

TEST(BoundedImproveCommands, VerifierNamesTheFirstMismatchBySortedKey) {
  const std::string doc = data("bounded_two_hotspot_2_route.json");
  struct Case {
    const char* name;
    std::string claim;
    std::string mismatch;
  };
  auto drop_last_pass = [](json::Value& d) {
    json::Value passes = d["passes"];
    passes.as_array()->pop_back();
    d.insert("passes", std::move(passes));
  };
  const std::vector<Case> cases{
      {"termination reason",
       claim_of(doc, -1, [](json::Value& d) { d.insert("termination_reason", json::Value("no_strict_improvement")); }),
       R"("first_mismatch":{"reason":"value_mismatch","field_path":"$.termination_reason","expected_value":"zero_overflow","actual_value":"no_strict_improvement"},)"},
      {"one pass fewer", claim_of(doc, -1, drop_last_pass),
       R"("first_mismatch":{"reason":"array_length_mismatch","field_path":"$.passes","expected_value":2,"actual_value":1},)"},
      {"one pass fewer, counts changed too",
       claim_of(doc, -1,
                [&](json::Value& d) {
                  drop_last_pass(d);
                  d.insert("applied_pass_count", json::Value::u64(1));
                  d.insert("executed_pass_count", json::Value::u64(1));
                }),
       R"("first_mismatch":{"reason":"value_mismatch","field_path":"$.applied_pass_count","expected_value":2,"actual_value":1},)"},
      {"claim made with another limit", claim_of(doc, 1),
       R"("first_mismatch":{"reason":"value_mismatch","field_path":"$.applied_pass_count","expected_value":1,"actual_value":2},)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = runner(kVerify, c.claim);
    expect_failure(r, E::MultiNetCongestionCostRouteImproveBoundedVerifyMismatch, true);
    EXPECT_NE(r.out.find(c.mismatch), std::string::npos) << r.out.substr(0, 1500);
  }
  // The pass limit is the input's: 1 gives a one-pass canonical outcome.
  auto limited = runner(kVerify, claim_of(doc, 1));
  EXPECT_NE(limited.out.find(R"("canonical_max_passes":1,"canonical_executed_pass_count":1,)"), std::string::npos);
}

TEST(BoundedImproveCommands, FailuresPrintNothing) {
  struct Case {
    const char* name;
    std::string word;
    std::string input;
    E expected;
  };
  const std::string route_input = data("improve_two_hotspot_input.json");
  auto bounded = [&](const std::string& max_passes) {
    return R"({"route_input":)" + route_input + R"(,"max_passes":)" + max_passes + "}";
  };
  const std::string claim = claim_of(data("bounded_two_hotspot_2_route.json"));
  const std::vector<Case> cases{
      {"no passes", kBounded, bounded("0"), E::MultiNetCongestionCostRouteImproveBoundedInvalidContract},
      {"nine passes", kBounded, bounded("9"), E::MultiNetCongestionCostRouteImproveBoundedLimit},
      {"negative passes", kBounded, bounded("-1"), E::InvalidJson},
      {"missing passes", kBounded, R"({"route_input":)" + route_input + "}", E::InvalidJson},
      {"undeclared key", kBounded, R"({"passes":2,"route_input":)" + route_input + R"(,"max_passes":2})", E::InvalidJson},
      {"unroutable baseline", kBounded,
       R"({"route_input":)" + data("congestion_walled_input.json") + R"(,"max_passes":2})",
       E::MultiNetCongestionCostRouteImproveBoundedUnroutable},
      {"verify: nine passes", kVerify, claim_of(data("bounded_two_hotspot_2_route.json"), 9),
       E::MultiNetCongestionCostRouteImproveBoundedVerifyLimit},
      {"verify: no passes", kVerify, claim_of(data("bounded_two_hotspot_2_route.json"), 0),
       E::MultiNetCongestionCostRouteImproveBoundedVerifyInvalidContract},
      {"verify: unroutable baseline", kVerify,
       R"({"original_input":)" + data("congestion_walled_input.json") + R"(,"max_passes":2,"claimed_outcome":)" +
           json::to_compact_value((*json::parse_value(claim))["claimed_outcome"]) + "}",
       E::MultiNetCongestionCostRouteImproveBoundedVerifyInvalidContract},
      {"verify: trailing bytes", kVerify, claim + " x", E::MultiNetCongestionCostRouteImproveBoundedVerifyInvalidContract},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_failure(runner(c.word, c.input), c.expected);
  }
}
