#include "rtl_compiler/sem/gen_site.hpp"

namespace quor_rtl_compiler::sem::gen_site {

using cst::NodeKind;

std::optional<GenerateSite> site_of(const cst::Cst& tree, cst::NodeId node,
                                    const std::map<cst::NodeId, std::uint64_t>& trip_counts,
                                    bool trip_counts_unavailable, std::span<const SiteGap> unit_gaps) {
  GenerateSite site;
  site.span = tree.node(node).span;
  TripCountFact& fact = site.trip_count;
  switch (tree.node(node).kind) {
    case NodeKind::GenerateIf:
    case NodeKind::GenerateCase:
      site.kind_code = tree.node(node).kind == NodeKind::GenerateIf ? 1 : 2;
      fact.state = TripCountFact::State::NotApplicable;
      fact.reason = kNoTripCount;
      return site;
    case NodeKind::GenerateFor:
      site.kind_code = 0;
      if (auto it = trip_counts.find(node); it != trip_counts.end()) {
        fact.state = TripCountFact::State::Known;
        fact.count = it->second;
      } else if (trip_counts_unavailable) {
        fact.gaps = {SiteGap::of(kTripCountUnavailable)};
      } else if (!unit_gaps.empty()) {
        fact.gaps.assign(unit_gaps.begin(), unit_gaps.end());
      } else {
        fact.gaps = {SiteGap::of(kNotUnrolled)};
      }
      return site;
    default:
      return std::nullopt;
  }
}

}  // namespace quor_rtl_compiler::sem::gen_site
