#include <gtest/gtest.h>

#include <set>

#include "rtl_compiler/sem/ty.hpp"
#include "rtl_compiler/semantic_snapshot/facts.hpp"
#include "rtl_compiler/semantic_snapshot/model.hpp"
#include "rtl_compiler/tests/snapshot_support.hpp"

namespace {

namespace ss = quor_rtl_compiler::semantic_snapshot;
namespace sem = quor_rtl_compiler::sem;
using snapshot_support::num_fact;

TEST(SemanticSnapshotModel, PathsCompareByComponent) {
  struct Case {
    const char* a;
    const char* b;
    int expected;   // sign of a <=> b
  };
  const Case cases[] = {
      {"a/b", "a//b", 0},     {"a/b/", "a/b", 0},     {"a", "a/b", -1},   {"a/b", "a.b", -1},
      {"/z", "a", -1},        {"b/a", "a/z", 1},      {"ab", "a/b", 1},   {"./a", "a", -1},
      {"a/./b", "a/b", 0},    {"../a", "a", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    const auto r = ss::compare_paths(c.a, c.b);
    EXPECT_EQ(r < 0 ? -1 : (r > 0 ? 1 : 0), c.expected);
  }
}

TEST(SemanticSnapshotModel, FactsEqualOnlyWithGapsInTheSameOrder) {
  using F = ss::SemanticFact<std::uint32_t>;
  const ss::SemanticGap a = ss::SemanticGap::plain("a");
  const ss::SemanticGap b = ss::SemanticGap::plain("b");
  EXPECT_EQ(F::unknown({a, b}), F::unknown({a, b}));
  EXPECT_NE(F::unknown({a, b}), F::unknown({b, a}));
  EXPECT_NE(F::unknown({ss::SemanticGap{"a", std::string()}}), F::unknown({a}));
  EXPECT_NE(F::known(1), F::not_applicable("x"));
  EXPECT_NE(F::not_applicable("x"), F::unknown("x"));
}

TEST(SemanticSnapshotModel, LocatedGapsSortRunLevelFirstThenDetailAfterPlain) {
  ss::SemanticSnapshot s;
  ss::SemanticSpan at;
  at.file = "u.sv";
  s.gaps.push_back({ss::SemanticGap{"g", std::string("d")}, "u.sv", at});
  s.gaps.push_back({ss::SemanticGap::plain("g"), "u.sv", at});
  s.gaps.push_back({ss::SemanticGap::plain("semantic-source-invalid"), std::nullopt, std::nullopt});
  ss::sort_snapshot(s);
  EXPECT_EQ(snapshot_support::located_gaps(s),
            "semantic-source-invalid - -\n"
            "g u.sv u.sv:0:0-0:0\n"
            "g(d) u.sv u.sv:0:0-0:0\n");
}

TEST(SemanticSnapshotModel, OwnerIsTheInnermostContainerFirstInTreeOrder) {
  const auto site = [](std::string name, std::uint32_t unit, std::uint32_t start, std::uint32_t end) {
    ss::ContainerSite s;
    s.name = std::move(name);
    s.unit_span = {unit, start, end};
    return s;
  };
  const std::vector<ss::ContainerSite> sites = {site("outer", 0, 0, 100), site("inner", 0, 10, 50),
                                                site("twin", 0, 20, 60), site("other", 1, 0, 100)};
  struct Case {
    ss::PSpan span;
    const char* owner;
  };
  const Case cases[] = {
      {{0, 20, 30}, "inner"}, {{0, 55, 58}, "twin"}, {{0, 5, 8}, "outer"},
      {{0, 90, 120}, "-"},    {{1, 0, 0}, "other"},  {{2, 0, 0}, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owner);
    EXPECT_EQ(snapshot_support::owner(ss::owner_at(sites, c.span)), c.owner);
  }
}

sem::Type integral(std::uint32_t base, std::vector<sem::Width> packed) {
  sem::Type t = sem::Type::integral(sem::Width::known(base), sem::Signedness::Unsigned);
  t.packed = std::move(packed);
  return t;
}

std::string type_text(const ss::SemanticType& t) {
  using snapshot_support::fact;
  std::string out = "class=" + fact(t.type_class, [](ss::SemanticTypeClass c) {
                      return std::string(c == ss::SemanticTypeClass::Integral ? "int" : "nonint");
                    });
  out += " sign=" + fact(t.sign, [](ss::SemanticSign s) { return std::string(s == ss::SemanticSign::Signed ? "s" : "u"); });
  out += " base=" + num_fact(t.base_width) + " width=" + num_fact(t.width);
  for (const auto& d : t.packed_dimensions) {
    out += " [" + num_fact(d.width) + " " +
           fact(d.range, [](const ss::SemanticRange& r) {
             return snapshot_support::i128_text(r.left) + ":" + snapshot_support::i128_text(r.right);
           }) +
           "]";
  }
  out += " unpacked=" + std::to_string(t.unpacked_dimensions.size());
  out += " members=" + fact(t.members, [](const std::vector<ss::SemanticStructMember>& m) {
           std::string names;
           for (const auto& x : m) names += "(" + x.name + " " + type_text(x.type) + ")";
           return names;
         });
  return out;
}

TEST(SemanticSnapshotFacts, TypeConversion) {
  sem::Type unknown_class = integral(8, {});
  unknown_class.type_class = sem::TypeClass::Unknown;
  unknown_class.signedness = sem::Signedness::Unknown;
  sem::Type ranged = integral(1, {sem::Width::known(4), sem::Width::unknown()});
  ranged.packed_ranges = {sem::Range{3, 0}};
  sem::Type aggregate = integral(1, {});
  aggregate.unpacked_count = 1;
  aggregate.unpacked_ranges = {sem::Range{0, 3}};
  sem::Type strukt = integral(5, {});
  strukt.struct_id = 0;
  sem::Type missing = strukt;
  missing.struct_id = 7;
  std::vector<sem::StructInfo> structs(1);
  structs[0].members = {{"f", integral(4, {})}, {"self", strukt}};

  struct Case {
    const char* name;
    sem::Type ty;
    std::string expected;
  };
  const Case cases[] = {
      {"2048 by 1024 exceeds the limit", integral(1, {sem::Width::known(2048), sem::Width::known(1024)}),
       "class=int sign=u base=1 width=?width-unknown [2048 ?range-unavailable] [1024 ?range-unavailable] "
       "unpacked=0 members=-not-a-packed-struct"},
      {"1024 by 1024 is the limit", integral(1, {sem::Width::known(1024), sem::Width::known(1024)}),
       "class=int sign=u base=1 width=1048576 [1024 ?range-unavailable] [1024 ?range-unavailable] unpacked=0 "
       "members=-not-a-packed-struct"},
      {"one vector at the limit", integral(1, {sem::Width::known(1048576)}),
       "class=int sign=u base=1 width=1048576 [1048576 ?range-unavailable] unpacked=0 members=-not-a-packed-struct"},
      {"no packed dimension takes the base unchecked", integral(4000000, {}),
       "class=int sign=u base=4000000 width=4000000 unpacked=0 members=-not-a-packed-struct"},
      {"non-integral", sem::Type::non_integral(),
       "class=nonint sign=-non-integral-type base=-non-integral-type width=-non-integral-type unpacked=0 "
       "members=-not-a-packed-struct"},
      {"unknown class", unknown_class,
       "class=?type-class-unknown sign=?signedness-unknown base=8 width=?width-unknown unpacked=0 "
       "members=-not-a-packed-struct"},
      {"unknown packed count", ranged,
       "class=int sign=u base=1 width=?width-unknown [4 3:0] [?packed-width-unknown ?range-unavailable] unpacked=0 "
       "members=-not-a-packed-struct"},
      {"unpacked", aggregate, "class=int sign=u base=1 width=-unpacked-aggregate unpacked=1 members=-not-a-packed-struct"},
      {"struct containing itself", strukt,
       "class=int sign=u base=5 width=5 unpacked=0 members=(f class=int sign=u base=4 width=4 unpacked=0 "
       "members=-not-a-packed-struct)(self class=int sign=u base=5 width=5 unpacked=0 "
       "members=?recursive-struct-layout)"},
      {"struct without layout", missing,
       "class=int sign=u base=5 width=5 unpacked=0 members=?struct-layout-unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<sem::StructId> converting;
    EXPECT_EQ(type_text(ss::semantic_type(structs, c.ty, converting)), c.expected);
    EXPECT_TRUE(converting.empty());
  }
}

TEST(SemanticSnapshotFacts, ConstantsOfDeclarations) {
  auto x = snapshot_support::snapshot_of({"module m;\n"
                                          "  parameter int P = 3 + 4;\n"
                                          "  parameter Q = R;\n"
                                          "  typedef enum logic [1:0] {A, B} e_t;\n"
                                          "  typedef struct packed { logic [3:0] f; logic [3:0] g; } s_t;\n"
                                          "  parameter s_t S = '{f: 1, g: 2};\n"
                                          "  wire w;\n"
                                          "endmodule\n"});
  std::string out;
  for (const auto& s : x->s.symbols) out += s.name + " " + snapshot_support::constant(s.constant) + "\n";
  EXPECT_EQ(out,
            "P 7/w32/s\n"
            "Q ?constant-not-proven\n"
            "e_t -symbol-has-no-constant-value\n"
            "A 0/w2/u\n"
            "B 1/w2/u\n"
            "s_t -symbol-has-no-constant-value\n"
            "S {f=1,g=2}\n"
            "w -symbol-has-no-constant-value\n");
}

}  // namespace
