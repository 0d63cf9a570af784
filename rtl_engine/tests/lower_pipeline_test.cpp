#include <gtest/gtest.h>

#include <string>

#include "rtl_engine/synth/pipeline.hpp"

namespace quor_rtl_engine::synth {
namespace {

std::string error_text(const SynthRequest& request) {
  auto r = synthesize(request);
  return r ? std::string("ok") : r.error().text();
}

SynthRunResult ok(const SynthRequest& request) {
  auto r = synthesize(request);
  EXPECT_TRUE(r.has_value()) << r.error().text();
  return r ? std::move(*r) : SynthRunResult{};
}

const char* kAnd = "module t(input a, input b, output y); assign y = a & b; endmodule\n";

TEST(SynthesizeEntry, RequestChecksInOrder) {
  struct Case {
    const char* name;
    SynthRequest request;
    std::string want;
  };
  const std::string sem = "synthesis semantic error in `t`: ";
  const Case cases[] = {
      {"no sources before a bad top", {"module", {}}, "synthesis requires at least one source"},
      {"reserved top", {"module", {{"d.sv", kAnd}}},
       "synthesis top must be a non-reserved simple SystemVerilog identifier"},
      {"top starting with a digit", {"9top", {{"d.sv", kAnd}}},
       "synthesis top must be a non-reserved simple SystemVerilog identifier"},
      {"duplicate path", {"t", {{"d.sv", kAnd}, {"d.sv", "module u(input a, output y); assign y = a; endmodule"}}}, "duplicate source path `d.sv`"},
      {"missing top", {"u", {{"d.sv", kAnd}}}, "top module `u` was not found"},
      {"top defined twice", {"t", {{"d.sv", kAnd}, {"e.sv", kAnd}}}, "top module `t` is defined more than once"},
      {"another module twice is fine",
       {"t", {{"d.sv", kAnd}, {"e.sv", "module u(input a, output y); assign y = a; endmodule"}, {"f.sv", "module u(input a, output y); assign y = a; endmodule"}}}, "ok"},
      {"undriven output bit",
       {"t", {{"d.sv", "module t(input a, output [1:0] y); assign y[0] = a; endmodule"}}},
       sem + "output `y[1]` has no driver"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_text(c.request), c.want);
  }
}

TEST(SynthesizeEntry, SourceOrderDoesNotReachTheResult) {
  const char* other = "module u(input a, output y); assign y = ~a; endmodule\n";
  auto first = ok({"t", {{"a.sv", kAnd}, {"b.sv", other}}});
  auto second = ok({"t", {{"b.sv", other}, {"a.sv", kAnd}}});
  EXPECT_EQ(synth_result_compact_json(first), synth_result_compact_json(second));
  EXPECT_EQ(first.report.stats.source_files, 2u);
}

TEST(SynthesizeEntry, ReportSchemaAndPassesFollowTheRegisters) {
  struct Case {
    const char* name;
    const char* source;
    const char* netlist_schema;
    const char* report_schema;
    std::size_t passes;
  };
  const Case cases[] = {
      {"combinational", kAnd, "logic-netlist-0", "rtl-synth-report-0", 4},
      {"plain register", "module t(input clk, input d, output logic q); always_ff @(posedge clk) q <= d; endmodule",
       "logic-netlist-1", "rtl-synth-report-1", 5},
      {"async reset register",
       "module t(input clk, input rst, input d, output logic q);\n"
       "  always_ff @(posedge clk or posedge rst) if (rst) q <= 1'b0; else q <= d;\nendmodule",
       "logic-netlist-2", "rtl-synth-report-2", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = ok({"t", {{"d.sv", c.source}}});
    EXPECT_EQ(r.netlist.schema, c.netlist_schema);
    EXPECT_EQ(r.report.schema, c.report_schema);
    ASSERT_EQ(r.report.passes.size(), c.passes);
    EXPECT_EQ(r.report.passes.front(), c.passes == 5 ? "posedge-register-lower" : "constant-fold");
    EXPECT_EQ(r.report.passes.back(), "dead-logic-prune");
  }
}

TEST(SynthesizeEntry, ResultDocumentWithoutIncludes) {
  auto r = ok({"t", {{"d.sv", kAnd}}});
  EXPECT_FALSE(r.report.include_dependency_ledger.has_value());
  EXPECT_EQ(r.report.input_sha256, r.netlist.input_sha256);
  EXPECT_EQ(r.report.netlist_content_sha256, r.netlist.content_sha256());
  std::string json = synth_result_compact_json(r);
  EXPECT_EQ(json.find("include_dependency_ledger"), std::string::npos);
  EXPECT_EQ(json.rfind("{\"netlist\":{\"schema\":\"logic-netlist-0\",\"top\":\"t\"", 0), 0u);
  auto report_at = json.find("\"report\":{\"schema\":\"rtl-synth-report-0\",\"top\":\"t\",\"input_sha256\":");
  EXPECT_NE(report_at, std::string::npos);
  EXPECT_NE(json.find("\"passes\":[\"constant-fold\",\"identity-simplify\",\"structural-hash\",\"dead-logic-prune\"],"
                      "\"stats\":{\"source_files\":1,\"assignments\":1,\"input_bits\":2,\"output_bits\":1,"
                      "\"net_count\":3,\"cell_count\":1,\"max_logic_depth\":1,\"cells_by_kind\":{\"and\":1}}}}"),
            std::string::npos)
      << json;
  auto back = read_synth_result(json);
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(*back, r);
}

TEST(SynthesizeEntry, ReportReaderSkipsUnknownKeysAndNamesMissingOnes) {
  auto r = ok({"t", {{"d.sv", kAnd}}});
  std::string report = quor_json::to_compact(r.report);
  std::string extra = "{\"extra\":[1,{\"x\":2}]," + report.substr(1);
  auto read = read_synth_report(extra);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(*read, r.report);
  auto stats_at = report.find(",\"stats\":");
  std::string without_stats = report.substr(0, stats_at) + "}";
  auto missing = read_synth_report(without_stats);
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().message.find("missing field `stats`"), std::string::npos) << missing.error().message;
}

TEST(SynthesizeEntry, StatisticsCountDepthAcrossRegisters) {
  // Three gates before the flip-flop, one after it.
  auto r = ok({"t", {{"d.sv",
                      "module t(input clk, input a, input b, input c, output logic q, output y);\n"
                      "  always_ff @(posedge clk) q <= ~((a & b) | c);\n  assign y = q ^ a;\nendmodule"}}});
  EXPECT_EQ(r.report.stats.max_logic_depth, 3u);
  EXPECT_EQ(r.report.stats.cells_by_kind.at("dff_posedge"), 1u);
  auto constant = ok({"t", {{"d.sv", "module t(input a, output [1:0] y); assign y = 2'b10; endmodule"}}});
  EXPECT_EQ(constant.report.stats.cell_count, 0u);
  EXPECT_EQ(constant.report.stats.max_logic_depth, 0u);
  EXPECT_TRUE(constant.report.stats.cells_by_kind.empty());
  EXPECT_NE(synth_result_compact_json(constant).find("\"cells_by_kind\":{}"), std::string::npos);
}

}  // namespace
}  // namespace quor_rtl_engine::synth

