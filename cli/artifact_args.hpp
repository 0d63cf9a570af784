#pragma once
// One stored result named by its entry id, below an optional working
// directory: the shape shared by the artifact show commands and the
// follow-ups of stored results. Each command declares it with its own value
// name for the entry id; all read it the same way.
#include "cli/engine_args.hpp"

namespace quor_cli {

struct LocalArtifactShowArgs {
  LocalProjectArgs project;
  std::string entry_id;
  // --project, then the required --entry-id shown as `value_name`.
  static Command& declare_entry_option(Command& c, std::string_view value_name);
  static Result<LocalArtifactShowArgs> from_parsed_args(Matches& m);
};

}  // namespace quor_cli
