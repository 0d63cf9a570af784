#pragma once
// The trip-count fact of one generate construct, as the semantic snapshot
// records it: what generate elaboration established, or the gaps that say
// why the count is not known. Spans stay unit spans; the snapshot lowers them.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rtl_compiler/cst.hpp"

namespace quor_rtl_compiler::sem {

struct SiteGap {
  std::string code;
  std::optional<std::string> detail;

  static SiteGap of(std::string code) { return SiteGap{std::move(code), std::nullopt}; }
  friend bool operator==(const SiteGap&, const SiteGap&) = default;
};

struct TripCountFact {
  enum class State : std::uint8_t { Known, Unknown, NotApplicable };
  State state = State::Unknown;
  std::uint64_t count = 0;          // Known
  std::vector<SiteGap> gaps;        // Unknown
  std::string reason;               // NotApplicable
};

struct GenerateSite {
  std::uint8_t kind_code = 0;   // 0 for, 1 if, 2 case
  TripCountFact trip_count;
  source::PSpan span;
};

namespace gen_site {

inline constexpr const char* kNoTripCount = "generate-site-has-no-trip-count";
inline constexpr const char* kTripCountUnavailable = "generate-trip-count-unavailable";
inline constexpr const char* kNotUnrolled = "generate-not-unrolled";

// The site of one node, or none when the node is not a generate construct.
std::optional<GenerateSite> site_of(const cst::Cst& tree, cst::NodeId node,
                                    const std::map<cst::NodeId, std::uint64_t>& trip_counts,
                                    bool trip_counts_unavailable, std::span<const SiteGap> unit_gaps);

}  // namespace gen_site

}  // namespace quor_rtl_compiler::sem
