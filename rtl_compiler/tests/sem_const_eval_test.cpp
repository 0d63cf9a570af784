#include <gtest/gtest.h>

#include "rtl_compiler/sem/const_eval.hpp"
#include "rtl_compiler/tests/sem_support.hpp"

namespace {

using namespace quor_rtl_compiler::sem;
using quor_rtl_compiler::lex::NumberKind;
using sem_support::build;

constexpr auto S = Signedness::Signed;
constexpr auto U = Signedness::Unsigned;
constexpr auto X = Signedness::Unknown;

i128 pow2(int n) { return static_cast<i128>(1) << n; }

TEST(SemConstLiteral, ReadsNumberTokens) {
  struct Case {
    NumberKind kind;
    const char* text;
    std::optional<i128> value;
    std::optional<std::uint32_t> width;
    Signedness sign;
  };
  const std::vector<Case> cases = {
      {NumberKind::Based, "8'hFF", 255, 8, U},
      {NumberKind::Based, "8'shFF", -1, 8, S},
      {NumberKind::Based, "'hFF", 255, 32, U},
      {NumberKind::Based, "4'b10x1", std::nullopt, 4, U},
      {NumberKind::Based, "4'b1_0_1_1", 11, 4, U},
      {NumberKind::Based, "0'h1", 1, std::nullopt, U},
      {NumberKind::Based, "2000000'h1", 1, std::nullopt, U},
      {NumberKind::Based, "128'h1", std::nullopt, 128, U},
      {NumberKind::Based, "8'h", std::nullopt, 8, U},
      {NumberKind::Based, "4'q1", std::nullopt, std::nullopt, X},
      {NumberKind::Based, "3'd9", 1, 3, U},
      {NumberKind::Integer, "8589934592", pow2(33), 32, S},
      {NumberKind::Integer, "1_000", 1000, 32, S},
      {NumberKind::UnbasedUnsized, "'0", 0, std::nullopt, U},
      {NumberKind::UnbasedUnsized, "'1", std::nullopt, std::nullopt, U},
      {NumberKind::Real, "1.5", std::nullopt, std::nullopt, X},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const LiteralInfo li = const_eval::literal(c.kind, c.text);
    EXPECT_EQ(li.value, c.value);
    EXPECT_EQ(li.width.get(), c.width);
    EXPECT_EQ(li.signedness, c.sign);
  }
}

TEST(SemConstEval, OperatorsNamesAndCalls) {
  const auto u = build(
      "module m;\n"
      "  parameter logic [3:0] P4 = 20;\n"
      "  logic [7:0] x;\n"
      "  logic c;\n"
      "  assign y0 = 4'd15 + 4'd1;\n"
      "  assign y1 = 8'd200 + 8'd100;\n"
      "  assign y2 = -8'sd4 / 8'd2;\n"
      "  assign y3 = 4'sb1111 == 4'b1111;\n"
      "  assign y4 = -1 < 1'b1;\n"
      "  assign y5 = 1 << 127;\n"
      "  assign y6 = 1 << 126;\n"
      "  assign y7 = 8'hF0 >> 4;\n"
      "  assign y8 = 8'shF0 >>> 4;\n"
      "  assign y9 = 2 ** 64;\n"
      "  assign z0 = 2 ** 65;\n"
      "  assign z1 = 10 ** 39;\n"
      "  assign z2 = 2 ** -1;\n"
      "  assign z3 = 5 / 0;\n"
      "  assign z4 = 5 % 0;\n"
      "  assign z5 = &4'b1111;\n"
      "  assign z6 = ^4'b0111;\n"
      "  assign z7 = &'0;\n"
      "  assign z8 = $clog2(0) + $clog2(1) + $clog2(5) * 100 + $clog2(1024) * 10000;\n"
      "  assign z9 = $clog2(-1);\n"
      "  assign w0 = $bits(x);\n"
      "  assign w1 = P4;\n"
      "  assign w2 = c ? 8'd1 : 16'd2;\n"
      "  assign w3 = 1 ? 5 : x;\n"
      "  assign w4 = x + 1;\n"
      "  assign w5 = 8'(300);\n"
      "  assign w6 = $signed(4'hF);\n"
      "endmodule\n");
  ASSERT_EQ(u.p->diags(), "");
  struct Case {
    const char* expr;
    std::optional<i128> value;
    std::optional<std::uint32_t> width = std::nullopt;
  };
  const std::vector<Case> cases = {
      {"4'd15 + 4'd1", 0, 4},
      {"8'd200 + 8'd100", 44, 8},
      {"-8'sd4 / 8'd2", 254, 8},
      {"4'sb1111 == 4'b1111", 0, 1},
      {"-1 < 1'b1", 1, 1},
      {"1 << 127", std::nullopt},
      {"1 << 126", 0, 32},
      {"8'hF0 >> 4", 15, 8},
      {"8'shF0 >>> 4", -1, 8},
      {"2 ** 64", 0, 32},
      {"2 ** 65", std::nullopt},
      {"10 ** 39", std::nullopt},
      {"2 ** -1", std::nullopt},
      {"5 / 0", std::nullopt},
      {"5 % 0", std::nullopt},
      {"&4'b1111", 1, 1},
      {"^4'b0111", 1, 1},
      {"&'0", std::nullopt},
      {"$clog2(0) + $clog2(1) + $clog2(5) * 100 + $clog2(1024) * 10000", 100300, 32},
      {"$clog2(-1)", std::nullopt},
      {"$bits(x)", 8, 32},
      {"P4", 4, 4},
      {"c ? 8'd1 : 16'd2", std::nullopt},
      {"1 ? 5 : x", 5, 32},
      {"x + 1", std::nullopt},
      {"8'(300)", 44, 8},
      {"$signed(4'hF)", -1, 4},
  };
  const SemView v = u.view();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    auto r = const_eval::eval(v, u.expr(c.expr), 0);
    EXPECT_EQ(r.has_value(), c.value.has_value());
    if (r && c.value) {
      EXPECT_TRUE(r->value == *c.value) << static_cast<long long>(r->value);
      EXPECT_EQ(r->width.get(), c.width);
    }
  }
  EXPECT_EQ(const_eval::op_of(v, u.expr("x + 1")), 24);
  EXPECT_EQ(const_eval::op_of(v, u.expr("x")), const_eval::kNoOperator);
}

