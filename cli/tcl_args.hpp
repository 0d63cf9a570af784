#pragma once
// The tcl namespace: four read-only runtime descriptors and the bounded
// evaluation of one script read from standard input.
#include "cli/choice.hpp"

namespace quor_cli::tcl {

struct TclCommand {
  struct Capabilities {};
  struct Environment {};
  struct Commands {};
  struct Readiness {};
  struct Evaluate {};
  std::variant<Capabilities, Environment, Commands, Readiness, Evaluate> choice;
  static Command& declare_subcommands(Command& c);
  static Result<TclCommand> from_parsed_args(Matches& m);
};

}  // namespace quor_cli::tcl
