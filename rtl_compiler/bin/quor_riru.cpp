#include <exception>
#include <span>
#include <string>

#include "base/err/error.hpp"
#include "base/io/io.hpp"
#include "rtl_compiler/bin/quor_riru/cli.hpp"

int main(int argc, char** argv) {
  quor_base::io::init_process();
  try {
    const auto args = quor_base::io::raw_args(argc, argv);
    std::span<const quor_base::Bytes> rest(args);
    if (!rest.empty()) rest = rest.subspan(1);
    return quor_riru::run(rest, quor_base::io::StdFds{0, 1, 2});
  } catch (const std::exception& e) {
    quor_base::internal_fault(std::string("quor-rtlc: unexpected exception: ") + e.what());
  } catch (...) {
    quor_base::internal_fault("quor-rtlc: unexpected exception");
  }
}
