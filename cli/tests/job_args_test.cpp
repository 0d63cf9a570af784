#include "cli/tests/tree_cases.hpp"

namespace {

using namespace tree_cases;
using namespace quor_cli;
using job::AnalyzeCommand;
using job::CloudAnalyzeSubmitArgs;
using job::JobCommand;

TEST(AnalyzeTree, RunSubmitsWithCloudDefaults) {
  auto bare = parse({"analyze", "run"});
  ASSERT_TRUE(bare.has_value()) << bare.error().text();
  const auto& b = pick<AnalyzeCommand, AnalyzeCommand::Run>(*bare).args;
  EXPECT_EQ(b, (CloudAnalyzeSubmitArgs{ExecutionPlacement::Cloud, "-", false, std::nullopt, std::nullopt}));
  auto dash = parse({"analyze", "run", "--job", "-"});
  ASSERT_TRUE(dash.has_value());
  EXPECT_EQ((pick<AnalyzeCommand, AnalyzeCommand::Run>(*dash).args), b);

  auto full = parse({"analyze", "run", "--runner", "local", "--workspace-root", "relative/dir", "--source", "../x",
                     "--allow-source-upload", "--job", "job.json"});
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ((pick<AnalyzeCommand, AnalyzeCommand::Run>(*full).args),
            (CloudAnalyzeSubmitArgs{ExecutionPlacement::Local, "job.json", true, "relative/dir", "../x"}));

  // job submit carries the same record.
  auto submit = parse({"job", "submit", "--runner", "local", "--workspace-root", "relative/dir", "--source", "../x",
                       "--allow-source-upload", "--job", "job.json"});
  ASSERT_TRUE(submit.has_value());
  EXPECT_EQ((pick<JobCommand, JobCommand::Submit>(*submit).args),
            (pick<AnalyzeCommand, AnalyzeCommand::Run>(*full).args));

  expect_refusals({
      {{"analyze", "run", "--runner", "Cloud"},
       ErrorKind::InvalidValue,
       "error: invalid value 'Cloud' for '--runner <RUNNER>'\n  [possible values: local, cloud, private]\n\n"
       "  tip: a similar value exists: 'cloud'" +
           kHint,
       true},
      {{"analyze", "run", "--job", ""},
       ErrorKind::InvalidValue,
       "error: a value is required for '--job <JOB>' but none was supplied" + kHint,
       true},
      {{"analyze", "run", "--allow-source-upload", "--allow-source-upload"},
       ErrorKind::ArgumentConflict,
       "error: the argument '--allow-source-upload' cannot be used multiple times"},
      {{"analyze", "run", "--allow-source-upload=yes"},
       ErrorKind::ExtraValue,
       "error: unexpected value 'yes' for '--allow-source-upload' found; no more were expected"},
      {{"analyze", "run", "job.json"}, ErrorKind::UnexpectedArgument, "error: unexpected argument 'job.json' found"},
      {{"analyze", "submit"}, ErrorKind::InvalidSubcommand, "error: unrecognized subcommand 'submit'"},
  });
}

TEST(JobTree, JobIdCommandsReadRunnerAndTheirOptions) {
  expect_help_on_empty({{"job"}});

  auto wait = parse({"job", "wait", "J1"});
  ASSERT_TRUE(wait.has_value()) << wait.error().text();
  const auto& w = pick<JobCommand, JobCommand::Wait>(*wait).args;
  EXPECT_EQ(w.runner, ExecutionPlacement::Cloud);
  EXPECT_EQ(w.timeout_seconds, 300u);
  EXPECT_EQ(w.poll_interval_ms, 1000u);
  EXPECT_EQ(w.job_id, "J1");

  struct Bound {
    const char* option;
    const char* value;
    bool accepted;
  };
  const Bound bounds[] = {{"--timeout-seconds", "1", true},    {"--timeout-seconds", "86400", true},
                          {"--timeout-seconds", "0", false},   {"--timeout-seconds", "86401", false},
                          {"--poll-interval-ms", "100", true}, {"--poll-interval-ms", "60000", true},
                          {"--poll-interval-ms", "99", false}, {"--poll-interval-ms", "60001", false}};
  for (const auto& b : bounds) {
    SCOPED_TRACE(std::string(b.option) + " " + b.value);
    auto r = parse({"job", "wait", b.option, b.value, "J1"});
    EXPECT_EQ(r.has_value(), b.accepted);
    if (!r) {
      EXPECT_EQ(r.error().kind(), ErrorKind::ValueValidation);
    }
  }

  auto before = parse({"job", "status", "--runner", "cloud", "J1"});
  auto after = parse({"job", "status", "J1", "--runner", "cloud"});
  ASSERT_TRUE(before && after);
  EXPECT_EQ((pick<JobCommand, JobCommand::Status>(*before).args.job_id),
            (pick<JobCommand, JobCommand::Status>(*after).args.job_id));
  auto empty = parse({"job", "status", ""});
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ((pick<JobCommand, JobCommand::Status>(*empty).args.job_id), "");

  auto hyphen = parse({"job", "cancel", "-abc"});
  ASSERT_TRUE(hyphen.has_value()) << hyphen.error().text();
  EXPECT_EQ((pick<JobCommand, JobCommand::Cancel>(*hyphen).args.job_id), "-abc");
  auto artifacts = parse({"job", "artifacts", "--runner", "private", "J2"});
  ASSERT_TRUE(artifacts.has_value());
  EXPECT_EQ((pick<JobCommand, JobCommand::Artifacts>(*artifacts).args.runner), ExecutionPlacement::Private);

  auto result = parse({"job", "result", "J1", "--artifact-id", "-a1"});
  ASSERT_TRUE(result.has_value()) << result.error().text();
  const auto& r = pick<JobCommand, JobCommand::Result>(*result).args;
  EXPECT_FALSE(r.allow_artifact_download);
  EXPECT_EQ(r.artifact_id, "-a1");
  EXPECT_FALSE(r.output_dir.has_value());
  auto download = parse({"job", "result", "--allow-artifact-download", "J1"});
  ASSERT_TRUE(download.has_value());
  const auto& d = pick<JobCommand, JobCommand::Result>(*download).args;
  EXPECT_TRUE(d.allow_artifact_download);
  EXPECT_FALSE(d.artifact_id.has_value());

  EXPECT_TRUE(parse({"job", "readiness"}).has_value());

  expect_refusals({
      {{"job", "status"},
       ErrorKind::MissingRequiredArgument,
       kMissing + "\n  <JOB_ID>\n\nUsage: quor job status <JOB_ID>" + kHint,
       true},
      {{"job", "status", "A", "B"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument 'B' found\n\nUsage: quor job status [OPTIONS] <JOB_ID>" + kHint,
       true},
      {{"job", "wait", "J", "--timeout-seconds", "-5"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '-5' found"},
      {{"job", "wait", "--timeout-seconds=-5", "J"},
       ErrorKind::ValueValidation,
       "error: invalid value '-5' for '--timeout-seconds <TIMEOUT_SECONDS>': invalid digit found in string"},
      {{"job", "wait", "--poll-interval-ms", "x", "J"},
       ErrorKind::ValueValidation,
       "error: invalid value 'x' for '--poll-interval-ms <POLL_INTERVAL_MS>': invalid digit found in string"},
      {{"job", "Status", "J1"}, ErrorKind::InvalidSubcommand, "error: unrecognized subcommand 'Status'"},
      {{"job", "readiness", "--runner", "cloud"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '--runner' found"},
      {{"job", "result", "J1", "--output-dir", ""},
       ErrorKind::InvalidValue,
       "error: a value is required for '--output-dir <ABSOLUTE_PATH>' but none was supplied"},
  });
}

TEST(JobTree, ValidateIsOfflineWithRequiredPaths) {
  auto ok = parse({"job", "validate", "--workspace-root", "/w", "--source", "a.sv"});
  ASSERT_TRUE(ok.has_value());
  const auto& v = pick<JobCommand, JobCommand::Validate>(*ok).args;
  EXPECT_EQ(v.job, "-");
  EXPECT_EQ(v.workspace_root, "/w");
  EXPECT_EQ(v.source, "a.sv");
  expect_refusals({
      {{"job", "validate", "--source", "a.sv"},
       ErrorKind::MissingRequiredArgument,
       kMissing +
           "\n  --workspace-root <ABSOLUTE_PATH>\n\nUsage: quor job validate --workspace-root <ABSOLUTE_PATH> "
           "--source <RELATIVE_PATH>" +
           kHint,
       true},
      {{"job", "validate", "--workspace-root", "/w"}, ErrorKind::MissingRequiredArgument, kMissing},
      {{"job", "validate", "--workspace-root", "/w", "--source", "a", "--runner", "cloud"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '--runner' found"},
  });
}

}  // namespace
