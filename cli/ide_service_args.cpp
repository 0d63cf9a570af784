#include "cli/ide_service_args.hpp"

#include <array>

#include "cli/choice.hpp"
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

namespace {

constexpr auto kRunRows = std::to_array<ChoiceRow>({
    {"runtime", ""},
    {"list", ""},
    {"start", ""},
    {"get", ""},
    {"lineage", ""},
    {"cancel", ""},
    {"estimate", "Obtain the owner's estimate and approval token; does not start a run"},
    {"rename-folder", "Rename a legacy service experiment folder; does not change a running job"},
    {"delete-folder", "Permanently delete a legacy service experiment folder and its contents"},
    {"read-file", "Read one exact result-file path from a legacy workspace service"},
});

constexpr auto kSynthesisRows =
    std::to_array<ChoiceRow>({{"capability", ""}, {"submit", ""}, {"get", ""}, {"cancel", ""}});

constexpr auto kEstimateRows = std::to_array<ChoiceRow>({{"run", ""}, {"estimate", ""}});

constexpr auto kSearchRows = std::to_array<ChoiceRow>({
    {"search", "Search server-workspace text; preserve owner hashes and truncation metadata"},
    {"replace", "Replace within exactly one file using its expected SHA-256; no automatic retry"},
});

}  // namespace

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

Command& IdeServiceRunCommand::List::declare_args(Command& c) {
  return c.arg(Arg::option("limit", "LIMIT", unsigned_in(8, 1, 50)).default_value("20"));
}

Result<IdeServiceRunCommand::List> IdeServiceRunCommand::List::read(Matches& m) {
  QUOR_CLI_TRY(limit, need_unsigned(m, "limit", kU8));
  return List{static_cast<std::uint8_t>(*limit)};
}

Command& IdeServiceRunCommand::declare_subcommands(Command& c) { return declare_choice<decltype(choice)>(c, kRunRows); }

Result<IdeServiceRunCommand> IdeServiceRunCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(IdeServiceRunCommand::choice)>(m, kRunRows));
  return IdeServiceRunCommand{std::move(*choice)};
}

Command& IdeServiceSynthesisCommand::Submit::declare_args(Command& c) {
  return c.arg(Arg::option("analysis_run_id", "ANALYSIS_RUN_ID", run_id_parser()).required())
      .arg(Arg::option("k", "K", unsigned_in(8, 1, 8)).required());
}

Result<IdeServiceSynthesisCommand::Submit> IdeServiceSynthesisCommand::Submit::read(Matches& m) {
  QUOR_CLI_TRY(run_id, need_custom(m, "analysis_run_id", tags::kRunId));
  QUOR_CLI_TRY(k, need_unsigned(m, "k", kU8));
  return Submit{std::move(*run_id), static_cast<std::uint8_t>(*k)};
}

Command& IdeServiceSynthesisCommand::declare_subcommands(Command& c) {
  return declare_choice<decltype(choice)>(c, kSynthesisRows);
}

Result<IdeServiceSynthesisCommand> IdeServiceSynthesisCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(IdeServiceSynthesisCommand::choice)>(m, kSynthesisRows));
  return IdeServiceSynthesisCommand{std::move(*choice)};
}

Command& IdeServiceEstimateCommand::declare_subcommands(Command& c) {
  return declare_choice<decltype(choice)>(c, kEstimateRows);
}

Result<IdeServiceEstimateCommand> IdeServiceEstimateCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(IdeServiceEstimateCommand::choice)>(m, kEstimateRows));
  return IdeServiceEstimateCommand{std::move(*choice)};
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
  return declare_choice<decltype(choice)>(c, kSearchRows);
}

Result<IdeServiceSearchCommand> IdeServiceSearchCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(IdeServiceSearchCommand::choice)>(m, kSearchRows));
  return IdeServiceSearchCommand{std::move(*choice)};
}

}  // namespace quor_cli::ide_service
