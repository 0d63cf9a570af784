#pragma once
// Runs the built quor-rtl and compares what it wrote with what a caller
// expects, ignoring the address sanitizer's note about the synthesiser's own
// stack switching (it appears only in sanitized builds).
#include <string>
#include <string_view>
#include <vector>

#include "base/testing/testing.hpp"
#include "rtl_engine/bin/quor_rtl/cli.hpp"

namespace quor_rtl_testing {

inline std::string without_sanitizer_notes(std::string_view err) {
  std::string out;
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    end = end == std::string_view::npos ? err.size() : end + 1;
    std::string_view line = err.substr(start, end - start);
    if (!(line.starts_with("==") && line.find("makecontext/swapcontext") != std::string_view::npos)) out += line;
    start = end;
  }
  return out;
}

struct Run {
  int status = -1;
  std::string out;
  std::string err;
};

inline Run run_rtl(const std::vector<std::string>& args, std::string_view stdin_bytes = {},
                   const quor_testing::RunOptions& options = {}) {
  auto r = quor_testing::run_program("quor-rtl", args, stdin_bytes, options);
  return Run{r.status, std::move(r.out), without_sanitizer_notes(r.err)};
}

// The whole standard error of a failed run.
inline std::string failure_text(std::string_view message) {
  return "quor-rtl: " + std::string(message) + "\n" + std::string(quor_rtl::usage_text()) + "\n";
}

}  // namespace quor_rtl_testing
