#include "rtl_engine/mapping/direct_cell_map_report.hpp"

namespace quor_rtl_engine::mapping {

std::string report_compact_json(const DirectCellMapReport& report) { return quor_json::to_compact(report); }

std::string report_indented_json(const DirectCellMapReport& report) { return quor_json::to_indented(report); }

quor_json::Result<DirectCellMapReport> DirectCellMapReport::read_json(quor_base::ByteView bytes) {
  return quor_json::read<DirectCellMapReport>(bytes);
}

}  // namespace quor_rtl_engine::mapping
