// quor's rtl commands run the real engine beside it on the bundled
// synthesisable example: the engine's answer reaches the execution receipt
// unchanged, and synthesis feeds mapping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "base/testing/testing.hpp"
#include "rtl_engine/tests/rtl_program_run.hpp"

namespace {

std::string example() { return quor_testing::source_root() + "/examples/synth/accumulator.sv"; }

struct Receipt {
  std::string status;
  std::string out;
  std::int64_t exit_code = -1;
};

// quor exits with the engine's status and prints the receipt either way.
Receipt run_quor_json(const std::vector<std::string>& args, int quor_status = 0) {
  auto r = quor_testing::run_program("quor", args);
  EXPECT_EQ(r.status, quor_status) << r.err;
  auto v = quor_json::parse_value(r.out);
  EXPECT_TRUE(v.has_value()) << r.out;
  Receipt out;
  if (!v) return out;
  EXPECT_EQ(*v->find("schema")->as_string(), "tessavirn.local-engine-execution.v1");
  out.status = *v->find("status")->as_string();
  out.out = *v->find("stdout")->as_string();
  if (auto* code = v->find("exitCode"); code && code->as_number()) out.exit_code = static_cast<std::int64_t>(code->as_number()->u);
  return out;
}

TEST(RtlThroughQuor, SynthesisReachesTheReceiptUnchangedAndFeedsMapping) {
  const auto direct = quor_rtl_testing::run_rtl({"synth", "--top", "accumulator", example()});
  ASSERT_EQ(direct.status, 0) << direct.err;

  const Receipt synth = run_quor_json({"rtl", "synth", "--top", "accumulator", example(), "--json"});
  EXPECT_EQ(synth.status, "completed");
  EXPECT_EQ(synth.exit_code, 0);
  EXPECT_EQ(synth.out, direct.out);
  auto doc = quor_json::parse_value(synth.out);
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(*doc->find("netlist")->find("top")->as_string(), "accumulator");

  quor_testing::TempWorkspace ws;
  const auto netlist =
      quor_rtl_testing::run_rtl({"synth", "--top", "accumulator", "--netlist-only", example()});
  ASSERT_EQ(netlist.status, 0) << netlist.err;
  ws.write("accumulator.json", netlist.out);
  const Receipt map = run_quor_json({"rtl", "map", "--netlist", ws.file("accumulator.json"), "--liberty",
                                     std::string(QUOR_TEST_DATA_DIR) + "/mapping_demo_cells.lib", "--json"});
  EXPECT_EQ(map.status, "completed");
  EXPECT_EQ(map.exit_code, 0);
  EXPECT_NE(map.out.find("\"total_area\""), std::string::npos) << map.out;
}

TEST(RtlThroughQuor, AnEngineRefusalIsAFailedReceiptWithTheEngineStatus) {
  // The checker's example uses the '0 fill literal, which the synthesiser refuses.
  const Receipt r = run_quor_json(
      {"rtl", "synth", "--top", "counter", quor_testing::source_root() + "/examples/rtl/counter.sv", "--json"}, 2);
  EXPECT_EQ(r.status, "failed");
  EXPECT_EQ(r.exit_code, 2);
}

}  // namespace
