#include "cli/job_args.hpp"

namespace quor_cli::job {

using command_tree::kU64;
using command_tree::need_flag;
using command_tree::need_path;
using command_tree::need_text;
using command_tree::need_unsigned;
using command_tree::need_word;
using command_tree::path;
using command_tree::text;
using command_tree::unsigned_in;
using command_tree::words;

namespace {

constexpr std::string_view kJobHelp = "Read the EngineJobV1 document from this file, or `-` for stdin";
constexpr std::string_view kWorkspaceRootHelp = "Absolute workspace root containing the input directory";
constexpr std::string_view kSourceHelp = "Portable relative path below <workspace-root>/inputs";

// Inclusive bounds of the wait loop.
constexpr std::uint64_t kWaitSecondsMin = 1, kWaitSecondsMax = 86400;
constexpr std::uint64_t kPollMsMin = 100, kPollMsMax = 60000;

Command& runner_option(Command& c) {
  return c.arg(Arg::option("runner", "RUNNER", words<ExecutionPlacement>()).default_value("cloud"));
}

// The job id may begin with a hyphen: a word that is no option of the
// subcommand fills it.
Command& job_id_positional(Command& c) {
  return c.arg(Arg::positional("job_id", "JOB_ID", text()).required().hyphen_values());
}

constexpr auto kAnalyzeRows = std::to_array<ChoiceRow>({
    {"run", "Submit the supported Cloud CPU RTL analysis job"},
});

constexpr auto kJobRows = std::to_array<ChoiceRow>({
    {"readiness",
     "Report pathless product Job Service readiness. Execution is unavailable until every owner authority is "
     "configured by the production host"},
    {"submit", "Submit one EngineJobV1 document through the Cloud Job Service"},
    {"validate", "Client-preflight one CPU RTL job and local source-file boundary offline"},
    {"status", "Read the current state of one Cloud Job Service job"},
    {"result", ""},
    {"wait", ""},
    {"cancel", "Request cancellation of one Cloud Job Service job"},
    {"artifacts", "List result artifact references without downloading artifact bytes"},
});

}  // namespace

Command& CloudAnalyzeSubmitArgs::declare_args(Command& c) {
  runner_option(c);
  return c.arg(Arg::option("job", "JOB", path()).default_value("-").help(kJobHelp))
      .arg(Arg::flag("allow_source_upload").help("Explicitly permit this invocation to transmit local source bytes"))
      .arg(Arg::option("workspace_root", "ABSOLUTE_PATH", path()).help(kWorkspaceRootHelp))
      .arg(Arg::option("source", "RELATIVE_PATH", path()).help(kSourceHelp));
}

Result<CloudAnalyzeSubmitArgs> CloudAnalyzeSubmitArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(runner, need_word<ExecutionPlacement>(m, "runner"));
  QUOR_CLI_TRY(job, need_path(m, "job"));
  QUOR_CLI_TRY(allow, need_flag(m, "allow_source_upload"));
  auto workspace_root = m.take_path("workspace_root");
  auto source = m.take_path("source");
  return CloudAnalyzeSubmitArgs{*runner, std::move(*job), *allow, std::move(workspace_root), std::move(source)};
}

Command& AnalyzeCommand::declare_subcommands(Command& c) {
  return declare_choice<decltype(AnalyzeCommand::choice)>(c, kAnalyzeRows);
}

Result<AnalyzeCommand> AnalyzeCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(AnalyzeCommand::choice)>(m, kAnalyzeRows));
  return AnalyzeCommand{std::move(*choice)};
}

Command& OfflineJobValidateArgs::declare_args(Command& c) {
  return c.arg(Arg::option("job", "JOB", path()).default_value("-").help(kJobHelp))
      .arg(Arg::option("workspace_root", "ABSOLUTE_PATH", path()).required().help(kWorkspaceRootHelp))
      .arg(Arg::option("source", "RELATIVE_PATH", path()).required().help(kSourceHelp));
}

Result<OfflineJobValidateArgs> OfflineJobValidateArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(job, need_path(m, "job"));
  QUOR_CLI_TRY(workspace_root, need_path(m, "workspace_root"));
  QUOR_CLI_TRY(source, need_path(m, "source"));
  return OfflineJobValidateArgs{std::move(*job), std::move(*workspace_root), std::move(*source)};
}

Command& JobRefArgs::declare_args(Command& c) { return job_id_positional(runner_option(c)); }

Result<JobRefArgs> JobRefArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(runner, need_word<ExecutionPlacement>(m, "runner"));
  QUOR_CLI_TRY(job_id, need_text(m, "job_id"));
  return JobRefArgs{*runner, std::move(*job_id)};
}

Command& JobResultArgs::declare_args(Command& c) {
  runner_option(c)
      .arg(Arg::flag("allow_artifact_download").help("Cloud-only opt-in to download one result artifact"))
      .arg(Arg::option("artifact_id", "ARTIFACT_ID", text())
               .hyphen_values()
               .help("Cloud-only artifact_id from the terminal EngineResultV1 output list"))
      .arg(Arg::option("output_dir", "ABSOLUTE_PATH", path())
               .help("Cloud-only absolute directory below which the output URI is materialized"));
  return job_id_positional(c);
}

Result<JobResultArgs> JobResultArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(runner, need_word<ExecutionPlacement>(m, "runner"));
  QUOR_CLI_TRY(allow, need_flag(m, "allow_artifact_download"));
  auto artifact_id = m.take_text("artifact_id");
  auto output_dir = m.take_path("output_dir");
  QUOR_CLI_TRY(job_id, need_text(m, "job_id"));
  return JobResultArgs{*runner, *allow, std::move(artifact_id), std::move(output_dir), std::move(*job_id)};
}

Command& JobWaitArgs::declare_args(Command& c) {
  runner_option(c)
      .arg(Arg::option("timeout_seconds", "TIMEOUT_SECONDS", unsigned_in(64, kWaitSecondsMin, kWaitSecondsMax))
               .default_value("300")
               .help("Maximum time to wait for a terminal authority state"))
      .arg(Arg::option("poll_interval_ms", "POLL_INTERVAL_MS", unsigned_in(64, kPollMsMin, kPollMsMax))
               .default_value("1000")
               .help("Delay between authority status reads"));
  return job_id_positional(c);
}

Result<JobWaitArgs> JobWaitArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(runner, need_word<ExecutionPlacement>(m, "runner"));
  QUOR_CLI_TRY(timeout, need_unsigned(m, "timeout_seconds", kU64));
  QUOR_CLI_TRY(poll, need_unsigned(m, "poll_interval_ms", kU64));
  QUOR_CLI_TRY(job_id, need_text(m, "job_id"));
  return JobWaitArgs{*runner, *timeout, *poll, std::move(*job_id)};
}

Command& JobCommand::declare_subcommands(Command& c) {
  return declare_choice<decltype(JobCommand::choice)>(c, kJobRows);
}

Result<JobCommand> JobCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(JobCommand::choice)>(m, kJobRows));
  return JobCommand{std::move(*choice)};
}

}  // namespace quor_cli::job
