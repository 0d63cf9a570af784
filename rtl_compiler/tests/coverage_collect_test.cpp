// The coverage report of one unit: file, module and process rows, class
// rows, the ordinary subroutine census and expression widths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_compiler/coverage/collect.hpp"
#include "rtl_compiler/lib.hpp"
#include "rtl_compiler/rules/model/module.hpp"
#include "rtl_compiler/tests/sem_support.hpp"

namespace {

namespace cov = quor_rtl_compiler::coverage;
namespace md = quor_rtl_compiler::rules::model;
namespace cst = quor_rtl_compiler::cst;
using cov::Suppression;

cov::CoverageReport collect(const sem_support::Unit& u, quor_rtl_compiler::rules::engine::LedgerCensus census = {}) {
  const md::SemLoopEval loops(u.view());
  const auto models = md::build(u.p->map, u.p->tokens, u.p->tree, u.model, loops);
  return cov::collect(u.view(), u.p->unit, models, std::move(census));
}

TEST(CoverageCollect, LostSyncMarksEveryRowOfTheUnit) {
  const auto u = sem_support::build(
      "module a(input logic x, output logic y);\n  always_comb y = x;\nendmodule\n"
      "module b; assign = ; endmodule\n");
  quor_rtl_compiler::rules::engine::LedgerCensus census;
  cov::InstanceOutcome outcome;
  outcome.module_name = "a";
  outcome.instance_name = "u0";
  outcome.type_name = "leaf";
  outcome.analysed = true;
  census.instances.push_back(outcome);
  census.counts[6010] = {1, 1, 0};
  const cov::CoverageReport r = collect(u, census);
  ASSERT_EQ(r.files.size(), 1u);
  EXPECT_TRUE(r.files[0].lost_sync);
  ASSERT_EQ(r.modules.size(), 2u);
  EXPECT_FALSE(r.modules[0].analyzed);
  EXPECT_EQ(r.modules[0].suppressed_by, std::vector<Suppression>{Suppression::plain("unit-lost-sync")});
  EXPECT_EQ(r.modules[1].suppressed_by,
            (std::vector<Suppression>{Suppression::plain("parse-error"), Suppression::plain("unit-lost-sync")}));
  ASSERT_EQ(r.procs.size(), 1u);
  EXPECT_EQ(r.procs[0].kind, "always_comb");
  EXPECT_EQ(r.procs[0].line, 2u);
  EXPECT_FALSE(r.procs[0].analyzed);
  ASSERT_EQ(r.instances.size(), 1u);
  EXPECT_FALSE(r.instances[0].analyzed);
  EXPECT_EQ(r.instances[0].label(), "t.sv::a/u0 (leaf)");
  EXPECT_EQ(r.rule_sites.at(6010).judged, 1u);
  EXPECT_FALSE(r.rule_reasons.has_value());
}

TEST(CoverageCollect, CleanModuleAndItsBlocksAreAnalysed) {
  const auto u = sem_support::build(
      "module m(input logic clk, input logic [3:0] d, output logic [3:0] q);\n"
      "  always_ff @(posedge clk) q <= d;\n"
      "  always @(*) begin end\n"
      "  initial begin end\n"
      "endmodule\n");
  const cov::CoverageReport r = collect(u);
  ASSERT_EQ(r.modules.size(), 1u);
  EXPECT_TRUE(r.modules[0].analyzed);
  EXPECT_TRUE(r.modules[0].suppressed_by.empty());
  std::vector<std::string> kinds;
  for (const auto& p : r.procs) kinds.push_back(p.kind + "@" + std::to_string(p.line) + (p.analyzed ? "" : "!"));
  EXPECT_EQ(kinds, (std::vector<std::string>{"always_ff@2", "always @(*)@3", "initial@4"}));
  EXPECT_TRUE(r.ordinary_subroutines.measured);
  EXPECT_TRUE(r.class_syntax.class_type_references_measured);
}

TEST(CoverageCollect, ExpressionWidthsNameTheRootCause) {
  const auto u = sem_support::build(
      "module m(output logic [3:0] y);\n"
      "  assign y = q + 4'd1;\n"
      "  initial $display(\"x\");\n"
      "  initial $Display(1);\n"
      "endmodule\n");
  const cov::ExprCoverage e = collect(u).expressions;
  EXPECT_EQ(e.total, e.known + e.unknown + e.sizeless);
  EXPECT_EQ(e.unknown_roots.at("unresolved name (package or file we were not given)"), 1u);
  EXPECT_EQ(e.sizeless_kinds.at("a system task (it returns no value)"), 1u);
  EXPECT_EQ(e.sizeless_kinds.at("a string literal"), 1u);
  // Another letter case is not a known system task: its width is just unknown.
  EXPECT_EQ(e.unknown_roots.at("function call"), 1u);
  // The sum is unknown because of its operand: it is not a root itself.
  EXPECT_EQ(e.unknown_roots.count("binary-expr"), 0u);
}

TEST(CoverageCollect, WidthsAboveOneMebibitAreUnknown) {
  const auto u = sem_support::build(
      "module m;\n  typedef logic [1023:0] w_t;\n  w_t [1023:0] big;\n  w_t [1024:0] bigger;\n  logic y;\n"
      "  assign y = big[0][0];\n  assign y = bigger[0][0];\nendmodule\n");
  const cov::ExprCoverage e = collect(u).expressions;
  EXPECT_EQ(e.unknown, 1u);
  EXPECT_EQ(e.unknown_roots, (cov::CauseCounts{{"declared signal whose type we could not size", 1}}));
  EXPECT_EQ(e.known, e.total - 1);
}

TEST(CoverageCollect, ExpressionsInsideClassesCountAsPoisoned) {
  const auto u = sem_support::build("class C; int x; function void f(); x = x + 1; endfunction endclass\n");
  const cov::ExprCoverage e = collect(u).expressions;
  EXPECT_EQ(e.total, 0u);
  EXPECT_EQ(e.in_poisoned_region, 4u);
}

TEST(CoverageCollect, ClassRowsAndForwardDeclarations) {
  const auto u = sem_support::build(
      "typedef class A;\n"
      "class A; endclass\n"
      "class B extends A; endclass\n"
      "class #(int W = 1) P; endclass\n"
      "class Q #(type T = int) extends T; endclass\n"
      "class R extends base #(8); endclass\n");
  const cov::CoverageReport r = collect(u);
  EXPECT_EQ(r.class_forward_declarations, 1u);
  std::vector<std::string> rows;
  for (const auto& c : r.classes) {
    rows.push_back(c.class_name + "@" + std::to_string(c.line) + ":" + c.unresolved_reason.value_or("resolved"));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"A@2:resolved", "B@3:class-hierarchy-not-modelled",
                                            "<missing>@4:class-header-invalid",
                                            "Q@5:class-hierarchy-not-modelled", "R@6:class-hierarchy-not-modelled"}));
  EXPECT_EQ(r.class_syntax.class_extends_total, 3u);
  EXPECT_EQ(r.class_syntax.class_extends_type_formal, 1u);
  EXPECT_EQ(r.class_syntax.class_extends_nominal, 2u);
  EXPECT_EQ(r.class_syntax.class_extends_parameterized, 1u);
}

