#include "rtl_compiler/sem/gen_site.hpp"

#include "rtl_compiler/semantic_snapshot/materialize.hpp"

namespace quor_rtl_compiler::sem::gen_site {

using cst::NodeKind;
namespace ss = semantic_snapshot;

std::optional<ss::SemanticGenerateSite> site_of(const source::SourceMap& src, const cst::Cst& tree, cst::NodeId node,
                                                const std::map<cst::NodeId, std::uint64_t>& trip_counts,
                                                bool trip_counts_unavailable,
                                                std::span<const ss::SemanticGap> unit_gaps) {
  using Fact = ss::SemanticFact<std::uint64_t>;
  ss::SemanticGenerateSite site;
  switch (tree.node(node).kind) {
    case NodeKind::GenerateIf:
    case NodeKind::GenerateCase:
      site.kind = tree.node(node).kind == NodeKind::GenerateIf ? ss::SemanticGenerateSiteKind::If
                                                               : ss::SemanticGenerateSiteKind::Case;
      site.trip_count = Fact::not_applicable(ss::gap::kSiteHasNoTripCount);
      break;
    case NodeKind::GenerateFor:
      site.kind = ss::SemanticGenerateSiteKind::For;
      if (auto it = trip_counts.find(node); it != trip_counts.end()) {
        site.trip_count = Fact::known(it->second);
      } else if (trip_counts_unavailable) {
        site.trip_count = Fact::unknown(ss::gap::kTripCountUnavailable);
      } else if (!unit_gaps.empty()) {
        site.trip_count = Fact::unknown(std::vector<ss::SemanticGap>(unit_gaps.begin(), unit_gaps.end()));
      } else {
        site.trip_count = Fact::unknown(ss::gap::kGenerateNotUnrolled);
      }
      break;
    default:
      return std::nullopt;
  }
  site.span = ss::semantic_span(src, tree.node(node).span);
  return site;
}

}  // namespace quor_rtl_compiler::sem::gen_site
