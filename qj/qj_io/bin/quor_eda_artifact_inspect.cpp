#include "base/err/error.hpp"
#include "base/io/io.hpp"
#include "qj/qj_io/bin/quor_eda_artifact_inspect/command.hpp"

int main(int argc, char** argv) {
  try {
    quor_base::io::init_process();
    return quor_eda_artifact_inspect::main_with(quor_base::io::raw_args(argc, argv), quor_base::io::StdFds{0, 1, 2});
  } catch (...) {
    quor_base::internal_fault("quor-eda-artifact-inspect: unexpected failure");
  }
}
