#pragma once
// Runs the registered lint rules over one parsed fixture and shows what one
// rule said: each finding as its message, the first line of the text at its
// location, its labels and notes; and the rule's ledger counts and reasons.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl_compiler/rules/ctx.hpp"
#include "rtl_compiler/rules/engine/run.hpp"
#include "rtl_compiler/rules/model/module.hpp"
#include "rtl_compiler/tests/sem_support.hpp"

namespace lint_fixture_support {

namespace dg = quor_rtl_compiler::diag;
namespace en = quor_rtl_compiler::rules::engine;
namespace md = quor_rtl_compiler::rules::model;
namespace rc = quor_rtl_compiler::rules::ctx;

struct Lint {
  sem_support::Unit unit;
  std::vector<md::ModuleModel> models;
  dg::DiagSink sink;
  en::Ledger ledger;
  quor_rtl_compiler::timing::RulesTimings timings;
  std::vector<rc::UnitRef> units;
  std::unique_ptr<md::SemLoopEval> loops;

  // The first line of the fixture text a span starts at, trimmed.
  std::string at(std::uint32_t start, std::uint32_t end) const {
    std::string_view t = unit.p->text().substr(start, end - start);
    t = t.substr(0, t.find('\n'));
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return std::string(t);
  }

  // "message | at: text | label@text: label text | note: ..." per finding.
  std::vector<std::string> said(en::RuleId code, bool with_notes = false) const {
    std::vector<std::string> out;
    for (const dg::Diagnostic& d : sink.diagnostics) {
      if (d.code != code) continue;
      std::string s = d.message + " | at: " + at(d.span.start, d.span.end);
      for (const dg::Label& l : d.labels) s += " | " + l.message + " @ " + at(l.span.start, l.span.end);
      if (with_notes) {
        for (const std::string& n : d.notes) s += " | note: " + n;
      }
      out.push_back(s);
    }
    return out;
  }

  // "judged/seen" followed by the blind and not-applicable reasons.
  std::string census(en::RuleId code) const {
    const auto counts = ledger.census().counts;
    const auto it = counts.find(code);
    if (it == counts.end()) return "unseen";
    std::string s = std::to_string(it->second.judged) + "/" + std::to_string(it->second.seen);
    const auto reasons = ledger.reasons();
    if (const auto r = reasons.find(code); r != reasons.end()) {
      for (const auto& [why, n] : r->second.blind) s += " blind " + why + " x" + std::to_string(n);
      for (const auto& [why, n] : r->second.not_applicable) s += " n/a " + why + " x" + std::to_string(n);
    }
    return s;
  }
};

inline std::unique_ptr<Lint> lint(std::string text, const en::RuleSet& rules = en::engine_rules()) {
  auto r = std::make_unique<Lint>();
  r->unit = sem_support::build(std::move(text));
  r->loops = std::make_unique<md::SemLoopEval>(r->unit.view());
  r->models = md::build(r->unit.p->map, r->unit.p->tokens, r->unit.p->tree, r->unit.model, *r->loops);
  rc::Ctx ctx(r->unit.view(), r->models, *r->loops);
  ctx.current_unit = r->unit.p->unit;
  r->units.push_back(rc::UnitRef{&r->unit.p->map, &r->unit.p->tokens, &r->unit.p->tree});
  ctx.units = std::span<const rc::UnitRef>(r->units);
  en::run_timed_with_contracts(ctx, r->sink, r->ledger, r->timings, rules);
  return r;
}

}  // namespace lint_fixture_support
