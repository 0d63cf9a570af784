#include "cli/zodu_args.hpp"

namespace quor_cli::zodu {

using command_tree::need_path;
using command_tree::need_text;
using command_tree::path;
using command_tree::text;

namespace {

constexpr auto kRows = std::to_array<ChoiceRow>({
    {"capabilities", ""},
    {"list", ""},
    {"create", ""},
    {"export", ""},
    {"export-list", ""},
    {"export-list-v2", ""},
    {"export-readback", ""},
    {"readback", ""},
    {"semantic-readback", ""},
});

Command& bundle_key_option(Command& c) {
  return ZoduProjectArgs::declare_args(c).arg(Arg::option("bundle_key", "BUNDLE_KEY", text()).required());
}

}  // namespace

Command& ZoduProjectArgs::declare_args(Command& c) {
  return c.arg(Arg::option("project", "ABSOLUTE_PROJECT", text())
                   .required()
                   .help("Absolute canonical non-symlink project containing the command's fixed ZODU storage"));
}

Result<ZoduProjectArgs> ZoduProjectArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, need_text(m, "project"));
  return ZoduProjectArgs{std::move(*project)};
}

Command& ZoduCreateArgs::declare_args(Command& c) {
  return ZoduProjectArgs::declare_args(c)
      .arg(Arg::option("source_artifact_ref", "WORKSPACE_RELATIVE_ARTIFACT", path()).required())
      .arg(Arg::option("label", "LABEL", text()));
}

Result<ZoduCreateArgs> ZoduCreateArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, ZoduProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(source, need_path(m, "source_artifact_ref"));
  return ZoduCreateArgs{std::move(*project), std::move(*source), m.take_text("label")};
}

Command& ZoduExportArgs::declare_args(Command& c) { return bundle_key_option(c); }

Result<ZoduExportArgs> ZoduExportArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, ZoduProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(key, need_text(m, "bundle_key"));
  return ZoduExportArgs{std::move(*project), std::move(*key)};
}

Command& ZoduExportListV2Args::declare_args(Command& c) {
  return ZoduProjectArgs::declare_args(c).arg(
      Arg::option("cursor", "CURSOR", text())
          .help("Exclusive exact owned-R1 bundle key returned as the prior page cursor"));
}

Result<ZoduExportListV2Args> ZoduExportListV2Args::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, ZoduProjectArgs::from_parsed_args(m));
  return ZoduExportListV2Args{std::move(*project), m.take_text("cursor")};
}

Command& ZoduReadbackArgs::declare_args(Command& c) { return bundle_key_option(c); }

Result<ZoduReadbackArgs> ZoduReadbackArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(fields, ZoduExportArgs::from_parsed_args(m));
  return ZoduReadbackArgs{std::move(fields->project), std::move(fields->bundle_key)};
}

Command& ZoduCommand::declare_subcommands(Command& c) { return declare_choice<decltype(choice)>(c, kRows); }

Result<ZoduCommand> ZoduCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(ZoduCommand::choice)>(m, kRows));
  return ZoduCommand{std::move(*choice)};
}

}  // namespace quor_cli::zodu
