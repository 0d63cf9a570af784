#pragma once
// The eda namespace: read-only inspection of one EDA file, binding of a
// literal SDC file to a LogicNetlist snapshot, and the inspection receipts.
#include "cli/artifact_args.hpp"
#include "cli/choice.hpp"
#include "cli/value_words.hpp"

namespace quor_cli::eda {

struct EdaInspectArgs {
  std::string project;  // required here; no working-directory fallback
  EdaInspectFormat format = EdaInspectFormat::SdcArtifact;
  std::string input;  // path; may begin with a hyphen
  static Command& declare_args(Command& c);
  static Result<EdaInspectArgs> from_parsed_args(Matches& m);
};

struct EdaSdcBindArgs {
  std::string project;
  std::string constraints, logic_netlist;  // paths
  static Command& declare_args(Command& c);
  static Result<EdaSdcBindArgs> from_parsed_args(Matches& m);
};

struct EdaArtifactStoreArgs {
  LocalProjectArgs project;
  std::string input;                      // path
  std::optional<std::string> gds_source;  // path; only together with --project
  static Command& declare_args(Command& c);
  static Result<EdaArtifactStoreArgs> from_parsed_args(Matches& m);
};

using EdaArtifactCommand = ReceiptArtifactCommand<EdaArtifactStoreArgs>;

struct EdaCommand {
  struct Inspect {
    EdaInspectArgs args;
  };
  struct SdcBind {
    EdaSdcBindArgs args;
  };
  struct Artifact {
    EdaArtifactCommand args;
  };
  std::variant<Inspect, SdcBind, Artifact> choice;
  static Command& declare_subcommands(Command& c);
  static Result<EdaCommand> from_parsed_args(Matches& m);
};

}  // namespace quor_cli::eda
