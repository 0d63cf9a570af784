#pragma once
// The qj namespace: the owned numerical fixtures, the FDTD2D product
// contract, the bounded physics and process operations on request files
// below a project's inputs/ directory, the timing-graph checker, readback,
// the artifact store and the compatibility runner path.
#include <cstdint>

#include "cli/choice.hpp"
#include "cli/engine_args.hpp"
#include "cli/fixture_args.hpp"

namespace quor_cli::qj {

// A fixture that reads one request file.
struct FieldArgs {
  FixtureArgs fixture;
  std::string input;
  std::optional<std::uint64_t> timeout_ms;
  static Command& declare_args(Command& c);
  static Result<FieldArgs> from_parsed_args(Matches& m);
};

// One bounded operation on one request below the project's inputs/. The
// operations differ only in their word and in the value name of the input.
struct QjInputArgs {
  LocalProjectArgs project;
  std::string input;
  static Command& declare_args(Command& c);  // value name INPUTS_RELATIVE_JSON
  static Command& declare_with_value_name(Command& c, std::string_view value_name);
  static Result<QjInputArgs> from_parsed_args(Matches& m);
};

struct QjSpefSummaryArgs {
  LocalProjectArgs project;
  std::string spef;
  static Command& declare_args(Command& c);
  static Result<QjSpefSummaryArgs> from_parsed_args(Matches& m);
};

struct QjSpefAnalyzeArgs {
  LocalProjectArgs project;
  std::string spef, config;
  static Command& declare_args(Command& c);
  static Result<QjSpefAnalyzeArgs> from_parsed_args(Matches& m);
};

struct QjReadbackArgs {
  LocalProjectArgs project;
  std::string run_id;
  static Command& declare_args(Command& c);
  static Result<QjReadbackArgs> from_parsed_args(Matches& m);
};

struct QjFdtd2dCommand {
  struct Execute {
    FieldArgs args;
  };
  struct Capabilities {};
  struct Readiness {};
  struct Preflight {
    QjInputArgs args;
  };
  std::variant<Execute, Capabilities, Readiness, Preflight> choice;
  static Command& declare_subcommands(Command& c);
  static Result<QjFdtd2dCommand> from_parsed_args(Matches& m);
};

struct QjCommand {
  struct Capabilities {};
  struct FftConvolution {
    FieldArgs args;
  };
  using HeatPinnJtr = Carrying<struct HeatPinnJtrTag, FixtureArgs>;
  using HotspotSensitivity = Carrying<struct HotspotSensitivityTag, FixtureArgs>;
  using CsrGmres = Carrying<struct CsrGmresTag, FixtureArgs>;
  struct Fdtd2d {
    QjFdtd2dCommand args;
  };
  struct Execute {
    LocalProjectArgs args;
  };
  struct StaGraphCheck {};
  using StaticTiming = Carrying<struct StaticTimingTag, QjInputArgs>;
  using ProcessRecipe = Carrying<struct ProcessRecipeTag, QjInputArgs>;
  using MaterialsLowK = Carrying<struct MaterialsLowKTag, QjInputArgs>;
  using MaterialsBarrierInterconnect = Carrying<struct MaterialsBarrierInterconnectTag, QjInputArgs>;
  using AnalogClockJitterMetrics = Carrying<struct AnalogClockJitterMetricsTag, QjInputArgs>;
  using PhotonicsRingThermal = Carrying<struct PhotonicsRingThermalTag, QjInputArgs>;
  using PhotonicsRingIndexEvidence = Carrying<struct PhotonicsRingIndexEvidenceTag, QjInputArgs>;
  using DrcEnclosure = Carrying<struct DrcEnclosureTag, QjInputArgs>;
  using DrcExtension = Carrying<struct DrcExtensionTag, QjInputArgs>;
  using DrcMovingDensity = Carrying<struct DrcMovingDensityTag, QjInputArgs>;
  using DrcPolygon45MovingDensity = Carrying<struct DrcPolygon45MovingDensityTag, QjInputArgs>;
  using DrcPolygonAngled = Carrying<struct DrcPolygonAngledTag, QjInputArgs>;
  using MaskMrcDensity = Carrying<struct MaskMrcDensityTag, QjInputArgs>;
  using MaskCorrelatedErrorBudget = Carrying<struct MaskCorrelatedErrorBudgetTag, QjInputArgs>;
  using MaskMrcGeometry = Carrying<struct MaskMrcGeometryTag, QjInputArgs>;
  using CryoComposite = Carrying<struct CryoCompositeTag, QjInputArgs>;
  using CryoFreezeOutLogSpace = Carrying<struct CryoFreezeOutLogSpaceTag, QjInputArgs>;
  using OpcSocsLevelSet = Carrying<struct OpcSocsLevelSetTag, QjInputArgs>;
  using DrcHierarchyD4 = Carrying<struct DrcHierarchyD4Tag, QjInputArgs>;
  using DrcHierarchyD4FixedDensity = Carrying<struct DrcHierarchyD4FixedDensityTag, QjInputArgs>;
  using DrcHierarchyD4MovingDensity = Carrying<struct DrcHierarchyD4MovingDensityTag, QjInputArgs>;
  using DftTransition = Carrying<struct DftTransitionTag, QjInputArgs>;
  using DftTransitionAtpg = Carrying<struct DftTransitionAtpgTag, QjInputArgs>;
  using DftStuckAtCollapse = Carrying<struct DftStuckAtCollapseTag, QjInputArgs>;
  using DftDecompressorEncodability = Carrying<struct DftDecompressorEncodabilityTag, QjInputArgs>;
  using DftMisrAliasingMonteCarlo = Carrying<struct DftMisrAliasingMonteCarloTag, QjInputArgs>;
  using DftXMaskingTradeCurve = Carrying<struct DftXMaskingTradeCurveTag, QjInputArgs>;
  struct ReportVerify {
    QjInputArgs args;
    static Command& declare_args(Command& c);  // value name INPUTS_RELATIVE_REPORT_JSON
  };
  struct SpefSummary {
    QjSpefSummaryArgs args;
  };
  struct SpefAnalyze {
    QjSpefAnalyzeArgs args;
  };
  struct Readback {
    QjReadbackArgs args;
  };
  struct Artifact {
    LocalArtifactCommand args;
  };
  struct Analyze {
    ExecutionArgs args;
  };
  std::variant<Capabilities, FftConvolution, HeatPinnJtr, HotspotSensitivity, CsrGmres, Fdtd2d, Execute, StaGraphCheck,
               StaticTiming, ProcessRecipe, MaterialsLowK, MaterialsBarrierInterconnect, AnalogClockJitterMetrics,
               PhotonicsRingThermal, PhotonicsRingIndexEvidence, DrcEnclosure, DrcExtension, DrcMovingDensity,
               DrcPolygon45MovingDensity, DrcPolygonAngled, MaskMrcDensity, MaskCorrelatedErrorBudget, MaskMrcGeometry,
               CryoComposite, CryoFreezeOutLogSpace, OpcSocsLevelSet, DrcHierarchyD4, DrcHierarchyD4FixedDensity,
               DrcHierarchyD4MovingDensity, DftTransition, DftTransitionAtpg, DftStuckAtCollapse,
               DftDecompressorEncodability, DftMisrAliasingMonteCarlo, DftXMaskingTradeCurve, ReportVerify, SpefSummary,
               SpefAnalyze, Readback, Artifact, Analyze>
      choice;
  static Command& declare_subcommands(Command& c);
  static Result<QjCommand> from_parsed_args(Matches& m);
};

}  // namespace quor_cli::qj
