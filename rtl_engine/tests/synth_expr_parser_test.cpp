#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_engine/synth/parser.hpp"
#include "synth_test_util.hpp"

namespace quor_rtl_engine::synth {
namespace {

using testing::render;

struct ExprRun {
  std::string tree;   // rendering, or the error text
  std::size_t rest;   // tokens left after the expression
  Parser* parser;
};

std::string full(const std::string& text, std::size_t* rest = nullptr) {
  auto toks = lex("e.sv", text);
  if (!toks) return toks.error().text();
  Parser p("e.sv", *toks, 3);
  auto e = p.parse_ternary(1);
  if (!e) return e.error().text();
  if (rest) *rest = toks->size() - p.pos();
  return render(*e);
}

std::string constant(const std::string& text, ConstantKind ctx = ConstantKind::Localparam) {
  auto toks = lex("c.sv", text);
  if (!toks) return toks.error().text();
  Parser p("c.sv", *toks, 0);
  auto e = p.parse_localparam_ternary(1, ctx);
  if (!e) return e.error().text();
  return render(*e);
}

TEST(SynthExprParser, PrecedenceAndAssociativity) {
  struct Case {
    const char* text;
    const char* tree;
  };
  const std::vector<Case> cases = {
      {"a + b * c ** d ** e", "Add(a,Mul(b,Pow(c,Pow(d,e))))"},
      {"a - b - c", "Sub(Sub(a,b),c)"},
      {"a ? b : c ? d : e", "Cond(a,b,Cond(c,d,e))"},
      {"a || b ? c : d", "Cond(LOr(a,b),c,d)"},
      {"a && b", "LAnd(a,b)"},
      {"a & &b", "And(a,RedA(b))"},
      {"a ~^ b", "Not(Xor(a,b))"},
      {"a ^~ b", "Not(Xor(a,b))"},
      {"a ^ ~b", "Xor(a,Not(b))"},
      {"~^a", "~RedX(a)"},
      {"~&a | ~|b", "Or(~RedA(a),~RedO(b))"},
      {"a === b", "Eq(a,b)"},
      {"a !== b", "Ne(a,b)"},
      {"a <<< b", "Shl(a,b)"},
      {"a >>> b", "Shra(a,b)"},
      {"a >> 4'd1 << c", "Shl(Shr(a,'0001),c)"},
      {"-a ** b", "Pow(Neg(a),b)"},
      {"a < b < c", "Lt(Lt(a,b),c)"},
      {"a <= b >= c", "Ge(Le(a,b),c)"},
      {"a == b != c & d | e ^ f", "Or(And(Ne(Eq(a,b),c),d),Xor(e,f))"},
      {"{2{a, b}}", "Rep2({a,b})"},
      {"{2{a}}", "Rep2(a)"},
      {"{1_0{a}}", "Rep10(a)"},
      {"{a}", "{a}"},
      {"{a, 2'b10, c[3]}", "{a,'10,c[3]}"},
      {"a[3:7]", "a[3:7]"},
      {"a[2+:3] + b[5-:2]", "Add(a[2+:3],b[5-:2])"},
      {"a[i]", "a[i]"},
      {"$signed(a) + $unsigned(b)", "Add(S(a),U(b))"},
      {"!a + +b - -c", "Sub(Add(LNot(a),Plus(b)),Neg(c))"},
      {"((((((((x))))))))", "x"},
      {"((((((4'd3))))))", "'0011"},
      {"x / 4'd3", "Div(x,'0011)"},
      {"x / (4'd3)", "Div(x,'0011)"},
      {"x / N", "Div(x,BareDiv(N))"},
      {"x % ((N))", "Mod(x,BareDiv(N))"},
      {"x / N[0]", "Div(x,RejDiv(N[0]))"},
      {"x / (a + b)", "Div(x,RejDiv(Add(a,b)))"},
      {"x / 4'd2 ** b", "Div(x,RejDiv(Pow('0010,b)))"},
      {"x / ((((((a + b))))))", "Div(x,RejDiv('0))"},
      {"x / ((((((N))))))", "Div(x,BareDiv(N))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::size_t rest = 99;
    EXPECT_EQ(full(c.text, &rest), c.tree);
    EXPECT_EQ(rest, 0u);
  }
}

TEST(SynthExprParser, StopsAtTokensOutsideTheGrammar) {
  std::size_t rest = 0;
  EXPECT_EQ(full("a ++ b", &rest), "a");
  EXPECT_EQ(rest, 3u);
  EXPECT_EQ(full("f(x)", &rest), "f");
  EXPECT_EQ(rest, 3u);
  EXPECT_EQ(full("a = = b", &rest), "a");
}

TEST(SynthExprParser, TalliesOperators) {
  auto toks = lex("e.sv", "a * b / 4'd2 % 4'd3 ~^ c === d << e + -f");
  ASSERT_TRUE(toks);
  Parser p("e.sv", *toks, 0);
  ASSERT_TRUE(p.parse_ternary(1));
  EXPECT_EQ(p.multiplication_count, 1u);
  EXPECT_EQ(p.division_count, 1u);
  EXPECT_EQ(p.modulo_count, 1u);
  EXPECT_EQ(p.xnor_count, 1u);
  EXPECT_EQ(p.case_equality_count, 1u);
  EXPECT_EQ(p.shift_count, 1u);
  EXPECT_EQ(p.unary_arithmetic_count, 1u);
}

TEST(SynthExprParser, DeferredDivisorsRecordTheirPosition) {
  auto toks = lex("e.sv", "x / N + y");
  ASSERT_TRUE(toks);
  Parser p("e.sv", *toks, 7);
  auto e = p.parse_ternary(1);
  ASSERT_TRUE(e);
  const auto* add = e->as<expr::Add>();
  ASSERT_NE(add, nullptr);
  const auto* div = add->left->as<expr::Div>();
  ASSERT_NE(div, nullptr);
  const auto* bare = div->right->as<expr::BareConstantDivisor>();
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->stream, 7u);
  EXPECT_EQ(bare->token, 3u);
  EXPECT_EQ(bare->location.column, 7u);
}

TEST(SynthExprParser, DepthLimits) {
  std::string chain = "a";
  for (int i = 0; i < 255; ++i) chain += " + a";
  EXPECT_EQ(full(chain).substr(0, 4), "Add(");
  EXPECT_EQ(full(chain + " + a"), "e.sv:1:1025: unsupported synthesis construct: expression depth exceeds native limit 256");
  std::string nest;
  for (int i = 0; i < 255; ++i) nest += "~";
  EXPECT_EQ(full(nest + "a").substr(0, 4), "Not(");
  EXPECT_EQ(full("~" + nest + "a"), "e.sv:1:257: unsupported synthesis construct: expression depth exceeds native limit 256");
  std::string casts;
  for (int i = 0; i < 32; ++i) casts += "$signed(";
  casts += "a";
  for (int i = 0; i < 32; ++i) casts += ")";
  EXPECT_EQ(full(casts).substr(0, 2), "S(");
  EXPECT_EQ(full("~" + casts).substr(0, 70), "e.sv:1:250: unsupported synthesis construct: cast parse depth exceeds ");
  std::string parens(256, '(');
  EXPECT_EQ(full(parens + "x" + std::string(256, ')')),
            "e.sv:1:257: unsupported synthesis construct: expression depth exceeds native limit 256");
  EXPECT_EQ(full(std::string(255, '(') + "x" + std::string(255, ')')), "x");
}

TEST(SynthExprParser, Errors) {
  struct Case {
    const char* text;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"{0{a}}", "e.sv:1:2: unsupported synthesis construct: replication count must be between 1 and 65536"},
      {"{65537{a}}", "e.sv:1:2: unsupported synthesis construct: replication count must be between 1 and 65536"},
      {"{99999999999999999999{a}}", "e.sv:1:2: unsupported synthesis construct: replication count exceeds native limit"},
      {"{}", "e.sv:1:2: parse error: expected identifier"},
      {"1", "e.sv:1:1: unsupported synthesis construct: unsized literals; use an explicit width and base"},
      {"$clog2(x)", "e.sv:1:1: unsupported synthesis construct: reserved or invalid simple identifier `$clog2`"},
      {"a ? b", "e.sv:1:6: parse error: expected `:`"},
      {"(a", "e.sv:1:3: parse error: expected `)`"},
      {"a[8'd3]", "e.sv:1:3: parse error: range/index requires an unsized decimal literal"},
      {"a[3+2]", "e.sv:1:5: parse error: expected `:`"},
      {"x / ((((((a + b;", "e.sv:1:16: parse error: expected `)`"},
      {"x / ((((((a + b", "e.sv:1:16: parse error: expected `)`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(full(c.text), c.error);
  }
}

TEST(SynthConstParser, Grammar) {
  struct Case {
    const char* text;
    const char* tree;
  };
  const std::vector<Case> cases = {
      {"8'hFF", "'11111111"},
      {"2'o3", "'11"},
      {"4'd9", "'1001"},
      {"A + 4'b1 - B", "Sub(Add(A,'0001),B)"},
      {"P[7:0] == Q[3]", "Eq(P[7:0],Q[3:3])"},
      {"!A || B && C ? ~D : E", "Cond(LOr(LNot(A),LAnd(B,C)),Not(D),E)"},
      {"A | B ^ C & D", "Or(A,Xor(B,And(C,D)))"},
      {"A < B != C >= D", "Ne(Lt(A,B),Ge(C,D))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(constant(c.text), c.tree);
  }
}

TEST(SynthConstParser, Errors) {
  struct Case {
    const char* text;
    ConstantKind ctx;
    const char* error;
  };
  const std::string u = "c.sv:1:1: unsupported synthesis construct: ";
  const std::vector<Case> cases = {
      {"2'o7", ConstantKind::Localparam, "localparam initializer constant literal value does not fit its explicit width"},
      {"4'h1F", ConstantKind::Localparam,
       "localparam initializer literal digit count exceeds the bounded representation for its width"},
      {"8'sd3", ConstantKind::Parameter, "parameter initializer signed constant literals are unsupported"},
      {"8'B1", ConstantKind::GenerateConstant,
       "generate constant initializer literal requires a lowercase b/o/d/h base and digits"},
      {"0'd0", ConstantKind::Localparam, "localparam initializer literal width must be positive"},
      {"4", ConstantKind::Localparam,
       "localparam initializer literal must have an explicit width and lowercase b/o/d/h base"},
      {"4'b1_0", ConstantKind::Localparam, "localparam initializer underscore-separated constant literal digits are unsupported"},
      {"4'bx", ConstantKind::Localparam, "localparam initializer unknown x/z/? literal digits are unsupported"},
      {"4'b2", ConstantKind::Localparam, "localparam initializer invalid binary constant literal digit"},
      {"8'o9", ConstantKind::Localparam, "localparam initializer invalid octal constant literal digit"},
      {"8'hG", ConstantKind::Localparam, "localparam initializer invalid hexadecimal constant literal digit"},
      {"4'd16", ConstantKind::Localparam, "localparam initializer constant literal value does not fit its explicit width"},
      {"200'd340282366920938463463374607431768211456", ConstantKind::Localparam,
       "localparam initializer decimal constant literal exceeds the native 128-bit representation"},
      {"4'", ConstantKind::Localparam, "localparam initializer literal requires a lowercase b/o/d/h base and digits"},
      {"4'd", ConstantKind::Localparam, "localparam initializer literal requires a lowercase b/o/d/h base and digits"},
      {"P[0:7]", ConstantKind::Localparam, "ascending constant part-selects are unsupported"},
      {"P[3+:2]", ConstantKind::Localparam, "indexed constant part-selects are unsupported"},
      {"-A", ConstantKind::Localparam,
       "localparam initializer requires an exact literal, bare constant reference, or parenthesized expression"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(constant(c.text, c.ctx), u + c.error);
  }
  EXPECT_EQ(constant("300'd1", ConstantKind::Parameter),
            "synthesis resource limit exceeded for constant width in parameter initializer at `c.sv:1:1`: observed "
            "300, maximum 256");
  EXPECT_EQ(constant("A ~^ B"), "c.sv:1:6: unsupported synthesis construct: localparam initializer does not support "
                                "binary XNOR operators");
  EXPECT_EQ(constant("A +"), "c.sv:1:1: unsupported synthesis construct: localparam initializer requires a scalar "
                             "constant expression");
  EXPECT_EQ(constant("A === B"), "c.sv:1:5: unsupported synthesis construct: localparam initializer requires an exact "
                                 "literal, bare constant reference, or parenthesized expression");
}

}  // namespace
}  // namespace quor_rtl_engine::synth

namespace quor_rtl_engine::synth {
namespace {

// Nesting right at the depth limit must parse within an ordinary thread
// stack, whatever mix of parentheses, branches and braces reaches it.
TEST(SynthExprParser, NestingAtTheLimitFitsTheStack) {
  std::string parens = std::string(254, '(') + "a + b" + std::string(254, ')');
  EXPECT_EQ(full(parens), "Add(a,b)");
  std::string braces = "a";
  for (int i = 0; i < 254; ++i) braces = "{" + braces + "}";
  EXPECT_EQ(full(braces).substr(0, 3), "{{{");
  std::string branches = "a";
  for (int i = 0; i < 127; ++i) branches = "s ? (" + branches + ") : b";
  EXPECT_EQ(full(branches).substr(0, 5), "Cond(");
  std::string sums = "1'b1";
  for (int i = 0; i < 254; ++i) sums = "(" + sums + " + 1'b0)";
  EXPECT_EQ(constant(sums).substr(0, 4), "Add(");
  std::string nots = "A";
  for (int i = 0; i < 255; ++i) nots = "~" + nots;
  EXPECT_EQ(constant(nots).substr(0, 4), "Not(");
}

}  // namespace
}  // namespace quor_rtl_engine::synth
