#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "physical_local_runner/runner_error.hpp"

namespace quor_physical_local_runner {

// The command forms, in their fixed order.
enum class CommandKind : std::uint8_t {
  ArtifactFollowup,
  ArtifactStore,
  ArtifactList,
  ArtifactShow,
  Capabilities,
  CapabilitiesJson,
  PdnStripePlan,
  OptimizeClockTree,
  OptimizeDetailedRoute,
  VerifyDetailedRoute,
  OptimizeGlobalRoute,
  OptimizePlacement,
  PlacementLegalize,
  PlacementPipelineAnalyze,
  PlacementPipelineManifest,
  PlacementPipelineRun,
  PlacementPipelineVerify,
  PlacementSeedGrid,
  SingleClockTree,
  TwoPinManhattanRoute,
  TwoPinManhattanRouteVerify,
  TwoPinManhattanRouteCongestion,
  TwoPinObstacleRoute,
  TwoPinObstacleRouteVerify,
  MultiNetObstacleRoute,
  MultiNetObstacleRouteVerify,
  MultiNetRouteMetrics,
  TwoPinObstacleRouteBendAware,
  MultiNetObstacleRouteBendAware,
  MultiNetObstacleRouteBendAwareVerify,
  MultiNetUniformCapacityRoute,
  MultiNetUniformCapacityRouteVerify,
  MultiNetEdgeCapacityRoute,
  MultiNetEdgeCapacityRouteVerify,
  MultiNetCongestionCostRoute,
  MultiNetCongestionCostRouteVerify,
  MultiNetCongestionCostRouteImprove,
  MultiNetCongestionCostRouteImproveVerify,
  MultiNetCongestionCostRouteImproveTwoPass,
  MultiNetCongestionCostRouteImproveTwoPassVerify,
  MultiNetCongestionCostRouteImproveBounded,
  MultiNetCongestionCostRouteImproveBoundedVerify,
  Execute,
  RoutedLayoutIrSemanticVerify,
  RoutedLayoutIrLogicNetlistVerify,
  RoutedLayoutIrTerminalAnchorVerify,
  Readback,
  BoundedRouteSearchReadback,
  RouteTreeMaterializationReadback,
  RouteResourceAccountingReadback,
  RouteCongestionSummaryReadback,
  RouteCongestionScreeningReadback,
  RouteCenterlineProjectionReadback,
  RouteDemandTrackGraphProjectionReadback,
  NetDemandCommodityGraphProjectionReadback,
  NetTerminalAnchorGraphProjectionReadback,
  RouteSearchProblemProjectionReadback,
  RouteSearchPolicyMaterializationReadback,
  RouteEvidenceClosureReadback,
  RouteEvidenceClosureCommittedIdentities,
  RouteEvidenceClosureCommittedIdentity,
  CommittedIdentities,
};

// The stored-result commands a follow-up may name, in their fixed order.
inline constexpr std::array<std::string_view, 13> kFollowupCommands{
    "multi-net-obstacle-route-verify",
    "multi-net-route-metrics",
    "multi-net-obstacle-route-bend-aware-verify",
    "multi-net-uniform-capacity-route-verify",
    "multi-net-edge-capacity-route-verify",
    "multi-net-congestion-cost-route-verify",
    "multi-net-congestion-cost-route-improve-verify",
    "multi-net-congestion-cost-route-improve-two-pass-verify",
    "multi-net-congestion-cost-route-improve-bounded-verify",
    "placement-pipeline-analyze",
    "placement-pipeline-verify",
    "two-pin-manhattan-route-verify",
    "two-pin-obstacle-route-verify",
};

// One parsed command line. Only the members its kind names are set; byte
// strings are kept exactly as given.
struct PhysicalLocalRunnerCommand {
  CommandKind kind = CommandKind::Capabilities;
  std::string word;              // the first argument, for messages
  quor_base::Bytes workspace_root;
  quor_base::Bytes source;       // ArtifactStore
  std::string entry_id;          // ArtifactShow, detailed route, follow-ups
  std::string job_sha256;
  std::string set_sha256;
  bool source_bound_rules = false;
  std::uint8_t followup = 0;     // index into kFollowupCommands
  quor_base::Bytes source_logic_netlist;
  quor_base::Bytes route_demand_track_graph;
  quor_base::Bytes route_tree;
};

// Matches the whole argument list (program path excluded) against the fixed
// forms. Reads nothing else and has no side effect.
[[nodiscard]] std::expected<PhysicalLocalRunnerCommand, PhysicalLocalRunnerError> parse_command(
    std::span<const quor_base::Bytes> args);

// Exactly 64 of "0123456789abcdef".
[[nodiscard]] std::expected<std::string, PhysicalLocalRunnerError> parse_readback_sha256(std::string_view arg);

// A workspace-relative source path: 1..=4096 bytes of UTF-8 without
// control characters or "\", not absolute, no drive prefix, 1..=64 segments
// that are neither empty, "." nor ".." and shorter than 256 bytes.
[[nodiscard]] bool is_source_path(std::string_view path);

}  // namespace quor_physical_local_runner
