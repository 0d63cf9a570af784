#include "cli/reports_args.hpp"

namespace quor_cli::reports {

using command_tree::need_path;
using command_tree::need_word;
using command_tree::path;
using command_tree::words;

namespace {

constexpr auto kRows = std::to_array<ChoiceRow>({
    {"parse", ""},
    {"artifact", ""},
});

}  // namespace

Command& ReportsParseArgs::declare_args(Command& c) {
  return LocalProjectArgs::declare_args(c)
      .arg(Arg::option("format", "FORMAT", words<ToolReportFormat>()).required())
      .arg(Arg::option("input", "FILE", path()).required());
}

Result<ReportsParseArgs> ReportsParseArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(format, need_word<ToolReportFormat>(m, "format"));
  QUOR_CLI_TRY(input, need_path(m, "input"));
  return ReportsParseArgs{std::move(*project), *format, std::move(*input)};
}

Command& ReportsArtifactStoreArgs::declare_args(Command& c) {
  return LocalProjectArgs::declare_args(c).arg(Arg::option("input", "RECEIPT_JSON", path()).required());
}

Result<ReportsArtifactStoreArgs> ReportsArtifactStoreArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(input, need_path(m, "input"));
  return ReportsArtifactStoreArgs{std::move(*project), std::move(*input)};
}

Command& ReportsCommand::declare_subcommands(Command& c) { return declare_choice<decltype(choice)>(c, kRows); }

Result<ReportsCommand> ReportsCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(ReportsCommand::choice)>(m, kRows));
  return ReportsCommand{std::move(*choice)};
}

}  // namespace quor_cli::reports
