#include <gtest/gtest.h>

#include <set>
#include <string>

#include "physical_local_runner/runner_error.hpp"

namespace pr = quor_physical_local_runner;
using E = pr::PhysicalLocalRunnerError;

TEST(RunnerErrors, UsageTextIsOneLineListingTheCommandForms) {
  const std::string_view usage = pr::message(E::Usage);
  EXPECT_EQ(usage.size(), 1516u);
  EXPECT_TRUE(usage.starts_with("usage: quor-physical-runner <capabilities|execute --workspace-root PATH|"));
  EXPECT_TRUE(usage.ends_with("|committed-identities --workspace-root PATH>"));
  EXPECT_EQ(pr::exit_code(E::Usage), 2);
  EXPECT_EQ(pr::category(E::Usage), "usage");
}

TEST(RunnerErrors, EveryRowIsASingleLineWithACodeFromTheFixedSet) {
  const std::set<int> allowed = {2, 3, 4, 5, 10, 11, 12, 13, 14, 15, 16, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                                 29, 30, 31, 32, 33, 34, 35, 36, 37};
  std::set<std::string_view> categories;
  for (std::size_t i = 0; i < pr::kPhysicalLocalRunnerErrorCount; ++i) {
    const auto e = static_cast<E>(i);
    SCOPED_TRACE(pr::category(e));
    EXPECT_TRUE(allowed.contains(pr::exit_code(e)));
    EXPECT_TRUE(categories.insert(pr::category(e)).second);
    const std::string_view m = pr::message(e);
    EXPECT_EQ(m.find_first_of("\n\"\\"), std::string_view::npos);
    if (e != E::Usage) {
      EXPECT_LE(m.size(), 76u);
    }
  }
}

TEST(RunnerErrors, RowsSitAtTheirFixedPositions) {
  struct Case {
    std::size_t index;
    std::string_view category;
    int exit;
    std::string_view message;
  };
  const Case cases[] = {
      {6, "input_io", 15, "failed to read job input"},
      {7, "output_io", 16, "failed to write command output"},
      {8, "two_pin_manhattan_route_verify_mismatch", 5,
       "two-pin Manhattan route result does not match exact rematerialization"},
      {14, "two_pin_obstacle_route_limit", 4, "two-pin obstacle route input or search exceeds a hard limit"},
      {19, "two_pin_obstacle_route_verify_internal", 2, "two-pin obstacle route verification internal I/O failed"},
      {60, "multi_net_congestion_cost_route_unroutable", 5,
       "multi-net congestion-cost route is valid but geometrically unreachable"},
      {68, "multi_net_congestion_cost_route_improve_unroutable", 5,
       "congestion-cost route improvement baseline is unroutable"},
      {91, "multi_net_congestion_cost_route_improve_bounded_verify_internal", 2,
       "bounded congestion-cost route improvement verification internal I/O failed"},
      {92, "readback_invalid_identity", 20, "readback requires exact lowercase SHA-256 identities"},
      {103, "readback_identity_mismatch", 31, "Physical output identities do not match"},
      {104, "routed_layout_ir_logic_netlist_source_io", 23, "source LogicNetlist input I/O failed"},
      {119, "committed_identity_io", 37, "Physical committed identity I/O failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const auto e = static_cast<E>(c.index);
    EXPECT_EQ(pr::category(e), c.category);
    EXPECT_EQ(pr::exit_code(e), c.exit);
    EXPECT_EQ(pr::message(e), c.message);
  }
}

TEST(RunnerErrors, ErrorLineIsCompactWithOneLineFeed) {
  EXPECT_EQ(pr::json_line(E::InputIo),
            "{\"schema\":\"tessavirn.localRunner.error.v1\",\"category\":\"input_io\","
            "\"message\":\"failed to read job input\"}\n");
  const std::string usage = pr::json_line(E::Usage);
  EXPECT_EQ(usage.find('\n'), usage.size() - 1);
  EXPECT_NE(usage.find(std::string(pr::message(E::Usage))), std::string::npos);
}
