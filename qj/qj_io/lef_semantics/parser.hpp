#pragma once
// The LEF subset parser: the common-ASCII subset and nothing else. A line
// holds statements each ended by ";", or a single block header or
// terminator; every construct outside the subset fails at its line and
// column. The collected model ends in `canonical_model`.
#include <cstdint>

#include "qj/qj_io/lef_semantics/model.hpp"

namespace qj_io::lef_semantics {

inline constexpr std::uint64_t kMaxLefLineBytes = 1048576;
inline constexpr std::size_t kMaxLefTokenBytes = 256;
inline constexpr std::uint64_t kMaxLefStatements = 1000000;
inline constexpr std::uint64_t kMaxLefBlockRectangles = 262144;

LefResult<LefSemanticModelV1> parse_lef_semantic_subset_v1(quor_base::ByteView bytes);

}  // namespace qj_io::lef_semantics
