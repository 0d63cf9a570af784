#include <gtest/gtest.h>

#include "rtl_compiler/sem/elab.hpp"
#include "rtl_compiler/tests/sem_support.hpp"

namespace {

using namespace quor_rtl_compiler::sem;
using quor_rtl_compiler::cst::NodeKind;
using quor_rtl_compiler::coverage::Suppression;

struct Elaborated {
  sem_support::Unit u;
  NodeId module = 0;
  Elaboration e;

  NodeId block(std::string_view label) const {
    for (NodeId n : u.p->tree.descendants(u.p->tree.root)) {
      if (u.p->tree.node(n).kind == NodeKind::GenerateBlock &&
          direct_ident(u.p->map, u.p->tokens, u.p->tree, n) == std::optional<std::string>(label)) {
        return n;
      }
    }
    ADD_FAILURE() << "no block " << label;
    return 0;
  }
  std::vector<NodeId> all(NodeKind k) const {
    std::vector<NodeId> out;
    for (NodeId n : u.p->tree.descendants(u.p->tree.root)) {
      if (u.p->tree.node(n).kind == k) out.push_back(n);
    }
    return out;
  }
};

Elaborated elaborate(std::string body, bool clean = true) {
  Elaborated r;
  r.u = sem_support::build("module m #(parameter P = 2) (input logic [3:0] sig);\n" + body + "\nendmodule\n");
  if (clean) {
    EXPECT_EQ(r.u.p->diags(), "");
  }
  r.module = r.u.p->find(NodeKind::ModuleDecl).value_or(0);
  r.e = elab::elaborate(r.u.p->map, r.u.p->tokens, r.u.p->tree, r.u.model, r.module);
  return r;
}

std::vector<Suppression> gaps_of(const Elaborated& r) { return r.e.gaps; }

Suppression gap(const char* reason, const char* detail) { return Suppression::with_detail(reason, detail); }

TEST(SemElab, ModuleWithoutGenerateIsCompleteAndEmpty) {
  const auto r = elaborate("logic a; assign a = sig[0];");
  EXPECT_TRUE(r.e.complete);
  EXPECT_FALSE(r.e.has_generate);
  EXPECT_TRUE(r.e.gaps.empty());
  EXPECT_TRUE(r.e.excluded_roots_in(r.u.p->tree, r.module).empty());
}

TEST(SemElab, IfWithoutElseThatIsFalseLeavesItsBranchExcluded) {
  const auto r = elaborate("if (P == 3) begin : a logic w; end");
  ASSERT_TRUE(r.e.complete);
  EXPECT_TRUE(r.e.has_generate);
  ASSERT_EQ(r.e.selections.size(), 1u);
  EXPECT_EQ(r.e.selections[0].arm, GenArm::unselected());
  EXPECT_EQ(r.e.selections[0].taken, std::nullopt);
  EXPECT_EQ(r.e.excluded_roots, std::vector<NodeId>{r.block("a")});
  EXPECT_EQ(r.e.excluded_roots_in(r.u.p->tree, r.module), std::vector<NodeId>{r.block("a")});
  EXPECT_TRUE(r.e.excluded.contains(r.block("a")));
  EXPECT_TRUE(r.e.instances.empty());
  EXPECT_EQ(r.e.generate_names, (std::set<std::string, std::less<>>{"w"}));
}

TEST(SemElab, BranchesTakenInDifferentTripsAreBothActive) {
  const auto r = elaborate(
      "for (genvar i = 0; i < 2; i++) begin : g\n"
      "  if (i == 0) begin : a end else begin : b end\n"
      "end");
  ASSERT_TRUE(r.e.complete) << r.e.gaps.size();
  EXPECT_TRUE(r.e.excluded_roots.empty());
  EXPECT_TRUE(r.e.excluded.empty());
  ASSERT_EQ(r.e.selections.size(), 2u);
  EXPECT_EQ(r.e.selections[0].arm, GenArm::then_arm());
  EXPECT_EQ(r.e.selections[0].taken, r.block("a"));
  EXPECT_EQ(r.e.selections[0].env, (GenBindings{{"i", 0}}));
  EXPECT_EQ(r.e.selections[1].arm, GenArm::else_arm());
  EXPECT_EQ(r.e.selections[1].env, (GenBindings{{"i", 1}}));
  std::vector<std::string> paths;
  for (const auto& i : r.e.instances) paths.push_back(i.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"g[0]", "g[0].a", "g[1]", "g[1].b"}));
}

