#include "rtl_compiler/rules/engine/run.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace quor_rtl_compiler::rules::engine {

namespace {

using K = cst::NodeKind;
using Clock = std::chrono::steady_clock;

template <class S, class R>
void offer(const R& rule, RuleId id, S subject, Ledger& ledger, Reporter& reporter, bool class_site = false) {
  ledger.seen(id);
  rule.judge(Site<S>(std::move(subject), ledger, id, class_site), reporter);
}

template <class S, class R>
void offer(const R* rule, S subject, Ledger& ledger, Reporter& reporter, bool class_site = false) {
  if (rule != nullptr) offer(*rule, rule->id(), std::move(subject), ledger, reporter, class_site);
}

[[noreturn]] void no_family(RuleId id) {
  const std::string msg = "internal error: entered unreachable code: registered node rule SV" + std::to_string(id) +
                          " has no timing family\n";
  std::fputs(msg.c_str(), stderr);
  std::abort();
}

void procs(const ctx::Ctx& ctx, const model::ModuleModel& m, const RuleSet& rules, Ledger& ledger,
           Reporter& reporter, timing::RulesTimings& t) {
  using PK = model::ProcKind;
  for (const model::ProcBlock& p : m.procs) {
    const Clock::time_point start = Clock::now();
    const view::ProcView pv(ctx, m, p);
    if (p.kind == PK::AlwaysStar) offer(rules.always_star, &pv, ledger, reporter);
    if (rules.timing != nullptr && p.kind == PK::AlwaysComb) offer(*rules.timing, kTimingInComb, &pv, ledger, reporter);
    if (rules.timing != nullptr && p.kind == PK::AlwaysFf) offer(*rules.timing, kTimingInFf, &pv, ledger, reporter);
    if (p.kind == PK::AlwaysComb || p.kind == PK::AlwaysStar) {
      for (const model::Assignment& a : p.assignments) offer(rules.nonblocking_in_comb, ProcAssignSubject{&pv, &a}, ledger, reporter);
    }
    if (p.kind == PK::AlwaysFf) {
      for (const model::Assignment& a : p.assignments) offer(rules.blocking_in_ff, ProcAssignSubject{&pv, &a}, ledger, reporter);
    }
    if (p.kind == PK::AlwaysComb && rules.inferred_latch != nullptr) {
      model::NameSet targets;
      for (const model::Assignment& a : p.assignments) {
        if (!a.target.is_unresolved()) targets.insert(a.target.name);
      }
      for (const std::string& name : targets) offer(rules.inferred_latch, ProcTargetSubject{name, &pv}, ledger, reporter);
    }
    t.proc_rules.time.add(Clock::now() - start);
    ++t.proc_rules.calls;
  }
}

void model_pass(const ctx::Ctx& ctx, const RuleSet& rules, Ledger& ledger, Reporter& reporter,
                timing::RulesTimings& t, InstanceAnalyzer* analyzer) {
  for (const model::ModuleModel& m : ctx.models()) {
    const Clock::time_point module_start = Clock::now();
    const view::ModuleView mv(ctx, m);
    offer(rules.multi_driver, &mv, ledger, reporter);
    offer(rules.undriven, &mv, ledger, reporter);
    offer(rules.comb_loop, &mv, ledger, reporter);
    if (rules.bit_overlap != nullptr) {
      for (std::string& name : rules.bit_overlap->subjects(mv)) {
        offer(rules.bit_overlap, SignalSubject{std::move(name), &mv}, ledger, reporter);
      }
    }
    const view::MemoStats& bd = mv.bit_driver_stats();
    t.bit_driver_map_build.time.add(bd.time);
    t.bit_driver_map_build.requests += bd.calls;
    t.bit_driver_map_build.cache_hits += bd.cache_hits;
    t.bit_driver_map_build.calls += bd.first_computations;
    t.bit_driver_map_build.cache_misses += bd.first_computations;
    t.module_rules.time.add(Clock::now() - module_start);
    ++t.module_rules.calls;

    for (const model::ContAssign& ca : m.cont_assigns) {
      const Clock::time_point start = Clock::now();
      offer(rules.self_loop, ContAssignSubject{&ctx, &m, &ca}, ledger, reporter);
      t.cont_assign_rules.time.add(Clock::now() - start);
      ++t.cont_assign_rules.calls;
    }
    procs(ctx, m, rules, ledger, reporter, t);
    if (analyzer == nullptr) continue;
    for (const model::Instance& inst : m.instances) {
      const Clock::time_point start = Clock::now();
      view::InstanceView iv(ctx, m, inst);
      analyzer->compute(iv, t);
      if (iv.outcome()) ledger.add_instance_outcome(*iv.outcome());
      t.instance_analysis.time.add(Clock::now() - start);
      ++t.instance_analysis.calls;
      const Clock::time_point judges = Clock::now();
      for (const InstanceRule* r : rules.instance_rules) offer(r, &iv, ledger, reporter);
      t.instance_judges.time.add(Clock::now() - judges);
      ++t.instance_judges.calls;
    }
  }
}

void node_pass(const ctx::Ctx& ctx, const RuleSet& rules, Ledger& ledger, Reporter& reporter,
               timing::RulesTimings& t) {
  const NodeDispatch dispatch = node_dispatch(rules.node_rules);
  const cst::Cst& tree = ctx.tree();
  if (tree.nodes.empty()) return;
  // Whether a node lies in a class, decided in pre-order from its parent's
  // answer: a walk up per node is quadratic in deep trees.
  std::vector<std::uint8_t> class_member(tree.nodes.size(), 0);
  for (cst::NodeId n : tree.descendants(tree.root)) {
    ++t.walk.visits;
    const cst::Node& node = tree.node(n);
    class_member[n] = (node.kind == K::ClassDecl || node.kind == K::ClassMethodDefinition ||
                       (node.parent != cst::kNoNode && class_member[node.parent] != 0))
                          ? 1
                          : 0;
    if (class_member[n] != 0) continue;
    const source::PSpan span = node.span;
    if (ctx.overlaps_inactive(span)) continue;
    ++t.walk.gate_passes;
    const auto it = dispatch.find(tree.node(n).kind);
    if (it == dispatch.end()) continue;
    ++t.walk.dispatch_hits;
    view::NodeFacts facts;
    const view::NodeView nv(ctx, n, &facts);
    for (const NodeRule* r : it->second) {
      ++t.rule_applies;
      if (!r->applies(nv)) continue;
      const RuleId id = r->id();
      const auto family = timing_family(id);
      if (!family) no_family(id);
      offer(*r, id, nv, ledger, reporter);
      switch (*family) {
        case TimingFamily::Case: ++t.case_judges; break;
        case TimingFamily::Expression: ++t.expression_judges; break;
        case TimingFamily::Assertion: ++t.assertion_judges; break;
      }
    }
    t.part_select_facts.requests += facts.calls;
    t.part_select_facts.cache_hits += facts.cache_hits;
    t.part_select_facts.cache_misses += facts.cache_misses;
  }
}

}  // namespace

