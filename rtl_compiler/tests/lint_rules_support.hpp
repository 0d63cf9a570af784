#pragma once
// Runs the registered rules of the engine over one parsed text and shows
// what one rule made of it: its findings as "[text at span] message" and its
// census as "judged=J", "blind:reason=N" and "n/a:reason=N" entries.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rtl_compiler/rules/ctx.hpp"
#include "rtl_compiler/rules/engine/registry.hpp"
#include "rtl_compiler/rules/engine/run.hpp"
#include "rtl_compiler/rules/model/module.hpp"
#include "rtl_compiler/rules/model/sem_loop_eval.hpp"
#include "rtl_compiler/tests/sem_support.hpp"

namespace lint_rules_support {

namespace dg = quor_rtl_compiler::diag;
namespace en = quor_rtl_compiler::rules::engine;
namespace md = quor_rtl_compiler::rules::model;
namespace rc = quor_rtl_compiler::rules::ctx;

struct Run {
  sem_support::Unit unit;
  std::unique_ptr<md::SemLoopEval> loops;
  std::vector<md::ModuleModel> models;
  dg::DiagSink sink;
  en::Ledger ledger;
  quor_rtl_compiler::timing::RulesTimings timings;
  std::vector<rc::UnitRef> units;

  std::string at(const dg::Diagnostic& d) const {
    return std::string(unit.p->text().substr(d.span.start, d.span.end - d.span.start));
  }
  std::vector<const dg::Diagnostic*> of(en::RuleId rule) const {
    std::vector<const dg::Diagnostic*> out;
    for (const dg::Diagnostic& d : sink.diagnostics) {
      if (d.code == rule) out.push_back(&d);
    }
    return out;
  }
  std::vector<std::string> findings(en::RuleId rule) const {
    std::vector<std::string> out;
    for (const dg::Diagnostic* d : of(rule)) out.push_back("[" + at(*d) + "] " + d->message);
    return out;
  }
  std::vector<std::string> census(en::RuleId rule) const {
    std::vector<std::string> out;
    const auto counts = ledger.census().counts;
    const auto it = counts.find(rule);
    if (it == counts.end()) return out;
    if (it->second.judged != 0) out.push_back("judged=" + std::to_string(it->second.judged));
    const auto reasons = ledger.reasons();
    if (const auto r = reasons.find(rule); r != reasons.end()) {
      for (const auto& [why, n] : r->second.blind) out.push_back("blind:" + why + "=" + std::to_string(n));
      for (const auto& [why, n] : r->second.not_applicable) out.push_back("n/a:" + why + "=" + std::to_string(n));
    }
    return out;
  }
};

inline std::unique_ptr<Run> run(std::string text) {
  auto r = std::make_unique<Run>();
  r->unit = sem_support::build(std::move(text));
  r->loops = std::make_unique<md::SemLoopEval>(r->unit.view());
  r->models = md::build(r->unit.view(), *r->loops);
  rc::Ctx ctx(r->unit.view(), r->models, *r->loops);
  ctx.current_unit = r->unit.p->unit;
  r->units.push_back(rc::UnitRef{&r->unit.p->map, &r->unit.p->tokens, &r->unit.p->tree});
  ctx.units = std::span<const rc::UnitRef>(r->units);
  en::run_timed_with_contracts(ctx, r->sink, r->ledger, r->timings, en::engine_rules());
  return r;
}

// One fixture: the rule's findings and its census over the text.
struct Case {
  const char* name;
  std::string text;
  std::vector<std::string> findings;
  std::vector<std::string> census;
};

inline void check(en::RuleId rule, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run(c.text);
    EXPECT_EQ(r->findings(rule), c.findings);
    EXPECT_EQ(r->census(rule), c.census);
  }
}

}  // namespace lint_rules_support
