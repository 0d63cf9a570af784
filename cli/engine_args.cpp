#include "cli/engine_args.hpp"

namespace quor_cli {

using command_tree::need_path;
using command_tree::need_text;
using command_tree::path;
using command_tree::text;

Command& ExecutionArgs::declare_args(Command& c) {
  return c.arg(Arg::option("runner", "RUNNER", command_tree::words<ExecutionPlacement>()).default_value("local"))
      .arg(Arg::option("project", "PROJECT", text()).help("Project or workspace path/id understood by the selected runner"))
      .arg(Arg::positional("engine_args", "ENGINE_ARG", text())
               .list(0)
               .last()
               .hyphen_values()
               .help("Arguments passed directly to a supported local engine after `--`"));
}

Result<ExecutionArgs> ExecutionArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(runner, command_tree::need_word<ExecutionPlacement>(m, "runner"));
  auto project = m.take_text("project");
  return ExecutionArgs{*runner, std::move(project), m.take_all_text("engine_args")};
}

Command& LocalProjectArgs::declare_args(Command& c) {
  return c.arg(
      Arg::option("project", "PROJECT", text()).help("Optional working directory for relative input and output paths"));
}

Result<LocalProjectArgs> LocalProjectArgs::from_parsed_args(Matches& m) {
  return LocalProjectArgs{m.take_text("project")};
}

Command& LocalArtifactCommand::declare_subcommands(Command& c) {
  Command store("store");
  LocalProjectArgs::declare_args(store).arg(Arg::positional("result", "RESULT_JSON_OR_DASH", path()).required());
  c.subcommand(std::move(store));
  Command list("list");
  c.subcommand(std::move(LocalProjectArgs::declare_args(list)));
  Command show("show");
  LocalProjectArgs::declare_args(show).arg(Arg::positional("entry_id", "ENTRY_ID", text()).required());
  c.subcommand(std::move(show));
  return c;
}

Result<LocalArtifactCommand> LocalArtifactCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  Matches& s = *sc->matches;
  if (sc->name == "store") {
    QUOR_CLI_TRY(p, LocalProjectArgs::from_parsed_args(s));
    QUOR_CLI_TRY(result, need_path(s, "result"));
    return LocalArtifactCommand{Store{std::move(*p), std::move(*result)}};
  }
  if (sc->name == "list") {
    QUOR_CLI_TRY(p, LocalProjectArgs::from_parsed_args(s));
    return LocalArtifactCommand{List{std::move(*p)}};
  }
  if (sc->name == "show") {
    QUOR_CLI_TRY(p, LocalProjectArgs::from_parsed_args(s));
    QUOR_CLI_TRY(id, need_text(s, "entry_id"));
    return LocalArtifactCommand{Show{std::move(*p), std::move(*id)}};
  }
  return std::unexpected(CliError::invalid_subcommand(sc->name));
}

}  // namespace quor_cli