TEST(SemElab, LoopInsideALabelledBlockNamesEachTrip) {
  const auto r = elaborate(
      "generate begin : top\n"
      "  for (genvar i = 0; i < 4; i++) begin : g wire w; end\n"
      "end endgenerate");
  ASSERT_TRUE(r.e.complete);
  ASSERT_EQ(r.e.instances.size(), 5u);
  EXPECT_EQ(r.e.instances[0].path, "top");
  EXPECT_TRUE(r.e.instances[0].env.empty());
  EXPECT_EQ(r.e.instances[0].block, r.block("top"));
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const GenInstance& g = r.e.instances[k + 1];
    EXPECT_EQ(g.path, "top.g[" + std::to_string(k) + "]");
    EXPECT_EQ(g.env, (GenBindings{{"i", k}}));
    EXPECT_EQ(g.block, r.block("g"));
  }
  const NodeId loop = r.all(NodeKind::GenerateFor).at(0);
  EXPECT_EQ(r.e.trips, (std::map<NodeId, std::uint64_t>{{loop, 4}}));
  EXPECT_EQ(r.e.trips_by_env.at(loop), (std::map<GenBindings, std::uint64_t>{{{}, 4}}));
  EXPECT_EQ(r.e.generate_names, (std::set<std::string, std::less<>>{"i", "w"}));
}

TEST(SemElab, TripCountsPerOuterBindingAndNegativeIndices) {
  const auto r = elaborate(
      "for (genvar i = -1; i < 2; i++) begin : o\n"
      "  for (genvar j = 0; j <= i; j = j + 1) begin : n end\n"
      "end");
  ASSERT_TRUE(r.e.complete);
  const NodeId inner = r.all(NodeKind::GenerateFor).at(1);
  EXPECT_EQ(r.e.trips_by_env.at(inner),
            (std::map<GenBindings, std::uint64_t>{{{{"i", -1}}, 0}, {{{"i", 0}}, 1}, {{{"i", 1}}, 2}}));
  EXPECT_EQ(r.e.trips.at(inner), 2u);
  std::vector<std::string> paths;
  for (const auto& i : r.e.instances) paths.push_back(i.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"o[-1]", "o[0]", "o[0].n[0]", "o[1]", "o[1].n[0]", "o[1].n[1]"}));
}

TEST(SemElab, LoopThatNeverRunsExcludesItsBody) {
  const auto r = elaborate("for (genvar i = 0; i < 0; i++) begin : g end");
  ASSERT_TRUE(r.e.complete);
  EXPECT_TRUE(r.e.instances.empty());
  EXPECT_EQ(r.e.trips.begin()->second, 0u);
  EXPECT_EQ(r.e.excluded_roots, std::vector<NodeId>{r.block("g")});
}

