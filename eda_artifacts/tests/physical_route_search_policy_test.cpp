// The route search policy: the materialization budget, the rules in their
// order, agreement with the problem and strict reading.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "eda_artifacts/tests/route_graph_fixture.hpp"

namespace {

using namespace route_graph_fixture;
using Policy = po::PhysicalSyntheticRouteSearchPolicyV0;
using Budget = po::PhysicalRouteSearchWorkBudgetV0;
using Problem = sp::PhysicalSyntheticRouteSearchProblemV0;

// The fixture's problem with `sinks` top-port sinks on its first net.
Problem problem_with_connections(std::size_t sinks) {
  Problem p = chain().problem;
  for (auto& c : p.commodities) c.sinks.clear();
  for (std::size_t i = 0; i < sinks; ++i) {
    auto d = p.commodities[0].driver;
    d.endpoint = nd::top_port_endpoint("s", static_cast<std::uint32_t>(i));
    p.commodities[0].sinks.push_back(d);
  }
  return p;
}

TEST(RouteSearchPolicy, MaterializationBudget) {
  struct Case {
    std::uint64_t connections;
    std::optional<Budget> expected;
  };
  const Case cases[] = {
      {0, Budget{262144, 1048576, 8388608}},       {1, Budget{262144, 1048576, 8388608}},
      {8, Budget{262144, 1048576, 8388608}},       {9, Budget{262144, 932067, 8388608}},
      {100, Budget{83886, 83886, 8388608}},        {8388608, Budget{1, 1, 8388608}},
      {8388609, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(po::materialization_work_budget(c.connections), c.expected) << c.connections;

  // Nine connections: the stage's budget is accepted by the problem.
  const Problem nine = problem_with_connections(9);
  ASSERT_EQ(describe(nine.validate()), "<ok>");
  auto policy = Policy::derive(nine, po::materialization_producer(), *po::materialization_work_budget(9));
  ASSERT_TRUE(policy) << policy.error().message();
  EXPECT_EQ(*policy->canonical_json_bytes(),
            R"({"schema":"physical-synthetic-route-search-policy.v0","producer":{"id":"quor_physical_route_search_policy_materialization","version":"0","algorithm_id":"bounded_zero_heuristic_lexicographic_dijkstra","algorithm_version":"0"},"deterministic_seed":7,"route_search_problem_sha256":")" +
                *nine.content_sha256() +
                R"(","work_budget":{"max_frontier_states":262144,"max_expanded_states_per_connection":932067,"max_total_expanded_states":8388608}})");
  // The per-connection maximum does not fit nine connections.
  EXPECT_EQ(describe(Policy::derive(nine, po::materialization_producer(), {262144, 1048576, 8388608})),
            "TotalBudgetTooSmall(9437184, 8388608)");
  // Without sinks any valid budget passes.
  EXPECT_EQ(describe(Policy::derive(problem_with_connections(0), po::materialization_producer(), {1, 1, 1})), "<ok>");
}

TEST(RouteSearchPolicy, RulesInOrder) {
  const Policy base = chain().policy;
  struct Case {
    const char* name;
    std::function<void(Policy&)> change;
    std::string expected;
  };
  const Case cases[] = {
      {"schema", [](Policy& p) { p.schema = "physical-synthetic-route-search-policy.v1"; },
       "UnsupportedSchema(physical-synthetic-route-search-policy.v1)"},
      {"producer id", [](Policy& p) { p.producer.id = "\x01"; }, "InvalidText(producer.id)"},
      {"free producer id and version",
       [](Policy& p) {
         p.producer.id = "anyone at all";
         p.producer.version = "\xe2\x80\x94";
       },
       "<ok>"},
      {"bad text before the algorithm", [](Policy& p) { p.producer.algorithm_version = " 0"; },
       "InvalidText(producer.algorithm_version)"},
      {"algorithm id", [](Policy& p) { p.producer.algorithm_id = "dijkstra"; }, "UnsupportedAlgorithm"},
      {"algorithm version", [](Policy& p) { p.producer.algorithm_version = "1"; }, "UnsupportedAlgorithm"},
      {"upper-case problem identity",
       [](Policy& p) {
         for (auto& ch : p.route_search_problem_sha256) ch = static_cast<char>(std::toupper(ch));
         p.route_search_problem_sha256[0] = 'A';
       },
       "InvalidSha256(route_search_problem_sha256)"},
      {"frontier 0 before the others",
       [](Policy& p) { p.work_budget = {0, 0, 0}; },
       "WorkBudgetOutOfRange(work_budget.max_frontier_states, 0, 262144)"},
      {"frontier 262145", [](Policy& p) { p.work_budget.max_frontier_states = 262145; },
       "WorkBudgetOutOfRange(work_budget.max_frontier_states, 262145, 262144)"},
      {"per connection 1048577", [](Policy& p) { p.work_budget.max_expanded_states_per_connection = 1048577; },
       "WorkBudgetOutOfRange(work_budget.max_expanded_states_per_connection, 1048577, 1048576)"},
      {"total 0", [](Policy& p) { p.work_budget.max_total_expanded_states = 0; },
       "WorkBudgetOutOfRange(work_budget.max_total_expanded_states, 0, 8388608)"},
      {"total 8388609", [](Policy& p) { p.work_budget.max_total_expanded_states = 8388609; },
       "WorkBudgetOutOfRange(work_budget.max_total_expanded_states, 8388609, 8388608)"},
      {"smallest budget", [](Policy& p) { p.work_budget = {1, 1, 1}; }, "<ok>"},
      {"per connection equal to the total", [](Policy& p) { p.work_budget = {1, 1048576, 1048576}; }, "<ok>"},
      {"per connection above the total", [](Policy& p) { p.work_budget = {1, 1048576, 1048575}; },
       "TotalBudgetTooSmall(1048576, 1048575)"},
  };
  for (const auto& c : cases) {
    Policy p = base;
    c.change(p);
    EXPECT_EQ(describe(p.validate()), c.expected) << c.name;
  }
}

TEST(RouteSearchPolicy, AgainstTheProblem) {
  const auto c = chain();
  EXPECT_EQ(describe(c.policy.validate_against_problem(c.problem)), "<ok>");
  Policy seed = c.policy;
  seed.deterministic_seed = 8;
  EXPECT_EQ(describe(seed.validate_against_problem(c.problem)), "ProblemMismatch");
  Policy other = c.policy;
  other.route_search_problem_sha256 = std::string(64, '0');
  EXPECT_EQ(describe(other.validate_against_problem(c.problem)), "ProblemMismatch");
  // Both documents validate before they are compared.
  Problem broken = c.problem;
  broken.commodities[0].logic_net = 9;
  EXPECT_EQ(describe(seed.validate_against_problem(broken)), "RouteSearchProblem(CommodityLogicNetMismatch)");
  Policy invalid = seed;
  invalid.schema = "p";
  EXPECT_EQ(describe(invalid.validate_against_problem(broken)), "UnsupportedSchema(p)");
  EXPECT_EQ(describe(Policy::derive(broken, po::materialization_producer(), {1, 1, 1})),
            "RouteSearchProblem(CommodityLogicNetMismatch)");
}

TEST(RouteSearchPolicy, Reading) {
  const auto bytes = *chain().policy.canonical_json_bytes();
  auto replace = [&](std::string_view from, std::string_view to) {
    std::string s = bytes;
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return s.replace(at, from.size(), to);
  };
  const std::string budget =
      R"({"max_frontier_states":262144,"max_expanded_states_per_connection":1048576,"max_total_expanded_states":8388608})";
  struct Case {
    std::string text;
    std::string expected;  // "<ok>", or a piece of the reader's message
  };
  const Case cases[] = {
      {replace(budget, "[262144,1048576,8388608]"), "<ok>"},
      {replace(budget, "[262144,1048576]"), "invalid length 2"},
      {replace(budget, "[262144,1048576,8388608,1]"), "trailing"},
      {replace(R"("max_total_expanded_states":8388608})", R"("max_total_expanded_states":8388608,"other":1})"),
       "unknown field `other`"},
      {replace(R"(,"max_total_expanded_states":8388608})", "}"), "missing field `max_total_expanded_states`"},
      {replace(R"("work_budget":)", R"("work_budget":{},"work_budget":)"), "missing field"},
      {bytes.substr(0, bytes.size() - 1) + R"(,"work_budget":)" + budget + "}", "duplicate field `work_budget`"},
      {replace(R"("max_frontier_states":262144)", R"("max_frontier_states":0)"), "<ok>"},
      {replace(R"("max_frontier_states":262144)", R"("max_frontier_states":18446744073709551615)"), "<ok>"},
      {replace(R"("max_frontier_states":262144)", R"("max_frontier_states":18446744073709551616)"), "floating point"},
      {replace(R"("max_frontier_states":262144)", R"("max_frontier_states":-1)"), "expected u64"},
      {replace(R"("max_frontier_states":262144)", R"("max_frontier_states":-0)"), "floating point"},
      {replace(R"("max_frontier_states":262144)", R"("max_frontier_states":1.5)"), "floating point"},
      {replace(R"("max_frontier_states":262144)", R"("max_frontier_states":1e3)"), "floating point"},
      {replace(R"("max_frontier_states":262144)", R"("max_frontier_states":"1")"), "invalid type"},
      {replace(R"("max_frontier_states":262144)", R"("max_frontier_states":null)"), "invalid type"},
      {replace(R"("deterministic_seed":7)", R"("deterministic_seed":null)"), "invalid type"},
      {bytes + "\n", "<ok>"},
  };
  for (const auto& c : cases) {
    auto r = Policy::read_json(c.text);
    const std::string got = r ? "<ok>" : r.error().message;
    if (c.expected == "<ok>") {
      EXPECT_EQ(got, "<ok>") << c.text;
    } else {
      EXPECT_NE(got.find(c.expected), std::string::npos) << c.text << " -> " << got;
    }
  }
  // An upper-case identity reads; validation refuses it.
  std::string upper = bytes;
  const auto at = upper.find(R"("route_search_problem_sha256":")") + 31;
  upper[at] = 'A';
  auto read = Policy::read_json(upper);
  ASSERT_TRUE(read);
  EXPECT_EQ(describe(read->validate()), "InvalidSha256(route_search_problem_sha256)");
  // The five-element array form.
  auto arr = Policy::read_json(std::string_view(R"(["s",["a","b","c","d"],1,"x",[1,2,3]])"));
  ASSERT_TRUE(arr);
  EXPECT_EQ(arr->write_json(),
            R"({"schema":"s","producer":{"id":"a","version":"b","algorithm_id":"c","algorithm_version":"d"},"deterministic_seed":1,"route_search_problem_sha256":"x","work_budget":{"max_frontier_states":1,"max_expanded_states_per_connection":2,"max_total_expanded_states":3}})");
}

}  // namespace
