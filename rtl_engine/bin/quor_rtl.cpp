#include "base/err/error.hpp"
#include "base/io/io.hpp"
#include "rtl_engine/bin/quor_rtl/cli.hpp"

int main(int argc, char** argv) {
  try {
    quor_base::io::init_process();
    return quor_rtl::main(quor_base::io::raw_args(argc, argv), quor_base::io::StdFds{0, 1, 2});
  } catch (...) {
    quor_base::internal_fault("quor-rtl: unexpected internal failure");
  }
}
