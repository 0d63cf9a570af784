#pragma once
// The compatibility engine commands: with the local runner the words after
// `--` go straight to one engine program; with another runner only a
// plan-only receipt is printed.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/io/io.hpp"
#include "base/json/writer.hpp"
#include "cli/engine_args.hpp"
#include "cli/runner/launch_types.hpp"
#include "cli/runner/receipt.hpp"

namespace quor_cli::runner {

inline constexpr std::string_view kScaffoldNext = "encode the shared engine job contract and connect a runner adapter";
inline constexpr std::string_view kPassthroughNeedsLocal =
    "passthrough engine arguments are available only with --runner local";

struct ScaffoldCommandReceipt {
  std::string status = "scaffold";
  std::string domain;
  std::string operation;
  ExecutionPlacement runner = ExecutionPlacement::Cloud;
  std::optional<std::string> project;
  std::string next = std::string(kScaffoldNext);

  void write_json(quor_json::Writer& writer) const;
  // "[scaffold] <domain>.<operation> runner=<Runner> project=<project> — <next>"
  std::string text_line() const;
};

// Returns quor's exit status, or the text of a command error.
std::expected<int, std::string> run_compatibility_execution(bool json, std::string_view domain,
                                                            std::string_view operation, std::string_view program,
                                                            std::optional<std::string> engine_operation,
                                                            std::optional<CaptureLimits> capture_limits,
                                                            ExecutionArgs args, quor_base::io::StdFds fds = {});

// The gate of the legacy qj analysis command: only "execute" and
// "capabilities" may come first.
std::expected<void, std::string> check_legacy_operation(std::optional<std::string_view> first_word,
                                                        std::size_t word_count);

// `quor-eda-artifact-inspect artifact store --workspace-root . --input <input>
// --gds-source <gds>` from the sealed sibling, in the pinned project.
LocalEngineExecutionReceipt run_eda_artifact_store(std::optional<std::string> project, std::string input_path,
                                                   std::string gds_source_path);
LocalEngineExecutionReceipt run_eda_artifact_store(const EngineHost& host, std::optional<std::string> project,
                                                   std::string input_path, std::string gds_source_path);

}  // namespace quor_cli::runner
