#include "cli/qj_args.hpp"

namespace quor_cli::qj {

using command_tree::kU64;
using command_tree::need_text;
using command_tree::text;
using command_tree::unsigned_in;

namespace {

// Inclusive bounds of the engine supervisor override.
constexpr std::uint64_t kTimeoutMsMin = 1, kTimeoutMsMax = 300000;

constexpr auto kRows = std::to_array<ChoiceRow>({
    {"capabilities", ""},
    {"fft-convolution", "Execute the bounded owned FFT convolution fixture with CPU or CUDA"},
    {"heat-pinn-jtr", "Execute the owned heat-PINN J-transpose-residual qualification fixture"},
    {"hotspot-sensitivity", "Execute the owned hotspot sensitivity qualification fixture"},
    {"csr-gmres", "Execute the owned CSR GMRES qualification fixture"},
    {"fdtd2d", "Inspect the bounded FDTD2D product contract without claiming execution authority"},
    {"execute", ""},
    {"sta-graph-check", "Evaluate one bounded timing-graph evidence request from JSON on stdin"},
    {"static-timing", "Run bounded non-signoff single-clock STA from one file below project inputs/"},
    {"process-recipe", "Validate and compile the declaration-order plan for one qj-recipe-1 JSON file"},
    {"materials-low-k", "Report the versioned built-in low-k ladder for unqualified screening only"},
    {"materials-barrier-interconnect",
     "Estimate one built-in-record interconnect after removing a caller-supplied barrier shell"},
    {"analog-clock-jitter-metrics", "Aggregate caller-supplied clock edges against one caller-supplied ideal clock"},
    {"photonics-ring-thermal",
     "Map caller-supplied temperature tiles onto scalar ring placements without heat solving"},
    {"photonics-ring-index-evidence", "Derive bounded L1/L2 ring index and FSR evidence without signoff authority"},
    {"drc-enclosure", "Check one caller-supplied integer-nanometre rectangle layer pair for enclosure"},
    {"drc-extension", "Measure bounded straight-crossing extension for one caller-supplied layer pair"},
    {"drc-moving-density", "Evaluate exact union-area density on one caller-supplied sampled step lattice"},
    {"drc-polygon45-moving-density",
     "Evaluate bounded non-overlapping Polygon45 moving density without signoff authority"},
    {"drc-polygon-angled", "Check bounded arbitrary-angle polygon width and space without signoff authority"},
    {"mask-mrc-density", "Check bounded caller-supplied mask MRC measurements and sampled density"},
    {"mask-correlated-error-budget", "Compute one bounded caller-supplied correlated CD or overlay error budget"},
    {"mask-mrc-geometry",
     "Apply one bounded enumerated 1D geometry response to internally derived mask MRC measurements"},
    {"cryo-composite", "Compose bounded caller-supplied cryogenic device estimates without signoff authority"},
    {"cryo-freezeout-logspace", "Solve one bounded canonical cryogenic freeze-out operating point in log space"},
    {"opc-socs-level-set", "Run bounded L2 1D nominal-focus Hopkins/SOCS level-set descent"},
    {"drc-hierarchy-d4", "Run bounded single-layer hierarchical width/space DRC with exact D4 placements"},
    {"drc-hierarchy-d4-fixed-density", "Run bounded D4 hierarchy width/space DRC with one fixed density tiling"},
    {"drc-hierarchy-d4-moving-density", "Run bounded D4 hierarchy moving-density DRC on one sampled lattice"},
    {"dft-transition", "Classify bounded two-pattern logical transition faults on a reference netlist"},
    {"dft-transition-atpg", "Generate one bounded two-frame logical transition-fault test pair"},
    {"dft-stuck-at-collapse", "Collapse bounded stuck-at targets by exact logical detection sets"},
    {"dft-decompressor-encodability",
     "Check bounded caller-supplied decompressor constraints for exact GF(2) encodability"},
    {"dft-misr-aliasing-monte-carlo",
     "Cross-check bounded synthetic MISR aliasing over caller-supplied widths and seed"},
    {"dft-x-masking-trade-curve", "Estimate one bounded caller-supplied scan X-masking trade curve"},
    {"report-verify", "Recompute and verify one qj-report-0 provenance hash below project inputs/"},
    {"spef-summary", "Report passive extracted R/C from one bounded SPEF file without analysis authority"},
    {"spef-analyze", "Run bounded configured Elmore and static MNA IR-drop under one caller-resolved corner"},
    {"readback", ""},
    {"artifact", ""},
    {"analyze", "Compatibility path for the original raw runner delegation"},
});

constexpr auto kFdtd2dRows = std::to_array<ChoiceRow>({
    {"execute", "Execute the bounded owned FDTD2D fixture with CPU or CUDA"},
    {"capabilities", "Print the owner-defined FDTD2D capabilities contract"},
    {"readiness", "Report dynamic installed execution readiness without acquiring a CPU lease"},
    {"preflight", "Validate a bounded inputs-relative FDTD2D request and report its qualification blocker"},
});

}  // namespace

Command& FieldArgs::declare_args(Command& c) {
  return FixtureArgs::declare_args(c)
      .arg(Arg::positional("input", "INPUT", text())
               .required()
               .help("Owned-fixture request path relative to the workspace inputs/ directory"))
      .arg(Arg::option("timeout_ms", "TIMEOUT_MS", unsigned_in(64, kTimeoutMsMin, kTimeoutMsMax))
               .help("Override the engine supervisor timeout in milliseconds"));
}

Result<FieldArgs> FieldArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(fixture, FixtureArgs::from_parsed_args(m));
  QUOR_CLI_TRY(input, need_text(m, "input"));
  return FieldArgs{std::move(*fixture), std::move(*input), m.take_unsigned("timeout_ms", kU64)};
}

