// The lint model of modules: processes, statements, subroutine summaries
// and the module record the rules read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_compiler/rules/model/build_proc.hpp"
#include "rtl_compiler/rules/model/module.hpp"
#include "rtl_compiler/rules/model/stmt.hpp"
#include "rtl_compiler/rules/pred.hpp"
#include "rtl_compiler/tests/sem_support.hpp"

namespace {

namespace cst = quor_rtl_compiler::cst;
namespace md = quor_rtl_compiler::rules::model;
namespace pred = quor_rtl_compiler::rules::pred;
using K = cst::NodeKind;

std::string join(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : " ") + s;
  return out;
}

std::string gaps(const std::vector<quor_rtl_compiler::coverage::Suppression>& g) {
  std::vector<std::string> v;
  for (const auto& s : g) v.push_back(s.reason + (s.detail ? ":" + *s.detail : ""));
  return join(v);
}

template <class Set>
std::string names(const Set& s) {
  return join(std::vector<std::string>(s.begin(), s.end()));
}

std::vector<md::ModuleModel> models_of(const sem_support::Unit& u) {
  const md::SemLoopEval loops(u.view());
  return md::build(u.p->map, u.p->tokens, u.p->tree, u.model, loops);
}

const char* kind_name(md::ProcKind k) {
  static const char* const names[] = {"comb", "ff", "latch", "star", "events", "other", "initial", "final"};
  return names[static_cast<int>(k)];
}

std::string sensitivity(const md::Sensitivity& s) {
  static const char* const kinds[] = {"implicit", "star", "events", "absent", "opaque"};
  std::string out = kinds[static_cast<int>(s.kind)];
  static const char* const edges[] = {"pos ", "neg ", "edge ", ""};
  for (const auto& t : s.terms) out += std::string(" ") + edges[static_cast<int>(t.edge)] + t.name;
  return out;
}

std::string assignments(const md::ProcBlock& p) {
  std::vector<std::string> v;
  for (const auto& a : p.assignments) {
    std::string t = a.target.is_unresolved() ? "?" : a.target.name;
    v.push_back(t + "@" + std::to_string(a.cond_depth) + (a.non_blocking ? "nb" : ""));
  }
  return join(v);
}

