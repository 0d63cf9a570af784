#include <gtest/gtest.h>

#include "rtl_compiler/sem/const_eval.hpp"
#include "rtl_compiler/tests/sem_support.hpp"

namespace {

using namespace quor_rtl_compiler::sem;
using sem_support::build;

std::string case_labels(int n) {
  std::string out = "case (s) ";
  for (int i = 0; i < n; ++i) out += "8'd" + std::to_string(i) + ": r = " + std::to_string(i) + "; ";
  return out + "endcase";
}

TEST(SemConstFunctions, FoldedAndRefusedCalls) {
  const auto u = build(
      "module m;\n"
      "  logic glob;\n"
      "  function int inc(input int a); return a + 1; endfunction\n"
      "  function int outp(input int a, output int b); return a; endfunction\n"
      "  function int named(input int a); named = a * 2; endfunction\n"
      "  function int nothing(input int a); endfunction\n"
      "  function int fact(input int n); if (n <= 1) return 1; else return n * fact(n - 1); endfunction\n"
      "  function int loopy(input int a); if (a) return 1; for (int i = 0; i < 2; i++) ; return 2; endfunction\n"
      "  function int early(input int a); return 5; for (int i = 0; i < 2; i++) ; endfunction\n"
      "  function int elsebad(input int a); if (a) return 1; else return glob; endfunction\n"
      "  function int sel(input logic [1:0] s); case (s) 2'd0: return 10; 2'd1: return 11; 2'd2: return 12;"
      " 2'd3: return 13; endcase endfunction\n"
      "  function int uniq(input logic [1:0] s); unique case (s) 2'd0: return 1; endcase endfunction\n"
      "  function int decl(input logic [1:0] s); case (s) 0: return 1; default: return 2; endcase endfunction\n"
      "  function int narrow(input logic [3:0] s); case (s) 8'd1: return 1; default: return 2; endcase endfunction\n"
      "  function int twice(input logic [1:0] s); case (s) 2'd1: return 1; 2'd1: return 2; default: return 3; endcase"
      " endfunction\n"
      "  function int same(input logic [1:0] s); case (s) 2'd3: return 1; 2'd3: return 2; default: return 3; endcase"
      " endfunction\n"
      "  function int fit4(input logic [3:0] a); return a; endfunction\n"
      "  function int unread(input int a); int tmp; return tmp; endfunction\n"
      "  function int withlocal(input int a); int t = a + 1; t = t * 2; return t; endfunction\n"
      "  function int l256(input logic [7:0] s); int r; " + case_labels(256) + " return r; endfunction\n"
      "  function int l257(input logic [7:0] s); int r; " + case_labels(257) + " return r; endfunction\n"
      "  assign y0 = inc(3);\n  assign y1 = inc(glob);\n  assign y2 = outp(1, 2);\n  assign y3 = named(4);\n"
      "  assign y4 = nothing(1);\n  assign y5 = fact(4);\n  assign y6 = loopy(1);\n  assign y7 = early(1);\n"
      "  assign y8 = elsebad(1);\n  assign y9 = sel(2'd2);\n  assign z0 = uniq(2'd0);\n  assign z1 = decl(2'd0);\n"
      "  assign z2 = narrow(4'd1);\n  assign z3 = twice(2'd1);\n  assign z4 = same(2'd1);\n  assign z5 = fit4(20);\n"
      "  assign z6 = unread(1);\n  assign z7 = withlocal(2);\n  assign z8 = l256(8'd200);\n  assign z9 = l257(8'd200);\n"
      "  assign w0 = inc(.a(6));\n  assign w1 = inc(1, 2);\n"
      "endmodule\n");
  ASSERT_EQ(u.p->diags(), "");
  struct Case {
    const char* call;
    std::optional<i128> value;
  };
  const std::vector<Case> cases = {
      {"inc(3)", 4},           {"inc(glob)", std::nullopt},  {"outp(1, 2)", std::nullopt},
      {"named(4)", 8},         {"nothing(1)", std::nullopt}, {"fact(4)", std::nullopt},
      {"loopy(1)", std::nullopt}, {"early(1)", 5},           {"elsebad(1)", std::nullopt},
      {"sel(2'd2)", 12},       {"uniq(2'd0)", std::nullopt}, {"decl(2'd0)", std::nullopt},
      {"narrow(4'd1)", std::nullopt}, {"twice(2'd1)", std::nullopt}, {"same(2'd1)", 3},
      {"fit4(20)", 4},         {"unread(1)", std::nullopt},  {"withlocal(2)", 6},
      {"l256(8'd200)", 200},   {"l257(8'd200)", std::nullopt},
      {"inc(.a(6))", 7},       {"inc(1, 2)", std::nullopt},
  };
  const SemView v = u.view();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    auto r = const_eval::eval(v, u.expr(c.call), 0);
    ASSERT_EQ(r.has_value(), c.value.has_value());
    if (r) {
      EXPECT_TRUE(r->value == *c.value) << static_cast<long long>(r->value);
    }
  }
}

TEST(SemConstFunctions, ParameterWidthsFromFunctions) {
  const auto u = build(
      "module m;\n"
      "  function int log2c(input int v); int r = 0; if (v > 1) r = 1; if (v > 2) r = 2; if (v > 4) r = 3;"
      " return r; endfunction\n"
      "  localparam D = 5;\n  logic [log2c(D)-1:0] idx;\nendmodule\n");
  EXPECT_EQ(u.sym("idx").ty.width().get(), 3u);
}

TEST(SemConstFunctions, InsideAClassNeverFolds) {
  const auto u = build(
      "class C; function int f(input int a); return a; endfunction\n"
      "  function int g(); return f(1); endfunction endclass\n");
  EXPECT_FALSE(const_eval::eval(u.view(), u.expr("f(1)"), 0));
}

}  // namespace
