#pragma once
// Runs the registered rules of the engine over one parsed text and shows
// what one rule made of it: its findings as "[text at span] message" and its
// census as "judged=J", "blind:reason=N" and "n/a:reason=N" entries.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rtl_compiler/rules/engine/unit.hpp"
#include "rtl_compiler/tests/sem_support.hpp"

namespace lint_rules_support {

namespace dg = quor_rtl_compiler::diag;
namespace en = quor_rtl_compiler::rules::engine;
namespace rc = quor_rtl_compiler::rules::ctx;

struct Run {
  sem_support::Unit unit;
  dg::DiagSink sink;
  quor_rtl_compiler::timing::StageTimings timings;
  std::vector<rc::UnitRef> units;
  en::UnitLintResult lint;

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
    const auto& counts = lint.census.counts;
    const auto it = counts.find(rule);
    if (it == counts.end()) return out;
    if (it->second.judged != 0) out.push_back("judged=" + std::to_string(it->second.judged));
    const auto& reasons = lint.reasons;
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
  r->units.push_back(rc::UnitRef{&r->unit.p->map, &r->unit.p->tokens, &r->unit.p->tree});
  en::RunWorlds worlds;
  worlds.units = r->units;
  r->lint = en::lint_unit(r->unit.p->map, r->unit.p->tokens, r->unit.p->tree, r->unit.model, 0, worlds, r->sink,
                          r->timings);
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
