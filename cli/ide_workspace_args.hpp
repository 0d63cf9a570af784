#pragma once
// Argument records of the ide workspace commands: the shared project
// directory, bounded request documents, settings and git.
#include <cstdint>

#include "cli/record.hpp"

namespace quor_cli::ide_workspace {

struct Project {
  std::string project;  // path
  static Command& declare_args(Command& c);
  static Result<Project> from_parsed_args(Matches& m);
};

struct ProjectDocument {
  Project project;
  std::string request;  // path; "-" is standard input
  static Command& declare_args(Command& c);
  static Result<ProjectDocument> from_parsed_args(Matches& m);
};

struct IdeSettingsCommand {
  struct Read {
    Project project;
  };
  struct Patch {
    Project project;
    std::string request;
  };
  std::variant<Read, Patch> choice;
  static Command& declare_subcommands(Command& c);
  static Result<IdeSettingsCommand> from_parsed_args(Matches& m);
};

struct IdeGitCommand {
  struct History {
    Project project;
    std::uint32_t limit = 50, skip = 0;
  };
  struct Refs {
    Project project;
  };
  struct CommitDetail {
    Project project;
    std::string id;
  };
  struct CommitFile {
    Project project;
    std::string id, path;
  };
  struct Worktrees {
    Project project;
  };
  struct Switch {
    Project project;
    std::string branch;
  };
  struct Status {
    Project project;
  };
  struct Diff {
    Project project;
    std::string path;
    bool staged = false;
  };
  struct Stage {
    Project project;
    std::vector<std::string> paths;
  };
  struct Unstage {
    Project project;
    std::vector<std::string> paths;
  };
  struct Commit {
    Project project;
    std::string message;
  };
  std::variant<History, Refs, CommitDetail, CommitFile, Worktrees, Switch, Status, Diff, Stage, Unstage, Commit> choice;
  static Command& declare_subcommands(Command& c);
  static Result<IdeGitCommand> from_parsed_args(Matches& m);
};

}  // namespace quor_cli::ide_workspace
