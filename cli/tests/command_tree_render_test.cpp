#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/testing/testing.hpp"
#include "cli/tests/fixture_tree.hpp"

namespace {

using namespace quor_cli::command_tree;

std::string golden(const std::string& name) {
  std::ifstream in(QUOR_TEST_DATA_DIR + "/fixture_help/" + name + ".txt", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const Command& sub(std::initializer_list<std::string_view> path) {
  const Command* c = &fixture::tree();
  for (auto p : path) c = c->find_subcommand(p);
  return *c;
}

TEST(CommandTreeRender, HelpScreensMatchTheirGoldenFiles) {
  struct Case {
    std::string golden;
    std::vector<std::string_view> path;
    bool long_help;
  };
  const Case cases[] = {
      {"root", {}, false},
      {"inspect", {"inspect"}, false},
      {"synth", {"synth"}, false},
      {"service", {"service"}, false},
      {"service_list", {"service", "list"}, false},
      {"compile", {"compile"}, false},
      {"backend", {"backend"}, true},
      {"stage", {"stage"}, false},
      {"run_long", {"run"}, true},
      {"run_short", {"run"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    const Command* cmd = &fixture::tree();
    for (auto p : c.path) cmd = cmd->find_subcommand(p);
    EXPECT_EQ(render_help(*cmd, c.long_help), golden(c.golden));
  }
}

TEST(CommandTreeRender, LongHelpDiffersOnlyWithALongAbout) {
  EXPECT_EQ(render_help(sub({"inspect"}), true), render_help(sub({"inspect"}), false));
  EXPECT_NE(render_help(sub({"run"}), true), render_help(sub({"run"}), false));
}

TEST(CommandTreeRender, UsageLines) {
  EXPECT_EQ(render_usage(fixture::tree()), "tool [OPTIONS] <COMMAND>");
  EXPECT_EQ(render_usage(sub({"compile"})), "tool compile [OPTIONS] [-- <ENGINE_ARG>...] [COMMAND]");
  EXPECT_EQ(render_usage(sub({"synth"})), "tool synth [OPTIONS] --top <TOP> [FILE]...");
  EXPECT_EQ(render_usage(sub({"compile", "check"})), "tool compile check [OPTIONS] [-- <ENGINE_ARG>...]");
  EXPECT_EQ(render_version(fixture::tree()), "tool 1.2.3\n");
}

TEST(CommandTreeRender, LongDescriptionsInAWideSectionMoveToTheNextLine) {
  Command c("wide");
  c.arg(Arg::option("mapped_register_timing", "PROJECT_RELATIVE_REQUEST_JSON", text())
            .help("Project-relative mapped register timing request; the file is read below the project root"))
      .arg(Arg::flag("short").help("Short"));
  Command root = finalize(std::move(c));
  EXPECT_EQ(render_help(root, false),
            "Usage: wide [OPTIONS]\n\nOptions:\n"
            "      --mapped-register-timing <PROJECT_RELATIVE_REQUEST_JSON>\n"
            "          Project-relative mapped register timing request; the file is read below the project root\n"
            "      --short\n"
            "          Short\n"
            "  -h, --help\n"
            "          Print help\n");
}

TEST(CommandTreeRender, ReaderErrorsAreFramedWithTheGivenUsage) {
  CliError e = CliError::missing_required("format").with_usage_of(fixture::tree());
  EXPECT_EQ(e.kind(), ErrorKind::MissingRequiredArgument);
  EXPECT_EQ(e.text(),
            "error: The following required argument was not provided: format\n\nUsage: tool [OPTIONS] <COMMAND>\n\n"
            "For more information, try '--help'.\n");
  EXPECT_EQ(CliError::invalid_subcommand("Rtl").with_usage_of(fixture::tree()).text(),
            "error: The subcommand 'Rtl' wasn't recognized\n\nUsage: tool [OPTIONS] <COMMAND>\n\n"
            "For more information, try '--help'.\n");
  // An error raised without a command stays a single unframed line.
  CliError conflict = CliError::raw(ErrorKind::ArgumentConflict,
                                    "RTL compiler execution options must follow the explicit subcommand");
  EXPECT_EQ(conflict.text(), "error: RTL compiler execution options must follow the explicit subcommand");
}

}  // namespace
