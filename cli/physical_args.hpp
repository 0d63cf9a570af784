#pragma once
// The physical namespace: bounded placement and routing operations,
// follow-ups of stored results, verification and readback of committed
// output sets, the route-evidence closure identities, the artifact store and
// the compatibility runner path. Every value is text as given, except the
// two identities checked as lowercase SHA-256 values.
#include "cli/choice.hpp"
#include "cli/engine_args.hpp"

namespace quor_cli::physical {

// A follow-up of one stored result, named by its entry id.
struct PhysicalArtifactFollowupArgs {
  LocalProjectArgs project;
  std::string entry_id;
  static Command& declare_args(Command& c);
  static Result<PhysicalArtifactFollowupArgs> from_parsed_args(Matches& m);
};

// One committed output set below an absolute project directory.
struct PhysicalRoutedLayoutIrSemanticVerifyArgs {
  std::string project;
  std::string job_sha256, set_sha256;  // 64 lowercase hexadecimal characters
  static Command& declare_args(Command& c);
  static Result<PhysicalRoutedLayoutIrSemanticVerifyArgs> from_parsed_args(Matches& m);
};

struct PhysicalRoutedLayoutIrTerminalAnchorVerifyArgs {
  std::string project;
  std::string job_sha256, set_sha256;
  std::string source_logic_netlist, route_demand_track_graph, route_tree;  // slash-relative, as given
  static Command& declare_args(Command& c);
  static Result<PhysicalRoutedLayoutIrTerminalAnchorVerifyArgs> from_parsed_args(Matches& m);
};

struct PhysicalRouteEvidenceClosureCommand {
  struct List {
    std::string project;
    static Command& declare_args(Command& c);
    static Result<List> read(Matches& m);
  };
  struct Read {
    std::string project;
    std::string identity_key_sha256;  // text here; the handler checks its form
    static Command& declare_args(Command& c);
    static Result<Read> read(Matches& m);
  };
  std::variant<List, Read> choice;
  static Command& declare_subcommands(Command& c);
  static Result<PhysicalRouteEvidenceClosureCommand> from_parsed_args(Matches& m);
};

struct PhysicalCommand {
  struct Capabilities {};
  using RoutedLayoutIrSemanticVerify =
      Carrying<struct RoutedLayoutIrSemanticVerifyTag, PhysicalRoutedLayoutIrSemanticVerifyArgs>;
  using RoutedLayoutIrLogicNetlistVerify =
      Carrying<struct RoutedLayoutIrLogicNetlistVerifyTag, PhysicalRoutedLayoutIrSemanticVerifyArgs>;
  using RouteSearchPolicyMaterializationReadback =
      Carrying<struct RouteSearchPolicyMaterializationReadbackTag, PhysicalRoutedLayoutIrSemanticVerifyArgs>;
  using RoutedLayoutIrTerminalAnchorVerify =
      Carrying<struct RoutedLayoutIrTerminalAnchorVerifyTag, PhysicalRoutedLayoutIrTerminalAnchorVerifyArgs>;
  using RouteEvidenceClosure = Carrying<struct RouteEvidenceClosureTag, PhysicalRouteEvidenceClosureCommand>;
  using PdnStripePlan = Carrying<struct PdnStripePlanTag, LocalProjectArgs>;
  using OptimizeClockTree = Carrying<struct OptimizeClockTreeTag, LocalProjectArgs>;
  using OptimizeDetailedRoute = Carrying<struct OptimizeDetailedRouteTag, PhysicalArtifactFollowupArgs>;
  using VerifyDetailedRoute = Carrying<struct VerifyDetailedRouteTag, PhysicalArtifactFollowupArgs>;
  using OptimizeGlobalRoute = Carrying<struct OptimizeGlobalRouteTag, LocalProjectArgs>;
  using OptimizePlacement = Carrying<struct OptimizePlacementTag, LocalProjectArgs>;
  using PlacementLegalize = Carrying<struct PlacementLegalizeTag, LocalProjectArgs>;
  using PlacementPipelineAnalyze = Carrying<struct PlacementPipelineAnalyzeTag, PhysicalArtifactFollowupArgs>;
  using PlacementPipelineManifest = Carrying<struct PlacementPipelineManifestTag, LocalProjectArgs>;
  using PlacementPipelineRun = Carrying<struct PlacementPipelineRunTag, LocalProjectArgs>;
  using PlacementPipelineVerify = Carrying<struct PlacementPipelineVerifyTag, PhysicalArtifactFollowupArgs>;
  using PlacementSeedGrid = Carrying<struct PlacementSeedGridTag, LocalProjectArgs>;
  using SingleClockTree = Carrying<struct SingleClockTreeTag, LocalProjectArgs>;
  using TwoPinManhattanRoute = Carrying<struct TwoPinManhattanRouteTag, LocalProjectArgs>;
  using TwoPinManhattanRouteVerify = Carrying<struct TwoPinManhattanRouteVerifyTag, PhysicalArtifactFollowupArgs>;
  using TwoPinManhattanRouteCongestion = Carrying<struct TwoPinManhattanRouteCongestionTag, LocalProjectArgs>;
  using TwoPinObstacleRoute = Carrying<struct TwoPinObstacleRouteTag, LocalProjectArgs>;
  using TwoPinObstacleRouteVerify = Carrying<struct TwoPinObstacleRouteVerifyTag, PhysicalArtifactFollowupArgs>;
  using MultiNetObstacleRoute = Carrying<struct MultiNetObstacleRouteTag, LocalProjectArgs>;
  using MultiNetObstacleRouteVerify = Carrying<struct MultiNetObstacleRouteVerifyTag, PhysicalArtifactFollowupArgs>;
  using MultiNetRouteMetrics = Carrying<struct MultiNetRouteMetricsTag, PhysicalArtifactFollowupArgs>;
  using TwoPinObstacleRouteBendAware = Carrying<struct TwoPinObstacleRouteBendAwareTag, LocalProjectArgs>;
  using MultiNetObstacleRouteBendAware = Carrying<struct MultiNetObstacleRouteBendAwareTag, LocalProjectArgs>;
  using MultiNetObstacleRouteBendAwareVerify =
      Carrying<struct MultiNetObstacleRouteBendAwareVerifyTag, PhysicalArtifactFollowupArgs>;
  using MultiNetUniformCapacityRoute = Carrying<struct MultiNetUniformCapacityRouteTag, LocalProjectArgs>;
  using MultiNetUniformCapacityRouteVerify =
      Carrying<struct MultiNetUniformCapacityRouteVerifyTag, PhysicalArtifactFollowupArgs>;
  using MultiNetEdgeCapacityRoute = Carrying<struct MultiNetEdgeCapacityRouteTag, LocalProjectArgs>;
  using MultiNetEdgeCapacityRouteVerify =
      Carrying<struct MultiNetEdgeCapacityRouteVerifyTag, PhysicalArtifactFollowupArgs>;
  using MultiNetCongestionCostRoute = Carrying<struct MultiNetCongestionCostRouteTag, LocalProjectArgs>;
  using MultiNetCongestionCostRouteVerify =
      Carrying<struct MultiNetCongestionCostRouteVerifyTag, PhysicalArtifactFollowupArgs>;
  using MultiNetCongestionCostRouteImprove = Carrying<struct MultiNetCongestionCostRouteImproveTag, LocalProjectArgs>;
  using MultiNetCongestionCostRouteImproveVerify =
      Carrying<struct MultiNetCongestionCostRouteImproveVerifyTag, PhysicalArtifactFollowupArgs>;
  using MultiNetCongestionCostRouteImproveTwoPass =
      Carrying<struct MultiNetCongestionCostRouteImproveTwoPassTag, LocalProjectArgs>;
  using MultiNetCongestionCostRouteImproveTwoPassVerify =
      Carrying<struct MultiNetCongestionCostRouteImproveTwoPassVerifyTag, PhysicalArtifactFollowupArgs>;
  using MultiNetCongestionCostRouteImproveBounded =
      Carrying<struct MultiNetCongestionCostRouteImproveBoundedTag, LocalProjectArgs>;
  using MultiNetCongestionCostRouteImproveBoundedVerify =
      Carrying<struct MultiNetCongestionCostRouteImproveBoundedVerifyTag, PhysicalArtifactFollowupArgs>;
  using Artifact = Carrying<struct ArtifactTag, LocalArtifactCommand>;
  using Run = Carrying<struct RunTag, ExecutionArgs>;
  std::variant<
      Capabilities, RoutedLayoutIrSemanticVerify, RoutedLayoutIrLogicNetlistVerify,
      RouteSearchPolicyMaterializationReadback, RoutedLayoutIrTerminalAnchorVerify, RouteEvidenceClosure, PdnStripePlan,
      OptimizeClockTree, OptimizeDetailedRoute, VerifyDetailedRoute, OptimizeGlobalRoute, OptimizePlacement,
      PlacementLegalize, PlacementPipelineAnalyze, PlacementPipelineManifest, PlacementPipelineRun,
      PlacementPipelineVerify, PlacementSeedGrid, SingleClockTree, TwoPinManhattanRoute, TwoPinManhattanRouteVerify,
      TwoPinManhattanRouteCongestion, TwoPinObstacleRoute, TwoPinObstacleRouteVerify, MultiNetObstacleRoute,
      MultiNetObstacleRouteVerify, MultiNetRouteMetrics, TwoPinObstacleRouteBendAware, MultiNetObstacleRouteBendAware,
      MultiNetObstacleRouteBendAwareVerify, MultiNetUniformCapacityRoute, MultiNetUniformCapacityRouteVerify,
      MultiNetEdgeCapacityRoute, MultiNetEdgeCapacityRouteVerify, MultiNetCongestionCostRoute,
      MultiNetCongestionCostRouteVerify, MultiNetCongestionCostRouteImprove, MultiNetCongestionCostRouteImproveVerify,
      MultiNetCongestionCostRouteImproveTwoPass, MultiNetCongestionCostRouteImproveTwoPassVerify,
      MultiNetCongestionCostRouteImproveBounded, MultiNetCongestionCostRouteImproveBoundedVerify, Artifact, Run>
      choice;
  static Command& declare_subcommands(Command& c);
  static Result<PhysicalCommand> from_parsed_args(Matches& m);
};

}  // namespace quor_cli::physical
