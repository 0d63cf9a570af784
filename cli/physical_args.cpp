#include "cli/physical_args.hpp"

#include "cli/value_parsers.hpp"

namespace quor_cli::physical {

using command_tree::need_custom;
using command_tree::need_text;
using command_tree::text;

namespace {

constexpr auto kRows = std::to_array<ChoiceRow>({
    {"capabilities", "Report the runner-owned fixed Physical CLI capability catalog"},
    {"routed-layout-ir-semantic-verify", "Independently verify one immutable routed LayoutIR five-file output set"},
    {"routed-layout-ir-logic-netlist-verify",
     "Verify one routed LayoutIR set against a canonical source LogicNetlist from stdin"},
    {"route-search-policy-materialization-readback",
     "Read and independently validate one immutable route-search policy output set"},
    {"routed-layout-ir-terminal-anchor-verify",
     "Verify routed terminal anchors against exact source, demand-graph, and route-tree inputs"},
    {"route-evidence-closure", "List or independently revalidate committed route-evidence closure identities"},
    {"pdn-stripe-plan", ""},
    {"optimize-clock-tree", ""},
    {"optimize-detailed-route", "Assign bounded abstract tracks/vias from a trusted persisted global-route receipt"},
    {"verify-detailed-route", "Independently verify a persisted abstract detailed route under its exact bound rules"},
    {"optimize-global-route", ""},
    {"optimize-placement", ""},
    {"placement-legalize", ""},
    {"placement-pipeline-analyze", ""},
    {"placement-pipeline-manifest", ""},
    {"placement-pipeline-run", ""},
    {"placement-pipeline-verify", ""},
    {"placement-seed-grid", ""},
    {"single-clock-tree", ""},
    {"two-pin-manhattan-route", ""},
    {"two-pin-manhattan-route-verify", ""},
    {"two-pin-manhattan-route-congestion", ""},
    {"two-pin-obstacle-route", ""},
    {"two-pin-obstacle-route-verify", ""},
    {"multi-net-obstacle-route", ""},
    {"multi-net-obstacle-route-verify", ""},
    {"multi-net-route-metrics", ""},
    {"two-pin-obstacle-route-bend-aware", ""},
    {"multi-net-obstacle-route-bend-aware", ""},
    {"multi-net-obstacle-route-bend-aware-verify", ""},
    {"multi-net-uniform-capacity-route", ""},
    {"multi-net-uniform-capacity-route-verify", ""},
    {"multi-net-edge-capacity-route", ""},
    {"multi-net-edge-capacity-route-verify", ""},
    {"multi-net-congestion-cost-route", ""},
    {"multi-net-congestion-cost-route-verify", ""},
    {"multi-net-congestion-cost-route-improve", ""},
    {"multi-net-congestion-cost-route-improve-verify", ""},
    {"multi-net-congestion-cost-route-improve-two-pass", ""},
    {"multi-net-congestion-cost-route-improve-two-pass-verify", ""},
    {"multi-net-congestion-cost-route-improve-bounded", ""},
    {"multi-net-congestion-cost-route-improve-bounded-verify", ""},
    {"artifact", ""},
    {"run", "Compatibility path for the original raw runner delegation"},
});

constexpr auto kClosureRows = std::to_array<ChoiceRow>({
    {"list", "List the bounded committed identities below the current project"},
    {"read", "Revalidate exactly one identity selected from the current bounded list"},
});

constexpr std::string_view kRunnerProjectHelp =
    "Absolute canonical project directory used as the runner working directory";

// --project, --job-sha256 and --set-sha256 of the committed output sets.
Command& output_set_options(Command& c) {
  return c.arg(Arg::option("project", "ABSOLUTE_PATH", text()).required().help(kRunnerProjectHelp))
      .arg(Arg::option("job_sha256", "LOWERCASE_SHA256", sha256_parser()).required())
      .arg(Arg::option("set_sha256", "LOWERCASE_SHA256", sha256_parser()).required());
}

}  // namespace

Command& PhysicalArtifactFollowupArgs::declare_args(Command& c) {
  return LocalProjectArgs::declare_args(c).arg(Arg::option("entry_id", "ENTRY_ID", text()).required());
}

Result<PhysicalArtifactFollowupArgs> PhysicalArtifactFollowupArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(entry_id, need_text(m, "entry_id"));
  return PhysicalArtifactFollowupArgs{std::move(*project), std::move(*entry_id)};
}

