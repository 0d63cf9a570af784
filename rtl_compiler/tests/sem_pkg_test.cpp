#include <gtest/gtest.h>

#include "rtl_compiler/sem/pkg.hpp"
#include "rtl_compiler/sem/width.hpp"
#include "rtl_compiler/tests/sem_support.hpp"

namespace {

using namespace quor_rtl_compiler::sem;
using sem_support::build;

PackageWorld export_units(const std::vector<const sem_support::Unit*>& units) {
  PackageWorld w;
  for (const auto* u : units) pkg::export_packages(u->view(), w);
  return w;
}

TEST(SemPackageWorld, ExportsFoldedValuesAndSharedStructLayouts) {
  const auto u = build(
      "package p;\n"
      "  typedef struct packed { logic [1:0] x; } inner_t;\n"
      "  typedef struct packed { inner_t i; logic y; } outer_t;\n"
      "  parameter int K = 2 + 3;\n"
      "  parameter int J = Z + 1;\n"
      "  outer_t o;\n"
      "  enum { RED, GREEN } c;\n"
      "endpackage\n");
  EXPECT_TRUE(pkg::declares_package(u.p->tree));
  const PackageWorld w = export_units({&u});
  ASSERT_EQ(w.packages.size(), 1u);
  const ExportedPackage& p = w.packages[0];
  std::vector<std::string> names;
  for (const Symbol& s : p.symbols) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"GREEN", "J", "K", "RED", "c", "inner_t", "o", "outer_t"}));
  auto find = [&](std::string_view n) -> const Symbol& {
    for (const Symbol& s : p.symbols) {
      if (s.name == n) return s;
    }
    static const Symbol none;
    return none;
  };
  EXPECT_EQ(find("K").value, std::optional<i128>(5));
  EXPECT_FALSE(find("J").value);
  EXPECT_FALSE(find("K").init);
  EXPECT_EQ(find("GREEN").value, std::optional<i128>(1));
  // Layouts are copied in order of first reference (symbols in name order),
  // each once: outer_t and o share one, and outer_t's member refers to inner_t's.
  ASSERT_EQ(w.structs.size(), 2u);
  EXPECT_EQ(find("inner_t").ty.struct_id, std::optional<StructId>(0));
  EXPECT_EQ(find("o").ty.struct_id, std::optional<StructId>(1));
  EXPECT_EQ(find("outer_t").ty.struct_id, std::optional<StructId>(1));
  EXPECT_EQ(w.structs[1].members[0].second.struct_id, std::optional<StructId>(0));
}

// A build that leaves the unit's modules out exports the same world as one
// that walks them, even when a module declares structs ahead of the package.
TEST(SemPackageWorld, APackagesOnlyBuildExportsTheSameWorld) {
  const char* text =
      "typedef logic [2:0] tri_t;\n"
      "module early; typedef struct packed { logic [4:0] a; } local_t; local_t l; endmodule\n"
      "package p;\n"
      "  typedef struct packed { tri_t t; logic [1:0] u; } s_t;\n"
      "  parameter int K = $bits(s_t) + 1;\n"
      "  parameter s_t D = '{t: 3'd1, u: 2'd2};\n"
      "  s_t v;\n"
      "endpackage\n"
      "interface bus; logic x; endinterface\n"
      "package q; import p::*; parameter int J = K * 2; endpackage\n";
  const auto full = build(text);
  ASSERT_EQ(full.p->diags(), "");
  BuildContext ctx;
  ctx.packages_only = true;
  const auto slim = build(text, ctx);
  const PackageWorld a = export_units({&full}), b = export_units({&slim});
  ASSERT_EQ(a.packages.size(), 2u);
  ASSERT_EQ(b.packages.size(), a.packages.size());
  for (std::size_t i = 0; i < a.packages.size(); ++i) {
    EXPECT_EQ(a.packages[i].name, b.packages[i].name);
    ASSERT_EQ(a.packages[i].symbols.size(), b.packages[i].symbols.size());
    for (std::size_t k = 0; k < a.packages[i].symbols.size(); ++k) {
      const Symbol& x = a.packages[i].symbols[k];
      const Symbol& y = b.packages[i].symbols[k];
      SCOPED_TRACE(x.name);
      EXPECT_EQ(x.name, y.name);
      EXPECT_EQ(x.kind, y.kind);
      EXPECT_EQ(x.span, y.span);
      EXPECT_EQ(x.value, y.value);
      EXPECT_EQ(x.member_values, y.member_values);
      EXPECT_EQ(x.ty, y.ty);
    }
  }
  ASSERT_EQ(a.structs.size(), b.structs.size());
  for (std::size_t i = 0; i < a.structs.size(); ++i) EXPECT_EQ(a.structs[i].members, b.structs[i].members);
  EXPECT_TRUE(slim.all("l").empty());
  EXPECT_FALSE(full.all("l").empty());
}

