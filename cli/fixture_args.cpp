#include "cli/fixture_args.hpp"

namespace quor_cli::qj {

Command& FixtureArgs::declare_args(Command& c) {
  return c
      .arg(Arg::option("backend", "BACKEND", command_tree::words<NumericalBackend>())
               .required()
               .help("Explicit numerical backend; auto permits the engine's recorded CPU fallback"))
      .arg(Arg::option("project", "PROJECT", command_tree::text())
               .help("Existing workspace used as the engine working directory"));
}

Result<FixtureArgs> FixtureArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(backend, command_tree::need_word<NumericalBackend>(m, "backend"));
  return FixtureArgs{*backend, m.take_text("project")};
}

}  // namespace quor_cli::qj