TEST(LintModel, ProcessesByShape) {
  struct Case {
    const char* name;
    const char* block;
    const char* kind;
    const char* sens;
    const char* assigns;
    const char* reasons;
  };
  const std::vector<Case> cases{
      {"edges joined by or", "always @(posedge clk or negedge rst) q <= d;", "events", "events pos clk neg rst",
       "q@0nb", ""},
      {"level terms", "always @(a or b) y = a;", "events", "events a b", "y@0", ""},
      {"star", "always @(*) y = a;", "star", "star", "y@0", ""},
      {"comb is implicit", "always_comb begin if (a) y = 1; else y = 0; end", "comb", "implicit", "y@1 y@1", ""},
      {"ff keeps its events", "always_ff @(posedge clk) begin case (s) 0: if (a) q <= 1; endcase end", "ff",
       "events pos clk", "q@2nb", ""},
      {"body root is not counted", "always_ff @(posedge clk) if (a) case (s) 0: q <= 1; endcase", "ff",
       "events pos clk", "q@1nb", ""},
      {"no event control, delay", "always #5 clk = ~clk;", "other", "absent", "clk@0", ""},
      {"while loop", "initial while (a) b = 1;", "initial", "absent", "b@0", "loop-not-unrolled:WhileStmt"},
      {"bounded for loop", "always_comb for (int i = 0; i < 4; i++) y[i] = a;", "comb", "implicit", "y@0", ""},
      {"for loop with a variable bound", "always_comb for (int i = 0; i < a; i++) y[i] = a;", "comb", "implicit",
       "y@0", "loop-not-unrolled:for-loop condition"},
      {"foreach", "always_comb foreach (m[i]) m[i] = 0;", "comb", "implicit", "m@0",
       "unmodelled-statement:Unsupported unsupported-construct"},
      {"repeated unresolved targets", "always_comb begin {a, b} = 0; {a, b} = 1; end", "comb", "implicit", "?@0 ?@0",
       "unresolved-lvalue"},
      {"unknown task", "always_comb begin ext_task(y); end", "comb", "implicit", "",
       "task-or-function-call:ext_task"},
      {"increment", "always_ff @(posedge clk) cnt++;", "ff", "events pos clk", "cnt@0", ""},
      {"final", "final $display(a);", "final", "absent", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto u = sem_support::build(std::string("module m(input clk);\n logic a, b, y, q, d, s, rst, cnt;\n logic [3:0] m [4];\n ") +
                                      c.block + "\nendmodule\n");
    const auto models = models_of(u);
    ASSERT_EQ(models.size(), 1u);
    ASSERT_EQ(models[0].procs.size(), 1u);
    const md::ProcBlock& p = models[0].procs[0];
    EXPECT_STREQ(kind_name(p.kind), c.kind);
    EXPECT_EQ(sensitivity(p.sensitivity), c.sens);
    EXPECT_EQ(assignments(p), c.assigns);
    EXPECT_EQ(gaps(p.understanding.reasons), c.reasons);
  }
}

TEST(LintModel, ActionBlocksAreOpaqueNotModelled) {
  const auto u = sem_support::build(
      "module m(input clk);\n logic a, err;\n"
      " always_ff @(posedge clk) begin assert (a) else err = 1; end\nendmodule\n");
  const auto models = models_of(u);
  const md::ProcBlock& p = models.at(0).procs.at(0);
  EXPECT_EQ(assignments(p), "");
  EXPECT_TRUE(p.understanding.fully());
  EXPECT_EQ(names(p.call_writes), "err");
}

TEST(LintModel, BlockWithoutBody) {
  const auto u = sem_support::build("module m; always_comb ; endmodule\n");
  const auto models = models_of(u);
  const md::ProcBlock& p = models.at(0).procs.at(0);
  if (p.body == p.block) {
    EXPECT_EQ(gaps(p.understanding.reasons), "no-body");
    EXPECT_FALSE(p.unmodelled_effects);
  } else {
    EXPECT_EQ(u.p->tree.node(p.body).kind, K::NullStmt);
  }
}

TEST(LintModel, ExpressionStatements) {
  struct Case {
    const char* stmt;
    const char* want;
  };
  const std::vector<Case> cases{
      {"$finish;", "none"},
      {"$time;", "gap task-or-function-call:$time"},
      {"$display(a);", "none"},
      {"$readmemh(\"f\", mem);", "writes mem"},
      {"put(y);", "writes w y"},
      {"put({a, b});", "gap task-or-function-call:put"},
      {"other(y);", "gap task-or-function-call:other"},
      {"a == b;", "gap unmodelled-statement:an expression statement"},
      {"y++;", "update y"},
  };
  const std::string head =
      "module m;\n logic a, b, y, w; logic [7:0] mem [4];\n"
      " task put(output logic o); o = 1; w = 0; endtask\n initial begin\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stmt);
    const auto u = sem_support::build(head + "  " + c.stmt + "\n end\nendmodule\n");
    const auto models = models_of(u);
    const auto subs = md::subroutine::index_of(models.at(0).subroutines);
    std::optional<cst::NodeId> stmt;
    for (cst::NodeId n : u.p->tree.descendants(u.p->tree.root)) {
      if (u.p->tree.node(n).kind == K::ExprStmt && u.p->tree.is_poisoned(n) == std::nullopt &&
          u.p->tree.node(*u.p->tree.node(n).parent_id()).kind == K::StmtBlock &&
          u.p->tree.node(*u.p->tree.node(*u.p->tree.node(n).parent_id()).parent_id()).kind == K::ProceduralBlock)
        stmt = n;
    }
    ASSERT_TRUE(stmt);
    const auto e = md::stmt::classify_expr_stmt(u.p->map, u.p->tokens, u.p->tree, subs, *stmt);
    std::string got;
    switch (e.kind) {
      case md::stmt::ExprStmtEffect::Kind::NoEffect: got = "none"; break;
      case md::stmt::ExprStmtEffect::Kind::Update: got = "update " + e.target.name; break;
      case md::stmt::ExprStmtEffect::Kind::NotModelled: got = "gap " + gaps({*e.gap}); break;
      case md::stmt::ExprStmtEffect::Kind::CallWrites: got = "writes " + names(e.names); break;
      case md::stmt::ExprStmtEffect::Kind::ControlFlow: got = "flow"; break;
    }
    EXPECT_EQ(got, c.want);
  }
}

