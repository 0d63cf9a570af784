#pragma once
// The lint stage of one unit as the analysis step runs it: the unit's lint
// models, its rule context, a fresh ledger and the rule run.
#include <cstddef>
#include <map>
#include <span>

#include "rtl_compiler/diag.hpp"
#include "rtl_compiler/rules/ctx.hpp"
#include "rtl_compiler/rules/engine/ledger.hpp"
#include "rtl_compiler/rules/engine/registry.hpp"
#include "rtl_compiler/rules/model/module.hpp"
#include "rtl_compiler/sem/build.hpp"
#include "rtl_compiler/timing.hpp"

namespace quor_rtl_compiler::rules::engine {

// What the whole run shares with every unit's rule context.
struct RunWorlds {
  std::span<const ctx::UnitRef> units;
  const sem::IfaceWorld* iface = nullptr;
  const sem::ClassWorld* classes = nullptr;
  const ctx::ContextWidthIndex* widths = nullptr;
  const design::DesignIndex* design_index = nullptr;
  // The port contracts of the whole analysis, shared by every unit's
  // instance views; without it no instance is analysed.
  design::ContractCache* contracts = nullptr;
};

// What the coverage collection of the unit reads after the rule run.
struct UnitLintResult {
  LedgerCensus census;
  std::map<RuleId, BlindReasons> reasons;
  std::vector<model::ModuleModel> models;
};

// `unit_index` is the unit's position in the run's list of units.
UnitLintResult lint_unit(const source::SourceMap& src, const lex::TokenStream& tokens, const cst::Cst& tree,
                         const sem::SemModel& model, std::size_t unit_index, const RunWorlds& worlds,
                         diag::DiagSink& sink, timing::StageTimings& timings, const RuleSet& rules = engine_rules());

}  // namespace quor_rtl_compiler::rules::engine
