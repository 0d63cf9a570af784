// The artifact command: results and schematics stored from a file or
// standard input, listed and shown back byte for byte, and every refusal
// with its exact message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "base/json/json.hpp"
#include "base/json/value.hpp"
#include "rtl_engine/artifact_store/result_store.hpp"
#include "rtl_engine/artifact_store/schematic_store.hpp"
#include "rtl_engine/operation/envelope.hpp"
#include "rtl_engine/tests/rtl_program_run.hpp"
#include "rtl_engine/tests/sim2_test_util.hpp"
#include "rtl_engine/tests/store_test_support.hpp"

namespace {

namespace op = quor_rtl_engine::operation;
namespace store = quor_rtl_engine::artifact_store;
namespace sim2 = quor_rtl_engine::simulation_v2;
using quor_rtl_testing::failure_text;
using quor_rtl_testing::run_rtl;

// The engine's own output for a small design: what a caller would store.
std::string synthesis_result() {
  auto request = op::synth_request_v1(
      "top", {{"rtl/top.sv", "module top(input a, input b, output y);\n  assign y = a & b;\nendmodule\n"}});
  auto r = run_rtl({"operation", "synthesize"}, quor_json::to_compact(request));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.ends_with("\n"));
  return r.out.substr(0, r.out.size() - 1);
}

TEST(RtlArtifactCommand, StoresListsAndShowsAResult) {
  quor_testing::TempWorkspace ws;
  const std::string result = synthesis_result();
  ws.write("result.json", result);

  auto stored = run_rtl({"artifact", "store", "--workspace", ws.path(), ws.file("result.json")});
  ASSERT_EQ(stored.status, 0) << stored.err;
  auto opened = store::RtlArtifactStore::open(ws.path());
  ASSERT_TRUE(opened);
  auto manifests = opened->list();
  ASSERT_TRUE(manifests && manifests->size() == 1);
  const auto& manifest = manifests->front();
  EXPECT_EQ(manifest.artifact_id, "rtl-synthesis-result");
  EXPECT_EQ(stored.out, quor_json::to_indented(manifest) + "\n");

  // The same result again, from standard input and re-indented: the entry
  // is the one already there.
  auto again = run_rtl({"artifact", "store", "--workspace", ws.path(), "-"},
                       quor_json::to_indented(*quor_json::parse_value(result)));
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, stored.out);

  auto listed = run_rtl({"artifact", "list", "--workspace", ws.path()});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, quor_json::to_indented(*manifests) + "\n");

  auto shown = run_rtl({"artifact", "show", "--workspace", ws.path(), manifest.entry_id});
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.err, "");
  EXPECT_EQ(shown.out, result + "\n");

  // A stored entry edited on disk is refused, not shown.
  const std::string rel = ".tessavirn/artifacts/rtl/results/" + manifest.entry_id + ".json";
  ::unlink(ws.file(rel).c_str());
  ws.write(rel, store_test::replaced(result, R"("version":)", R"( "version":)"));
  auto tampered = run_rtl({"artifact", "show", "--workspace", ws.path(), manifest.entry_id});
  EXPECT_EQ(tampered.status, 2);
  EXPECT_EQ(tampered.out, "");
  EXPECT_EQ(tampered.err, failure_text("RTL operation result is invalid: stored result is not canonical JSON"));
}

std::string fixture(const std::string& name) {
  std::ifstream in(QUOR_TEST_DATA_DIR + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string without_final_lf(const quor_rtl_testing::Run& r) {
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.ends_with("\n"));
  return r.out.substr(0, r.out.size() - 1);
}

// One design through every producing command of the program, each printed
// result kept in the store and shown back unchanged.
TEST(RtlArtifactCommand, EveryOperationsResultRoundTripsThroughTheStore) {
  quor_testing::TempWorkspace ws;
  const std::string design =
      "module top(input clk, input rst_n, input a, input b, output y, output q);\n"
      "  logic r;\n"
      "  always_ff @(posedge clk or negedge rst_n) if (!rst_n) r <= 1'b0; else r <= a ^ b;\n"
      "  assign y = a & ~b;\n  assign q = r;\nendmodule\n";
  ws.write("rtl/top.sv", design);

  // synth prints the synthesis result alone; its netlist feeds map.
  const std::string netlist = without_final_lf(
      run_rtl({"synth", "--top", "top", "--netlist-only", "--source", "rtl/top.sv", ws.file("rtl/top.sv")}));
  const std::string synthesized = without_final_lf(run_rtl(
      {"operation", "synthesize"}, quor_json::to_compact(op::synth_request_v1("top", {{"rtl/top.sv", design}}))));
  const std::string mapped = without_final_lf(run_rtl(
      {"operation", "map"}, quor_json::to_compact(op::map_request_v1(netlist, fixture("mapping_demo_cells.lib")))));
  auto v2 = sim2::testing::reset_pair_request();
  const std::string simulated = without_final_lf(
      run_rtl({"simulate-v2", "run", "-"},
              quor_json::to_compact(op::RtlOperationRequestV1<sim2::RtlSimulationRequestV2>{
                  std::string(op::kRequestSchema), 1, op::RtlOperationIdV1::SimulateV2, std::move(v2)})));

  for (const std::string* result : {&synthesized, &mapped, &simulated}) {
    auto stored = run_rtl({"artifact", "store", "--workspace", ws.path(), "-"}, *result);
    ASSERT_EQ(stored.status, 0) << stored.err;
    auto manifest = quor_json::parse_value(stored.out);
    ASSERT_TRUE(manifest);
    const std::string* id_text = (*manifest)["entryId"].as_string();
    ASSERT_NE(id_text, nullptr);
    const std::string id = *id_text;
    auto shown = run_rtl({"artifact", "show", "--workspace", ws.path(), id});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, *result + "\n");
  }
  auto listed = quor_json::parse_value(run_rtl({"artifact", "list", "--workspace", ws.path()}).out);
  ASSERT_TRUE(listed);
  ASSERT_NE(listed->as_array(), nullptr);
  EXPECT_EQ(listed->as_array()->size(), 3u);
}

