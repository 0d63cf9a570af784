#pragma once
// The exact list of values that the variable of a for loop takes, found by
// running the loop header with the constant evaluator. An unrolling succeeds
// completely or fails with one short reason; there is no partial result.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl_compiler/sem/mod.hpp"

namespace quor_rtl_compiler::sem::loops {

// The loop variable never takes more values than this.
inline constexpr std::size_t kMaxValues = 4096;

inline constexpr std::string_view kBadHeader = "for header is not (init; cond; step)";
inline constexpr std::string_view kBadInit = "for-loop initial value";
inline constexpr std::string_view kBadCond = "for-loop condition";
inline constexpr std::string_view kZeroTrips = "for-loop takes zero trips";
inline constexpr std::string_view kTooMany = "for-loop exceeds the unroll limit";
inline constexpr std::string_view kBadStep = "for-loop step";
inline constexpr std::string_view kStuckStep = "for-loop step does not advance";

struct Values {
  std::string name;
  std::vector<i128> values;          // at the start of each trip, in trip order
  std::array<NodeId, 2> header{};    // initialiser, step
  NodeId body = 0;
};

struct Bounded {
  std::string name;
  std::array<NodeId, 2> header{};
  NodeId body = 0;
  std::uint64_t trips = 0;
};

[[nodiscard]] std::expected<Values, std::string_view> for_values(const SemView& view, NodeId for_node);
[[nodiscard]] std::expected<Bounded, std::string_view> for_trips(const SemView& view, NodeId for_node);
std::optional<std::pair<std::string, i128>> for_init(const SemView& view, NodeId init);
std::optional<std::string> ident_of(const SemView& view, NodeId node);
std::optional<NodeId> for_body(const cst::Cst& tree, NodeId for_node);
// True also when the header cannot be read: such a loop is never trusted.
bool body_assigns_control_var(const SemView& view, NodeId for_node);

// The value after one step `name op r` from `v`, evaluated in `view` (which
// must already bind the variable); none when the step is not one of the
// modelled updates. Shifts are modelled only when asked.
std::optional<i128> step_value(const SemView& view, NodeId step, std::string_view name, i128 v, bool allow_shift);

}  // namespace quor_rtl_compiler::sem::loops
