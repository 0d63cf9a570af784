#pragma once
// Argument records shared by the commands that run a local engine program.
#include "cli/record.hpp"
#include "cli/value_words.hpp"

namespace quor_cli {

// Compatibility execution: a runner, a project, and words handed to a local
// engine after `--`.
struct ExecutionArgs {
  ExecutionPlacement runner = ExecutionPlacement::Local;
  std::optional<std::string> project;
  std::vector<std::string> engine_args;
  static Command& declare_args(Command& c);
  static Result<ExecutionArgs> from_parsed_args(Matches& m);
};

// The optional working directory of a local engine run.
struct LocalProjectArgs {
  std::optional<std::string> project;
  static Command& declare_args(Command& c);
  static Result<LocalProjectArgs> from_parsed_args(Matches& m);
};

// store | list | show below the artifact node of a namespace.
struct LocalArtifactCommand {
  struct Store {
    LocalProjectArgs project;
    std::string result;  // path; "-" stays "-"
  };
  struct List {
    LocalProjectArgs project;
  };
  struct Show {
    LocalProjectArgs project;
    std::string entry_id;
  };
  std::variant<Store, List, Show> choice;
  static Command& declare_subcommands(Command& c);
  static Result<LocalArtifactCommand> from_parsed_args(Matches& m);
};

}  // namespace quor_cli
