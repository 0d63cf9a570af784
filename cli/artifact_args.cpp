#include "cli/artifact_args.hpp"

namespace quor_cli {

Command& LocalArtifactShowArgs::declare_entry_option(Command& c, std::string_view value_name) {
  return LocalProjectArgs::declare_args(c).arg(Arg::option("entry_id", value_name, command_tree::text()).required());
}

Result<LocalArtifactShowArgs> LocalArtifactShowArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(entry_id, command_tree::need_text(m, "entry_id"));
  return LocalArtifactShowArgs{std::move(*project), std::move(*entry_id)};
}

}  // namespace quor_cli