TEST(LintModel, SubroutineSummariesAndCallGraph) {
  const auto u = sem_support::build(
      "module m;\n logic x, y, z, r;\n"
      " function automatic void dup(); x = 1; endfunction\n"
      " function automatic void dup(); y = 1; endfunction\n"
      " task f(); g(); endtask\n task g(); f(); endtask\n task h(); f(); endtask\n"
      " task leaf(output logic o); o = r; z = 1; endtask\n"
      " task mid(); logic loc; leaf(y); leaf(loc); endtask\n"
      " task bad(); logic [3:0] v; leaf(v[1]); endtask\n"
      " task cnt(); x++; endtask\n"
      " task two(input a, input a); endtask\n"
      "endmodule\n");
  const auto models = models_of(u);
  std::vector<std::string> got;
  for (const auto& s : models.at(0).subroutines) {
    got.push_back(s.name + (s.modelled ? "+" : "-") + "[" + names(s.writes) + "|" + names(s.reads) + "]");
  }
  EXPECT_EQ(got, (std::vector<std::string>{"dup-[x|]", "dup-[y|]", "f-[|g]", "g-[|f]", "h-[|f]", "leaf+[z|r]",
                                           "mid+[y z|leaf r y]", "bad-[|leaf]", "cnt+[x|x]", "two-[|]"}));
}

TEST(LintModel, ModuleRecord) {
  const auto u = sem_support::build(
      "module top(input clk, output logic o);\n"
      "  wire w1, w2;\n  logic v;\n  genvar gi;\n"
      "  always_comb begin logic tmp; tmp = v; o = tmp; end\n"
      "  function automatic logic f(input logic a); logic inner; inner = a; return inner; endfunction\n"
      "  assign w1 = v;\n  assign {w1, w2} = 2'b0;\n"
      "  sub u1(.a(w1)), u2(.a(w2));\n"
      "  if (0) begin : g\n    logic hidden;\n    assign hidden = 1'b0;\n  end\n"
      "endmodule\n"
      "interface bus; endinterface\n");
  const auto models = models_of(u);
  ASSERT_EQ(models.size(), 1u);
  const md::ModuleModel& m = models[0];
  EXPECT_EQ(m.name, "top");
  std::vector<std::string> sigs;
  for (const auto& s : m.signals) {
    static const char* const kinds[] = {"net", "var", "port"};
    sigs.push_back(s.name + ":" + kinds[static_cast<int>(s.kind)] + (s.is_output ? ":out" : "") + (s.is_net ? ":wire" : ""));
  }
  EXPECT_EQ(sigs, (std::vector<std::string>{"clk:port", "o:port:out", "w1:net:wire", "w2:net:wire", "v:var"}));
  EXPECT_EQ(names(m.proc_locals), "tmp");
  ASSERT_EQ(m.cont_assigns.size(), 2u);
  EXPECT_TRUE(m.cont_assigns[0].understood);
  EXPECT_FALSE(m.cont_assigns[1].understood);
  ASSERT_EQ(m.instances.size(), 1u);
  EXPECT_EQ(m.instances[0].module_name, "sub");
  EXPECT_EQ(m.instances[0].instance_name, "u1");
  EXPECT_EQ(join(m.instances[0].idents), "sub u1 a w1 u2 a w2");
  EXPECT_EQ(gaps(m.understanding), "");
  ASSERT_EQ(m.excluded_spans.size(), 1u);
  EXPECT_EQ(m.signal("hidden"), nullptr);
  ASSERT_NE(m.signal("v"), nullptr);
  EXPECT_EQ(names(pred::excluded_names(m)), "a hidden sub tmp u1 u2 w1 w2");
}

TEST(LintModel, UnknownCallEffectsMakeEverySignalOpaque) {
  const auto u = sem_support::build("module m; logic a, b; assign a = ext(b); endmodule\n");
  const auto models = models_of(u);
  EXPECT_EQ(names(models.at(0).opaque_names), "a b");
  EXPECT_FALSE(models.at(0).cont_assigns.at(0).understood);
}

