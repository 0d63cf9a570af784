#include "cli/ide_service_args.hpp"

#include "cli/value_parsers.hpp"

namespace quor_cli::ide_service {

using command_tree::kU16;
using command_tree::kU64;
using command_tree::kU8;
using command_tree::need_custom;
using command_tree::need_flag;
using command_tree::need_path;
using command_tree::need_text;
using command_tree::need_unsigned;
using command_tree::path;
using command_tree::text;
using command_tree::unsigned_in;

Command& ConnectionArgs::declare_args(Command& c) {
  return c
      .arg(Arg::option("endpoint", "ENDPOINT", text())
               .global()
               .help("Workspace-service origin, or QUOR_VELM_ENDPOINT. HTTPS, or loopback HTTP"))
      .arg(Arg::option("timeout_seconds", "TIMEOUT_SECONDS", unsigned_in(64, 1, 3600))
               .global()
               .default_value("30")
               .help("Whole HTTP request deadline, including response reads; no automatic retry"));
}

Result<ConnectionArgs> ConnectionArgs::from_parsed_args(Matches& m) {
  auto endpoint = m.take_text("endpoint");
  QUOR_CLI_TRY(timeout, need_unsigned(m, "timeout_seconds", kU64));
  return ConnectionArgs{std::move(endpoint), *timeout};
}

Command& RequestArgs::declare_args(Command& c) {
  return c.arg(Arg::option("request", "FILE_OR_DASH", path())
                   .required()
                   .help("Owner request JSON, at most 64 KiB; '-' reads stdin. Paths in JSON belong to the server "
                         "workspace"));
}

Result<RequestArgs> RequestArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(r, need_path(m, "request"));
  return RequestArgs{std::move(*r)};
}

Command& RunArgs::declare_args(Command& c) {
  return c.arg(Arg::positional("run_id", "RUN_ID", run_id_parser()).required());
}

Result<RunArgs> RunArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(id, need_custom(m, "run_id", tags::kRunId));
  return RunArgs{std::move(*id)};
}

Command& SubmissionArgs::declare_args(Command& c) {
  return c.arg(Arg::positional("submission_id", "SUBMISSION_ID", submission_id_parser()).required());
}

Result<SubmissionArgs> SubmissionArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(id, need_custom(m, "submission_id", tags::kSubmissionId));
  return SubmissionArgs{std::move(*id)};
}

Command& RenameFolderArgs::declare_args(Command& c) {
  return c
      .arg(Arg::option("from", "FROM", folder_path_parser())
               .required()
               .help("Existing server-workspace path: rodero/<single folder>"))
      .arg(Arg::option("to", "TO", folder_path_parser())
               .required()
               .help("New server-workspace path: rodero/<single folder>"));
}

Result<RenameFolderArgs> RenameFolderArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(from, need_custom(m, "from", tags::kRoderoFolderPath));
  QUOR_CLI_TRY(to, need_custom(m, "to", tags::kRoderoFolderPath));
  return RenameFolderArgs{std::move(*from), std::move(*to)};
}

Command& FolderArgs::declare_args(Command& c) {
  return c.arg(Arg::positional("path", "PATH", folder_path_parser())
                   .required()
                   .help("Server-workspace path: rodero/<single folder>. Deletion is recursive"));
}

Result<FolderArgs> FolderArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(p, need_custom(m, "path", tags::kRoderoFolderPath));
  return FolderArgs{std::move(*p)};
}

Command& ResultFileArgs::declare_args(Command& c) {
  return c.arg(Arg::positional("path", "PATH", result_path_parser())
                   .required()
                   .help("Exact server-workspace path: rodero/<folder>/<result path>"));
}

Result<ResultFileArgs> ResultFileArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(p, need_custom(m, "path", tags::kRoderoResultPath));
  return ResultFileArgs{std::move(*p)};
}

