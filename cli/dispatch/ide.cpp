#include "cli/dispatch/dispatch.hpp"

namespace quor_cli::dispatch {

Outcome run_ide_command(const Context&, ide::IdeCommand) {
  return fail("the `quor ide` commands have no handler in this build");
}

}  // namespace quor_cli::dispatch
