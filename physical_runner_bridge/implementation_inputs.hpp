#pragma once
// The front of every placement stage: the implementation job checked against
// the five input roles and the schemas the stage accepts, then the five input
// byte strings checked (sizes, digests, the request's bindings) and decoded
// into validated documents. Every document but the logic netlist must arrive
// in its canonical form, so a stage's identities can be recomputed from the
// stored inputs.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "eda_artifacts/logic_netlist.hpp"
#include "eda_artifacts/physical_preflight.hpp"
#include "eda_artifacts/physical_request.hpp"
#include "engine_contracts/job.hpp"
#include "physical_runner_bridge/placement_error.hpp"

namespace quor_physical_runner_bridge {

namespace ea = quor_eda_artifacts;

// The five roles, in role order.
inline constexpr std::string_view kRolePhysicalRequest = "physical_request";
inline constexpr std::string_view kRoleLogicNetlist = "logic_netlist";
inline constexpr std::string_view kRoleConstraints = "constraints";
inline constexpr std::string_view kRoleLibrary = "library";
inline constexpr std::string_view kRoleProcessTarget = "process_target";

// Byte limits per role, in role order, and of all five together.
inline constexpr std::array<std::uint64_t, 5> kInputByteLimits{65536, 268435456, 67108864, 67108864, 67108864};
inline constexpr std::uint64_t kInputBundleByteLimit = 268435456;

// The five references of a valid job, one per role; the job stays the owner.
struct PhysicalImplementationJobInputRefsV0 {
  const quor_engine_contracts::EngineArtifactRefV1* physical_request = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* logic_netlist = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* constraints = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* library = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* process_target = nullptr;
};

// The five input byte strings exactly as read from the workspace, in role order.
struct PhysicalImplementationInputBytes {
  quor_base::ByteView physical_request;
  quor_base::ByteView logic_netlist;
  quor_base::ByteView constraints;
  quor_base::ByteView library;
  quor_base::ByteView process_target;
};

// In order: the job contract, the operation triple, a CPU-only request, five
// inputs, each role known and once, then the schemas (request, netlist,
// constraints, library, process target).
[[nodiscard]] BridgeResult<PhysicalImplementationJobInputRefsV0> validate_physical_implementation_job_with_all_schemas(
    const quor_engine_contracts::EngineJobV1& job, std::string_view constraints_schema,
    std::string_view library_schema, std::string_view process_target_schema);

// The digest text of the bytes when it equals the reference's sha256 (byte
// for byte: upper case never matches).
[[nodiscard]] BridgeResult<std::string> validate_raw_digest(const quor_engine_contracts::EngineArtifactRefV1& ref,
                                                            quor_base::ByteView bytes);

// The reference names the same artifact id, then the same schema, as the
// request's identity record; the content digest is compared elsewhere.
[[nodiscard]] BridgeResult<void> validate_artifact_binding(const quor_engine_contracts::EngineArtifactRefV1& ref,
                                                           const ea::PhysicalArtifactIdentityV0& identity,
                                                           std::string_view role);

// ------------------------------------------------------------------ decoders
// Each reads its document strictly, requires its canonical bytes to equal the
// input, then checks it against the document it depends on.

[[nodiscard]] BridgeResult<ea::PhysicalFixedFloorplanConstraintsV0> decode_fixed_floorplan_constraints(
    quor_base::ByteView bytes, const ea::LogicNetlist& netlist);
[[nodiscard]] BridgeResult<ea::PhysicalSyntheticPlacementBlockageConstraintsV0>
decode_synthetic_placement_blockage_constraints(quor_base::ByteView bytes, const ea::LogicNetlist& netlist);
[[nodiscard]] BridgeResult<ea::PhysicalSyntheticMultiRowMacroPlacementConstraintsV0>
decode_synthetic_multi_row_macro_placement_constraints(quor_base::ByteView bytes, const ea::LogicNetlist& netlist);
[[nodiscard]] BridgeResult<ea::PhysicalSyntheticIoEdgeReservationPlacementConstraintsV0>
decode_synthetic_io_edge_reservation_placement_constraints(quor_base::ByteView bytes,
                                                           const ea::LogicNetlist& netlist);
[[nodiscard]] BridgeResult<ea::PhysicalSyntheticIoTerminalPlacementConstraintsV0>
decode_synthetic_io_terminal_placement_constraints(quor_base::ByteView bytes, const ea::LogicNetlist& netlist);
[[nodiscard]] BridgeResult<ea::PhysicalSyntheticIoPadPlacementConstraintsV0>
decode_synthetic_io_pad_placement_constraints(quor_base::ByteView bytes, const ea::LogicNetlist& netlist);
[[nodiscard]] BridgeResult<ea::PhysicalCellLibraryV0> decode_cell_library(quor_base::ByteView bytes,
                                                                          const ea::LogicNetlist& netlist);
[[nodiscard]] BridgeResult<ea::PhysicalUnitSiteCellLibraryV0> decode_unit_site_cell_library(
    quor_base::ByteView bytes, const ea::LogicNetlist& netlist);
[[nodiscard]] BridgeResult<ea::PhysicalSyntheticIoPadCellLibraryV0> decode_synthetic_io_pad_cell_library(
    quor_base::ByteView bytes, const ea::LogicNetlist& netlist);
[[nodiscard]] BridgeResult<ea::PhysicalSyntheticStandardCellPinAccessLibraryV0>
decode_synthetic_standard_cell_pin_access_library(quor_base::ByteView bytes, const ea::LogicNetlist& netlist);
[[nodiscard]] BridgeResult<ea::PhysicalProcessTargetV0> decode_process_target_against_cell_library(
    quor_base::ByteView bytes, const ea::PhysicalCellLibraryV0& library);
[[nodiscard]] BridgeResult<ea::PhysicalSyntheticRoutingLayerProcessTargetV0>
decode_synthetic_routing_layer_process_target(quor_base::ByteView bytes,
                                              const ea::PhysicalSyntheticIoPadCellLibraryV0& library);
// The routing-layer base against the pin access library's pad library, then
// the pin access library's identity against the target's record of it.
[[nodiscard]] BridgeResult<ea::PhysicalSyntheticTrackViaProcessTargetV0>
decode_synthetic_track_via_process_target_for_standard_cell_pin_access(
    quor_base::ByteView bytes, const ea::PhysicalSyntheticStandardCellPinAccessLibraryV0& library);

// ------------------------------------------------------- validated records

// The five documents of one stage, in role order.
template <class Constraints, class Library, class ProcessTarget>
struct ValidatedPhysicalInputs {
  ea::PhysicalImplementationRequestV0 request;
  ea::LogicNetlist logic_netlist;
  Constraints constraints;
  Library library;
  ProcessTarget process_target;
};

using ValidatedPhysicalFloorplanInputsV0 =
    ValidatedPhysicalInputs<ea::PhysicalFixedFloorplanConstraintsV0, ea::PhysicalCellLibraryV0,
                            ea::PhysicalProcessTargetV0>;
using ValidatedPhysicalUnitSitePlacementInputsV0 =
    ValidatedPhysicalInputs<ea::PhysicalFixedFloorplanConstraintsV0, ea::PhysicalUnitSiteCellLibraryV0,
                            ea::PhysicalProcessTargetV0>;
using ValidatedPhysicalBlockageAwareUnitSitePlacementInputsV0 =
    ValidatedPhysicalInputs<ea::PhysicalSyntheticPlacementBlockageConstraintsV0, ea::PhysicalUnitSiteCellLibraryV0,
                            ea::PhysicalProcessTargetV0>;
using ValidatedPhysicalSyntheticMultiRowMacroPlacementInputsV0 =
    ValidatedPhysicalInputs<ea::PhysicalSyntheticMultiRowMacroPlacementConstraintsV0,
                            ea::PhysicalUnitSiteCellLibraryV0, ea::PhysicalProcessTargetV0>;
using ValidatedPhysicalSyntheticIoEdgeReservationPlacementInputsV0 =
    ValidatedPhysicalInputs<ea::PhysicalSyntheticIoEdgeReservationPlacementConstraintsV0,
                            ea::PhysicalUnitSiteCellLibraryV0, ea::PhysicalProcessTargetV0>;
using ValidatedPhysicalSyntheticIoTerminalPlacementInputsV0 =
    ValidatedPhysicalInputs<ea::PhysicalSyntheticIoTerminalPlacementConstraintsV0, ea::PhysicalUnitSiteCellLibraryV0,
                            ea::PhysicalProcessTargetV0>;
using ValidatedPhysicalSyntheticIoPadPlacementInputsV0 =
    ValidatedPhysicalInputs<ea::PhysicalSyntheticIoPadPlacementConstraintsV0, ea::PhysicalSyntheticIoPadCellLibraryV0,
                            ea::PhysicalSyntheticRoutingLayerProcessTargetV0>;
using ValidatedPhysicalSyntheticStandardCellPinAccessProjectionInputsV0 =
    ValidatedPhysicalInputs<ea::PhysicalSyntheticIoPadPlacementConstraintsV0,
                            ea::PhysicalSyntheticStandardCellPinAccessLibraryV0,
                            ea::PhysicalSyntheticRoutingLayerProcessTargetV0>;
using ValidatedPhysicalSyntheticStandardCellPinTrackAccessQualificationInputsV0 =
    ValidatedPhysicalInputs<ea::PhysicalSyntheticIoPadPlacementConstraintsV0,
                            ea::PhysicalSyntheticStandardCellPinAccessLibraryV0,
                            ea::PhysicalSyntheticTrackViaProcessTargetV0>;

// ---------------------------------------------------------------- validators
// One per stage, all running the same steps: job, sizes, total, raw digests,
// request (read, valid, canonical), bindings, netlist (read, bound to the
// request), content digests, the three decoders, the stage's last
// cross-check. The first failure is returned.

[[nodiscard]] BridgeResult<ValidatedPhysicalFloorplanInputsV0> validate_fixed_floorplan_inputs(
    const quor_engine_contracts::EngineJobV1& job, const PhysicalImplementationInputBytes& bytes);
[[nodiscard]] BridgeResult<ValidatedPhysicalUnitSitePlacementInputsV0> validate_synthetic_unit_site_placement_inputs(
    const quor_engine_contracts::EngineJobV1& job, const PhysicalImplementationInputBytes& bytes);
[[nodiscard]] BridgeResult<ValidatedPhysicalBlockageAwareUnitSitePlacementInputsV0>
validate_blockage_aware_synthetic_unit_site_placement_inputs(const quor_engine_contracts::EngineJobV1& job,
                                                             const PhysicalImplementationInputBytes& bytes);
[[nodiscard]] BridgeResult<ValidatedPhysicalSyntheticMultiRowMacroPlacementInputsV0>
validate_synthetic_multi_row_macro_reservation_placement_inputs(const quor_engine_contracts::EngineJobV1& job,
                                                                const PhysicalImplementationInputBytes& bytes);
[[nodiscard]] BridgeResult<ValidatedPhysicalSyntheticIoEdgeReservationPlacementInputsV0>
validate_synthetic_io_edge_reservation_placement_inputs(const quor_engine_contracts::EngineJobV1& job,
                                                        const PhysicalImplementationInputBytes& bytes);
[[nodiscard]] BridgeResult<ValidatedPhysicalSyntheticIoTerminalPlacementInputsV0>
validate_synthetic_io_terminal_placement_inputs(const quor_engine_contracts::EngineJobV1& job,
                                                const PhysicalImplementationInputBytes& bytes);
[[nodiscard]] BridgeResult<ValidatedPhysicalSyntheticIoPadPlacementInputsV0>
validate_synthetic_io_pad_placement_inputs(const quor_engine_contracts::EngineJobV1& job,
                                           const PhysicalImplementationInputBytes& bytes);
[[nodiscard]] BridgeResult<ValidatedPhysicalSyntheticStandardCellPinAccessProjectionInputsV0>
validate_synthetic_standard_cell_pin_access_projection_inputs(const quor_engine_contracts::EngineJobV1& job,
                                                              const PhysicalImplementationInputBytes& bytes);
[[nodiscard]] BridgeResult<ValidatedPhysicalSyntheticStandardCellPinTrackAccessQualificationInputsV0>
validate_synthetic_standard_cell_pin_track_access_qualification_inputs(const quor_engine_contracts::EngineJobV1& job,
                                                                       const PhysicalImplementationInputBytes& bytes);

}  // namespace quor_physical_runner_bridge
