// The simulate-v2 command: capabilities without input, a request read from a
// file or standard input, admission and preflight indented, a run as a
// compact result envelope whose digest names the request.
#include <gtest/gtest.h>

#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "rtl_engine/operation/execution.hpp"
#include "rtl_engine/tests/rtl_program_run.hpp"
#include "rtl_engine/tests/sim2_test_util.hpp"

namespace {

namespace op = quor_rtl_engine::operation;
namespace sim2 = quor_rtl_engine::simulation_v2;
using quor_rtl_testing::failure_text;
using quor_rtl_testing::run_rtl;

op::SimulationV2Request reset_pair_envelope(op::RtlOperationIdV1 id = op::RtlOperationIdV1::SimulateV2) {
  return op::SimulationV2Request{std::string(op::kRequestSchema), 1, id, sim2::testing::reset_pair_request()};
}

TEST(RtlSimulateV2Command, EachWordPrintsItsDocument) {
  const std::string request = quor_json::to_compact(reset_pair_envelope());
  auto admission = op::admit_simulation_v2(reset_pair_envelope());
  auto preflight = op::preflight_simulation_v2(reset_pair_envelope());
  auto result = op::execute_simulation_v2(reset_pair_envelope());
  ASSERT_TRUE(admission && preflight && result) << (result ? "" : result.error().text());
  EXPECT_EQ(result->provenance.request_sha256, quor_base::hash::sha256_hex(request));
  EXPECT_EQ(result->artifact.artifact_id, "rtl-simulation-v2-receipt");
  EXPECT_EQ(result->artifact.artifact_schema, "tessavirn.rtl.simulation-receipt.v2");
  const std::string payload = quor_json::to_compact(result->artifact.payload);
  EXPECT_EQ(result->artifact.size_bytes, payload.size());
  EXPECT_EQ(result->artifact.content_sha256, quor_base::hash::sha256_hex(payload));

  quor_testing::TempWorkspace ws;
  ws.write("request.json", request);
  struct Case {
    std::vector<std::string> args;
    bool from_stdin;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"simulate-v2", "capabilities"}, false, quor_json::to_indented(sim2::capabilities())},
      {{"simulate-v2", "admit", ws.file("request.json")}, false, quor_json::to_indented(*admission)},
      {{"simulate-v2", "preflight", "-"}, true, preflight->write_indented_json()},
      {{"simulate-v2", "run", ws.file("request.json")}, false, quor_json::to_compact(*result)},
      {{"simulate-v2", "run", "-"}, true, quor_json::to_compact(*result)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + (c.from_stdin ? " stdin" : " file"));
    // Capabilities never reads standard input, even when some is offered.
    auto r = run_rtl(c.args, c.from_stdin || c.args[1] == "capabilities" ? request : std::string());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out + "\n");
  }
}

TEST(RtlSimulateV2Command, RefusalsKeepTheirOwnTexts) {
  // The v1 envelope of the same design fails the v2 executors' id check.
  auto admitted = op::admit_simulation_v2(reset_pair_envelope(op::RtlOperationIdV1::Simulate));
  ASSERT_FALSE(admitted.has_value());
  EXPECT_EQ(admitted.error().text(), "operation id must be `tessavirn.rtl.simulate.v2`, got `tessavirn.rtl.simulate.v1`");

  auto bad_limits = reset_pair_envelope();
  bad_limits.request.limits.max_events = 0;
  auto refused = op::execute_simulation_v2(bad_limits);
  ASSERT_FALSE(refused.has_value());
  auto direct = sim2::admit(bad_limits.request);
  ASSERT_FALSE(direct.has_value());
  EXPECT_EQ(refused.error().text(), direct.error().message());

  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string stdin_bytes;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"wrong id", {"simulate-v2", "run", "-"}, quor_json::to_compact(reset_pair_envelope(op::RtlOperationIdV1::Map)),
       "operation id must be `tessavirn.rtl.simulate.v2`, got `tessavirn.rtl.map.v1`"},
      {"engine refusal", {"simulate-v2", "admit", "-"}, quor_json::to_compact(bad_limits), direct.error().message()},
      {"stray key", {"simulate-v2", "preflight", "-"},
       quor_json::to_compact(reset_pair_envelope()).insert(1, R"("x":1,)"),
       "invalid tessavirn.rtl.simulate.v2 request JSON: unknown field `x`, expected one of `schema`, `version`, "
       "`operationId`, `request` at line 1 column 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_rtl(c.args, c.stdin_bytes);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, failure_text(c.message));
  }
}

}  // namespace
