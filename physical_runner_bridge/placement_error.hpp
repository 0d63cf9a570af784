#pragma once
// The one error of the placement stages. Its kinds carry no message text: the
// runner reports every failure by the stage's failure code and drops the
// error, so the payloads exist for tests and for people reading a debugger.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "base/json/error.hpp"
#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "eda_artifacts/physical_pin_access.hpp"
#include "eda_artifacts/physical_pin_track_access.hpp"
#include "eda_artifacts/physical_preflight.hpp"
#include "eda_artifacts/physical_request.hpp"
#include "engine_contracts/contract_error.hpp"

namespace quor_physical_runner_bridge {

// Declaration order is the order in which the checks run.
enum class PhysicalRunnerBridgeErrorKind : std::uint8_t {
  // the job
  InvalidEngineJob,
  OperationMismatch,
  UnsupportedDeviceRequest,
  InputRoleSetMismatch,
  DuplicateInputRole,
  UnknownInputRole,
  InputSchemaMismatch,
  // the input bytes and documents
  EmptyInput,
  InputTooLarge,
  InputBundleTooLarge,
  InputDigestMismatch,
  PhysicalRequestJson,
  PhysicalRequest,
  NonCanonicalPhysicalRequest,
  ArtifactIdBindingMismatch,
  ArtifactSchemaBindingMismatch,
  ContentDigestBindingMismatch,
  LogicNetlistJson,
  ConstraintsJson,
  LibraryJson,
  ProcessTargetJson,
  Preflight,
  NonCanonicalInput,
  // the stage frame
  CpuSlotsOutOfRange,
  LayoutIr,
  // row placement
  UnitSiteCellDoesNotFit,
  PlacementWorkLimitExceeded,
  PlacementGeometryInvalid,
  // pin access and pin-track qualification
  LayoutIrJson,
  PinAccessTranslationOverflow,
  PlacedPinAccess,
  PlacedPinAccessJson,
  PinTrackAccessQualification,
};

struct PhysicalRunnerBridgeError {
  using Kind = PhysicalRunnerBridgeErrorKind;
  // The failure of the document or contract underneath, by kind.
  using Cause = std::variant<std::monostate, quor_engine_contracts::EngineContractError, quor_json::ReadError,
                             quor_eda_artifacts::PhysicalImplementationRequestError,
                             quor_eda_artifacts::PhysicalPreflightError, quor_eda_artifacts::layout_ir::LayoutIrError,
                             quor_eda_artifacts::PhysicalPlacedPinAccessError,
                             quor_eda_artifacts::PhysicalPinTrackAccessQualificationError>;

  Kind kind = Kind::InvalidEngineJob;
  // One of the five static role names (or "unknown"), for the role kinds.
  std::string_view role;
  // UnknownInputRole: a copy of the role found.
  std::string text;
  // InputTooLarge, InputBundleTooLarge: the limit and the size found;
  // UnitSiteCellDoesNotFit: the cell id in `actual`;
  // PlacementWorkLimitExceeded: the budget in `limit`.
  std::uint64_t limit = 0;
  std::uint64_t actual = 0;
  Cause cause;

  static PhysicalRunnerBridgeError of(Kind kind) { return {kind, {}, {}, 0, 0, {}}; }
  static PhysicalRunnerBridgeError of_role(Kind kind, std::string_view role) { return {kind, role, {}, 0, 0, {}}; }
  static PhysicalRunnerBridgeError caused(Kind kind, Cause cause) { return {kind, {}, {}, 0, 0, std::move(cause)}; }
};

template <class T>
using BridgeResult = std::expected<T, PhysicalRunnerBridgeError>;

inline std::unexpected<PhysicalRunnerBridgeError> bridge_fail(PhysicalRunnerBridgeErrorKind kind) {
  return std::unexpected(PhysicalRunnerBridgeError::of(kind));
}
inline std::unexpected<PhysicalRunnerBridgeError> bridge_fail_role(PhysicalRunnerBridgeErrorKind kind,
                                                                   std::string_view role) {
  return std::unexpected(PhysicalRunnerBridgeError::of_role(kind, role));
}
inline std::unexpected<PhysicalRunnerBridgeError> bridge_fail_cause(PhysicalRunnerBridgeErrorKind kind,
                                                                    PhysicalRunnerBridgeError::Cause cause) {
  return std::unexpected(PhysicalRunnerBridgeError::caused(kind, std::move(cause)));
}

}  // namespace quor_physical_runner_bridge