TEST(SemConstEval, OverridesAndDepthLimit) {
  std::string deep32 = "7";
  for (int i = 0; i < 32; ++i) deep32 = "(" + deep32 + ")";
  const auto u = build("module m; assign y = i + 1; assign z = " + deep32 + "; assign w = (" + deep32 +
                       "); assign q = p::i; endmodule\n");
  SemView v = u.view();
  const std::vector<std::pair<std::string, i128>> ov = {{"i", 1}, {"i", 3}};
  v.overrides = ov;
  auto r = const_eval::eval(v, u.expr("i + 1"), 0);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->value == 4);
  EXPECT_FALSE(const_eval::eval(v, u.expr("p::i"), 0));
  EXPECT_TRUE(const_eval::eval(v, u.expr(deep32), 0));
  EXPECT_FALSE(const_eval::eval(v, u.expr("(" + deep32 + ")"), 0));
}

}  // namespace

namespace {

TEST(SemConstStructMembers, KeyedPatternsNamesAndStoredValues) {
  const auto u = build(
      "module m;\n"
      "  typedef struct packed { logic [7:0] width; logic [2:0] depth; } s_t;\n"
      "  typedef struct packed { logic [3:0] a; logic [3:0] a; } dup_t;\n"
      "  parameter s_t P = '{width: 8, depth: 9};\n"
      "  parameter s_t POS = '{8, 16};\n"
      "  parameter s_t Q = P;\n"
      "  parameter dup_t D = '{a: 1};\n"
      "  s_t v;\n"
      "  assign y0 = P.width;\n  assign y1 = P.depth;\n  assign y2 = POS.depth;\n"
      "  assign y3 = Q.width;\n  assign y4 = D.a;\n  assign y5 = v.width;\n  assign y6 = P.width + 1;\n"
      "endmodule\n");
  ASSERT_EQ(u.p->diags(), "");
  struct Case {
    const char* expr;
    std::optional<i128> value;
  };
  const std::vector<Case> cases = {
      {"P.width", 8}, {"P.depth", 1},  // 9 in a 3-bit member
      {"POS.depth", std::nullopt}, {"Q.width", 8}, {"D.a", std::nullopt}, {"v.width", std::nullopt},
      {"P.width + 1", 9},
  };
  const SemView v = u.view();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    auto r = const_eval::eval(v, u.expr(c.expr), 0);
    ASSERT_EQ(r.has_value(), c.value.has_value());
    if (r) {
      EXPECT_TRUE(r->value == *c.value);
    }
  }
  // The builder stores the members that evaluate, in member order.
  const std::vector<std::pair<std::string, i128>> want = {{"width", 8}, {"depth", 1}};
  EXPECT_EQ(u.sym("P").member_values, want);
  EXPECT_EQ(u.sym("Q").member_values, want);
  EXPECT_TRUE(u.sym("POS").member_values.empty());
}

