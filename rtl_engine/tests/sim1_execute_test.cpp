// Simulate v1 end to end: preparation checks, the VCD waveform, the summary
// and the receipt's bindings.
#include <gtest/gtest.h>

#include "base/hash/sha256.hpp"
#include "rtl_engine/simulation/simulation.hpp"

namespace quor_rtl_engine::simulation {
namespace {

const char* const kToggle =
    "module toggle(input clk, input en, output q);\n"
    "  logic q_reg;\n"
    "  always_ff @(posedge clk) q_reg <= q_reg ^ en;\n"
    "  assign q = q_reg;\n"
    "endmodule\n";

RtlSimulationCycleV1 cycle(std::map<std::string, BitList> inputs) { return RtlSimulationCycleV1{std::move(inputs)}; }

RtlSimulationRequestV1 toggle_request() {
  RtlSimulationRequestV1 r;
  r.top = "toggle";
  r.sources = {{"toggle.sv", kToggle}};
  r.clock = {"clk", 1000};
  r.initial_register_values = {0};
  r.cycles = {cycle({{"en", {1}}}), cycle({{"en", {0}}})};
  r.limits = {2, 2000};
  return r;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    out.push_back(text.substr(at, nl - at));
    at = nl == std::string::npos ? text.size() : nl + 1;
  }
  return out;
}

TEST(SimExecute, ToggleWaveformSummaryAndBindings) {
  auto receipt = execute(toggle_request());
  ASSERT_TRUE(receipt.has_value()) << receipt.error().message();
  const RtlSimulationPreflightV1& pf = receipt->preflight;
  ASSERT_EQ(pf.registers.size(), 1U);
  const RtlSimulationRegisterV1& reg = pf.registers[0];
  const std::string reg_key = std::to_string(reg.cell_id) + ":" + reg.name;
  const std::string& vcd = receipt->waveform_artifact.payload;
  const std::vector<std::string> want = {
      "$date", "  deterministic owned RTL simulation", "$end", "$version", "  quor-rtl-engine", "$end",
      "$timescale 1ps $end", "$scope module toggle $end", "$var wire 1 i0 clk $end", "$var wire 1 i1 en $end",
      "$var wire 1 o0 q $end",
      "$var reg 1 r0 register_" + std::to_string(reg.cell_id) + "_" + vcd_reference(reg.name) + " $end",
      "$upscope $end", "$enddefinitions $end", "#0", "$dumpvars", "b0 i0", "b1 i1", "b0 o0", "0r0", "$end",
      "#500", "b1 i0", "b1 i1", "b1 o0", "1r0", "#1000", "b0 i0", "b0 i1", "b1 o0", "1r0",
      "#1500", "b1 i0", "b0 i1", "b1 o0", "1r0", "#2000", "b0 i0", "b0 i1", "b1 o0", "1r0"};
  EXPECT_EQ(lines(vcd), want);
  EXPECT_EQ(vcd.back(), '\n');

  // Each artifact states the digest and size of its own payload bytes.
  const auto& w = receipt->waveform_artifact;
  EXPECT_EQ(w.content_sha256, quor_base::hash::sha256_hex(vcd));
  EXPECT_EQ(w.size_bytes, vcd.size());
  EXPECT_EQ(w.media_type, "text/x-vcd; charset=utf-8");
  const auto& t = receipt->trace_artifact;
  const std::string trace_bytes = trace_report_compact_json(t.payload);
  EXPECT_EQ(t.content_sha256, quor_base::hash::sha256_hex(trace_bytes));
  EXPECT_EQ(t.size_bytes, trace_bytes.size());
  EXPECT_EQ(t.payload.step_count, 4U);
  const auto& s = receipt->summary_artifact;
  const std::string summary_bytes = summary_compact_json(s.payload);
  EXPECT_EQ(s.content_sha256, quor_base::hash::sha256_hex(summary_bytes));
  EXPECT_EQ(s.payload.trace_content_sha256, t.content_sha256);
  EXPECT_EQ(s.payload.waveform_content_sha256, w.content_sha256);
  EXPECT_EQ(s.payload.final_outputs_lsb0, (std::map<std::string, BitList>{{"q", {1}}}));
  EXPECT_EQ(s.payload.final_register_values, (std::map<std::string, bool>{{reg_key, true}}));
  EXPECT_EQ(receipt->provenance.netlist_content_sha256, pf.netlist_content_sha256);
  EXPECT_EQ(receipt->provenance.source_bundle_sha256, pf.input_sha256);
  EXPECT_EQ(t.payload.netlist_content_sha256, pf.netlist_content_sha256);
  EXPECT_EQ(pf.stored_bit_count, t.payload.stored_bit_count);

  // Deterministic, and the compact receipt reads back to the same value.
  auto again = execute(toggle_request());
  ASSERT_TRUE(again.has_value());
  const std::string bytes = receipt_compact_json(*receipt);
  EXPECT_EQ(receipt_compact_json(*again), bytes);
  auto back = quor_json::read<RtlSimulationReceiptV1>(bytes);
  ASSERT_TRUE(back.has_value()) << back.error().describe();
  EXPECT_EQ(*back, *receipt);
  EXPECT_NE(bytes.find(R"("payload":"$date\n  deterministic)"), std::string::npos);
}

TEST(SimExecute, PreflightOfAPreparedRun) {
  auto prepared = prepare(toggle_request());
  ASSERT_TRUE(prepared.has_value()) << prepared.error().message();
  EXPECT_EQ(prepared->initial_frame, (BitList{0, 1}));
  // Rising frames sample their own cycle, falling frames the next one's.
  EXPECT_EQ(prepared->frames, (std::vector<BitList>{{1, 1}, {0, 0}, {1, 0}, {0, 0}}));
  const RtlSimulationPreflightV1 pf = preflight_from(*prepared);
  EXPECT_EQ(pf.transition_step_count, 4U);
  EXPECT_EQ(pf.stored_bit_count, (2U + 1U) + 4U * (2U + 1U + 1U));
  EXPECT_EQ(pf.input_ports, (std::vector<RtlSimulationPortV1>{{"clk", 1, 0}, {"en", 1, 1}}));
  EXPECT_EQ(pf.output_ports, (std::vector<RtlSimulationPortV1>{{"q", 1, 0}}));
  const std::string indented = preflight_indented_json(pf);
  EXPECT_NE(indented.find("\n  \"support\": {\n    \"twoStateOnly\": true,"), std::string::npos);
  EXPECT_EQ(preflight_indented_json(preflight_from(*prepare(toggle_request()))), indented);
}

TEST(SimExecute, ResetFramesFollowAssertCycles) {
  RtlSimulationRequestV1 r;
  r.top = "cnt";
  r.sources = {{"cnt.sv",
                "module cnt(input clk, input rst_n, output [1:0] q);\n"
                "  logic c0, c1;\n"
                "  always_ff @(posedge clk or negedge rst_n) if (!rst_n) c0 <= 1'b0; else c0 <= ~c0;\n"
                "  always_ff @(posedge clk or negedge rst_n) if (!rst_n) c1 <= 1'b0; else c1 <= c1 ^ c0;\n"
                "  assign q = {c1, c0};\nendmodule\n"}};
  r.clock = {"clk", 10};
  r.reset = RtlSimulationResetV1{"rst_n", RtlSimulationActiveLevelV1::ActiveLow, 1};
  r.initial_register_values = {1, 1};
  r.cycles.resize(3);
  r.limits = {3, 30};
  auto prepared = prepare(r);
  ASSERT_TRUE(prepared.has_value()) << prepared.error().message();
  // Ports clk, rst_n: active-low reset asserted in the initial and first
  // rising frame only.
  EXPECT_EQ(prepared->initial_frame, (BitList{0, 0}));
  EXPECT_EQ(prepared->frames, (std::vector<BitList>{{1, 0}, {0, 1}, {1, 1}, {0, 1}, {1, 1}, {0, 1}}));
  auto receipt = execute(r);
  ASSERT_TRUE(receipt.has_value()) << receipt.error().message();
  EXPECT_EQ(receipt->summary_artifact.payload.final_outputs_lsb0.at("q"), (BitList{0, 1}));

  // With a single cycle the reset stays asserted at the end as well.
  r.cycles.resize(1);
  auto one = prepare(r);
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->frames, (std::vector<BitList>{{1, 0}, {0, 0}}));
}

TEST(SimExecute, PreparationRefusals) {
  const char* const bus = "module b(input [1:0] clk, input d, output q);\n  assign q = d;\nendmodule\n";
  const char* const areg = "module a(input clk, input rst, input d, output q);\n  logic r;\n"
                           "  always_ff @(posedge clk or posedge rst) if (rst) r <= 1'b0; else r <= d;\n"
                           "  assign q = r;\nendmodule\n";
  const char* const wide = "module w(input clk, input [3:0] d, output [3:0] q);\n  assign q = d;\nendmodule\n";
  struct Case {
    const char* name;
    const char* top;
    const char* source;
    void (*edit)(RtlSimulationRequestV1&);
    std::string message;
  };
  const Case cases[] = {
      {"clock is a bus", "b", bus, [](RtlSimulationRequestV1&) {},
       "RTL simulation subset does not support: configured clock `clk` is not scalar"},
      {"clock is an output", "toggle", kToggle, [](RtlSimulationRequestV1& r) { r.clock.port = "q"; },
       "RTL simulation subset does not support: configured clock `q` is not a top-level input"},
      {"register on another clock", "toggle", kToggle,
       [](RtlSimulationRequestV1& r) {
         r.clock.port = "en";
         r.cycles = {cycle({{"clk", {1}}})};
       },
       "RTL simulation subset does not support: register `{reg}` is not driven by configured clock"},
      {"async register without reset", "a", areg, [](RtlSimulationRequestV1&) {},
       "RTL simulation subset does not support: register `{reg}` requires an explicit reset configuration"},
      {"reset polarity differs", "a", areg,
       [](RtlSimulationRequestV1& r) { r.reset = RtlSimulationResetV1{"rst", RtlSimulationActiveLevelV1::ActiveLow, 0}; },
       "RTL simulation subset does not support: register `{reg}` reset signal or polarity differs from configured "
       "reset"},
      {"register count", "toggle", kToggle, [](RtlSimulationRequestV1& r) { r.initial_register_values = {0, 1}; },
       "RTL simulation request is invalid: initialRegisterValues has 2 bits; elaborated design requires 1"},
      {"control port among inputs", "toggle", kToggle,
       [](RtlSimulationRequestV1& r) { r.cycles[0].inputs["clk"] = {1}; },
       "RTL simulation request is invalid: cycle 0 contains unknown or control input `clk`"},
      {"second cycle lacks an input", "toggle", kToggle, [](RtlSimulationRequestV1& r) { r.cycles[1].inputs.clear(); },
       "RTL simulation request is invalid: cycle 1 is missing input `en`"},
      {"short input", "w", wide,
       [](RtlSimulationRequestV1& r) {
         r.initial_register_values.clear();
         r.cycles = {cycle({{"d", {1, 0, 1}}})};
       },
       "RTL simulation request is invalid: cycle 0 input `d` has 3 bits; expected 4 lsb0 bits"},
      {"stored trace bits", "w", wide,
       [](RtlSimulationRequestV1& r) {
         r.initial_register_values.clear();
         r.cycles.assign(32768, cycle({{"d", {0, 0, 0, 0}}}));
         r.limits = {32768, 1000000000};
       },
       // (5 + 0) + 65536 x (5 + 0 + 4)
       "RTL simulation resource limit exceeded for stored trace bits: observed 589829, maximum 4194304"},
      {"synthesis error", "missing", kToggle, [](RtlSimulationRequestV1&) {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RtlSimulationRequestV1 r = toggle_request();
    r.top = c.top;
    r.sources = {{"x.sv", c.source}};
    c.edit(r);
    auto p = prepare(r);
    if (std::string(c.name) == "stored trace bits") {
      // Within the limit; a wider design would not be.
      EXPECT_TRUE(p.has_value()) << p.error().message();
      continue;
    }
    ASSERT_FALSE(p.has_value());
    if (std::string(c.name) == "synthesis error") {
      EXPECT_EQ(p.error().kind, RtlSimulationError::Kind::Synthesis);
      EXPECT_EQ(p.error().message(), p.error().synthesis->text());
      continue;
    }
    std::string want = c.message;
    if (auto at = want.find("{reg}"); at != std::string::npos) {
      // The register's name comes from synthesis.
      const auto open = p.error().message().find('`');
      const auto close = p.error().message().find('`', open + 1);
      ASSERT_NE(close, std::string::npos) << p.error().message();
      want.replace(at, 5, p.error().message().substr(open + 1, close - open - 1));
    }
    EXPECT_EQ(p.error().message(), want);
  }
}

TEST(SimExecute, StoredTraceBitLimit) {
  // 64-bit input and output: (65 + 0) + 2 x 32768 x (65 + 64) > 4194304.
  RtlSimulationRequestV1 r;
  r.top = "w";
  r.sources = {{"w.sv", "module w(input clk, input [63:0] d, output [63:0] q);\n  assign q = d;\nendmodule\n"}};
  r.clock = {"clk", 2};
  r.cycles.assign(32768, cycle({{"d", BitList(64, 0)}}));
  r.limits = {32768, 1000000};
  auto p = prepare(r);
  ASSERT_FALSE(p.has_value());
  EXPECT_EQ(p.error().message(),
            "RTL simulation resource limit exceeded for stored trace bits: observed 8454209, maximum 4194304");
}

TEST(SimExecute, VcdReferenceReplacesEachCharacter) {
  struct Case {
    std::string name;
    std::string want;
  };
  const Case cases[] = {{"", "_"}, {"a.b[3]", "a_b_3_"}, {"x\xC3\xA9y", "x_y"}, {"\xE2\x82\xAC$z_9", "_$z_9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vcd_reference(c.name), c.want);
  }
}

TEST(SimExecute, VectorPortsAreWrittenMostSignificantBitFirst) {
  RtlSimulationRequestV1 r;
  r.top = "w";
  r.sources = {{"w.sv", "module w(input clk, input [3:0] d, output [3:0] q);\n  assign q = d;\nendmodule\n"}};
  r.clock = {"clk", 7};
  r.cycles = {cycle({{"d", {1, 0, 1, 0}}})};
  r.limits = {1, 7};
  auto receipt = execute(r);
  ASSERT_TRUE(receipt.has_value()) << receipt.error().message();
  const auto l = lines(receipt->waveform_artifact.payload);
  // One cycle: steps at T/2 (rounded down) and T; no registers.
  const std::vector<std::string> tail(l.end() - 8, l.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"#3", "b1 i0", "b0101 i1", "b0101 o0", "#7", "b0 i0", "b0101 i1",
                                            "b0101 o0"}));
  EXPECT_EQ(receipt->waveform_artifact.payload.find("$var reg"), std::string::npos);
  EXPECT_EQ(summary_compact_json(receipt->summary_artifact.payload).find("\"finalRegisterValues\":{}"),
            summary_compact_json(receipt->summary_artifact.payload).find("\"finalRegisterValues\""));
}

TEST(SimExecute, WaveformLargerThanItsLimitFailsTheRun) {
  // 61 one-bit outputs for 32768 cycles keep the stored trace within its
  // limit ((2 + 0) + 65536 x (2 + 61) = 4128770 bits), but their value lines
  // pass 16 MiB long before the end.
  std::string ports;
  std::string body;
  for (int k = 0; k < 61; ++k) {
    ports += ", output o" + std::to_string(k);
    body += "  assign o" + std::to_string(k) + " = d;\n";
  }
  RtlSimulationRequestV1 r;
  r.top = "fan";
  r.sources = {{"fan.sv", "module fan(input clk, input d" + ports + ");\n" + body + "endmodule\n"}};
  r.clock = {"clk", 2};
  r.cycles.assign(32768, cycle({{"d", {1}}}));
  r.limits = {32768, 65536};
  auto receipt = execute(r);
  ASSERT_FALSE(receipt.has_value());
  const RtlSimulationError& e = receipt.error();
  ASSERT_EQ(e.kind, RtlSimulationError::Kind::ResourceLimitExceeded) << e.message();
  const std::string prefix = "RTL simulation resource limit exceeded for VCD waveform bytes: observed ";
  const std::string suffix = ", maximum 16777216";
  const std::string m = e.message();
  ASSERT_TRUE(m.starts_with(prefix) && m.ends_with(suffix)) << m;
  // The observed length is the one the failing line would have reached.
  const std::uint64_t observed = std::stoull(m.substr(prefix.size(), m.size() - prefix.size() - suffix.size()));
  EXPECT_GT(observed, 16777216U);
  EXPECT_LE(observed, 16777216U + 16U);
}

}  // namespace
}  // namespace quor_rtl_engine::simulation
