#pragma once
// The one failure of the typed command and operation interfaces, and its
// conversion into the runner's error table.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "physical_local_runner/runner_error.hpp"

namespace quor_physical_local_runner::operation {

// Fixed texts of the contract failures.
namespace contract {
inline constexpr std::string_view kCapabilityMissing = "command capability is missing";
inline constexpr std::string_view kNotExposed = "command is not exposed by the typed v1 API";
inline constexpr std::string_view kInputTooLarge = "typed command input exceeds its fixed byte limit";
inline constexpr std::string_view kPayloadMismatch = "operationId does not match the request payload";
}  // namespace contract

struct SchemaMismatch {
  std::string found;
  std::string expected;
};
struct UnsupportedVersion {
  std::uint32_t expected = 1;
  std::uint32_t found = 0;
};
struct Contract {
  std::string_view text;  // one of the fixed texts above
};
struct Runner {
  PhysicalLocalRunnerError error;
  // A route command that found its input unroutable still finished its
  // document, which names what could not be routed; the command line prints
  // it before it reports the error. Empty for every other failure.
  std::string document;
};
struct Json {
  std::string message;
};

using PhysicalOperationError = std::variant<SchemaMismatch, UnsupportedVersion, Contract, Runner, Json>;

// SchemaMismatch, UnsupportedVersion and Contract are invalid_job; Runner is
// its own error; Json is output_io.
[[nodiscard]] PhysicalLocalRunnerError into_runner_error(const PhysicalOperationError& e);

}  // namespace quor_physical_local_runner::operation
