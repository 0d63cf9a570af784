#pragma once
// Readable failure output for mapping errors in the tests.

#include <ostream>

#include "rtl_engine/mapping/direct_cell_map_error.hpp"

namespace quor_rtl_engine::mapping {
inline void PrintTo(const DirectCellMapError& e, std::ostream* os) { *os << e.developer_text(); }
}  // namespace quor_rtl_engine::mapping
