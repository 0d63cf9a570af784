#pragma once
// Help, usage and version texts. Deterministic: no terminal width, no
// environment, no colour.
#include <string>
#include <vector>

#include "cli/command_tree/command.hpp"

namespace quor_cli::command_tree {

std::string render_help(const Command& c, bool long_help);
// "quor rtl compile [OPTIONS] [-- <ENGINE_ARG>...] [COMMAND]"
std::string render_usage(const Command& c);
// Usage narrowed to the arguments that matter for an error: the required
// options, then the given ones (first-seen order), every positional, and
// "<COMMAND>" when a subcommand is required. No "[OPTIONS]".
std::string render_context_usage(const Command& c, const std::vector<const Arg*>& context);
std::string render_version(const Command& root);

// Frame of every parser error: "error: " + head, the tips after an empty
// line, the usage block when given, and the help hint.
std::string frame_error(const std::string& head, const std::vector<std::string>& tips, const std::string* usage);

}  // namespace quor_cli::command_tree