Command& IdeServiceRunCommand::declare_subcommands(Command& c) {
  c.subcommand(Command("runtime"));
  c.subcommand(std::move(Command("list").arg(Arg::option("limit", "LIMIT", unsigned_in(8, 1, 50)).default_value("20"))));
  Command start("start");
  c.subcommand(std::move(RequestArgs::declare_args(start)));
  for (std::string_view word : {"get", "lineage", "cancel"}) {
    Command sub(word);
    c.subcommand(std::move(RunArgs::declare_args(sub)));
  }
  Command estimate("estimate");
  estimate.about("Obtain the owner's estimate and approval token; does not start a run");
  c.subcommand(std::move(RequestArgs::declare_args(estimate)));
  Command rename("rename-folder");
  rename.about("Rename a legacy service experiment folder; does not change a running job");
  c.subcommand(std::move(RenameFolderArgs::declare_args(rename)));
  Command remove("delete-folder");
  remove.about("Permanently delete a legacy service experiment folder and its contents");
  c.subcommand(std::move(FolderArgs::declare_args(remove)));
  Command read("read-file");
  read.about("Read one exact result-file path from a legacy workspace service");
  c.subcommand(std::move(ResultFileArgs::declare_args(read)));
  return c;
}

Result<IdeServiceRunCommand> IdeServiceRunCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  Matches& s = *sc->matches;
  const std::string& n = sc->name;
  if (n == "runtime") return IdeServiceRunCommand{Runtime{}};
  if (n == "list") {
    QUOR_CLI_TRY(limit, need_unsigned(s, "limit", kU8));
    return IdeServiceRunCommand{List{static_cast<std::uint8_t>(*limit)}};
  }
  auto request = [&](auto tag) -> Result<IdeServiceRunCommand> {
    QUOR_CLI_TRY(r, RequestArgs::from_parsed_args(s));
    return IdeServiceRunCommand{decltype(tag){std::move(*r)}};
  };
  auto run = [&](auto tag) -> Result<IdeServiceRunCommand> {
    QUOR_CLI_TRY(r, RunArgs::from_parsed_args(s));
    return IdeServiceRunCommand{decltype(tag){std::move(*r)}};
  };
  if (n == "start") return request(Start{});
  if (n == "get") return run(Get{});
  if (n == "lineage") return run(Lineage{});
  if (n == "cancel") return run(Cancel{});
  if (n == "estimate") return request(Estimate{});
  if (n == "rename-folder") {
    QUOR_CLI_TRY(a, RenameFolderArgs::from_parsed_args(s));
    return IdeServiceRunCommand{RenameFolder{std::move(*a)}};
  }
  if (n == "delete-folder") {
    QUOR_CLI_TRY(a, FolderArgs::from_parsed_args(s));
    return IdeServiceRunCommand{DeleteFolder{std::move(*a)}};
  }
  if (n == "read-file") {
    QUOR_CLI_TRY(a, ResultFileArgs::from_parsed_args(s));
    return IdeServiceRunCommand{ReadFile{std::move(*a)}};
  }
  return std::unexpected(CliError::invalid_subcommand(n));
}

Command& IdeServiceSynthesisCommand::declare_subcommands(Command& c) {
  c.subcommand(Command("capability"));
  c.subcommand(std::move(Command("submit")
                             .arg(Arg::option("analysis_run_id", "ANALYSIS_RUN_ID", run_id_parser()).required())
                             .arg(Arg::option("k", "K", unsigned_in(8, 1, 8)).required())));
  for (std::string_view word : {"get", "cancel"}) {
    Command sub(word);
    c.subcommand(std::move(SubmissionArgs::declare_args(sub)));
  }
  return c;
}

