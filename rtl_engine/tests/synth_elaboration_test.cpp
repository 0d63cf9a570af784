#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_engine/synth/front_half.hpp"
#include "rtl_engine/synth/generate_expand.hpp"
#include "rtl_engine/synth/hierarchy.hpp"
#include "synth_test_util.hpp"

namespace quor_rtl_engine::synth {
namespace {

using testing::assignments_text;
using testing::constants_text;
using testing::signals_text;

struct Flat {
  ModuleAst module;
  std::string error;
};

Flat flatten(const std::vector<SvSource>& sources, const std::string& top) {
  auto r = run_front_half({top, sources});
  if (!r) return {{}, r.error().text()};
  return {std::move(r->flattened), ""};
}

Flat flatten(const std::string& text, const std::string& top = "t") { return flatten({{"d.sv", text}}, top); }

std::string error_of(const std::string& text, const std::string& top = "t") { return flatten(text, top).error; }

TEST(SynthGenerateExpansion, ModuleWithoutGeneratesIsUnchanged) {
  auto f = flatten("module t(input a, output y); assign y = a; endmodule");
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(signals_text(f.module), "a:1 y:1");
  EXPECT_EQ(assignments_text(f.module), "y = a");
}

TEST(SynthGenerateExpansion, IfCaseAndForBlocks) {
  auto f = flatten(
      "module t #(parameter logic [1:0] M = 2'd2) (input [3:0] x, output logic [3:0] y, output z, output k);\n"
      "  generate\n"
      "    if (M == 2'd2) begin wire w; assign w = x[0]; end else begin wire v; end\n"
      "    if (M != 2'd2) begin end else begin wire u; assign z = x[1]; end\n"
      "    for (genvar i = 3'd0; i < 3'd4; i = i + 3'd1) begin : g\n"
      "      logic w; localparam logic [2:0] J = i + 3'd1;\n"
      "      assign w = x[i]; assign y[i] = w;\n"
      "    end\n"
      "    case (M) 2'd0, 2'd1: begin assign k = 1'b0; end default: begin : d assign k = x[3]; end endcase\n"
      "  endgenerate\n"
      "endmodule");
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(signals_text(f.module),
            "x:4 y:4 z:1 k:1 genblk1.w:1 genblk2.u:1 g[0].w:1 g[1].w:1 g[2].w:1 g[3].w:1");
  EXPECT_EQ(assignments_text(f.module),
            "genblk1.w = x[0]; z = x[1]; g[0].w = x[0]; y[0] = g[0].w; g[1].w = x[1]; y[1] = g[1].w; "
            "g[2].w = x[2]; y[2] = g[2].w; g[3].w = x[3]; y[3] = g[3].w; k = x[3]");
  EXPECT_EQ(constants_text(f.module.localparams),
            "g[0].J = Add('000,'001); g[1].J = Add('001,'001); g[2].J = Add('010,'001); g[3].J = Add('011,'001)");
  EXPECT_TRUE(f.module.generates.empty());
}

TEST(SynthGenerateExpansion, BlockLocalparamsFeedLaterConditions) {
  auto f = flatten(
      "module t(output logic [1:0] y);\n"
      "  generate if (1'b1) begin : a localparam bit [1:0] N = 2'd2;\n"
      "    for (genvar i = 2'd0; i < N; i = i + 2'd1) begin : b assign y[i] = 1'b1; end\n"
      "  end endgenerate\n"
      "endmodule");
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(assignments_text(f.module), "y[0] = '1; y[1] = '1");
  EXPECT_EQ(constants_text(f.module.localparams), "a.N = '10");
}

TEST(SynthGenerateExpansion, RegistersInLoops) {
  auto f = flatten(
      "module t(input clk, input [1:0] d, output logic [1:0] q);\n"
      "  generate for (genvar i = 1'd0; i < 1'd1; i = i + 1'd1) begin : g\n"
      "    always_ff @(posedge clk) q[i] <= d[i];\n"
      "  end endgenerate\n"
      "  always_ff @(posedge clk) q[1] <= d[1];\n"
      "endmodule");
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(assignments_text(f.module), "q[1] = d[1]; q[0] = d[0]");
  ASSERT_EQ(f.module.assignments.size(), 2u);
  EXPECT_EQ(std::get<DriveRegister>(f.module.assignments[1].drive).clock, "clk");
  EXPECT_EQ(error_of("module t(input [1:0] c, output logic [1:0] q); generate for (genvar i = 1'd0; i < 1'd1; "
                     "i = i + 1'd1) begin always_ff @(posedge i) q[0] <= c[0]; end endgenerate endmodule"),
            "d.sv:1:109: unsupported synthesis construct: generate-for genvars cannot be always_ff clocks");
}

TEST(SynthGenerateExpansion, Errors) {
  struct Case {
    const char* name;
    std::string body;
    std::string error;
  };
  const std::string e = "d.sv:1:";
  const std::string head = "module t(input [3:0] x, output logic [3:0] y, output z); generate ";
  const std::string tail = " endgenerate endmodule";
  const std::vector<Case> cases = {
      {"if width", "if (2'd1) begin end",
       "d.sv:1:67: synthesis elaboration error: generate-if condition must have width 1, got 2"},
      {"case label width", "case (2'd1) 3'd1: begin end default: begin end endcase",
       "d.sv:1:79: synthesis elaboration error: generate-case item width 3 does not match selector width 2"},
      {"ambiguous", "case (2'd1) 2'd1: begin end 2'd1: begin end endcase",
       "d.sv:1:95: synthesis elaboration error: generate-case selector ambiguously matches more than one arm"},
      {"two defaults", "case (2'd1) 2'd1: begin end default: begin end default: begin end endcase",
       "d.sv:1:114: synthesis elaboration error: generate-case has more than one default arm"},
      {"no arm", "case (2'd1) 2'd0: begin end endcase",
       "d.sv:1:67: synthesis elaboration error: generate-case selector has no matching arm and no default"},
      {"overflowing step", "for (genvar i = 2'd0; i <= 2'd3; i = i + 2'd1) begin end",
       "d.sv:1:67: synthesis elaboration error: generate-for step evaluation failed: synthesis semantic error in "
       "`generate`: generate constant `generate-for step` unsigned constant addition overflows width 2"},
      {"repeating", "for (genvar i = 2'd0; i < 2'd3; i = i) begin end",
       "d.sv:1:67: synthesis elaboration error: generate-for genvar `i` is non-terminating because its value repeats"},
      {"step width", "for (genvar i = 2'd0; i < 2'd3; i = 3'd1) begin end",
       "d.sv:1:67: synthesis elaboration error: generate-for step width 3 does not match genvar width 2"},
      {"condition width", "for (genvar i = 2'd0; i; i = i + 2'd1) begin end",
       "d.sv:1:67: synthesis elaboration error: generate-for condition must have width 1, got 2"},
      {"shadow", "for (genvar i = 2'd0; i < 2'd1; i = i + 2'd1) begin for (genvar i = 2'd0; i < 2'd1; i = i + 2'd1) begin end end",
       "d.sv:1:119: synthesis elaboration error: generate-for genvar `i` ambiguously shadows a constant"},
      {"duplicate scopes", "if (1'b1) begin : g end if (1'b1) begin : g end",
       "d.sv:1:101: synthesis elaboration error: duplicate generated name `g` conflicts with existing generate scope"},
      {"scope versus signal", "if (1'b1) begin : x end",
       "d.sv:1:77: synthesis elaboration error: duplicate generated name `x` conflicts with existing signal"},
      {"twice declared", "if (1'b1) begin wire w; wire w; end",
       "d.sv:1:77: synthesis elaboration error: generate block `genblk1` declares `w` more than once"},
      {"shadows genvar", "for (genvar i = 2'd0; i < 2'd1; i = i + 2'd1) begin wire i; end",
       "d.sv:1:113: synthesis elaboration error: generate block `genblk1[0]` declaration `i` shadows a genvar"},
      {"runtime genvar", "for (genvar i = 2'd0; i < 2'd1; i = i + 2'd1) begin assign z = i[0]; end",
       "d.sv:1:119: unsupported synthesis construct: generate-for genvar `i` cannot be used as runtime signal wiring"},
      {"genvar target", "for (genvar i = 1'd0; i < 1'd1; i = i + 1'd1) begin assign i = x[0]; end",
       "d.sv:1:119: synthesis elaboration error: a genvar cannot be an assignment target"},
      {"unbound index", "if (1'b1) begin assign y[j] = x[0]; end",
       "d.sv:1:83: unsupported synthesis construct: assignment bit index `j` must be the current generate-for genvar"},
      {"alias index", "if (1'b1) begin wire j; assign y[j] = x[0]; end",
       "d.sv:1:91: unsupported synthesis construct: generated assignment bit index `genblk1.j` must be the current "
       "generate-for genvar"},
      {"localparam signal", "if (1'b1) begin : b wire w; localparam bit L = w; end",
       "d.sv:1:77: synthesis elaboration error: generate block `b` localparam evaluation failed: synthesis semantic "
       "error in `t`: localparam `b.L` initializer references signal `b.w`; only parameter and localparam references "
       "are supported"},
      {"registered controls", "if (1'b1) begin always_ff @(posedge x) if (z) y <= x; end",
       "d.sv:1:83: unsupported synthesis construct: generate block `genblk1` supports only reset-free always_ff "
       "assignments"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of(head + c.body + tail), c.error);
  }
}

TEST(SynthGenerateExpansion, BudgetsAcrossLoops) {
  std::string loops;
  for (int k = 0; k < 17; ++k) {
    loops += "for (genvar i = 9'd0; i < 9'd256; i = i + 9'd1) begin : l" + std::to_string(k) + " end ";
  }
  std::string text = "module t(); generate " + loops + "endgenerate endmodule";
  auto f = flatten(text);
  ASSERT_NE(f.error, "");
  EXPECT_EQ(f.error.rfind(
                "synthesis resource limit exceeded for generate iteration count in generate-for `i` at `d.sv:1:1036`", 0),
            0u);
  EXPECT_NE(f.error.find("observed 4097, maximum 4096"), std::string::npos);
  GenerateExpansionBudget budget;
  budget.selected_token_work = kMaxGenerateWork - 1;
  GenerateBlock block;
  block.token_span = 1;
  block.location = {"b.sv", 2, 3};
  EXPECT_TRUE(budget.admit_selected_block(block));
  auto over = budget.admit_selected_block(block);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text(),
            "synthesis resource limit exceeded for selected generate token work in selected generate block at "
            "`b.sv:2:3`: observed 4194305, maximum 4194304");
  EXPECT_EQ(budget.selected_token_work, kMaxGenerateWork);
  auto copy = budget.admit_binding_copy(kMaxGenerateWork + 1, block.location, "generate-for inherited bindings");
  EXPECT_EQ(copy.error().text(),
            "synthesis resource limit exceeded for generate binding-copy work in generate-for inherited bindings at "
            "`b.sv:2:3`: observed 4194305, maximum 4194304");
}

const char* kLeaf = "module l(input a, output y); assign y = ~a; endmodule\n";

TEST(SynthHierarchy, FlattensDepthFirstInSourceOrder) {
  auto f = flatten(std::string(kLeaf) +
                   "module m(input i, output o); wire w; l k (.a(i), .y(w)); assign o = w; endmodule\n"
                   "module t(input p, output q, output r); m u1 (.i(p), .o(q)); m u2 (.o(r), .i(q)); endmodule");
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(signals_text(f.module), "p:1 q:1 r:1 u1.i:1 u1.o:1 u1.w:1 u1.k.a:1 u1.k.y:1 u2.i:1 u2.o:1 u2.w:1 "
                                    "u2.k.a:1 u2.k.y:1");
  EXPECT_EQ(assignments_text(f.module),
            "u1.i = p; u1.o = u1.w; q = u1.o; u1.k.a = u1.i; u1.k.y = Not(u1.k.a); u1.w = u1.k.y; "
            "u2.i = q; u2.o = u2.w; r = u2.o; u2.k.a = u2.i; u2.k.y = Not(u2.k.a); u2.w = u2.k.y");
  EXPECT_TRUE(f.module.instances.empty());
}

TEST(SynthHierarchy, ParametersOverridesAndSpecialisation) {
  const std::string child =
      "module c #(parameter logic [3:0] W = 4'd2, parameter bit F = 1'b0) (input [W-1:0] a, output [W-1:0] y);\n"
      "  localparam logic [3:0] V = W + 4'd1;\n"
      "  generate if (F) begin assign y = ~a; end else begin assign y = a; end endgenerate\n"
      "endmodule\n";
  auto f = flatten(child + "module t #(parameter logic [3:0] Q = 4'd3) (input [2:0] x, output [2:0] z, input [3:0] x4, "
                           "output [3:0] z4);\n"
                           "  c #(.W(Q), .F(1'b1)) u (.a(x), .y(z));\n"
                           "  c #(.W(4'd4)) v (.a(x4), .y(z4));\n"
                           "endmodule");
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(signals_text(f.module), "x:3 z:3 x4:4 z4:4 u.a:3 u.y:3 v.a:4 v.y:4");
  EXPECT_EQ(constants_text(f.module.parameters), "Q = '0011; u.W = Q; u.F = '1");
  EXPECT_EQ(constants_text(f.module.localparams), "u.V = Add(u.W,'0001); v.W = '0100; v.F = '0; v.V = Add(v.W,'0001)");
  EXPECT_EQ(assignments_text(f.module), "u.a = x; u.y = Not(u.a); z = u.y; v.a = x4; v.y = v.a; z4 = v.y");
}

TEST(SynthHierarchy, InstancesInsideGenerateLoops) {
  auto f = flatten(
      "module c #(parameter bit [1:0] W = 2'd0) (input a, output y); assign y = a; endmodule\n"
      "module t(input a, output [1:0] y, output [1:0] z);\n"
      "  generate for (genvar i = 2'd0; i < 2'd2; i = i + 2'd1) begin : g\n"
      "    localparam bit [1:0] P = i;\n"
      "    c #(.W(i)) u (.a(a), .y(y[i]));\n"
      "    c #(.W(P)) v (.a(a), .y(z[i]));\n"
      "  end endgenerate\n"
      "endmodule");
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(constants_text(f.module.localparams),
            "g[0].P = '00; g[1].P = '01; g[0].u.W = '00; g[0].v.W = g[0].P; g[1].u.W = '01; g[1].v.W = g[1].P");
  EXPECT_EQ(assignments_text(f.module),
            "g[0].u.a = a; g[0].u.y = g[0].u.a; y[0] = g[0].u.y; g[0].v.a = a; g[0].v.y = g[0].v.a; z[0] = g[0].v.y; "
            "g[1].u.a = a; g[1].u.y = g[1].u.a; y[1] = g[1].u.y; g[1].v.a = a; g[1].v.y = g[1].v.a; z[1] = g[1].v.y");
  EXPECT_EQ(error_of("module c(input a, output y); assign y = a; endmodule\n"
                     "module t(input [1:0] a, output [1:0] y); generate for (genvar i = 2'd0; i < 2'd2; i = i + 2'd1) "
                     "begin c u (.a(a[i] + i[0]), .y(y[i])); end endgenerate endmodule"),
            "d.sv:2:109: unsupported synthesis construct: generate-for genvar `i` cannot be used as runtime port wiring");
}

TEST(SynthHierarchy, OutputConnectionsAndDrivers) {
  const std::string partial = "module p(input a, output [1:0] y); assign y[1] = a; endmodule\n";
  EXPECT_EQ(error_of(partial + "module t(input a, output [1:0] q); p u (.a(a), .y(q)); endmodule"),
            "d.sv:2:36: synthesis elaboration error: instance `u` output port `y` bit 0 has no driver after recursive "
            "flattening");
  auto bit = flatten(std::string(kLeaf) + "module t(input a, output [3:0] q); l u (.a(a), .y(q[2])); "
                                          "assign q[1:0] = 2'b00; assign q[3] = a; endmodule");
  ASSERT_EQ(bit.error, "");
  EXPECT_EQ(assignments_text(bit.module), "q[1:0] = '00; q[3] = a; u.a = a; u.y = Not(u.a); q[2] = u.y");
  struct Case {
    const char* connection;
    std::string error;
  };
  const std::vector<Case> cases = {
      {".y(q[1:0])", "d.sv:2:49: synthesis elaboration error: output port `y` requires a full-signal or constant-bit target"},
      {".y({q[0], q[1]})", "d.sv:2:49: synthesis elaboration error: output port `y` requires a full-signal or constant-bit target"},
      {".y(a)", "d.sv:2:49: synthesis elaboration error: instance `u` output port `y` cannot drive parent input `a`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.connection);
    EXPECT_EQ(error_of(std::string(kLeaf) + "module t(input a, output [3:0] q); l u (.a(a), " + c.connection +
                       "); endmodule"),
              c.error);
  }
}

TEST(SynthHierarchy, InstanceErrors) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const std::string e = "synthesis elaboration error: ";
  const std::string pm = "module p #(parameter bit P = 1'b0) (input a, output y); localparam bit L = 1'b1; "
                         "assign y = a; endmodule\n";
  const std::vector<Case> cases = {
      {"not found", "module t(); x u (); endmodule", "d.sv:1:13: " + e + "instance `u` module `x` was not found"},
      {"twice defined", "module x(); endmodule module x(); endmodule module t(); x u (); endmodule",
       "d.sv:1:57: " + e + "instance module `x` is defined more than once"},
      {"duplicate instance", std::string(kLeaf) + "module t(input a, output y, output z); l u (.a(a), .y(y)); "
                                                  "l u (.a(a), .y(z)); endmodule",
       "d.sv:2:60: " + e + "duplicate instance name `u`"},
      {"cycle", "module m(); t k (); endmodule module t(); m u1 (); endmodule",
       "d.sv:1:13: " + e + "instance `u1.k` forms hierarchy cycle: t -> m -> t"},
      {"unknown port", std::string(kLeaf) + "module t(input a, output y); l u (.a(a), .y(y), .b(a)); endmodule",
       "d.sv:2:50: " + e + "instance `u` connects unknown port `b` of module `l`"},
      {"port twice", std::string(kLeaf) + "module t(input a, output y); l u (.a(a), .y(y), .a(a)); endmodule",
       "d.sv:2:50: " + e + "instance `u` connects port `a` more than once"},
      {"missing port", std::string(kLeaf) + "module t(input a, output y); l u (.a(a)); assign y = a; endmodule",
       "d.sv:2:30: " + e + "instance `u` is missing explicit connection for port `y`"},
      {"localparam override", pm + "module t(input a, output y); p #(.L(1'b0)) u (.a(a), .y(y)); endmodule",
       "d.sv:2:35: " + e + "localparam `L` of module `p` cannot be overridden by instance `u`"},
      {"unknown override", pm + "module t(input a, output y); p #(.Z(1'b0)) u (.a(a), .y(y)); endmodule",
       "d.sv:2:35: " + e + "instance `u` overrides unknown parameter `Z` of module `p`"},
      {"override twice", pm + "module t(input a, output y); p #(.P(1'b0), .P(1'b1)) u (.a(a), .y(y)); endmodule",
       "d.sv:2:45: " + e + "instance `u` overrides parameter `P` more than once"},
      {"signal reference", pm + "module t(input a, output y); p #(.P(a)) u (.a(a), .y(y)); endmodule",
       "d.sv:2:35: " + e +
           "instance `u` override for parameter `P` references parent signal or port `a`; only parent header "
           "parameters or body localparams may be referenced"},
      {"undeclared reference", pm + "module t(input a, output y); p #(.P(Q)) u (.a(a), .y(y)); endmodule",
       "d.sv:2:35: " + e + "instance `u` override for parameter `P` references undeclared parent parameter `Q`"},
      {"override width", pm + "module t(input a, output y); p #(.P(2'd1)) u (.a(a), .y(y)); endmodule",
       "d.sv:2:30: " + e + "occurrence specialization override for parameter `P` of module `p` has width 2, expected 1"},
      {"sequential leaf", "module r(input c, input d, output logic q); always_ff @(posedge c) q <= d; endmodule\n"
                          "module t(input c, input d, output q); r u (.c(c), .d(d), .q(q)); endmodule",
       "d.sv:1:45: unsupported synthesis construct: leaf module `r` must be combinational; always_ff is unsupported"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of(c.text), c.error);
  }
  auto top_ff = flatten("module t(input c, input d, output logic q); always_ff @(posedge c) q <= d; endmodule");
  EXPECT_EQ(top_ff.error, "");
}

std::string chain_of_modules(int levels) {
  std::string s = "module m0(input a, output y); assign y = a; endmodule\n";
  for (int i = 1; i <= levels; ++i) {
    s += "module m" + std::to_string(i) + "(input a, output y); m" + std::to_string(i - 1) +
         " u (.a(a), .y(y)); endmodule\n";
  }
  return s;
}

TEST(SynthHierarchy, DepthAndInstanceLimits) {
  auto deep = flatten(chain_of_modules(64), "m64");
  ASSERT_EQ(deep.error, "");
  std::string deepest = "u";
  for (int i = 1; i < 64; ++i) deepest += ".u";
  EXPECT_EQ(deep.module.signals.back().name, deepest + ".y");
  auto too_deep = flatten(chain_of_modules(65), "m65");
  EXPECT_EQ(too_deep.error.substr(0, 80),
            "synthesis resource limit exceeded for hierarchy depth in instance `u.u.u.u.u.u.u");
  EXPECT_NE(too_deep.error.find("observed 65, maximum 64"), std::string::npos);

  std::string ok = std::string(kLeaf) + "module t(input a";
  for (int i = 0; i < 4096; ++i) ok += ", output y" + std::to_string(i);
  ok += ");";
  for (int i = 0; i < 4096; ++i) ok += " l u" + std::to_string(i) + " (.a(a), .y(y" + std::to_string(i) + "));";
  EXPECT_EQ(error_of(ok + " endmodule"), "");
  EXPECT_EQ(error_of(ok + " l extra (.a(a), .y(y0)); endmodule").substr(0, 70),
            "d.sv:2:168722: synthesis elaboration error: direct instance count exce");
  auto tree = [](int leaves) {
    std::string t = "module s(input a); endmodule\nmodule b(input a);";
    for (int i = 0; i < leaves; ++i) t += " s k" + std::to_string(i) + " (.a(a));";
    return t + " endmodule\nmodule t(input a); b u (.a(a)); endmodule";
  };
  EXPECT_EQ(error_of(tree(4095)), "");
  std::string over = error_of(tree(4096));
  EXPECT_EQ(over.rfind("synthesis resource limit exceeded for flattened instance count in instance `u.k4095` at "
                       "`d.sv:2:", 0),
            0u)
      << over;
  EXPECT_NE(over.find("observed 4097, maximum 4096"), std::string::npos) << over;
}

TEST(SynthFrontHalf, BundleWithIncludesFlattens) {
  std::vector<SvSource> sources = {
      {"rtl/top.sv", "`include \"leaf.svh\"\nmodule t(input a, output y); l u (.a(a), .y(y)); endmodule\n"},
      {"rtl/leaf.svh", "module l(input a, output y); assign y = ~a; endmodule\n"},
  };
  auto r = run_front_half({"t", sources});
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_TRUE(r->include_dependency_ledger);
  EXPECT_NE(r->input_sha256, r->bundle_sha256);
  EXPECT_EQ(assignments_text(r->flattened), "u.a = a; u.y = Not(u.a); y = u.y");
  EXPECT_EQ(run_front_half({"t", {}}).error().text(), "synthesis requires at least one source");
  EXPECT_EQ(run_front_half({"module", sources}).error().text(),
            "synthesis top must be a non-reserved simple SystemVerilog identifier");
  EXPECT_EQ(run_front_half({"z", sources}).error().text(), "top module `z` was not found");
  EXPECT_EQ(run_front_half({"t", {{"a.sv", "module t(); endmodule"}, {"b.sv", "module t(); endmodule"}}}).error().text(),
            "top module `t` is defined more than once");
  auto leaf_error = run_front_half({"t", {{"rtl/top.sv", sources[0].text}, {"rtl/leaf.svh", "module l(input a, output y); assign y = a +; endmodule"}}});
  EXPECT_EQ(leaf_error.error().text(), "rtl/leaf.svh:1:44: parse error: expected identifier");
}

}  // namespace
}  // namespace quor_rtl_engine::synth

