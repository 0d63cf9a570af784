#include <gtest/gtest.h>

#include "rtl_compiler/sem/signif.hpp"
#include "rtl_compiler/tests/sem_support.hpp"

namespace {

using namespace quor_rtl_compiler::sem;
using sem_support::build;

TEST(SemSignificantBits, CountsOfTheCases) {
  const auto u = build(
      "module m (input logic [3:0] a4, input logic [5:0] b6, input logic [2:0] x3, input logic x1);\n"
      "  parameter logic [1:0] SMALL = 7;\n"
      "  parameter N = 100;\n"
      "  int i;\n"
      "  logic [7:0] v8;\n"
      "  assign y0 = 5;\n"
      "  assign y1 = 0;\n"
      "  assign y2 = -1;\n"
      "  assign y3 = SMALL;\n"
      "  assign y4 = a4 + b6;\n"
      "  assign y5 = a4 * b6;\n"
      "  assign y6 = {4'b0000, x3};\n"
      "  assign y7 = {x3, 4'b0000};\n"
      "  assign y8 = {8'h00, 8'h00};\n"
      "  assign y9 = {4{1'b0}};\n"
      "  assign z0 = {4{x1}};\n"
      "  assign z1 = x3 >> 2;\n"
      "  assign z2 = x3 << 2;\n"
      "  assign z3 = i;\n"
      "  assign z4 = v8;\n"
      "  assign z5 = $clog2(N);\n"
      "  assign z6 = $clog2(i);\n"
      "  assign z7 = a4 < b6;\n"
      "  assign z8 = $signed(x3);\n"
      "  assign z9 = 8'(x3);\n"
      "  assign w0 = x1 ? a4 : x3;\n"
      "  assign w1 = !v8;\n"
      "  assign w2 = a4 inside {1};\n"
      "endmodule\n");
  ASSERT_EQ(u.p->diags(), "");
  struct Case {
    const char* expr;
    std::optional<std::uint32_t> count;
  };
  const std::vector<Case> cases = {
      {"5", 3},
      {"0", 0},
      {"-1", 1},
      {"SMALL", 2},
      {"a4 + b6", 6},
      {"a4 * b6", 6},
      {"{4'b0000, x3}", 3},
      {"{x3, 4'b0000}", 7},
      {"{8'h00, 8'h00}", 0},
      {"{4{1'b0}}", 0},
      {"{4{x1}}", 4},
      {"x3 >> 2", 3},
      {"x3 << 2", 3},
      {"i", std::nullopt},
      {"v8", 8},
      {"$clog2(N)", 3},
      {"$clog2(i)", std::nullopt},
      {"a4 < b6", 1},
      {"$signed(x3)", 3},
      {"8'(x3)", 3},
      {"x1 ? a4 : x3", 4},
      {"!v8", 1},
      {"a4 inside {1}", std::nullopt},
  };
  const SemView v = u.view();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(signif::signif(v, u.expr(c.expr), 0), c.count);
  }
}

}  // namespace
