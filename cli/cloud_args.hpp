#pragma once
// Argument records of the ide cloud commands: the saved session, the
// terminal attachment and the saved-workspace text search.
#include <cstdint>

#include "cli/record.hpp"

namespace quor_cli::cloud {

struct SessionArgs {
  std::optional<std::string> session_dir;  // path; absent means the store's default directory
  std::uint64_t timeout_seconds = 30;
  static Command& declare_args(Command& c);
  static Result<SessionArgs> from_parsed_args(Matches& m);
};

struct TerminalArgs {
  SessionArgs session;
  std::string org, project, name;
  std::optional<std::string> cursor;
  std::uint16_t cols = 80, rows = 24;
  std::uint64_t max_seconds = 300;
  bool print_request = false;
  static Command& declare_args(Command& c);
  static Result<TerminalArgs> from_parsed_args(Matches& m);
};

// Query and options of a saved-workspace search (local workspace and cloud).
struct SearchArgs {
  std::string query;
  bool regex = false, match_case = false, whole_word = false;
  std::uint16_t limit = 80;
  static Command& declare_args(Command& c);
  static Result<SearchArgs> from_parsed_args(Matches& m);
};

struct CloudSearchArgs {
  SessionArgs session;
  std::string org, project;
  SearchArgs search;
  static Command& declare_args(Command& c);
  static Result<CloudSearchArgs> from_parsed_args(Matches& m);
};

}  // namespace quor_cli::cloud