void class_pass(const ctx::Ctx& ctx, Reporter& reporter, Ledger& ledger, const RuleSet& rules) {
  if (ctx.class_world == nullptr || !ctx.current_unit) return;
  const sem::ClassWorld& world = *ctx.class_world;
  for (std::size_t i = 0; i < world.classes.size(); ++i) {
    const sem::ClassInfo& c = world.classes[i];
    if (c.unit != *ctx.current_unit || (!c.namespace_.empty() && c.namespace_.front() == "uvm_pkg")) continue;
    for (const ClassRule* r : rules.class_rules) offer(r, ClassSubject{&ctx, i}, ledger, reporter, true);
  }
}

void run_timed_with_contracts(const ctx::Ctx& ctx, diag::DiagSink& sink, Ledger& ledger,
                              timing::RulesTimings& timings, const RuleSet& rules, InstanceAnalyzer* instances) {
  const Clock::time_point start = Clock::now();
  Reporter reporter(sink, ctx);
  model_pass(ctx, rules, ledger, reporter, timings, instances);
  timings.model_pass.time.add(Clock::now() - start);
  ++timings.model_pass.calls;
  timing::time_into(timings.class_pass.time, [&] { class_pass(ctx, reporter, ledger, rules); });
  ++timings.class_pass.calls;
  timing::time_into(timings.node_pass.time, [&] { node_pass(ctx, rules, ledger, reporter, timings); });
  ++timings.node_pass.calls;
}

}  // namespace quor_rtl_compiler::rules::engine
