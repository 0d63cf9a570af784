// The rule engine end to end with small test rules: which sites each rule is
// offered, the ledger census, the order of findings and the reporting gates.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "rtl_compiler/rules/ctx.hpp"
#include "rtl_compiler/rules/engine/notes.hpp"
#include "rtl_compiler/rules/engine/run.hpp"
#include "rtl_compiler/rules/model/module.hpp"
#include "rtl_compiler/tests/sem_support.hpp"

namespace {

namespace cst = quor_rtl_compiler::cst;
namespace dg = quor_rtl_compiler::diag;
namespace en = quor_rtl_compiler::rules::engine;
namespace md = quor_rtl_compiler::rules::model;
namespace rc = quor_rtl_compiler::rules::ctx;
namespace vw = quor_rtl_compiler::rules::view;
using K = cst::NodeKind;
using quor_rtl_compiler::coverage::Suppression;

// Reports every case statement in synthesizable code, stays out of others.
struct CaseRule final : en::NodeRule {
  en::RuleId id() const override { return 6101; }
  std::span<const K> subject_kinds() const override {
    static constexpr std::array<K, 1> kinds{K::CaseStmt};
    return kinds;
  }
  bool applies(const vw::NodeView&) const override { return true; }
  void judge(en::Site<vw::NodeView> site, en::Reporter& r) const override {
    const vw::NodeView v = site.subject();
    if (v.ctx().in_synthesizable_context(v.node()) == rc::Synth::No) {
      std::move(site).not_applicable("not-in-synthesizable-context");
      return;
    }
    const en::Judged j = std::move(site).judged();
    j.report(r, dg::Confidence::Certain, v.ctx().tree().node(v.node()).span, {});
  }
};

// Judges the same statements after CaseRule, blind inside conditions.
struct LaterCaseRule final : en::NodeRule {
  en::RuleId id() const override { return 6103; }
  std::span<const K> subject_kinds() const override {
    static constexpr std::array<K, 1> kinds{K::CaseStmt};
    return kinds;
  }
  bool applies(const vw::NodeView&) const override { return true; }
  void judge(en::Site<vw::NodeView> site, en::Reporter& r) const override {
    const vw::NodeView v = site.subject();
    if (v.is_conditional()) {
      std::move(site).blind(Suppression::with_detail("conditional", "ignored"));
      return;
    }
    const en::Judged j = std::move(site).judged();
    j.report(r, dg::Confidence::Certain, v.ctx().tree().node(v.node()).span, {});
  }
};

// Never wants a node: its sites are never counted.
struct Picky final : en::NodeRule {
  en::RuleId id() const override { return 6211; }
  std::span<const K> subject_kinds() const override {
    static constexpr std::array<K, 1> kinds{K::BinaryExpr};
    return kinds;
  }
  bool applies(const vw::NodeView&) const override { return false; }
  void judge(en::Site<vw::NodeView> site, en::Reporter&) const override { (void)std::move(site).judged(); }
};

// One finding per module, at its name, with the name as argument.
struct ModuleNamer final : en::ModuleRule {
  en::RuleId id() const override { return 6004; }
  void judge(en::Site<const vw::ModuleView*> site, en::Reporter& r) const override {
    const vw::ModuleView& mv = *site.subject();
    if (!mv.model().fully_understood()) {
      std::move(site).blind(mv.not_understood());
      return;
    }
    std::move(site).judged().report(r, dg::Confidence::Certain, mv.model().span, {mv.model().name});
  }
};

// Reports each target name of an always_comb block, at lower confidence.
struct Targets final : en::ProcTargetRule {
  en::RuleId id() const override { return 6010; }
  void judge(en::Site<en::ProcTargetSubject> site, en::Reporter& r) const override {
    const std::string name = site.subject().name;
    const auto span = site.subject().proc->proc().header;
    std::move(site).judged().report(r, dg::Confidence::Likely, span, {name});
  }
};

struct Assigns final : en::ProcAssignRule {
  en::RuleId id() const override { return 6011; }
  void judge(en::Site<en::ProcAssignSubject> site, en::Reporter&) const override { (void)std::move(site).judged(); }
};

struct Timing final : en::ProcRule {
  en::RuleId id() const override { return 0; }
  void judge(en::Site<const vw::ProcView*> site, en::Reporter&) const override {
    std::move(site).not_applicable("no-timing-control");
  }
};

struct ClassSeen final : en::ClassRule {
  en::RuleId id() const override { return 7001; }
  void judge(en::Site<en::ClassSubject> site, en::Reporter& r) const override {
    const rc::Ctx& c = *site.subject().ctx;
    std::move(site).judged().report(r, dg::Confidence::Certain, c.tree().node(c.tree().root).span, {"c"});
  }
};

const CaseRule kCase;
const LaterCaseRule kLaterCase;
const Picky kPicky;
const ModuleNamer kNamer;
const Targets kTargets;
const Assigns kAssigns;
const Timing kTiming;
const ClassSeen kClassSeen;

en::RuleSet test_rules() {
  en::RuleSet s;
  s.node_rules = {&kCase, &kLaterCase, &kPicky};
  s.undriven = &kNamer;
  s.inferred_latch = &kTargets;
  s.nonblocking_in_comb = &kAssigns;
  s.timing = &kTiming;
  s.class_rules[0] = &kClassSeen;
  return s;
}

struct Run {
  sem_support::Unit unit;
  std::vector<md::ModuleModel> models;
  dg::DiagSink sink;
  en::Ledger ledger;
  quor_rtl_compiler::timing::RulesTimings timings;
  std::vector<rc::UnitRef> units;

