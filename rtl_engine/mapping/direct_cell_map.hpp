#pragma once
// Direct cell mapping: for every generic cell kind a logic netlist uses, the
// least-area Liberty cell with exactly that function, the instance count and
// the exact mapped area. The netlist is counted per kind, never rewritten.

#include <cstdint>
#include <expected>
#include <string>

#include "base/bytes.hpp"
#include "eda_artifacts/logic_netlist.hpp"
#include "rtl_engine/mapping/direct_cell_map_error.hpp"
#include "rtl_engine/mapping/direct_cell_map_report.hpp"
#include "rtl_engine/mapping/liberty_catalog.hpp"

namespace quor_rtl_engine::mapping {

inline constexpr std::uint64_t kMaxMappedCells = 1'000'000;

// The two digests that bind a report to its netlist input.
struct NetlistDigests {
  std::string artifact_sha256;  // of the netlist bytes exactly as passed in
  std::string content_sha256;   // the parsed netlist's content identity
};

// Counts the cells of a validated netlist per generic kind and picks the
// least candidate of each kind present.
[[nodiscard]] std::expected<DirectCellMapReport, DirectCellMapError> build_direct_cell_map_report(
    const quor_eda_artifacts::LogicNetlist& netlist, const NetlistDigests& digests, const LibertyCatalog& catalog);

}  // namespace quor_rtl_engine::mapping
