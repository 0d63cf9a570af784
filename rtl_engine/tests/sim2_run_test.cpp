// The four-state simulator end to end: the values of a run with an
// asynchronous reset and unknown data, the waveform text, the trace and
// summary documents, and the receipt's validation.
#include <gtest/gtest.h>

#include <functional>

#include "base/hash/sha256.hpp"
#include "rtl_engine/simulation_v2/execute.hpp"
#include "rtl_engine/simulation_v2/vcd.hpp"
#include "rtl_engine/tests/sim2_test_util.hpp"

namespace quor_rtl_engine::simulation_v2 {
namespace {

using testing::letters;
using testing::vals;

RtlSimulationReceiptV2 reset_pair_receipt() {
  auto receipt = execute(testing::reset_pair_request());
  EXPECT_TRUE(receipt.has_value()) << receipt.error().message();
  return std::move(*receipt);
}

TEST(Sim2Run, ResetPairFollowsTheFourStateRules) {
  const RtlSimulationReceiptV2 receipt = reset_pair_receipt();
  const auto& samples = receipt.trace_artifact.payload.samples;
  // Clock rises at 5, 15, 25, 35 and falls at 10, 20, 30, 40; the reset is
  // high from 12 to 17; d is 1, then 0 from 20 and unknown from 33. q
  // resets to 1, p to 0, y = ~q; both start unknown.
  struct Row {
    std::uint64_t time;
    const char* q;
    const char* p;
    const char* y;
    std::vector<std::string> rising;
  };
  const std::vector<Row> want = {
      {0, "X", "X", "X", {}},       {5, "1", "X", "0", {"clk"}},  {10, "1", "X", "0", {}},
      {12, "1", "0", "0", {}},      {15, "1", "0", "0", {"clk"}}, {17, "1", "0", "0", {}},
      {20, "1", "0", "0", {}},      {25, "0", "1", "1", {"clk"}}, {30, "0", "1", "1", {}},
      {33, "0", "1", "1", {}},      {35, "X", "0", "X", {"clk"}}, {40, "X", "0", "X", {}},
  };
  ASSERT_EQ(samples.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].time);
    const auto& s = samples[i];
    EXPECT_EQ(s.ordinal, i);
    EXPECT_EQ(s.time_ps, want[i].time);
    EXPECT_EQ(letters(s.outputs_lsb0.at("q")), want[i].q);
    EXPECT_EQ(letters(s.outputs_lsb0.at("p")), want[i].p);
    EXPECT_EQ(letters(s.outputs_lsb0.at("y")), want[i].y);
    EXPECT_EQ(s.rising_clocks, want[i].rising);
  }
  // The time-0 bucket applies the schedules' first values; a falling edge
  // is listed as a transition but not as a rising clock.
  EXPECT_EQ(samples[0].transitions_lsb0, (NamedValueLists{{"d", vals("1")}, {"rst", vals("0")}}));
  EXPECT_EQ(samples[6].transitions_lsb0, (NamedValueLists{{"clk", vals("0")}, {"d", vals("0")}}));
  const auto& summary = receipt.summary_artifact.payload;
  EXPECT_EQ(summary.per_clock_cycles, (std::map<std::string, std::uint64_t>{{"clk", 4}}));
  EXPECT_EQ(summary.final_outputs_lsb0, samples.back().outputs_lsb0);
  EXPECT_EQ(summary.sample_count, 12U);
  EXPECT_EQ(summary.register_count, 2U);
  EXPECT_EQ(receipt.trace_artifact.payload.initial_inputs_lsb0,
            (NamedValueLists{{"clk", vals("0")}, {"d", vals("1")}, {"rst", vals("0")}}));

  // Same request, same bytes.
  EXPECT_EQ(reset_pair_receipt().write_json(), receipt.write_json());
}

