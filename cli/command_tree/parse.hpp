#pragma once
#include <span>
#include <string>

#include "cli/command_tree/command.hpp"
#include "cli/command_tree/error.hpp"
#include "cli/command_tree/matches.hpp"

namespace quor_cli::command_tree {

// Parses argv (argv[0] is the program name and is not looked at) against a
// finalized tree. Help and version requests come back as errors of their
// display kinds; every error text is final.
Result<Matches> parse(const Command& root, std::span<const std::string> argv);

}  // namespace quor_cli::command_tree
