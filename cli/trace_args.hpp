#pragma once
// The verification, trace and labs namespaces.
#include "cli/engine_args.hpp"

namespace quor_cli::verification {

struct GoldenDiffEmitProfileArgs {
  LocalProjectArgs local;
  std::string trace;  // path
  double tolerance_pct = 10.0;
  static Command& declare_args(Command& c);
  static Result<GoldenDiffEmitProfileArgs> from_parsed_args(Matches& m);
};

struct GoldenDiffCheckArgs {
  LocalProjectArgs local;
  std::string reference, trace;  // paths
  GoldenDiffReportFormat format = GoldenDiffReportFormat::Text;
  static Command& declare_args(Command& c);
  static Result<GoldenDiffCheckArgs> from_parsed_args(Matches& m);
};

struct GoldenDiffCommand {
  struct EmitProfile {
    GoldenDiffEmitProfileArgs args;
  };
  struct Check {
    GoldenDiffCheckArgs args;
  };
  std::variant<EmitProfile, Check> choice;
  static Command& declare_subcommands(Command& c);
  static Result<GoldenDiffCommand> from_parsed_args(Matches& m);
};

struct VerificationCommand {
  std::variant<GoldenDiffCommand> choice;
  static Command& declare_subcommands(Command& c);
  static Result<VerificationCommand> from_parsed_args(Matches& m);
};

}  // namespace quor_cli::verification

namespace quor_cli::trace {

struct TraceInspectArgs {
  LocalProjectArgs local;
  std::string trace;  // path
  JsonTextFormat format = JsonTextFormat::Json;
  static Command& declare_args(Command& c);
  static Result<TraceInspectArgs> from_parsed_args(Matches& m);
};

struct TraceTimelineArgs {
  LocalProjectArgs local;
  std::string trace, output;  // paths
  static Command& declare_args(Command& c);
  static Result<TraceTimelineArgs> from_parsed_args(Matches& m);
};

struct TraceExportArgs {
  LocalProjectArgs local;
  TraceExportFormat format = TraceExportFormat::Vcd;
  std::string trace, output;  // paths
  static Command& declare_args(Command& c);
  static Result<TraceExportArgs> from_parsed_args(Matches& m);
};

struct TraceReviewMaterializeArgs {
  LocalProjectArgs local;
  std::string trace_artifact_id;
  std::vector<std::string> reference_artifact_ids;
  static Command& declare_args(Command& c);
  static Result<TraceReviewMaterializeArgs> from_parsed_args(Matches& m);
};

struct TraceReviewPackageArgs {
  LocalProjectArgs local;
  std::string package_id;
  static Command& declare_args(Command& c);
  static Result<TraceReviewPackageArgs> from_parsed_args(Matches& m);
};

struct TraceReviewCommand {
  struct Materialize {
    TraceReviewMaterializeArgs args;
  };
  struct List {
    LocalProjectArgs local;
  };
  struct Show {
    TraceReviewPackageArgs args;
  };
  struct Readback {
    TraceReviewPackageArgs args;
  };
  std::variant<Materialize, List, Show, Readback> choice;
  static Command& declare_subcommands(Command& c);
  static Result<TraceReviewCommand> from_parsed_args(Matches& m);
};

struct TraceCommand {
  struct Inspect {
    TraceInspectArgs args;
  };
  struct Timeline {
    TraceTimelineArgs args;
  };
  struct Export {
    TraceExportArgs args;
  };
  std::variant<Inspect, Timeline, Export, TraceReviewCommand> choice;
  static Command& declare_subcommands(Command& c);
  static Result<TraceCommand> from_parsed_args(Matches& m);
};

}  // namespace quor_cli::trace

namespace quor_cli::labs {

struct LabsValidateArgs {
  std::string project;     // required; its absoluteness is the handler's check
  std::string descriptor;  // path
  static Command& declare_args(Command& c);
  static Result<LabsValidateArgs> from_parsed_args(Matches& m);
};

struct LabsCommand {
  struct Inspect {};
  struct Validate {
    LabsValidateArgs args;
  };
  struct Status {};
  std::variant<Inspect, Validate, Status> choice;
  static Command& declare_subcommands(Command& c);
  static Result<LabsCommand> from_parsed_args(Matches& m);
};

}  // namespace quor_cli::labs
