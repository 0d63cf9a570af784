#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "cli/root.hpp"
#include "cli/value_parsers.hpp"

namespace {

using namespace quor_cli;
using command_tree::TypeTag;
using command_tree::ValueParser;

void walk(const Command& c, const std::function<void(const Command&)>& f) {
  f(c);
  for (const auto& s : c.subcommands())
    if (!s.is_help_command()) walk(s, f);
}

void check_screen(const std::string& where, const std::string& text) {
  SCOPED_TRACE(where);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_FALSE(text.size() >= 2 && text[text.size() - 2] == '\n') << "more than one final line feed";
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    EXPECT_TRUE(line.empty() || (line.back() != ' ' && line.back() != '\t')) << "trailing blank: [" << line << "]";
    start = end + 1;
  }
}

// A value every parser of the tree accepts.
std::string sample(const ValueParser& p) {
  using K = ValueParser::Kind;
  switch (p.kind) {
    case K::Flag:
      return "";
    case K::Text:
    case K::Path:
      return "v";
    case K::Unsigned:
      return std::to_string(p.min);
    case K::Positive:
      return "1";
    case K::Words:
      return std::string(p.words.front());
    case K::Custom:
      break;
  }
  static const std::map<const TypeTag*, std::string> samples = {
      {&tags::kLowercaseSha256, std::string(64, '0')}, {&tags::kEntryId, std::string(64, 'a')},
      {&tags::kReviewedPlanSha256, std::string(64, 'f')}, {&tags::kCompletionPrefix, "p"},
      {&tags::kSvLibraryFilter, "f"}, {&tags::kSvLibraryStableId, "s-1"}, {&tags::kReplacementIdentifier, "r"},
      {&tags::kTopIdentifier, "top"}, {&tags::kDefine, "W=8"}, {&tags::kToolList, "perf"},
      {&tags::kTargetList, "xc7-fpga"}, {&tags::kIsaValue, "add"}, {&tags::kRunId, "run-1"},
      {&tags::kSubmissionId, std::string(24, 's')}, {&tags::kRoderoFolderPath, "rodero/a"},
      {&tags::kRoderoResultPath, "rodero/a/r.json"}, {&command_tree::kF64, "1.5"}, {&command_tree::kU64, "1"}};
  auto it = samples.find(p.tag);
  EXPECT_NE(it, samples.end()) << "no sample for " << p.tag->name;
  return it == samples.end() ? "" : it->second;
}

TEST(QuorTree, EveryHelpScreenEndsWithOneLineFeedAndHasNoTrailingBlanks) {
  std::size_t screens = 0;
  walk(cli_root(), [&](const Command& c) {
    check_screen(c.path_text() + " -h", command_tree::render_help(c, false));
    check_screen(c.path_text() + " --help", command_tree::render_help(c, true));
    screens += 2;
  });
  EXPECT_GT(screens, 40u);
}

TEST(QuorTree, EveryDefaultPassesItsParser) {
  walk(cli_root(), [&](const Command& c) {
    for (const auto& a : c.args()) {
      if (!a.default_text()) continue;
      SCOPED_TRACE(c.path_text() + " " + a.id());
      EXPECT_TRUE(command_tree::run_parser(a.parser(), *a.default_text()).has_value());
    }
  });
}

// A minimal valid command line for every leaf, read all the way into Cli.
// This keeps declarations and readers in agreement (ids and types).
TEST(QuorTree, EveryLeafReadsBackFromAMinimalCommandLine) {
  std::size_t leaves = 0;
  walk(cli_root(), [&](const Command& c) {
    if (!c.subcommands().empty() || c.requires_subcommand() || c.path().size() < 2) return;
    std::vector<std::string> argv(c.path().begin(), c.path().end());
    std::vector<std::string> positionals;
    for (const auto& a : c.args()) {
      if (!a.is_required()) continue;
      if (a.is_positional()) {
        positionals.push_back(sample(a.parser()));
        continue;
      }
      argv.push_back("--" + a.long_());
      for (std::size_t i = 0; i < a.value_names().size(); ++i) argv.push_back(sample(a.parser()));
    }
    argv.insert(argv.end(), positionals.begin(), positionals.end());
    SCOPED_TRACE(c.path_text());
    auto cli = Cli::try_parse_from(argv);
    EXPECT_TRUE(cli.has_value()) << cli.error().text();
    ++leaves;
  });
  EXPECT_GT(leaves, 15u);
}

}  // namespace
