// Synthesised netlists simulated against their sources with Icarus Verilog.
#include <gtest/gtest.h>

#include "lower_iverilog_util.hpp"
#include "rtl_engine/synth/pipeline.hpp"

namespace quor_rtl_engine::synth {
namespace {

struct Case {
  const char* name;
  const char* source;
  const char* clock;
  const char* reset;
  bool reset_low;
  // The oracle's model when the source's own simulation semantics differ
  // (a zero divisor is X in simulation but a fixed value in the netlist).
  const char* reference = nullptr;
};

const Case kCases[] = {
    {"adder", "module t(input [7:0] a, input [7:0] b, output [7:0] s, output [7:0] d);\n"
              "  assign s = a + b; assign d = a - b;\nendmodule\n", "", "", false},
    {"planned multiplier", "module t(input [7:0] a, input [7:0] b, output [15:0] p);\n"
                           "  assign p = a * b;\nendmodule\n", "", "", false},
    {"array and literal multipliers", "module t(input [7:0] a, input [7:0] b, output [7:0] p, output [7:0] q);\n"
                                      "  assign p = a * b; assign q = a * 8'd13;\nendmodule\n", "", "", false},
    {"signed planned multiplier", "module t(input [5:0] a, input [5:0] b, output [11:0] p);\n"
                                  "  assign p = $signed(a) * $signed(b);\nendmodule\n", "", "", false},
    {"literal dividers", "module t(input [7:0] a, output [7:0] q, output [7:0] r, output [7:0] h, output [7:0] m);\n"
                         "  assign q = a / 8'd7; assign r = a % 8'd10; assign h = a / 8'd4; assign m = a % 8'd8;\nendmodule\n",
     "", "", false},
    {"run-time divider", "module t(input [7:0] a, input [7:0] b, output [7:0] q, output [7:0] r);\n"
                         "  assign q = a / b; assign r = a % b;\nendmodule\n", "", "", false,
     "module t(input [7:0] a, input [7:0] b, output [7:0] q, output [7:0] r);\n"
     "  assign q = b == 8'd0 ? 8'hff : a / b; assign r = b == 8'd0 ? 8'd0 : a % b;\nendmodule\n"},
    {"signed run-time divider", "module t(input [5:0] a, input [5:0] b, output [5:0] q, output [5:0] r);\n"
                                "  assign q = $signed(a) / $signed(b); assign r = $signed(a) % $signed(b);\nendmodule\n",
     "", "", false,
     "module t(input [5:0] a, input [5:0] b, output [5:0] q, output [5:0] r);\n"
     "  wire signed [5:0] qs = $signed(a) / $signed(b); wire signed [5:0] rs = $signed(a) % $signed(b);\n"
     "  assign q = b == 6'd0 ? (a[5] ? 6'b100000 : 6'b011111) : qs; assign r = b == 6'd0 ? 6'd0 : rs;\nendmodule\n"},
    {"comparisons and muxes", "module t(input [5:0] a, input [5:0] b, input [1:0] s, output lt, output le, output gt,\n"
                              "  output ge, output eq, output ne, output [5:0] y, output sl);\n"
                              "  assign lt = a < b; assign le = a <= b; assign gt = a > b; assign ge = a >= b;\n"
                              "  assign eq = a == b; assign ne = a != b; assign y = s ? a : b;\n"
                              "  assign sl = $signed(a) < $signed(b);\nendmodule\n", "", "", false},
    {"shifts, reductions and concatenation",
     "module t(input [7:0] a, input [2:0] n, output [7:0] l, output [7:0] r, output [7:0] k, output p, output [7:0] c,\n"
     "  output [7:0] g, output x);\n"
     "  assign l = a << n; assign r = a >> n; assign k = a << 3'd3; assign p = ^a;\n"
     "  assign c = {a[3:0], ~a[7:4]}; assign g = -a; assign x = !a || &n;\nendmodule\n", "", "", false},
    {"counter with async reset", "module t(input clk, input rst, input en, output logic [3:0] q);\n"
                                 "  always_ff @(posedge clk or posedge rst) if (rst) q[0] <= 1'b0; else q[0] <= q[0] ^ en;\n"
                                 "  always_ff @(posedge clk or posedge rst) if (rst) q[1] <= 1'b0; else q[1] <= q[1] ^ (en & q[0]);\n"
                                 "  always_ff @(posedge clk or posedge rst) if (rst) q[2] <= 1'b1; else q[2] <= q[2] ^ (en & q[0] & q[1]);\n"
                                 "  always_ff @(posedge clk or posedge rst) if (rst) q[3] <= 1'b0; else q[3] <= q[3] ^ (en & q[0] & q[1] & q[2]);\n"
                                 "endmodule\n", "clk", "rst", false},
    {"sync reset and enable", "module t(input clk, input rst, input en, input [3:0] d, output logic [3:0] q);\n"
                              "  always_ff @(posedge clk) if (rst) q <= 4'd0; else if (en) q <= d;\nendmodule\n",
     "clk", "rst", false},
    {"active-low async reset", "module t(input clk, input rst_n, input d, output logic q, output logic p);\n"
                               "  always_ff @(posedge clk or negedge rst_n) if (!rst_n) q <= 1'b1; else q <= d;\n"
                               "  always_ff @(posedge clk or negedge rst_n) if (!rst_n) p <= 1'b0; else p <= q ^ d;\n"
                               "endmodule\n", "clk", "rst_n", true},
    {"hierarchy", "module add4(input [3:0] x, input [3:0] y, output [3:0] s); assign s = x + y; endmodule\n"
                  "module t(input [3:0] a, input [3:0] b, output [3:0] u, output [3:0] v);\n"
                  "  add4 first(.x(a), .y(b), .s(u)); add4 second(.x(u), .y(a), .s(v));\nendmodule\n", "", "", false},
    {"16-bit planned product and literal remainder",
     "module t(input [15:0] a, input [15:0] b, output [31:0] p, output [15:0] r);\n"
     "  assign p = a * b; assign r = a % 16'd1000;\nendmodule\n", "", "", false},
    {"product, quotient and shift bits out of order",
     "module t(input [7:0] a, input [7:0] b, input [2:0] n, output [7:0] y, output [7:0] z, output [7:0] w);\n"
     "  logic [7:0] m;\n  logic [7:0] q;\n  logic [7:0] l;\n"
     "  assign m = a * b; assign q = a / 8'd11; assign l = (a ^ b) << n;\n"
     "  assign y = {m[3], m[7], m[0], m[5], m[2], m[6], m[1], m[4]};\n"
     "  assign z = {q[1], q[6], q[0], q[7], q[3], q[5], q[2], q[4]};\n"
     "  assign w = {l[4], l[0], l[7], l[2], l[6], l[1], l[5], l[3]} ^ (a * 8'd37);\nendmodule\n", "", "", false},
    {"registered accumulator", "module t(input clk, input [7:0] d, output logic [7:0] acc, output [7:0] y);\n"
                               "  always_ff @(posedge clk) acc <= d + 8'd1;\n  assign y = acc ^ d;\nendmodule\n",
     "clk", "", false},
};

TEST(LowerPipelineSimulation, NetlistsMatchTheirSourcesUnderIcarus) {
  if (!testing::iverilog_available()) GTEST_SKIP() << "Icarus Verilog (iverilog) is not installed";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto r = synthesize({"t", {{"d.sv", c.source}}});
    ASSERT_TRUE(r.has_value()) << r.error().text();
    auto sim = testing::simulate_against_source(c.reference ? c.reference : c.source, r->netlist, "t", 400, c.clock, c.reset, c.reset_low);
    EXPECT_TRUE(sim.matched) << sim.log << testing::netlist_verilog(r->netlist, "t_gate");
  }
}

}  // namespace
}  // namespace quor_rtl_engine::synth

namespace quor_rtl_engine::synth {
namespace {

TEST(LowerPipelineSimulation, ComparisonCatchesAWrongGate) {
  if (!testing::iverilog_available()) GTEST_SKIP() << "Icarus Verilog (iverilog) is not installed";
  const char* source = "module t(input [3:0] a, input [3:0] b, output [3:0] s);\n  assign s = a + b;\nendmodule\n";
  auto r = synthesize({"t", {{"d.sv", source}}});
  ASSERT_TRUE(r.has_value()) << r.error().text();
  bool changed = false;
  for (auto& c : r->netlist.cells) {
    if (auto* x = std::get_if<quor_eda_artifacts::logic_cell::Xor>(&c.kind)) {
      c.kind = quor_eda_artifacts::logic_cell::Or{x->a, x->b};
      changed = true;
      break;
    }
  }
  ASSERT_TRUE(changed);
  EXPECT_FALSE(testing::simulate_against_source(source, r->netlist, "t", 64).matched);
}

}  // namespace
}  // namespace quor_rtl_engine::synth
