#pragma once
// The sv namespace: language-service queries, source reviews, the reference
// catalogues and the UVM bridge contract.
#include <cstdint>

#include "cli/engine_args.hpp"

namespace quor_cli::sv {

struct SvPathsArgs {
  LocalProjectArgs local;
  std::vector<std::string> paths;
  static Command& declare_args(Command& c);
  static Result<SvPathsArgs> from_parsed_args(Matches& m);
};

struct SvQueryArgs {
  LocalProjectArgs local;
  std::string path;
  std::uint64_t line = 1, column = 1;
  std::vector<std::string> analysis_paths;
  static Command& declare_args(Command& c);
  static Result<SvQueryArgs> from_parsed_args(Matches& m);
};

struct SvCompleteArgs {
  LocalProjectArgs local;
  std::string prefix;
  std::vector<std::string> paths;
  static Command& declare_args(Command& c);
  static Result<SvCompleteArgs> from_parsed_args(Matches& m);
};

struct SvRenamePlanArgs {
  LocalProjectArgs local;
  std::string path;
  std::uint64_t line = 1, column = 1;
  std::string replacement;
  std::vector<std::string> analysis_paths;
  static Command& declare_args(Command& c);
  static Result<SvRenamePlanArgs> from_parsed_args(Matches& m);
};

struct SvRenameApplyArgs {
  LocalProjectArgs local;
  std::string path;
  std::uint64_t line = 1, column = 1;
  std::string replacement, expected_plan_sha256;
  static Command& declare_args(Command& c);
  static Result<SvRenameApplyArgs> from_parsed_args(Matches& m);
};

struct SvFrontendCommand {
  struct Index {
    SvPathsArgs args;
  };
  struct Symbols {
    SvPathsArgs args;
  };
  struct SymbolsV2 {
    SvPathsArgs args;
  };
  struct Definition {
    SvQueryArgs args;
  };
  struct Hover {
    SvQueryArgs args;
  };
  struct Complete {
    SvCompleteArgs args;
  };
  struct References {
    SvQueryArgs args;
  };
  struct RenamePlan {
    SvRenamePlanArgs args;
  };
  struct RenameApply {
    SvRenameApplyArgs args;
  };
  std::variant<Index, Symbols, SymbolsV2, Definition, Hover, Complete, References, RenamePlan, RenameApply> choice;
  static Command& declare_subcommands(Command& c);
  static Result<SvFrontendCommand> from_parsed_args(Matches& m);
};

struct SvReviewCommand {
  struct Immediate {};
  struct Interprocess {};
  std::variant<Immediate, Interprocess> choice;
  static Command& declare_subcommands(Command& c);
  static Result<SvReviewCommand> from_parsed_args(Matches& m);
};

struct SvLibraryListArgs {
  std::optional<SvLibraryCategory> category;
  std::optional<std::string> filter;
  std::uint64_t limit = 64;
  static Command& declare_args(Command& c);
  static Result<SvLibraryListArgs> from_parsed_args(Matches& m);
};

struct SvLibraryShowArgs {
  std::string stable_id;
  static Command& declare_args(Command& c);
  static Result<SvLibraryShowArgs> from_parsed_args(Matches& m);
};

struct SvLibraryCatalogCommand {
  struct List {
    SvLibraryListArgs args;
  };
  struct Show {
    SvLibraryShowArgs args;
  };
  std::variant<List, Show> choice;
  static Command& declare_subcommands(Command& c);
  static Result<SvLibraryCatalogCommand> from_parsed_args(Matches& m);
};

struct SvLibraryCommand {
  struct ConstrainedRandom {
    SvLibraryCatalogCommand command;
  };
  struct Sva {
    SvLibraryCatalogCommand command;
  };
  std::variant<ConstrainedRandom, Sva> choice;
  static Command& declare_subcommands(Command& c);
  static Result<SvLibraryCommand> from_parsed_args(Matches& m);
};

struct SvUvmSimulationRequestArgs {
  std::string bundle_id, bundle_sha256;
  std::uint32_t source_count = 0;
  std::uint64_t source_bytes = 0;
  std::string test, top, clock;
  std::uint64_t period_ps = 0, cycles = 0, max_wall_time_ms = 0;
  std::uint16_t max_cpu_cores = 0;
  std::uint64_t max_memory_bytes = 0, max_artifact_bytes = 0;
  static Command& declare_args(Command& c);
  static Result<SvUvmSimulationRequestArgs> from_parsed_args(Matches& m);
};

struct SvUvmSimulationPreflightArgs {
  SvUvmSimulationRequestArgs request;
  std::string attempt_id;
  std::uint64_t observed_at_unix_ms = 0, deadline_unix_ms = 0;
  bool cancellation_requested = false;
  static Command& declare_args(Command& c);
  static Result<SvUvmSimulationPreflightArgs> from_parsed_args(Matches& m);
};

struct SvUvmSimulationCommand {
  struct Capabilities {};
  struct Readiness {};
  struct Admit {
    SvUvmSimulationRequestArgs args;
  };
  struct Preflight {
    SvUvmSimulationPreflightArgs args;
  };
  std::variant<Capabilities, Readiness, Admit, Preflight> choice;
  static Command& declare_subcommands(Command& c);
  static Result<SvUvmSimulationCommand> from_parsed_args(Matches& m);
};

struct SvUvmCommand {
  struct Capabilities {};
  struct Environment {};
  struct Readiness {};
  struct Abi {};
  std::variant<Capabilities, Environment, Readiness, Abi, SvUvmSimulationCommand> choice;
  static Command& declare_subcommands(Command& c);
  static Result<SvUvmCommand> from_parsed_args(Matches& m);
};

struct SvCommand {
  std::variant<SvFrontendCommand, SvReviewCommand, SvLibraryCommand, SvUvmCommand> choice;
  static Command& declare_subcommands(Command& c);
  static Result<SvCommand> from_parsed_args(Matches& m);
};

}  // namespace quor_cli::sv
