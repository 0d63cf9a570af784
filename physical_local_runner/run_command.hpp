#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <variant>

#include "base/bytes.hpp"
#include "physical_local_runner/command.hpp"
#include "physical_local_runner/runner_error.hpp"

namespace quor_physical_local_runner {

// A recognised command whose handler this build does not carry yet. It is
// reported on the runner's error line under "usage" with exit 2.
struct CommandUnavailable {
  std::string word;
};
using CommandFailure = std::variant<PhysicalLocalRunnerError, CommandUnavailable>;

// Runs one parsed command; everything it prints goes to `out`.
[[nodiscard]] std::expected<void, CommandFailure> run_command_inner(const PhysicalLocalRunnerCommand& command, int in,
                                                                    int out, const quor_base::Bytes& executable);

// The bytes of the error line for a failure, ending in one LF, and its exit code.
[[nodiscard]] std::string failure_line(const CommandFailure& failure);
[[nodiscard]] std::uint8_t failure_exit_code(const CommandFailure& failure);

}  // namespace quor_physical_local_runner
