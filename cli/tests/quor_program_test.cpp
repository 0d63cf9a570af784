#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/testing/testing.hpp"
#include "cli/command_tree/render.hpp"
#include "cli/root.hpp"

namespace {

using quor_testing::run_program;

std::string golden(const std::string& name) {
  std::ifstream in(QUOR_TEST_DATA_DIR + "/quor_help/" + name + ".txt", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Case {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

void check(const Case& c) {
  SCOPED_TRACE(c.name);
  auto r = run_program("quor", c.args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
}

const std::string kHint = "\n\nFor more information, try '--help'.\n";

TEST(QuorProgram, HelpVersionAndUsageErrorsGoToTheirStreams) {
  const std::string tcl_help =
      "Tcl runtime descriptors and installed-qualified bounded evaluation\n\nUsage: quor tcl [OPTIONS] <COMMAND>\n\n"
      "Commands:\n  capabilities\n  environment\n  commands\n"
      "  readiness     Return the fixed signed-runtime readiness receipt without loading Tcl\n"
      "  evaluate      Evaluate one bounded Tcl script from stdin through the installed-qualified runner\n"
      "  help          Print this message or the help of the given subcommand(s)\n\n"
      "Options:\n      --json  Emit machine-readable output\n  -h, --help  Print help\n";
  const Case cases[] = {
      {"namespace given nothing shows its help as an error", {"compute"}, 2, "", golden("compute")},
      {"namespace help on stdout", {"compute", "--help"}, 0, golden("compute"), ""},
      {"help subcommand", {"compute", "help", "rtl-simulate"}, 0, golden("compute_rtl_simulate"), ""},
      {"a leading --json does not count for the namespace", {"--json", "compute"}, 2, "", golden("compute")},
      {"xls help", {"xls", "-h"}, 0, golden("xls"), ""},
      {"release install help ends with the warning", {"release", "install", "--help"}, 0, golden("release_install"), ""},
      {"tcl given nothing lists its commands as an error", {"tcl"}, 2, "", tcl_help},
      {"tcl help", {"tcl", "--help"}, 0, tcl_help, ""},
      {"job help lists result and wait without a description", {"job", "--help"}, 0, golden("job"), ""},
      {"rodero run long help", {"rodero", "run", "--help"}, 0, golden("rodero_run"), ""},
      {"rodero run short help", {"rodero", "run", "-h"}, 0,
       "Execute one typed Rodero operation envelope from a JSON file or stdin\n\n"
       "Usage: quor rodero run [OPTIONS] --request <PATH_OR_DASH>\n\nOptions:\n"
       "      --json                    Emit machine-readable output\n"
       "      --request <PATH_OR_DASH>  `tessavirn.rodero.operation-request.v1` path, or `-` to read stdin\n"
       "  -h, --help                    Print help (see more with '--help')\n",
       ""},
      {"rtl given nothing", {"rtl"}, 2, "", golden("rtl")},
      {"--json after the namespace word asks for a subcommand",
       {"rtl", "--json"},
       2,
       "",
       "error: 'quor rtl' requires a subcommand but one was not provided\n  [subcommands: compile, schematic, "
       "target-analysis, analysis, synth, map, simulate, simulate-v2, artifact, fanout-free-committed-identities, "
       "global-sharing-committed-identities, mapped-timing-committed-identities, "
       "mapped-register-timing-committed-identities, synthesize, help]\n\nUsage: quor rtl [OPTIONS] <COMMAND>" + kHint},
      {"trace inspect long help", {"trace", "inspect", "--help"}, 0, golden("trace_inspect"), ""},
      {"trace given nothing is a usage error", {"trace"}, 2, "",
       quor_cli::command_tree::render_help(*quor_cli::cli_root().find_subcommand("trace"), false)},
      {"invalid word value",
       {"trace", "inspect", "t.qtr", "--format", "jsn"},
       2,
       "",
       "error: invalid value 'jsn' for '--format <FORMAT>'\n  [possible values: json, text]\n\n"
       "  tip: a similar value exists: 'json'" + kHint},
      {"compile-level options before the explicit subcommand: the message alone",
       {"rtl", "compile", "--runner", "local", "check", "--", "x.sv"},
       2,
       "",
       "error: RTL compiler execution options must follow the explicit subcommand"},
      {"a command refused before its engine reports plainly even with --json",
       {"--json", "rtl", "schematic", "/abs.sv"},
       1,
       "",
       "error: rtl schematic source file must be relative to the selected project and cannot contain '..'\n"},
      {"version through the product road", {"--version"}, 0, "quor 0.1.9\n", ""},
      {"unknown option",
       {"compute", "--jsn"},
       2,
       "",
       "error: unexpected argument '--jsn' found\n\n  tip: a similar argument exists: '--json'\n\n"
       "Usage: quor compute --json <COMMAND>" + kHint},
      {"missing subcommand after a global",
       {"compute", "--json"},
       2,
       "",
       "error: 'quor compute' requires a subcommand but one was not provided\n"
       "  [subcommands: capabilities, rtl-capabilities, rtl-simulate, rtl-rodero, rtl-verify, help]\n\n"
       "Usage: quor compute [OPTIONS] <COMMAND>" + kHint},
      {"unrecognized subcommand",
       {"compute", "simulate"},
       2,
       "",
       "error: unrecognized subcommand 'simulate'\n\n  tip: a similar subcommand exists: 'rtl-simulate'\n\n"
       "Usage: quor compute [OPTIONS] <COMMAND>" + kHint},
      {"bounded value",
       {"release", "uninstall", "--prefix", ""},
       2,
       "",
       "error: a value is required for '--prefix <PREFIX>' but none was supplied" + kHint},
      {"invalid UTF-8 anywhere", {"login", std::string("\xc3")}, 2, "", "error: command arguments must be valid UTF-8\n"},
      {"invalid UTF-8 on the tree road", {"compute", std::string("\xff")}, 2, "",
       "error: command arguments must be valid UTF-8\n"},
      {"an empty request read from standard input",
       {"compute", "rtl-verify", "--request", "-", "--json"},
       1,
       "",
       "error: packed input must contain 1..=16777216 bytes\n"},
      // Customer mode needs the API configuration first.
      {"mcp server failure", {"mcp", "serve"}, 1, "",
       "quor mcp fatal: QUOR_TOKEN is not set (org API key or access token).\n"},
  };
  for (const auto& c : cases) check(c);
}

TEST(QuorProgram, ProgramNameIsQuorWhateverArgv0Is) {
  auto r = quor_testing::run_path(QUOR_TEST_BIN_DIR + "/quor", {"compute"});
  EXPECT_EQ(r.err, golden("compute"));
}

}  // namespace
