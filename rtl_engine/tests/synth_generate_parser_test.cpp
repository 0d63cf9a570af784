#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "synth_test_util.hpp"

namespace quor_rtl_engine::synth {
namespace {

using testing::parse_text;
using testing::render;

TEST(SynthGenerateParser, ConstructsOrdinalsAndBlocks) {
  auto p = parse_text(
      "module m(); generate if (W > 4'd1) begin : g for (genvar i = 4'd0; i < N; i = i + 4'd1) begin wire w; end "
      "end else begin end endgenerate\n"
      "generate case (M) 2'd0, 2'd1: begin : a end default: begin end endcase endgenerate endmodule\n"
      "module n(); generate if (A) begin end endgenerate endmodule");
  ASSERT_EQ(p.error, "");
  const ModuleAst& m = p.modules[0];
  ASSERT_EQ(m.generates.size(), 2u);
  EXPECT_EQ(m.generates[0].ordinal, 1u);
  const auto& outer = std::get<GenerateIf>(m.generates[0].kind);
  EXPECT_EQ(render(outer.condition), "Gt(W,'0001)");
  EXPECT_EQ(outer.then_block.label, "g");
  ASSERT_TRUE(outer.else_block);
  EXPECT_FALSE(outer.else_block->label);
  EXPECT_EQ(outer.else_block->token_span, 1u);
  ASSERT_EQ(outer.then_block.items.size(), 1u);
  const auto& loop_item = std::get<GenItemGenerate>(outer.then_block.items[0]);
  EXPECT_EQ(loop_item.construct->ordinal, 2u);
  const auto& loop = std::get<GenerateFor>(loop_item.construct->kind);
  EXPECT_EQ(loop.genvar, "i");
  EXPECT_EQ(render(loop.step), "Add(i,'0001)");
  EXPECT_EQ(loop.body.token_span, 4u);  // `wire w ;` plus one
  EXPECT_EQ(m.generates[1].ordinal, 3u);
  const auto& kase = std::get<GenerateCase>(m.generates[1].kind);
  ASSERT_EQ(kase.arms.size(), 2u);
  EXPECT_EQ(kase.arms[0].labels.size(), 2u);
  EXPECT_TRUE(kase.arms[1].is_default);
  EXPECT_TRUE(kase.arms[1].labels.empty());
  EXPECT_EQ(p.modules[1].generates[0].ordinal, 1u);
}

TEST(SynthGenerateParser, Instances) {
  auto p = parse_text("module t(); m #(.W(8'd8), .F(1'b1), .P(Q), .G(1'b1 + 1'b0)) u (.a(x), .y(z[3:0])); m v (); endmodule");
  ASSERT_EQ(p.error, "");
  const auto& insts = p.modules[0].instances;
  ASSERT_EQ(insts.size(), 2u);
  EXPECT_EQ(insts[0].module_name, "m");
  EXPECT_EQ(insts[0].instance_name, "u");
  ASSERT_EQ(insts[0].parameters.size(), 4u);
  EXPECT_EQ(render(std::get<OverrideConstant>(insts[0].parameters[0].value).expr), "'00001000");
  EXPECT_TRUE(std::get<OverrideBit>(insts[0].parameters[1].value).value);
  EXPECT_EQ(std::get<OverrideName>(insts[0].parameters[2].value).name, "Q");
  EXPECT_EQ(render(std::get<OverrideConstant>(insts[0].parameters[3].value).expr), "Add('1,'0)");
  ASSERT_EQ(insts[0].connections.size(), 2u);
  EXPECT_EQ(render(insts[0].connections[1].connection), "z[3:0]");
  EXPECT_EQ(insts[0].parameters[0].location.column, 18u);
  EXPECT_TRUE(insts[1].connections.empty());
}

TEST(SynthGenerateParser, Errors) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const std::string u = "unsupported synthesis construct: ";
  const std::string gen = "module m(); generate ";
  const std::vector<Case> cases = {
      {"else if", gen + "if (A) begin end else if (B) begin end endgenerate endmodule",
       "t.sv:1:44: " + u + "generate branches and loop bodies require `begin`/`end` blocks"},
      {"default without colon", gen + "case (M) default begin end endcase endgenerate endmodule",
       "t.sv:1:39: parse error: expected `:`"},
      {"no genvar", gen + "for (i = 4'd0; i < N; i = i + 4'd1) begin end endgenerate endmodule",
       "t.sv:1:27: " + u + "generate-for requires an inline `genvar` declaration"},
      {"other step", gen + "for (genvar i = 4'd0; i < N; j = i + 4'd1) begin end endgenerate endmodule",
       "t.sv:1:53: " + u + "generate-for step must assign the declared genvar"},
      {"increment", gen + "for (genvar i = 4'd0; i < N; i++) begin end endgenerate endmodule",
       "t.sv:1:52: parse error: expected `=`"},
      {"labels", gen + "if (A) begin : a end : b endgenerate endmodule",
       "t.sv:1:47: parse error: generate block end label does not match begin label"},
      {"end label only", gen + "if (A) begin end : b endgenerate endmodule",
       "t.sv:1:43: parse error: generate block end label does not match begin label"},
      {"while", gen + "while (A) begin end endgenerate endmodule",
       "t.sv:1:22: " + u + "generate regions support only constant if/else, case, and inline-genvar for constructs"},
      {"nested generate", gen + "if (A) begin generate end endgenerate endmodule",
       "t.sv:1:35: " + u +
           "generate blocks support only r39 combinational declarations, localparams, assignments, explicit instances, "
           "and nested bounded generate constructs"},
      {"missing endcase", gen + "case (M)", "t.sv:1:30: parse error: missing `endcase` in generate-case"},
      {"missing end", gen + "if (A) begin", "t.sv:1:30: parse error: missing `end` in generate block"},
      {"xnor in condition", gen + "if (A ~^ B) begin end endgenerate endmodule",
       "t.sv:1:31: " + u + "generate constant initializer does not support binary XNOR operators"},
      {"positional", "module t(); m u (a, b); endmodule", "t.sv:1:18: " + u + "module instances require explicit named-port connections"},
      {"implicit", "module t(); m u (.a, .b); endmodule", "t.sv:1:19: " + u + "implicit named-port connections are unsupported"},
      {"open", "module t(); m u (.a()); endmodule", "t.sv:1:19: " + u + "open named-port connections are unsupported"},
      {"trailing", "module t(); m u (.a(x),); endmodule", "t.sv:1:24: " + u + "trailing module instance connection comma"},
      {"empty overrides", "module t(); m #() u (.a(x)); endmodule",
       "t.sv:1:16: " + u + "module instance parameter override list must not be empty"},
      {"negative override", "module t(); m #(.W(-1)) u (); endmodule",
       "t.sv:1:20: " + u +
           "named parameter override must use the bounded constant expression grammar over parent parameters or "
           "localparams"},
      {"two values", "module t(); m #(.W(8'd8, 9)) u (); endmodule",
       "t.sv:1:24: " + u +
           "named parameter override must use the bounded constant expression grammar over parent parameters or "
           "localparams"},
      {"open override", "module t(); m #(.W()) u (); endmodule", "t.sv:1:20: " + u + "open named parameter overrides are unsupported"},
      {"implicit override", "module t(); m #(.W) u (); endmodule", "t.sv:1:18: " + u + "implicit named parameter overrides are unsupported"},
      {"positional override", "module t(); m #(8) u (); endmodule", "t.sv:1:17: " + u + "module instances require explicit named parameter overrides"},
      {"trailing override", "module t(); m #(.W(1'b1),) u (); endmodule", "t.sv:1:26: " + u + "trailing module instance parameter override comma"},
      {"array", "module t(); m u[3:0] (); endmodule", "t.sv:1:16: parse error: expected `(`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_text(c.text).error, c.error);
  }
}

TEST(SynthGenerateParser, DepthLimit) {
  auto nest = [](int levels) {
    std::string s = "module m(); generate ";
    for (int i = 0; i < levels; ++i) s += "if (A) begin ";
    for (int i = 0; i < levels; ++i) s += "end ";
    return s + "endgenerate endmodule";
  };
  EXPECT_EQ(parse_text(nest(64)).error, "");
  EXPECT_EQ(parse_text(nest(65)).error,
            "synthesis resource limit exceeded for generate depth in generate construct at `t.sv:1:854`: observed 65, "
            "maximum 64");
}

}  // namespace
}  // namespace quor_rtl_engine::synth
