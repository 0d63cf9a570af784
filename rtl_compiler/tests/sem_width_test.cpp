#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rtl_compiler/sem/width.hpp"
#include "rtl_compiler/tests/sem_support.hpp"

namespace {

using namespace quor_rtl_compiler::sem;
using sem_support::build;

constexpr auto S = Signedness::Signed;
constexpr auto U = Signedness::Unsigned;
constexpr auto X = Signedness::Unknown;

TEST(SemWidthSelfType, ExpressionsOfTheFixture) {
  const auto u = build(sem_support::read_sem_fixture("widths.sv"));
  ASSERT_EQ(u.p->diags(), "");
  struct Case {
    const char* expr;
    std::optional<std::uint32_t> width;
    Signedness sign;
    TypeClass cls;
  };
  constexpr auto I = TypeClass::Integral;
  constexpr auto N = TypeClass::NonIntegral;
  constexpr auto Q = TypeClass::Unknown;
  const std::vector<Case> cases = {
      {"a + b", 16, U, I},
      {"sb + b", 16, S, I},
      {"{a, c}", 12, U, I},
      {"{a, nope}", std::nullopt, X, Q},
      {"{4{c}}", 16, U, I},
      {"{i{c}}", std::nullopt, X, Q},
      {"{0{c}}", std::nullopt, X, Q},
      {"a << 40", 8, U, I},
      {"a == b", 1, U, I},
      {"a inside {1, 2}", 1, U, I},
      {"x[7:4]", 4, U, I},
      {"x[i +: 4]", 4, U, I},
      {"x[i +: k]", std::nullopt, U, I},
      {"m[1]", 8, U, I},
      {"pk[2]", 8, U, I},
      {"s.hi", 4, U, I},
      {"arr[1].hi", 4, U, I},
      {"$bits(x)", 32, S, I},
      {"$signed(a)", 8, S, I},
      {"$random", std::nullopt, X, Q},
      {"8'(b)", 8, S, I},
      {"signed'(a)", 8, S, I},
      {"t12'(a)", 12, U, I},
      {"4'b1010", 4, U, I},
      {"4'sd3", 4, S, I},
      {"12", 32, S, I},
      {"'1", std::nullopt, X, N},
      {"1.5", std::nullopt, X, N},
      {"a + 3", 32, U, I},
      {"c ? a : b", 16, U, I},
      {"!a", 1, U, I},
      {"-b", 16, S, I},
      {"v", 8, U, I},
      {"N", 32, S, I},
      {"W", 32, S, I},
  };
  const SemView v = u.view();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    const Type t = width::self_type(v, u.expr(c.expr), 0);
    EXPECT_EQ(t.width().get(), c.width);
    EXPECT_EQ(t.signedness, c.sign);
    EXPECT_EQ(t.type_class, c.cls);
  }
  EXPECT_TRUE(width::self_type(v, u.expr("$bits(x)"), 0).integer_atom);
  // The name keeps its unpacked shape; the select removes it.
  EXPECT_EQ(width::self_type(v, u.expr("m"), 0).unpacked_count, 1u);
}

TEST(SemWidthSelfType, NarrowedConstantsCountOnlyTheirValueBits) {
  const auto u = build("module m(input logic [7:0] a); assign y = a + 3; endmodule\n");
  SemView v = u.view();
  const NodeId e = u.expr("a + 3");
  EXPECT_EQ(width::self_type(v, e, 0).width().get(), 32u);
  v.narrow_constants = true;
  EXPECT_EQ(width::self_type(v, e, 0).width().get(), 8u);
  EXPECT_EQ(width::operand_type(v, u.expr("3"), 0).width().get(), 2u);
}

TEST(SemWidthSelfType, DepthLimitAndClassesAreUnknown) {
  std::string deep = "a";
  for (int i = 0; i < 70; ++i) deep = "(" + deep + ")";
  const auto u = build("module m(input logic [7:0] a); assign y = " + deep +
                       "; endmodule\nclass C; int q; function int f(); return q + 1; endfunction endclass\n");
  const SemView v = u.view();
  const NodeId outer = u.expr(deep);
  EXPECT_EQ(width::self_type(v, outer, 0), Type::unknown());
  // A name under 64 parentheses is at depth 64, the last one analysed.
  std::string fits = "a";
  for (int i = 0; i < 64; ++i) fits = "(" + fits + ")";
  EXPECT_EQ(width::self_type(v, u.expr(fits), 0).width().get(), 8u);
  EXPECT_EQ(width::self_type(v, u.expr("(" + fits + ")"), 0), Type::unknown());
  EXPECT_EQ(width::self_type(v, u.expr("q + 1"), 0), Type::unknown());
}

