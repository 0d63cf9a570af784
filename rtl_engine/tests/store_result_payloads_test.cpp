// Results of the synthesis, mapping and two-state simulation operations
// through the result store: each is read with its own payload reader, kept
// canonically and loaded back byte for byte; a payload under the wrong
// operation id is refused by the reader or by the identity check.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "base/json/value.hpp"
#include "base/testing/testing.hpp"
#include "rtl_engine/artifact_store/result_store.hpp"
#include "rtl_engine/operation/execution.hpp"
#include "rtl_engine/tests/store_test_support.hpp"

namespace {

namespace op = quor_rtl_engine::operation;
namespace sim = quor_rtl_engine::simulation;
using namespace quor_rtl_engine::artifact_store;
using store_test::replaced;

std::string fixture(const std::string& name) {
  std::ifstream in(QUOR_TEST_DATA_DIR + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string synth_result() {
  auto r = op::execute_synth_v1(op::synth_request_v1(
      "top", {{"top.sv", "module top(input clk, input d, output q);\n"
                         "  logic r;\n  always_ff @(posedge clk) r <= d;\n  assign q = ~r;\nendmodule\n"}}));
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  return quor_json::to_compact(*r);
}

std::string map_result() {
  auto r = op::execute_map_v1(
      op::map_request_v1(fixture("mapping_demo_netlist.json"), fixture("mapping_demo_cells.lib")));
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  return quor_json::to_compact(*r);
}

std::string simulation_result() {
  sim::RtlSimulationRequestV1 q;
  q.top = "toggle";
  q.sources = {{"toggle.sv",
                "module toggle(input clk, input en, output q);\n  logic q_reg;\n"
                "  always_ff @(posedge clk) q_reg <= q_reg ^ en;\n  assign q = q_reg;\nendmodule\n"}};
  q.clock = {"clk", 1000};
  q.initial_register_values = {0};
  q.cycles = {sim::RtlSimulationCycleV1{{{"en", {1}}}}, sim::RtlSimulationCycleV1{{{"en", {1}}}}};
  q.limits = {2, 2000};
  auto r = op::execute_simulation_v1(
      op::SimulationRequest{std::string(op::kRequestSchema), 1, op::RtlOperationIdV1::Simulate, std::move(q)});
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  return quor_json::to_compact(*r);
}

TEST(ResultStorePayloads, EachOperationStoresAndLoadsItsOwnPayload) {
  quor_testing::TempWorkspace ws;
  auto store = RtlArtifactStore::open(ws.path());
  ASSERT_TRUE(store);
  struct Case {
    std::string name;
    std::string result;
    std::string artifact_id;
    std::string artifact_schema;
  };
  const std::vector<Case> cases = {
      {"synthesis", synth_result(), "rtl-synthesis-result", "tessavirn.rtl.synth-result.v1"},
      // The report keeps its own schema id inside the payload; the envelope
      // names the artifact by the operation's schema.
      {"mapping", map_result(), "rtl-mapping-report", "tessavirn.rtl.direct-cell-map-report.v1"},
      {"simulation", simulation_result(), "rtl-simulation-receipt", "tessavirn.rtl.simulation-receipt.v1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = store->store_result_json(c.result);
    ASSERT_TRUE(m) << m.error().display();
    EXPECT_EQ(m->artifact_id, c.artifact_id);
    EXPECT_EQ(m->artifact_schema, c.artifact_schema);
    EXPECT_EQ(m->entry_id, quor_base::hash::sha256_hex(c.result));
    auto loaded = store->load_result_json(m->entry_id);
    ASSERT_TRUE(loaded) << loaded.error().display();
    EXPECT_EQ(*loaded, c.result);
    // Any formatting of the same result is the same entry.
    auto again = store->store_result_json(quor_json::to_indented(*quor_json::parse_value(c.result)));
    ASSERT_TRUE(again) << again.error().display();
    EXPECT_EQ(again->entry_id, m->entry_id);
  }
  auto list = store->list();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), cases.size());
  EXPECT_NE(cases[1].result.find(R"("payload":{"schema":"rtl-liberty-direct-map-report-1")"), std::string::npos);
}

TEST(ResultStorePayloads, TheOperationIdChoosesTheReaderAndTheIdentity) {
  quor_testing::TempWorkspace ws;
  auto store = RtlArtifactStore::open(ws.path());
  ASSERT_TRUE(store);
  const std::string synth = synth_result();
  const std::string map = map_result();
  struct Case {
    std::string name;
    std::string result;
    std::string prefix;
  };
  const std::vector<Case> cases = {
      // A synthesis payload read as a mapping report misses the report's keys.
      {"synthesis payload under the map id",
       replaced(replaced(synth, R"("operationId":"tessavirn.rtl.synth.v1")", R"("operationId":"tessavirn.rtl.map.v1")"),
                R"("operationId":"tessavirn.rtl.synth.v1")", R"("operationId":"tessavirn.rtl.map.v1")"),
       "RTL artifact JSON failed: "},
      {"mapping payload with the synthesis identity",
       replaced(replaced(map, "rtl-mapping-report", "rtl-synthesis-result"), "tessavirn.rtl.direct-cell-map-report.v1",
                "tessavirn.rtl.synth-result.v1"),
       "RTL operation result is invalid: artifact identity does not match operation id"},
      {"mapping payload whose report schema is the artifact schema",
       replaced(map, R"("payload":{"schema":"rtl-liberty-direct-map-report-1")",
                R"("payload":{"schema":"tessavirn.rtl.direct-cell-map-report.v1")"),
       "RTL operation result is invalid: artifact content digest or size does not match payload"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = store->store_result_json(c.result);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().display().starts_with(c.prefix)) << r.error().display();
  }
  auto list = store->list();
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->empty());
}

}  // namespace
