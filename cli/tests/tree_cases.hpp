#pragma once
// Helpers for the tables of command lines parsed through quor's whole tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/root.hpp"

namespace tree_cases {

using quor_cli::Cli;
using quor_cli::CliError;
using quor_cli::command_tree::ErrorKind;

inline quor_cli::Result<Cli> parse(std::vector<std::string> words) {
  words.insert(words.begin(), "quor");
  return Cli::try_parse_from(words);
}

// The alternative `Alt` of namespace `Ns`; a wrong alternative throws, which
// fails the test.
template <class Ns, class Alt>
const Alt& pick(const Cli& cli) {
  return std::get<Alt>(std::get<Ns>(cli.command.choice).choice);
}

inline std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

inline std::string first_line(const CliError& e) { return e.text().substr(0, e.text().find('\n')); }

inline const std::string kHint = "\n\nFor more information, try '--help'.\n";
inline const std::string kMissing = "error: the following required arguments were not provided:";

// A refused command line: its error kind and either the first line or, when
// `whole` is set, the whole text of the error.
struct Refusal {
  std::vector<std::string> argv;
  ErrorKind kind;
  std::string text;
  bool whole = false;
};

inline void expect_refusals(std::initializer_list<Refusal> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.argv));
    auto r = parse(c.argv);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind(), c.kind);
    if (c.whole)
      EXPECT_EQ(r.error().text(), c.text);
    else
      EXPECT_EQ(first_line(r.error()), c.text);
  }
}

// Every group in `groups`, given nothing, shows its short help as an error.
inline void expect_help_on_empty(std::initializer_list<std::vector<std::string>> groups) {
  for (const auto& g : groups) {
    SCOPED_TRACE(joined(g));
    auto r = parse(g);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind(), ErrorKind::HelpOnEmpty);
    const quor_cli::Command* c = &quor_cli::cli_root();
    for (const auto& word : g) c = c->find_subcommand(word);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(r.error().text(), quor_cli::command_tree::render_help(*c, false));
  }
}

// The subcommand words of the command at `path`, help excluded.
inline std::vector<std::string> words_of(std::initializer_list<std::string_view> path) {
  const quor_cli::Command* c = &quor_cli::cli_root();
  for (auto word : path) c = c->find_subcommand(word);
  std::vector<std::string> out;
  for (const auto& s : c->subcommands())
    if (!s.is_help_command()) out.push_back(s.name());
  return out;
}

}  // namespace tree_cases
