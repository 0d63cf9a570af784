#include <gtest/gtest.h>

#include "rtl_compiler/sem/scope.hpp"

namespace {

using namespace quor_rtl_compiler::sem;

Symbol sym(std::string name, SymbolKind kind, std::uint32_t start = 0) {
  Symbol s;
  s.name = std::move(name);
  s.kind = kind;
  s.span = {0, start, start + 1};
  return s;
}

TEST(SemScopeDeclare, ConflictRulesByKind) {
  struct Case {
    const char* name;
    SymbolKind first;
    SymbolKind second;
    bool same_span;
    std::optional<int> bound;   // which declaration the name binds to; none: ambiguous
  };
  const std::vector<Case> cases = {
      {"net then variable", SymbolKind::Net, SymbolKind::Variable, false, std::nullopt},
      {"port then net", SymbolKind::Port, SymbolKind::Net, false, std::nullopt},
      {"net then parameter", SymbolKind::Net, SymbolKind::Parameter, false, 1},
      {"parameter then net", SymbolKind::Parameter, SymbolKind::Net, false, 1},
      {"same parameter item twice", SymbolKind::Parameter, SymbolKind::Parameter, true, 1},
      {"two parameter items", SymbolKind::Parameter, SymbolKind::Parameter, false, std::nullopt},
      {"typedef twice", SymbolKind::Typedef, SymbolKind::Typedef, false, std::nullopt},
      {"function then task", SymbolKind::Function, SymbolKind::Task, false, std::nullopt},
      {"enum member twice", SymbolKind::EnumMember, SymbolKind::EnumMember, true, std::nullopt},
      {"instance twice", SymbolKind::Instance, SymbolKind::Instance, false, 1},
      {"variable then typedef", SymbolKind::Variable, SymbolKind::Typedef, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopeTree t;
    const ScopeId m = t.push_scope(ScopeKind::Module, 0);
    t.declare(0, sym("x", SymbolKind::Variable, 90));
    const SymbolId a = t.declare(m, sym("x", c.first, 1));
    const SymbolId b = t.declare(m, sym("x", c.second, c.same_span ? 1 : 2));
    const ScopeId inner = t.push_scope(ScopeKind::Block, m);
    auto r = t.resolve(inner, "x");
    if (!c.bound) {
      EXPECT_FALSE(r);
      EXPECT_TRUE(t.scope(m).ambiguous.contains("x"));
    } else {
      EXPECT_EQ(r, std::optional<SymbolId>(*c.bound == 0 ? a : b));
    }
  }
}

TEST(SemScopeDeclare, AmbiguousNameHidesOuterAndImportsAndStaysBlocked) {
  ScopeTree t;
  const ScopeId p = t.push_scope(ScopeKind::Package, 0);
  t.name_package("p", p);
  t.declare(p, sym("x", SymbolKind::Parameter));
  t.declare(0, sym("x", SymbolKind::Variable));
  const ScopeId m = t.push_scope(ScopeKind::Module, 0);
  t.add_wildcard_import(m, "p");
  t.declare(m, sym("x", SymbolKind::Net));
  t.declare(m, sym("x", SymbolKind::Variable));
  const SymbolId third = t.declare(m, sym("x", SymbolKind::Parameter));
  EXPECT_EQ(third, 4u);
  EXPECT_EQ(t.symbols.size(), 5u);
  EXPECT_FALSE(t.resolve(m, "x"));
  EXPECT_FALSE(t.resolve(t.push_scope(ScopeKind::Block, m), "x"));
  EXPECT_TRUE(t.resolve(0, "x"));
}

TEST(SemScopeResolve, ImportsInOrderAndPackageScopesStayPrivate) {
  ScopeTree t;
  const ScopeId p = t.push_scope(ScopeKind::Package, 0);
  t.name_package("p", p);
  const ScopeId q = t.push_scope(ScopeKind::Package, 0);
  t.name_package("q", q);
  const SymbolId qx = t.declare(q, sym("x", SymbolKind::Parameter));
  const SymbolId py = t.declare(p, sym("y", SymbolKind::Parameter));
  t.add_wildcard_import(p, "q");   // p imports q; p::x must not see it
  const ScopeId m = t.push_scope(ScopeKind::Module, 0);
  t.add_explicit_import(m, "p", "x");   // p lacks x: passed over
  t.add_wildcard_import(m, "q");
  EXPECT_EQ(t.resolve(m, "x"), std::optional<SymbolId>(qx));
  EXPECT_FALSE(t.resolve_in_package("p", "x"));
  EXPECT_EQ(t.resolve_in_package("p", "y"), std::optional<SymbolId>(py));
  EXPECT_FALSE(t.resolve(m, "y"));
  EXPECT_FALSE(t.resolve_in_package("nope", "y"));
}

TEST(SemScopePackages, DeclaredTwiceResolvesNowhereAndOwnDeclarationWins) {
  ScopeTree t;
  const ScopeId installed = t.push_scope(ScopeKind::Package, 0);
  t.packages["p"] = installed;
  const ScopeId own = t.push_scope(ScopeKind::Package, 0);
  t.name_package("p", own);
  EXPECT_EQ(t.packages.at("p"), own);
  t.declare(own, sym("x", SymbolKind::Parameter));
  EXPECT_TRUE(t.resolve_in_package("p", "x"));
  t.name_package("p", t.push_scope(ScopeKind::Package, 0));
  EXPECT_FALSE(t.packages.contains("p"));
  EXPECT_TRUE(t.ambiguous_packages.contains("p"));
  EXPECT_FALSE(t.resolve_in_package("p", "x"));
  EXPECT_EQ(t.package_names.size(), 1u);
}

TEST(SemScopeFallback, InterfaceNameIsMissingOnlyWhenProvablyUndeclared) {
  ScopeTree t;
  const ScopeId p = t.push_scope(ScopeKind::Package, 0);
  t.name_package("p", p);
  t.declare(p, sym("bus", SymbolKind::Typedef));
  const ScopeId m = t.push_scope(ScopeKind::Module, 0);
  EXPECT_TRUE(t.interface_fallback_name_is_missing(m, "bus"));
  const ScopeId a = t.push_scope(ScopeKind::Block, m);
  t.add_explicit_import(a, "gone", "bus");
  EXPECT_FALSE(t.interface_fallback_name_is_missing(a, "bus"));
  const ScopeId b = t.push_scope(ScopeKind::Block, m);
  t.add_wildcard_import(b, "unknown_pkg");
  EXPECT_FALSE(t.interface_fallback_name_is_missing(b, "other"));
  const ScopeId c = t.push_scope(ScopeKind::Block, m);
  t.add_wildcard_import(c, "p");
  EXPECT_FALSE(t.interface_fallback_name_is_missing(c, "bus"));
  EXPECT_TRUE(t.interface_fallback_name_is_missing(c, "other"));
}

TEST(SemScopeTree, WithinAndNodeScopes) {
  ScopeTree t;
  const ScopeId m = t.push_scope(ScopeKind::Module, 0);
  const ScopeId b = t.push_scope(ScopeKind::Block, m);
  EXPECT_TRUE(t.scope_is_within(b, b));
  EXPECT_TRUE(t.scope_is_within(b, 0));
  EXPECT_FALSE(t.scope_is_within(m, b));
  t.set_node_scope(7, m);
  t.set_node_scope(7, b);
  EXPECT_EQ(t.scope_of(7), std::optional<ScopeId>(b));
  EXPECT_FALSE(t.scope_of(8));
  EXPECT_EQ(t.type_of(b, "none"), Type::unknown());
}

}  // namespace
