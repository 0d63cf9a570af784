#include "rtl_compiler/rules/engine/unit.hpp"

#include "rtl_compiler/rules/engine/run.hpp"
#include "rtl_compiler/rules/model/module.hpp"

namespace quor_rtl_compiler::rules::engine {

UnitLintResult lint_unit(const sem::SemView& view, source::UnitId unit, std::span<const ctx::UnitRef> units,
                         diag::DiagSink& sink, timing::StageTimings& timings, const RuleSet& rules) {
  static const model::NoLoopEval loops;
  std::vector<model::ModuleModel> models =
      timing::time_into(timings.model, [&] { return model::build(view, loops); });
  ctx::Ctx ctx(view, models, loops);
  ctx.current_unit = unit;
  ctx.units = units;
  Ledger ledger;
  timing::time_into(timings.rules, [&] { run_timed_with_contracts(ctx, sink, ledger, timings.rules_detail, rules); });
  return UnitLintResult{ledger.census(), ledger.reasons()};
}

}  // namespace quor_rtl_compiler::rules::engine
