#pragma once
// Number tokens of the text readers: decimal literals correctly rounded to
// binary64 (with inf, infinity and nan in any letter case), and plain
// decimal integers.
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

namespace qj_io::text {

enum class FloatTokenError : std::uint8_t { Empty, Invalid };

// Optional sign, digits with an optional point and fraction (either side may
// be empty, not both), optional exponent; overflow gives infinity and
// underflow zero or a subnormal, as correct rounding does.
std::expected<double, FloatTokenError> parse_f64(std::string_view token);

// An optional leading "+", then ASCII digits only, without overflow.
std::optional<std::uint64_t> parse_u64(std::string_view token);
// An optional sign, then ASCII digits only, without overflow.
std::optional<std::int64_t> parse_i64(std::string_view token);

}  // namespace qj_io::text
