#pragma once
// Shared vocabulary of the argument records: each record has a static
// declare_args (or declare_subcommands) that adds its arguments in field
// order, and a static from_parsed_args that takes the values back by id.
#include <optional>
#include <string>
#include <variant>

#include "cli/command_tree/command_tree.hpp"

namespace quor_cli {

using command_tree::Arg;
using command_tree::CliError;
using command_tree::Command;
using command_tree::Matches;
using command_tree::Result;

}  // namespace quor_cli

// Evaluates a Result-returning expression into `var`, returning its error.
#define QUOR_CLI_TRY(var, expr)                                     \
  auto var = (expr);                                                \
  if (!var) return std::unexpected(std::move(var).error())
