#include "cli/dispatch/dispatch.hpp"

namespace quor_cli::dispatch {

Outcome run_tcl_evaluation(const Context&) { return fail("tcl evaluate is not available in this build"); }

}  // namespace quor_cli::dispatch
