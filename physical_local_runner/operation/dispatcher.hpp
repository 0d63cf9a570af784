#pragma once
// The typed product command interface, version 1: a request is checked
// against the fixed contract, its handler runs in process on an in-memory
// copy of the input, and the handler's JSON output becomes the result's
// artifact with its request and content identities.
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "physical_local_runner/command_handlers.hpp"
#include "physical_local_runner/operation/command_documents.hpp"
#include "physical_local_runner/operation/operation_error.hpp"

namespace quor_physical_local_runner::operation {

// The result, and the exact bytes the handler wrote (its document and one LF).
struct CommandDispatch {
  PhysicalCommandResultV1 result;
  std::string output;
};

// The dispatcher over a registry of handler rows: the handler is the row of
// the request's command word. A failure of the handler itself is Runner with
// the handler's category; an unroutable route keeps its finished document
// there.
[[nodiscard]] std::expected<CommandDispatch, PhysicalOperationError> execute_command_v1_inner(
    PhysicalCommandRequestV1 request, std::span<const CommandHandlerRow> handlers);

// The dispatcher over the runner's own registry.
[[nodiscard]] std::expected<CommandDispatch, PhysicalOperationError> execute_command_v1_for_cli(
    PhysicalCommandRequestV1 request);

// The fixed statement of what a product command does and does not claim, or
// none for any other word.
[[nodiscard]] std::optional<std::string_view> command_product_semantics(std::string_view word);

// One product command on the command line: reads standard input under the
// command's bound, reads the typed record, dispatches it and prints the
// handler's own bytes in one write. Nothing is printed on failure, except the
// finished document of an unroutable route, which names what failed.
[[nodiscard]] std::expected<void, PhysicalLocalRunnerError> run_product_command_cli(const CommandHandlerRow& row,
                                                                                    int in, int out);

}  // namespace quor_physical_local_runner::operation
