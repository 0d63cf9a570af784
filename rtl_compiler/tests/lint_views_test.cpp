// Node, module and process views: derived facts and their caches.
#include <gtest/gtest.h>

#include <string>

#include "rtl_compiler/rules/ctx.hpp"
#include "rtl_compiler/rules/model/module.hpp"
#include "rtl_compiler/rules/view/module.hpp"
#include "rtl_compiler/rules/view/node.hpp"
#include "rtl_compiler/rules/view/proc.hpp"
#include "rtl_compiler/tests/sem_support.hpp"

namespace {

namespace md = quor_rtl_compiler::rules::model;
namespace rc = quor_rtl_compiler::rules::ctx;
namespace vw = quor_rtl_compiler::rules::view;
using K = quor_rtl_compiler::cst::NodeKind;

const md::NoLoopEval kNoLoops;

struct Fixture {
  sem_support::Unit u;
  std::vector<md::ModuleModel> models;
  std::unique_ptr<rc::Ctx> ctx;
  explicit Fixture(std::string text) : u(sem_support::build(std::move(text))) {
    models = md::build(u.p->map, u.p->tokens, u.p->tree, u.model, kNoLoops);
    ctx = std::make_unique<rc::Ctx>(u.view(), models, kNoLoops);
  }
};

TEST(LintViews, ConditionalNodes) {
  Fixture f(
      "module m(input clk); logic [7:0] a, b, c; logic s;\n"
      " always_ff @(posedge clk) begin a <= b; case (s) 1'b0: c <= b; endcase end\n"
      " assign a = s ? b + 1 : c;\nendmodule\n");
  EXPECT_FALSE(vw::NodeView(*f.ctx, f.u.node(K::NonBlockingAssign, "a <= b;")).is_conditional());
  EXPECT_TRUE(vw::NodeView(*f.ctx, f.u.node(K::NonBlockingAssign, "c <= b;")).is_conditional());
  EXPECT_TRUE(vw::NodeView(*f.ctx, f.u.expr("b + 1")).is_conditional());
}

TEST(LintViews, PartSelectFactsAreComputedOnceAndFold) {
  Fixture f(
      "module m; parameter int W = 4; logic [7:0] a; logic [3:0] y; int i;\n"
      " assign y = a[W+3:W];\n assign y = a[i+3:i];\n assign y = a[2];\nendmodule\n");
  vw::NodeFacts facts;
  const vw::NodeView v(*f.ctx, f.u.expr("a[W+3:W]"), &facts);
  const auto ps = v.part_select();
  ASSERT_TRUE(ps);
  EXPECT_EQ(ps->bound_values(), (std::optional<std::pair<md::Binding::second_type, md::Binding::second_type>>{{7, 4}}));
  ASSERT_TRUE(v.part_select());
  EXPECT_EQ(facts.calls, 2u);
  EXPECT_EQ(facts.cache_hits, 1u);
  EXPECT_EQ(facts.cache_misses, 1u);

  const auto variable = vw::NodeView(*f.ctx, f.u.expr("a[i+3:i]")).part_select();
  ASSERT_TRUE(variable);
  EXPECT_TRUE(variable->bounds());
  EXPECT_FALSE(variable->bound_values());
  EXPECT_FALSE(vw::NodeView(*f.ctx, f.u.expr("a[2]")).part_select());
}

TEST(LintViews, NotUnderstoodReasons) {
  Fixture f(
      "module m; logic a; initial while (a) a = 0; always_comb a = 1;\n"
      " if (a) begin : g end\nendmodule\n");
  const md::ModuleModel& m = f.models.at(0);
  EXPECT_EQ(vw::ModuleView(*f.ctx, m).not_understood(), m.understanding.at(0));
  EXPECT_EQ(vw::ProcView(*f.ctx, m, m.procs.at(0)).not_understood(),
            md::Suppression::with_detail("loop-not-unrolled", "WhileStmt"));
  EXPECT_EQ(vw::ProcView(*f.ctx, m, m.procs.at(1)).not_understood(), md::Suppression::plain("unsupported-construct"));
  EXPECT_TRUE(vw::ModuleView(*f.ctx, m).scope());
}

}  // namespace
