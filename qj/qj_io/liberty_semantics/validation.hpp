#pragma once
// What makes a Liberty model valid, the grammar and canonical text of its
// decimals, the canonical order of cells, pins and timing arcs, and the
// semantic digest. `canonical_model` is the single gate: the parser ends
// with it, the writer and the round trip begin with it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qj/qj_io/liberty_semantics/model.hpp"

namespace qj_io::liberty_semantics {

inline constexpr std::size_t kMaxDecimalBytes = 64;
inline constexpr std::size_t kMaxCells = 65536;
inline constexpr std::uint64_t kMaxModelTotal = 262144;  // pins, timing arcs, table points, list items

// The canonical text of a plain non-negative decimal (007.500 gives 7.5),
// or an InvalidModel error; `positive` refuses zero.
[[nodiscard]] LibertyResult<std::string> normalize_decimal(std::string_view text, bool positive,
                                                           std::string_view label);
// Succeeds only for a text that is already canonical.
[[nodiscard]] LibertyResult<void> validate_decimal(std::string_view text, bool positive, std::string_view label);
// The comma-separated decimals of one list argument, each normalised; every
// failure is a Parse error at `offset`.
[[nodiscard]] LibertyResult<std::vector<LibertyDecimalV1>> parse_decimal_list(std::string_view text,
                                                                              std::uint64_t offset,
                                                                              std::string_view label);
// Numeric order of two canonical decimals, compared as text.
[[nodiscard]] bool decimal_less(std::string_view a, std::string_view b);

[[nodiscard]] LibertyResult<void> validate_model(const LibertySemanticModelV1& model);
[[nodiscard]] LibertyResult<void> check_len(std::uint64_t timing_arc_total);
[[nodiscard]] LibertyResult<LibertySemanticModelV1> canonical_model(const LibertySemanticModelV1& model);
[[nodiscard]] LibertyResult<std::string> semantic_sha256(const LibertySemanticModelV1& model);
// The digest of a model that `canonical_model` has already returned.
[[nodiscard]] std::string canonical_model_sha256(const LibertySemanticModelV1& canonical);

// The text without the Unicode white space around it.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

}  // namespace qj_io::liberty_semantics
