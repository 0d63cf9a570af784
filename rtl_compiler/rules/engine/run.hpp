#pragma once
// The rule run of one unit: the model pass over the lint models, the class
// pass over the unit's classes and the node pass over its syntax tree, in
// that order, every site counted as seen before its rule gets it.
#include "rtl_compiler/diag.hpp"
#include "rtl_compiler/rules/ctx.hpp"
#include "rtl_compiler/rules/engine/ledger.hpp"
#include "rtl_compiler/rules/engine/registry.hpp"
#include "rtl_compiler/timing.hpp"

namespace quor_rtl_compiler::rules::engine {

// The analysis of one instance: fills the view's outcome. Runs without one
// analyse no instances and record no instance outcomes.
class InstanceAnalyzer {
 public:
  virtual ~InstanceAnalyzer() = default;
  virtual void compute(view::InstanceView& view, timing::RulesTimings& stats) = 0;
};

void run_timed_with_contracts(const ctx::Ctx& ctx, diag::DiagSink& sink, Ledger& ledger,
                              timing::RulesTimings& timings, const RuleSet& rules = engine_rules(),
                              InstanceAnalyzer* instances = nullptr);

void class_pass(const ctx::Ctx& ctx, Reporter& reporter, Ledger& ledger, const RuleSet& rules = engine_rules());

}  // namespace quor_rtl_compiler::rules::engine