TEST(SemElab, GapsOfLoopsAndCases) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<Suppression> gaps;
  };
  const std::vector<Case> cases = {
      {"step does not advance", "for (genvar i = 0; i < 4; i = i) begin : g end",
       {gap("generate-unroll-limit", "i: step does not advance")}},
      {"over the loop limit", "for (genvar i = 0; i < 9000; i++) begin : g end",
       {gap("generate-unroll-limit", "i: over 8192 trips or 65536 instances")}},
      {"module budget", "for (genvar i = 0; i < 300; i++) begin : a for (genvar j = 0; j < 300; j++) begin : b end end",
       {gap("generate-unroll-limit", "j: over 8192 trips or 65536 instances"),
        gap("generate-unroll-limit", "i: over 8192 trips or 65536 instances")}},
      {"step outside the table", "for (genvar i = 8; i > 0; i /= 2) begin : g end",
       {gap("generate-not-unrolled", "for-loop step")}},
      {"condition reads a port", "for (genvar i = 0; i < sig; i++) begin : g end",
       {gap("generate-not-unrolled", "for-loop condition")}},
      {"initial value reads a port", "for (genvar i = sig; i < 2; i++) begin : g end",
       {gap("generate-not-unrolled", "for-loop initial value")}},
      {"if condition reads a port", "if (sig) begin : g end", {gap("generate-not-unrolled", "generate if condition")}},
      {"case selector reads a port", "case (sig) 0: begin : g end endcase",
       {gap("generate-not-unrolled", "generate case selector")}},
      {"non-constant label before the match", "case (P) sig: begin : a end 2: begin : b end endcase",
       {gap("generate-not-unrolled", "generate case label")}},
      {"header without a step, and what it hides",
       "for (genvar i = 0; i < 2;) begin : g if (1) begin : h end end",
       {gap("generate-shape-not-modelled", "for header is not (init; cond; step)"),
        gap("generate-shape-not-modelled", "1 generate construct(s) the elaborator never reached")}},
      {"one gap per distinct reason", "if (sig) begin : a end\nif (sig) begin : b end\nif (P == 2) begin : c end",
       {gap("generate-not-unrolled", "generate if condition")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = elaborate(c.body);
    EXPECT_FALSE(r.e.complete);
    EXPECT_TRUE(r.e.has_generate);
    EXPECT_EQ(gaps_of(r), c.gaps);
    // Partial results never survive a gap.
    EXPECT_TRUE(r.e.instances.empty());
    EXPECT_TRUE(r.e.selections.empty());
    EXPECT_TRUE(r.e.trips.empty());
    EXPECT_TRUE(r.e.trips_by_env.empty());
    EXPECT_TRUE(r.e.excluded.empty());
    EXPECT_TRUE(r.e.excluded_roots.empty());
  }
}

TEST(SemElab, ConstructsWithoutTheirExpression) {
  struct Case {
    const char* body;
    Suppression gap;
  };
  const std::vector<Case> cases = {
      {"if () begin : g end", gap("generate-shape-not-modelled", "generate if has no condition")},
      {"case () 0: begin : g end endcase", gap("generate-shape-not-modelled", "generate case has no selector")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const auto r = elaborate(c.body, false);
    EXPECT_FALSE(r.e.complete);
    EXPECT_EQ(gaps_of(r), std::vector<Suppression>{c.gap});
  }
}

TEST(SemElab, CaseTakesTheFirstMatchingItem) {
  struct Case {
    const char* body;
    GenArm arm;
    const char* taken;   // label of the taken block, or empty
  };
  const std::vector<Case> cases = {
      {"case (P) 1, 2: begin : a end 2: begin : b end endcase", GenArm::item(0), "a"},
      {"case (P) 0: begin : a end P: begin : b end sig: begin : c end endcase", GenArm::item(1), "b"},
      {"case (P) default: begin : d end 0: begin : a end endcase", GenArm::default_arm(), "d"},
      {"case (P + 5) 0: begin : a end 1: begin : b end endcase", GenArm::unselected(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const auto r = elaborate(c.body);
    ASSERT_TRUE(r.e.complete);
    ASSERT_EQ(r.e.selections.size(), 1u);
    EXPECT_EQ(r.e.selections[0].arm, c.arm);
    EXPECT_EQ(r.e.selections[0].site, r.all(NodeKind::GenerateCase).at(0));
    if (*c.taken) {
      EXPECT_EQ(r.e.selections[0].taken, r.block(c.taken));
      EXPECT_FALSE(r.e.excluded.contains(r.block(c.taken)));
      EXPECT_EQ(r.e.excluded_roots.size(), r.all(NodeKind::GenerateBlock).size() - 1);
    } else {
      EXPECT_EQ(r.e.selections[0].taken, std::nullopt);
    }
  }
}

TEST(SemElab, IncompleteElaborationExcludesEveryOutermostConstruct) {
  const auto r = elaborate(
      "if (P == 2) begin : a if (1) begin : inner end end\n"
      "for (genvar i = 0; i < sig; i++) begin : g end\n"
      "generate case (P) 2: begin : c end endcase endgenerate");
  ASSERT_FALSE(r.e.complete);
  const NodeId region = r.all(NodeKind::GenerateRegion).at(0);
  const NodeId loop = r.all(NodeKind::GenerateFor).at(0);
  const NodeId outer_if = r.all(NodeKind::GenerateIf).at(0);
  EXPECT_EQ(r.e.excluded_roots_in(r.u.p->tree, r.module), (std::vector<NodeId>{region, loop, outer_if}));
}

}  // namespace
