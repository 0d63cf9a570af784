#pragma once
// The driver shared by the fuzzing entries: one input read from the file
// named by the first argument (or standard input), so a crash found by the
// fuzzer replays with an ordinary build.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

namespace qj_io_fuzz {

// A broken invariant: abort so that the fuzzer records the input.
[[noreturn]] inline void violated(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "invariant violated: %s %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

}  // namespace qj_io_fuzz

// One input per process: the forkserver of every AFL++ mode drives it, the
// classic GCC mode included, which has no persistent loop.
#define QJ_IO_FUZZ_MAIN(run)                                                                   \
  int main(int argc, char** argv) {                                                            \
    std::string input;                                                                         \
    if (argc > 1) {                                                                            \
      std::ifstream in(argv[1], std::ios::binary);                                             \
      input.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());      \
    } else {                                                                                   \
      input.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()); \
    }                                                                                          \
    run(input);                                                                                \
    return 0;                                                                                  \
  }