  std::vector<std::string> findings() const {
    std::vector<std::string> out;
    for (const dg::Diagnostic& d : sink.diagnostics) {
      out.push_back(dg::rule_id_text(d.code) + "@" + std::to_string(d.span.start) + " " + d.message);
    }
    return out;
  }
};

const md::NoLoopEval kNoLoops;

std::unique_ptr<Run> run(std::string text, bool with_classes = false,
                         dg::Confidence min = dg::Confidence::Likely) {
  auto r = std::make_unique<Run>();
  r->unit = sem_support::build(std::move(text));
  r->models = md::build(r->unit.p->map, r->unit.p->tokens, r->unit.p->tree, r->unit.model, kNoLoops);
  r->sink.min_confidence = min;
  rc::Ctx ctx(r->unit.view(), r->models, kNoLoops);
  ctx.current_unit = 0;
  const quor_rtl_compiler::sem::ClassUnit cu{&r->unit.p->map, &r->unit.p->tokens, &r->unit.p->tree};
  const auto world = quor_rtl_compiler::sem::ClassWorld::from_units(std::span(&cu, 1));
  if (with_classes) ctx.class_world = &world;
  r->units.push_back(rc::UnitRef{&r->unit.p->map, &r->unit.p->tokens, &r->unit.p->tree});
  ctx.units = std::span<const rc::UnitRef>(r->units);
  en::run_timed_with_contracts(ctx, r->sink, r->ledger, r->timings, test_rules());
  return r;
}

constexpr const char* kTwoModules =
    "module a;\n"
    "  logic s, x, y;\n"
    "  always_comb begin\n"
    "    case (s) 1'b0: x = 1; default: y = 0; endcase\n"
    "    x = 0;\n"
    "  end\n"
    "  initial case (s) 1'b0: ; endcase\n"
    "endmodule\n"
    "module b;\n"
    "  logic s, q, clk;\n"
    "  always_ff @(posedge clk) if (s) case (s) 1'b1: q <= 1; endcase\n"
    "  always_latch if (s) q = 1;\n"
    "endmodule\n";

TEST(LintEngine, FindingsComeModelPassFirstThenNodesInTreeAndRegistryOrder) {
  const auto r = run(kTwoModules);
  const std::string& text = std::string(r->unit.p->text());
  auto at = [&](const char* needle, std::size_t from = 0) { return std::to_string(text.find(needle, from)); };
  const std::size_t second_case = text.find("case (s)", text.find("always_ff"));
  const std::vector<std::string> want{
      "SV6004@" + at("a;") + " 'a' is declared and read but never driven",
      "SV6010@" + at("always_comb") + " 'x' is not assigned on every path through this always_comb; synthesis will infer a latch",
      "SV6010@" + at("always_comb") + " 'y' is not assigned on every path through this always_comb; synthesis will infer a latch",
      "SV6004@" + at("b;") + " 'b' is declared and read but never driven",
      "SV6101@" + at("case (s) 1'b0: x") + " 'casex' masks x and z in the case EXPRESSION as well as the items; prefer 'casez'",
      "SV6103@" + at("case (s) 1'b0: x") + " this case statement already has a 'default' item",
      "SV6103@" + at("case (s) 1'b0: ;") + " this case statement already has a 'default' item",
      "SV6101@" + std::to_string(second_case) + " 'casex' masks x and z in the case EXPRESSION as well as the items; prefer 'casez'",
  };
  EXPECT_EQ(r->findings(), want);
}

TEST(LintEngine, LedgerCensusCountsEverySiteOnce) {
  const auto r = run(kTwoModules);
  const auto census = r->ledger.census();
  std::vector<std::string> got;
  for (const auto& [id, c] : census.counts) {
    got.push_back(std::to_string(id) + ":" + std::to_string(c.seen) + "/" + std::to_string(c.judged) + "/" +
                  std::to_string(c.not_applicable));
  }
  // Three case statements; the initial one is outside synthesizable code for
  // the first rule, the one under an if is blind for the second. One
  // always_comb with three assignments to two targets, one always_ff.
  EXPECT_EQ(got, (std::vector<std::string>{"6004:2/2/0", "6010:2/2/0", "6011:3/3/0", "6014:1/0/1", "6015:1/0/1",
                                           "6101:3/2/1", "6103:3/2/0"}));
  const auto reasons = r->ledger.reasons();
  EXPECT_EQ(reasons.at(6103).blind, (en::ReasonCounts{{"conditional", 1}}));
  EXPECT_EQ(reasons.at(6101).not_applicable, (en::ReasonCounts{{"not-in-synthesizable-context", 1}}));
  EXPECT_FALSE(census.counts.contains(6211));
  EXPECT_TRUE(census.instances.empty());
  EXPECT_EQ(r->timings.walk.dispatch_hits, 3u);   // the three case statements
  EXPECT_EQ(r->timings.rule_applies, 6u);
  EXPECT_EQ(r->timings.case_judges, 6u);
  EXPECT_EQ(r->timings.module_rules.calls, 2u);
  EXPECT_EQ(r->timings.proc_rules.calls, 4u);
}

TEST(LintEngine, GatesWithholdFindings) {
  struct Case {
    const char* name;
    const char* text;
    std::size_t kept;
    std::uint32_t poisoned;
    std::uint32_t below;
  };
  const std::vector<Case> cases{
      {"an error anywhere withholds every finding", "module a; logic s; initial ; endmodule\n randsequence\n", 0, 1, 0},
      {"inside an inactive generate branch, which only the module finding escapes",
       "module a; logic s, x; if (0) begin : g always_comb case (s) 1'b0: x = 1; endcase end endmodule\n", 1, 0, 0},
      {"plain module", "module a; logic s, x; always_comb case (s) 1'b0: x = 1; endcase endmodule\n", 4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run(c.text);
    EXPECT_EQ(r->sink.diagnostics.size(), c.kept) << testing::PrintToString(r->findings());
    EXPECT_EQ(r->sink.withheld_poisoned, c.poisoned);
    EXPECT_EQ(r->sink.withheld_unknown, c.below);
  }
  const auto strict = run("module a; logic s, x; always_comb x = s; endmodule\n", false, dg::Confidence::Certain);
  EXPECT_EQ(strict->sink.diagnostics.size(), 1u);   // the module finding; the likely one is withheld
  EXPECT_EQ(strict->sink.withheld_unknown, 1u);
}

TEST(LintEngine, ClassPassOffersTheUnitsClassesOutsideUvm) {
  const auto r = run(
      "package uvm_pkg; class uvm_object; endclass endpackage\n"
      "class c; function void f(); case (1) 1: ; endcase endfunction endclass\n"
      "package p; class d; endclass endpackage\n",
      true);
  const auto census = r->ledger.census();
  EXPECT_EQ(census.counts.at(7001).seen, 2u);
  EXPECT_FALSE(census.counts.contains(6101));   // class code is left to the class pass
  EXPECT_EQ(r->sink.diagnostics.size(), 2u);
  EXPECT_EQ(r->timings.class_pass.calls, 1u);
}

TEST(LintEngine, DispatchListsRulesPerKindInRegistryOrder) {
  const en::RuleSet s = test_rules();
  const en::NodeDispatch d = en::node_dispatch(s.node_rules);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d.at(K::CaseStmt), (std::vector<const en::NodeRule*>{&kCase, &kLaterCase}));
  EXPECT_FALSE(d.contains(K::IfStmt));
  EXPECT_FALSE(en::node_dispatch().contains(K::IfStmt));
  EXPECT_EQ(en::timing_family(6212), en::TimingFamily::Case);
  EXPECT_EQ(en::timing_family(6302), en::TimingFamily::Expression);
  EXPECT_EQ(en::timing_family(6505), en::TimingFamily::Assertion);
  EXPECT_FALSE(en::timing_family(6001));
}

TEST(LintContext, SynthesizableContext) {
  struct Case {
    const char* block;
    rc::Synth want;
  };
  const std::vector<Case> cases{
      {"assign y = a + b;", rc::Synth::Yes},
      {"initial y = a + b;", rc::Synth::No},
      {"always @(a) y = a + b;", rc::Synth::Unknown},
      {"always_comb begin y = a + b; $display(a); end", rc::Synth::No},
      {"always_comb y = a + b;", rc::Synth::Yes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    const auto u = sem_support::build(std::string("module m; logic a, b, y; ") + c.block + " endmodule\n");
    const auto models = md::build(u.p->map, u.p->tokens, u.p->tree, u.model, kNoLoops);
    const rc::Ctx ctx(u.view(), models, kNoLoops);
    const cst::NodeId add = u.expr("a + b");
    EXPECT_EQ(ctx.in_synthesizable_context(add), c.want);
  }
}

TEST(LintContext, PoisonSpansDoNotReachPastTheirEnd) {
  const auto u = sem_support::build("module m; defparam u.P = 1; logic a; endmodule\n");
  const auto models = md::build(u.p->map, u.p->tokens, u.p->tree, u.model, kNoLoops);
  const rc::Ctx ctx(u.view(), models, kNoLoops);
  std::optional<cst::NodeId> uns = u.p->find(K::Unsupported);
  ASSERT_TRUE(uns);
  const auto s = u.p->tree.node(*uns).span;
  EXPECT_TRUE(ctx.is_poisoned(s));
  EXPECT_FALSE(ctx.is_poisoned({s.unit, s.end, s.end + 1}));
  EXPECT_TRUE(ctx.is_poisoned({s.unit, s.end - 1, s.end + 1}));
  EXPECT_TRUE(ctx.is_class_poisoned({s.unit, s.end, s.end + 1}));   // no units to check against
}

// The search over inactive regions answers as a scan of all of them would,
// with regions nested in, following and longer than one another.
TEST(LintContext, InactiveOverlapMatchesAScanOfEveryRegion) {
  const auto u = sem_support::build(
      "module m #(parameter int P = 0) (output logic [3:0] y);\n"
      "  if (P == 1) begin : a\n    if (P == 0) begin : b assign y = 1; end\n    assign y = 2;\n  end\n"
      "  assign y = 3;\n"
      "  if (P == 2) begin : c assign y = 4; end else begin : d assign y = 5; end\n"
      "  case (P) 3: begin : e assign y = 6; end default: begin : f assign y = 7; end endcase\n"
      "endmodule\n");
  const auto models = md::build(u.p->map, u.p->tokens, u.p->tree, u.model, kNoLoops);
  const rc::Ctx ctx(u.view(), models, kNoLoops);
  ASSERT_GE(ctx.inactive_spans().size(), 3u);
  const auto whole = u.p->tree.node(u.p->tree.root).span;
  for (std::uint32_t start = whole.start; start <= whole.end; ++start) {
    for (std::uint32_t end = start; end <= whole.end + 1; ++end) {
      const quor_rtl_compiler::source::PSpan s{whole.unit, start, end};
      const bool scan = std::ranges::any_of(ctx.inactive_spans(), [&](quor_rtl_compiler::source::PSpan in) { return rc::overlaps(s, in); });
      ASSERT_EQ(ctx.overlaps_inactive(s), scan) << start << ".." << end;
    }
  }
  EXPECT_FALSE(ctx.overlaps_inactive({whole.unit + 1, whole.start, whole.end}));
}

TEST(LintContext, IterationEnvironmentsNeedEvaluableLoops) {
  const auto u = sem_support::build("module m; logic [3:0] y; always_comb begin y[0] = 1; for (int i = 0; i < 4; i++) y[i] = 0; end endmodule\n");
  const auto models = md::build(u.p->map, u.p->tokens, u.p->tree, u.model, kNoLoops);
  const rc::Ctx ctx(u.view(), models, kNoLoops);
  const auto top = ctx.iteration_envs(u.expr("y[0]"));
  ASSERT_TRUE(top);
  EXPECT_EQ(top->size(), 1u);
  EXPECT_TRUE(top->front().empty());
  EXPECT_FALSE(ctx.iteration_envs(u.expr("y[i]")));
}

}  // namespace

namespace {

TEST(LintReporter, DecorationsAddLabelsThenNotesBeforeTheSinkDecides) {
  namespace nt = quor_rtl_compiler::rules::engine::notes;
  EXPECT_EQ(nt::mixed_sign_note("a", "b"),
            "'a' is signed and 'b' is not; write $signed(b) or $unsigned(a) to say which comparison you meant");
  const auto u = sem_support::build("module m; logic a; endmodule\n");
  const auto models = md::build(u.p->map, u.p->tokens, u.p->tree, u.model, kNoLoops);
  const rc::Ctx ctx(u.view(), models, kNoLoops);
  dg::DiagSink sink;
  sink.min_confidence = dg::Confidence::Certain;
  en::Reporter r(sink, ctx);
  const auto span = u.p->tree.node(u.p->tree.root).span;
  const auto at = u.p->map.lower(span);
  r.emit(6103, false, dg::Confidence::Certain, span, {},
         nt::with_label_and_note(at, nt::kDuplicateDefaultLabel, nt::kDuplicateDefaultNote));
  r.emit(6220, false, dg::Confidence::Certain, span, {"9", "a", "7", "0"}, nt::index_range("i = 3"));
  r.emit(6104, false, dg::Confidence::Likely, span, {}, nt::with_note(nt::kUniqueWithoutDefaultNote));
  ASSERT_EQ(sink.diagnostics.size(), 2u);
  EXPECT_EQ(sink.withheld_unknown, 1u);
  const dg::Diagnostic& first = sink.diagnostics[0];
  ASSERT_EQ(first.labels.size(), 1u);
  EXPECT_EQ(first.labels[0].message, "the first default is here");
  EXPECT_EQ(first.notes, (std::vector<std::string>{"a case statement may have at most one default (IEEE 1800-2017 §12.5)"}));
  EXPECT_EQ(sink.diagnostics[1].message, "index 9 is outside the declared range of 'a' ([7:0])");
  EXPECT_EQ(sink.diagnostics[1].notes.size(), 2u);
  EXPECT_EQ(sink.diagnostics[1].notes[1], "on the iteration where i = 3");
}

}  // namespace

namespace {

TEST(LintContext, InterfacePortsNeedOneKnownModport) {
  struct Case {
    const char* header;
    bool with_world;
    bool want;
  };
  const std::vector<Case> cases{
      {"module m(bus.mp p);", true, true},
      {"module m(bus.twice p);", true, false},
      {"module m(bus.none p);", true, false},
      {"module m(nobus.mp p);", true, false},
      {"module m(bus.mp p);", false, false},
      {"module m(input logic a);", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const auto u = sem_support::build(
        std::string("interface bus; logic a; modport mp(input a); modport twice(input a); modport twice(output a);\n"
                    "endinterface\n") +
        c.header + " endmodule\n");
    const auto models = md::build(u.p->map, u.p->tokens, u.p->tree, u.model, kNoLoops);
    rc::Ctx ctx(u.view(), models, kNoLoops);
    const quor_rtl_compiler::sem::iface::UnitRef ref{&u.p->tokens, &u.p->tree, &u.model};
    const auto world = quor_rtl_compiler::sem::iface::build_world(u.p->map, std::span(&ref, 1), {});
    if (c.with_world) ctx.iface_world = &world;
    EXPECT_EQ(ctx.interface_ports_understood(models.at(0).node), c.want);
  }
}

}  // namespace

#include "rtl_compiler/lib.hpp"

namespace {

TEST(LintAnalysis, EveryUnitIsModelledAndEverySiteDisposedOfOnce) {
  namespace q = quor_rtl_compiler;
  q::source::SourceMap map;
  dg::DiagSink sink;
  q::timing::StageTimings timings;
  std::vector<q::Parsed> parsed;
  for (const char* text : {"module a; logic x; always_comb x = 1; endmodule\n", "module b; endmodule\nmodule c; endmodule\n"}) {
    const auto f = map.add_file("u" + std::to_string(parsed.size()) + ".sv", text);
    parsed.push_back(q::parse_unit(map, f, {}, false, sink, timings));
  }
  q::Sems sems = q::build_sems(map, std::move(parsed), timings);
  std::vector<en::UnitLintResult> results;
  q::analyze(map, sems.units, sems.packages, sems.interfaces, false, timings, {}, nullptr, &sink, &results);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].models.size(), 1u);
  EXPECT_EQ(results[1].models.size(), 2u);
  for (const auto& r : results) {
    for (const auto& [rule, c] : r.census.counts) {
      std::uint32_t blind = 0;
      if (r.reasons.contains(rule)) {
        for (const auto& [reason, n] : r.reasons.at(rule).blind) blind += n;
      }
      EXPECT_EQ(c.seen, c.judged + c.not_applicable + blind) << rule;
    }
  }
  EXPECT_EQ(timings.rules_detail.model_pass.calls, 2u);
  EXPECT_EQ(timings.rules_detail.module_rules.calls, 3u);
  EXPECT_EQ(timings.rules_detail.proc_rules.calls, 1u);
}

}  // namespace