TEST(LintModel, ContextLiveInstancesAreAddedOnceAndSorted) {
  const auto u = sem_support::build(
      "module m;\n if (0) begin : g\n  sub u0();\n end\n sub u1();\nendmodule\n");
  auto models = models_of(u);
  ASSERT_EQ(models.at(0).instances.size(), 1u);
  std::vector<quor_rtl_compiler::source::PSpan> live;
  for (cst::NodeId n : u.p->tree.descendants(u.p->tree.root)) {
    if (u.p->tree.node(n).kind == K::InstanceDecl) live.push_back(u.p->tree.node(n).span);
  }
  for (int i = 0; i < 2; ++i) md::add_context_live_instances(u.p->map, u.p->tokens, u.p->tree, models, live);
  std::vector<std::string> got;
  for (const auto& i : models[0].instances) got.push_back(i.instance_name);
  EXPECT_EQ(got, (std::vector<std::string>{"u0", "u1"}));
}

}  // namespace

namespace {

TEST(LintModel, GenerateQueries) {
  const auto u = sem_support::build(
      "module m;\n for (genvar i = 0; i < 2; i++) begin : lp\n  if (i == 0) begin : inner end\n end\n"
      " if (1) begin : top end\nendmodule\n");
  const auto models = models_of(u);
  const md::ModuleModel& m = models.at(0);
  const auto& tree = u.p->tree;
  std::vector<cst::NodeId> fors, ifs, blocks;
  for (cst::NodeId n : tree.descendants(tree.root)) {
    if (tree.node(n).kind == K::GenerateFor) fors.push_back(n);
    if (tree.node(n).kind == K::GenerateIf) ifs.push_back(n);
    if (tree.node(n).kind == K::GenerateBlock) blocks.push_back(n);
  }
  ASSERT_EQ(fors.size(), 1u);
  ASSERT_EQ(ifs.size(), 2u);
  ASSERT_EQ(blocks.size(), 3u);
  // Both loop iterations share the loop body block; the inner if keeps one.
  EXPECT_EQ(md::instances_under(m.gen_instances, tree, fors[0]), (std::set<cst::NodeId>{blocks[0]}));
  EXPECT_EQ(md::instances_under(m.gen_instances, tree, ifs[0]), (std::set<cst::NodeId>{blocks[1]}));
  EXPECT_EQ(md::instances_under(m.gen_instances, tree, ifs[1]), (std::set<cst::NodeId>{blocks[2]}));
  const std::map<cst::NodeId, std::uint32_t> table{{fors[0], 7}, {blocks[2], 9}};
  EXPECT_EQ(md::block_label(blocks, u.p->map, u.p->tokens, tree, table, 7), std::optional<std::string>("lp"));
  EXPECT_EQ(md::block_label(blocks, u.p->map, u.p->tokens, tree, table, 9), std::optional<std::string>("top"));
  EXPECT_FALSE(md::block_label(blocks, u.p->map, u.p->tokens, tree, table, 1));
}

}  // namespace

namespace {

TEST(LintModel, CallChainsAreFollowedToTheDepthLimit) {
  struct Case {
    int tasks;
    bool reversed;
    bool modelled;
  };
  for (const Case c : {Case{33, false, true}, Case{34, false, false}, Case{34, true, true}}) {
    SCOPED_TRACE(std::to_string(c.tasks) + (c.reversed ? " reversed" : ""));
    std::vector<std::string> decls;
    for (int i = 0; i < c.tasks; ++i) {
      const std::string call = i + 1 < c.tasks ? "t" + std::to_string(i + 1) + "();" : "x = 1;";
      decls.push_back(" task t" + std::to_string(i) + "(); " + call + " endtask\n");
    }
    if (c.reversed) std::reverse(decls.begin(), decls.end());
    std::string text = "module m;\n logic x;\n";
    for (const auto& d : decls) text += d;
    const auto u = sem_support::build(text + "endmodule\n");
    const auto models = models_of(u);
    for (const auto& s : models.at(0).subroutines) {
      EXPECT_EQ(s.modelled, c.modelled) << s.name;
      EXPECT_EQ(names(s.writes), c.modelled ? "x" : names(s.writes)) << s.name;
    }
  }
}

}  // namespace
