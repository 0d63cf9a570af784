#pragma once
// One run of the installed Tcl runner: taken only from beside the running
// quor, always authenticated against the installed release, started through
// the descriptor that authentication opened, with capped output. Every
// irregularity folds into 127 (the file is missing) or 126 (anything else).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"

namespace quor_cli::dispatch {

inline constexpr std::string_view kTclRunnerProgram = "quor-tcl-local-runner";
inline constexpr std::uint64_t kTclExecuteStdoutLimit = 65536;
inline constexpr std::uint64_t kTclReadbackStdoutLimit = 16777216;
inline constexpr std::uint64_t kTclRunnerStderrLimit = 65536;

struct TclRunnerOutput {
  quor_base::Bytes stdout_bytes;  // empty unless the exit status is 0
  int exit_status = 126;
  bool output_limit_exceeded = false;
};

TclRunnerOutput run_installed_tcl_runner(std::vector<std::string> arguments, std::optional<quor_base::ByteView> request,
                                         std::uint64_t stdout_limit);
TclRunnerOutput tcl_execute_installed_args(const std::string& workspace, quor_base::ByteView job);
TclRunnerOutput tcl_readback_args(const std::string& workspace, const std::string& job_sha256,
                                  const std::string& set_sha256);

}  // namespace quor_cli::dispatch