TEST(SemPackageWorld, InstallsIntoOtherUnitsAndResolvesQualifiedNames) {
  const auto a = build("package p; typedef logic [4:0] t5; parameter int K = 7; endpackage\n");
  const PackageWorld w = export_units({&a});
  const auto b = build("module m; import p::*; p::t5 v; t5 v2; assign y = p::K + K; endmodule\n", {}, w);
  EXPECT_EQ(b.sym("v").ty.width().get(), 5u);
  EXPECT_EQ(b.sym("v2").ty.width().get(), 5u);
  EXPECT_EQ(b.sym("K").value, std::optional<i128>(7));
  EXPECT_EQ(width::self_type(b.view(), b.expr("p::K"), 0).width().get(), 32u);
  EXPECT_TRUE(b.model.scopes.package_names.empty());
  // A unit's own declaration of the package replaces the installed copy.
  const auto c = build("package p; parameter int K = 1; endpackage\n", {}, w);
  EXPECT_EQ(c.model.scopes.package_names, std::vector<std::string>{"p"});
  const auto k = c.model.scopes.resolve_in_package("p", "K");
  ASSERT_TRUE(k);
  EXPECT_TRUE(c.model.scopes.symbol(*k).init);
  EXPECT_FALSE(c.model.scopes.resolve_in_package("p", "t5"));
}

TEST(SemPackageWorld, PackagesDeclaredTwiceBecomeAmbiguous) {
  const auto a = build("package p; parameter int K = 1; endpackage\npackage q; parameter int Q = 1; endpackage\n");
  const auto b = build("package p; parameter int K = 2; endpackage\n");
  const auto twice = build("package r; endpackage\npackage r; endpackage\n");
  const PackageWorld w = export_units({&a, &b, &twice});
  EXPECT_EQ(w.ambiguous, (std::set<std::string, std::less<>>{"p", "r"}));
  ASSERT_EQ(w.packages.size(), 1u);
  EXPECT_EQ(w.packages[0].name, "q");
  const auto user = build("module m; assign y = p::K; endmodule\n", {}, w);
  EXPECT_FALSE(width::resolve_name(user.view(), user.expr("p::K")));
  EXPECT_TRUE(user.model.scopes.ambiguous_packages.contains("p"));
}

TEST(SemPackageWorld, SignatureIgnoresSpansAndEmptyPackages) {
  const auto a = build("package p; parameter int K = 1; endpackage\npackage e; endpackage\n");
  const auto b = build("\n\npackage p;   parameter int K = 1; endpackage\n");
  const auto c = build("package p; parameter int K = 2; endpackage\n");
  const PackageWorld wa = export_units({&a});
  const PackageWorld wb = export_units({&b});
  const PackageWorld wc = export_units({&c});
  EXPECT_TRUE(PackageWorld::same_signature(wa, wb));
  EXPECT_FALSE(PackageWorld::same_signature(wa, wc));
  PackageWorld wd = wb;
  wd.mark_ambiguous("zz");
  EXPECT_FALSE(PackageWorld::same_signature(wb, wd));
  EXPECT_FALSE(pkg::declares_package(build("module m; endmodule\n").p->tree));
}

TEST(SemPackageWorld, RoundsSettle) {
  // q uses p; the second round sees p's value in q.
  const auto text_p = std::string("package p; parameter int A = 3; endpackage\n");
  const auto text_q = std::string("package q; parameter int B = p::A * 2; endpackage\n");
  PackageWorld prev;
  int rounds = 0;
  for (; rounds < 6; ++rounds) {
    const auto up = build(text_p, {}, prev);
    const auto uq = build(text_q, {}, prev);
    PackageWorld next = export_units({&up, &uq});
    const bool same = PackageWorld::same_signature(prev, next);
    prev = std::move(next);
    if (same) break;
  }
  EXPECT_EQ(rounds, 2);
  EXPECT_EQ(prev.packages[1].symbols[0].value, std::optional<i128>(6));
}

}  // namespace