TEST(CoverageCollect, UnparsedClassIsAttributedItsInnermostRegion) {
  auto u = sem_support::build("class A; int x; endclass\nclass B; endclass\n");
  // Stand-ins for what the parser could not turn into a class: the first
  // declaration and its header become two nested unsupported regions.
  cst::Cst& tree = u.p->tree;
  int retyped = 0;
  for (cst::NodeId n : tree.descendants(tree.root)) {
    if (retyped < 2 && (tree.node(n).kind == cst::NodeKind::ClassDecl || tree.node(n).kind == cst::NodeKind::ClassHeader)) {
      tree.nodes[n].kind = cst::NodeKind::Unsupported;
      ++retyped;
    }
  }
  ASSERT_EQ(retyped, 2);
  tree.reindex();
  const cov::CoverageReport r = collect(u);
  ASSERT_EQ(r.classes.size(), 2u);
  EXPECT_EQ(r.classes[0].class_name, "A");
  EXPECT_FALSE(r.classes[0].declaration_parsed);
  EXPECT_EQ(r.classes[0].unresolved_reason, "class-declaration-not-parsed");
  EXPECT_EQ(r.classes[0].unmodelled_regions, 1u);
  EXPECT_EQ(r.classes[0].member_items_structured, 0u);
  EXPECT_TRUE(r.classes[1].declaration_parsed);
  EXPECT_TRUE(r.classes[1].hierarchy_resolved);
  EXPECT_EQ(r.class_unmodelled_regions, 1u);
}

