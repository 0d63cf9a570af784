#pragma once
// The command line of the checker: subcommands, options and the usage text.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "base/io/io.hpp"
#include "rtl_compiler/lib.hpp"

namespace quor_riru {

inline constexpr std::string_view kUsage =
    "quor-rtlc - SystemVerilog checker that stays silent when it does not know\n"
    "\n"
    "USAGE:\n"
    "    quor-rtlc check <files...> [--format json|text] [-I DIR]... [-D NAME[=VAL]]...\n"
    "                               [--include-unknown] [--timing]\n"
    "    quor-rtlc coverage <files...> [--format json|text] [-I DIR]... [-D NAME[=VAL]]...\n"
    "                               [--timing]\n"
    "    quor-rtlc hierarchy <files...> [--top NAME]... [--format json|text] [-I DIR]... [-D NAME[=VAL]]...\n"
    "                               [--timing]\n"
    "    quor-rtlc schematic <files...> [--top NAME] [--format json|text] [-I DIR]... [-D NAME[=VAL]]...\n"
    "    quor-rtlc rules [--format json|text]\n"
    "    quor-rtlc explain <CODE>\n"
    "\n"
    "    coverage reports what the checker did NOT look at, and why. Read it alongside\n"
    "    check: '0 diagnostics' on its own cannot tell you whether the code is clean or\n"
    "    whether we were unable to see it.\n"
    "\n"
    "    --timing prints the per-stage wall-time breakdown to stderr, so stdout stays\n"
    "    parseable. The Editor tier is a latency promise; this is how you audit it.\n"
    "\n"
    "EXIT STATUS:\n"
    "    0  no error diagnostics\n"
    "    1  at least one error diagnostic\n"
    "    2  usage or I/O error\n";

enum class Format : std::uint8_t { Text, Json };

struct Invocation {
  std::vector<std::string> files;
  quor_rtl_compiler::CheckOptions options;
  std::vector<std::string> tops;
  Format format = Format::Text;
  bool timing = false;
};

// Where a subcommand writes: its document collects in `out` until flushed
// (at the latest when the command ends), everything else goes to the error
// descriptor at once.
struct Streams {
  std::string out;
  int out_fd = 1;
  int err_fd = 2;
  void err(std::string_view text) const;
  // Writes what `out` holds; a failure is the program's error message.
  std::expected<void, std::string> flush();
};

using Outcome = std::expected<int, std::string>;

// The whole program: status 0 or 1 from a subcommand, 2 after an error line,
// an empty line and the usage text on standard error.
int run(std::span<const quor_base::Bytes> args, quor_base::io::StdFds fds);
// Runs one command line; the documents collect in `s.out`.
Outcome run_args(std::span<const std::string> args, Streams& s);

std::expected<Invocation, std::string> parse_invocation(std::string_view subcommand,
                                                        std::span<const std::string> args);
std::expected<Format, std::string> parse_format(std::optional<std::string_view> value);
std::expected<std::pair<std::string, std::optional<std::string>>, std::string> parse_define(std::string_view text);

Outcome cmd_check(const Invocation& inv, Streams& s);
Outcome cmd_hierarchy(const Invocation& inv, Streams& s);
Outcome cmd_coverage(const Invocation& inv, Streams& s);
Outcome cmd_schematic(const Invocation& inv, Streams& s);
Outcome cmd_rules(std::span<const std::string> args, Streams& s);
Outcome cmd_explain(std::span<const std::string> args, Streams& s);

// The rule listing in its two forms (the JSON without a final line feed).
std::string rules_text();
std::string rules_json();

// The timing report and the amortised line, on standard error.
void report_timing(const quor_rtl_compiler::CheckResult& result, std::size_t files, const Streams& s);

// The text form of the findings of a run, one block per finding.
std::string findings_text(const quor_rtl_compiler::CheckResult& result);

}  // namespace quor_riru
