#include "cli/ide_workspace_args.hpp"

#include <algorithm>
#include <iterator>

namespace quor_cli::ide_workspace {

using command_tree::kU32;
using command_tree::need_flag;
using command_tree::need_path;
using command_tree::need_text;
using command_tree::need_unsigned;
using command_tree::path;
using command_tree::text;
using command_tree::unsigned_in;

namespace {
constexpr std::uint16_t kMaxStagePaths = 128;

Command with_project(std::string_view word) {
  Command c(word);
  Project::declare_args(c);
  return c;
}
}  // namespace

Command& Project::declare_args(Command& c) {
  return c.arg(
      Arg::option("project", "PROJECT", path()).required().help("Absolute project directory shared with Fenwax"));
}

Result<Project> Project::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(p, need_path(m, "project"));
  return Project{std::move(*p)};
}

Command& ProjectDocument::declare_args(Command& c) {
  return Project::declare_args(c).arg(
      Arg::option("request", "REQUEST", path()).required().help("Bounded JSON document, or - for stdin"));
}

Result<ProjectDocument> ProjectDocument::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(p, Project::from_parsed_args(m));
  QUOR_CLI_TRY(r, need_path(m, "request"));
  return ProjectDocument{std::move(*p), std::move(*r)};
}

Command& IdeSettingsCommand::declare_subcommands(Command& c) {
  c.subcommand(with_project("read"));
  Command patch = with_project("patch");
  patch.about("Recursively merge a bounded JSON object into DRELL project settings")
      .arg(Arg::option("request", "REQUEST", path()).required());
  c.subcommand(std::move(patch));
  return c;
}

Result<IdeSettingsCommand> IdeSettingsCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  Matches& s = *sc->matches;
  if (sc->name == "read") {
    QUOR_CLI_TRY(p, Project::from_parsed_args(s));
    return IdeSettingsCommand{Read{std::move(*p)}};
  }
  if (sc->name == "patch") {
    QUOR_CLI_TRY(p, Project::from_parsed_args(s));
    QUOR_CLI_TRY(r, need_path(s, "request"));
    return IdeSettingsCommand{Patch{std::move(*p), std::move(*r)}};
  }
  return std::unexpected(CliError::invalid_subcommand(sc->name));
}

Command& IdeGitCommand::declare_subcommands(Command& c) {
  c.subcommand(std::move(with_project("history")
                             .arg(Arg::option("limit", "LIMIT", unsigned_in(32, 1, 200)).default_value("50"))
                             .arg(Arg::option("skip", "SKIP", unsigned_in(32, 0, 100000)).default_value("0"))));
  c.subcommand(with_project("refs"));
  c.subcommand(std::move(with_project("commit-detail").arg(Arg::positional("id", "ID", text()).required())));
  c.subcommand(std::move(with_project("commit-file")
                             .arg(Arg::positional("id", "ID", text()).required())
                             .arg(Arg::positional("path", "PATH", text()).required())));
  c.subcommand(with_project("worktrees"));
  c.subcommand(std::move(with_project("switch")
                             .about("Switch to an existing local branch; refuses a dirty workspace")
                             .arg(Arg::positional("branch", "BRANCH", text()).required())));
  c.subcommand(with_project("status"));
  c.subcommand(std::move(
      with_project("diff").arg(Arg::positional("path", "PATH", text()).required()).arg(Arg::flag("staged"))));
  c.subcommand(std::move(
      with_project("stage").arg(Arg::positional("paths", "PATHS", text()).required().list(1, kMaxStagePaths))));
  c.subcommand(std::move(
      with_project("unstage").arg(Arg::positional("paths", "PATHS", text()).required().list(1, kMaxStagePaths))));
  c.subcommand(std::move(with_project("commit").arg(Arg::option("message", "MESSAGE", text()).required())));
  return c;
}

Result<IdeGitCommand> IdeGitCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  Matches& s = *sc->matches;
  const std::string& n = sc->name;
  static constexpr std::string_view kWords[] = {"history",  "refs",   "commit-detail", "commit-file",
                                                "worktrees", "switch", "status",        "diff",
                                                "stage",     "unstage", "commit"};
  if (std::find(std::begin(kWords), std::end(kWords), n) == std::end(kWords))
    return std::unexpected(CliError::invalid_subcommand(n));
  QUOR_CLI_TRY(project, Project::from_parsed_args(s));
  Project p = std::move(*project);
  if (n == "history") {
    QUOR_CLI_TRY(limit, need_unsigned(s, "limit", kU32));
    QUOR_CLI_TRY(skip, need_unsigned(s, "skip", kU32));
    return IdeGitCommand{History{std::move(p), static_cast<std::uint32_t>(*limit), static_cast<std::uint32_t>(*skip)}};
  }
  if (n == "refs") return IdeGitCommand{Refs{std::move(p)}};
  if (n == "commit-detail") {
    QUOR_CLI_TRY(id, need_text(s, "id"));
    return IdeGitCommand{CommitDetail{std::move(p), std::move(*id)}};
  }
  if (n == "commit-file") {
    QUOR_CLI_TRY(id, need_text(s, "id"));
    QUOR_CLI_TRY(file, need_text(s, "path"));
    return IdeGitCommand{CommitFile{std::move(p), std::move(*id), std::move(*file)}};
  }
  if (n == "worktrees") return IdeGitCommand{Worktrees{std::move(p)}};
  if (n == "switch") {
    QUOR_CLI_TRY(branch, need_text(s, "branch"));
    return IdeGitCommand{Switch{std::move(p), std::move(*branch)}};
  }
  if (n == "status") return IdeGitCommand{Status{std::move(p)}};
  if (n == "diff") {
    QUOR_CLI_TRY(file, need_text(s, "path"));
    QUOR_CLI_TRY(staged, need_flag(s, "staged"));
    return IdeGitCommand{Diff{std::move(p), std::move(*file), *staged}};
  }
  if (n == "stage") return IdeGitCommand{Stage{std::move(p), s.take_all_text("paths")}};
  if (n == "unstage") return IdeGitCommand{Unstage{std::move(p), s.take_all_text("paths")}};
  if (n == "commit") {
    QUOR_CLI_TRY(message, need_text(s, "message"));
    return IdeGitCommand{Commit{std::move(p), std::move(*message)}};
  }
  return std::unexpected(CliError::invalid_subcommand(n));
}

}  // namespace quor_cli::ide_workspace
