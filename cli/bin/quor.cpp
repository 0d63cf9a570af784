#include "base/err/error.hpp"
#include "base/io/io.hpp"
#include "cli/entry.hpp"

int main(int argc, char** argv) {
  try {
    quor_base::io::init_process();
    return quor_cli::quor_main(quor_base::io::raw_args(argc, argv), quor_base::io::StdFds{0, 1, 2});
  } catch (...) {
    quor_base::internal_fault("quor: unexpected exception");
  }
}
