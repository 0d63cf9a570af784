#include <gtest/gtest.h>

#include "cli/tests/fixture_tree.hpp"

namespace {

using namespace quor_cli::command_tree;
using fixture::run;

struct ErrorCase {
  const char* name;
  std::vector<std::string> argv;
  ErrorKind kind;
  std::string text;
};

void expect_error(const ErrorCase& c) {
  SCOPED_TRACE(c.name);
  auto r = run(c.argv);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind(), c.kind);
  EXPECT_EQ(r.error().text(), c.text);
}

TEST(CommandTreeParse, WordErrorsAreRaisedWithTheirExactTexts) {
  const ErrorCase cases[] = {
      {"unknown long option with a similar one",
       {"inspect", "t", "--formt", "json"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '--formt' found\n\n  tip: a similar argument exists: '--format'\n\n"
       "Usage: tool inspect --format <FORMAT> <TRACE>\n\nFor more information, try '--help'.\n"},
      {"unknown long option where positionals exist",
       {"inspect", "--zzz"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '--zzz' found\n\n  tip: to pass '--zzz' as a value, use '-- --zzz'\n\n"
       "Usage: tool inspect [OPTIONS] <TRACE>\n\nFor more information, try '--help'.\n"},
      {"negative number after an option is an unknown argument",
       {"stage", "a", "--limit", "-1"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '-1' found\n\n  tip: to pass '-1' as a value, use '-- -1'\n\n"
       "Usage: tool stage [OPTIONS] <PATHS>...\n\nFor more information, try '--help'.\n"},
      {"attached negative number reaches the range check",
       {"stage", "a", "--limit=-1"},
       ErrorKind::ValueValidation,
       "error: invalid value '-1' for '--limit <LIMIT>': -1 is not in 1..=50\n\n"
       "For more information, try '--help'.\n"},
      {"missing value at the end",
       {"stage", "a", "--limit"},
       ErrorKind::InvalidValue,
       "error: a value is required for '--limit <LIMIT>' but none was supplied\n\n"
       "For more information, try '--help'.\n"},
      {"missing word value before another option lists the words",
       {"inspect", "t", "--format", "--project", "p"},
       ErrorKind::InvalidValue,
       "error: a value is required for '--format <FORMAT>' but none was supplied\n"
       "  [possible values: json, text]\n\nFor more information, try '--help'.\n"},
      {"missing value before a subcommand word",
       {"service", "--endpoint", "list"},
       ErrorKind::InvalidValue,
       "error: a value is required for '--endpoint <ENDPOINT>' but none was supplied\n\n"
       "For more information, try '--help'.\n"},
      {"invalid word with a similar word",
       {"inspect", "t", "--format", "jsn"},
       ErrorKind::InvalidValue,
       "error: invalid value 'jsn' for '--format <FORMAT>'\n  [possible values: json, text]\n\n"
       "  tip: a similar value exists: 'json'\n\nFor more information, try '--help'.\n"},
      {"invalid word without a similar word",
       {"inspect", "t", "--format", "yaml"},
       ErrorKind::InvalidValue,
       "error: invalid value 'yaml' for '--format <FORMAT>'\n  [possible values: json, text]\n\n"
       "For more information, try '--help'.\n"},
      {"words match case-sensitively",
       {"inspect", "t", "--format=JSON"},
       ErrorKind::InvalidValue,
       "error: invalid value 'JSON' for '--format <FORMAT>'\n  [possible values: json, text]\n\n"
       "For more information, try '--help'.\n"},
      {"empty word",
       {"inspect", "t", "--format="},
       ErrorKind::InvalidValue,
       "error: a value is required for '--format <FORMAT>' but none was supplied\n"
       "  [possible values: json, text]\n\nFor more information, try '--help'.\n"},
      {"empty path",
       {"run", "--request", ""},
       ErrorKind::InvalidValue,
       "error: a value is required for '--request <PATH_OR_DASH>' but none was supplied\n\n"
       "For more information, try '--help'.\n"},
      {"custom parser reason",
       {"synth", "--top", "9a"},
       ErrorKind::ValueValidation,
       "error: invalid value '9a' for '--top <TOP>': top must start with a letter\n\n"
       "For more information, try '--help'.\n"},
      {"repeated option",
       {"inspect", "t", "--project", "a", "--project", "b"},
       ErrorKind::ArgumentConflict,
       "error: the argument '--project <PROJECT>' cannot be used multiple times\n\n"
       "Usage: tool inspect [OPTIONS] <TRACE>\n\nFor more information, try '--help'.\n"},
      {"repeated flag at one level",
       {"synth", "--top", "a", "--pretty", "--pretty"},
       ErrorKind::ArgumentConflict,
       "error: the argument '--pretty' cannot be used multiple times\n\n"
       "Usage: tool synth [OPTIONS] --top <TOP> [FILE]...\n\nFor more information, try '--help'.\n"},
      {"value given to a flag",
       {"synth", "--top", "a", "--pretty=x"},
       ErrorKind::ExtraValue,
       "error: unexpected value 'x' for '--pretty' found; no more were expected\n\n"
       "Usage: tool synth [OPTIONS] --top <TOP> [FILE]...\n\nFor more information, try '--help'.\n"},
      {"two-value option given one value",
       {"synth", "--top", "a", "--source", "l"},
       ErrorKind::ValueCount,
       "error: 2 values required for '--source <LOGICAL_PATH> <DISK_PATH>' but 1 was provided\n\n"
       "Usage: tool synth [OPTIONS] --top <TOP> [FILE]...\n\nFor more information, try '--help'.\n"},
      {"two-value option cut short by an option",
       {"synth", "--source", "l", "--top", "a"},
       ErrorKind::ValueCount,
       "error: 2 values required for '--source <LOGICAL_PATH> <DISK_PATH>' but 1 was provided\n\n"
       "Usage: tool synth [OPTIONS] --top <TOP> [FILE]...\n\nFor more information, try '--help'.\n"},
      {"list past its maximum",
       {"stage", "a", "b", "c", "d"},
       ErrorKind::ExtraValue,
       "error: unexpected value 'd' for '<PATHS>...' found; no more were expected\n\n"
       "Usage: tool stage [OPTIONS] <PATHS>...\n\nFor more information, try '--help'.\n"},
      {"missing required option keeps the given context",
       {"synth", "--pretty"},
       ErrorKind::MissingRequiredArgument,
       "error: the following required arguments were not provided:\n  --top <TOP>\n\n"
       "Usage: tool synth --top <TOP> --pretty [FILE]...\n\nFor more information, try '--help'.\n"},
      {"missing required list",
       {"stage", "--limit", "3"},
       ErrorKind::MissingRequiredArgument,
       "error: the following required arguments were not provided:\n  <PATHS>...\n\n"
       "Usage: tool stage --limit <LIMIT> <PATHS>...\n\nFor more information, try '--help'.\n"},
      {"a required partner joins the missing list",
       {"install", "--bundle", "b"},
       ErrorKind::MissingRequiredArgument,
       "error: the following required arguments were not provided:\n  --digest <DIGEST>\n\n"
       "Usage: tool install --bundle <BUNDLE> --digest <DIGEST>\n\nFor more information, try '--help'.\n"},
      {"group given an argument but no subcommand",
       {"service", "--endpoint", "x"},
       ErrorKind::MissingSubcommand,
       "error: 'tool service' requires a subcommand but one was not provided\n  [subcommands: list, get, help]\n\n"
       "Usage: tool service [OPTIONS] <COMMAND>\n\nFor more information, try '--help'.\n"},
      {"unrecognized subcommand with a similar one",
       {"service", "lst"},
       ErrorKind::InvalidSubcommand,
       "error: unrecognized subcommand 'lst'\n\n  tip: a similar subcommand exists: 'list'\n\n"
       "Usage: tool service [OPTIONS] <COMMAND>\n\nFor more information, try '--help'.\n"},
      {"subcommand names match exactly",
       {"Inspect"},
       ErrorKind::InvalidSubcommand,
       "error: unrecognized subcommand 'Inspect'\n\n  tip: a similar subcommand exists: 'inspect'\n\n"
       "Usage: tool [OPTIONS] <COMMAND>\n\nFor more information, try '--help'.\n"},
      {"a last slot is filled only after --",
       {"compile", "foo"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument 'foo' found\n\n"
       "Usage: tool compile [OPTIONS] [-- <ENGINE_ARG>...] [COMMAND]\n\nFor more information, try '--help'.\n"},
      {"-- before a subcommand word",
       {"service", "--", "list"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '--' found\n\n"
       "  tip: subcommand 'list' exists; to use it, remove the '--' before it\n\n"
       "Usage: tool service [OPTIONS] <COMMAND>\n\nFor more information, try '--help'.\n"},
      {"an unknown option before -h wins",
       {"synth", "--bogus", "-h"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '--bogus' found\n\n  tip: to pass '--bogus' as a value, use '-- --bogus'\n\n"
       "Usage: tool synth [OPTIONS] --top <TOP> [FILE]...\n\nFor more information, try '--help'.\n"},
      {"version exists on the root only",
       {"stage", "-V"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '-V' found\n\n  tip: to pass '-V' as a value, use '-- -V'\n\n"
       "Usage: tool stage [OPTIONS] <PATHS>...\n\nFor more information, try '--help'.\n"},
      {"unknown word after help",
       {"service", "help", "nope"},
       ErrorKind::InvalidSubcommand,
       "error: unrecognized subcommand 'nope'\n\nUsage: tool service [OPTIONS] <COMMAND>\n\n"
       "For more information, try '--help'.\n"},
      {"surplus positional",
       {"inspect", "a", "b"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument 'b' found\n\nUsage: tool inspect [OPTIONS] <TRACE>\n\n"
       "For more information, try '--help'.\n"},
      {"invalid UTF-8 in a text value",
       {"inspect", std::string("\xff")},
       ErrorKind::NotUtf8,
       "error: invalid UTF-8 was detected in one or more arguments\n\n"
       "Usage: tool inspect [OPTIONS] <TRACE>\n\nFor more information, try '--help'.\n"},
  };
  for (const auto& c : cases) expect_error(c);
}

TEST(CommandTreeParse, HelpAndVersionTakeEffectWhereTheyStand) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    ErrorKind kind;
    std::string text;
  };
  const Case cases[] = {
      {"help despite a missing required option", {"synth", "-h"}, ErrorKind::HelpRequest,
       render_help(*fixture::tree().find_subcommand("synth"), false)},
      {"long help of a command with a long about", {"run", "--help"}, ErrorKind::HelpRequest,
       render_help(*fixture::tree().find_subcommand("run"), true)},
      {"help subcommand walks to the named command", {"help", "service", "list"}, ErrorKind::HelpRequest,
       render_help(*fixture::tree().find_subcommand("service")->find_subcommand("list"), true)},
      {"known option stays an option in a hyphen slot", {"result", "--help"}, ErrorKind::HelpRequest,
       render_help(*fixture::tree().find_subcommand("result"), true)},
      {"version on the root", {"--version"}, ErrorKind::VersionRequest, "tool 1.2.3\n"},
      {"group given nothing shows its help", {"service"}, ErrorKind::HelpOnEmpty,
       render_help(*fixture::tree().find_subcommand("service"), false)},
      {"a global given above does not count for the group", {"--json", "service"}, ErrorKind::HelpOnEmpty,
       render_help(*fixture::tree().find_subcommand("service"), false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run(c.argv);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind(), c.kind);
    EXPECT_EQ(r.error().text(), c.text);
    EXPECT_EQ(r.error().is_display(), c.kind != ErrorKind::HelpOnEmpty);
  }
}

Matches& level(Matches& m, std::initializer_list<std::string_view> names) {
  Matches* cur = &m;
  for (auto n : names) {
    cur = cur->subcommand_matches();
    EXPECT_NE(cur, nullptr) << n;
    EXPECT_EQ(cur->command().name(), n);
  }
  return *cur;
}

TEST(CommandTreeParse, GlobalFlagIsReadAtTheRootWhereverItStands) {
  const std::vector<std::vector<std::string>> lines = {
      {"--json", "inspect", "t"}, {"inspect", "--json", "t"}, {"inspect", "t", "--json"}};
  for (const auto& line : lines) {
    auto r = run(line);
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_EQ(r->take_flag("json"), true);
    EXPECT_EQ(level(*r, {"inspect"}).take_flag("json"), true);
  }
  auto plain = run({"inspect", "t"});
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->take_flag("json"), false);
  EXPECT_EQ(plain->source("json"), Source::Default);
}

TEST(CommandTreeParse, DeepestExplicitGlobalWinsAndReachesEveryLevel) {
  auto r = run({"service", "--timeout-seconds", "5", "list", "--timeout-seconds", "7", "--endpoint", "e"});
  ASSERT_TRUE(r.has_value()) << r.error().text();
  Matches& group = level(*r, {"service"});
  EXPECT_EQ(group.take_unsigned("timeout_seconds", kU64), 7u);
  EXPECT_EQ(group.take_text("endpoint"), "e");
  Matches& list = level(*r, {"service", "list"});
  EXPECT_EQ(list.take_unsigned("timeout_seconds", kU64), 7u);
  EXPECT_EQ(list.take_unsigned("limit", kU8), 20u);

  auto defaults = run({"service", "get", "r1"});
  ASSERT_TRUE(defaults.has_value());
  Matches& g = level(*defaults, {"service"});
  EXPECT_EQ(g.take_unsigned("timeout_seconds", kU64), 30u);
  EXPECT_EQ(g.source("endpoint"), Source::Default);
  EXPECT_EQ(g.take_text("endpoint"), std::nullopt);
}

TEST(CommandTreeParse, LastSlotTakesEverythingAfterTheSeparator) {
  auto r = run({"compile", "--", "--json", "-h", "check"});
  ASSERT_TRUE(r.has_value()) << r.error().text();
  EXPECT_EQ(r->take_flag("json"), false);
  Matches& c = level(*r, {"compile"});
  EXPECT_EQ(c.take_all_text("engine_args"), (std::vector<std::string>{"--json", "-h", "check"}));
  EXPECT_FALSE(c.take_subcommand().has_value());

  auto bare = run({"compile", "--"});
  ASSERT_TRUE(bare.has_value());
  EXPECT_TRUE(level(*bare, {"compile"}).take_all_text("engine_args").empty());

  auto group = run({"compile", "--runner", "cloud", "check", "--", "-x", "y"});
  ASSERT_TRUE(group.has_value()) << group.error().text();
  Matches& compile = level(*group, {"compile"});
  EXPECT_EQ(compile.take_word<quor_cli::ExecutionPlacement>("runner"), quor_cli::ExecutionPlacement::Cloud);
  EXPECT_EQ(level(*group, {"compile", "check"}).take_all_text("engine_args"), (std::vector<std::string>{"-x", "y"}));
}

TEST(CommandTreeParse, RepeatableAndTwoValueOptionsKeepEveryOccurrenceInOrder) {
  auto r = run({"synth", "--top", "a", "--source", "l1", "d1", "-I", "x", "-Iy", "-I=z", "--source", "l2", "d2",
                "f1", "-", "f2"});
  ASSERT_TRUE(r.has_value()) << r.error().text();
  Matches& s = level(*r, {"synth"});
  EXPECT_EQ(s.take_custom("top", fixture::kTopTag), "a");
  EXPECT_EQ(s.take_all_path("source"), (std::vector<std::string>{"l1", "d1", "l2", "d2"}));
  EXPECT_EQ(s.take_all_path("include"), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(s.take_all_path("files"), (std::vector<std::string>{"f1", "-", "f2"}));
  EXPECT_EQ(s.take_flag("pretty"), false);
}

TEST(CommandTreeParse, HyphenValuesAreTakenWhereDeclared) {
  auto r = run({"result", "-x", "--artifact-id", "--y"});
  ASSERT_TRUE(r.has_value()) << r.error().text();
  Matches& m = level(*r, {"result"});
  EXPECT_EQ(m.take_text("job_id"), "-x");
  EXPECT_EQ(m.take_text("artifact_id"), "--y");
}

TEST(CommandTreeParse, DefaultsPassTheirParserAndAreMarkedAsDefaults) {
  auto r = run({"inspect", "t"});
  ASSERT_TRUE(r.has_value());
  Matches& m = level(*r, {"inspect"});
  EXPECT_EQ(m.source("format"), Source::Default);
  EXPECT_EQ(m.take_word<quor_cli::JsonTextFormat>("format"), quor_cli::JsonTextFormat::Json);
  EXPECT_EQ(m.source("trace"), Source::CommandLine);
  EXPECT_EQ(m.take_text("project"), std::nullopt);
}

TEST(CommandTreeParseDeathTest, ReadingUnderAnotherTypeIsAProgramFault) {
  EXPECT_EXIT(
      {
        auto r = run({"inspect", "t"});
        level(*r, {"inspect"}).take_path("trace");
      },
      testing::ExitedWithCode(101), "Mismatch between definition and access of `trace`. Stored as String, read as PathBuf");
}

}  // namespace
