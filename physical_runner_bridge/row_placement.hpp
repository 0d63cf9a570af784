#pragma once
// Row placement shared by every placement stage that places cells: the
// seeded row-major first-fit kernel over unit-site rows with blocked site
// spans, the projections of blockages and reservations onto those spans, and
// the placement digest that names a kernel result.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "eda_artifacts/logic_netlist.hpp"
#include "eda_artifacts/physical_preflight.hpp"
#include "physical_runner_bridge/placement_error.hpp"

namespace quor_physical_runner_bridge {

// The half-open site interval [start, end) of one row that no cell may overlap.
struct BlockedSiteSpan {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(const BlockedSiteSpan&, const BlockedSiteSpan&) = default;
};

// One list per row, in row order, each sorted by (start, end); the sequence
// may be shorter than the rows.
using BlockedSiteSpanLists = std::vector<std::vector<BlockedSiteSpan>>;

// Places every cell, in the order rotated by seed mod n, into the first row
// (from row 0 for each cell) where a candidate starting at the row's cursor
// clears the row's spans; a blocking span moves the candidate to its end.
// Work units: one per row visit, one per candidate and one per span compared.
// With a budget the call fails before the unit that would exceed it. Returns
// the instances ("north", "legalized") sorted by logic cell.
[[nodiscard]] BridgeResult<std::vector<quor_eda_artifacts::layout_ir::PlacedInstanceV0>>
build_synthetic_unit_site_instances_with_blocked_spans(
    std::uint64_t seed, std::span<const quor_eda_artifacts::LogicCell> cells,
    std::span<const quor_eda_artifacts::layout_ir::PlacementRowV0> rows,
    const quor_eda_artifacts::PhysicalUnitSiteCellLibraryV0& library, std::span<const std::vector<BlockedSiteSpan>> spans,
    std::optional<std::uint64_t> work_budget);

// Each placement blockage on the first row of its exact height.
[[nodiscard]] BridgeResult<BlockedSiteSpanLists> placement_blockage_site_spans(
    const quor_eda_artifacts::PhysicalSyntheticPlacementBlockageConstraintsV0& constraints);

// Every macro reservation, then every placement blockage, on each row it
// wholly covers.
[[nodiscard]] BridgeResult<BlockedSiteSpanLists> multi_row_reserved_site_spans(
    const quor_eda_artifacts::PhysicalSyntheticMultiRowMacroPlacementConstraintsV0& constraints);

// The spans of the base's macros and blockages, then every IO edge
// reservation on each row it wholly covers.
[[nodiscard]] BridgeResult<BlockedSiteSpanLists> io_edge_reserved_site_spans(
    const quor_eda_artifacts::PhysicalSyntheticIoEdgeReservationPlacementConstraintsV0& constraints);

// SHA-256 of: the domain, the 64-character floorplan identity, the seed and
// the instance count (u64 big-endian), then per instance its logic cell (u32),
// master id (u64 length, bytes), the four bounds (i64) and one zero byte.
[[nodiscard]] std::string placement_digest(std::string_view domain, std::string_view floorplan_identity,
                                           std::uint64_t seed,
                                           std::span<const quor_eda_artifacts::layout_ir::PlacedInstanceV0> instances);

}  // namespace quor_physical_runner_bridge
