// Reading stored simulation receipts of both versions back: the freedoms a
// reader grants (key order, array forms) and the faults it reports, with
// their exact texts. Every case starts from the receipt of a real run.
#include <gtest/gtest.h>

#include <functional>

#include "base/json/value.hpp"
#include "rtl_engine/simulation/simulation.hpp"
#include "rtl_engine/simulation_v2/execute.hpp"
#include "rtl_engine/tests/sim2_test_util.hpp"

namespace {

namespace sim1 = quor_rtl_engine::simulation;
namespace sim2 = quor_rtl_engine::simulation_v2;
using quor_json::Value;

sim1::RtlSimulationReceiptV1 v1_receipt() {
  sim1::RtlSimulationRequestV1 r;
  r.top = "toggle";
  r.sources = {{"toggle.sv",
                "module toggle(input clk, input en, output q);\n  logic q_reg;\n"
                "  always_ff @(posedge clk) q_reg <= q_reg ^ en;\n  assign q = q_reg;\nendmodule\n"}};
  r.clock = {"clk", 1000};
  r.initial_register_values = {0};
  r.cycles = {{{{"en", {1}}}}, {{{"en", {0}}}}};
  r.limits = {2, 2000};
  auto receipt = sim1::execute(r);
  EXPECT_TRUE(receipt.has_value()) << receipt.error().message();
  return std::move(*receipt);
}

sim2::RtlSimulationReceiptV2 v2_receipt() {
  auto receipt = sim2::execute(sim2::testing::reset_pair_request());
  EXPECT_TRUE(receipt.has_value()) << receipt.error().message();
  return std::move(*receipt);
}

Value& member(Value& v, std::string_view key) {
  for (auto& [k, m] : *v.as_object()) {
    if (k == key) return m;
  }
  ADD_FAILURE() << "no member " << key;
  return v;
}

// The receipt as an array of its six values, in declaration order.
template <class R>
Value as_array(const R& r) {
  Value a = Value::array();
  auto& items = *a.as_array();
  items.push_back(quor_json::to_value(r.schema));
  items.push_back(quor_json::to_value(r.preflight));
  items.push_back(quor_json::to_value(r.trace_artifact));
  items.push_back(quor_json::to_value(r.waveform_artifact));
  items.push_back(quor_json::to_value(r.summary_artifact));
  items.push_back(quor_json::to_value(r.provenance));
  return a;
}

// An artifact as an array of its seven values.
template <class A>
Value artifact_array(const A& a) {
  Value v = Value::array();
  auto& items = *v.as_array();
  for (Value x : {Value(a.schema), Value(a.artifact_id), Value(a.artifact_schema), Value(a.media_type),
                  Value(a.content_sha256), Value::u64(a.size_bytes)}) {
    items.push_back(std::move(x));
  }
  items.push_back(quor_json::to_value(a.payload));
  return v;
}

struct Case {
  const char* name;
  // Edits the receipt's generic tree; returns the text to read (empty: the
  // edited tree written compactly).
  std::function<std::string(Value&)> edit;
  std::string error;  // the message before its position; empty: reads to the receipt
};

template <class R>
void run_cases(const R& receipt, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Objects of a generic tree are sorted by key, so every case already
    // reads keys in another order than the writer's.
    Value tree = quor_json::to_value(receipt);
    std::string text = c.edit(tree);
    if (text.empty()) text = quor_json::to_compact_value(tree);
    auto back = quor_json::read<R>(text);
    if (c.error.empty()) {
      ASSERT_TRUE(back.has_value()) << back.error().describe();
      EXPECT_EQ(*back, receipt);
      continue;
    }
    ASSERT_FALSE(back.has_value());
    const std::string got = back.error().describe();
    EXPECT_TRUE(got.starts_with(c.error + " at line ")) << got;
  }
}

const std::string kProvenanceKeys =
    "`synthImplementationId`, `synthReportSchema`, `sourceBundleSha256`, `netlistContentSha256`, "
    "`eventSimImplementationId`, `eventSimSemanticsId`, `externalTool`";
const std::string kReceiptKeys =
    "`schema`, `preflight`, `traceArtifact`, `waveformArtifact`, `summaryArtifact`, `provenance`";

