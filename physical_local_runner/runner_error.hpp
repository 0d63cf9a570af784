#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "local_runner/error_line.hpp"

namespace quor_physical_local_runner {

// Every failure the runner reports outside its worker modes, in the fixed
// order (the position is the error's byte value; 120 means success).
enum class PhysicalLocalRunnerError : std::uint8_t {
  Usage,
  InputTooLarge,
  EmptyInput,
  InvalidJson,
  InvalidJob,
  UnsupportedPlacement,
  InputIo,
  OutputIo,
  TwoPinManhattanRouteVerifyMismatch,
  TwoPinManhattanRouteVerifyInvalidContract,
  TwoPinManhattanRouteVerifySizeLimit,
  TwoPinManhattanRouteVerifyInternalIo,
  TwoPinObstacleRouteUnroutable,
  TwoPinObstacleRouteInvalidContract,
  TwoPinObstacleRouteLimit,
  TwoPinObstacleRouteInternal,
  TwoPinObstacleRouteVerifyMismatch,
  TwoPinObstacleRouteVerifyInvalidContract,
  TwoPinObstacleRouteVerifyLimit,
  TwoPinObstacleRouteVerifyInternal,
  MultiNetObstacleRouteUnroutable,
  MultiNetObstacleRouteInvalidContract,
  MultiNetObstacleRouteLimit,
  MultiNetObstacleRouteInternal,
  MultiNetObstacleRouteVerifyMismatch,
  MultiNetObstacleRouteVerifyInvalidContract,
  MultiNetObstacleRouteVerifyLimit,
  MultiNetObstacleRouteVerifyInternal,
  MultiNetRouteMetricsRouteMismatch,
  MultiNetRouteMetricsInvalidContract,
  MultiNetRouteMetricsLimit,
  MultiNetRouteMetricsInternal,
  TwoPinObstacleRouteBendAwareUnroutable,
  TwoPinObstacleRouteBendAwareInvalidContract,
  TwoPinObstacleRouteBendAwareLimit,
  TwoPinObstacleRouteBendAwareInternal,
  MultiNetObstacleRouteBendAwareUnroutable,
  MultiNetObstacleRouteBendAwareInvalidContract,
  MultiNetObstacleRouteBendAwareLimit,
  MultiNetObstacleRouteBendAwareInternal,
  MultiNetObstacleRouteBendAwareVerifyMismatch,
  MultiNetObstacleRouteBendAwareVerifyInvalidContract,
  MultiNetObstacleRouteBendAwareVerifyLimit,
  MultiNetObstacleRouteBendAwareVerifyInternal,
  MultiNetUniformCapacityRouteUnroutable,
  MultiNetUniformCapacityRouteInvalidContract,
  MultiNetUniformCapacityRouteLimit,
  MultiNetUniformCapacityRouteInternal,
  MultiNetUniformCapacityRouteVerifyMismatch,
  MultiNetUniformCapacityRouteVerifyInvalidContract,
  MultiNetUniformCapacityRouteVerifyLimit,
  MultiNetUniformCapacityRouteVerifyInternal,
  MultiNetEdgeCapacityRouteUnroutable,
  MultiNetEdgeCapacityRouteInvalidContract,
  MultiNetEdgeCapacityRouteLimit,
  MultiNetEdgeCapacityRouteInternal,
  MultiNetEdgeCapacityRouteVerifyMismatch,
  MultiNetEdgeCapacityRouteVerifyInvalidContract,
  MultiNetEdgeCapacityRouteVerifyLimit,
  MultiNetEdgeCapacityRouteVerifyInternal,
  MultiNetCongestionCostRouteUnroutable,
  MultiNetCongestionCostRouteInvalidContract,
  MultiNetCongestionCostRouteLimit,
  MultiNetCongestionCostRouteInternal,
  MultiNetCongestionCostRouteVerifyMismatch,
  MultiNetCongestionCostRouteVerifyInvalidContract,
  MultiNetCongestionCostRouteVerifyLimit,
  MultiNetCongestionCostRouteVerifyInternal,
  MultiNetCongestionCostRouteImproveUnroutable,
  MultiNetCongestionCostRouteImproveInvalidContract,
  MultiNetCongestionCostRouteImproveLimit,
  MultiNetCongestionCostRouteImproveInternal,
  MultiNetCongestionCostRouteImproveVerifyMismatch,
  MultiNetCongestionCostRouteImproveVerifyInvalidContract,
  MultiNetCongestionCostRouteImproveVerifyLimit,
  MultiNetCongestionCostRouteImproveVerifyInternal,
  MultiNetCongestionCostRouteImproveTwoPassUnroutable,
  MultiNetCongestionCostRouteImproveTwoPassInvalidContract,
  MultiNetCongestionCostRouteImproveTwoPassLimit,
  MultiNetCongestionCostRouteImproveTwoPassInternal,
  MultiNetCongestionCostRouteImproveTwoPassVerifyMismatch,
  MultiNetCongestionCostRouteImproveTwoPassVerifyInvalidContract,
  MultiNetCongestionCostRouteImproveTwoPassVerifyLimit,
  MultiNetCongestionCostRouteImproveTwoPassVerifyInternal,
  MultiNetCongestionCostRouteImproveBoundedUnroutable,
  MultiNetCongestionCostRouteImproveBoundedInvalidContract,
  MultiNetCongestionCostRouteImproveBoundedLimit,
  MultiNetCongestionCostRouteImproveBoundedInternal,
  MultiNetCongestionCostRouteImproveBoundedVerifyMismatch,
  MultiNetCongestionCostRouteImproveBoundedVerifyInvalidContract,
  MultiNetCongestionCostRouteImproveBoundedVerifyLimit,
  MultiNetCongestionCostRouteImproveBoundedVerifyInternal,
  ReadbackInvalidIdentity,
  ReadbackInvalidWorkspaceRoot,
  ReadbackUnsupportedPlatform,
  ReadbackIo,
  ReadbackSnapshotChanged,
  ReadbackInexactFileSet,
  ReadbackTooLarge,
  ReadbackInvalidArtifact,
  ReadbackNonCanonicalArtifact,
  ReadbackSizeMismatch,
  ReadbackDigestMismatch,
  ReadbackIdentityMismatch,
  RoutedLayoutIrLogicNetlistSourceIo,
  RoutedLayoutIrLogicNetlistSourceLimit,
  RoutedLayoutIrLogicNetlistSourceInvalidSemantic,
  RoutedLayoutIrLogicNetlistSourceNonCanonical,
  RoutedLayoutIrLogicNetlistSourceMismatch,
  RoutedLayoutIrTerminalAnchorInputIo,
  RoutedLayoutIrTerminalAnchorInputLimit,
  RoutedLayoutIrTerminalAnchorInputInvalidArtifact,
  RoutedLayoutIrTerminalAnchorInputNonCanonical,
  RoutedLayoutIrTerminalAnchorInputMismatch,
  CommittedIdentityUnsupportedPlatform,
  CommittedIdentityInvalidWorkspaceRoot,
  CommittedIdentityInvalidRecord,
  CommittedIdentityConflict,
  CommittedIdentityTooMany,
  CommittedIdentityIo,};

inline constexpr std::size_t kPhysicalLocalRunnerErrorCount = 120;
// The byte value that stands for success where an outcome is one byte.
inline constexpr std::uint8_t kPhysicalLocalRunnerSuccess = 120;
// category (snake_case, the name written in the error line), exit code, message.
using PhysicalLocalRunnerErrorRow = quor_local_runner::CategoryRow;

const PhysicalLocalRunnerErrorRow& error_row(PhysicalLocalRunnerError e);
std::uint8_t exit_code(PhysicalLocalRunnerError e);
std::string_view category(PhysicalLocalRunnerError e);
std::string_view message(PhysicalLocalRunnerError e);

// The error line: compact {"schema","category","message"} and one LF.
std::string json_line(PhysicalLocalRunnerError e);

}  // namespace quor_physical_local_runner
