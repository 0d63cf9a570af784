#pragma once
// Argument records of the ide service groups, which talk to an explicitly
// selected workspace service: connection, requests, run and submission ids,
// legacy folder paths, and the workspace search and replace.
#include <cstdint>

#include "cli/record.hpp"

namespace quor_cli::ide_service {

// Global on each group command, so it may follow the subcommand word.
struct ConnectionArgs {
  std::optional<std::string> endpoint;
  std::uint64_t timeout_seconds = 30;
  static Command& declare_args(Command& c);
  static Result<ConnectionArgs> from_parsed_args(Matches& m);
};

struct RequestArgs {
  std::string request;  // path
  static Command& declare_args(Command& c);
  static Result<RequestArgs> from_parsed_args(Matches& m);
};

struct RunArgs {
  std::string run_id;
  static Command& declare_args(Command& c);
  static Result<RunArgs> from_parsed_args(Matches& m);
};

struct SubmissionArgs {
  std::string submission_id;
  static Command& declare_args(Command& c);
  static Result<SubmissionArgs> from_parsed_args(Matches& m);
};

struct RenameFolderArgs {
  std::string from, to;  // rodero/<single folder>
  static Command& declare_args(Command& c);
  static Result<RenameFolderArgs> from_parsed_args(Matches& m);
};

struct FolderArgs {
  std::string path;  // rodero/<single folder>
  static Command& declare_args(Command& c);
  static Result<FolderArgs> from_parsed_args(Matches& m);
};

struct ResultFileArgs {
  std::string path;  // rodero/<folder>/<result path>
  static Command& declare_args(Command& c);
  static Result<ResultFileArgs> from_parsed_args(Matches& m);
};

struct IdeServiceRunCommand {
  struct Runtime {};
  struct List {
    std::uint8_t limit = 20;
    static Command& declare_args(Command& c);
    static Result<List> read(Matches& m);
  };
  struct Start {
    RequestArgs args;
  };
  struct Get {
    RunArgs args;
  };
  struct Lineage {
    RunArgs args;
  };
  struct Cancel {
    RunArgs args;
  };
  struct Estimate {
    RequestArgs args;
  };
  struct RenameFolder {
    RenameFolderArgs args;
  };
  struct DeleteFolder {
    FolderArgs args;
  };
  struct ReadFile {
    ResultFileArgs args;
  };
  std::variant<Runtime, List, Start, Get, Lineage, Cancel, Estimate, RenameFolder, DeleteFolder, ReadFile> choice;
  static Command& declare_subcommands(Command& c);
  static Result<IdeServiceRunCommand> from_parsed_args(Matches& m);
};

struct IdeServiceSynthesisCommand {
  struct Capability {};
  struct Submit {
    std::string analysis_run_id;
    std::uint8_t k = 1;
    static Command& declare_args(Command& c);
    static Result<Submit> read(Matches& m);
  };
  struct Get {
    SubmissionArgs args;
  };
  struct Cancel {
    SubmissionArgs args;
  };
  std::variant<Capability, Submit, Get, Cancel> choice;
  static Command& declare_subcommands(Command& c);
  static Result<IdeServiceSynthesisCommand> from_parsed_args(Matches& m);
};

struct IdeServiceEstimateCommand {
  struct Run {
    RequestArgs args;
  };
  struct Estimate {
    RequestArgs args;
  };
  std::variant<Run, Estimate> choice;
  static Command& declare_subcommands(Command& c);
  static Result<IdeServiceEstimateCommand> from_parsed_args(Matches& m);
};

struct SearchOptions {
  bool match_case = false, regex = false, whole_word = false;
  static Command& declare_args(Command& c);
  static Result<SearchOptions> from_parsed_args(Matches& m);
};

// The workspace-service search; a different record from the cloud search's.
struct SearchArgs {
  std::string query;
  SearchOptions options;
  std::uint16_t limit = 80;
  static Command& declare_args(Command& c);
  static Result<SearchArgs> from_parsed_args(Matches& m);
};

struct IdeServiceSearchCommand {
  struct Search {
    SearchArgs args;
  };
  struct Replace {
    RequestArgs args;
  };
  std::variant<Search, Replace> choice;
  static Command& declare_subcommands(Command& c);
  static Result<IdeServiceSearchCommand> from_parsed_args(Matches& m);
};

}  // namespace quor_cli::ide_service