// The cases both versions share; `record` is "RtlSimulationReceiptV1" or "…V2".
template <class R>
std::vector<Case> shared_cases(const R& receipt, const std::string& receipt_record, const std::string& provenance_record) {
  return {
      {"keys in another order", [](Value&) { return std::string(); }, ""},
      {"whitespace between tokens", [](Value& v) { return " \n" + quor_json::to_compact_value(v) + "\t "; }, ""},
      {"array of six", [&](Value&) { return quor_json::to_compact_value(as_array(receipt)); }, ""},
      {"array of five",
       [&](Value&) {
         Value a = as_array(receipt);
         a.as_array()->pop_back();
         return quor_json::to_compact_value(a);
       },
       "invalid length 5, expected struct " + receipt_record + " with 6 elements"},
      {"array of seven",
       [&](Value&) {
         Value a = as_array(receipt);
         a.as_array()->push_back(Value(true));
         return quor_json::to_compact_value(a);
       },
       "trailing characters"},
      {"artifact as an array",
       [&](Value& v) {
         member(v, "summaryArtifact") = artifact_array(receipt.summary_artifact);
         return std::string();
       },
       ""},
      {"artifact array with size before digest",
       [&](Value& v) {
         Value a = artifact_array(receipt.waveform_artifact);
         std::swap((*a.as_array())[4], (*a.as_array())[5]);
         member(v, "waveformArtifact") = a;
         return std::string();
       },
       "invalid type: integer `" + std::to_string(receipt.waveform_artifact.size_bytes) + "`, expected a string"},
      {"unknown key in the provenance",
       [](Value& v) {
         member(v, "provenance").insert("note", Value("x"));
         return std::string();
       },
       "unknown field `note`, expected one of " + kProvenanceKeys},
      {"unknown key in the receipt",
       [](Value& v) {
         v.insert("note", Value("x"));
         return std::string();
       },
       "unknown field `note`, expected one of " + kReceiptKeys},
      {"externalTool as a string",
       [](Value& v) {
         member(member(v, "provenance"), "externalTool") = Value("false");
         return std::string();
       },
       "invalid type: string \"false\", expected a boolean"},
      {"externalTool null",
       [](Value& v) {
         member(member(v, "provenance"), "externalTool") = Value(nullptr);
         return std::string();
       },
       "invalid type: null, expected a boolean"},
      {"provenance null",
       [](Value& v) {
         member(v, "provenance") = Value(nullptr);
         return std::string();
       },
       "invalid type: null, expected struct " + provenance_record},
      {"provenance absent",
       [](Value& v) {
         auto& m = *v.as_object();
         std::erase_if(m, [](const auto& kv) { return kv.first == "provenance"; });
         return std::string();
       },
       "missing field `provenance`"},
      {"waveform payload an object",
       [](Value& v) {
         member(member(v, "waveformArtifact"), "payload") = Value::object();
         return std::string();
       },
       "invalid type: map, expected a string"},
      {"negative size",
       [](Value& v) {
         member(member(v, "traceArtifact"), "sizeBytes") = Value::i64(-1);
         return std::string();
       },
       "invalid value: integer `-1`, expected u64"},
      {"repeated key",
       [](Value& v) {
         const std::string text = quor_json::to_compact_value(v);
         return "{\"schema\":\"a\"," + text.substr(1);
       },
       "duplicate field `schema`"},
  };
}

TEST(SimReceiptReading, StoredTwoStateReceipts) {
  const sim1::RtlSimulationReceiptV1 receipt = v1_receipt();
  auto cases = shared_cases(receipt, "RtlSimulationReceiptV1", "RtlSimulationProvenanceV1");
  cases.push_back({"trace payload a string",
                   [](Value& v) {
                     member(member(v, "traceArtifact"), "payload") = Value("trace");
                     return std::string();
                   },
                   "invalid type: string \"trace\", expected struct EventSimTraceReport"});
  cases.push_back({"preflight without top and support",
                   [](Value& v) {
                     auto& m = *member(v, "preflight").as_object();
                     std::erase_if(m, [](const auto& kv) { return kv.first == "support" || kv.first == "top"; });
                     return std::string();
                   },
                   "missing field `top`"});
  cases.push_back({"summary with an extra key",
                   [](Value& v) {
                     member(member(v, "summaryArtifact"), "payload").insert("note", Value(1));
                     return std::string();
                   },
                   "unknown field `note`, expected one of `schema`, `top`, `cycleCount`, `transitionStepCount`, "
                   "`simulatedTimePs`, `inputBitCount`, `outputBitCount`, `registerCount`, `finalOutputsLsb0`, "
                   "`finalRegisterValues`, `traceContentSha256`, `waveformContentSha256`"});
  run_cases(receipt, cases);

  // Values are not judged while reading: any schema text, the largest size.
  Value tree = quor_json::to_value(receipt);
  member(tree, "schema") = Value("anything");
  member(member(tree, "waveformArtifact"), "sizeBytes") = Value::u64(18446744073709551615ULL);
  auto odd = quor_json::read<sim1::RtlSimulationReceiptV1>(quor_json::to_compact_value(tree));
  ASSERT_TRUE(odd.has_value()) << odd.error().describe();
  EXPECT_EQ(odd->schema, "anything");
  EXPECT_EQ(odd->waveform_artifact.size_bytes, 18446744073709551615ULL);
}

TEST(SimReceiptReading, StoredFourStateReceipts) {
  const sim2::RtlSimulationReceiptV2 receipt = v2_receipt();
  auto cases = shared_cases(receipt, "RtlSimulationReceiptV2", "RtlSimulationProvenanceV2");
  cases.push_back({"trace payload a string",
                   [](Value& v) {
                     member(member(v, "traceArtifact"), "payload") = Value("trace");
                     return std::string();
                   },
                   "invalid type: string \"trace\", expected struct RtlSimulationTraceV2"});
  cases.push_back({"a two-state receipt in its place",
                   [](Value&) { return quor_json::to_compact(v1_receipt()); },
                   "unknown field `cycleCount`, expected one of `schema`, `admitted`, `top`, `inputSha256`, "
                   "`netlistContentSha256`, `synthReportSchema`, `inputPorts`, `outputPorts`, `registers`, `clocks`, "
                   "`perClockCycles`, `scheduledEventCount`, `sampleCount`, `simulatedTimePs`, `storedValueCount`, "
                   "`support`"});
  run_cases(receipt, cases);
}

}  // namespace
