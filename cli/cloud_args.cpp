#include "cli/cloud_args.hpp"

namespace quor_cli::cloud {

using command_tree::kU16;
using command_tree::kU64;
using command_tree::need_flag;
using command_tree::need_text;
using command_tree::need_unsigned;
using command_tree::path;
using command_tree::text;
using command_tree::unsigned_in;

Command& SessionArgs::declare_args(Command& c) {
  return c
      .arg(Arg::option("session_dir", "SESSION_DIR", path())
               .help("Private session directory; defaults to ~/.local/state/tessavirn/cloud-cli"))
      .arg(Arg::option("timeout_seconds", "TIMEOUT_SECONDS", unsigned_in(64, 1, 120)).default_value("30"));
}

Result<SessionArgs> SessionArgs::from_parsed_args(Matches& m) {
  auto dir = m.take_path("session_dir");
  QUOR_CLI_TRY(timeout, need_unsigned(m, "timeout_seconds", kU64));
  return SessionArgs{std::move(dir), *timeout};
}

Command& TerminalArgs::declare_args(Command& c) {
  return SessionArgs::declare_args(c)
      .arg(Arg::option("org", "ORG", text()).required())
      .arg(Arg::option("project", "PROJECT", text()).required())
      .arg(Arg::option("name", "NAME", text()).default_value("cli"))
      .arg(Arg::option("cursor", "CURSOR", text()))
      .arg(Arg::option("cols", "COLS", unsigned_in(16, 2, 500)).default_value("80"))
      .arg(Arg::option("rows", "ROWS", unsigned_in(16, 1, 200)).default_value("24"))
      .arg(Arg::option("max_seconds", "MAX_SECONDS", unsigned_in(64, 1, 300))
               .default_value("300")
               .help("Attachment lifetime; reconnect with the last stderr cursor. Does not kill the named PTY"))
      .arg(Arg::flag("print_request")
               .help("Print the validated WebSocket request contract without loading credentials or connecting"));
}

Result<TerminalArgs> TerminalArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(session, SessionArgs::from_parsed_args(m));
  QUOR_CLI_TRY(org, need_text(m, "org"));
  QUOR_CLI_TRY(project, need_text(m, "project"));
  QUOR_CLI_TRY(name, need_text(m, "name"));
  auto cursor = m.take_text("cursor");
  QUOR_CLI_TRY(cols, need_unsigned(m, "cols", kU16));
  QUOR_CLI_TRY(rows, need_unsigned(m, "rows", kU16));
  QUOR_CLI_TRY(max_seconds, need_unsigned(m, "max_seconds", kU64));
  QUOR_CLI_TRY(print_request, need_flag(m, "print_request"));
  return TerminalArgs{std::move(*session),
                      std::move(*org),
                      std::move(*project),
                      std::move(*name),
                      std::move(cursor),
                      static_cast<std::uint16_t>(*cols),
                      static_cast<std::uint16_t>(*rows),
                      *max_seconds,
                      *print_request};
}

Command& SearchArgs::declare_args(Command& c) {
  return c
      .arg(Arg::option("query", "QUERY", text())
               .required()
               .help("Literal text, or the documented fixed-width Corvel regex subset with --regex"))
      .arg(Arg::flag("regex"))
      .arg(Arg::flag("match_case"))
      .arg(Arg::flag("whole_word").help("ASCII word boundaries, matching the UI's non-Unicode JavaScript word boundary"))
      .arg(Arg::option("limit", "LIMIT", unsigned_in(16, 1, 500)).default_value("80"));
}

Result<SearchArgs> SearchArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(query, need_text(m, "query"));
  QUOR_CLI_TRY(regex, need_flag(m, "regex"));
  QUOR_CLI_TRY(match_case, need_flag(m, "match_case"));
  QUOR_CLI_TRY(whole_word, need_flag(m, "whole_word"));
  QUOR_CLI_TRY(limit, need_unsigned(m, "limit", kU16));
  return SearchArgs{std::move(*query), *regex, *match_case, *whole_word, static_cast<std::uint16_t>(*limit)};
}

Command& CloudSearchArgs::declare_args(Command& c) {
  SessionArgs::declare_args(c)
      .arg(Arg::option("org", "ORG", text()).required())
      .arg(Arg::option("project", "PROJECT", text()).required());
  return SearchArgs::declare_args(c);
}

Result<CloudSearchArgs> CloudSearchArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(session, SessionArgs::from_parsed_args(m));
  QUOR_CLI_TRY(org, need_text(m, "org"));
  QUOR_CLI_TRY(project, need_text(m, "project"));
  QUOR_CLI_TRY(search, SearchArgs::from_parsed_args(m));
  return CloudSearchArgs{std::move(*session), std::move(*org), std::move(*project), std::move(*search)};
}

}  // namespace quor_cli::cloud
