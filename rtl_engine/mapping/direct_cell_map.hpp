#pragma once
// Direct cell mapping: for every generic cell kind a logic netlist uses, the
// least-area Liberty cell with exactly that function, the instance count and
// the exact mapped area. The netlist is counted per kind, never rewritten.

#include <cstdint>
#include <expected>
#include <string>

#include "base/bytes.hpp"
#include "base/hash/sha256.hpp"
#include "eda_artifacts/logic_netlist.hpp"
#include "rtl_engine/mapping/direct_cell_map_error.hpp"
#include "rtl_engine/mapping/direct_cell_map_report.hpp"
#include "rtl_engine/mapping/liberty_catalog.hpp"

namespace quor_rtl_engine::mapping {

inline constexpr std::uint64_t kMaxMappedCells = 1'000'000;

// Every digest of the report: 64 lowercase hexadecimal characters.
using quor_base::hash::sha256_hex;

// The two digests that bind a report to its netlist input.
struct NetlistDigests {
  std::string artifact_sha256;  // of the netlist bytes exactly as passed in
  std::string content_sha256;   // the parsed netlist's content identity
};

// Reads and validates a netlist: at most 16 MiB, strict JSON, then the
// netlist's own structural rules.
[[nodiscard]] std::expected<quor_eda_artifacts::LogicNetlist, DirectCellMapError>
parse_logic_netlist_bytes_for_direct_mapping(quor_base::ByteView netlist_bytes);

// Maps netlist bytes onto a catalogue that the caller already holds; the
// catalogue is only read, so it may serve any number of netlists.
[[nodiscard]] std::expected<DirectCellMapReport, DirectCellMapError> map_logic_netlist_with_catalog_bytes(
    quor_base::ByteView netlist_bytes, const LibertyCatalog& catalog);

// The map operation: both inputs as bytes. The Liberty library is read first,
// so an unusable library is reported even when the netlist is unusable too.
[[nodiscard]] std::expected<DirectCellMapReport, DirectCellMapError> map_logic_netlist_bytes(
    quor_base::ByteView netlist_bytes, quor_base::ByteView liberty_bytes);

// Counts the cells of a validated netlist per generic kind and picks the
// least candidate of each kind present.
[[nodiscard]] std::expected<DirectCellMapReport, DirectCellMapError> build_direct_cell_map_report(
    const quor_eda_artifacts::LogicNetlist& netlist, const NetlistDigests& digests, const LibertyCatalog& catalog);

}  // namespace quor_rtl_engine::mapping
