#include "base/err/error.hpp"
#include "base/io/io.hpp"
#include "cli/mcp/mcp.hpp"

// Arguments are ignored, not even checked for UTF-8.
int main(int, char**) {
  try {
    quor_base::io::init_process();
    auto served = quor_cli::mcp::serve_mcp();
    if (served) return 0;
    (void)quor_base::io::write_all(2, "quor-mcp fatal: " + served.error().text + "\n");
    return 1;
  } catch (...) {
    quor_base::internal_fault("quor-mcp: unexpected exception");
  }
}