Command& QjInputArgs::declare_args(Command& c) { return declare_with_value_name(c, "INPUTS_RELATIVE_JSON"); }

Command& QjInputArgs::declare_with_value_name(Command& c, std::string_view value_name) {
  return LocalProjectArgs::declare_args(c).arg(Arg::positional("input", value_name, text()).required());
}

Result<QjInputArgs> QjInputArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(input, need_text(m, "input"));
  return QjInputArgs{std::move(*project), std::move(*input)};
}

Command& QjSpefSummaryArgs::declare_args(Command& c) {
  return LocalProjectArgs::declare_args(c).arg(Arg::positional("spef", "INPUTS_RELATIVE_SPEF", text()).required());
}

Result<QjSpefSummaryArgs> QjSpefSummaryArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(spef, need_text(m, "spef"));
  return QjSpefSummaryArgs{std::move(*project), std::move(*spef)};
}

Command& QjSpefAnalyzeArgs::declare_args(Command& c) {
  return LocalProjectArgs::declare_args(c)
      .arg(Arg::positional("spef", "INPUTS_RELATIVE_SPEF", text()).required())
      .arg(Arg::positional("config", "INPUTS_RELATIVE_CONFIG_JSON", text()).required());
}

Result<QjSpefAnalyzeArgs> QjSpefAnalyzeArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(spef, need_text(m, "spef"));
  QUOR_CLI_TRY(config, need_text(m, "config"));
  return QjSpefAnalyzeArgs{std::move(*project), std::move(*spef), std::move(*config)};
}

Command& QjReadbackArgs::declare_args(Command& c) {
  return LocalProjectArgs::declare_args(c).arg(Arg::positional("run_id", "RUN_ID", text()).required());
}

Result<QjReadbackArgs> QjReadbackArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(run_id, need_text(m, "run_id"));
  return QjReadbackArgs{std::move(*project), std::move(*run_id)};
}

Command& QjFdtd2dCommand::declare_subcommands(Command& c) { return declare_choice<decltype(choice)>(c, kFdtd2dRows); }

Result<QjFdtd2dCommand> QjFdtd2dCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(QjFdtd2dCommand::choice)>(m, kFdtd2dRows));
  return QjFdtd2dCommand{std::move(*choice)};
}

Command& QjCommand::ReportVerify::declare_args(Command& c) {
  return QjInputArgs::declare_with_value_name(c, "INPUTS_RELATIVE_REPORT_JSON");
}

Command& QjCommand::declare_subcommands(Command& c) { return declare_choice<decltype(choice)>(c, kRows); }

Result<QjCommand> QjCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(QjCommand::choice)>(m, kRows));
  return QjCommand{std::move(*choice)};
}

}  // namespace quor_cli::qj
