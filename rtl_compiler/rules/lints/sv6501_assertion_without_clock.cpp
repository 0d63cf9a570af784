#include "rtl_compiler/rules/lints/sv6501_assertion_without_clock.hpp"

#include <array>
#include <string>

#include "rtl_compiler/rules/engine/notes.hpp"
#include "rtl_compiler/rules/sva.hpp"

namespace quor_rtl_compiler::rules::lints::sv6501_assertion_without_clock {

namespace {
constexpr std::array<cst::NodeKind, 1> kKinds{cst::NodeKind::ConcurrentAssert};
constexpr std::string_view kNotGiven = "property-or-sequence-not-given";
}  // namespace

std::span<const cst::NodeKind> AssertionWithoutClock::subject_kinds() const { return kKinds; }

bool AssertionWithoutClock::applies(const view::NodeView&) const { return true; }

void AssertionWithoutClock::judge(engine::Site<view::NodeView> site, engine::Reporter& reporter) const {
  const ctx::Ctx& c = site.subject().ctx();
  const cst::NodeId node = site.subject().node();
  const auto word = sva::directive(c, node);
  if (!word) {
    std::move(site).blind(coverage::Suppression::plain(kNotGiven));
    return;
  }
  const sva::SpecSearch clock = sva::clocking(c, node);
  switch (clock.kind) {
    case sva::SpecSearch::Kind::Found:
      (void)std::move(site).judged();
      return;
    case sva::SpecSearch::Kind::Undecided:
      std::move(site).blind(coverage::Suppression::with_detail(kNotGiven, clock.reason));
      return;
    case sva::SpecSearch::Kind::NotFound:
      break;
  }
  (void)std::move(site).judged();
  reporter.emit(id(), false, diag::Confidence::Certain, sva::head_span(c, node),
                {std::string(*word), sva::scope_name(c, node)},
                engine::notes::with_note(engine::notes::kAssertionWithoutClockNote));
}

}  // namespace quor_rtl_compiler::rules::lints::sv6501_assertion_without_clock
