#pragma once
// The lint stage of one unit as the analysis step runs it: the unit's lint
// models, its rule context, a fresh ledger and the rule run.
#include <map>
#include <span>

#include "rtl_compiler/diag.hpp"
#include "rtl_compiler/rules/ctx.hpp"
#include "rtl_compiler/rules/engine/ledger.hpp"
#include "rtl_compiler/rules/engine/registry.hpp"
#include "rtl_compiler/timing.hpp"

namespace quor_rtl_compiler::rules::engine {

struct UnitLintResult {
  LedgerCensus census;
  std::map<RuleId, BlindReasons> reasons;
};

UnitLintResult lint_unit(const sem::SemView& view, source::UnitId unit, std::span<const ctx::UnitRef> units,
                         diag::DiagSink& sink, timing::StageTimings& timings, const RuleSet& rules = engine_rules());

}  // namespace quor_rtl_compiler::rules::engine
