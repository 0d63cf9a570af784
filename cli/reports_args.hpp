#pragma once
// The reports namespace: parsing of one implementation report of an outside
// tool, and the parse receipts.
#include "cli/artifact_args.hpp"
#include "cli/choice.hpp"
#include "cli/value_words.hpp"

namespace quor_cli::reports {

struct ReportsParseArgs {
  LocalProjectArgs project;
  ToolReportFormat format = ToolReportFormat::OpenstaTiming;
  std::string input;  // path
  static Command& declare_args(Command& c);
  static Result<ReportsParseArgs> from_parsed_args(Matches& m);
};

struct ReportsArtifactStoreArgs {
  LocalProjectArgs project;
  std::string input;  // path
  static Command& declare_args(Command& c);
  static Result<ReportsArtifactStoreArgs> from_parsed_args(Matches& m);
};

using ReportsArtifactCommand = ReceiptArtifactCommand<ReportsArtifactStoreArgs>;

struct ReportsCommand {
  struct Parse {
    ReportsParseArgs args;
  };
  struct Artifact {
    ReportsArtifactCommand args;
  };
  std::variant<Parse, Artifact> choice;
  static Command& declare_subcommands(Command& c);
  static Result<ReportsCommand> from_parsed_args(Matches& m);
};

}  // namespace quor_cli::reports
