#include "cli/xls_args.hpp"

namespace quor_cli::xls {

using command_tree::need_path;
using command_tree::need_text;
using command_tree::path;
using command_tree::text;

Command& RequestArgs::declare_args(Command& c) {
  return c
      .arg(Arg::option("request", "REQUEST", path())
               .required()
               .help("Request JSON file, or - for stdin (maximum 16 KiB)"))
      .arg(Arg::option("project", "PROJECT", text()).help("Existing workspace used as the engine working directory"));
}

Result<RequestArgs> RequestArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(request, need_path(m, "request"));
  return RequestArgs{std::move(*request), m.take_text("project")};
}

Command& ToolchainArgs::declare_args(Command& c) {
  return c.arg(Arg::option("toolchain_config", "TOOLCHAIN_CONFIG", path())
                   .required()
                   .help("Absolute host configuration for the audited Google XLS installation"));
}

Result<ToolchainArgs> ToolchainArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(config, need_path(m, "toolchain_config"));
  return ToolchainArgs{std::move(*config)};
}

Command& XlsUpstreamCommand::declare_subcommands(Command& c) {
  Command install("install");
  install.about("Install the pinned Google XLS toolchain and create a new host configuration")
      .arg(Arg::option("destination", "DESTINATION", path())
               .required()
               .help("Absolute new toolchain directory; existing directories are rejected"))
      .arg(Arg::option("toolchain_config", "TOOLCHAIN_CONFIG", path())
               .required()
               .help("Absolute new host configuration file"))
      .arg(Arg::option("archive", "ARCHIVE", path()).help("Use an existing pinned archive instead of downloading it"))
      .arg(Arg::option("evaluator_bundle", "EVALUATOR_BUNDLE", path())
               .requires_arg("evaluator_manifest_sha256")
               .help("Absolute source-built evaluator bundle for standalone IR evaluation"))
      .arg(Arg::option("evaluator_manifest_sha256", "EVALUATOR_MANIFEST_SHA256", text())
               .requires_arg("evaluator_bundle")
               .help("SHA-256 of the evaluator bundle's reviewed manifest"));
  c.subcommand(std::move(install));
  Command capabilities("capabilities");
  capabilities.about("Verify the installed toolchain and report its operation coverage");
  c.subcommand(std::move(ToolchainArgs::declare_args(capabilities)));
  Command run("run");
  run.about("Run a DSLX/XLS IR project request; the request chooses its operation");
  ToolchainArgs::declare_args(run)
      .arg(Arg::option("work_root", "WORK_ROOT", path())
               .required()
               .help("Absolute, existing directory for private native toolchain work"))
      .arg(Arg::option("request", "REQUEST", path())
               .required()
               .help("Bounded inline project JSON file, or - for stdin"));
  c.subcommand(std::move(run));
  return c;
}

Result<XlsUpstreamCommand> XlsUpstreamCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  Matches& s = *sc->matches;
  if (sc->name == "install") {
    QUOR_CLI_TRY(destination, need_path(s, "destination"));
    QUOR_CLI_TRY(config, need_path(s, "toolchain_config"));
    auto archive = s.take_path("archive");
    auto bundle = s.take_path("evaluator_bundle");
    auto digest = s.take_text("evaluator_manifest_sha256");
    return XlsUpstreamCommand{Install{std::move(*destination), std::move(*config), std::move(archive),
                                      std::move(bundle), std::move(digest)}};
  }
  if (sc->name == "capabilities") {
    QUOR_CLI_TRY(t, ToolchainArgs::from_parsed_args(s));
    return XlsUpstreamCommand{Capabilities{std::move(*t)}};
  }
  if (sc->name == "run") {
    QUOR_CLI_TRY(t, ToolchainArgs::from_parsed_args(s));
    QUOR_CLI_TRY(work_root, need_path(s, "work_root"));
    QUOR_CLI_TRY(request, need_path(s, "request"));
    return XlsUpstreamCommand{Run{std::move(*t), std::move(*work_root), std::move(*request)}};
  }
  return std::unexpected(CliError::invalid_subcommand(sc->name));
}

