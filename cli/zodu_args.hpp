#pragma once
// The zodu namespace: capabilities, listing and readback in a project's
// fixed ZODU storage, owned R1 creation and portable export.
#include "cli/choice.hpp"

namespace quor_cli::zodu {

// The project is required on every subcommand but capabilities; there is no
// working-directory fallback.
struct ZoduProjectArgs {
  std::string project;
  static Command& declare_args(Command& c);
  static Result<ZoduProjectArgs> from_parsed_args(Matches& m);
};

struct ZoduCreateArgs {
  ZoduProjectArgs project;
  std::string source_artifact_ref;  // path
  std::optional<std::string> label;
  static Command& declare_args(Command& c);
  static Result<ZoduCreateArgs> from_parsed_args(Matches& m);
};

struct ZoduExportArgs {
  ZoduProjectArgs project;
  std::string bundle_key;
  static Command& declare_args(Command& c);
  static Result<ZoduExportArgs> from_parsed_args(Matches& m);
};

struct ZoduExportListV2Args {
  ZoduProjectArgs project;
  std::optional<std::string> cursor;
  static Command& declare_args(Command& c);
  static Result<ZoduExportListV2Args> from_parsed_args(Matches& m);
};

// Same fields as an export, a record of its own.
struct ZoduReadbackArgs {
  ZoduProjectArgs project;
  std::string bundle_key;
  static Command& declare_args(Command& c);
  static Result<ZoduReadbackArgs> from_parsed_args(Matches& m);
};

struct ZoduCommand {
  struct Capabilities {};
  struct List {
    ZoduProjectArgs args;
  };
  struct Create {
    ZoduCreateArgs args;
  };
  struct Export {
    ZoduExportArgs args;
  };
  struct ExportList {
    ZoduProjectArgs args;
  };
  struct ExportListV2 {
    ZoduExportListV2Args args;
  };
  struct ExportReadback {
    ZoduReadbackArgs args;
  };
  struct Readback {
    ZoduReadbackArgs args;
  };
  struct SemanticReadback {
    ZoduReadbackArgs args;
  };
  std::variant<Capabilities, List, Create, Export, ExportList, ExportListV2, ExportReadback, Readback, SemanticReadback>
      choice;
  static Command& declare_subcommands(Command& c);
  static Result<ZoduCommand> from_parsed_args(Matches& m);
};

}  // namespace quor_cli::zodu
