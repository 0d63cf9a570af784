#include <gtest/gtest.h>

#include "rtl_compiler/sem/build.hpp"
#include "rtl_compiler/sem/width.hpp"
#include "rtl_compiler/tests/sem_support.hpp"

namespace {

using namespace quor_rtl_compiler::sem;
using sem_support::build;

constexpr auto S = Signedness::Signed;
constexpr auto U = Signedness::Unsigned;
constexpr auto X = Signedness::Unknown;

std::optional<Range> rg(i128 m, i128 l) { return Range{m, l}; }

TEST(SemBuildDataTypes, DeclaredTypesOfTheFixture) {
  const auto u = build(sem_support::read_sem_fixture("types.sv"));
  ASSERT_EQ(u.p->diags(), "");
  struct Case {
    const char* name;
    std::optional<std::uint32_t> width;
    Signedness sign;
    TypeClass cls;
    std::vector<std::optional<std::uint32_t>> packed;
    std::vector<std::optional<Range>> packed_ranges;
    std::uint32_t unpacked = 0;
    std::vector<std::optional<Range>> unpacked_ranges = {};
  };
  constexpr auto I = TypeClass::Integral;
  constexpr auto N = TypeClass::NonIntegral;
  constexpr auto Q = TypeClass::Unknown;
  const std::vector<Case> cases = {
      {"l", 1, U, I, {}, {}},
      {"ls", 8, S, I, {8}, {rg(7, 0)}},
      {"iu", 32, U, I, {}, {}},
      {"ig", 32, S, I, {}, {}},
      {"impl", 4, S, I, {4}, {rg(3, 0)}},
      {"up", 8, U, I, {8}, {rg(0, 7)}},
      {"early", 8, U, I, {8}, {rg(7, 0)}},
      {"late", std::nullopt, U, I, {std::nullopt}, {std::nullopt}},
      {"single", 4, U, I, {4}, {std::nullopt}},
      {"indexed", 5, U, I, {5}, {std::nullopt}},
      {"rv", std::nullopt, X, N, {}, {}},
      {"u8", std::nullopt, U, I, {8}, {rg(7, 0)}, 1, {rg(0, 7)}},
      {"u0", std::nullopt, U, I, {8}, {rg(7, 0)}, 1, {std::nullopt}},
      {"a3", std::nullopt, U, I, {4}, {rg(3, 0)}, 3, {rg(0, 3), rg(0, 4), rg(0, 1)}},
      {"s", 5, U, I, {}, {}},
      {"s2", 10, U, I, {2}, {rg(1, 0)}},
      {"un", 4, U, I, {}, {}},
      {"ss", 5, S, I, {}, {}},
      {"unp", std::nullopt, X, N, {}, {}},
      {"sr", std::nullopt, X, Q, {}, {}},
      {"q6", 6, U, I, {6}, {rg(5, 0)}},
      {"q3", std::nullopt, X, Q, {}, {}},
      {"e", 32, S, I, {}, {}},
      {"e2", 2, U, I, {2}, {rg(1, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Type& t = u.sym(c.name).ty;
    EXPECT_EQ(t.width().get(), c.width);
    EXPECT_EQ(t.signedness, c.sign);
    EXPECT_EQ(t.type_class, c.cls);
    std::vector<std::optional<std::uint32_t>> packed;
    for (const Width& w : t.packed) packed.push_back(w.get());
    EXPECT_EQ(packed, c.packed);
    EXPECT_EQ(t.packed_ranges, c.packed_ranges);
    EXPECT_EQ(t.unpacked_count, c.unpacked);
    EXPECT_EQ(t.unpacked_ranges, c.unpacked_ranges);
  }
  EXPECT_TRUE(u.sym("iu").ty.integer_atom);
  EXPECT_FALSE(u.sym("e").ty.integer_atom);
}

TEST(SemBuildDataTypes, StructTableEntries) {
  const auto u = build(sem_support::read_sem_fixture("types.sv"));
  const auto& structs = u.model.structs;
  // s_t, the union, the signed struct and the struct with a real member; the
  // unpacked struct records nothing.
  ASSERT_EQ(structs.size(), 4u);
  const Type& s = u.sym("s").ty;
  ASSERT_TRUE(s.struct_id);
  const StructInfo& info = structs.at(*s.struct_id);
  ASSERT_EQ(info.members.size(), 2u);
  EXPECT_EQ(info.members[0].first, "a");
  EXPECT_EQ(info.members[0].second.width().get(), 4u);
  EXPECT_EQ(info.members[1].first, "b");
  EXPECT_EQ(u.p->map.pspan_text(*info.member_declaration("b")), "b");
  EXPECT_EQ(u.sym("s2").ty.struct_id, s.struct_id);
  EXPECT_TRUE(u.sym("sr").ty.struct_id);
  EXPECT_FALSE(u.sym("unp").ty.struct_id);
}

TEST(SemBuildEnums, MemberValuesRunOnFromTheLastKnownValue) {
  const auto u = build(sem_support::read_sem_fixture("types.sv"));
  struct Case {
    const char* name;
    std::optional<i128> value;
  };
  for (const Case& c : std::vector<Case>{{"A", 0}, {"B", 5}, {"C", 6}, {"D", std::nullopt}, {"E", std::nullopt},
                                         {"F", 2}, {"G", 3}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(u.sym(c.name).value, c.value);
    EXPECT_EQ(u.sym(c.name).kind, SymbolKind::EnumMember);
  }
  EXPECT_EQ(u.sym("A").ty.width().get(), 32u);
  EXPECT_EQ(u.sym("G").ty.width().get(), 2u);
}

TEST(SemBuildWalk, ScopesImportsAndHeaderParameters) {
  const auto u = build(
      "module a #(parameter P = 4'd3) ();\n"
      "  import p::*, q::x, r::1;\n"
      "  sub u1 (), u1 ();\n"
      "  wire w = 1;\n"
      "endmodule\n"
      "module b; endmodule\n");
  const ScopeTree& t = u.model.scopes;
  ASSERT_GE(t.scopes.size(), 3u);
  EXPECT_EQ(t.scopes[1].kind, ScopeKind::Module);
  EXPECT_EQ(t.scopes[1].parent, std::optional<ScopeId>(0));
  EXPECT_EQ(t.scopes[2].kind, ScopeKind::Module);
  EXPECT_EQ(t.scopes[2].parent, std::optional<ScopeId>(0));
  EXPECT_EQ(t.scopes[1].wildcard_imports, std::vector<std::string>{"p"});
  ASSERT_EQ(t.scopes[1].explicit_imports.size(), 1u);
  EXPECT_EQ(t.scopes[1].explicit_imports[0], (std::pair<std::string, std::string>{"q", "x"}));
  // The header parameter is declared twice with one span and stays bound.
  const auto ps = u.all("P");
  ASSERT_EQ(ps.size(), 2u);
  EXPECT_EQ(t.symbols[ps[0]].span, t.symbols[ps[1]].span);
  EXPECT_EQ(t.resolve(1, "P"), std::optional<SymbolId>(ps[1]));
  // Untyped with a 4-bit literal: the literal's self-determined type.
  EXPECT_EQ(t.symbols[ps[1]].ty.width().get(), 4u);
  EXPECT_EQ(u.sym("u1").kind, SymbolKind::Instance);
  EXPECT_FALSE(u.sym("w").init);
  EXPECT_EQ(u.sym("w").kind, SymbolKind::Net);
}

TEST(SemBuildPorts, HeaderPortsInheritTheLastDirectionOrType) {
  const auto u = build(
      "module m (input logic [7:0] a, b, output c, d, input [3:0] e);\n"
      "endmodule\n"
      "module n (x, y); output x; reg x; input [2:0] y; endmodule\n"
      "module k (bus_if.mp p, interface q); endmodule\n");
  struct Case {
    const char* name;
    std::optional<std::uint32_t> width;
    SymbolKind kind;
  };
  const std::vector<Case> cases = {
      {"a", 8, SymbolKind::Port}, {"b", 8, SymbolKind::Port}, {"c", 1, SymbolKind::Port},
      {"d", 1, SymbolKind::Port}, {"e", 4, SymbolKind::Port}, {"y", 3, SymbolKind::Port},
      {"p", std::nullopt, SymbolKind::InterfacePort},       {"q", std::nullopt, SymbolKind::InterfacePort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(u.sym(c.name).ty.width().get(), c.width);
    EXPECT_EQ(u.sym(c.name).kind, c.kind);
  }
  EXPECT_EQ(u.sym("p").ty.type_class, TypeClass::NonIntegral);
  // A body port and a variable of one name: ambiguous in that module.
  const ScopeTree& t = u.model.scopes;
  const auto xs = u.all("x");
  ASSERT_EQ(xs.size(), 2u);
  EXPECT_FALSE(t.resolve(t.symbol_scopes[xs[0]], "x"));
}

TEST(SemBuildSubroutines, FunctionsTasksAndFormals) {
  const auto u = build(
      "module m;\n"
      "  function logic [3:0] f4(input logic [7:0] a, b, input c); return a[3:0]; endfunction\n"
      "  function g1(); endfunction\n"
      "  task t(input int x); endtask\n"
      "  function h(k); input [7:0] k; h = k[0]; endfunction\n"
      "  function z(input j); input [7:0] j; z = 0; endfunction\n"
      "  function o; input [3:0] oa; input ob; o = oa[0]; endfunction\n"
      "endmodule\n");
  const ScopeTree& t = u.model.scopes;
  const auto f4 = u.all("f4");
  ASSERT_EQ(f4.size(), 2u);
  EXPECT_EQ(t.symbols[f4[0]].kind, SymbolKind::Function);
  EXPECT_EQ(t.symbols[f4[0]].ty.width().get(), 4u);
  EXPECT_EQ(t.symbols[f4[1]].kind, SymbolKind::Variable);
  EXPECT_EQ(t.scopes[t.symbol_scopes[f4[1]]].kind, ScopeKind::Subroutine);
  ASSERT_TRUE(t.symbols[f4[0]].subroutine);
  EXPECT_EQ(t.symbols[f4[0]].subroutine->formals, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(u.sym("a").ty.width().get(), 8u);
  EXPECT_EQ(u.sym("b").ty.width().get(), 8u);
  EXPECT_EQ(u.sym("c").ty.width().get(), 1u);
  EXPECT_EQ(u.sym("g1").ty.width().get(), 1u);
  EXPECT_EQ(u.all("t").size(), 1u);
  EXPECT_EQ(u.sym("t").kind, SymbolKind::Task);
  EXPECT_EQ(u.sym("t").ty, Type::unknown());
  EXPECT_FALSE(u.sym("t").subroutine);
  // The header named k only; the body declaration types it: one symbol.
  const auto ks = u.all("k");
  ASSERT_EQ(ks.size(), 1u);
  EXPECT_EQ(t.symbols[ks[0]].ty.width().get(), 8u);
  EXPECT_EQ(u.p->map.pspan_text(t.symbols[ks[0]].span), "k");
  EXPECT_GT(t.symbols[ks[0]].span.start, u.p->text().find("input [7:0] k"));
  // The header gave j a direction: a second variable, ambiguous.
  const auto js = u.all("j");
  ASSERT_EQ(js.size(), 2u);
  EXPECT_FALSE(t.resolve(t.symbol_scopes[js[0]], "j"));
  // Formals taken from the body when the header has no list.
  const Symbol& o = t.symbols[u.all("o")[0]];
  ASSERT_TRUE(o.subroutine);
  EXPECT_EQ(o.subroutine->formals, (std::vector<std::string>{"oa", "ob"}));
}

TEST(SemBuildWalk, ClassMembersAndErrorRegions) {
  const auto u = build(
      "module m;\n  wire ok;\nendmodule\n"
      "class C; int prop; endclass\n");
  EXPECT_TRUE(u.all("prop").empty());
  EXPECT_EQ(u.all("ok").size(), 1u);
}

TEST(SemBuildPackages, PackageTypedefResolvesAndPackagesAreNamed) {
  const auto u = build(
      "package p; typedef logic [2:0] t3; parameter int K = 2 + 3; endpackage\n"
      "package p; endpackage\n"
      "module m; p::t3 v; endmodule\n");
  EXPECT_TRUE(u.model.scopes.ambiguous_packages.contains("p"));
  EXPECT_EQ(u.sym("v").ty, Type::unknown());
}

}  // namespace

namespace {

TEST(SemBuildWalk, LongChainsAndDeepBlocksStayBounded) {
  std::string chain = "a";
  for (int i = 0; i < 20000; ++i) chain += " + a";
  std::string blocks = "x = a;";
  for (int i = 0; i < 200; ++i) blocks = "begin " + blocks + " end";
  const auto u = build("module m(input logic [7:0] a); logic [7:0] x; assign x = " + chain +
                       ";\n  initial " + blocks + "\nendmodule\n");
  const SemView v = u.view();
  const auto& tree = u.p->tree;
  std::optional<NodeId> top;
  for (NodeId n : tree.descendants(tree.root)) {
    if (tree.node(n).kind == quor_rtl_compiler::cst::NodeKind::BinaryExpr) {
      top = n;
      break;
    }
  }
  ASSERT_TRUE(top);
  EXPECT_TRUE(u.model.scopes.scope_of(*top));
  EXPECT_EQ(quor_rtl_compiler::sem::width::self_type(v, *top, 0), Type::unknown());
  // 200 nested blocks open 200 block scopes under the module.
  std::size_t blocks_seen = 0;
  for (const Scope& s : u.model.scopes.scopes) blocks_seen += s.kind == ScopeKind::Block ? 1 : 0;
  EXPECT_EQ(blocks_seen, 200u);
}

}  // namespace

namespace {

TEST(SemBuildParams, HeaderDeclarationsAreHandledTwice) {
  const auto u = build(
      "module h #(parameter struct packed { logic [1:0] f; } SP = 0, parameter enum { R, S } EP = R) ();\n"
      "  typedef mytd;\n"
      "endmodule\n");
  // The struct is recorded once per resolution of its data type.
  EXPECT_EQ(u.model.structs.size(), 2u);
  const auto sps = u.all("SP");
  ASSERT_EQ(sps.size(), 2u);
  const ScopeTree& t = u.model.scopes;
  EXPECT_EQ(t.resolve(t.symbol_scopes[sps[1]], "SP"), std::optional<SymbolId>(sps[1]));
  EXPECT_EQ(t.symbols[sps[1]].ty.width().get(), 2u);
  // The enum members are declared twice: ambiguous in the module.
  EXPECT_EQ(u.all("R").size(), 2u);
  EXPECT_FALSE(t.resolve(t.symbol_scopes[sps[1]], "R"));
  EXPECT_EQ(u.sym("mytd").kind, SymbolKind::Typedef);
  EXPECT_EQ(u.sym("mytd").ty, Type::unknown());
}

}  // namespace
