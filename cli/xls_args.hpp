#pragma once
// The xls namespace: the local XLS engine, its artifact store and the pinned
// upstream toolchain.
#include "cli/record.hpp"

namespace quor_cli::xls {

struct RequestArgs {
  std::string request;  // path
  std::optional<std::string> project;
  static Command& declare_args(Command& c);
  static Result<RequestArgs> from_parsed_args(Matches& m);
};

struct ToolchainArgs {
  std::string toolchain_config;  // path
  static Command& declare_args(Command& c);
  static Result<ToolchainArgs> from_parsed_args(Matches& m);
};

struct XlsUpstreamCommand {
  struct Install {
    std::string destination, toolchain_config;  // paths
    std::optional<std::string> archive, evaluator_bundle;  // paths
    std::optional<std::string> evaluator_manifest_sha256;
  };
  struct Capabilities {
    ToolchainArgs toolchain;
  };
  struct Run {
    ToolchainArgs toolchain;
    std::string work_root, request;  // paths
  };
  std::variant<Install, Capabilities, Run> choice;
  static Command& declare_subcommands(Command& c);
  static Result<XlsUpstreamCommand> from_parsed_args(Matches& m);
};

struct XlsArtifactCommand {
  struct Store {
    RequestArgs request;
  };
  struct List {
    std::optional<std::string> project;
  };
  struct Show {
    std::string id;
    std::optional<std::string> project;
  };
  std::variant<Store, List, Show> choice;
  static Command& declare_subcommands(Command& c);
  static Result<XlsArtifactCommand> from_parsed_args(Matches& m);
};

struct XlsCommand {
  struct Capabilities {};
  struct Check {
    RequestArgs args;
  };
  struct Eval {
    RequestArgs args;
  };
  struct Optimize {
    RequestArgs args;
  };
  struct Codegen {
    RequestArgs args;
  };
  struct Run {
    RequestArgs args;
  };
  std::variant<XlsUpstreamCommand, Capabilities, Check, Eval, Optimize, Codegen, Run, XlsArtifactCommand> choice;
  static Command& declare_subcommands(Command& c);
  static Result<XlsCommand> from_parsed_args(Matches& m);
};

}  // namespace quor_cli::xls