Command& XlsArtifactCommand::declare_subcommands(Command& c) {
  Command store("store");
  store.about("Execute a request, then publish and replay its result");
  c.subcommand(std::move(RequestArgs::declare_args(store)));
  c.subcommand(std::move(Command("list")
                             .about("List and replay at most 256 local artifacts")
                             .arg(Arg::option("project", "PROJECT", text()))));
  c.subcommand(std::move(Command("show")
                             .about("Read and replay a result identified by its content SHA-256")
                             .arg(Arg::positional("id", "ID", text()).required())
                             .arg(Arg::option("project", "PROJECT", text()))));
  return c;
}

Result<XlsArtifactCommand> XlsArtifactCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  Matches& s = *sc->matches;
  if (sc->name == "store") {
    QUOR_CLI_TRY(r, RequestArgs::from_parsed_args(s));
    return XlsArtifactCommand{Store{std::move(*r)}};
  }
  if (sc->name == "list") return XlsArtifactCommand{List{s.take_text("project")}};
  if (sc->name == "show") {
    QUOR_CLI_TRY(id, need_text(s, "id"));
    return XlsArtifactCommand{Show{std::move(*id), s.take_text("project")}};
  }
  return std::unexpected(CliError::invalid_subcommand(sc->name));
}

Command& XlsCommand::declare_subcommands(Command& c) {
  Command upstream("upstream");
  upstream.about("Run full DSLX projects through the explicitly installed, pinned Google toolchain")
      .subcommand_required();
  c.subcommand(std::move(XlsUpstreamCommand::declare_subcommands(upstream)));
  c.subcommand(Command("capabilities").about("Read the sibling engine's actual subset and bounds"));
  struct Row {
    std::string_view word, about;
  };
  static constexpr Row kRequestRows[] = {
      {"check", "Validate a bounded inline XLS IR or DSLX request"},
      {"eval", "Evaluate input vectors on the requested supported backend"},
      {"optimize", "Fold constants and remove unused pure nodes, producing XLS IR"},
      {"codegen", "Produce combinational or fixed-latency SystemVerilog"},
      {"run", "Execute a local CPU EngineJobV1 envelope and publish its XLS artifact"},
  };
  for (const auto& row : kRequestRows) {
    Command sub(row.word);
    sub.about(row.about);
    c.subcommand(std::move(RequestArgs::declare_args(sub)));
  }
  Command artifact("artifact");
  artifact.about("Store and independently replay local XLS results").subcommand_required();
  c.subcommand(std::move(XlsArtifactCommand::declare_subcommands(artifact)));
  return c;
}

Result<XlsCommand> XlsCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  Matches& s = *sc->matches;
  if (sc->name == "upstream") {
    QUOR_CLI_TRY(u, XlsUpstreamCommand::from_parsed_args(s));
    return XlsCommand{std::move(*u)};
  }
  if (sc->name == "capabilities") return XlsCommand{Capabilities{}};
  auto request = [&](auto tag) -> Result<XlsCommand> {
    QUOR_CLI_TRY(r, RequestArgs::from_parsed_args(s));
    return XlsCommand{decltype(tag){std::move(*r)}};
  };
  if (sc->name == "check") return request(Check{});
  if (sc->name == "eval") return request(Eval{});
  if (sc->name == "optimize") return request(Optimize{});
  if (sc->name == "codegen") return request(Codegen{});
  if (sc->name == "run") return request(Run{});
  if (sc->name == "artifact") {
    QUOR_CLI_TRY(a, XlsArtifactCommand::from_parsed_args(s));
    return XlsCommand{std::move(*a)};
  }
  return std::unexpected(CliError::invalid_subcommand(sc->name));
}

}  // namespace quor_cli::xls
