#pragma once
// The trip-count fact of one generate construct, as the semantic snapshot
// records it: what generate elaboration established, or the gaps that say
// why the count is not known.
#include <cstdint>
#include <map>
#include <optional>
#include <span>

#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/semantic_snapshot/model.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::sem::gen_site {

// The site of one node, or none when the node is not a generate construct.
// `trip_counts_unavailable` says that elaboration finished without recording
// a count for a loop it did not list.
std::optional<semantic_snapshot::SemanticGenerateSite> site_of(
    const source::SourceMap& src, const cst::Cst& tree, cst::NodeId node,
    const std::map<cst::NodeId, std::uint64_t>& trip_counts, bool trip_counts_unavailable,
    std::span<const semantic_snapshot::SemanticGap> unit_gaps);

}  // namespace quor_rtl_compiler::sem::gen_site
