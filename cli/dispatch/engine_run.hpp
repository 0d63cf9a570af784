#pragma once
// The ways a handler hands one run to the launcher and reports it: by path
// through the compatibility execution, by path with a bare argument vector,
// and sealed (the required sibling beside quor) with capture limits and a
// bounded request on standard input.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/io/io.hpp"
#include "cli/entry.hpp"
#include "cli/runner/launch.hpp"

namespace quor_cli::dispatch {

using Outcome = std::expected<int, CommandFailure>;

// What every handler receives besides its record.
struct Context {
  bool json = false;
  quor_base::io::StdFds fds{};
};

inline Outcome fail(std::string text) { return std::unexpected(CommandFailure(DisplayError{std::move(text)})); }

// One run by path with inherited standard input: domain, receipt operation,
// program, engine operation word, the further arguments and the project.
Outcome run_engine(const Context& ctx, std::string_view domain, std::string_view operation, std::string_view program,
                   std::optional<std::string> engine_operation, std::vector<std::string> arguments,
                   std::optional<std::string> project,
                   std::optional<runner::CaptureLimits> capture_limits = std::nullopt);
// The same with the user's own execution arguments (runner as chosen).
Outcome run_engine_args(const Context& ctx, std::string_view domain, std::string_view operation,
                        std::string_view program, std::optional<std::string> engine_operation, ExecutionArgs args);

// A run by path with exactly this argument vector and no engine operation
// word; the receipt then names the receipt operation as engine operation.
Outcome run_local_engine_arguments(const Context& ctx, std::string_view domain, std::string_view operation,
                                   std::string_view program, std::vector<std::string> arguments,
                                   std::optional<std::string> project);

// The receipt with another engine operation word.
runner::LocalEngineExecutionReceipt with_engine_operation(const runner::LocalEngineExecutionReceipt& receipt,
                                                          std::string_view engine_operation);

// Prints a finished run and yields its exit code.
Outcome report(const Context& ctx, const runner::LocalEngineExecutionReceipt& receipt);

// A sealed, required run of the sibling beside quor.
Outcome run_sealed(const Context& ctx, runner::LocalEngineInvocation invocation, runner::LocalEngineIo input);

// The failed receipt of a bounded-request run whose program and operation do
// not form one of the known contracts: nothing is started.
runner::LocalEngineExecutionReceipt refused_contract(runner::LocalEngineInvocation invocation, std::string_view message);

inline constexpr std::uint64_t kPackedSmallRequestMaxBytes = 4194304;
inline constexpr std::uint64_t kPackedVerifyRequestMaxBytes = 16777216;
inline constexpr std::uint64_t kCxSourceMaxBytes = 1048576;
inline constexpr std::uint64_t kXlsUpstreamRequestMaxBytes = 2097152;
runner::LocalEngineExecutionReceipt run_packed_typed_stdin(runner::LocalEngineInvocation invocation, quor_base::Bytes request);
runner::LocalEngineExecutionReceipt run_cx_export_typed_stdin(runner::LocalEngineInvocation invocation,
                                                              quor_base::Bytes request);
runner::LocalEngineExecutionReceipt run_xls_upstream_typed_stdin(runner::LocalEngineInvocation invocation,
                                                                 quor_base::Bytes request);

// The messages of one bounded request read.
struct RequestTexts {
  std::string_view not_ordinary;  // "<what> must be an ordinary file"
  std::string_view size_prefix;   // "<what> must contain 1..="
};
// "-" (as a path) reads quor's standard input; a file is opened without
// following a final link and without blocking, and must be regular. At most
// bound + 1 bytes are read; 1..=bound must arrive.
std::expected<quor_base::Bytes, std::string> read_bounded_request(const Context& ctx, std::string_view path,
                                                                  std::uint64_t bound, const RequestTexts& texts);
// Standard input of quor, at most bound + 1 bytes.
std::expected<quor_base::Bytes, std::string> read_stdin_bounded(const Context& ctx, std::uint64_t bound,
                                                                bool* too_large);

}  // namespace quor_cli::dispatch
