#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/testing/testing.hpp"
#include "physical_local_runner/runner_error.hpp"

namespace pr = quor_physical_local_runner;
using quor_testing::run_program;

namespace {
const std::string kUsageLine = pr::json_line(pr::PhysicalLocalRunnerError::Usage);
}

TEST(RunnerEntry, ReportsUsageWithTheErrorLine) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"no arguments", {}},
      {"worker word with an extra argument", {"__physical-bounded-route-search-worker", "extra"}},
      {"worker word in another case", {"__PHYSICAL-BOUNDED-ROUTE-SEARCH-WORKER"}},
      {"unknown command", {"frobnicate"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = run_program("quor-physical-runner", c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, kUsageLine);
  }
}

TEST(RunnerEntry, ReadbackIdentityErrorsUseTheirOwnCode) {
  auto run = run_program("quor-physical-runner", {"readback", "--workspace-root", "w", "--job-sha256",
                                                  std::string(64, 'A'), "--set-sha256", std::string(64, 'a')});
  EXPECT_EQ(run.status, 20);
  EXPECT_EQ(run.err, pr::json_line(pr::PhysicalLocalRunnerError::ReadbackInvalidIdentity));
}

TEST(RunnerEntry, WorkerModeFailsSilentlyWithStatus70) {
  for (const char* word : {"__physical-bounded-route-search-worker", "__physical-implementation-worker"}) {
    SCOPED_TRACE(word);
    auto run = run_program("quor-physical-runner", {word}, "");
    EXPECT_EQ(run.status, 70);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
  }
}

TEST(RunnerEntry, PrintsTheEngineJobCapabilities) {
  auto run = run_program("quor-physical-runner", {"capabilities"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1);
  EXPECT_TRUE(run.out.starts_with(
      "{\"schema\":\"tessavirn.localRunner.capabilities.v1\",\"runner_version\":\"0.1.0\","
      "\"execution_placements\":[\"local\"],\"supported_job_schemas\":[\"tessavirn.engine.job.v1\"],"
      "\"supported_result_schemas\":[\"tessavirn.engine.result.v1\"],\"max_job_bytes\":33554432,"
      "\"wired_operations\":[{\"engine_id\":\"physical-implementation\",\"operation_id\":\"bounded-route-search\","
      "\"contract_id\":\"physical-bounded-route-search-job.v0\"},"
      "{\"engine_id\":\"physical-implementation\",\"operation_id\":\"implement\","));
  EXPECT_TRUE(run.out.ends_with(
      "{\"engine_id\":\"physical-implementation\",\"operation_id\":\"route-tree-materialization\","
      "\"contract_id\":\"physical-route-tree-materialization-job.v0\"}]}\n"));
  std::size_t ops = 0;
  for (std::size_t p = run.out.find("\"engine_id\""); p != std::string::npos; p = run.out.find("\"engine_id\"", p + 1)) {
    ++ops;
  }
  EXPECT_EQ(ops, 13u);
  EXPECT_EQ(run_program("quor-physical-runner", {"capabilities"}).out, run.out);
}

TEST(RunnerEntry, CommandsWithoutAHandlerSayTheyAreNotAvailable) {
  const std::string id(64, 'a');
  auto run = run_program("quor-physical-runner",
                         {"routed-layout-ir-terminal-anchor-verify", "--workspace-root", ".", "--job-sha256", id,
                          "--set-sha256", id, "--source-logic-netlist", "n.json", "--route-demand-track-graph",
                          "g.json", "--route-tree", "t.json"},
                         "{}");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "{\"schema\":\"tessavirn.localRunner.error.v1\",\"category\":\"usage\","
            "\"message\":\"quor-physical-runner: routed-layout-ir-terminal-anchor-verify is not available in this build yet\"}\n");
}

namespace {
std::string read_fixture(const std::string& name) {
  std::ifstream f(QUOR_TEST_DATA_DIR + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
}  // namespace

TEST(RunnerEntry, PrintsTheEngineJobCapabilitiesByteForByte) {
  auto run = run_program("quor-physical-runner", {"capabilities"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, read_fixture("capabilities.json") + "\n");
}

TEST(RunnerEntry, PrintsTheCommandLineCapabilities) {
  auto run = run_program("quor-physical-runner", {"--capabilities-json"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, read_fixture("cli_capabilities.json") + "\n");
}

TEST(RunnerEntry, ProductCommandsReadTheirInputUnderTheirBound) {
  const std::string valid = R"({"clock_id":"clk","source":["s",[0,0]],"sinks":[["k",{"x":4,"y":4}]]})";
  struct Case {
    const char* name;
    std::string input;
    pr::PhysicalLocalRunnerError error;
  };
  const std::vector<Case> cases = {
      {"over the bound", valid + std::string(65537 - valid.size(), ' '), pr::PhysicalLocalRunnerError::InputTooLarge},
      {"blank", " \t\r\n\f", pr::PhysicalLocalRunnerError::EmptyInput},
      {"extra key", R"({"clock_id":"c","source":["s",[0,0]],"sinks":[],"schema":"x"})",
       pr::PhysicalLocalRunnerError::InvalidJson},
      // The record reads at exactly the bound; a clock without sinks is no tree.
      {"no sink", R"({"clock_id":"c","source":["s",[0,0]],"sinks":[]})" + std::string(65536 - 48, ' '),
       pr::PhysicalLocalRunnerError::InvalidJob},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = run_program("quor-physical-runner", {"single-clock-tree"}, c.input);
    EXPECT_EQ(run.status, pr::exit_code(c.error));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, pr::json_line(c.error));
  }
}
