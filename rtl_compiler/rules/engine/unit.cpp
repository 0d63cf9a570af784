#include "rtl_compiler/rules/engine/unit.hpp"

#include "rtl_compiler/rules/engine/instances.hpp"
#include "rtl_compiler/rules/engine/run.hpp"
#include "rtl_compiler/rules/model/module.hpp"

namespace quor_rtl_compiler::rules::engine {

UnitLintResult lint_unit(const source::SourceMap& src, const lex::TokenStream& tokens, const cst::Cst& tree,
                         const sem::SemModel& model, std::size_t unit_index, const RunWorlds& worlds,
                         diag::DiagSink& sink, timing::StageTimings& timings, const RuleSet& rules) {
  const sem::SemView view = model.view(src, tokens, tree);
  const model::SemLoopEval loops(view);
  std::vector<model::ModuleModel> models = timing::time_into(timings.model, [&] {
    auto built = model::build(src, tokens, tree, model, loops);
    if (worlds.widths != nullptr)
      model::add_context_live_instances(src, tokens, tree, built, worlds.widths->context_live_spans());
    return built;
  });
  ctx::Ctx ctx(view, models, loops);
  ctx.current_unit = static_cast<source::UnitId>(unit_index);
  ctx.units = worlds.units;
  ctx.iface_world = worlds.iface;
  ctx.class_world = worlds.classes;
  ctx.width_index = worlds.widths;
  ctx.design_index = worlds.design_index;
  Ledger ledger;
  std::optional<ContractAnalyzer> instances;
  if (worlds.contracts != nullptr) instances.emplace(*worlds.contracts);
  timing::time_into(timings.rules, [&] {
    run_timed_with_contracts(ctx, sink, ledger, timings.rules_detail, rules, instances ? &*instances : nullptr);
  });
  return UnitLintResult{ledger.census(), ledger.reasons(), std::move(models)};
}

}  // namespace quor_rtl_compiler::rules::engine
