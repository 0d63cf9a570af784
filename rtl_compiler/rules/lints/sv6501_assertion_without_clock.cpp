#include "rtl_compiler/rules/lints/sv6501_assertion_without_clock.hpp"

#include "rtl_compiler/rules/lints/detail/assertion_spec.hpp"

namespace quor_rtl_compiler::rules::lints::sv6501_assertion_without_clock {

std::span<const cst::NodeKind> AssertionWithoutClock::subject_kinds() const { return detail::kConcurrentAssertKinds; }

bool AssertionWithoutClock::applies(const view::NodeView&) const { return true; }

void AssertionWithoutClock::judge(engine::Site<view::NodeView> site, engine::Reporter& reporter) const {
  detail::judge_spec_reaches_assertion(std::move(site), reporter, id(), sva::clocking,
                                       engine::notes::kAssertionWithoutClockNote);
}

}  // namespace quor_rtl_compiler::rules::lints::sv6501_assertion_without_clock
