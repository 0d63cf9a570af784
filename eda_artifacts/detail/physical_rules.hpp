#pragma once
// The text and geometry rules that the physical input and placement
// documents share: identifiers, digests, the 10^15 coordinate bound and
// closed rectangle containment.
#include <cstdint>
#include <string_view>

#include "base/hash/sha256.hpp"
#include "base/text/text.hpp"
#include "eda_artifacts/layout_ir/geometry.hpp"

namespace quor_eda_artifacts::detail {

using layout_ir::DbuPointV0;
using layout_ir::DbuRectV0;

inline constexpr std::int64_t kCoordinateBound = 1000000000000000;  // 10^15, either sign
inline constexpr std::uint64_t kLengthBound = 1000000000000000;

// 1..=256 bytes of ASCII letters, digits and "+-./:_".
inline bool is_identifier(std::string_view s) { return quor_base::text::is_contract_identifier(s); }
// The placement documents' rule: 1..=128 bytes, no "+".
inline bool is_placement_identifier(std::string_view s) {
  return quor_base::text::is_contract_identifier(s, 128, "-./:_");
}
// Exactly 64 of 0-9a-f.
inline bool is_digest(std::string_view s) { return quor_base::hash::is_lower_sha256_hex(s); }

// |v| <= 10^15; the most negative 64-bit value is outside too.
inline bool within_bound(std::int64_t v) { return v >= -kCoordinateBound && v <= kCoordinateBound; }
inline bool length_in_bound(std::uint64_t v) { return v >= 1 && v <= kLengthBound; }

inline bool rect_within_bound(const DbuRectV0& r) {
  return within_bound(r.x_min) && within_bound(r.y_min) && within_bound(r.x_max) && within_bound(r.y_max);
}
// Every coordinate within the bound and a positive width and height.
inline bool proper_rect(const DbuRectV0& r) {
  return rect_within_bound(r) && r.x_min < r.x_max && r.y_min < r.y_max;
}
// Closed containment: touching edges are inside.
inline bool inside(const DbuRectV0& inner, const DbuRectV0& outer) {
  return inner.x_min >= outer.x_min && inner.y_min >= outer.y_min && inner.x_max <= outer.x_max &&
         inner.y_max <= outer.y_max;
}
inline bool point_inside(const DbuPointV0& p, const DbuRectV0& r) {
  return r.x_min <= p.x && p.x <= r.x_max && r.y_min <= p.y && p.y <= r.y_max;
}
// A positive-area intersection; shared edges and corners do not overlap.
inline bool overlap(const DbuRectV0& a, const DbuRectV0& b) {
  return a.x_min < b.x_max && b.x_min < a.x_max && a.y_min < b.y_max && b.y_min < a.y_max;
}

}  // namespace quor_eda_artifacts::detail
