#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_engine/synth/elab_helpers.hpp"
#include "rtl_engine/synth/expr_predicates.hpp"
#include "rtl_engine/synth/generate_eval.hpp"
#include "synth_test_util.hpp"

namespace quor_rtl_engine::synth {
namespace {

using testing::bits_text;
using testing::render;

LocalparamExpr cparse(const std::string& text) {
  auto toks = lex("g.sv", text);
  EXPECT_TRUE(toks);
  Parser p("g.sv", *toks, 0);
  auto e = p.parse_localparam_ternary(1, ConstantKind::GenerateConstant);
  EXPECT_TRUE(e) << e.error().text();
  return *e;
}

Expr eparse(const std::string& text) {
  auto toks = lex("g.sv", text);
  EXPECT_TRUE(toks);
  Parser p("g.sv", *toks, 0);
  auto e = p.parse_ternary(1);
  EXPECT_TRUE(e) << e.error().text();
  return *e;
}

ConstantMap constants() {
  ConstantMap m;
  m["P"] = {{1, 0, 1, 0}, 1, 1, ConstantKind::Parameter};
  m["L"] = {{1, 1}, 1, 1, ConstantKind::Localparam};
  m["g.K"] = {{0, 1}, 1, 1, ConstantKind::Localparam};
  m["W"] = {Bits(72, 0), 1, 1, ConstantKind::Parameter};
  return m;
}

std::string evaluate(const std::string& text, const BindingScope& scope = {}) {
  auto r = evaluate_generate_constant_expr(cparse(text), constants(), scope, {"top.sv", 4, 2}, "generate-if condition", 1);
  return r ? bits_text(*r) : r.error().text();
}

TEST(SynthGenerateEval, EvaluatesConstants) {
  struct Case {
    const char* text;
    const char* result;
  };
  const std::string e = "top.sv:4:2: synthesis elaboration error: ";
  const std::string sem = "generate-if condition evaluation failed: synthesis semantic error in `generate`: generate "
                          "constant `generate-if condition` ";
  const std::vector<Case> cases = {
      {"P + 4'd1", "0110"},
      {"P[2:1] == 2'b10", "1"},
      {"L[0] ? P : 4'd0", "0101"},
      {"!(P < 4'd6) || 1'b0", "0"},
      {"~P & 4'hF ^ 4'd1", "1011"},
      {"4'd15 + 4'd1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    if (std::string(c.result).empty()) continue;
    EXPECT_EQ(evaluate(c.text), c.result);
  }
  const std::vector<Case> errors = {
      {"4'd15 + 4'd1", "unsigned constant addition overflows width 4"},
      {"4'd0 - 4'd1", "unsigned constant subtraction underflows width 4"},
      {"2'd1 == 3'd1", "constant operand width mismatch: 2 versus 3"},
      {"2'b01 && 2'b10", "logical constant operands must have width 1, got 2"},
      {"1'b1 && 2'b01", "constant operand width mismatch: 1 versus 2"},
      {"!P", "logical-not operand must have width 1, got 4"},
      {"P ? 1'b1 : 1'b0", "conditional select must have width 1, got 4"},
      {"1'b1 ? P : L", "conditional branch width mismatch: 4 versus 2"},
  };
  for (const auto& c : errors) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(evaluate(c.text), e + sem + c.result);
  }
  EXPECT_EQ(evaluate("Q"), e + "generate-if condition references unknown constant `Q`");
  EXPECT_EQ(evaluate("P[4]"), "g.sv:1:1: synthesis elaboration error: generate constant `generate-if condition` constant "
                              "select [4] is outside width 4");
  EXPECT_EQ(evaluate("P[7:4]"), "g.sv:1:1: synthesis elaboration error: generate constant `generate-if condition` "
                                "constant select [7:4] is outside width 4");
  BindingScope scope;
  scope["K"] = AliasBinding{"g.K"};
  scope["M"] = AliasBinding{"g.M"};
  scope["P"] = AliasBinding{"g.K"};
  scope["i"] = GenvarBinding{{1, 1, 0}};
  EXPECT_EQ(evaluate("P", scope), "10");  // the block's constant wins over the module's
  EXPECT_EQ(evaluate("i + 3'd1", scope), "100");
  EXPECT_EQ(evaluate("M", scope), e + "generate-if condition references unknown generated constant `g.M`");
  std::string chain = "1'b1";
  for (int i = 0; i < 255; ++i) chain = "!" + chain;
  EXPECT_EQ(evaluate(chain), "0");
  // One level more than the parser accepts, built directly.
  LocalparamExpr deeper = cparse(chain);
  cexpr::LogicalNot n;
  n.operand = Box<LocalparamExpr>(std::move(deeper));
  auto r = evaluate_generate_constant_expr(LocalparamExpr{std::move(n)}, constants(), {}, {"top.sv", 4, 2},
                                           "generate-if condition", 1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), e + "generate-if condition expression depth exceeds native limit 256");
}

TEST(SynthGenerateEval, PackedWidthsAndBitIndices) {
  ConstantMap m;
  m["W"] = {Bits{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 1, 1, ConstantKind::Parameter};  // 65536
  m["X"] = {Bits{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 1, 1, ConstantKind::Parameter};  // 65537
  m["Z"] = {Bits{0, 0}, 1, 1, ConstantKind::Parameter};
  Bits big(72, 0);
  big[0] = 1;
  big[64] = 1;
  m["B"] = {big, 1, 1, ConstantKind::Parameter};
  m["L"] = {Bits{1}, 1, 1, ConstantKind::Localparam};
  auto width = [&](const char* p) {
    auto r = resolved_parameterized_packed_width({p, {"w.sv", 2, 9}}, m);
    return r ? std::to_string(*r) : r.error().text();
  };
  const std::string e = "w.sv:2:9: synthesis elaboration error: ";
  EXPECT_EQ(width("W"), "65536");
  EXPECT_EQ(width("X"), e + "packed width parameter `X` exceeds native width limit 65536");
  EXPECT_EQ(width("Z"), e + "packed width parameter `Z` resolves to zero");
  EXPECT_EQ(width("B"), e + "packed width parameter `B` exceeds host width range");
  EXPECT_EQ(width("L"), e + "packed width identifier `L` must resolve to a header parameter");
  EXPECT_EQ(width("Q"), e + "packed width identifier `Q` must resolve to a header parameter");
  EXPECT_EQ(*resolved_parameter_localparam_bit_index("L", m), 1u);
  EXPECT_EQ(resolved_parameter_localparam_bit_index("B", m).error(), "bit index `B` exceeds host index range");
  EXPECT_EQ(resolved_parameter_localparam_bit_index("Q", m).error(),
            "bit index `Q` must resolve to a parameter or localparam");
}

TEST(SynthGenerateEval, RewritesUnderBindings) {
  BindingScope scope;
  scope["i"] = GenvarBinding{{1, 0, 1}};
  scope["x"] = AliasBinding{"g[5].x"};
  EXPECT_EQ(render(rewrite_generate_expr(eparse("y[i] + i + x[i] + x[2:1] + z / x"), scope)),
            "Add(Add(Add(Add(y[5],'101),g[5].x[5]),g[5].x[2:1]),Div(z,BareDiv(g[5].x)))");
  EXPECT_EQ(render(rewrite_generate_constant_expr(cparse("i + x[1:0]"), scope)), "Add('101,g[5].x[1:0])");
  EXPECT_EQ(unsupported_runtime_genvar_reference(eparse("{i[1], i[2]}"), scope), "i");
  BindingScope two;
  two["g"] = GenvarBinding{{1}};
  two["h"] = GenvarBinding{{0}};
  EXPECT_EQ(unsupported_runtime_genvar_reference(eparse("{g[1], h[2]}"), two), "h");
  EXPECT_EQ(unsupported_runtime_genvar_reference(eparse("g + a[g] + a / (g[1] + b)"), two), std::nullopt);
  EXPECT_EQ(unsupported_runtime_genvar_reference(eparse("a / g"), two), "g");
  EXPECT_EQ(unsupported_runtime_genvar_reference(eparse("a[1] + g[0]"), {}), std::nullopt);
}

TEST(SynthGenerateEval, PredicatesUseExplicitStacks) {
  Expr deep{expr::Ident{"a", std::nullopt}};
  for (int i = 0; i < 10000; ++i) {
    expr::BitNot n;
    n.operand = Box<Expr>(std::move(deep));
    deep = Expr{std::move(n)};
  }
  EXPECT_TRUE(expression_depth_exceeds(deep));
  EXPECT_FALSE(expr_has_deferred_divisor_candidate(deep));
  EXPECT_EQ(unsupported_runtime_genvar_reference(deep, {{"a", GenvarBinding{{1}}}}), std::nullopt);
  Expr at256{expr::Ident{"a", std::nullopt}};
  for (int i = 0; i < 255; ++i) {
    expr::BitNot n;
    n.operand = Box<Expr>(std::move(at256));
    at256 = Expr{std::move(n)};
  }
  EXPECT_FALSE(expression_depth_exceeds(at256));
  ConstantMap m = constants();
  EXPECT_TRUE(expr_selects_constant(eparse("a + P[1]"), m));
  EXPECT_TRUE(expr_selects_constant(eparse("a[k]"), m));
  EXPECT_FALSE(expr_selects_constant(eparse("a[1] + P"), m));
}

TEST(SynthGenerateEval, TargetPartSelectSpans) {
  using R = std::optional<std::pair<std::uint64_t, std::uint64_t>>;
  EXPECT_EQ((TargetPartSelect{TargetRange{7, 0}}.resolved_start_width()), (R{{0, 8}}));
  EXPECT_EQ((TargetPartSelect{TargetRange{3, 3}}.resolved_start_width()), (R{{3, 1}}));
  EXPECT_EQ((TargetPartSelect{TargetRange{0, 7}}.resolved_start_width()), R{});
  EXPECT_EQ((TargetPartSelect{TargetIndexed{true, 5, 0}}.resolved_start_width()), R{});
  EXPECT_EQ((TargetPartSelect{TargetIndexed{false, 5, 6}}.resolved_start_width()), (R{{0, 6}}));
  EXPECT_EQ((TargetPartSelect{TargetIndexed{false, 5, 7}}.resolved_start_width()), R{});
  EXPECT_EQ((TargetPartSelect{TargetIndexed{false, 3, 5}}.resolved_start_width()), R{});
  EXPECT_EQ((TargetPartSelect{TargetIndexed{false, 4, 5}}.resolved_start_width()), (R{{0, 5}}));
  EXPECT_EQ((TargetPartSelect{TargetIndexed{true, UINT64_MAX, 2}}.resolved_start_width()), R{});
  EXPECT_EQ((TargetPartSelect{TargetIdentIndex{"i"}}.resolved_start_width()), R{});
  EXPECT_TRUE((Target{"q", 3, std::nullopt} == Target{"q", 3, std::nullopt}));
  EXPECT_FALSE((Target{"q", std::nullopt, std::nullopt} == Target{"q", 3, std::nullopt}));
  EXPECT_FALSE((Target{"q", std::nullopt, TargetPartSelect{TargetRange{3, 0}}} ==
                Target{"q", std::nullopt, TargetPartSelect{TargetIndexed{true, 0, 4}}}));
}

SignalDecl signal(const char* name, std::uint64_t width) {
  SignalDecl s;
  s.name = name;
  s.width = width;
  return s;
}

ScalarConstantDecl constant_decl(const char* name, std::uint64_t width) {
  ScalarConstantDecl c;
  c.name = name;
  c.width = width;
  return c;
}

TEST(SynthElabHelpers, TotalsNamesAndContexts) {
  SourceLocation at{"h.sv", 3, 5};
  EXPECT_EQ(*checked_flattened_total(999999, 1, 1000000, "signal", at), 1000000u);
  EXPECT_EQ(checked_flattened_total(999999, 2, 1000000, "signal", at).error().text(),
            "h.sv:3:5: synthesis elaboration error: flattened signal count exceeds native limit 1000000");
  EXPECT_EQ(checked_flattened_total(UINT64_MAX, 1, 1000000, "constant", at).error().text(),
            "h.sv:3:5: synthesis elaboration error: flattened constant count overflows host index range");
  ModuleAst m;
  m.name = "big";
  m.signals = {signal("a", 16777215), signal("b", 1)};
  EXPECT_EQ(*module_signal_bit_count(m), 16777216u);
  m.signals.push_back(signal("c", 1));
  EXPECT_EQ(module_signal_bit_count(m).error().text(),
            "synthesis resource limit exceeded for flattened signal-bit count in module `big`: observed 16777217, "
            "maximum 16777216");
  m.parameters = {constant_decl("P", 256)};
  m.localparams.assign(3907, constant_decl("L", 256));
  EXPECT_EQ(module_constant_bit_count(m).error().text(),
            "synthesis resource limit exceeded for flattened constant-bit count in module `big`: observed 1000192, "
            "maximum 1000000");
  EXPECT_EQ(scoped_name("u1.u2", "q"), "u1.u2.q");
  EXPECT_EQ(scoped_from_parent(std::nullopt, "q"), "q");
  EXPECT_EQ(render(scoped_expr("u", eparse("a[i] + b[3:0] + {2{c}} + 4'd1 + d / N"))),
            "Add(Add(Add(Add(u.a[u.i],u.b[3:0]),Rep2(u.c)),'0001),Div(u.d,BareDiv(u.N)))");
  auto lp = cparse("A + B[1:0]");
  auto scoped = scoped_localparam_expr("u", lp);
  EXPECT_EQ(render(scoped), "Add(u.A,u.B[1:0])");
  const auto& orig_sel = std::get<cexpr::Select>(std::get<cexpr::Add>(lp.node).right->node);
  const auto& new_sel = std::get<cexpr::Select>(std::get<cexpr::Add>(scoped.node).right->node);
  EXPECT_EQ(orig_sel.select.get(), new_sel.select.get());

  SynthError inner = SynthError::elaboration({"x.sv", 1, 2}, "M");
  EXPECT_EQ(with_elaboration_context(inner, at, "C").text(), "x.sv:1:2: synthesis elaboration error: C: M");
  SynthError unsupported = SynthError::unsupported({"x.sv", 1, 2}, "thing");
  EXPECT_EQ(with_elaboration_context(unsupported, at, "C").text(),
            "h.sv:3:5: synthesis elaboration error: C: x.sv:1:2: unsupported synthesis construct: thing");
  SynthError divisor = SynthError::unsupported({"x.sv", 1, 2}, std::string(kDivisorLiteralMessage));
  EXPECT_EQ(with_elaboration_context(divisor, at, "C"), divisor);
}

}  // namespace
}  // namespace quor_rtl_engine::synth
