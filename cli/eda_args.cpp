#include "cli/eda_args.hpp"

namespace quor_cli::eda {

using command_tree::need_path;
using command_tree::need_text;
using command_tree::need_word;
using command_tree::path;
using command_tree::text;
using command_tree::words;

namespace {

constexpr auto kRows = std::to_array<ChoiceRow>({
    {"inspect", ""},
    {"sdc-bind", "Bind the supported literal SDC subset to one exact LogicNetlist snapshot"},
    {"artifact", ""},
});

Command& project_option(Command& c, std::string_view help) {
  return c.arg(Arg::option("project", "ABSOLUTE_PROJECT", text()).required().help(help));
}

}  // namespace

Command& EdaInspectArgs::declare_args(Command& c) {
  return project_option(c, "Absolute canonical non-symlink project containing the inspected input")
      .arg(Arg::option("format", "FORMAT", words<EdaInspectFormat>()).required())
      .arg(Arg::positional("input", "PROJECT_RELATIVE_INPUT", path()).required().hyphen_values());
}

Result<EdaInspectArgs> EdaInspectArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, need_text(m, "project"));
  QUOR_CLI_TRY(format, need_word<EdaInspectFormat>(m, "format"));
  QUOR_CLI_TRY(input, need_path(m, "input"));
  return EdaInspectArgs{std::move(*project), *format, std::move(*input)};
}

Command& EdaSdcBindArgs::declare_args(Command& c) {
  return project_option(c, "Absolute canonical non-symlink project containing both inputs")
      .arg(Arg::option("constraints", "PROJECT_RELATIVE_SDC", path())
               .required()
               .help("Project-relative literal SDC file"))
      .arg(Arg::option("logic_netlist", "PROJECT_RELATIVE_LOGIC_NETLIST", path())
               .required()
               .help("Project-relative LogicNetlist JSON snapshot"));
}

Result<EdaSdcBindArgs> EdaSdcBindArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, need_text(m, "project"));
  QUOR_CLI_TRY(constraints, need_path(m, "constraints"));
  QUOR_CLI_TRY(netlist, need_path(m, "logic_netlist"));
  return EdaSdcBindArgs{std::move(*project), std::move(*constraints), std::move(*netlist)};
}

Command& EdaArtifactStoreArgs::declare_args(Command& c) {
  return LocalProjectArgs::declare_args(c)
      .arg(Arg::option("input", "RECEIPT_JSON", path()).required())
      .arg(Arg::option("gds_source", "PROJECT_RELATIVE_GDS", path())
               .requires_arg("project")
               .help("Replay and verify one project-scoped GDS source before admitting its receipt"));
}

Result<EdaArtifactStoreArgs> EdaArtifactStoreArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(input, need_path(m, "input"));
  return EdaArtifactStoreArgs{std::move(*project), std::move(*input), m.take_path("gds_source")};
}

Command& EdaCommand::declare_subcommands(Command& c) { return declare_choice<decltype(choice)>(c, kRows); }

Result<EdaCommand> EdaCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(EdaCommand::choice)>(m, kRows));
  return EdaCommand{std::move(*choice)};
}

}  // namespace quor_cli::eda
