#include "rtl_compiler/rules/lints/sv6503_immediate_assertion_in_comb.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "rtl_compiler/rules/sva.hpp"

namespace quor_rtl_compiler::rules::lints::sv6503_immediate_assertion_in_comb {

namespace {

constexpr std::array<cst::NodeKind, 1> kKinds{cst::NodeKind::ImmediateAssert};

constexpr std::string_view kDeferredNote =
    "§16.4: the deferred form is evaluated in the same place but reported in the Observed region, after the block has "
    "settled — a report a later evaluation in the same time step contradicts is flushed rather than printed. For "
    "anything temporal, use 'assert property' with a clock";

// How the finding names a combinational host; none for any other block.
std::optional<std::string_view> describe(const model::ProcBlock& p) {
  using PK = model::ProcKind;
  switch (p.kind) {
    case PK::AlwaysComb: return "an always_comb block";
    case PK::AlwaysLatch: return "an always_latch block";
    case PK::AlwaysStar: return "an always @(*) block";
    case PK::AlwaysEvents: {
      const bool levels = p.sensitivity.kind == model::Sensitivity::Kind::Events &&
                          std::ranges::all_of(p.sensitivity.terms,
                                              [](const model::EventTerm& t) { return t.edge == model::Edge::NoEdge; });
      if (levels) return "an always @(...) block";
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

}  // namespace

std::span<const cst::NodeKind> ImmediateAssertionInComb::subject_kinds() const { return kKinds; }

bool ImmediateAssertionInComb::applies(const view::NodeView& v) const {
  const ctx::Ctx& c = v.ctx();
  if (sva::is_deferred(c, v.node())) return false;
  const model::ProcBlock* host = sva::host_block(c.tree(), c.models(), v.node());
  return host != nullptr && describe(*host).has_value();
}

void ImmediateAssertionInComb::judge(engine::Site<view::NodeView> site, engine::Reporter& reporter) const {
  const ctx::Ctx& c = site.subject().ctx();
  const cst::NodeId node = site.subject().node();
  const model::ProcBlock* host = sva::host_block(c.tree(), c.models(), node);
  const auto where = host != nullptr ? describe(*host) : std::nullopt;
  const auto word = sva::directive(c, node);
  (void)std::move(site).judged();
  if (!where || !word) return;
  // The note explains the deferred form the message recommends.
  reporter.emit(id(), false, diag::Confidence::Certain, sva::head_span(c, node),
                {std::string(*word), std::string(*where)},
                [](diag::Diagnostic& d) { d = std::move(d).with_note(kDeferredNote); });
}

}  // namespace quor_rtl_compiler::rules::lints::sv6503_immediate_assertion_in_comb
