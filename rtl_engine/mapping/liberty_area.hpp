#pragma once
// Exact positive decimal areas of Liberty cells and of mapped totals. Areas
// are compared and summed exactly; floating point never touches them.

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/num/checked.hpp"
#include "rtl_engine/mapping/direct_cell_map_error.hpp"

namespace quor_rtl_engine::mapping {

inline constexpr std::uint32_t kMaxAreaScale = 12;        // digits after the point
inline constexpr std::int64_t kMaxAreaIntegerDigits = 18;  // digits before the point

// The value is units / 10^scale. Parsed values are positive, have a scale of
// at most 12, stay below 10^18 and are normalised (no trailing fraction
// zero), so equal values have equal fields. Zero exists only as the start of
// a running sum.
struct LibertyArea {
  quor_base::num::u128 units = 0;
  std::uint32_t scale = 0;

  [[nodiscard]] static std::expected<LibertyArea, DirectCellMapError> parse(std::string_view text);
  [[nodiscard]] static std::expected<LibertyArea, DirectCellMapError> checked_add(const LibertyArea& a,
                                                                                const LibertyArea& b);
  // The area times a count, normalised; the scale never grows.
  [[nodiscard]] std::expected<LibertyArea, DirectCellMapError> checked_mul_count(std::uint64_t count) const;
  // Decimal text with exactly one "."; 0.05, 7.0, 150.0.
  [[nodiscard]] std::string canonical() const;
  // Exact order of the values. Both operands must lie within the parse
  // bounds; anything else is a broken invariant.
  [[nodiscard]] static std::strong_ordering compare(const LibertyArea& a, const LibertyArea& b);

  friend bool operator==(const LibertyArea&, const LibertyArea&) = default;
};

// units * 10^exponent, or AreaOverflow when either step leaves 128 bits.
[[nodiscard]] std::expected<quor_base::num::u128, DirectCellMapError> scale_units(quor_base::num::u128 units,
                                                                                 std::uint32_t exponent);

}  // namespace quor_rtl_engine::mapping
