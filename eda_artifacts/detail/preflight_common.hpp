#pragma once
// Helpers shared by the validators of the physical input documents.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "eda_artifacts/detail/physical_rules.hpp"
#include "eda_artifacts/physical_preflight.hpp"

namespace quor_eda_artifacts::detail {

using PreflightKind = PhysicalPreflightErrorKind;

inline std::unexpected<PhysicalPreflightError> preflight_fail(PreflightKind kind, std::string_view text = {}) {
  return std::unexpected(PhysicalPreflightError::of(kind, text));
}
inline std::unexpected<PhysicalPreflightError> preflight_fail(PhysicalPreflightError e) {
  return std::unexpected(std::move(e));
}

// Validates, then writes the compact form of `doc`.
template <class Doc>
PreflightResult<std::string> preflight_canonical_bytes(const Doc& doc) {
  if (auto r = doc.validate(); !r) return std::unexpected(std::move(r.error()));
  return quor_json::to_compact(doc);
}

// Strictly ascending bytewise (a proper prefix sorts first).
inline bool ascending(std::string_view previous, std::string_view next) { return previous < next; }

// The sides of `core` that `rect` lies on, in the order left, right,
// bottom, top.
inline int core_edges_touched(const DbuRectV0& core, const DbuRectV0& rect) {
  return int{rect.x_min == core.x_min} + int{rect.x_max == core.x_max} + int{rect.y_min == core.y_min} +
         int{rect.y_max == core.y_max};
}

// The lexicographically first pair (i < j) of overlapping rectangles, found
// by a sweep over x: rectangles sorted by x_min, each tested against the
// ones still open at its x_min. All rectangles must be proper.
struct OverlapPair {
  std::size_t first;
  std::size_t second;
};
std::optional<OverlapPair> first_overlapping_pair(const std::vector<DbuRectV0>& rects);

}  // namespace quor_eda_artifacts::detail
