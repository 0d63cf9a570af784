#include "rtl_compiler/rules/engine/site.hpp"

namespace quor_rtl_compiler::rules::engine {

void Reporter::emit(RuleId rule, bool class_site, Confidence confidence, PSpan span, std::vector<std::string> args,
                    const Decoration& decorate) {
  const ctx::Ctx& c = *ctx_;
  const bool poisoned = class_site ? c.is_class_poisoned(span) : (c.unit_has_errors() || c.is_poisoned(span));
  if (poisoned || !c.passes_inactive_gate(span)) {
    sink_->count_poisoned();
    return;
  }
  source::Lowered at = c.src().lower_traced(span);
  diag::Diagnostic d = diag::Diagnostic::from_rule(rule, at.span, args);
  d.confidence = confidence;
  d = std::move(d).with_expansion(std::move(at.trace));
  d.include_chain = c.src().include_chain_at(span);
  if (decorate) decorate(d);
  sink_->emit(std::move(d));
}

}  // namespace quor_rtl_compiler::rules::engine
