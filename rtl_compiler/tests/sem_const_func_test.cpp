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

namespace {

std::string nested_blocks(int n, const std::string& inner) {
  std::string out = inner;
  for (int i = 0; i < n; ++i) out = "begin " + out + " end";
  return out;
}

TEST(SemConstFunctions, CallsBetweenFunctionsStatementsAndLimits) {
  const auto u = build(
      "module m;\n"
      "  int modvar;\n"
      "  localparam int K = 3;\n"
      "  typedef struct packed { logic [3:0] w; } s_t;\n"
      "  parameter s_t SP = '{w: 5};\n"
      "  function int io(input int a, inout int b); return a; endfunction\n"
      "  function int rf(input int a, ref int b); return a; endfunction\n"
      "  function int twice(input int a); int t; t = a; t = t + a; return t; endfunction\n"
      "  function int outer(input int a); int x = a + 1; if (x > 2) return twice(x); return 0; endfunction\n"
      "  function int ping(input int a); if (a > 0) return pong(a - 1); return 0; endfunction\n"
      "  function int pong(input int a); if (a > 0) return ping(a - 1); return 1; endfunction\n"
      "  function int loopcallee(input int a); for (int i = 0; i < 2; i++) ; return a; endfunction\n"
      "  function int callsloop(input int a); if (a) return loopcallee(a); return 0; endfunction\n"
      "  function int cz(input logic [1:0] s); casez (s) 2'b00: return 1; default: return 2; endcase endfunction\n"
      "  function int onlydef(input logic [1:0] s); case (s) default: return 2; endcase endfunction\n"
      "  function int nba(input int a); int t; t <= a; return a; endfunction\n"
      "  function int compound(input int a); int t = 1; t += a; return t; endfunction\n"
      "  function int setmod(input int a); modvar = a; return a; endfunction\n"
      "  function int useparam(input int a); localparam int L = 4; return a * K + L + SP.w; endfunction\n"
      "  function int bitsof(input logic [5:0] a); return $bits(a) + $clog2(a); endfunction\n"
      "  function logic [3:0] narrow(input int a); return a; endfunction\n"
      "  function int deep31(input int a); " + nested_blocks(30, "return a;") + " endfunction\n"
      "  function int deep32(input int a); " + nested_blocks(31, "return a;") + " endfunction\n"
      "  function int uif(input int a); unique if (a) return 1; else return 2; endfunction\n"
      "  function int nested_if(input int a); if (a == 1) return 10; else if (a == 2) return 20; else return 30;"
      " endfunction\n"
      "  task tk(input int a); endtask\n"
      "  assign y0 = io(1, 2);\n  assign y1 = rf(1, 2);\n  assign y2 = outer(4);\n  assign y3 = outer(1);\n"
      "  assign y4 = ping(3);\n  assign y5 = callsloop(1);\n  assign y6 = cz(2'b00);\n  assign y7 = onlydef(2'd1);\n"
      "  assign y8 = nba(1);\n  assign y9 = compound(1);\n  assign z0 = setmod(1);\n  assign z1 = useparam(2);\n"
      "  assign z2 = bitsof(6'd9);\n  assign z3 = narrow(33);\n  assign z4 = deep31(7);\n  assign z5 = deep32(7);\n"
      "  assign z6 = uif(1);\n  assign z7 = nested_if(2);\n  assign z8 = nested_if(5);\n  assign z9 = tk(1);\n"
      "  assign w0 = twice(twice(3));\n"
      "endmodule\n");
  ASSERT_EQ(u.p->diags(), "");
  struct Case {
    const char* call;
    std::optional<i128> value;
  };
  const std::vector<Case> cases = {
      {"io(1, 2)", std::nullopt},         // inout formal
      {"rf(1, 2)", std::nullopt},         // ref formal
      {"outer(4)", 10},                   // a local passed on to another function
      {"outer(1)", 0},
      {"ping(3)", std::nullopt},          // recursion through another function
      {"callsloop(1)", std::nullopt},     // the preflight looks into callees
      {"cz(2'b00)", std::nullopt},        // casez is not a plain case
      {"onlydef(2'd1)", std::nullopt},    // a case needs a label
      {"nba(1)", std::nullopt},
      {"compound(1)", std::nullopt},
      {"setmod(1)", std::nullopt},        // assignment outside the function
      {"useparam(2)", 15},                // 2 * 3 + 4 + 5
      {"bitsof(6'd9)", 10},               // 6 + 4
      {"narrow(33)", 1},                  // fitted to the 4-bit return type
      {"deep31(7)", 7},
      {"deep32(7)", std::nullopt},        // statement nesting counts against the depth
      {"uif(1)", std::nullopt},
      {"nested_if(2)", 20},
      {"nested_if(5)", 30},
      {"tk(1)", std::nullopt},            // a task never folds
      {"twice(twice(3))", 12},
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

}  // namespace