TEST(CoverageCollect, OutOfClassMethodDefinitionsAndPrototypes) {
  const auto u = sem_support::build(
      "class A;\n  extern function void f();\n  pure virtual function void g();\nendclass\n"
      "function void A::f(); endfunction\n"
      "function void A::f(); endfunction\n");
  const cov::CoverageReport r = collect(u);
  const cov::ClassSyntaxCoverage& s = r.class_syntax;
  EXPECT_EQ(s.class_extern_prototypes, 1u);
  EXPECT_EQ(s.class_method_definitions_total, 2u);
  EXPECT_EQ(s.method_definition_keys, (std::set<std::string, std::less<>>{"A::f"}));
  EXPECT_EQ(s.class_method_definition_duplicate_keys, 1u);
  ASSERT_EQ(r.classes.size(), 1u);
  EXPECT_EQ(r.classes[0].subroutine_headers_total, 2u);
  EXPECT_EQ(r.classes[0].subroutine_bodies_total, 0u);
}

TEST(CoverageCollect, OrdinarySubroutineCensus) {
  const auto u = sem_support::build(
      "function automatic int outside(int a); return a; endfunction\n"
      "module m;\n"
      "  function int twice(input int a);\n    return 2 * a;\n  endfunction\n"
      "  function int nonansi;\n    input int a;\n    nonansi = a;\n  endfunction\n"
      "  task t; @(posedge clk); endtask\n"
      "  task w; @(posedge clk) endtask\n"
      "  localparam int K = twice(3);\n"
      "endmodule\n"
      "class C; task inside; endtask endclass\n");
  const cov::OrdinarySubroutineCensus c = collect(u).ordinary_subroutines;
  EXPECT_EQ(c.declarations_total, 4u);
  EXPECT_EQ(c.declarations_parsed, 4u);
  EXPECT_EQ(c.headers_total, 4u);
  EXPECT_EQ(c.bodies_total, 4u);
  EXPECT_EQ(c.bodies_complete, 3u);   // w ends with an event control and no statement
  EXPECT_EQ(c.formal_lists_total, 1u);
  EXPECT_EQ(c.formal_items_structured, 2u);
  EXPECT_EQ(c.body_items_unparsed, 1u);
  EXPECT_EQ(c.call_summaries_total, c.bodies_total);
  EXPECT_EQ(c.constant_functions_total, 2u);
  EXPECT_EQ(c.constant_functions_evaluable, 1u);
}

TEST(CoverageCollect, UnresolvedPreprocessorRegionKeepsTheModuleAnalysed) {
  const auto u = sem_support::build("module m;\n  `NOT_DEFINED\nendmodule\nmodule n;\nendmodule\n");
  const cov::CoverageReport r = collect(u);
  ASSERT_EQ(r.files.size(), 1u);
  EXPECT_EQ(r.files[0].preproc_suppressed_regions, 1u);
  EXPECT_FALSE(r.files[0].lost_sync);
  ASSERT_EQ(r.modules.size(), 2u);
  EXPECT_EQ(r.modules[0].suppressed_by, std::vector<Suppression>{Suppression::plain("preproc-unresolved")});
  EXPECT_TRUE(r.modules[0].analyzed);
  EXPECT_TRUE(r.modules[1].suppressed_by.empty());
}

}  // namespace

namespace {

TEST(CoverageRun, CheckResultCarriesTheMergedReportWithItsRuleReasons) {
  const std::vector<std::string> paths{QUOR_TEST_DATA_DIR + "/coverage/gaps.sv",
                                       QUOR_TEST_DATA_DIR + "/coverage/legacy.sv"};
  const auto result = quor_rtl_compiler::check_files(paths, {});
  ASSERT_TRUE(result.has_value());
  const cov::CoverageReport& r = result->coverage;
  ASSERT_EQ(r.files.size(), 2u);
  EXPECT_EQ(r.modules.size(), 2u);
  // The ledger's reasons add up to its site counts in every unit.
  ASSERT_TRUE(r.rule_reasons.has_value());
  EXPECT_TRUE(cov::rule_reason_totals_match(r.rule_sites, *r.rule_reasons));
  EXPECT_EQ(result->coverage_envelope().summary.diagnostics, result->diagnostics.size());
}

}  // namespace
