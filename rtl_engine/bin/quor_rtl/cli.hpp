#pragma once
// The command line of quor-rtl: one command per run, one text on standard
// output and status 0, or "quor-rtl: " + one message and the usage text on
// standard error and status 2.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/io/io.hpp"

namespace quor_rtl {

// The output text of a command, or its one error message.
using Outcome = std::expected<std::string, std::string>;

// The 17 usage lines joined by LF, without a final LF.
std::string_view usage_text();

// Writes the usage text and one LF to the given descriptor.
void print_help(int fd);

// Dispatches on the first argument; `in_fd` is standard input for the
// commands that read it.
Outcome run(const std::vector<std::string>& args, int in_fd);

// The whole program: argument check, dispatch, output and exit status.
// `args` are the raw process arguments, the program name first.
int main(const std::vector<quor_base::Bytes>& args, quor_base::io::StdFds fds);

}  // namespace quor_rtl