namespace quor_rtl_engine::synth {
namespace {

TEST(SynthesizeEntry, DeepExpressionsAlongALongDependencyChain) {
  // 200 chained assignments, each nesting 200 operators: tens of thousands of
  // nested lowering calls, far beyond what a default thread stack holds.
  const int steps = 200;
  const int nesting = 200;
  std::string body = "wire [" + std::to_string(steps) + ":0] w;\nassign w[0] = a;\n";
  for (int i = 1; i <= steps; ++i) {
    std::string e = "w[" + std::to_string(i - 1) + "]";
    for (int k = 0; k < nesting; ++k) e = "(" + e + " & b)";
    body += "assign w[" + std::to_string(i) + "] = " + e + ";\n";
  }
  std::string source = "module t(input a, input b, output y);\n" + body + "assign y = w[" + std::to_string(steps) +
                       "];\nendmodule\n";
  auto r = ok({"t", {{"d.sv", source}}});
  ASSERT_EQ(r.netlist.cells.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<quor_eda_artifacts::logic_cell::And>(r.netlist.cells[0].kind));
}

}  // namespace
}  // namespace quor_rtl_engine::synth

namespace quor_rtl_engine::synth {
namespace {

TEST(SynthesizeEntry, IndentedResultReadsBackToTheSameRecord) {
  auto r = ok({"t", {{"d.sv", kAnd}}});
  std::string pretty = synth_result_indented_json(r);
  EXPECT_EQ(pretty.rfind("{\n  \"netlist\": {\n    \"schema\": \"logic-netlist-0\",", 0), 0u) << pretty;
  EXPECT_NE(pretty.find("\n      \"cells_by_kind\": {\n        \"and\": 1\n      }\n    }\n  }\n}"), std::string::npos) << pretty;
  auto back = read_synth_result(pretty);
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(*back, r);
}

// A module over W-bit operands; `$` in the body stands for W - 1.
std::string wide_module(std::uint64_t w, std::string ports, std::string body) {
  std::string text = "module t(" + std::move(ports) + ");\n  " + std::move(body) + "\nendmodule\n";
  const std::string top = std::to_string(w - 1);
  for (std::size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at + top.size())) {
    text.replace(at, 1, top);
  }
  return text;
}

// Wide conditions, comparisons and shifters are built once, not once per
// result bit that reads them; the cell counts are those of one copy.
TEST(SynthesizeEntry, WideOperandsAreLoweredOncePerRequest) {
  constexpr std::uint64_t w = 16384;
  struct Case {
    const char* name;
    std::string source;
    std::uint64_t cells;
  };
  const Case cases[] = {
      // W - 1 ORs of the condition, W inverters and W multiplexers.
      {"wide condition", wide_module(w, "input [$:0] a, input [$:0] b, output [$:0] y", "assign y = a ? b : ~b;"),
       3 * w - 1},
      {"wide condition in a procedure",
       wide_module(w, "input [$:0] a, input [$:0] b, output logic [$:0] y", "always_comb if (a) y = b; else y = ~b;"),
       3 * w - 1},
      // One multiplexer per bit and amount bit.
      {"wide run-time shift", wide_module(w, "input [$:0] a, input [13:0] s, output [$:0] y", "assign y = a << s;"),
       w * 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SynthRunResult r = ok({"t", {{"d.sv", c.source}}});
    EXPECT_EQ(r.report.stats.output_bits, w);
    EXPECT_EQ(r.report.stats.cell_count, c.cells);
  }
}


// Each bit of a product or a quotient reads many bits of its operands; nested
// ones are lowered once per operand bit, not once per bit that reads them,
// which used to multiply their costs level by level.
TEST(SynthesizeEntry, NestedProductsAndQuotientsAreLoweredOncePerBit) {
  auto nested = [](std::string inner, const std::string& op, int levels) {
    for (int i = 0; i < levels; ++i) inner = "(" + inner + op + ")";
    return inner;
  };
  struct Case {
    const char* name;
    std::string source;
    std::uint64_t cells;
  };
  const Case cases[] = {
      {"eight nested products",
       "module t(input [15:0] a, output [15:0] y);\n  assign y = " + nested("a", " * a", 8) + ";\nendmodule\n", 4712},
      {"six nested remainders",
       "module t(input [7:0] a, output [7:0] y);\n  assign y = " + nested("a", " % 8'd7", 6) + ";\nendmodule\n", 717},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SynthRunResult r = ok({"t", {{"d.sv", c.source}}});
    EXPECT_EQ(r.report.stats.cell_count, c.cells);
  }
}

// Factors and negations chained in one expression read many bits of the
// node below for every bit of their own; each node's bits are lowered once,
// so the chain costs what its gates do, with the netlist the bit-by-bit
// lowering gave (identities taken from it).
TEST(SynthesizeEntry, ChainsInOneExpressionKeepTheBitByBitNetlist) {
  struct Case {
    const char* name;
    const char* source;
    std::uint64_t cells;
    const char* content_sha256;
  };
  const Case cases[] = {
      {"seven 64-bit factors", "module t(input [63:0] a, output [63:0] y);\n  assign y = a * a * a * a * a * a * a;\nendmodule\n",
       68495, "6d61846c7a21e3fedc990fcd26f4a6e071b8678eed2931e0debb70a130c28de7"},
      {"six literal factors",
       "module t(input [63:0] a, output [63:0] y);\n  assign y = a * 64'd3 * 64'd5 * 64'd7 * 64'd11 * 64'd13;\nendmodule\n",
       2437, "7136281a2b2e002df0f865bd231efc589c1211aeade11795388b1fcc8dc6dd16"},
      {"five negations", "module t(input [63:0] a, input [63:0] b, output [63:0] y);\n  assign y = -(-(-(-(-(a ^ b)))));\nendmodule\n",
       689, "80936610d5303ffa12fd0f649c3ebb3d69028610a3c7201543d137b7659ed4a2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SynthRunResult r = ok({"t", {{"d.sv", c.source}}});
    EXPECT_EQ(r.report.stats.cell_count, c.cells);
    EXPECT_EQ(r.report.netlist_content_sha256, c.content_sha256);
  }
}

}  // namespace
}  // namespace quor_rtl_engine::synth

namespace quor_rtl_engine::synth {
namespace {

// Products, quotients and shifts keep what they built between bit requests.
// Node order fixes net and cell numbering, so requests out of bit order, or
// nested through the operation's own bits, must still give the netlist the
// bit-by-bit lowering gave; the identities were taken from that lowering.
TEST(SynthesizeEntry, ReusedArithmeticKeepsTheBitByBitNetlist) {
  struct Case {
    const char* name;
    const char* source;
    const char* content_sha256;
  };
  const Case cases[] = {
      {"product bits out of order",
       "module t(input [11:0] a, input [11:0] b, output [11:0] y, output [11:0] z);\n  logic [11:0] m;\n"
       "  assign m = a * b;\n"
       "  assign y = {m[3], m[11], m[0], m[9], m[2], m[10], m[1], m[8], m[4], m[7], m[5], m[6]};\n"
       "  assign z = {(a * 12'd2741)} ^ {m[0], m[11:1]};\nendmodule\n",
       "d6da4b7d67b9d0c10f89e17887d0674a5b744f4e3f98537e16f6a2496fad6c52"},
      {"products through their own bits",
       "module t(input [3:0] x, input [11:0] y, output [11:0] p, output [11:0] q);\n"
       "  assign p = {p[7:0], x} * y;\n  assign q = {q[7:0], x} * 12'd2741;\nendmodule\n",
       "bf9289284f8c7b73da194cc89c5a455ed1fb8229c978881a33512c103241b982"},
      {"quotient and remainder through their own bits",
       "module t(input [9:0] a, output [9:0] y, output [9:0] z);\n"
       "  logic [9:0] x;\n  logic [9:0] q;\n  logic [9:0] r;\n  assign x = {a[9:3], q[9:7]};\n"
       "  assign q = x / 10'd13;\n  assign r = x % 10'd13;\n"
       "  assign y = {q[2], r[7], q[9], q[0], r[1], q[5], r[9], q[3], r[0], q[7]};\n  assign z = q ^ r;\nendmodule\n",
       "2d51e163824261978e103b4361b9b2d1c4f0f5e65b423e182dcb8d2d2186b642"},
      {"shift and condition bits out of order",
       "module t(input [7:0] a, input [2:0] n, input s, output [7:0] y, output [7:0] z);\n  logic [7:0] l;\n"
       "  assign l = (a + 8'd3) << n;\n  assign y = {l[5], l[0], l[7], l[2], l[6], l[1], l[4], l[3]};\n"
       "  assign z = (l[7:4] == a[3:0]) ? (a >> n) : (s ? l : ~l);\nendmodule\n",
       "a12bfae15eed37a6a35c2afa9a29cfb831c14ba1a43a8e1cd4ef84e57f47d517"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = ok({"t", {{"d.sv", c.source}}});
    EXPECT_EQ(r.report.netlist_content_sha256, c.content_sha256);
  }
}

}  // namespace
}  // namespace quor_rtl_engine::synth
