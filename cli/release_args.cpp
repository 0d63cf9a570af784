#include "cli/release_args.hpp"

namespace quor_cli::release {

using command_tree::need_path;
using command_tree::need_text;
using command_tree::path;
using command_tree::text;

namespace {
constexpr std::string_view kDefaultPrefix = "/usr/local";
constexpr std::string_view kDefaultReleaseVersion = "0.1.9";
constexpr std::string_view kDefaultTarget = "x86_64-unknown-linux-gnu";
}  // namespace

Command& InstallArgs::declare_args(Command& c) {
  return c
      .arg(Arg::option("dist", "DIST", path())
               .required()
               .help("Absolute extracted directory containing the exact signed DRELL CLI payload"))
      .arg(Arg::option("catalog", "CATALOG", path())
               .required()
               .help("Absolute path to the downloaded RELEASE-CATALOG.json"))
      .arg(Arg::option("signature", "SIGNATURE", path())
               .required()
               .help("Absolute path to the downloaded RELEASE-CATALOG.json.sig"))
      .arg(Arg::option("public_key", "PUBLIC_KEY", path())
               .required()
               .help("Absolute public PEM key path; its DER digest must match the embedded trust pin"))
      .arg(Arg::option("prefix", "PREFIX", path()).default_value(kDefaultPrefix));
}

Result<InstallArgs> InstallArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(dist, need_path(m, "dist"));
  QUOR_CLI_TRY(catalog, need_path(m, "catalog"));
  QUOR_CLI_TRY(signature, need_path(m, "signature"));
  QUOR_CLI_TRY(public_key, need_path(m, "public_key"));
  QUOR_CLI_TRY(prefix, need_path(m, "prefix"));
  return InstallArgs{std::move(*dist), std::move(*catalog), std::move(*signature), std::move(*public_key),
                     std::move(*prefix)};
}

Command& UninstallArgs::declare_args(Command& c) {
  return c.arg(Arg::option("prefix", "PREFIX", path()).default_value(kDefaultPrefix))
      .arg(Arg::option("release_version", "RELEASE_VERSION", text()).default_value(kDefaultReleaseVersion))
      .arg(Arg::option("target", "TARGET", text()).default_value(kDefaultTarget));
}

Result<UninstallArgs> UninstallArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(prefix, need_path(m, "prefix"));
  QUOR_CLI_TRY(release_version, need_text(m, "release_version"));
  QUOR_CLI_TRY(target, need_text(m, "target"));
  return UninstallArgs{std::move(*prefix), std::move(*release_version), std::move(*target)};
}

Command& ReleaseCommand::declare_subcommands(Command& c) {
  Command install("install");
  install.about("Install an extracted, independently authenticated release archive").after_help(kReleaseWarning);
  c.subcommand(std::move(InstallArgs::declare_args(install)));
  Command uninstall("uninstall");
  uninstall.about("Verify and remove an installed release without removing unrelated files")
      .after_help(kReleaseWarning);
  c.subcommand(std::move(UninstallArgs::declare_args(uninstall)));
  return c;
}

Result<ReleaseCommand> ReleaseCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  if (sc->name == "install") {
    QUOR_CLI_TRY(a, InstallArgs::from_parsed_args(*sc->matches));
    return ReleaseCommand{Install{std::move(*a)}};
  }
  if (sc->name == "uninstall") {
    QUOR_CLI_TRY(a, UninstallArgs::from_parsed_args(*sc->matches));
    return ReleaseCommand{Uninstall{std::move(*a)}};
  }
  return std::unexpected(CliError::invalid_subcommand(sc->name));
}

}  // namespace quor_cli::release
