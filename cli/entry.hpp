#pragma once
// The entry of quor: argument check, routing to the MCP server, the command
// tree or the product command line, and the exit status of each road.
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "base/io/io.hpp"
#include "cli/root.hpp"

namespace quor_cli {

// A failure of a parsed command, shown as "error: " + text.
struct DisplayError {
  std::string text;
};
using CommandFailure = std::variant<CliError, DisplayError>;

enum class Road : std::uint8_t { Mcp, CommandTree, Product };
// args exclude the program name.
Road choose_road(const std::vector<std::string>& args);

// Prepends "quor", parses and dispatches. A parser or reader error comes
// back unchanged as a CliError.
std::expected<int, CommandFailure> run_cli_command(const std::vector<std::string>& args);

// Runs the parsed command. Every command family plugs its handler in here.
std::expected<int, CommandFailure> dispatch_command(Cli cli);


// The generic "tessavirn.cli.error.v1" envelope of a failed job command.
std::string print_engine_job_error();

// A road's status as a process exit status: outside 0-255 it becomes 1.
int exit_status(int status);

// raw_args include the program name; returns the process exit status.
int quor_main(const std::vector<quor_base::Bytes>& raw_args, quor_base::io::StdFds fds);

}  // namespace quor_cli
