// The synthesiser on hostile input: mutated sources in the accepted subset
// end with a netlist or one error, never a crash, a hang or unbounded
// memory, and the same input gives the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/testing/mutate.hpp"
#include "rtl_engine/synth/pipeline.hpp"
#include "rtl_engine/synth/synth_report.hpp"

namespace quor_rtl_engine::synth {
namespace {

using quor_testing::repeat;

// Designs in the subset the synthesiser accepts, every top named t.
const std::vector<std::string> kSeeds = {
    "module t(input clk, input rst, input en, input [7:0] d, output logic [7:0] acc, output logic parity);\n"
    "  always_ff @(posedge clk)\n    if (rst) acc <= 8'd0;\n    else if (en) acc <= acc + d;\n"
    "  always_ff @(posedge clk)\n    if (rst) parity <= 1'b0;\n    else parity <= ^acc;\nendmodule\n",
    "module t(input [31:0] a, input [31:0] b, input [4:0] s, output [31:0] q, output [31:0] r, output z);\n"
    "  assign q = (a < b) ? (a << s) : (b >> s);\n"
    "  assign r = {32{a == b}} ^ (a >>> s) ^ {31'd0, !a} ^ {31'd0, a && b} ^ {31'd0, |a};\n"
    "  assign z = (a != b) || (a[3:0] >= b[3:0]);\nendmodule\n",
    "module u(input [3:0] a, output [3:0] y); assign y = ~a; endmodule\n"
    "module t(input [3:0] a, input [3:0] b, output [3:0] y, output [7:0] p, output [3:0] m);\n"
    "  localparam logic [3:0] K = 4'd3;\n  logic [3:0] w;\n  u inst(.a(a), .y(w));\n"
    "  assign y = w & b;\n  assign p = a * b;\n  assign m = a % K;\nendmodule\n",
    "module t #(parameter logic [2:0] M = 3'd4) (input [3:0] x, output logic [3:0] y, output k);\n"
    "  generate\n"
    "    for (genvar i = 3'd0; i < M; i = i + 3'd1) begin : g\n"
    "      logic w; assign w = x[i]; assign y[i] = w;\n"
    "    end\n"
    "    case (M) 3'd0, 3'd1: begin assign k = 1'b0; end default: begin : d assign k = x[3]; end endcase\n"
    "  endgenerate\n"
    "endmodule\n",
    "module t(input clk, input [7:0] a, input [7:0] b, output logic [7:0] y);\n"
    "  always_comb begin\n    if (a[0]) y = a / b;\n    else y = {a[3:0], b[7:4]};\n  end\nendmodule\n",
};

std::vector<std::string> hostile_fragments() {
  return {
      "{65536{a}}", "{65537{a}}", "[65535:0]", "[65536:0]", "[2**40:0]", "'h" + std::string(80, 'F'),
      "a << 64'hFFFFFFFFFFFFFFFF", "a * a", "a / a", "a % 4'd0", "a ? b : a", "(a == b)", "&a", "!a",
      "begin", "end", "(", ")", "[", "]", "{", "}", "#(", ",", ";", "module", "endmodule", "t", "u inst(.a(a), .y(w));",
      "assign", "always_comb", "always_ff @(posedge clk)", "if (a[0])", "else", "localparam logic [3:0] L = L;",
      "for (genvar j = 0; j >= 0; j = j + 1) begin : h end", "`include \"t.sv\"", "`define D `D",
      repeat("(", 300), repeat("a ^ ", 400) + "a", repeat("~", 300), std::string(300, 'x'),
  };
}

TEST(SynthHostileInput, MutatedSourcesEndWithANetlistOrOneErrorAndRepeat) {
  const std::vector<std::string> fragments = hostile_fragments();
  for (const auto& seed : kSeeds) {   // the seeds themselves synthesise
    const auto r = synthesize({"t", {{"t.sv", seed}}});
    ASSERT_TRUE(r.has_value()) << r.error().text();
  }
  quor_testing::SplitMix rng(0x5EED5A7ull);
  constexpr int kIterations = 2000;
  int netlists = 0;
  for (int i = 0; i < kIterations; ++i) {
    const std::string text = quor_testing::mutate_source(kSeeds, fragments, rng);
    SCOPED_TRACE("iteration " + std::to_string(i));
    const SynthRequest request{"t", {{"t.sv", text}}};
    const auto first = synthesize(request);
    if (first) {
      ++netlists;
    } else {
      EXPECT_FALSE(first.error().text().empty());
    }
    if (i % 8 == 0) {
      const auto again = synthesize(request);
      ASSERT_EQ(again.has_value(), first.has_value());
      if (first) {
        EXPECT_EQ(synth_result_compact_json(*again), synth_result_compact_json(*first));
      } else {
        EXPECT_EQ(again.error().text(), first.error().text());
      }
    }
    if (HasFailure()) break;   // the iteration number reproduces the input
  }
  // Mutations keep some designs valid, so the lowering is exercised too.
  EXPECT_GT(netlists, kIterations / 100);
}

}  // namespace
}  // namespace quor_rtl_engine::synth
