#pragma once
// The rodero namespace: the evolution operation surface, the focused RTL
// analyzer, typed operation envelopes, the CX encoding search, the CX
// measured-PPA questions and the result store.
#include "cli/choice.hpp"
#include "cli/engine_args.hpp"
#include "cli/value_words.hpp"

namespace quor_cli::rodero {

struct RoderoAnalyzeArgs {
  LocalProjectArgs project;
  std::string module;                // path
  std::vector<std::string> sources;  // paths, in the order given
  std::string top;                   // identifier
  TargetProfileChoice target = TargetProfileChoice::GenericAsic;
  std::optional<std::string> mapped_register_timing;  // path
  std::optional<std::string> trace;                   // path
  bool cell_decomposition = false;
  bool pretty = false;
  static Command& declare_args(Command& c);
  static Result<RoderoAnalyzeArgs> from_parsed_args(Matches& m);
};

struct RoderoRunArgs {
  std::string request;  // text; "-" stays "-"
  static Command& declare_args(Command& c);
  static Result<RoderoRunArgs> from_parsed_args(Matches& m);
};

struct RoderoMeasuredPpaCommand {
  struct Capabilities {};
  struct Readiness {};
  struct Admit {};
  struct Preflight {};
  std::variant<Capabilities, Readiness, Admit, Preflight> choice;
  static Command& declare_subcommands(Command& c);
  static Result<RoderoMeasuredPpaCommand> from_parsed_args(Matches& m);
};

struct RoderoCommand {
  struct Capabilities {};
  struct Analyze {
    RoderoAnalyzeArgs args;
  };
  struct Run {
    RoderoRunArgs args;
    static Command& declare_args(Command& c);  // adds the long about
  };
  struct CxSearch {
    RoderoRunArgs args;
  };
  struct MeasuredPpa {
    RoderoMeasuredPpaCommand args;
  };
  struct Artifact {
    LocalArtifactCommand args;
  };
  std::variant<Capabilities, Analyze, Run, CxSearch, MeasuredPpa, Artifact> choice;
  static Command& declare_subcommands(Command& c);
  static Result<RoderoCommand> from_parsed_args(Matches& m);
};

}  // namespace quor_cli::rodero
