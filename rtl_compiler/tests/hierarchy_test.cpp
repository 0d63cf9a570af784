// Hierarchy elaboration: tops, children, keys, limits and every gap, shown
// through the text tree.
#include <gtest/gtest.h>

#include "rtl_compiler/tests/design_support.hpp"

namespace {

namespace h = quor_rtl_compiler::design::hierarchy;
using design_support::make_design;
using quor_rtl_compiler::design::Suppression;

struct StringOut final : h::TextOut {
  std::string text;
  std::expected<void, quor_base::OsError> write(std::string_view bytes) override {
    text += bytes;
    return {};
  }
};

std::string text_of(const h::HierarchyReport& r) {
  StringOut out;
  EXPECT_TRUE(h::write_text(out, r).has_value());
  return out.text;
}

std::size_t count_nodes(const h::HierarchyNode& n) {
  std::size_t k = 1;
  for (const auto& c : n.children) k += count_nodes(c);
  return k;
}

TEST(Hierarchy, ElaboratesDesignsIntoTheExpectedTree) {
  struct Case {
    const char* name;
    std::vector<std::string> units;
    std::vector<std::string> tops;
    const char* expected;
  };
  const Case cases[] = {
      {"no modules", {"interface i; endinterface"}, {}, ""},
      {"tops are the modules nobody instantiates",
       {"module leaf #(parameter W = 1) (input logic [W-1:0] a); endmodule\n"
        "module mid #(parameter N = 2) (); leaf #(.W(N + 1)) l (.a()); endmodule\n"
        "module top; mid #(5) m0 (); mid m1 (); endmodule\n"
        "module spare; endmodule"},
       {},
       "spare : spare\n"
       "top : top\n"
       "  top.m0 : mid #(N=5)\n"
       "    top.m0.l : leaf #(W=6)\n"
       "  top.m1 : mid\n"
       "    top.m1.l : leaf #(W=3)\n"},
      {"mutual instantiation makes every module a top",
       {"module a; b u (); endmodule module b; a v (); endmodule"},
       {},
       "a : a\n"
       "  a.u : b\n"
       "    a.u.v : a\n"
       "      ! hierarchy-cycle: a\n"
       "b : b\n"
       "  b.v : a\n"
       "    b.v.u : b\n"
       "      ! hierarchy-cycle: b\n"},
      {"named tops, undeclared and declared twice",
       {"module d; endmodule module d; endmodule module t; endmodule"},
       {"zz", "d", "t"},
       "zz : zz\n"
       "  ! instantiated-module-not-given\n"
       "d : d\n"
       "  ! instantiated-module-declared-twice\n"
       "t : t\n"},
      {"missing, doubled, array and colliding instances",
       {"module s; endmodule module dup; endmodule module dup; endmodule\n"
        "module top; s u (); s u (); nope n (); dup x (); s arr [3:0] (); endmodule"},
       {"top"},
       "top : top\n"
       "  ! hierarchy-path-collision: top.u\n"
       "  top.u : s\n"
       "  top.n : nope\n"
       "    ! instantiated-module-not-given\n"
       "  top.x : dup\n"
       "    ! instantiated-module-declared-twice\n"
       "  top.arr : s\n"
       "    ! instance-array-not-modelled\n"},
      {"an override that does not fold gives a gap child per item",
       {"module s #(parameter P = 1) (); endmodule module top; logic v; s #(.P(v)) a (), b (); endmodule"},
       {"top"},
       "top : top\n"
       "  top.a : s\n"
       "    ! parameter-override-not-folded: P\n"
       "  top.b : s\n"
       "    ! parameter-override-not-folded: P\n"},
      {"an override that does not fold still elaborates what lies below",
       {"module leaf; endmodule\n"
        "module s #(parameter int P [2] = '{1, 2}, parameter W = 1) (); leaf l (); if (W > 1) begin : g leaf m (); end "
        "endmodule\n"
        "module top; int v [2]; s #(.P(v), .W(2)) a (); endmodule"},
       {"top"},
       "top : top\n"
       "  top.a : s #(W=2)\n"
       "    ! parameter-override-not-folded: P\n"
       "    top.a.l : leaf\n"
       "    top.a.g.m : leaf\n"},
      {"a string override folds to its characters",
       {"module leaf; endmodule\n"
        "module mid #(parameter string S = \"A\", parameter K = \"none\") ();\n"
        "  if (S == \"B\" && K != \"none\") begin : g leaf l (); end\nendmodule\n"
        "module top; mid #(.S(\"B\"), .K(\"MINI\")) m (); endmodule"},
       {"top"},
       "top : top\n"
       "  top.m : mid #(S=66, K=1296649801)\n"
       "    top.m.g.l : leaf\n"},
      {"generate loops, branches and blocks",
       {"module s #(parameter P = 0) (); endmodule\n"
        "module top;\n"
        "  for (genvar i = 0; i < 2; i++) begin : g s #(.P(i + 1)) u (); end\n"
        "  if (0) begin : a s dead (); end else begin : b s live (); end\n"
        "  if (1) begin : o for (genvar j = 0; j < 2; j++) begin s w (); end end\n"
        "  for (genvar k = 0; k < 2; k++) s bare ();\n"
        "endmodule"},
       {"top"},
       "top : top\n"
       "  ! generate-shape-not-modelled: instance has no elaborated genvar environment\n"
       "  ! hierarchy-path-collision: top.o.w\n"
       "  top.g[0].u : s #(P=1)\n"
       "  top.g[1].u : s #(P=2)\n"
       "  top.b.live : s\n"
       "  top.o.w : s\n"},
      {"a generate construct that cannot be decided",
       {"module s; endmodule module top; logic x; if (x) begin : a s u (); end s v (); endmodule"},
       {"top"},
       "top : top\n"
       "  ! generate-not-unrolled: generate if condition\n"
       "  top.v : s\n"},
      {"a target with a damaged header has no children",
       {"module top; bad b (); endmodule", "module bad; s x (); $display(\"x\"); endmodule module s; endmodule"},
       {"top"},
       "top : top\n"
       "  top.b : bad\n"
       "    ! instantiated-module-header-not-understood\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = make_design(c.units);
    const h::HierarchyReport r = d->hierarchy(c.tops);
    EXPECT_TRUE(r.computed);
    EXPECT_EQ(text_of(r), c.expected);
  }
}

TEST(Hierarchy, ShrinkingRecursionStopsBelowDepthEight) {
  auto d = make_design({"module r #(parameter N = 20) (); r #(N - 1) u (); endmodule"});
  const h::HierarchyReport r = d->hierarchy();
  ASSERT_EQ(r.roots.size(), 1u);
  const h::HierarchyNode* n = &r.roots[0];
  std::string path = "r";
  for (int depth = 1; depth <= 8; ++depth) {
    ASSERT_EQ(n->children.size(), 1u) << depth;
    n = &n->children[0];
    path += ".u";
    EXPECT_EQ(n->path, path);
    ASSERT_EQ(n->parameters.size(), 1u);
    EXPECT_EQ(n->parameters[0].scalar, 20 - depth);
    EXPECT_TRUE(n->gaps.empty());
  }
  ASSERT_EQ(n->children.size(), 1u);
  const h::HierarchyNode& limit = n->children[0];
  EXPECT_EQ(limit.path, path + ".u");
  EXPECT_EQ(limit.module, "r");
  EXPECT_EQ(limit.instance, "u");
  EXPECT_EQ(limit.gaps, std::vector<Suppression>{Suppression::plain("elaboration-depth-limit")});
  EXPECT_TRUE(limit.parameters.empty());
}

TEST(Hierarchy, NodeBudgetBoundsTheWholeReport) {
  // 300 x 300 leaves would be 90601 nodes.
  std::string mid = "module mid; ";
  std::string top = "module top; ";
  for (int i = 0; i < 300; ++i) {
    mid += "leaf l" + std::to_string(i) + " (); ";
    top += "mid m" + std::to_string(i) + " (); ";
  }
  auto d = make_design({"module leaf; endmodule\n" + mid + "endmodule\n" + top + "endmodule\nmodule z; endmodule"});
  const h::HierarchyReport r = d->hierarchy({"top", "z"});
  ASSERT_EQ(r.roots.size(), 1u);
  EXPECT_EQ(count_nodes(r.roots[0]), h::kNodeBudget);
  EXPECT_EQ(r.global_gaps, std::vector<Suppression>{Suppression::with_detail("hierarchy-node-budget", "z")});
  // The node that could not place its child carries the gap; its ancestors stop too.
  const h::HierarchyNode& last = r.roots[0].children.back();
  EXPECT_EQ(last.gaps, std::vector<Suppression>{Suppression::plain("hierarchy-node-budget")});
  EXPECT_EQ(r.roots[0].children.size(), 218u);   // 1 + 218 * 301 > 65536 > 1 + 217 * 301
}

TEST(Hierarchy, PortsComeFromTheSpecialisedContract) {
  auto d = make_design({"module s #(parameter W = 1) (input logic [W-1:0] a, output real r); endmodule\n"
                        "module n; endmodule\n"
                        "module top; s #(.W(9)) u (); n v (); endmodule"});
  const h::HierarchyReport r = d->hierarchy({"top"});
  ASSERT_EQ(r.roots.at(0).children.size(), 2u);
  const auto& u = r.roots[0].children[0];
  ASSERT_EQ(u.ports.size(), 2u);
  EXPECT_EQ(u.ports[0].name, "a");
  EXPECT_EQ(u.ports[0].width, 9u);
  EXPECT_FALSE(u.ports[0].sizeless);
  EXPECT_EQ(u.ports[1].width, std::nullopt);
  EXPECT_TRUE(u.ports[1].sizeless);
  // A module written without a port list has no ports and no gap for it.
  const auto& v = r.roots[0].children[1];
  EXPECT_TRUE(v.ports.empty());
  EXPECT_TRUE(v.gaps.empty());
}

TEST(Hierarchy, CachesEachSpecialisationOnce) {
  auto d = make_design({"module s #(parameter W = 1) (input logic [W-1:0] a); endmodule\n"
                        "module top; s #(4) a (); s #(4) b (); s #(5) c (); s e (); endmodule"});
  (void)d->hierarchy({"top"});
  const auto& t = d->timings.hierarchy_detail;
  EXPECT_EQ(t.node_visits, 5u);
  EXPECT_EQ(t.specialized_sem_build.calls, 2u);
  EXPECT_EQ(t.specialized_sem_build.cache_hits, 1u);
  EXPECT_EQ(t.port_contract_read.requests, 5u);
  EXPECT_EQ(t.port_contract_read.calls, 4u);
  EXPECT_EQ(t.target_header.requests, 5u);
  EXPECT_EQ(t.target_header.cache_misses, 2u);
  EXPECT_EQ(t.instance_declarations.cache_hits, 3u);
}

TEST(Hierarchy, SpecialisationKeysSpellEveryOverride) {
  namespace sem = quor_rtl_compiler::sem;
  sem::ParamOverride depth{"DEPTH", 16, {}, {}};
  sem::ParamOverride width{"WIDTH", -8, {}, {}};
  sem::ParamOverride cfg{"CFG", std::nullopt, {{"a", 1}, {"b", -2}}, {}};
  EXPECT_EQ(h::specialization_key("fifo", {}), "fifo");
  EXPECT_EQ(h::specialization_key("fifo", std::vector{depth, width}), "fifo|DEPTH=16|WIDTH=-8");
  EXPECT_EQ(h::specialization_key("bus", std::vector{cfg}), "bus|CFG=a:1,b:-2,");
}

TEST(Hierarchy, GapsSortByReasonThenDetailWithoutRepeats) {
  std::vector<Suppression> gaps{Suppression::plain("b"), Suppression::with_detail("a", "x"), Suppression::plain("a"),
                                Suppression::with_detail("a", "x")};
  h::sort_gaps(gaps);
  EXPECT_EQ(gaps, (std::vector<Suppression>{Suppression::plain("a"), Suppression::with_detail("a", "x"),
                                            Suppression::plain("b")}));
}

}  // namespace