namespace quor_rtl_engine::synth {
namespace {

// Nesting at the limits of generate depth and constant evaluation depth
// elaborates within an ordinary thread stack.
TEST(SynthGenerateExpansion, DeepNestingFitsTheStack) {
  auto nest = [](int levels) {
    std::string s = "module t(); generate ";
    for (int i = 0; i < levels; ++i) s += "if (1'b1) begin : b" + std::to_string(i) + " ";
    s += "wire w; ";
    for (int i = 0; i < levels; ++i) s += "end ";
    return s + "endgenerate endmodule";
  };
  auto f = flatten(nest(64));
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.module.signals.back().name.substr(0, 9), "b0.b1.b2.");
  std::string value = "1'b1";
  for (int i = 0; i < 200; ++i) value = "(" + value + " & 1'b1)";
  auto deep = flatten("module t(output y); localparam bit L = " + value +
                      "; generate if (" + value + ") begin assign y = 1'b1; end endgenerate endmodule");
  EXPECT_EQ(deep.error, "");
}

}  // namespace
}  // namespace quor_rtl_engine::synth

namespace quor_rtl_engine::synth {
namespace {

// Copies of large modules are bounded by the occurrence token budget even
// when no occurrence is specialised.
TEST(SynthHierarchy, CopiedModuleTextIsBounded) {
  auto p = testing::parse_text(std::string(kLeaf) +
                               "module t(input a, output y, output z); l u (.a(a), .y(y)); l v (.a(a), .y(z)); "
                               "endmodule",
                               "d.sv");
  ASSERT_EQ(p.error, "");
  ModuleAst leaf = p.modules[0];
  ModuleAst top = p.modules[1];
  leaf.token_span = 2000000;
  auto fits = elaborate_bounded_hierarchy(top, {leaf});
  ASSERT_TRUE(fits) << fits.error().text();
  leaf.token_span = 2097152;
  auto over = elaborate_bounded_hierarchy(top, {leaf});
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text(),
            "synthesis resource limit exceeded for occurrence specialization token work in module `l` occurrence `v` "
            "at `d.sv:2:60`: observed 4194350, maximum 4194304");
}

}  // namespace
}  // namespace quor_rtl_engine::synth
