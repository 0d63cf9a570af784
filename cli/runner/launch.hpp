#pragma once
// The local engine launcher: every quor command that an engine program
// answers ends in one call of run_packaged_local_engine, which finds the
// program, starts it, feeds and captures it, re-checks what it relied on and
// turns the run into a receipt. It never fails: every refusal is a receipt.
#include <expected>
#include <string>
#include <string_view>

#include "base/proc/proc.hpp"
#include "cli/runner/launch_types.hpp"
#include "cli/runner/receipt.hpp"

namespace quor_cli::runner {

LocalEngineExecutionReceipt run_packaged_local_engine(LocalEngineInvocation invocation, LocalEngineIo input,
                                                      bool required, bool gds_store);
// The same with quor taken to lie where `host` says.
LocalEngineExecutionReceipt run_packaged_local_engine(const EngineHost& host, LocalEngineInvocation invocation,
                                                      LocalEngineIo input, bool required, bool gds_store);

// The file beside quor when it exists there (it must then be a regular file
// with an execute bit), else the bare name for the PATH search at start.
std::expected<ResolvedEngine, std::string> resolve_local_engine(const EngineHost& host, std::string_view program);

// A command whose program is the resolved path, or /proc/self/fd/N of the
// sealed snapshot with that descriptor kept open across exec.
quor_base::proc::Command engine_command(const ResolvedEngine& engine);

}  // namespace quor_cli::runner
