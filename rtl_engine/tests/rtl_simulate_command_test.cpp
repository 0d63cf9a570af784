// The simulate command: a request read from a file or standard input, the
// admission and preflight documents indented, a run as a compact result.
#include <gtest/gtest.h>

#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "rtl_engine/operation/execution.hpp"
#include "rtl_engine/tests/rtl_program_run.hpp"

namespace {

namespace op = quor_rtl_engine::operation;
namespace sim = quor_rtl_engine::simulation;
using quor_rtl_testing::failure_text;
using quor_rtl_testing::run_rtl;

op::SimulationRequest toggle_envelope(op::RtlOperationIdV1 id = op::RtlOperationIdV1::Simulate) {
  sim::RtlSimulationRequestV1 r;
  r.top = "toggle";
  r.sources = {{"toggle.sv",
                "module toggle(input clk, input en, output q);\n"
                "  logic q_reg;\n"
                "  always_ff @(posedge clk) q_reg <= q_reg ^ en;\n"
                "  assign q = q_reg;\n"
                "endmodule\n"}};
  r.clock = {"clk", 1000};
  r.initial_register_values = {0};
  r.cycles = {sim::RtlSimulationCycleV1{{{"en", {1}}}}, sim::RtlSimulationCycleV1{{{"en", {0}}}}};
  r.limits = {2, 2000};
  return op::SimulationRequest{std::string(op::kRequestSchema), 1, id, std::move(r)};
}

TEST(RtlSimulateCommand, EachWordPrintsItsDocument) {
  const std::string request = quor_json::to_compact(toggle_envelope());
  auto admission = op::admit_simulation_v1(toggle_envelope());
  auto preflight = op::preflight_simulation_v1(toggle_envelope());
  auto result = op::execute_simulation_v1(toggle_envelope());
  ASSERT_TRUE(admission && preflight && result);
  EXPECT_EQ(result->provenance.request_sha256, quor_base::hash::sha256_hex(request));
  EXPECT_EQ(result->artifact.artifact_id, "rtl-simulation-receipt");

  quor_testing::TempWorkspace ws;
  ws.write("request.json", request);
  struct Case {
    const char* word;
    bool from_stdin;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"admit", false, quor_json::to_indented(*admission)},
      {"preflight", true, quor_json::to_indented(*preflight)},
      {"run", false, quor_json::to_compact(*result)},
      {"run", true, quor_json::to_compact(*result)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.word) + (c.from_stdin ? " stdin" : " file"));
    auto r = c.from_stdin ? run_rtl({"simulate", c.word, "-"}, request)
                          : run_rtl({"simulate", c.word, ws.file("request.json")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out + "\n");
  }
}

TEST(RtlSimulateCommand, EnvelopeOfAnotherOperationIsRefusedBeforeTheSimulator) {
  auto admitted = op::admit_simulation_v1(toggle_envelope(op::RtlOperationIdV1::SimulateV2));
  ASSERT_FALSE(admitted.has_value());
  EXPECT_EQ(admitted.error().text(), "operation id must be `tessavirn.rtl.simulate.v1`, got `tessavirn.rtl.simulate.v2`");

  auto r = run_rtl({"simulate", "preflight", "-"}, quor_json::to_compact(toggle_envelope(op::RtlOperationIdV1::Map)));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, failure_text("operation id must be `tessavirn.rtl.simulate.v1`, got `tessavirn.rtl.map.v1`"));
}

TEST(RtlSimulateCommand, EmptyStandardInputIsAParseFailure) {
  auto r = run_rtl({"simulate", "admit", "-"}, "");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.starts_with("quor-rtl: invalid tessavirn.rtl.simulate.v1 request JSON: ")) << r.err;
}

}  // namespace