TEST(Sim2Run, AnUnknownResetKeepsOnlyTheResetValue) {
  // With the reset unknown a register keeps its value only where that value
  // equals its reset value (q resets to 1, p to 0); elsewhere it becomes
  // unknown, with or without a clock edge.
  auto r = testing::reset_pair_request();
  r.initial_register_values = vals("10");
  r.resets[0].changes = {{0, vals("0")}, {7, vals("X")}, {27, vals("0")}};
  r.input_schedules[0].changes = {{0, vals("1")}};
  auto receipt = execute(r);
  ASSERT_TRUE(receipt.has_value()) << receipt.error().message();
  std::map<std::uint64_t, std::string> qp;
  for (const auto& s : receipt->trace_artifact.payload.samples) {
    qp[s.time_ps] = letters(s.outputs_lsb0.at("q")) + letters(s.outputs_lsb0.at("p"));
  }
  EXPECT_EQ(qp.at(0), "10");
  EXPECT_EQ(qp.at(5), "11");   // a clean edge: q takes d, p takes the old q
  EXPECT_EQ(qp.at(7), "1X");   // no edge, unknown reset
  EXPECT_EQ(qp.at(15), "1X");  // an edge under the unknown reset
  EXPECT_EQ(qp.at(27), "1X");  // release holds
  EXPECT_EQ(qp.at(35), "11");  // the next edge loads known values again
}

// A prepared run small enough to write its waveform out by hand.
PreparedSimulationV2 tiny_prepared() {
  PreparedSimulationV2 p;
  p.top = "u.top";
  p.input_ports = {{"a", 1, 0}};
  p.output_ports = {{"y.\xC3\xA9", 4, 0}};
  p.registers = {{7, "data[3]"}};
  return p;
}

TEST(Sim2Vcd, TextIsExactlyTheDocumentedForm) {
  const PreparedSimulationV2 p = tiny_prepared();
  RtlSimulationTraceSampleV2 s;
  s.time_ps = 5;
  s.inputs_lsb0 = {{"a", vals("Z")}};
  s.outputs_lsb0 = {{"y.\xC3\xA9", vals("10XZ")}};
  s.register_values = {{"data[3]", RtlLogicValueV2::X}};
  RtlSimulationTraceSampleV2 unchanged = s;
  unchanged.time_ps = 9;
  auto text = render_vcd(p, {s, unchanged}, {{"a", vals("0")}}, {{"y.\xC3\xA9", vals("0000")}},
                         {{"data[3]", RtlLogicValueV2::One}});
  ASSERT_TRUE(text.has_value()) << text.error().message();
  EXPECT_EQ(*text,
            "$date\n  deterministic owned RTL simulation v2\n$end\n"
            "$version\n  quor-rtl-engine\n$end\n"
            "$timescale 1ps $end\n"
            "$scope module u_top $end\n"
            "$var wire 1 ! a $end\n"
            "$var wire 4 \" y__ $end\n"
            "$var wire 1 # data_3_ $end\n"
            "$upscope $end\n$enddefinitions $end\n$dumpvars\n"
            "0!\nb0000 \"\n1#\n"
            "$end\n"
            "#5\nz!\nbzx01 \"\nx#\n"
            "#9\nz!\nbzx01 \"\nx#\n");

  // Without samples the text ends with the initial dump.
  auto empty = render_vcd(p, {}, {{"a", vals("0")}}, {{"y.\xC3\xA9", vals("0000")}}, {{"data[3]", RtlLogicValueV2::One}});
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->ends_with("$dumpvars\n0!\nb0000 \"\n1#\n$end\n"));
}

