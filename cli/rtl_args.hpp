#pragma once
// The rtl namespace: checker, schematic, synthesis, mapping, target
// analysis, simulation, result stores and committed identities.
#include <cstdint>

#include "cli/engine_args.hpp"

namespace quor_cli::rtl {

struct RtlCompileCommand {
  struct Check {
    ExecutionArgs args;
  };
  struct Coverage {
    ExecutionArgs args;
  };
  struct Hierarchy {
    ExecutionArgs args;
  };
  struct Rules {
    ExecutionArgs args;
  };
  struct Explain {
    ExecutionArgs args;
  };
  std::variant<Check, Coverage, Hierarchy, Rules, Explain> choice;
  static Command& declare_subcommands(Command& c);
  static Result<RtlCompileCommand> from_parsed_args(Matches& m);
};

// `rtl compile`: an optional group whose own options are the compatibility
// form of the checker's `check`.
struct RtlCompileArgs {
  std::optional<RtlCompileCommand> command;
  std::optional<ExecutionPlacement> runner;
  std::optional<std::string> project;
  std::vector<std::string> engine_args;
  static Command& declare_args(Command& c);
  static Result<RtlCompileArgs> from_parsed_args(Matches& m);
};

struct RtlSchematicArgs {
  LocalProjectArgs local;
  std::optional<std::string> top;
  JsonTextFormat format = JsonTextFormat::Json;
  std::vector<std::string> include_dirs;  // paths
  std::vector<std::string> defines;       // NAME or NAME=VALUE, as written
  std::vector<std::string> files;         // paths, at least one
  static Command& declare_args(Command& c);
  static Result<RtlSchematicArgs> from_parsed_args(Matches& m);
};

struct RtlAnalysisArgs {
  LocalProjectArgs local;
  std::vector<std::string> paths;
  static Command& declare_args(Command& c);
  static Result<RtlAnalysisArgs> from_parsed_args(Matches& m);
};

struct RtlSynthArgs {
  LocalProjectArgs local;
  std::string top;
  bool pretty = false, netlist_only = false;
  std::vector<std::string> source;  // flat pairs: logical path, disk path, ...
  std::vector<std::string> files;
  static Command& declare_args(Command& c);
  static Result<RtlSynthArgs> from_parsed_args(Matches& m);
};

struct RtlMapArgs {
  LocalProjectArgs local;
  std::string netlist, liberty;  // paths
  bool pretty = false;
  static Command& declare_args(Command& c);
  static Result<RtlMapArgs> from_parsed_args(Matches& m);
};

struct RtlTargetAnalysisArgs {
  std::string module, top, targets;
  TargetProfileChoice primary_target = TargetProfileChoice::GenericAsic;
  std::string tools;
  ReportDetailLevel report_detail = ReportDetailLevel::Brief;
  bool cell_decomposition = false;
  std::string profile;
  std::uint32_t cpu_slots = 0;
  std::uint64_t memory_bytes = 0, max_wall_time_ms = 0, deadline_unix_ms = 0;
  static Command& declare_args(Command& c);
  static Result<RtlTargetAnalysisArgs> from_parsed_args(Matches& m);
};

struct RtlTargetAnalysisCommand {
  struct Capabilities {};
  struct Readiness {};
  struct Admit {
    RtlTargetAnalysisArgs args;
  };
  struct Preflight {
    RtlTargetAnalysisArgs args;
  };
  std::variant<Capabilities, Readiness, Admit, Preflight> choice;
  static Command& declare_subcommands(Command& c);
  static Result<RtlTargetAnalysisCommand> from_parsed_args(Matches& m);
};

struct RtlSimulationArgs {
  LocalProjectArgs local;
  std::string request;  // path
  static Command& declare_args(Command& c);
  static Result<RtlSimulationArgs> from_parsed_args(Matches& m);
};

struct RtlSimulateCommand {
  struct Admit {
    RtlSimulationArgs args;
  };
  struct Preflight {
    RtlSimulationArgs args;
  };
  struct Run {
    RtlSimulationArgs args;
  };
  std::variant<Admit, Preflight, Run> choice;
  static Command& declare_subcommands(Command& c);
  static Result<RtlSimulateCommand> from_parsed_args(Matches& m);
};

struct RtlSimulateV2Command {
  struct Capabilities {};
  struct Admit {
    RtlSimulationArgs args;
  };
  struct Preflight {
    RtlSimulationArgs args;
  };
  struct Run {
    RtlSimulationArgs args;
  };
  std::variant<Capabilities, Admit, Preflight, Run> choice;
  static Command& declare_subcommands(Command& c);
  static Result<RtlSimulateV2Command> from_parsed_args(Matches& m);
};

struct RtlArtifactCommand {
  struct Store {
    LocalProjectArgs local;
    bool schematic = false;
    std::string result;  // path
  };
  struct List {
    LocalProjectArgs local;
    bool schematic = false;
  };
  struct Show {
    LocalProjectArgs local;
    bool schematic = false;
    std::string entry_id;
  };
  std::variant<Store, List, Show> choice;
  static Command& declare_subcommands(Command& c);
  static Result<RtlArtifactCommand> from_parsed_args(Matches& m);
};

struct RtlCommittedIdentityCommand {
  struct List {
    LocalProjectArgs local;
  };
  struct Read {
    LocalProjectArgs local;
    std::string entry_id;  // 64 lowercase hex
  };
  std::variant<List, Read> choice;
  static Command& declare_subcommands(Command& c);
  static Result<RtlCommittedIdentityCommand> from_parsed_args(Matches& m);
};

struct RtlCommand {
  struct FanoutFreeCommittedIdentities {
    RtlCommittedIdentityCommand command;
  };
  struct GlobalSharingCommittedIdentities {
    RtlCommittedIdentityCommand command;
  };
  struct MappedTimingCommittedIdentities {
    RtlCommittedIdentityCommand command;
  };
  struct MappedRegisterTimingCommittedIdentities {
    RtlCommittedIdentityCommand command;
  };
  struct Synthesize {
    ExecutionArgs args;
  };
  std::variant<RtlCompileArgs, RtlSchematicArgs, RtlTargetAnalysisCommand, RtlAnalysisArgs, RtlSynthArgs, RtlMapArgs,
               RtlSimulateCommand, RtlSimulateV2Command, RtlArtifactCommand, FanoutFreeCommittedIdentities,
               GlobalSharingCommittedIdentities, MappedTimingCommittedIdentities,
               MappedRegisterTimingCommittedIdentities, Synthesize>
      choice;
  static Command& declare_subcommands(Command& c);
  static Result<RtlCommand> from_parsed_args(Matches& m);
};

}  // namespace quor_cli::rtl
