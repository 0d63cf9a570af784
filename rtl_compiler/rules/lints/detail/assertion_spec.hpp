#pragma once
// The judgement the concurrent-assertion rules share: a directive that some
// specification (a clock, a reset guard) must reach. Found is judged clean;
// a search the syntax cannot decide is blind with its reason; not found is
// one finding on the directive's head, naming the directive and its scope.
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "rtl_compiler/rules/engine/notes.hpp"
#include "rtl_compiler/rules/engine/site.hpp"
#include "rtl_compiler/rules/sva.hpp"
#include "rtl_compiler/rules/view/node.hpp"

namespace quor_rtl_compiler::rules::lints::detail {

inline constexpr std::array<cst::NodeKind, 1> kConcurrentAssertKinds{cst::NodeKind::ConcurrentAssert};
inline constexpr std::string_view kPropertyNotGiven = "property-or-sequence-not-given";

// `search` is sva::clocking or sva::reset_guard; `note` closes the finding.
inline void judge_spec_reaches_assertion(engine::Site<view::NodeView> site, engine::Reporter& reporter,
                                         engine::RuleId rule,
                                         sva::SpecSearch (*search)(const ctx::Ctx&, cst::NodeId),
                                         std::string_view note) {
  const ctx::Ctx& c = site.subject().ctx();
  const cst::NodeId node = site.subject().node();
  const auto word = sva::directive(c, node);
  if (!word) {
    std::move(site).blind(coverage::Suppression::plain(kPropertyNotGiven));
    return;
  }
  const sva::SpecSearch spec = search(c, node);
  switch (spec.kind) {
    case sva::SpecSearch::Kind::Found:
      (void)std::move(site).judged();
      return;
    case sva::SpecSearch::Kind::Undecided:
      std::move(site).blind(coverage::Suppression::with_detail(kPropertyNotGiven, spec.reason));
      return;
    case sva::SpecSearch::Kind::NotFound:
      break;
  }
  (void)std::move(site).judged();
  reporter.emit(rule, false, diag::Confidence::Certain, sva::head_span(c, node),
                {std::string(*word), sva::scope_name(c, node)}, engine::notes::with_note(note));
}

}  // namespace quor_rtl_compiler::rules::lints::detail