TEST(Sim2Vcd, ValuesThatDoNotFitTheSignalsAreRefused) {
  const PreparedSimulationV2 p = tiny_prepared();
  const NamedValueLists in = {{"a", vals("0")}};
  const NamedValueLists out = {{"y.\xC3\xA9", vals("0000")}};
  const NamedValues regs = {{"data[3]", RtlLogicValueV2::One}};
  RtlSimulationTraceSampleV2 good;
  good.time_ps = 1;
  good.inputs_lsb0 = in;
  good.outputs_lsb0 = out;
  good.register_values = regs;
  struct Case {
    const char* name;
    std::function<void(NamedValueLists&, NamedValueLists&, NamedValues&, RtlSimulationTraceSampleV2&)> edit;
  };
  const std::vector<Case> cases = {
      {"initial input missing", [](auto& i, auto&, auto&, auto&) { i.clear(); }},
      {"initial output too narrow", [](auto&, auto& o, auto&, auto&) { o.begin()->second.pop_back(); }},
      {"initial register missing", [](auto&, auto&, auto& r, auto&) { r.clear(); }},
      {"sample output missing", [](auto&, auto&, auto&, auto& s) { s.outputs_lsb0.clear(); }},
      {"sample input too wide", [](auto&, auto&, auto&, auto& s) { s.inputs_lsb0["a"] = vals("01"); }},
      {"sample register under another name", [](auto&, auto&, auto&, auto& s) {
         s.register_values = {{"data[4]", RtlLogicValueV2::One}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NamedValueLists i = in, o = out;
    NamedValues r = regs;
    RtlSimulationTraceSampleV2 s = good;
    c.edit(i, o, r, s);
    auto text = render_vcd(p, {s}, i, o, r);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().message(),
              "RTL simulation v2 receipt is invalid: waveform values do not match the prepared signals");
  }
  ASSERT_TRUE(render_vcd(p, {good}, in, out, regs).has_value());
}

TEST(Sim2Vcd, RegistersAreDrawnByNameWhateverElseTheMapHolds) {
  // Declaration order differs from name order, and a stray name shifts the
  // map's order: each register must still be drawn with its own value.
  PreparedSimulationV2 p = tiny_prepared();
  p.registers = {{7, "q[1]"}, {8, "b"}, {9, "q[0]"}};
  const NamedValueLists in = {{"a", vals("0")}};
  const NamedValueLists out = {{"y.\xC3\xA9", vals("0000")}};
  const NamedValues exact = {{"b", RtlLogicValueV2::Zero}, {"q[0]", RtlLogicValueV2::X}, {"q[1]", RtlLogicValueV2::One}};
  NamedValues stray = exact;
  stray.emplace("a", RtlLogicValueV2::Z);
  RtlSimulationTraceSampleV2 s;
  s.time_ps = 3;
  s.inputs_lsb0 = in;
  s.outputs_lsb0 = out;
  s.register_values = stray;
  auto text = render_vcd(p, {s}, in, out, exact);
  ASSERT_TRUE(text.has_value()) << text.error().message();
  EXPECT_TRUE(text->ends_with("$dumpvars\n0!\nb0000 \"\n1#\n0$\nx%\n$end\n#3\n0!\nb0000 \"\n1#\n0$\nx%\n")) << *text;
}

TEST(Sim2Vcd, IdentifierCodesAndSizeRule) {
  const std::vector<std::pair<std::uint64_t, std::string>> codes = {
      {0, "!"}, {1, "\""}, {93, "~"}, {94, "!!"}, {95, "\"!"}, {8929, "~~"}, {8930, "!!!"}};
  for (const auto& [n, code] : codes) EXPECT_EQ(vcd_identifier(n), code) << n;

  std::string text(kMaxVcdBytes - 3, 'a');
  ASSERT_TRUE(push_vcd(text, "bcd").has_value());
  EXPECT_EQ(text.size(), kMaxVcdBytes);
  auto over = push_vcd(text, "e");
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message(), "RTL simulation v2 resource limit exceeded for VCD bytes: observed 16777217, maximum 16777216");
  EXPECT_EQ(text.size(), kMaxVcdBytes);
}

// Rewrites every digest and size the receipt states, so one deliberate
// fault is the only one left.
void rebind(RtlSimulationReceiptV2& r) {
  r.trace_artifact = *json_artifact(r.trace_artifact.payload);
  r.waveform_artifact = text_artifact(r.waveform_artifact.payload);
  r.summary_artifact.payload.trace_content_sha256 = r.trace_artifact.content_sha256;
  r.summary_artifact.payload.waveform_content_sha256 = r.waveform_artifact.content_sha256;
  r.summary_artifact = *json_artifact(r.summary_artifact.payload);
}

TEST(Sim2Receipt, ValidationReportsTheFirstBrokenBinding) {
  const RtlSimulationReceiptV2 good = reset_pair_receipt();
  ASSERT_TRUE(validate_receipt(good).has_value());
  struct Case {
    const char* name;
    std::function<void(RtlSimulationReceiptV2&)> edit;
    const char* reason;  // nullptr: still valid
  };
  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  const std::vector<Case> cases = {
      {"receipt schema", [](auto& r) { r.schema = "tessavirn.rtl.simulation-receipt.v1"; }, "schema or admission"},
      {"not admitted", [](auto& r) { r.preflight.admitted = false; }, "schema or admission"},
      {"upper-case trace digest",
       [&](auto& r) { r.trace_artifact.content_sha256 = upper(r.trace_artifact.content_sha256); }, "artifact binding"},
      {"waveform one byte longer than stated", [](auto& r) { r.waveform_artifact.size_bytes += 1; }, "artifact binding"},
      {"waveform text changed", [](auto& r) { r.waveform_artifact.payload.back() = ' '; }, "artifact binding"},
      {"sample value changed without a new digest",
       [](auto& r) { r.trace_artifact.payload.samples[3].outputs_lsb0["y"] = vals("X"); }, "artifact binding"},
      {"summary media type", [](auto& r) { r.summary_artifact.media_type = "text/plain"; }, "artifact binding"},
      {"wrong digest before wrong provenance",
       [](auto& r) {
         r.trace_artifact.content_sha256[0] ^= 1;
         r.provenance.external_tool = true;
       },
       "artifact binding"},
      {"trace semantics id",
       [](auto& r) {
         r.trace_artifact.payload.semantics_id = "two-state";
         rebind(r);
       },
       "trace binding"},
      {"sample count against the preflight",
       [](auto& r) {
         r.preflight.sample_count += 1;
       },
       "trace binding"},
      {"no samples",
       [](auto& r) {
         r.trace_artifact.payload.samples.clear();
         r.trace_artifact.payload.sample_count = 0;
         r.preflight.sample_count = 0;
         rebind(r);
       },
       "empty trace"},
      {"two samples at one time",
       [](auto& r) {
         auto& s = r.trace_artifact.payload.samples;
         s[2].time_ps = s[1].time_ps;
         rebind(r);
       },
       "trace ordering"},
      {"first ordinal 1",
       [](auto& r) {
         r.trace_artifact.payload.samples[0].ordinal = 1;
         rebind(r);
       },
       "trace ordering"},
      {"sample after the simulated time",
       [](auto& r) {
         r.trace_artifact.payload.samples.back().time_ps = r.preflight.simulated_time_ps + 1;
         rebind(r);
       },
       "trace ordering"},
      {"last sample before the simulated time",
       [](auto& r) {
         r.preflight.simulated_time_ps += 5;
         r.summary_artifact.payload.simulated_time_ps += 5;
         rebind(r);
       },
       nullptr},
      {"summary lacks a clock",
       [](auto& r) {
         r.summary_artifact.payload.per_clock_cycles.clear();
         rebind(r);
       },
       "summary binding"},
      {"summary final outputs",
       [](auto& r) {
         r.summary_artifact.payload.final_outputs_lsb0["y"] = vals("1");
         rebind(r);
       },
       "summary binding"},
      {"summary top is not compared",
       [](auto& r) {
         r.summary_artifact.payload.top = "other";
         rebind(r);
       },
       nullptr},
      {"external tool", [](auto& r) { r.provenance.external_tool = true; }, "provenance binding"},
      {"source bundle", [](auto& r) { r.provenance.source_bundle_sha256 = std::string(64, '0'); },
       "provenance binding"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RtlSimulationReceiptV2 r = good;
    c.edit(r);
    auto v = validate_receipt(r);
    if (c.reason == nullptr) {
      EXPECT_TRUE(v.has_value()) << v.error().message();
      continue;
    }
    ASSERT_FALSE(v.has_value());
    EXPECT_EQ(v.error().message(), std::string("RTL simulation v2 receipt is invalid: ") + c.reason);
  }
}

TEST(Sim2Receipt, DocumentsBindTheirBytes) {
  const RtlSimulationReceiptV2 r = reset_pair_receipt();
  const auto& t = r.trace_artifact;
  const std::string trace_bytes = quor_json::to_compact(t.payload);
  EXPECT_EQ(t.content_sha256, quor_base::hash::sha256_hex(trace_bytes));
  EXPECT_EQ(t.size_bytes, trace_bytes.size());
  EXPECT_EQ(t.artifact_id, "rtl-simulation-v2-trace");
  const auto& w = r.waveform_artifact;
  EXPECT_EQ(w.size_bytes, w.payload.size());
  EXPECT_EQ(w.content_sha256, quor_base::hash::sha256_hex(w.payload));
  EXPECT_EQ(r.summary_artifact.payload.waveform_content_sha256, w.content_sha256);
  EXPECT_EQ(r.summary_artifact.payload.trace_content_sha256, t.content_sha256);

  // One-bit values are one-element lists; the VCD's line feeds are escaped
  // inside the receipt.
  const std::string json = r.write_json();
  EXPECT_NE(trace_bytes.find(R"("outputsLsb0":{"p":["X"],"q":["X"],"y":["X"]})"), std::string::npos);
  EXPECT_NE(json.find(R"("payload":"$date\n  deterministic owned RTL simulation v2\n$end\n)"), std::string::npos);

  // The receipt reads back to the same value, and validates again.
  auto back = RtlSimulationReceiptV2::read_json(json);
  ASSERT_TRUE(back.has_value()) << back.error().describe();
  EXPECT_EQ(*back, r);
  EXPECT_TRUE(validate_receipt(*back).has_value());

  // An empty waveform text still binds.
  const auto empty = text_artifact("");
  EXPECT_EQ(empty.size_bytes, 0U);
  EXPECT_EQ(empty.content_sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace quor_rtl_engine::simulation_v2

namespace quor_rtl_engine::simulation_v2 {
namespace {

TEST(Sim2Documents, SampleAndSummaryReadersFollowTheRecordRules) {
  const RtlSimulationReceiptV2 receipt = reset_pair_receipt();
  const RtlSimulationTraceSampleV2& sample = receipt.trace_artifact.payload.samples[1];
  // {"ordinal":1,"timePs":5,"transitionsLsb0":{"clk":["1"]},"risingClocks":["clk"],...}
  const std::string text = quor_json::to_compact(sample);
  ASSERT_TRUE(text.starts_with(R"({"ordinal":1,"timePs":5,"transitionsLsb0":{"clk":["1"]},"risingClocks":["clk"],)"))
      << text;
  const std::string tail = text.substr(text.find(R"("inputsLsb0")"));
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // empty: reads to the sample (or to `want` when set)
    std::optional<RtlSimulationTraceSampleV2> want = std::nullopt;
  };
  RtlSimulationTraceSampleV2 as_x = sample;
  as_x.transitions_lsb0["clk"] = vals("X");
  RtlSimulationTraceSampleV2 later_wins = sample;
  later_wins.transitions_lsb0["clk"] = vals("0");
  const std::vector<Case> cases = {
      {"written form", text, ""},
      {"seven-element array",
       "[1,5,{\"clk\":[\"1\"]},[\"clk\"]," + quor_json::to_compact_value(quor_json::to_value(sample.inputs_lsb0)) + "," +
           quor_json::to_compact_value(quor_json::to_value(sample.outputs_lsb0)) + "," +
           quor_json::to_compact_value(quor_json::to_value(sample.register_values)) + "]",
       ""},
      {"six-element array", "[1,5,{},[],{},{}]", "invalid length 6, expected struct RtlSimulationTraceSampleV2 with 7 elements"},
      {"extra key", R"({"note":0,)" + text.substr(1),
       "unknown field `note`, expected one of `ordinal`, `timePs`, `transitionsLsb0`, `risingClocks`, `inputsLsb0`, "
       "`outputsLsb0`, `registerValues`"},
      {"ordinal twice", R"({"ordinal":1,)" + text.substr(1), "duplicate field `ordinal`"},
      {"without risingClocks", R"({"ordinal":1,"timePs":5,"transitionsLsb0":{"clk":["1"]},)" + tail,
       "missing field `risingClocks`"},
      {"lower-case x", R"({"ordinal":1,"timePs":5,"transitionsLsb0":{"clk":["x"]},"risingClocks":["clk"],)" + tail,
       "unknown variant `x`, expected one of `0`, `1`, `X`, `Z`"},
      {"blank after the digit", R"({"ordinal":1,"timePs":5,"transitionsLsb0":{"clk":["1 "]},"risingClocks":["clk"],)" + tail,
       "unknown variant `1 `, expected one of `0`, `1`, `X`, `Z`"},
      {"value in object form", R"({"ordinal":1,"timePs":5,"transitionsLsb0":{"clk":[{"X":null}]},"risingClocks":["clk"],)" + tail,
       "", as_x},
      {"name given twice keeps the last",
       R"({"ordinal":1,"timePs":5,"transitionsLsb0":{"clk":["1"],"clk":["0"]},"risingClocks":["clk"],)" + tail, "",
       later_wins},
      {"null for the record", "null", "invalid type: null, expected struct RtlSimulationTraceSampleV2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto back = quor_json::read<RtlSimulationTraceSampleV2>(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(back.has_value()) << back.error().describe();
      EXPECT_EQ(*back, c.want ? *c.want : sample);
      continue;
    }
    ASSERT_FALSE(back.has_value());
    EXPECT_TRUE(back.error().describe().starts_with(c.error + " at line ")) << back.error().describe();
  }

  // Name maps are written in byte order whatever the insertion order:
  // upper case first.
  RtlSimulationSummaryV2 summary = receipt.summary_artifact.payload;
  summary.final_outputs_lsb0 = {{"b", vals("1")}, {"B", vals("0")}, {"a", vals("Z")}};
  const std::string written = quor_json::to_compact(summary);
  EXPECT_NE(written.find(R"("finalOutputsLsb0":{"B":["0"],"a":["Z"],"b":["1"]})"), std::string::npos) << written;
  auto short_summary = quor_json::read<RtlSimulationSummaryV2>("[\"s\",\"t\",1,{},0,0,0,0,0,0,{},{},\"\"]");
  ASSERT_FALSE(short_summary.has_value());
  EXPECT_TRUE(short_summary.error().describe().starts_with(
      "invalid length 13, expected struct RtlSimulationSummaryV2 with 14 elements at line "));
}

}  // namespace
}  // namespace quor_rtl_engine::simulation_v2

namespace quor_rtl_engine::simulation_v2 {
namespace {

TEST(Sim2Vcd, RunOfASmallDesignWritesExactlyThisText) {
  RtlSimulationRequestV2 r;
  r.top = "inv";
  r.sources = {{"inv.sv",
                "module inv(input clk, input rst, input a, output y, output q);\n  logic r;\n"
                "  always_ff @(posedge clk or posedge rst) if (rst) r <= 1'b0; else r <= a;\n"
                "  assign y = ~a;\n  assign q = r;\nendmodule\n"}};
  r.clocks = {{"clk", 10, 0}};
  r.resets = {{"rst", RtlSimulationActiveLevelV1::ActiveHigh, {{0, vals("1")}, {2, vals("0")}}}};
  r.input_schedules = {{"a", {{0, vals("0")}, {3, vals("X")}, {7, vals("1")}}}};
  r.initial_register_values = vals("X");
  r.limits = {10, 10, 100};
  auto receipt = execute(r);
  ASSERT_TRUE(receipt.has_value()) << receipt.error().message();
  ASSERT_EQ(receipt->preflight.registers.size(), 1U);
  const std::string reg = vcd_reference(receipt->preflight.registers[0].name);
  // The initial dump holds the time-0 values with the clock still low and
  // the register already reset; the time-0 sample shows the first rising
  // edge, which the reset overrides; the edge at 10 loads a.
  EXPECT_EQ(receipt->waveform_artifact.payload,
            "$date\n  deterministic owned RTL simulation v2\n$end\n"
            "$version\n  quor-rtl-engine\n$end\n"
            "$timescale 1ps $end\n"
            "$scope module inv $end\n"
            "$var wire 1 ! clk $end\n$var wire 1 \" rst $end\n$var wire 1 # a $end\n"
            "$var wire 1 $ y $end\n$var wire 1 % q $end\n$var wire 1 & " + reg + " $end\n"
            "$upscope $end\n$enddefinitions $end\n$dumpvars\n"
            "0!\n1\"\n0#\n1$\n0%\n0&\n$end\n"
            "#0\n1!\n1\"\n0#\n1$\n0%\n0&\n"
            "#2\n1!\n0\"\n0#\n1$\n0%\n0&\n"
            "#3\n1!\n0\"\nx#\nx$\n0%\n0&\n"
            "#5\n0!\n0\"\nx#\nx$\n0%\n0&\n"
            "#7\n0!\n0\"\n1#\n0$\n0%\n0&\n"
            "#10\n1!\n0\"\n1#\n0$\n1%\n1&\n");

  // A design without an asynchronous-reset register is not executable here.
  r.sources[0].source = "module inv(input clk, input rst, input a, output y, output q);\n"
                        "  assign y = ~a;\n  assign q = rst;\nendmodule\n";
  r.initial_register_values.clear();
  auto refused = execute(r);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "RTL simulation v2 subset does not support: only logic-netlist-2 is executable");
}

}  // namespace
}  // namespace quor_rtl_engine::simulation_v2