TEST(RtlArtifactCommand, StoresListsAndShowsASchematic) {
  quor_testing::TempWorkspace ws;
  const std::string document = store_test::schematic();
  auto stored = run_rtl({"artifact", "store", "--schematic", "--workspace", ws.path(), "-"}, document);
  ASSERT_EQ(stored.status, 0) << stored.err;
  auto opened = store::RtlSchematicArtifactStore::open(ws.path());
  ASSERT_TRUE(opened);
  auto manifests = opened->list();
  ASSERT_TRUE(manifests && manifests->size() == 1);
  EXPECT_EQ(stored.out, quor_json::to_indented(manifests->front()) + "\n");

  auto listed = run_rtl({"artifact", "list", "--workspace", ws.path(), "--schematic"});
  EXPECT_EQ(listed.out, quor_json::to_indented(*manifests) + "\n");
  auto shown = run_rtl({"artifact", "show", "--schematic", "--workspace", ws.path(), manifests->front().entry_id});
  EXPECT_EQ(shown.status, 0);
  auto canonical = opened->load_document_json(manifests->front().entry_id);
  ASSERT_TRUE(canonical);
  EXPECT_EQ(shown.out, *canonical + "\n");

  // The result store is a separate store: it holds nothing.
  EXPECT_EQ(run_rtl({"artifact", "list", "--workspace", ws.path()}).out, "[]\n");
}

TEST(RtlArtifactCommand, RefusalsNameTheirCause) {
  quor_testing::TempWorkspace ws;
  ws.write("plain-file", "x");
  ws.write("result.json", "{}");
  ::symlink(ws.file("result.json").c_str(), ws.file("link.json").c_str());
  const std::string w = ws.path();
  const std::string absent(64, '0');
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      // The workspace is checked before the word.
      {"unknown word, bad workspace", {"artifact", "bogus", "--workspace", ws.file("plain-file")},
       "artifact store path is not a directory: \"" + ws.file("plain-file") + "\""},
      {"unknown word", {"artifact", "bogus", "--workspace", w}, "unknown artifact command `bogus`"},
      {"list with a positional", {"artifact", "list", "--workspace", w, "x"},
       "artifact list accepts no positional arguments"},
      {"schematic list with a positional", {"artifact", "list", "--schematic", "--workspace", w, "x"},
       "artifact list --schematic accepts no positional arguments"},
      {"show without an id", {"artifact", "show", "--workspace", w}, "artifact show requires exactly one entry id"},
      {"schematic show with two ids", {"artifact", "show", "--schematic", "--workspace", w, "a", "b"},
       "artifact show --schematic requires exactly one entry id"},
      {"store without a path", {"artifact", "store", "--workspace", w},
       "artifact store requires exactly one result JSON path or -"},
      {"schematic store with two paths", {"artifact", "store", "--schematic", "--workspace", w, "a", "b"},
       "artifact store --schematic requires exactly one receipt JSON path or -"},
      {"show of an absent entry", {"artifact", "show", "--workspace", w, absent},
       "RTL artifact entry does not exist: " + absent},
      {"store through a link", {"artifact", "store", "--workspace", w, ws.file("link.json")},
       "RTL operation result must not be a symlink: \"" + ws.file("link.json") + "\""},
      {"store of an empty object", {"artifact", "store", "--workspace", w, ws.file("result.json")},
       "RTL artifact JSON failed: missing field `operationId` at line 1 column 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_rtl(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, failure_text(c.message));
  }
}

}  // namespace