TEST(SemWidthCall, UserFunctionsTakeTheirReturnType) {
  const auto u = build(
      "module m(input logic [7:0] a);\n"
      "  function logic [4:0] f(input logic [7:0] q); return q[4:0]; endfunction\n"
      "  task t; endtask\n"
      "  assign y = f(a);\n  assign z = f(.q(a));\n  assign w = t(a);\nendmodule\n");
  const SemView v = u.view();
  EXPECT_EQ(width::self_type(v, u.expr("f(a)"), 0).width().get(), 5u);
  EXPECT_EQ(width::self_type(v, u.expr("f(.q(a))"), 0).width().get(), 5u);
  EXPECT_EQ(width::self_type(v, u.expr("t(a)"), 0), Type::unknown());
  auto parts = width::call_parts(v, u.expr("f(.q(a))"));
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->first, "f");
  ASSERT_NE(parts->second.named(), nullptr);
  EXPECT_EQ(parts->second.named()->size(), 1u);
}

TEST(SemWidthResolve, PackageQualifiedNames) {
  const auto u = build(
      "package p; parameter logic [5:0] P = 3; endpackage\n"
      "module m; assign y = p::P; assign z = q::P; endmodule\n");
  const SemView v = u.view();
  EXPECT_EQ(width::self_type(v, u.expr("p::P"), 0).width().get(), 6u);
  EXPECT_FALSE(width::resolve_name(v, u.expr("q::P")));
}

}  // namespace

// The remembered answers must be the walked ones for every node at every
// depth, including those just past the depth limit where a deep chain turns
// unknown. Two fill orders (roots first, leaves first) and both narrowings.
TEST(SemWidthMemo, AgreesWithTheWalkAtEveryDepth) {
  auto chain = [](int n, std::string_view op, std::string_view leaf) {
    std::string s(leaf);
    for (int i = 1; i < n; ++i) s += " " + std::string(op) + " " + std::string(leaf);
    return s;
  };
  // Nesting of every kind whose answer depends on its operands, 70 deep.
  std::string mixed = "a";
  for (int i = 0; i < 70; ++i) {
    const char* const forms[] = {"({0} + c)", "{{{0}, c}}", "(c ? {0} : a)", "$signed({0})", "8'({0})",
                                 "{0}[3:0]", "{{2{{{0}}}}}", "(-{0})", "signed'({0})", "({0} << 2)"};
    std::string f = forms[i % 10];
    f.replace(f.find("{0}"), 3, mixed);
    mixed = f;
  }
  const std::vector<std::string> sources = {
      sem_support::read_sem_fixture("widths.sv"),
      sem_support::read_sem_fixture("types.sv"),
      "module m(input logic [7:0] a, input logic [3:0] c, output logic [7:0] y);\n"
      "  assign y = " + chain(90, "+", "a") + ";\n  assign y = " + chain(80, "^", "c") + ";\n"
      "  assign y = " + chain(75, "-", "3") + ";\n  assign y = " + chain(70, "+", "a[1:0]") + ";\n"
      "  assign y = " + mixed + ";\nendmodule\n",
  };
  for (const std::string& src : sources) {
    const auto u = build(src);
    const std::size_t nodes = u.p->tree.nodes.size();
    for (bool narrow : {false, true}) {
      for (bool leaves_first : {false, true}) {
        SCOPED_TRACE(src.substr(0, 40) + (narrow ? " narrowed" : "") + (leaves_first ? " leaves first" : ""));
        width::Memo memo(nodes);
        SemView v = u.view();
        v.narrow_constants = narrow;
        v.width_memo = &memo;
        std::vector<NodeId> order = u.p->tree.descendants(u.p->tree.root);
        if (leaves_first) std::ranges::reverse(order);
        for (NodeId n : order) (void)width::self_type(v, n, 0);
        for (NodeId n : order) {
          for (std::uint32_t d = 0; d <= width::kMaxDepth + 1; ++d) {
            ASSERT_EQ(width::self_type(v, n, d), width::self_type_walk(v, n, d))
                << "node " << n << " '" << v.node_text(n).substr(0, 60) << "' depth " << d;
          }
        }
      }
    }
  }
}