TEST(SemConstStructMembers, StoredValuesWinOverTheInitializer) {
  const char* text =
      "module m #(parameter struct packed { logic [3:0] a; } SP = '{a: X}) ();\n"
      "  assign y = SP.a;\nendmodule\n";
  auto first = build(text);
  BuildContext ctx;
  ctx.target = first.p->find(quor_rtl_compiler::cst::NodeKind::ModuleDecl);
  ParamOverride o;
  o.name = "SP";
  o.member_values = {{"a", 20}};
  ctx.param_overrides = {o};
  const auto u = build(text, ctx);
  EXPECT_FALSE(const_eval::eval(first.view(), first.expr("SP.a"), 0));
  auto r = const_eval::eval(u.view(), u.expr("SP.a"), 0);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->value == 4);   // 20 in the 4-bit member
}

}  // namespace

namespace {

// Edges of the signed 128-bit arithmetic. Values whose width is unknown (a
// zero size) are never fitted, so they reach the full 128-bit range.
TEST(SemConstEval, SignedWideArithmeticEdges) {
  const i128 max = std::numeric_limits<i128>::max();
  const i128 min = std::numeric_limits<i128>::min();
  const std::string kMax = "170141183460469231731687303715884105727";   // 2^127 - 1
  const std::string k126 = "85070591730234615865843651857942052864";    // 2^126
  struct Case {
    std::string expr;
    std::optional<i128> value;
    std::optional<std::uint32_t> width = std::nullopt;
    Signedness sign = Signedness::Unknown;
  };
  const std::vector<Case> cases = {
      {kMax, max, 32, S},                                  // a decimal literal stays whole
      {kMax + " + 0", -1, 32, S},                          // any operator fits to 32 bits
      {kMax + " + 1", std::nullopt},
      {"170141183460469231731687303715884105728", std::nullopt},
      {k126 + " * 2", std::nullopt},
      {"0'd" + kMax, max, std::nullopt, U},
      {"0'd" + kMax + " + 0'd1", std::nullopt},
      {"-0'd" + kMax + " - 0'd1", min, std::nullopt, U},
      {"(-0'd" + kMax + " - 0'd1) / -0'd1", std::nullopt},
      {"(-0'd" + kMax + " - 0'd1) % -0'd1", std::nullopt},
      {"-(-0'd" + kMax + " - 0'd1)", std::nullopt},
      {"(-0'd" + kMax + " - 0'd1) / 0'd2", min / 2, std::nullopt, U},
      {"0'd1 << 126", pow2(126), std::nullopt, U},
      {"0'd3 << 126", -pow2(126), std::nullopt, U},   // bits past bit 127 are lost
      {"0'd1 << 127", std::nullopt},
      {"-0'd8 >>> 200", -1, std::nullopt, U},
      {"-0'd8 >>> 1", -4, std::nullopt, U},
      {"0'd8 >> 1", std::nullopt},                       // ">>" needs a known width
      {"(-2) ** 63", 0, 32, S},
      {"0'd2 ** 64", static_cast<i128>(1) << 64, std::nullopt, U},
      {"0'd2 ** 127", std::nullopt},
      {"-7 / 2", -3, 32, S},
      {"-7 % 2", -1, 32, S},
      {"7 % -2", 1, 32, S},
      {"100'd1 << 99", pow2(99), 100, U},
      {"100'sd1 << 99", -pow2(99), 100, S},
      {"101'd1", std::nullopt},
      {"101'(1)", std::nullopt},
      {"$signed(100'h8000000000000000000000000)", -pow2(99), 100, S},
      {"$unsigned(-4'sd1)", 15, 4, U},
      {"$clog2(0'd" + k126 + ")", 126, 32, S},
      {"$clog2(0'd" + k126 + " + 0'd1)", std::nullopt},
      {"~4'sd0 == -1", 1, 1, U},
      {"4'b1010 ~^ 4'b0110", 3, 4, U},
      {"~^4'b1010", std::nullopt},                      // no reduction xnor
      {"4'sd7 + 4'sd1", -8, 4, S},
      {"4'sd7 + 4'd1", 8, 4, U},
  };
  std::string text = "module m;\n";
  for (std::size_t i = 0; i < cases.size(); ++i) text += "  assign y" + std::to_string(i) + " = " + cases[i].expr + ";\n";
  const auto u = build(text + "endmodule\n");
  const SemView v = u.view();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    auto r = const_eval::eval(v, u.expr(c.expr), 0);
    ASSERT_EQ(r.has_value(), c.value.has_value());
    if (!r) continue;
    EXPECT_TRUE(r->value == *c.value) << static_cast<long long>(r->value);
    EXPECT_EQ(r->width.get(), c.width);
    EXPECT_EQ(r->signedness, c.sign);
  }
}

}  // namespace
