#pragma once
// Physical implementation jobs: which input combinations are admitted, and
// the nine run kinds they select, with every identifier a run kind fixes.
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "engine_contracts/job.hpp"
#include "physical_local_runner/runner_error.hpp"

namespace quor_physical_local_runner {

enum class PhysicalLocalRunKind : std::uint8_t {
  FixedFloorplan,
  SyntheticUnitSitePlacement,
  BlockageAwareSyntheticUnitSitePlacement,
  SyntheticMultiRowMacroPlacement,
  SyntheticIoEdgeReservationPlacement,
  SyntheticIoTerminalPlacement,
  SyntheticIoPadPlacement,
  SyntheticStandardCellPinAccessProjection,
  SyntheticStandardCellPinTrackAccessQualification,
};

struct RunKindRow {
  PhysicalLocalRunKind kind;
  std::string_view constraints_schema;
  std::string_view library_schema;
  std::string_view process_target_schema;
  std::string_view stage_name;         // base of the build, backend and runtime identifiers
  std::string_view envelope_run_kind;  // run_kind of the run envelope
  std::string_view numeric_policy_id;
  std::string_view failure_code;
  std::string_view failure_message;
};

inline constexpr std::array<RunKindRow, 9> kRunKinds{{
    {PhysicalLocalRunKind::FixedFloorplan, "physical-fixed-floorplan-constraints.v0", "physical-cell-library.v0",
     "physical-process-target.v0", "physical-fixed-floorplan", "fixed_floorplan.v0",
     "physical-fixed-floorplan-exact.v0", "physical.local_runner.fixed_floorplan",
     "local Physical fixed-floorplan execution failed within the requested boundary"},
    {PhysicalLocalRunKind::SyntheticUnitSitePlacement, "physical-fixed-floorplan-constraints.v0",
     "physical-unit-site-cell-library.v0", "physical-process-target.v0", "physical-synthetic-unit-site-placement",
     "synthetic_unit_site_placement.v0", "physical-synthetic-unit-site-placement-exact.v0",
     "physical.local_runner.synthetic_unit_site_placement",
     "local Physical synthetic unit-site placement failed within the requested boundary"},
    {PhysicalLocalRunKind::BlockageAwareSyntheticUnitSitePlacement,
     "physical-synthetic-placement-blockage-constraints.v0", "physical-unit-site-cell-library.v0",
     "physical-process-target.v0", "physical-blockage-aware-synthetic-unit-site-placement",
     "blockage_aware_synthetic_unit_site_placement.v0",
     "physical-blockage-aware-synthetic-unit-site-placement-exact.v0",
     "physical.local_runner.blockage_aware_synthetic_unit_site_placement",
     "local Physical blockage-aware synthetic unit-site placement failed within the requested boundary"},
    {PhysicalLocalRunKind::SyntheticMultiRowMacroPlacement,
     "physical-synthetic-multi-row-macro-placement-constraints.v0", "physical-unit-site-cell-library.v0",
     "physical-process-target.v0", "physical-synthetic-multi-row-macro-reservation-placement",
     "synthetic_multi_row_macro_placement.v0", "physical-synthetic-multi-row-macro-reservation-placement-exact.v0",
     "physical.local_runner.synthetic_multi_row_macro_reservation_placement",
     "local Physical multi-row macro-reservation placement failed within the requested boundary"},
    {PhysicalLocalRunKind::SyntheticIoEdgeReservationPlacement,
     "physical-synthetic-io-edge-reservation-placement-constraints.v0", "physical-unit-site-cell-library.v0",
     "physical-process-target.v0", "physical-synthetic-io-edge-reservation-placement",
     "synthetic_io_edge_reservation_placement.v0", "physical-synthetic-io-edge-reservation-placement-exact.v0",
     "physical.local_runner.synthetic_io_edge_reservation_placement",
     "local Physical synthetic I/O edge-reservation placement failed within the requested boundary"},
    {PhysicalLocalRunKind::SyntheticIoTerminalPlacement, "physical-synthetic-io-terminal-placement-constraints.v0",
     "physical-unit-site-cell-library.v0", "physical-process-target.v0", "physical-synthetic-io-terminal-placement",
     "synthetic_io_terminal_placement.v0", "physical-synthetic-io-terminal-placement-exact.v0",
     "physical.local_runner.synthetic_io_terminal_placement",
     "local Physical synthetic I/O terminal placement failed within the requested boundary"},
    {PhysicalLocalRunKind::SyntheticIoPadPlacement, "physical-synthetic-io-pad-placement-constraints.v0",
     "physical-synthetic-io-pad-cell-library.v0", "physical-synthetic-routing-layer-process-target.v0",
     "physical-synthetic-io-pad-placement", "synthetic_io_pad_placement.v0",
     "physical-synthetic-io-pad-placement-exact.v0", "physical.local_runner.synthetic_io_pad_placement",
     "local Physical synthetic I/O pad placement failed within the requested boundary"},
    {PhysicalLocalRunKind::SyntheticStandardCellPinAccessProjection,
     "physical-synthetic-io-pad-placement-constraints.v0", "physical-synthetic-standard-cell-pin-access-library.v0",
     "physical-synthetic-routing-layer-process-target.v0", "physical-synthetic-standard-cell-pin-access-projection",
     "synthetic_standard_cell_pin_access_projection.v0",
     "physical-synthetic-standard-cell-pin-access-projection-exact.v0",
     "physical.local_runner.synthetic_standard_cell_pin_access_projection",
     "local Physical placed standard-cell pin/access projection failed within the requested boundary"},
    {PhysicalLocalRunKind::SyntheticStandardCellPinTrackAccessQualification,
     "physical-synthetic-io-pad-placement-constraints.v0", "physical-synthetic-standard-cell-pin-access-library.v0",
     "physical-synthetic-track-via-process-target.v0",
     "physical-synthetic-standard-cell-pin-track-access-qualification",
     "synthetic_standard_cell_pin_track_access_qualification.v0",
     "physical-synthetic-standard-cell-pin-track-access-qualification-exact.v0",
     "physical.local_runner.synthetic_standard_cell_pin_track_access_qualification",
     "local Physical placed standard-cell pin-track access qualification failed within the requested boundary"},
}};

inline const RunKindRow& run_kind_row(PhysicalLocalRunKind k) { return kRunKinds[static_cast<std::size_t>(k)]; }

// The five input roles, in their fixed order.
inline constexpr std::array<std::string_view, 5> kImplementationRoles{"physical_request", "logic_netlist",
                                                                      "constraints", "library", "process_target"};

// A job that already passed EngineJobV1::validate and the local-placement
// check: the implement operation, a CPU-only request within the caps, the
// five roles once each with accepted schemas, and one of the nine schema
// combinations. Any refusal is invalid_job.
[[nodiscard]] std::expected<void, PhysicalLocalRunnerError> validate_supported_physical_job(
    const quor_engine_contracts::EngineJobV1& job);

// The run kind an input list selects; total (an empty list is the fixed
// floorplan).
[[nodiscard]] PhysicalLocalRunKind local_run_kind(std::span<const quor_engine_contracts::EngineArtifactRefV1> inputs);

}  // namespace quor_physical_local_runner