Command& PhysicalRoutedLayoutIrSemanticVerifyArgs::declare_args(Command& c) { return output_set_options(c); }

Result<PhysicalRoutedLayoutIrSemanticVerifyArgs> PhysicalRoutedLayoutIrSemanticVerifyArgs::from_parsed_args(
    Matches& m) {
  QUOR_CLI_TRY(project, need_text(m, "project"));
  QUOR_CLI_TRY(job, need_custom(m, "job_sha256", tags::kLowercaseSha256));
  QUOR_CLI_TRY(set, need_custom(m, "set_sha256", tags::kLowercaseSha256));
  return PhysicalRoutedLayoutIrSemanticVerifyArgs{std::move(*project), std::move(*job), std::move(*set)};
}

Command& PhysicalRoutedLayoutIrTerminalAnchorVerifyArgs::declare_args(Command& c) {
  return output_set_options(c)
      .arg(Arg::option("source_logic_netlist", "RELATIVE_PATH", text())
               .required()
               .help("Slash-relative canonical source LogicNetlist path below the project"))
      .arg(Arg::option("route_demand_track_graph", "RELATIVE_PATH", text())
               .required()
               .help("Slash-relative canonical route-demand track graph path below the project"))
      .arg(Arg::option("route_tree", "RELATIVE_PATH", text())
               .required()
               .help("Slash-relative canonical route-tree path below the project"));
}

Result<PhysicalRoutedLayoutIrTerminalAnchorVerifyArgs> PhysicalRoutedLayoutIrTerminalAnchorVerifyArgs::from_parsed_args(
    Matches& m) {
  QUOR_CLI_TRY(set, PhysicalRoutedLayoutIrSemanticVerifyArgs::from_parsed_args(m));
  QUOR_CLI_TRY(source, need_text(m, "source_logic_netlist"));
  QUOR_CLI_TRY(graph, need_text(m, "route_demand_track_graph"));
  QUOR_CLI_TRY(tree, need_text(m, "route_tree"));
  return PhysicalRoutedLayoutIrTerminalAnchorVerifyArgs{std::move(set->project),    std::move(set->job_sha256),
                                                        std::move(set->set_sha256), std::move(*source),
                                                        std::move(*graph),          std::move(*tree)};
}

Command& PhysicalRouteEvidenceClosureCommand::List::declare_args(Command& c) {
  return c.arg(Arg::option("project", "ABSOLUTE_PATH", text())
                   .required()
                   .help("Absolute canonical project directory used as the only workspace root"));
}

Result<PhysicalRouteEvidenceClosureCommand::List> PhysicalRouteEvidenceClosureCommand::List::read(Matches& m) {
  QUOR_CLI_TRY(project, need_text(m, "project"));
  return List{std::move(*project)};
}

Command& PhysicalRouteEvidenceClosureCommand::Read::declare_args(Command& c) {
  return c
      .arg(Arg::option("project", "ABSOLUTE_PATH", text())
               .required()
               .help("Absolute canonical project directory used for both list and readback"))
      .arg(Arg::option("identity_key_sha256", "LOWERCASE_SHA256", text()).required());
}

Result<PhysicalRouteEvidenceClosureCommand::Read> PhysicalRouteEvidenceClosureCommand::Read::read(Matches& m) {
  QUOR_CLI_TRY(project, need_text(m, "project"));
  QUOR_CLI_TRY(key, need_text(m, "identity_key_sha256"));
  return Read{std::move(*project), std::move(*key)};
}

Command& PhysicalRouteEvidenceClosureCommand::declare_subcommands(Command& c) {
  return declare_choice<decltype(choice)>(c, kClosureRows);
}

Result<PhysicalRouteEvidenceClosureCommand> PhysicalRouteEvidenceClosureCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(PhysicalRouteEvidenceClosureCommand::choice)>(m, kClosureRows));
  return PhysicalRouteEvidenceClosureCommand{std::move(*choice)};
}

Command& PhysicalCommand::declare_subcommands(Command& c) { return declare_choice<decltype(choice)>(c, kRows); }

Result<PhysicalCommand> PhysicalCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(PhysicalCommand::choice)>(m, kRows));
  return PhysicalCommand{std::move(*choice)};
}

}  // namespace quor_cli::physical