Result<IdeServiceSynthesisCommand> IdeServiceSynthesisCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  Matches& s = *sc->matches;
  const std::string& n = sc->name;
  if (n == "capability") return IdeServiceSynthesisCommand{Capability{}};
  if (n == "submit") {
    QUOR_CLI_TRY(run_id, need_custom(s, "analysis_run_id", tags::kRunId));
    QUOR_CLI_TRY(k, need_unsigned(s, "k", kU8));
    return IdeServiceSynthesisCommand{Submit{std::move(*run_id), static_cast<std::uint8_t>(*k)}};
  }
  auto submission = [&](auto tag) -> Result<IdeServiceSynthesisCommand> {
    QUOR_CLI_TRY(a, SubmissionArgs::from_parsed_args(s));
    return IdeServiceSynthesisCommand{decltype(tag){std::move(*a)}};
  };
  if (n == "get") return submission(Get{});
  if (n == "cancel") return submission(Cancel{});
  return std::unexpected(CliError::invalid_subcommand(n));
}

Command& IdeServiceEstimateCommand::declare_subcommands(Command& c) {
  for (std::string_view word : {"run", "estimate"}) {
    Command sub(word);
    c.subcommand(std::move(RequestArgs::declare_args(sub)));
  }
  return c;
}

Result<IdeServiceEstimateCommand> IdeServiceEstimateCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  Matches& s = *sc->matches;
  auto request = [&](auto tag) -> Result<IdeServiceEstimateCommand> {
    QUOR_CLI_TRY(r, RequestArgs::from_parsed_args(s));
    return IdeServiceEstimateCommand{decltype(tag){std::move(*r)}};
  };
  if (sc->name == "run") return request(Run{});
  if (sc->name == "estimate") return request(Estimate{});
  return std::unexpected(CliError::invalid_subcommand(sc->name));
}

Command& SearchOptions::declare_args(Command& c) {
  return c.arg(Arg::flag("match_case"))
      .arg(Arg::flag("regex").help("Conservative fixed-width subset; no groups, alternation or quantifiers"))
      .arg(Arg::flag("whole_word"));
}

Result<SearchOptions> SearchOptions::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(match_case, need_flag(m, "match_case"));
  QUOR_CLI_TRY(regex, need_flag(m, "regex"));
  QUOR_CLI_TRY(whole_word, need_flag(m, "whole_word"));
  return SearchOptions{*match_case, *regex, *whole_word};
}

Command& SearchArgs::declare_args(Command& c) {
  c.arg(Arg::option("query", "QUERY", text())
            .required()
            .help("Nonblank literal (4096 UTF-16 units), or fixed-width regex (128 units)"));
  SearchOptions::declare_args(c);
  return c.arg(Arg::option("limit", "LIMIT", unsigned_in(16, 1, 1000))
                   .default_value("80")
                   .help("Owner result limit; traversal and per-file limits still apply"));
}

Result<SearchArgs> SearchArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(query, need_text(m, "query"));
  QUOR_CLI_TRY(options, SearchOptions::from_parsed_args(m));
  QUOR_CLI_TRY(limit, need_unsigned(m, "limit", kU16));
  return SearchArgs{std::move(*query), *options, static_cast<std::uint16_t>(*limit)};
}

Command& IdeServiceSearchCommand::declare_subcommands(Command& c) {
  Command search("search");
  search.about("Search server-workspace text; preserve owner hashes and truncation metadata");
  c.subcommand(std::move(SearchArgs::declare_args(search)));
  Command replace("replace");
  replace.about("Replace within exactly one file using its expected SHA-256; no automatic retry");
  c.subcommand(std::move(RequestArgs::declare_args(replace)));
  return c;
}

Result<IdeServiceSearchCommand> IdeServiceSearchCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  Matches& s = *sc->matches;
  if (sc->name == "replace") {
    QUOR_CLI_TRY(r, need_path(s, "request"));
    return IdeServiceSearchCommand{Replace{RequestArgs{std::move(*r)}}};
  }
  if (sc->name == "search") {
    QUOR_CLI_TRY(a, SearchArgs::from_parsed_args(s));
    return IdeServiceSearchCommand{Search{std::move(*a)}};
  }
  return std::unexpected(CliError::invalid_subcommand(sc->name));
}

}  // namespace quor_cli::ide_service
