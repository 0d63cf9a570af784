// Design construction and the width pass, observed through the synthesis
// entry: each case is one small module and the exact message it must give.
#include <gtest/gtest.h>

#include <string>

#include "rtl_engine/synth/pipeline.hpp"

namespace quor_rtl_engine::synth {
namespace {

std::string run(const std::string& body, const std::string& ports) {
  std::string source = "module t(" + ports + ");\n" + body + "\nendmodule\n";
  auto r = synthesize({"t", {{"d.sv", source}}});
  return r ? std::string("ok") : r.error().text();
}

struct Case {
  const char* name;
  const char* ports;
  const char* body;
  std::string want;
};

const std::string kSem = "synthesis semantic error in `t`: ";

TEST(LowerDesignChecks, DeclarationTargetAndDriveErrors) {
  const std::string uns = "d.sv:";
  const Case cases[] = {
      {"localparam target", "input a, output y", "localparam logic L = 1'b0; assign L = a; assign y = a;",
       kSem + "localparam `L` cannot be driven"},
      {"undeclared target", "input a, output y", "assign z = a; assign y = a;", kSem + "assignment target `z` is undeclared"},
      {"input target", "input a, output y", "assign a = 1'b0; assign y = a;", kSem + "input `a` cannot be driven"},
      {"bit outside", "input a, output [7:0] y", "assign y[8] = a; assign y = 8'd0;", kSem + "bit 8 is outside `y` width 8"},
      {"range below", "input [1:0] a, output [7:0] y", "assign y[3:5] = 3'd0; assign y = 8'd0;",
       kSem + "assignment part-select msb 3 is below lsb 5 for `y`"},
      {"indexed outside", "input a, output [7:0] y", "assign y[6 +: 4] = 4'd0;",
       kSem + "indexed assignment part-select [6 +: 4] is outside `y` width 8"},
      {"indexed beyond bounds", "input a, output [7:0] y", "assign y[2 -: 4] = 4'd0;",
       kSem + "indexed assignment part-select [2 -: 4] exceeds native bounds"},
      {"width mismatch", "input [3:0] a, output [7:0] y", "assign y = a;",
       kSem + "assignment to `y` has width 8, expression has width 4"},
      {"unsigned cast extends", "input [3:0] a, output [7:0] y", "assign y = $unsigned(a);", "ok"},
      {"two drivers", "input a, output [7:0] y", "assign y[3] = a; assign y[3] = a; assign y = 8'd0;",
       kSem + "multiple drivers for `y[3]`"},
      {"halves drive the whole", "input [3:0] a, output [7:0] y", "assign y[7:4] = a; assign y[3:0] = ~a;", "ok"},
      {"output bit without driver", "input [3:0] a, output [7:0] y", "assign y[3:0] = a;",
       kSem + "output `y[4]` has no driver"},
      {"two-bit clock", "input [1:0] c, input d, output logic q", "always_ff @(posedge c) q <= d;",
       "d.sv:2:1: unsupported synthesis construct: always_ff clock `c` must be a scalar top input"},
      {"wide async register", "input c, input r, input [3:0] d, output logic [3:0] q",
       "always_ff @(posedge c or posedge r) if (r) q <= 1'b0; else q <= d;",
       "d.sv:2:1: unsupported synthesis construct: asynchronous-reset always_ff requires a scalar full target or one "
       "constant bit-select"},
      {"cycle", "input a, output y", "wire p; wire q; assign p = q; assign q = p; assign y = p;",
       kSem + "combinational cycle detected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.body, c.ports), c.want);
  }
}

TEST(LowerDesignChecks, ExpressionWidthErrors) {
  const Case cases[] = {
      {"bit outside signal", "input [3:0] x, output y", "assign y = x[4];", kSem + "bit 4 is outside `x` width 4"},
      {"constant bit outside", "input x, output y", "localparam logic [3:0] P = 4'b0100; assign y = P[4];",
       kSem + "bit 4 is outside localparam `P` width 4"},
      {"part-select outside", "input [7:0] x, output [4:0] y", "assign y = x[8:4];",
       kSem + "part-select [8:4] is outside `x` width 8"},
      {"ascending indexed outside", "input [7:0] x, output [1:0] y", "assign y = x[7 +: 2];",
       kSem + "indexed part-select [7 +: 2] is outside `x` width 8"},
      {"descending indexed outside", "input [7:0] x, output [2:0] y", "assign y = x[1 -: 3];",
       kSem + "indexed part-select [1 -: 3] is outside `x` width 8"},
      {"wide addition", "input [64:0] a, input [64:0] b, output [64:0] y", "assign y = a + b;",
       kSem + "arithmetic operands must have equal widths in 1..=64, got 65 and 65"},
      {"equality widths", "input [3:0] a, input [4:0] b, output y", "assign y = a == b;",
       kSem + "equality operands must have equal widths, got 4 and 5"},
      {"parameter shift amount", "input [7:0] a, output [7:0] y", "localparam logic [2:0] W = 3'd1; assign y = a << W;",
       kSem + "shift amount must not reference a localparam or header parameter"},
      {"literal-only multiplication", "input a, output [3:0] y", "assign y = 4'd3 * 4'd5;",
       kSem + "multiplication requires two runtime-dependent operands or one exact directly sized literal and one "
              "runtime-dependent operand"},
      {"branch widths", "input [2:0] c, input [3:0] a, input [4:0] b, output [4:0] y", "assign y = c ? a : b;",
       kSem + "mux branch width mismatch: 4 versus 5"},
      {"run-time division widths", "input [15:0] a, input [7:0] b, output [15:0] y", "assign y = a / b;",
       kSem + "dynamic division/remainder operands must have equal widths in 1..=64, got 16 and 8"},
      {"wide planned multiplication", "input [7:0] a, input [7:0] b, output [64:0] y", "assign y = a * b;",
       "synthesis resource limit exceeded for dynamic arithmetic width in t: observed 65, maximum 64"},
      {"wide array multiplication", "input [64:0] a, input [64:0] b, output [64:0] y", "assign y = a * b;",
       "synthesis resource limit exceeded for dynamic arithmetic width in t: observed 65, maximum 64"},
      {"wide literal multiplication", "input [65535:0] a, output [65535:0] y", "assign y = (a * 65536'h3) ^ a;",
       "synthesis resource limit exceeded for dynamic arithmetic width in t: observed 65536, maximum 64"},
      {"widest array multiplication", "input [63:0] a, input [63:0] b, output [63:0] y", "assign y = a * b;", "ok"},
      {"zero bare divisor", "input [3:0] a, output [3:0] y", "localparam logic [3:0] P = 4'd0; assign y = a / P;",
       kSem + "division bare constant divisor `P` must resolve to a nonzero value"},
      {"bare divisor", "input [3:0] a, output [3:0] y", "localparam logic [3:0] P = 4'd3; assign y = a % P;", "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.body, c.ports), c.want);
  }
}

TEST(LowerDesignChecks, RunTimeArithmeticBudget) {
  auto divisions = [](int count) {
    std::string ports = "input [63:0] a, input [63:0] b";
    std::string body;
    for (int i = 0; i < count; ++i) {
      ports += ", output [63:0] q" + std::to_string(i);
      body += "assign q" + std::to_string(i) + " = a / b;\n";
    }
    return run(body, ports);
  };
  EXPECT_EQ(divisions(14), "ok");
  EXPECT_EQ(divisions(15),
            "synthesis resource limit exceeded for dynamic arithmetic gate work in t: observed 1059840, maximum 1048576");
}

}  // namespace
}  // namespace quor_rtl_engine::synth
