#include "rtl_compiler/rules/lints/sv6502_assertion_without_disable_iff.hpp"

#include "rtl_compiler/rules/lints/detail/assertion_spec.hpp"

namespace quor_rtl_compiler::rules::lints::sv6502_assertion_without_disable_iff {

std::span<const cst::NodeKind> AssertionWithoutDisableIff::subject_kinds() const {
  return detail::kConcurrentAssertKinds;
}

// Only the directives that fail: a cover or restrict has nothing to abort.
bool AssertionWithoutDisableIff::applies(const view::NodeView& v) const {
  const auto word = sva::directive(v.ctx(), v.node());
  return word && (*word == "assert" || *word == "assume");
}

void AssertionWithoutDisableIff::judge(engine::Site<view::NodeView> site, engine::Reporter& reporter) const {
  detail::judge_spec_reaches_assertion(std::move(site), reporter, id(), sva::reset_guard,
                                       engine::notes::kAssertionWithoutDisableIffNote);
}

}  // namespace quor_rtl_compiler::rules::lints::sv6502_assertion_without_disable_iff
