#include "cli/command_tree/error.hpp"

#include "cli/command_tree/render.hpp"

namespace quor_cli::command_tree {

CliError CliError::raw(ErrorKind kind, std::string message) {
  CliError e(kind, "error: " + message, true);
  e.message_ = std::move(message);
  return e;
}

CliError CliError::missing_required(std::string_view id) {
  return raw(ErrorKind::MissingRequiredArgument,
             "The following required argument was not provided: " + std::string(id));
}

CliError CliError::missing_subcommand() {
  return raw(ErrorKind::MissingSubcommand, "A subcommand is required but one was not provided.");
}

CliError CliError::invalid_subcommand(std::string_view name) {
  return raw(ErrorKind::InvalidSubcommand, "The subcommand '" + std::string(name) + "' wasn't recognized");
}

CliError CliError::rendered(ErrorKind kind, std::string text) { return CliError(kind, std::move(text), false); }

CliError CliError::with_usage_of(const Command& c) && {
  if (!raw_) return std::move(*this);
  std::string usage = render_usage(c);
  return CliError(kind_, frame_error(message_, {}, &usage), false);
}

}  // namespace quor_cli::command_tree
