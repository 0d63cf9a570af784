#include "rtl_compiler/rules/lints/sv6504_sampled_value_in_immediate.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "rtl_compiler/rules/engine/notes.hpp"
#include "rtl_compiler/rules/sva.hpp"

namespace quor_rtl_compiler::rules::lints::sv6504_sampled_value_in_immediate {

namespace {

using K = cst::NodeKind;

constexpr std::array<K, 1> kKinds{K::ImmediateAssert};
constexpr std::string_view kInferredClock = "the enclosing clocked block supplies an inferred clock";

// The assertion's own expressions: its condition, not its action block.
std::vector<cst::NodeId> expression_children(const cst::Cst& tree, cst::NodeId node) {
  std::vector<cst::NodeId> out;
  for (const cst::Child& ch : tree.child_tokens(node)) {
    if (!ch.is_node()) continue;
    const K k = tree.node(ch.id).kind;
    if (cst::is_expr_kind(k) && k != K::RangeSelect && k != K::ArgList) out.push_back(ch.id);
  }
  return out;
}

bool clocked(const model::ProcBlock& p) {
  if (p.kind == model::ProcKind::AlwaysFf) return true;
  return p.sensitivity.kind == model::Sensitivity::Kind::Events &&
         std::ranges::any_of(p.sensitivity.terms, [](const model::EventTerm& t) { return t.edge != model::Edge::NoEdge; });
}

}  // namespace

std::span<const cst::NodeKind> SampledValueInImmediate::subject_kinds() const { return kKinds; }

bool SampledValueInImmediate::applies(const view::NodeView& v) const {
  for (cst::NodeId e : expression_children(v.ctx().tree(), v.node())) {
    if (sva::sampled_value_call(v.ctx(), e)) return true;
  }
  return false;
}

void SampledValueInImmediate::judge(engine::Site<view::NodeView> site, engine::Reporter& reporter) const {
  const ctx::Ctx& c = site.subject().ctx();
  const cst::NodeId node = site.subject().node();
  if (const model::ProcBlock* host = sva::host_block(c.tree(), c.models(), node); host != nullptr && clocked(*host)) {
    std::move(site).not_applicable(kInferredClock);
    return;
  }
  (void)std::move(site).judged();
  for (cst::NodeId e : expression_children(c.tree(), node)) {
    auto call = sva::sampled_value_call(c, e);
    if (!call) continue;
    reporter.emit(id(), false, diag::Confidence::Certain, call->second, {std::move(call->first)},
                  engine::notes::with_note(engine::notes::kSampledValueInImmediateNote));
    return;
  }
}

}  // namespace quor_rtl_compiler::rules::lints::sv6504_sampled_value_in_immediate
