#pragma once
// The job and analyze namespaces: submission of one EngineJobV1 document to
// the cloud job service, its offline preflight, and status, result, wait,
// cancel and artifact listing of a job the service knows.
#include <cstdint>

#include "cli/choice.hpp"
#include "cli/value_words.hpp"

namespace quor_cli::job {

// One submission. The values are carried as given; the job service client
// accepts only the cloud runner, and only with an explicit upload permission
// and both upload paths.
struct CloudAnalyzeSubmitArgs {
  ExecutionPlacement runner = ExecutionPlacement::Cloud;
  std::string job = "-";  // path; "-" is standard input
  bool allow_source_upload = false;
  std::optional<std::string> workspace_root;  // path
  std::optional<std::string> source;          // path
  static Command& declare_args(Command& c);
  static Result<CloudAnalyzeSubmitArgs> from_parsed_args(Matches& m);
  bool operator==(const CloudAnalyzeSubmitArgs&) const = default;
};

struct AnalyzeCommand {
  struct Run {
    CloudAnalyzeSubmitArgs args;
  };
  std::variant<Run> choice;
  static Command& declare_subcommands(Command& c);
  static Result<AnalyzeCommand> from_parsed_args(Matches& m);
};

struct OfflineJobValidateArgs {
  std::string job = "-";               // path; "-" is standard input
  std::string workspace_root, source;  // paths
  static Command& declare_args(Command& c);
  static Result<OfflineJobValidateArgs> from_parsed_args(Matches& m);
};

// status, cancel and artifacts: one job on one runner.
struct JobRefArgs {
  ExecutionPlacement runner = ExecutionPlacement::Cloud;
  std::string job_id;
  static Command& declare_args(Command& c);
  static Result<JobRefArgs> from_parsed_args(Matches& m);
};

struct JobResultArgs {
  ExecutionPlacement runner = ExecutionPlacement::Cloud;
  bool allow_artifact_download = false;
  std::optional<std::string> artifact_id;
  std::optional<std::string> output_dir;  // path
  std::string job_id;
  static Command& declare_args(Command& c);
  static Result<JobResultArgs> from_parsed_args(Matches& m);
};

struct JobWaitArgs {
  ExecutionPlacement runner = ExecutionPlacement::Cloud;
  std::uint64_t timeout_seconds = 300;
  std::uint64_t poll_interval_ms = 1000;
  std::string job_id;
  static Command& declare_args(Command& c);
  static Result<JobWaitArgs> from_parsed_args(Matches& m);
};

struct JobCommand {
  struct Readiness {};
  struct Submit {
    CloudAnalyzeSubmitArgs args;
  };
  struct Validate {
    OfflineJobValidateArgs args;
  };
  struct Status {
    JobRefArgs args;
  };
  struct Result {
    JobResultArgs args;
  };
  struct Wait {
    JobWaitArgs args;
  };
  struct Cancel {
    JobRefArgs args;
  };
  struct Artifacts {
    JobRefArgs args;
  };
  std::variant<Readiness, Submit, Validate, Status, Result, Wait, Cancel, Artifacts> choice;
  static Command& declare_subcommands(Command& c);
  static command_tree::Result<JobCommand> from_parsed_args(Matches& m);
};

}  // namespace quor_cli::job
