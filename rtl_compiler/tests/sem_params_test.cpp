#include <gtest/gtest.h>

#include "rtl_compiler/sem/build.hpp"
#include "rtl_compiler/tests/sem_support.hpp"

namespace {

using namespace quor_rtl_compiler::sem;
using sem_support::build;
namespace cst = quor_rtl_compiler::cst;

constexpr const char* kTarget =
    "module top #(parameter logic [7:0] U8 = 1, parameter logic signed [7:0] S8 = 1,\n"
    "             parameter logic [127:0] WIDE = 1, parameter UNTYPED = 1,\n"
    "             parameter type T = logic, parameter logic [3:0] ARR [2] = '{1, 2},\n"
    "             parameter logic [3:0] BOTH = 1, parameter logic [3:0] NOVAL = 7)\n"
    "  ();\n"
    "  localparam logic [7:0] LOCAL = 5;\n"
    "  parameter logic [3:0] TP = 7;\n"
    "  if (1) begin : g localparam GEN = 1; parameter logic [3:0] GP = 2; end\n"
    "  function int f; parameter FP = 3; return FP; endfunction\n"
    "endmodule\n";

Type u8_type() {
  Type t = Type::integral(Width::known(8), Signedness::Unsigned);
  return t;
}

ParamOverride ov(std::string name, std::optional<i128> v, Type ty = Type::integral(Width::known(32), Signedness::Signed)) {
  ParamOverride o;
  o.name = std::move(name);
  o.value = v;
  o.ty = std::move(ty);
  return o;
}

TEST(SemParamOverrides, TargetItemsTakeFittedOverrideValues) {
  auto first = build(kTarget);
  ASSERT_EQ(first.p->diags(), "");
  BuildContext ctx;
  ctx.target = first.p->find(quor_rtl_compiler::cst::NodeKind::ModuleDecl);
  ctx.param_overrides = {ov("U8", 300),     ov("S8", 200),    ov("WIDE", 5),   ov("UNTYPED", 9, u8_type()),
                         ov("T", 1),        ov("ARR", 77),    ov("BOTH", 3),   ov("LOCAL", 9),
                         ov("GP", 9),       ov("FP", 9),      ov("TP", 2),     ov("U8", 1),
                         ov("NOVAL", std::nullopt)};
  ParamOverride members = ov("STRUCTLESS", std::nullopt);
  ctx.param_overrides.push_back(members);
  ctx.opaque_params = {"BOTH"};
  const auto u = build(kTarget, ctx);
  struct Case {
    const char* name;
    std::optional<i128> value;
    bool has_init;
    std::optional<std::uint32_t> width;
  };
  const std::vector<Case> cases = {
      {"U8", 44, false, 8},             // 300 in 8 unsigned bits; the first override wins
      {"S8", -56, false, 8},            // 200 in 8 signed bits
      {"WIDE", std::nullopt, false, 128},   // wider than 100 bits: unknown
      {"UNTYPED", 9, false, 8},         // no declared type: the override's type
      {"T", 1, false, 1},               // a type parameter keeps its declared type
      {"ARR", 77, false, std::nullopt}, // no bit width: the value as given
      {"BOTH", std::nullopt, false, 4}, // opaque wins over an override
      {"NOVAL", std::nullopt, false, 4},
      {"LOCAL", std::nullopt, true, 8}, // local parameters are never overridden
      {"TP", 2, false, 4},              // a body parameter of the target is overridable
      {"GP", std::nullopt, true, 4},    // only the target's own scope takes overrides
      {"FP", std::nullopt, true, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Symbol& s = u.sym(c.name);
    EXPECT_EQ(s.kind, SymbolKind::Parameter);
    EXPECT_EQ(s.value, c.value);
    EXPECT_EQ(s.init.has_value(), c.has_init);
    EXPECT_EQ(s.ty.width().get(), c.width);
  }
}

TEST(SemParamOverrides, MemberValuesNeedAStructType) {
  const char* text =
      "module top #(parameter logic [3:0] P = 1, parameter struct packed { logic [3:0] a; } SP = 0) ();\n"
      "endmodule\n";
  auto first = build(text);
  ASSERT_EQ(first.p->diags(), "");
  BuildContext ctx;
  ctx.target = first.p->find(quor_rtl_compiler::cst::NodeKind::ModuleDecl);
  ParamOverride a = ov("P", 3);
  a.member_values = {{"a", 1}};
  ParamOverride b = ov("SP", 3);
  b.member_values = {{"a", 2}};
  ctx.param_overrides = {a, b};
  const auto u = build(text, ctx);
  EXPECT_FALSE(u.sym("P").value);
  EXPECT_TRUE(u.sym("P").member_values.empty());
  EXPECT_FALSE(u.sym("SP").value);
  EXPECT_EQ(u.sym("SP").member_values, b.member_values);
}

// A build for one module of a unit with several: the target sees the same
// names as in the unit's own model (its own, the unit's and none of its
// neighbours'), takes its overrides, and the other modules are left out of
// the model.
TEST(SemParamOverrides, ATargetedBuildModelsTheTargetAndWhatItSees) {
  const char* text =
      "typedef logic [5:0] word_t;\n"
      "parameter int G = 3;\n"
      "module first #(parameter int W = 2) (input logic [W-1:0] a);\n  logic [W-1:0] x;\nendmodule\n"
      "module middle #(parameter int W = 4) (input word_t a, output logic [W+G-1:0] y);\n"
      "  logic [W-1:0] t;\n  if (W > 2) begin : g logic [W:0] u; end\n  assign y = t;\nendmodule\n"
      "module last (input logic b);\n  logic [7:0] z;\nendmodule\n";
  const auto full = build(text);
  ASSERT_EQ(full.p->diags(), "");
  const cst::Cst& tree = full.p->tree;
  std::vector<cst::NodeId> modules;
  for (cst::NodeId n : tree.descendants(tree.root)) {
    if (tree.node(n).kind == cst::NodeKind::ModuleDecl) modules.push_back(n);
  }
  ASSERT_EQ(modules.size(), 3u);
  BuildContext ctx;
  ctx.target = modules[1];
  const auto same = build(text, ctx);
  for (cst::NodeId n : tree.descendants(modules[1])) {
    const auto fs = full.model.scopes.scope_of(n), ts = same.model.scopes.scope_of(n);
    ASSERT_EQ(fs.has_value(), ts.has_value()) << "node " << n;
    if (!fs) continue;
    for (std::string_view name : {"W", "G", "a", "y", "t", "u", "word_t", "x", "z", "b"}) {
      SCOPED_TRACE(name);
      const auto f = full.model.scopes.resolve(*fs, name), t = same.model.scopes.resolve(*ts, name);
      ASSERT_EQ(f.has_value(), t.has_value());
      if (!f) continue;
      const Symbol& a = full.model.scopes.symbol(*f);
      const Symbol& b = same.model.scopes.symbol(*t);
      EXPECT_EQ(a.kind, b.kind);
      EXPECT_EQ(a.span, b.span);
      EXPECT_EQ(a.value, b.value);
      EXPECT_EQ(a.ty.width().get(), b.ty.width().get());
    }
  }
  for (std::size_t other : {0u, 2u}) {
    for (cst::NodeId n : tree.descendants(modules[other])) {
      EXPECT_FALSE(same.model.scopes.scope_of(n)) << "node " << n;
    }
  }
  EXPECT_TRUE(same.all("x").empty());
  EXPECT_TRUE(same.all("z").empty());
  EXPECT_FALSE(full.all("x").empty());

  ctx.param_overrides = {ov("W", 8)};
  const auto wide = build(text, ctx);
  EXPECT_EQ(wide.sym("t").ty.width().get(), 8u);
  EXPECT_EQ(wide.sym("y").ty.width().get(), 11u);
  EXPECT_EQ(wide.sym("u").ty.width().get(), 9u);
  EXPECT_EQ(wide.sym("a").ty.width().get(), 6u);
}

TEST(SemParamOverrides, WithoutATargetNothingIsOverridden) {
  BuildContext ctx;
  ctx.param_overrides = {ov("U8", 300)};
  const auto u = build(kTarget, ctx);
  EXPECT_FALSE(u.sym("U8").value);
  EXPECT_TRUE(u.sym("U8").init);
}

TEST(SemParams, UntypedParametersTakeTheirInitializersType) {
  const auto u = build(
      "module m;\n  parameter A = 4'd3;\n  parameter B = A + 8'd1;\n  parameter C = 2;\n"
      "  parameter logic [2:0] D = 9;\nendmodule\n");
  EXPECT_EQ(u.sym("A").ty.width().get(), 4u);
  EXPECT_EQ(u.sym("B").ty.width().get(), 8u);
  EXPECT_EQ(u.sym("C").ty.width().get(), 32u);
  EXPECT_EQ(u.sym("C").ty.signedness, Signedness::Signed);
  EXPECT_EQ(u.sym("D").ty.width().get(), 3u);
  EXPECT_TRUE(u.sym("D").init);
}

}  // namespace
