#include "physical_local_runner/run_command.hpp"

#include "physical_local_runner/bounded_io.hpp"
#include "physical_local_runner/cli_capabilities.hpp"
#include "physical_local_runner/command_handlers.hpp"
#include "physical_local_runner/operation/dispatcher.hpp"

namespace quor_physical_local_runner {

namespace {

using Result = std::expected<void, CommandFailure>;

Result from(std::expected<void, PhysicalLocalRunnerError> r) {
  if (!r) return std::unexpected(r.error());
  return {};
}

// The 34 single-word commands that read one document from standard input:
// the product commands through the typed dispatcher, the direct verification
// and analysis commands straight.
bool is_bounded_single_word(CommandKind kind) {
  const auto k = static_cast<std::uint8_t>(kind);
  return k >= static_cast<std::uint8_t>(CommandKind::PdnStripePlan) &&
         k <= static_cast<std::uint8_t>(CommandKind::MultiNetCongestionCostRouteImproveBoundedVerify) &&
         kind != CommandKind::OptimizeDetailedRoute && kind != CommandKind::VerifyDetailedRoute;
}

Result run_single_word(const PhysicalLocalRunnerCommand& command, int in, int out) {
  const CommandHandlerRow* row = find_command_handler(command.word);
  if (row == nullptr) return std::unexpected(CommandUnavailable{command.word});
  if (row->group == HandlerGroup::Product || row->group == HandlerGroup::ProductRoute) {
    if (row->rewrite_input == nullptr) return std::unexpected(CommandUnavailable{command.word});
    return from(operation::run_product_command_cli(*row, in, out));
  }
  if (row->compute == nullptr) return std::unexpected(CommandUnavailable{command.word});
  return from(run_direct_command(*row, in, out));
}

}  // namespace

Result run_command_inner(const PhysicalLocalRunnerCommand& command, int in, int out,
                         const quor_base::Bytes& executable) {
  (void)executable;
  if (is_bounded_single_word(command.kind)) return run_single_word(command, in, out);
  switch (command.kind) {
    case CommandKind::Capabilities: return from(write_record_line(out, capabilities()));
    case CommandKind::CapabilitiesJson: return from(write_record_line(out, cli_capabilities()));
    default: return std::unexpected(CommandUnavailable{command.word});
  }
}

std::string failure_line(const CommandFailure& failure) {
  if (const auto* e = std::get_if<PhysicalLocalRunnerError>(&failure)) return json_line(*e);
  const auto& unavailable = std::get<CommandUnavailable>(failure);
  return quor_local_runner::error_line(quor_local_runner::kLocalRunnerErrorSchema,
                                      category(PhysicalLocalRunnerError::Usage),
                                      "quor-physical-runner: " + unavailable.word + " is not available in this build yet");
}

std::uint8_t failure_exit_code(const CommandFailure& failure) {
  if (const auto* e = std::get_if<PhysicalLocalRunnerError>(&failure)) return exit_code(*e);
  return exit_code(PhysicalLocalRunnerError::Usage);
}

}  // namespace quor_physical_local_runner
